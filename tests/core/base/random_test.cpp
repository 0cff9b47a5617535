/*
 * Pins down the two random generators and the helpers that scale their draws. SeedRandom sets both
 * generators, RuntimeSrand the run-time one, and their state outlives a case, so cases that draw
 * seed first. The shuffled generator is compared with a reference written here. For the run-time
 * helpers, StateGiving searches for a seed whose first draw is a chosen value, which makes the
 * edges of each formula testable.
 */
#include "core/base/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Independent reference for the shuffled generator: the same published
// algorithm, but the multiplicative step done directly in 64 bits instead of
// by Schrage's decomposition.
class ReferenceShuffled {
 public:
  explicit ReferenceShuffled(int32_t seed) {
    // Widened before the sign is dropped, so the lowest 32-bit seed does not overflow. 0 becomes 1
    // because a state of 0 would stay 0 at every step.
    int64_t s = seed < 0 ? -int64_t{seed} : seed;
    state_ = s < 1 ? 1 : s;
    // The first eight steps, j = 39 to 32, only warm the state up; the remaining 32 fill the table
    // from the top down.
    for (int j = 39; j >= 0; --j) {
      Step();
      if (j < 32) table_[j] = state_;
    }
    last_ = table_[0];
  }
  int64_t Next() {
    Step();
    // The previous output picks the slot. Outputs are at most 2147483646, and dividing by 67108864
    // (2^26) gives an index from 0 to 31.
    int j = static_cast<int>(last_ / 67108864);
    last_ = table_[j];
    table_[j] = state_;
    return last_;
  }
  static int64_t Advance(int64_t x) { return x * 16807 % 2147483647; }

 private:
  void Step() { state_ = Advance(state_); }
  int64_t state_;
  int64_t table_[32] = {};
  int64_t last_;
};

// A run-time generator state whose next draw is `value`.
uint32_t StateGiving(int32_t value) {
  // The trial draw moves the generator on, so callers must pass the result to RuntimeSrand again.
  // A value outside 0 to 32767 would never be found and the loop would not end.
  for (uint32_t s = 0;; ++s) {
    RuntimeSrand(s);
    if (RuntimeRand() == value) return s;
  }
}

TEST(RandomTest, RuntimeGeneratorMatchesTheKnownSequence) {
  RuntimeSrand(1);
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t e : expected) EXPECT_EQ(RuntimeRand(), e);
  SeedRandom(1);
  for (int32_t e : expected) EXPECT_EQ(RuntimeRand(), e);
}

TEST(RandomTest, SeedIsWidenedWithItsSign) {
  std::vector<int32_t> fromSeed;
  // As 16 bits, -2 is 0xFFFE. Extending the sign gives the state 0xFFFFFFFE; filling with zeros
  // would give 0x0000FFFE and another sequence.
  SeedRandom(-2);
  for (int i = 0; i < 8; ++i) fromSeed.push_back(RuntimeRand());
  std::vector<int32_t> widened;
  RuntimeSrand(0xFFFFFFFEu);
  for (int i = 0; i < 8; ++i) widened.push_back(RuntimeRand());
  std::vector<int32_t> zeroExtended;
  RuntimeSrand(0xFFFEu);
  for (int i = 0; i < 8; ++i) zeroExtended.push_back(RuntimeRand());
  EXPECT_EQ(fromSeed, widened);
  EXPECT_NE(fromSeed, zeroExtended);
}

TEST(RandomTest, ReferenceGeneratorPassesTheMinimalStandardCheck) {
  // From seed 1 the 10000th value of the minimal standard generator.
  int64_t x = 1;
  for (int i = 0; i < 10000; ++i) x = ReferenceShuffled::Advance(x);
  EXPECT_EQ(x, 1043618065);
}

TEST(RandomTest, ShuffledGeneratorMatchesTheReference) {
  for (int16_t seed : {int16_t{1}, int16_t{0}, int16_t{12345}, int16_t{-7}, int16_t{-32768}}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    ReferenceShuffled reference(seed);
    for (int i = 0; i < 2000; ++i) {
      int64_t expected = reference.Next();
      // Raw draws stay below INT32_MAX, so with this bound they come back unchanged and can be
      // compared directly.
      ASSERT_EQ(ShuffledRandomInt(INT32_MAX), expected) << "draw " << i;
    }
  }
}

