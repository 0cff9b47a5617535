// Codec tests: round trips, the public test vector, damaged streams, output
// limits, and the cross-check against the packaged implementation.
#include "platform/dcl/dcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/dcl_corpora.h"

namespace {

using dclcorpus::Bytes;
using dclcorpus::Next;
using dclcorpus::Pair;
using dclcorpus::WriteCb;

Bytes RandomData(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(Next(seed) >> 7);
  return b;
}

Bytes RepetitiveData(size_t n) {
  Bytes b(n);
  uint32_t s = 99;
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("ABCABD\0\0"[i % 8] + (Next(s) % 61 == 0));
  return b;
}

Bytes TextData(size_t n) {
  static const char* words[] = {"the ", "squadron ", "flak ", "over ", "Rhine ", "bridge ",
                                "at ", "dawn\n", "escort ", "bombers ", "1944, ", "altitude "};
  Bytes b;
  uint32_t s = 7;
  while (b.size() < n) {
    const char* w = words[Next(s) % 12];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// Float records as in the model files: structured, moderately compressible.
Bytes ModelData(size_t n) {
  Bytes b;
  uint32_t s = 3;
  while (b.size() < n) {
    float v[10] = {static_cast<float>(Next(s) % 200) * 0.25f, 1.5f, -2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   static_cast<float>(Next(s) % 16) / 16.0f, 0.5f};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + sizeof v);
  }
  b.resize(n);
  return b;
}

unsigned ReadCb(char* buf, unsigned* size, void* param) {
  auto* p = static_cast<Pair*>(param);
  // Hand out odd-sized pieces so the callers' chunking is exercised.
  size_t n = std::min<size_t>({*size, p->in->size() - p->at, 777});
  if (n > 0) std::memcpy(buf, p->in->data() + p->at, n);
  p->at += n;
  return static_cast<unsigned>(n);
}

Bytes StormImplode(const Bytes& in, unsigned type, unsigned dict) {
  Pair p{&in};
  std::vector<char> work(65536);
  EXPECT_EQ(implode(ReadCb, WriteCb, work.data(), &p, &type, &dict), 0u);
  return p.out;
}

bool StormExplode(const Bytes& in, Bytes& out) {
  Pair p{&in};
  std::vector<char> work(65536);
  unsigned r = explode(ReadCb, WriteCb, work.data(), &p);
  out = p.out;
  return r == 0;
}

Bytes Implode(const Bytes& in, unsigned type, unsigned dict) {
  Bytes out;
  EXPECT_EQ(dcl::ImplodeBuffer(in.data(), in.size(), type, dict, out), dcl::kOk);
  return out;
}

// Runs of a few values with random lengths, rows repeating with small
// changes, ending inside a run: the encoder searches runs by their ends.
Bytes RunData(size_t n) {
  Bytes b;
  uint32_t s = 21;
  while (b.size() < n) {
    size_t len = 1 + Next(s) % 40;
    uint8_t v = static_cast<uint8_t>(Next(s) % 4 * 50);
    if (b.size() >= 300 && Next(s) % 3 != 0) {
      // Repeat what stood 300 bytes back, as the next row of an image would.
      for (size_t k = 0; k < len; ++k) b.push_back(b[b.size() - 300]);
    } else {
      b.insert(b.end(), len, v);
    }
  }
  b.resize(n);
  b.insert(b.end(), 700, 0x55);
  return b;
}

struct Corpus {
  const char* name;
  Bytes data;
};

std::vector<Corpus> Corpora() {
  Bytes twice = RandomData(4096, 11);
  twice.insert(twice.end(), twice.begin(), twice.end());  // a copy at distance 4096
  // A run whose copy from an earlier run reaches the end of the input.
  const std::string runToEnd = "aaaaaaaaaabcQaaaaaaaaaabc";
  return {{"empty", {}},
          {"run to the end", Bytes(runToEnd.begin(), runToEnd.end())},
          {"one byte", {0x41}},
          {"random", RandomData(70000, 5)},
          {"repetitive", RepetitiveData(90000)},
          {"zeros", Bytes(200000, 0)},
          {"text", TextData(60000)},
          {"model", ModelData(50000)},
          {"runs", RunData(80000)},
          {"distance 4096", twice}};
}

TEST(DclCodec, PublicVectorExplodes) {
  const Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  Bytes out;
  ASSERT_EQ(dcl::ExplodeBuffer(stream.data(), stream.size(), out), dcl::kOk);
  EXPECT_EQ(std::string(out.begin(), out.end()), "AIAIAIAIAIAIA");
  // The cheapest coding of that text is this very stream.
  const std::string text = "AIAIAIAIAIAIA";
  EXPECT_EQ(Implode(Bytes(text.begin(), text.end()), dcl::kBinary, 1024), stream);
}

TEST(DclCodec, RoundTripsEveryModeAndDictionary) {
  for (const Corpus& c : Corpora()) {
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type) + " dict " +
                     std::to_string(dict));
        Bytes packed = Implode(c.data, type, dict);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], type);
        EXPECT_EQ(packed[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);
        Bytes ours, theirs;
        ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), ours), dcl::kOk);
        EXPECT_EQ(ours, c.data);
        if (c.data.empty()) {
          // The packaged explode refuses any empty stream, its own included;
          // the bytes of ours must match its implode instead.
          EXPECT_EQ(packed, StormImplode(c.data, type, dict));
          continue;
        }
        ASSERT_TRUE(StormExplode(packed, theirs));
        EXPECT_EQ(theirs, c.data);
      }
    }
  }
}

