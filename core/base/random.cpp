#include "core/base/random.h"

uint32_t RuntimeRandState = 1;

namespace {

// Shuffled generator state.
constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kSchrageQ = 127773;  // kModulus / kMultiplier
constexpr int32_t kSchrageR = 2836;    // kModulus % kMultiplier
constexpr int kTableSize = 32;
constexpr int32_t kTableDivisor = 1 + (kModulus - 1) / kTableSize;  // 2^26

int32_t shuffledState = -1;
int32_t shuffledTable[kTableSize] = {};
int32_t shuffledLast = 0;

// state := state x 16807 mod (2^31 - 1), by Schrage's method so that no
// intermediate leaves 32 bits.
void AdvanceShuffled() {
  int32_t k = shuffledState / kSchrageQ;
  shuffledState = kMultiplier * (shuffledState - k * kSchrageQ) - kSchrageR * k;
  if (shuffledState < 0) shuffledState += kModulus;
}

}  // namespace

void RuntimeSrand(uint32_t seed) { RuntimeRandState = seed; }

int32_t RuntimeRand() {
  RuntimeRandState = RuntimeRandState * 214013u + 2531011u;
  return static_cast<int32_t>((RuntimeRandState >> 16) & 0x7FFFu);
}

void SeedRandom(int16_t seed) {
  RuntimeSrand(static_cast<uint32_t>(static_cast<int32_t>(seed)));
  int32_t magnitude = seed < 0 ? -static_cast<int32_t>(seed) : seed;
  shuffledState = -magnitude;
}

int32_t ShuffledRandomInt(int32_t n) {
  if (n <= 0) return 0;
  if (shuffledState <= 0 || shuffledLast == 0) {
    shuffledState = -shuffledState < 1 ? 1 : -shuffledState;
    // Warm up eight times, then fill the table from its last entry down.
    for (int j = kTableSize + 7; j >= 0; --j) {
      AdvanceShuffled();
      if (j < kTableSize) shuffledTable[j] = shuffledState;
    }
    shuffledLast = shuffledTable[0];
  }
  AdvanceShuffled();
  int j = shuffledLast / kTableDivisor;
  shuffledLast = shuffledTable[j];
  shuffledTable[j] = shuffledState;
  return shuffledLast % n;
}

int32_t RandomPercent(int16_t p) { return ShuffledRandomInt(100) < p ? 1 : 0; }

int32_t RandomScaled(int32_t n) {
  uint32_t product = static_cast<uint32_t>(n) * static_cast<uint32_t>(RuntimeRand());
  return static_cast<int32_t>(product >> 15);
}

float RandomFloat(float max) { return static_cast<float>(RuntimeRand()) * max * 3.0518509e-05f; }

int32_t RandomOneToN(int32_t n) {
  int32_t r = RuntimeRand();
  // Computed in 64 bits so that large n cannot overflow. The top draw
  // (32767) would give n + 1; callers index tables with the result, so it
  // is held to n.
  int64_t result = static_cast<int64_t>(n) * r / kRuntimeRandMax + 1;
  if (n >= 1 && result > n) result = n;
  return static_cast<int32_t>(result);
}