TEST(RandomTest, ShuffledRandomIntStaysInRangeAndNonPositiveDoesNotDraw) {
  SeedRandom(99);
  std::vector<int32_t> plain;
  for (int i = 0; i < 50; ++i) plain.push_back(ShuffledRandomInt(10));

  SeedRandom(99);
  std::vector<int32_t> interleaved;
  for (int i = 0; i < 50; ++i) {
    // If these two calls took a draw, the values kept here would fall out of step with plain.
    EXPECT_EQ(ShuffledRandomInt(0), 0);
    EXPECT_EQ(ShuffledRandomInt(-5), 0);
    interleaved.push_back(ShuffledRandomInt(10));
  }
  EXPECT_EQ(plain, interleaved);
  for (int32_t v : plain) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 10);
  }
}

TEST(RandomTest, SameSeedRepeatsBothGenerators) {
  auto run = [](int16_t seed) {
    SeedRandom(seed);
    std::vector<int32_t> out;
    for (int i = 0; i < 100; ++i) {
      out.push_back(RuntimeRand());
      out.push_back(ShuffledRandomInt(1000));
    }
    return out;
  };
  std::vector<int32_t> first = run(4242);
  run(17);  // leave the generators somewhere else
  EXPECT_EQ(run(4242), first);
  EXPECT_NE(run(4243), first);
}

TEST(RandomTest, RandomOneToNNeverExceedsN) {
  // The top draw (32767) used to give n + 1.
  RuntimeSrand(StateGiving(32767));
  // 6 x 32767 / 32767 + 1 would be 7, so the result has to be held at n. The next draw down,
  // 32766, gives 5 + 1 = 6 without that limit.
  EXPECT_EQ(RandomOneToN(6), 6);
  RuntimeSrand(StateGiving(32766));
  EXPECT_EQ(RandomOneToN(6), 6);
  RuntimeSrand(StateGiving(0));
  EXPECT_EQ(RandomOneToN(6), 1);
  RuntimeSrand(StateGiving(32767));
  EXPECT_EQ(RandomOneToN(1), 1);
  RuntimeSrand(StateGiving(16384));
  EXPECT_EQ(RandomOneToN(6), 4);  // 6 x 16384 / 32767 + 1

  RuntimeSrand(7);
  int seen[8] = {};
  for (int i = 0; i < 60000; ++i) {
    int32_t v = RandomOneToN(6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++seen[v];
  }
  // An even spread puts about 10000 of the 60000 draws on each value.
  for (int v = 1; v <= 6; ++v) EXPECT_GT(seen[v], 9000) << v;
}

TEST(RandomTest, RandomScaledTakesTheProductModulo32Bits) {
  struct Case {
    int32_t draw;
    int32_t n;
    int32_t expected;
  };
  // The shift must be unsigned: 32767 x 131076 = 4294967292 has its top bit set and still has to
  // give 131071.
  const Case cases[] = {
      {32767, 131076, 131071},  // largest n whose product still fits
      {32767, 200000, 68921},   // 6553400000 mod 2^32 = 2258432704, then >> 15
      {32767, 6, 5},
      {16384, 6, 3},
      {0, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    RuntimeSrand(StateGiving(c.draw));
    EXPECT_EQ(RandomScaled(c.n), c.expected);
  }
}

TEST(RandomTest, RandomFloatCoversZeroToMaxInclusive) {
  RuntimeSrand(StateGiving(32767));
  // The factor is a rounded 1 / 32767, so the top draw reaches the maximum only to within
  // rounding.
  EXPECT_NEAR(RandomFloat(10.0f), 10.0f, 1e-5f);
  RuntimeSrand(StateGiving(0));
  EXPECT_EQ(RandomFloat(10.0f), 0.0f);
  RuntimeSrand(StateGiving(16384));
  EXPECT_FLOAT_EQ(RandomFloat(2.0f), 16384.0f * 2.0f * 3.0518509e-05f);
}

TEST(RandomTest, RandomPercentFollowsThePercentage) {
  SeedRandom(5);
  int hits30 = 0;
  for (int i = 0; i < 10000; ++i) {
    EXPECT_EQ(RandomPercent(0), 0);
    EXPECT_EQ(RandomPercent(100), 1);
    hits30 += RandomPercent(30);
  }
  EXPECT_GT(hits30, 2800);
  EXPECT_LT(hits30, 3200);
}

}  // namespace