TEST(DclCodec, ExplodesThePackagedImplementationsStreams) {
  for (const Corpus& c : Corpora()) {
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      for (unsigned dict : {1024u, 4096u}) {
        SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
        Bytes packed = StormImplode(c.data, type, dict);
        Bytes out;
        ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), out), dcl::kOk);
        EXPECT_EQ(out, c.data);
      }
    }
  }
}

TEST(DclCodec, CompressesAtLeastAsWellAsThePackagedImplementation) {
  for (const Corpus& c : Corpora()) {
    if (c.data.size() < 1000) continue;
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
      size_t ours = Implode(c.data, type, 4096).size();
      size_t theirs = StormImplode(c.data, type, 4096).size();
      EXPECT_LE(ours, theirs + theirs / 100);
    }
  }
}

// Random bytes, then a repeat of their first `len` bytes broken by a byte
// that differs, then (unless the repeat runs to the input's end) more random
// bytes: the one copy must take the whole repeat, whatever its length and
// wherever the bytes compared in blocks stop, so the stream is no longer
// than the packaged implementation's, and both expand it.
TEST(DclCodec, CopiesTakeTheWholeRepeat) {
  std::vector<unsigned> lengths;
  for (unsigned len = 3; len <= 70; ++len) lengths.push_back(len);
  for (unsigned len : {95u, 96u, 97u, 127u, 128u, 129u, 159u, 160u, 161u, 480u, 511u, 512u, 513u, 517u, 518u}) {
    lengths.push_back(len);
  }
  for (unsigned len : lengths) {
    for (bool atEnd : {false, true}) {
      Bytes b = RandomData(600, len);
      Bytes data(b.begin(), b.begin() + 300);
      data.insert(data.end(), b.begin(), b.begin() + len);
      if (!atEnd) {
        data.push_back(static_cast<uint8_t>(b[len] ^ 0x80));
        data.insert(data.end(), b.begin() + 300, b.end());
      }
      SCOPED_TRACE("length " + std::to_string(len) + (atEnd ? " at the end" : ""));
      const Bytes packed = Implode(data, dcl::kBinary, 4096);
      EXPECT_LE(packed.size(), StormImplode(data, dcl::kBinary, 4096).size());
      Bytes ours, theirs;
      ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), ours), dcl::kOk);
      EXPECT_EQ(ours, data);
      ASSERT_TRUE(StormExplode(packed, theirs));
      EXPECT_EQ(theirs, data);
    }
  }
}

// On mission text a copy starting one byte later almost never beats the
// one in hand, so the encoder stops looking for one; on pixels after such
// text it pays again, and the encoder looks again: the two compress
// together about as well as apart.
TEST(DclCodec, LookaheadResumesWhereItPaysAgain) {
  const Bytes text = dclcorpus::TextLike(200000);
  const Bytes image = dclcorpus::BitmapLike(200000);
  Bytes both = text;
  both.insert(both.end(), image.begin(), image.end());
  for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const size_t apart = Implode(text, type, 4096).size() + Implode(image, type, 4096).size();
    const Bytes packed = Implode(both, type, 4096);
    EXPECT_LE(packed.size(), apart + 64);
    Bytes out;
    ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), out), dcl::kOk);
    EXPECT_EQ(out, both);
  }
}

TEST(DclCodec, CallbackInterfaceStreamsLargeOutput) {
  const Bytes data = TextData(300000);
  Pair in{&data};
  unsigned type = dcl::kAscii, dict = 2048;
  ASSERT_EQ(dcl::Implode(ReadCb, WriteCb, nullptr, &in, &type, &dict), dcl::kOk);
  Pair back{&in.out};
  ASSERT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &back), dcl::kOk);
  EXPECT_EQ(back.out, data);

  Pair limited{&in.out};
  EXPECT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &limited, data.size() - 1), dcl::kOutputLimit);
  EXPECT_LE(limited.out.size(), data.size() - 1);

  unsigned badType = 2, badDict = 3000;
  EXPECT_EQ(dcl::Implode(ReadCb, WriteCb, nullptr, &in, &badType, &dict), dcl::kInvalidMode);
  EXPECT_EQ(dcl::Implode(ReadCb, WriteCb, nullptr, &in, &type, &badDict), dcl::kInvalidDictSize);
}

// The callback form reads its input through a window that slides on every
// quarter megabyte; copies reaching back across a slide, runs and text
// straddling one, and the stream's end must all come out exactly as the
// whole-buffer form codes them.
TEST(DclCodec, CallbackImplodeCodesAsTheWholeBuffer) {
  Bytes data = RunData(300000);
  const Bytes text = TextData(400000), model = ModelData(200000);
  data.insert(data.end(), text.begin(), text.end());
  data.insert(data.end(), model.begin(), model.end());
  for (auto [type, dict] : {std::pair{dcl::kBinary, 1024u}, std::pair{dcl::kAscii, 4096u}}) {
    SCOPED_TRACE("type " + std::to_string(type));
    Pair in{&data};
    unsigned t = type, d = dict;
    ASSERT_EQ(dcl::Implode(ReadCb, WriteCb, nullptr, &in, &t, &d), dcl::kOk);
    EXPECT_EQ(in.out, Implode(data, type, dict));
  }
}

// A long copy lies just past the dictionary's reach (5 bytes too far back)
// while a short one from nearby starts the search: the search then looks
// along the chain of bytes deep inside the copy, whose candidates must still
// end at the window's start, not at that offset further back.
TEST(DclCodec, CopiesStayInsideTheDictionary) {
  for (unsigned dict : {1024u, 2048u, 4096u}) {
    const Bytes text = RandomData(300, dict);
    const size_t second = dict + 5;  // where the text comes again
    Bytes data = text;
    const Bytes filler = RandomData(second, dict + 1);
    data.insert(data.end(), filler.begin(), filler.begin() + static_cast<std::ptrdiff_t>(second - 100 - data.size()));
    data.insert(data.end(), text.begin(), text.begin() + 20);  // the nearby start, 100 bytes back
    data.insert(data.end(), filler.begin(), filler.begin() + 80);
    ASSERT_EQ(data.size(), second);
    data.insert(data.end(), text.begin(), text.end());
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      SCOPED_TRACE("dict " + std::to_string(dict) + " type " + std::to_string(type));
      const Bytes packed = Implode(data, type, dict);
      Bytes ours, theirs;
      ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), ours), dcl::kOk);
      EXPECT_EQ(ours, data);
      ASSERT_TRUE(StormExplode(packed, theirs));
      EXPECT_EQ(theirs, data);
    }
  }
}

// A repeat of 300 bytes whose source lies far down a long hash chain:
// between the source and the repeat stand decoys, the source's first 22
// bytes but its first, which the search walks past, and just before the
// repeat a short copy of the source's start, which sends the search along
// the chain of bytes inside the repeat where the decoys lie. The repeat must
// cost what it costs where random bytes stand in place of the decoys (one
// copy), whatever the number of decoys (odd or even, as the walk takes its
// links two at a time) and however far back the source lies; a search that
// misses the source codes the repeat as two copies or more.
TEST(DclCodec, FindsTheSourceFarDownALongChain) {
  const Bytes source = RandomData(300, 77);
  // The bytes before the repeat, then (if `repeat`) the repeat, then a tail.
  auto build = [&](unsigned decoys, unsigned spacing, bool withDecoys, bool repeat) {
    Bytes b = source;
    uint32_t s = decoys + 1;
    for (unsigned k = 0; k < decoys; ++k) {
      for (unsigned j = 0; j < 22; ++j) {
        const uint8_t r = static_cast<uint8_t>(Next(s));
        b.push_back(!withDecoys ? r : j == 0 ? static_cast<uint8_t>(source[0] ^ 1) : source[j]);
      }
      while (b.size() < source.size() + (k + 1) * spacing) b.push_back(static_cast<uint8_t>(Next(s)));
    }
    b.insert(b.end(), source.begin(), source.begin() + 20);
    b.push_back(static_cast<uint8_t>(source[20] ^ 1));
    const Bytes gap = RandomData(100, 5);
    b.insert(b.end(), gap.begin(), gap.end());
    EXPECT_LE(b.size(), 4096u);  // the source within the dictionary
    if (repeat) b.insert(b.end(), source.begin(), source.end());
    const Bytes tail = RandomData(50, 6);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  struct Case {
    unsigned decoys, spacing;
  } cases[] = {{0, 40}, {1, 40}, {2, 40}, {9, 40}, {10, 40}, {89, 40}, {90, 40}, {150, 23}, {151, 23}};
  for (const Case& c : cases) {
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      SCOPED_TRACE(std::to_string(c.decoys) + " decoys, type " + std::to_string(type));
      const Bytes with = build(c.decoys, c.spacing, true, true);
      const Bytes packed = Implode(with, type, 4096);
      const auto cost = [&](bool withDecoys) {
        return static_cast<int>(Implode(build(c.decoys, c.spacing, withDecoys, true), type, 4096).size()) -
               static_cast<int>(Implode(build(c.decoys, c.spacing, withDecoys, false), type, 4096).size());
      };
      // Byte sizes: the same bits may round either way.
      EXPECT_LE(std::abs(cost(true) - cost(false)), 1);
      Bytes out;
      ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), out), dcl::kOk);
      EXPECT_EQ(out, with);
    }
  }
}

// Pairs coming again exactly at the reach of a 2-byte copy (256 bytes) and
// one byte past it, and copies whose bytes reach the input's last 2, 3 and
// 4 bytes, at lengths around the blocks the encoder prepares its tables in
// ahead of the parse: each expands to the input, through ours and through
// the packaged implementation, in every mode and dictionary, and the
// callback form codes it as the whole buffer does.
TEST(DclCodec, PairReachAndInputEndsRoundTrip) {
  std::vector<Corpus> cases;
  for (size_t gap : {255u, 256u, 257u}) {
    // "Qz" then bytes holding neither Q nor z, "Qz" again `gap` bytes after
    // the first: only a copy of length 2 can take it.
    Bytes b = RandomData(3000, static_cast<uint32_t>(gap));
    for (auto& c : b) c = static_cast<uint8_t>(c % 64 + 'A' == 'Q' ? 'R' : c % 64 + 'A');
    for (size_t at = 100; at + gap + 2 < b.size(); at += 700) {
      b[at] = b[at + gap] = 'Q';
      b[at + 1] = b[at + gap + 1] = 'z';
    }
    cases.push_back({"pair gap", b});
  }
  const Bytes text = TextData(4000);
  for (size_t n : {2u, 3u, 4u, 5u, 7u, 520u, 521u, 1023u, 1024u, 1025u, 1543u, 1544u, 1545u, 2567u, 2568u, 2569u}) {
    cases.push_back({"text cut", Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n))});
    // The same bytes twice: the second copy runs into the input's end.
    Bytes twice(text.begin(), text.begin() + static_cast<std::ptrdiff_t>((n + 1) / 2));
    twice.insert(twice.end(), twice.begin(), twice.begin() + static_cast<std::ptrdiff_t>(n / 2));
    cases.push_back({"twice", twice});
  }
  for (const char* tail : {"abab", "abcab", "abcabc", "xyzxyzQab", "aaaa"}) {
    cases.push_back({"short", Bytes(tail, tail + std::strlen(tail))});
  }
  for (const Corpus& c : cases) {
    for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.data.size()) + " type " +
                     std::to_string(type) + " dict " + std::to_string(dict));
        const Bytes packed = Implode(c.data, type, dict);
        Bytes ours, theirs;
        ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), ours), dcl::kOk);
        EXPECT_EQ(ours, c.data);
        ASSERT_TRUE(StormExplode(packed, theirs));
        EXPECT_EQ(theirs, c.data);
        Pair in{&c.data};
        unsigned t = type, d = dict;
        ASSERT_EQ(dcl::Implode(ReadCb, WriteCb, nullptr, &in, &t, &d), dcl::kOk);
        EXPECT_EQ(in.out, packed);
      }
    }
  }
}

TEST(DclCodec, DamagedStreamsFail) {
  const Bytes data = TextData(5000);
  const Bytes packed = Implode(data, dcl::kAscii, 4096);
  Bytes out;
  // Every strict prefix lacks the end code.
  for (size_t n = 0; n < packed.size(); ++n) {
    EXPECT_NE(dcl::ExplodeBuffer(packed.data(), n, out), dcl::kOk) << "prefix " << n;
  }
  struct Case {
    const char* what;
    Bytes stream;
    unsigned result;
  };
  const Case cases[] = {
      {"mode 2", {0x02, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, dcl::kInvalidMode},
      {"dictionary code 3", {0x00, 0x03, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, dcl::kInvalidDictSize},
      {"dictionary code 7", {0x00, 0x07, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, dcl::kInvalidDictSize},
      // A copy as the first symbol reaches before the start of the output.
      {"copy before start", {0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}, dcl::kBadData},
      {"header only", {0x00, 0x06}, dcl::kBadData},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dcl::ExplodeBuffer(c.stream.data(), c.stream.size(), out), c.result) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

// Raw literals, then all one bits: a copy of 3 bytes from 64 back, which
// reaches before the start of the output while fewer bytes stand there.
// Far more stream follows than one step takes, so the fault is met mid-stream
// as in a long corrupt file. Every destination must refuse it with what came
// before it, and only that.
TEST(DclCodec, CopyFromBeforeTheStartFailsAfterTheLiteralsBeforeIt) {
  for (unsigned literals : {0u, 1u, 5u, 6u, 7u, 13u, 63u}) {
    SCOPED_TRACE(std::to_string(literals) + " literals");
    Bytes stream = {0x00, 0x06};
    Bytes expected;
    uint64_t acc = 0;
    unsigned count = 0;
    for (unsigned k = 0; k < literals; ++k) {
      const uint8_t c = static_cast<uint8_t>('a' + k % 26);
      expected.push_back(c);
      acc |= static_cast<uint64_t>(c) << (count + 1);  // flag 0, then the byte
      for (count += 9; count >= 8; count -= 8, acc >>= 8) stream.push_back(static_cast<uint8_t>(acc));
    }
    stream.push_back(static_cast<uint8_t>(acc | (0xFFu << count)));
    stream.insert(stream.end(), 40, 0xFF);

    Bytes dest(1000, 0xEE);
    size_t produced = 0;
    EXPECT_EQ(dcl::ExplodeInto(stream.data(), stream.size(), dest.data(), dest.size(), &produced), dcl::kBadData);
    ASSERT_EQ(produced, literals);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin()));
    Bytes out;
    EXPECT_EQ(dcl::ExplodeBuffer(stream.data(), stream.size(), out), dcl::kBadData);
    EXPECT_TRUE(out.empty());
    Pair streamed{&stream};
    EXPECT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &streamed), dcl::kBadData);
    EXPECT_TRUE(streamed.out.empty());
  }
}

// Streams with one bit flipped, expanded into a destination too small for
// the worst case of one step, where every step checks each field, and into
// a large one: both must end the same way, with the same bytes, up to where
// the small one runs out of room.
TEST(DclCodec, DamagedStreamsEndAlikeInSmallAndLargeDestinations) {
  constexpr size_t kSmall = 400;
  for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
    for (unsigned dict : {1024u, 4096u}) {
      SCOPED_TRACE("type " + std::to_string(type) + " dict " + std::to_string(dict));
      const Bytes data = type == dcl::kBinary ? ModelData(3000) : TextData(3000);
      const Bytes packed = Implode(data, type, dict);
      ASSERT_GT(packed.size(), 100u);
      for (size_t bit = 16; bit < 8 * 100; ++bit) {
        Bytes damaged = packed;
        damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        Bytes small(kSmall), large(1u << 16);
        size_t inSmall = 0, inLarge = 0;
        const unsigned rSmall = dcl::ExplodeInto(damaged.data(), damaged.size(), small.data(), small.size(), &inSmall);
        const unsigned rLarge = dcl::ExplodeInto(damaged.data(), damaged.size(), large.data(), large.size(), &inLarge);
        if (rSmall == dcl::kOutputLimit) {
          ASSERT_GE(inLarge, inSmall) << "bit " << bit;
        } else {
          ASSERT_EQ(rLarge, rSmall) << "bit " << bit;
          ASSERT_EQ(inLarge, inSmall) << "bit " << bit;
        }
        ASSERT_TRUE(std::equal(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(inSmall), large.begin()))
            << "bit " << bit;
      }
    }
  }
}

// A small output and one far larger than the window the expander works in
// before it hands the bytes to the destination.
TEST(DclCodec, ExplodeIntoRespectsTheDestination) {
  for (const Bytes& data : {RepetitiveData(10000), RunData(300000)}) {
    SCOPED_TRACE(data.size());
    const Bytes packed = Implode(data, dcl::kBinary, 4096);
    Bytes dest(data.size());
    size_t produced = 0;
    ASSERT_EQ(dcl::ExplodeInto(packed.data(), packed.size(), dest.data(), dest.size(), &produced), dcl::kOk);
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(dest, data);
    // One byte short: refused, nothing written past the end (ASan would see
    // it), and what was expanded before is there.
    Bytes small(data.size() - 1);
    EXPECT_EQ(dcl::ExplodeInto(packed.data(), packed.size(), small.data(), small.size(), &produced),
              dcl::kOutputLimit);
    EXPECT_LE(produced, small.size());
    EXPECT_GT(produced, small.size() / 2);
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(produced), data.begin()));
    Bytes out;
    EXPECT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), out, 100), dcl::kOutputLimit);
  }
}

// Copies of every short distance (the overlapping ones repeat a pattern)
// and of lengths around the block sizes the expander copies in and around
// the longest it decodes in one lookup (39 or 135), through
// each way of expanding: a growing buffer, the caller's buffer (whose bytes
// past the output stay as they were) and the callback pair.
TEST(DclCodec, ShortDistancesExpandAlikeInEveryDestination) {
  Bytes data;
  uint32_t s = 5;
  for (unsigned dist = 1; dist <= 40; ++dist) {
    for (unsigned len : {2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 39u, 40u, 100u, 135u, 136u, 518u}) {
      for (unsigned k = 0; k < dist; ++k) data.push_back(static_cast<uint8_t>(Next(s)));
      for (unsigned k = 0; k < len; ++k) data.push_back(data[data.size() - dist]);
    }
  }
  for (unsigned type : {dcl::kBinary, dcl::kAscii}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const Bytes packed = Implode(data, type, 4096);
    Bytes grown;
    ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), grown), dcl::kOk);
    EXPECT_EQ(grown, data);

    Bytes dest(data.size() + 64, 0xEE);
    size_t produced = 0;
    ASSERT_EQ(dcl::ExplodeInto(packed.data(), packed.size(), dest.data(), dest.size(), &produced), dcl::kOk);
    ASSERT_EQ(produced, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dest.begin()));
    EXPECT_TRUE(std::all_of(dest.begin() + static_cast<std::ptrdiff_t>(data.size()), dest.end(),
                            [](uint8_t b) { return b == 0xEE; }));

    Pair streamed{&packed};
    ASSERT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &streamed), dcl::kOk);
    EXPECT_EQ(streamed.out, data);
    // Cut short, through the callbacks too: refused.
    const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    Pair shortened{&cut};
    EXPECT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &shortened), dcl::kBadData);
  }
}

// Runs of raw literals of every length from none to past what the expander
// takes in one step, each ended by a copy, through each destination; and
// limits that fall inside the last runs, which must stop the output exactly
// there (the destination is sized to the limit, so ASan sees any byte past).
TEST(DclCodec, LiteralRunsOfEveryLengthExpandAndStopAtTheLimit) {
  Bytes data = RandomData(64, 9);
  uint32_t s = 7;
  for (int round = 0; round < 3; ++round) {
    for (unsigned run = 0; run <= 15; ++run) {
      for (unsigned k = 0; k < run; ++k) data.push_back(static_cast<uint8_t>(Next(s)));
      for (unsigned k = 0; k < 5; ++k) data.push_back(data[data.size() - 48]);
    }
  }
  const Bytes packed = Implode(data, dcl::kBinary, 4096);
  Bytes grown;
  ASSERT_EQ(dcl::ExplodeBuffer(packed.data(), packed.size(), grown), dcl::kOk);
  EXPECT_EQ(grown, data);
  Pair streamed{&packed};
  ASSERT_EQ(dcl::Explode(ReadCb, WriteCb, nullptr, &streamed), dcl::kOk);
  EXPECT_EQ(streamed.out, data);
  for (size_t limit = data.size() - 40; limit <= data.size(); ++limit) {
    SCOPED_TRACE(limit);
    Bytes dest(limit);
    size_t produced = 0;
    const unsigned r = dcl::ExplodeInto(packed.data(), packed.size(), dest.data(), dest.size(), &produced);
    EXPECT_EQ(r, limit == data.size() ? dcl::kOk : dcl::kOutputLimit);
    EXPECT_LE(produced, limit);
    EXPECT_GT(produced + 40, limit);
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(produced), data.begin()));
  }
}

TEST(DclCodec, DictionarySizeForLength) {
  EXPECT_EQ(dcl::DictSizeForLength(0), 1024u);
  EXPECT_EQ(dcl::DictSizeForLength(2048), 1024u);
  EXPECT_EQ(dcl::DictSizeForLength(2049), 2048u);
  EXPECT_EQ(dcl::DictSizeForLength(4096), 2048u);
  EXPECT_EQ(dcl::DictSizeForLength(4097), 4096u);
}

}  // namespace
