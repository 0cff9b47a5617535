// Implode and explode of the DCL compressed stream; the layout is described
// in dcl.h.
//
// The three prefix codes (literals in ASCII mode, copy lengths, distance high
// bits) are fixed, so the encoder knows the exact bit cost of every choice:
// it finds candidate copies with hash chains and weighs each copy by the
// bits it saves, with one step of lookahead (lazy matching).
#include "platform/dcl/dcl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dcl {
namespace {

// Code lengths in run form: low nibble the length, high nibble + 1 the count.
constexpr uint8_t kLiteralRuns[] = {
    11, 124, 8, 7, 28, 7, 188, 13, 76, 4, 10, 8, 12, 10, 12, 10, 8, 23, 8, 9, 7, 6, 7, 8, 7,
    6, 55, 8, 23, 24, 12, 11, 7, 9, 11, 12, 6, 7, 22, 5, 7, 24, 6, 11, 9, 6, 7, 22, 7, 11,
    38, 7, 9, 8, 25, 11, 8, 11, 9, 12, 8, 12, 5, 38, 5, 38, 5, 11, 7, 5, 6, 21, 6, 10, 53,
    8, 7, 24, 10, 27, 44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45,
    44, 173};
constexpr uint8_t kLengthRuns[] = {2, 35, 36, 53, 38, 23};
constexpr uint8_t kDistanceRuns[] = {2, 20, 53, 230, 247, 151, 248};

// Copy lengths: symbol s stands for kLengthBase[s] + kLengthExtra[s] extra bits.
constexpr uint16_t kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

constexpr unsigned kMinLength = 2;
constexpr unsigned kMaxLength = 518;
constexpr unsigned kEndLength = 519;

template <size_t N>
constexpr size_t RunTotal(const uint8_t (&runs)[N]) {
  size_t total = 0;
  for (uint8_t r : runs) total += (r >> 4) + 1u;
  return total;
}
static_assert(RunTotal(kLiteralRuns) == 256);
static_assert(RunTotal(kLengthRuns) == 16);
static_assert(RunTotal(kDistanceRuns) == 64);

// One prefix code: per symbol the bit pattern as it goes into the stream
// (first bit in bit 0) and its length, plus a decoding table indexed by the
// next kBits stream bits.
template <unsigned Symbols, unsigned Bits>
struct PrefixCode {
  static constexpr unsigned kBits = Bits;
  std::array<uint16_t, Symbols> pattern{};
  std::array<uint8_t, Symbols> length{};
  std::array<uint16_t, 1u << Bits> table{};  // symbol << 4 | length; 0 = no code

  template <size_t N>
  explicit PrefixCode(const uint8_t (&runs)[N]) {
    unsigned symbol = 0;
    for (uint8_t r : runs) {
      for (unsigned k = 0; k <= (r >> 4u); ++k) length[symbol++] = r & 15u;
    }
    // Canonical assignment: shorter codes first, symbols in order within a length.
    unsigned count[16] = {};
    for (unsigned s = 0; s < Symbols; ++s) ++count[length[s]];
    count[0] = 0;
    unsigned next[16] = {};
    unsigned code = 0;
    for (unsigned len = 1; len < 16; ++len) {
      code = (code + count[len - 1]) << 1;
      next[len] = code;
    }
    for (unsigned s = 0; s < Symbols; ++s) {
      unsigned len = length[s];
      unsigned c = next[len]++;
      // The stream carries the code from its top bit on, each bit inverted.
      unsigned p = 0;
      for (unsigned b = 0; b < len; ++b) p |= (((c >> (len - 1 - b)) & 1u) ^ 1u) << b;
      pattern[s] = static_cast<uint16_t>(p);
      for (unsigned idx = p; idx < (1u << Bits); idx += 1u << len) {
        table[idx] = static_cast<uint16_t>(s << 4 | len);
      }
    }
  }
};

using LiteralCode = PrefixCode<256, 13>;
using LengthCode = PrefixCode<16, 7>;
using DistanceCode = PrefixCode<64, 8>;

const LiteralCode& Literals() {
  static const LiteralCode code(kLiteralRuns);
  return code;
}
const LengthCode& Lengths() {
  static const LengthCode code(kLengthRuns);
  return code;
}
const DistanceCode& Distances() {
  static const DistanceCode code(kDistanceRuns);
  return code;
}

// Copy lengths in one lookup, for the decoder: a table indexed by the next
// Bits stream bits whose entry is length << 6 | bits taken (the length code
// and its extra bits; in the low 6 bits, where a shift takes its count
// from), 0 where they do not fit in Bits (with 10 bits the
// lengths from 40 on, with 12 from 136 on, and the end code: those go the
// two-step way).
template <unsigned Bits>
struct FullLengthTable {
  static constexpr unsigned kBits = Bits;
  std::array<uint16_t, 1u << kBits> table{};
};

template <unsigned Bits>
const FullLengthTable<Bits>& FullLengths() {
  static const FullLengthTable<Bits> full = [] {
    FullLengthTable<Bits> t;
    const LengthCode& code = Lengths();
    for (unsigned idx = 0; idx < t.table.size(); ++idx) {
      const unsigned entry = code.table[idx & ((1u << LengthCode::kBits) - 1u)];
      const unsigned codeLen = entry & 15u, symbol = entry >> 4;
      const unsigned bits = codeLen + kLengthExtra[symbol];
      if (codeLen == 0 || bits > Bits) continue;
      const unsigned len = kLengthBase[symbol] + ((idx >> codeLen) & ((1u << kLengthExtra[symbol]) - 1u));
      t.table[idx] = static_cast<uint16_t>(len << 6 | bits);
    }
    return t;
  }();
  return full;
}

// Distances in one lookup with their low bits, for the decoder: per number
// of low bits (2 for copies of length 2, else the dictionary code, 4 to 6),
// a table indexed by the next 8 stream bits whose entry is
// (high bits << low bits) + 1 in bits 16 on, the prefix code's length in
// bits 8..11 and the bits taken in all (code and low bits) in bits 0..7,
// where a shift takes its count from without masking the rest off.
struct FullDistanceTables {
  std::array<std::array<uint32_t, 256>, 7> byLowBits{};  // 0, 1 and 3 unused
};

const FullDistanceTables& FullDistances() {
  static const FullDistanceTables full = [] {
    FullDistanceTables t;
    const DistanceCode& code = Distances();
    for (unsigned low : {2u, 4u, 5u, 6u}) {
      for (unsigned idx = 0; idx < 256; ++idx) {
        const unsigned entry = code.table[idx];
        const unsigned codeLen = entry & 15u, high = entry >> 4;
        t.byLowBits[low][idx] = ((high << low) + 1u) << 16 | codeLen << 8 | (codeLen + low);
      }
    }
    return t;
  }();
  return full;
}

unsigned DictBits(unsigned dictSize) {
  switch (dictSize) {
    case 1024: return 4;
    case 2048: return 5;
    case 4096: return 6;
    default: return 0;
  }
}

// ---------------------------------------------------------------- explode

// The stream's bytes: a whole buffer, or a read callback through a chunk
// buffer refilled as it drains.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  ByteSource(ReadFn read, void* param, uint8_t* chunk, size_t chunkSize)
      : p_(chunk), end_(chunk), chunk_(chunk), chunkSize_(chunkSize), read_(read), param_(param) {}

  // Moves the unread bytes to the chunk's start and fills the rest from the
  // callback; after its end has been seen, the callback is not called again.
  void Fetch() {
    if (!read_) return;
    const size_t left = static_cast<size_t>(end_ - p_);
    std::memmove(chunk_, p_, left);
    size_t have = left;
    while (have < chunkSize_) {
      unsigned want = static_cast<unsigned>(chunkSize_ - have);
      const unsigned asked = want;
      unsigned got = read_(reinterpret_cast<char*>(chunk_ + have), &want, param_);
      if (got == 0) {
        read_ = nullptr;
        break;
      }
      have += std::min(got, asked);
    }
    p_ = chunk_;
    end_ = chunk_ + have;
  }

  const uint8_t* p_;
  const uint8_t* end_;

 private:
  uint8_t* chunk_ = nullptr;
  size_t chunkSize_ = 0;
  ReadFn read_ = nullptr;  // null once the callback's end is reached
  void* param_ = nullptr;
};

// The bits of a ByteSource, least significant first. Kept as a local of the
// decode loop, so that its state stays in registers: it holds its own copy
// of the source's read position, which the bytes the loop stores could
// otherwise alias, and hands it back only to fetch more.
class BitReader {
 public:
  explicit BitReader(ByteSource& source) : src_(source), p_(source.p_), end_(source.end_) {}

  void Refill() {
    if (end_ - p_ < 8) {
      src_.p_ = p_;
      src_.Fetch();
      p_ = src_.p_;
      end_ = src_.end_;
    }
    if (end_ - p_ >= 8) {
      TopUp(buf_, count_, p_);
    } else {
      while (count_ <= 56 && p_ < end_) {
        buf_ |= static_cast<uint64_t>(*p_++) << count_;
        count_ += 8;
      }
    }
  }

  // Takes n (<= 16) bits; false when the stream has run out.
  bool Bits(unsigned n, unsigned& value) {
    if (count_ < n) {
      Refill();
      if (count_ < n) return false;
    }
    value = static_cast<unsigned>(buf_ & ((1u << n) - 1u));
    buf_ >>= n;
    count_ -= n;
    return true;
  }

  // The unchecked forms below need Available() bits at least as many as they
  // take; the decode loop makes sure of that once per copy or literal.
  unsigned Available() const { return count_; }
  // The source's bytes not yet taken into the buffer.
  size_t BytesLeft() const { return static_cast<size_t>(end_ - p_); }

  unsigned Peek(unsigned n) const { return static_cast<unsigned>(buf_ & ((1u << n) - 1u)); }
  // All the buffered bits (those past Available() are zero).
  uint64_t Word64() const { return buf_; }
  void Skip(unsigned n) {
    buf_ >>= n;
    count_ -= n;
  }

  unsigned Take(unsigned n) {
    unsigned value = static_cast<unsigned>(buf_ & ((1u << n) - 1u));
    buf_ >>= n;
    count_ -= n;
    return value;
  }

  // Decodes one symbol with enough bits buffered; false for an unassigned code.
  template <typename Code>
  bool DecodeBuffered(const Code& code, unsigned& symbol) {
    unsigned entry = code.table[buf_ & ((1u << Code::kBits) - 1u)];
    unsigned len = entry & 15u;
    if (len == 0) return false;
    buf_ >>= len;
    count_ -= len;
    symbol = entry >> 4;
    return true;
  }

  // Decodes one symbol; false for a truncated stream or an unassigned code.
  template <typename Code>
  bool Decode(const Code& code, unsigned& symbol) {
    if (count_ < Code::kBits) Refill();
    unsigned entry = code.table[buf_ & ((1u << Code::kBits) - 1u)];
    unsigned len = entry & 15u;
    if (len == 0 || len > count_) return false;
    buf_ >>= len;
    count_ -= len;
    symbol = entry >> 4;
    return true;
  }

 private:
  friend struct FastSteps;

  // Tops buf (count bits) up to 56 bits or more from the 8 bytes at p,
  // which must be there, and moves p past the whole bytes taken.
  static void TopUp(uint64_t& buf, unsigned& count, const uint8_t*& p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    buf |= ToLittle(v) << count;
    p += (63 - count) >> 3;
    count |= 56;
  }

  static uint64_t ToLittle(uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) {
      uint64_t r = 0;
      for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xFFu) << (56 - 8 * i);
      return r;
    }
    return v;
  }

  ByteSource& src_;
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buf_ = 0;
  unsigned count_ = 0;
};

// Where explode puts its bytes: a growing vector, or a window that is
// handed to a write callback as it fills. Both are our own storage, so that
// copies may write whole blocks past their end.
class Sink {
 public:
  enum Kind { kGrowing, kStreaming };

  Sink(Kind kind, size_t limit) : kind_(kind), limit_(limit) {}

  std::vector<uint8_t> storage;
  WriteFn write = nullptr;  // kStreaming
  void* param = nullptr;

  uint8_t* buf_ = nullptr;
  size_t pos_ = 0;
  size_t cap_ = 0;
  // Bytes up to here may be written ahead of pos_ and overwritten later:
  // the end of the storage.
  size_t scratchEnd_ = 0;

  // Makes room for n more bytes; kOk, kOutputLimit or kAbort. Afterwards
  // cap_ never lets the output pass the limit.
  unsigned Reserve(size_t n) {
    if (n > limit_ - flushed_ || pos_ + n > limit_ - flushed_) return kOutputLimit;
    if (pos_ + n <= cap_) return kOk;
    if (kind_ == kStreaming && pos_ > kKeep) {
      size_t out = pos_ - kKeep;
      Emit(buf_, out);
      std::memmove(buf_, buf_ + out, kKeep);
      flushed_ += out;
      pos_ = kKeep;
    }
    if (pos_ + n > storage.size()) {
      size_t want = std::max<size_t>({storage.size() * 2, pos_ + n, size_t{1} << 16});
      want = std::min(want, limit_ - flushed_);
      try {
        storage.resize(want);
      } catch (const std::bad_alloc&) {
        return kAbort;
      }
      buf_ = storage.data();
    }
    cap_ = std::min(storage.size(), limit_ - flushed_);
    scratchEnd_ = storage.size();
    return kOk;
  }

  void Finish() {
    if (kind_ == kStreaming) {
      Emit(buf_, pos_);
      flushed_ += pos_;
      pos_ = 0;
    }
    if (kind_ == kGrowing) storage.resize(pos_);
  }

 private:
  static constexpr size_t kKeep = 4096;  // the largest copy distance

  void Emit(uint8_t* data, size_t n) {
    while (n > 0) {
      unsigned chunk = static_cast<unsigned>(std::min<size_t>(n, 1u << 20));
      unsigned given = chunk;
      write(reinterpret_cast<char*>(data), &given, param);
      data += chunk;
      n -= chunk;
    }
  }

  Kind kind_;
  size_t limit_;
  size_t flushed_ = 0;
};

// The most bits one literal or one copy takes: flag, length code and extra
// bits, distance code and low bits.
constexpr unsigned kMostBitsPerStep = 1 + 7 + 8 + 8 + 6;
// Copies write whole blocks, up to this many bytes past their end.
constexpr size_t kCopySlack = 32;
// A run of raw literals decoded at once: 6 steps of 9 bits, whose flags
// stand at bits 0, 9, .. 45 of the buffered bits.
constexpr unsigned kRunBits = 54;
constexpr uint64_t kRunFlags = 0x0000201008040201u;
// The unchecked loop's runs: 4 steps, flags at bits 0, 9, 18 and 27.
constexpr unsigned kShortRunBits = 36;
constexpr uint64_t kShortRunFlags = 0x0000000008040201u;

// Copies len bytes from dist back to out (the ranges may overlap: a short
// distance repeats a pattern). With `slack`, whole words may be written up
// to kCopySlack bytes past the end. Always inlined: the decode loops call it
// from three places, and as a call it would cost as much as a short copy.
[[gnu::always_inline]] inline void CopyBack(uint8_t* out, unsigned len, size_t dist, bool slack) {
  const uint8_t* src = out - dist;
  if (slack && dist >= 32) {
    // Most copies are short: one 32-byte block, without a loop.
    std::memcpy(out, src, 32);
    for (unsigned k = 32; k < len; k += 32) std::memcpy(out + k, src + k, 32);
  } else if (slack && dist >= 16) {
    // Each block read lies wholly before the one written.
    for (unsigned k = 0; k < len; k += 16) std::memcpy(out + k, src + k, 16);
  } else if (slack && dist >= 8) {
    // Each 8-byte block read lies wholly before the one written.
    for (unsigned k = 0; k < len; k += 8) std::memcpy(out + k, src + k, 8);
  } else if (slack) {
    // A distance under 8 repeats a short pattern: its first 8 bytes are
    // made in two steps, after which the pattern also repeats at a multiple
    // of the distance of 8 or more (from `from` on), and blocks of 8 follow
    // from that far back.
    static constexpr uint8_t kAhead[8] = {0, 1, 2, 1, 0, 4, 4, 4};  // where bytes 4..7 come from
    static constexpr int8_t kBack[8] = {0, 0, 0, -1, -4, 1, 2, 3};  // then the repeat's distance
    out[0] = src[0];
    out[1] = src[1];
    out[2] = src[2];
    out[3] = src[3];
    const uint8_t* from = src + kAhead[dist];
    std::memcpy(out + 4, from, 4);
    from -= kBack[dist];
    for (unsigned k = 8; k < len; k += 8) std::memcpy(out + k, from + (k - 8), 8);
  } else if (dist >= len) {
    std::memcpy(out, src, len);
  } else if (dist == 1) {
    std::memset(out, src[0], len);
  } else {
    for (unsigned k = 0; k < len; ++k) out[k] = src[k];
  }
}

unsigned DecodeSteps(ByteSource& source, Sink& sink);

// Expands the stream into the sink; on failure the sink holds what was
// expanded before the fault.
unsigned ExplodeCore(ByteSource& source, Sink& sink) {
  unsigned r = DecodeSteps(source, sink);
  if (r == kOk) sink.Finish();
  return r;
}

unsigned ExplodeCore(const uint8_t* data, size_t size, Sink& sink) {
  ByteSource source(data, size);
  return ExplodeCore(source, sink);
}

// Steps far from the ends of the source's bytes and of the output's room,
// where the bounds are proved once per step for the whole of it: each step
// refills the bit buffer without a test (the source has the bytes) and
// writes its literals and copy without one (the output has the room).
//
// Each refill stands beside a table lookup whose bits are buffered already,
// so that the lookup need not wait for it. The refill beside a copy's
// distance lookup, or an ASCII literal's, leaves 42 bits or more for the
// next step (those fields take 14 at most): enough for up to 4 raw literals
// with the flag and length code of the copy after them, or for an ASCII
// copy's flag, length and distance. A binary copy refills once more beside
// its length lookup.
struct FastSteps {
  // Bytes the source must hold past the read position: a step refills
  // twice at most, each refill reading 8 bytes and moving on by 7 at most.
  static constexpr size_t kInput = 16;
  // Bytes a step may put out: up to 4 literals and the longest copy, which
  // writes up to kCopySlack more (the literals' 8-byte store lies within).
  static constexpr size_t kOutput = 4 + kMaxLength;

  enum Result { kBound, kEnd, kBad };

  // Runs steps of the literal mode Mode while pos <= posEnd and the source
  // holds kInput bytes; kBound when either runs out, kEnd at the end code,
  // kBad for an unassigned literal code or a copy from before the output's
  // start. pos and the reader follow the steps done.
  template <unsigned Mode>
  static Result Run(BitReader& in, uint8_t* base, size_t& pos, size_t posEnd, unsigned dictBits) {
    const LiteralCode& literals = Literals();
    // Binary data has long copies often enough to take lengths up to 135
    // in one lookup; text rarely has one past 39, and its literal table
    // already fills much of the cache.
    constexpr unsigned kLenBits = Mode == kBinary ? 12 : 10;
    const FullLengthTable<kLenBits>& fullLengths = FullLengths<kLenBits>();
    const LengthCode& lengths = Lengths();
    const FullDistanceTables& fullDistances = FullDistances();
    const uint8_t* p = in.p_;
    const uint8_t* const pEnd = in.end_ - kInput;
    uint64_t bits = in.buf_;
    unsigned count = in.count_;
    uint8_t* out = base + pos;
    uint8_t* const outEnd = base + posEnd;
    // Tops the buffer up to 56 bits or more.
    const auto refill = [&] { BitReader::TopUp(bits, count, p); };
    const auto skip = [&](unsigned n) {
      bits >>= n;
      count -= n;
    };
    Result result = kBound;
    refill();
    while (p <= pEnd && out <= outEnd) {
      // 42 bits or more buffered.
      if constexpr (Mode == kBinary) {
        // Up to 4 raw literals at once, as in the checked loop's runs.
        const unsigned runBits =
            static_cast<unsigned>(std::countr_zero((bits & kShortRunFlags) | (uint64_t{1} << kShortRunBits)));
        const uint64_t v = bits >> 1;
        uint64_t bytes = (v & 0xFFu) | ((v >> 1) & 0xFF00u) | ((v >> 2) & 0xFF0000u) | ((v >> 3) & 0xFF000000u);
        if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
        std::memcpy(out, &bytes, 8);
        out += (runBits * 57) >> 9;
        if (runBits == kShortRunBits) {
          skip(kShortRunBits);
          refill();
          continue;
        }
        skip(runBits + 1);  // the literals and the copy's flag: 14 bits or more left
      } else {
        if ((bits & 1u) == 0) {
          const unsigned entry = literals.table[(bits >> 1) & ((1u << LiteralCode::kBits) - 1u)];
          refill();
          if ((entry & 15u) == 0) {
            result = kBad;
            break;
          }
          skip(1 + (entry & 15u));
          *out++ = static_cast<uint8_t>(entry >> 4);
          continue;
        }
        skip(1);  // the copy's flag: 41 bits left, a copy takes 29 at most
      }
      const unsigned entry = fullLengths.table[bits & ((1u << kLenBits) - 1u)];
      if constexpr (Mode == kBinary) refill();
      unsigned len;
      if (entry) {
        skip(entry & 63u);
        len = entry >> 6;
      } else {
        const unsigned entry2 = lengths.table[bits & ((1u << LengthCode::kBits) - 1u)];
        const unsigned symbol = entry2 >> 4;
        skip(entry2 & 15u);
        len = kLengthBase[symbol] + static_cast<unsigned>(bits & ((1u << kLengthExtra[symbol]) - 1u));
        skip(kLengthExtra[symbol]);
        if (len == kEndLength) {
          result = kEnd;
          break;
        }
      }
      // 26 bits or more left for the distance's 14 at most.
      const unsigned lowBits = len == 2 ? 2 : dictBits;
      const uint32_t dentry = fullDistances.byLowBits[lowBits][bits & 0xFFu];
      refill();
      const size_t dist = (dentry >> 16) + ((bits >> ((dentry >> 8) & 15u)) & ((1u << lowBits) - 1u));
      skip(dentry & 63u);
      if (dist > static_cast<size_t>(out - base)) {
        result = kBad;
        break;
      }
      CopyBack(out, len, dist, true);
      out += len;
    }
    in.p_ = p;
    in.buf_ = bits;
    in.count_ = count;
    pos = static_cast<size_t>(out - base);
    return result;
  }
};

unsigned DecodeSteps(ByteSource& source, Sink& sink) {
  BitReader in(source);
  unsigned mode, dictBits;
  if (!in.Bits(8, mode) || !in.Bits(8, dictBits)) return kBadData;
  if (mode > 1) return kInvalidMode;
  if (dictBits < 4 || dictBits > 6) return kInvalidDictSize;
  const LiteralCode& literals = Literals();
  const LengthCode& lengths = Lengths();
  const DistanceCode& distances = Distances();
  constexpr unsigned kLenBits = 10;  // copy lengths up to 39 in one lookup
  const FullLengthTable<kLenBits>& fullLengths = FullLengths<kLenBits>();
  // The sink's state in locals: the byte stores below could otherwise alias
  // it and force a reload after every one.
  uint8_t* buf = sink.buf_;
  size_t pos = sink.pos_, cap = sink.cap_, scratchEnd = sink.scratchEnd_;
  // Hands the local state back to the sink however the loop ends.
  struct Sync {
    Sink& sink;
    size_t& pos;
    ~Sync() { sink.pos_ = pos; }
  } sync{sink, pos};
  auto reserve = [&](size_t n) {
    sink.pos_ = pos;
    unsigned r = sink.Reserve(n);
    buf = sink.buf_;
    pos = sink.pos_;
    cap = sink.cap_;
    scratchEnd = sink.scratchEnd_;
    return r;
  };
  for (;;) {
    // Far from both ends, whole runs of steps go the unchecked way; the
    // checked steps below take those close to either end, and the ones
    // where the sink must make room first.
    if (in.BytesLeft() >= FastSteps::kInput && scratchEnd >= FastSteps::kOutput + kCopySlack) {
      const size_t room = std::min(cap, scratchEnd - kCopySlack);
      if (room >= FastSteps::kOutput && pos <= room - FastSteps::kOutput) {
        const size_t posEnd = room - FastSteps::kOutput;
        const FastSteps::Result r = mode == kBinary ? FastSteps::Run<kBinary>(in, buf, pos, posEnd, dictBits)
                                                    : FastSteps::Run<kAscii>(in, buf, pos, posEnd, dictBits);
        if (r == FastSteps::kEnd) break;
        if (r == FastSteps::kBad) return kBadData;
      }
    }
    // Binary steps refill every time: the refill costs less than the
    // mispredicted test of whether it is due, as raw literals and copies
    // take such different numbers of bits.
    if (mode == kBinary || in.Available() < kMostBitsPerStep) in.Refill();
    unsigned flag, len;
    size_t dist;
    if (in.Available() >= kMostBitsPerStep) {
      // Enough bits for a whole step: no per-field checks.
      if (mode == kBinary) {
        // Runs of raw literals, as many as the buffered bits hold: flag 0
        // and 8 bits each.
        bool copy = false;
        if (pos + 8 <= cap && in.Available() >= kRunBits) {
          // Up to 6 literals without a branch between them: the copy flag
          // that ends the run is found among the flags of the next 6 steps
          // at once, all 6 bytes are stored and only the run's count moves
          // the output and the bits on.
          const uint64_t w = in.Word64();
          const unsigned runBits = static_cast<unsigned>(std::countr_zero((w & kRunFlags) | (uint64_t{1} << kRunBits)));
          // Literal k's byte stands at bit 9k + 1, and goes to bit 8k.
          const uint64_t v = w >> 1;
          uint64_t bytes = (v & 0xFFu) | ((v >> 1) & 0xFF00u) | ((v >> 2) & 0xFF0000u) | ((v >> 3) & 0xFF000000u) |
                           ((v >> 4) & 0xFF00000000u) | ((v >> 5) & 0xFF0000000000u);
          if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
          std::memcpy(buf + pos, &bytes, 8);
          in.Skip(runBits);
          pos += (runBits * 57) >> 9;  // runBits / 9, for runBits up to 54
          copy = runBits < kRunBits;
        } else if (pos + 7 <= cap) {
          // The buffered bits (at most 63) hold at most 7 literals, and
          // the output has room for them: no checks inside.
          for (unsigned k = in.Available() / 9; k > 0; --k) {
            unsigned step = in.Peek(9);
            if (step & 1u) {
              copy = true;
              break;
            }
            in.Skip(9);
            buf[pos++] = static_cast<uint8_t>(step >> 1);
          }
        } else {
          while (in.Available() >= 9) {
            unsigned step = in.Peek(9);
            if (step & 1u) {
              copy = true;
              break;
            }
            in.Skip(9);
            if (pos == cap) {
              if (unsigned r = reserve(1)) return r;
            }
            buf[pos++] = static_cast<uint8_t>(step >> 1);
          }
        }
        if (!copy) continue;
        // Refilled whatever the run took: a test of whether it is due would
        // depend on the run's length and be mispredicted.
        in.Refill();
        if (in.Available() < kMostBitsPerStep) continue;  // the checked path takes it
        in.Skip(1);
      } else {
        flag = in.Take(1);
        if (flag == 0) {
          unsigned value;
          if (!in.DecodeBuffered(literals, value)) return kBadData;
          if (pos == cap) {
            if (unsigned r = reserve(1)) return r;
          }
          buf[pos++] = static_cast<uint8_t>(value);
          continue;
        }
      }
      if (unsigned entry = fullLengths.table[in.Peek(kLenBits)]) {
        in.Skip(entry & 63u);
        len = entry >> 6;
      } else {
        unsigned symbol;
        if (!in.DecodeBuffered(lengths, symbol)) return kBadData;
        len = kLengthBase[symbol] + in.Take(kLengthExtra[symbol]);
        if (len == kEndLength) break;
      }
      const unsigned lowBits = len == 2 ? 2 : dictBits;
      unsigned high;
      if (!in.DecodeBuffered(distances, high)) return kBadData;
      dist = ((static_cast<size_t>(high) << lowBits) | in.Take(lowBits)) + 1;
    } else {
      // The stream's last bytes: every field checked.
      if (!in.Bits(1, flag)) return kBadData;
      if (flag == 0) {
        unsigned value;
        if (mode == kAscii ? !in.Decode(literals, value) : !in.Bits(8, value)) return kBadData;
        if (pos == cap) {
          if (unsigned r = reserve(1)) return r;
        }
        buf[pos++] = static_cast<uint8_t>(value);
        continue;
      }
      unsigned symbol, extra;
      if (!in.Decode(lengths, symbol)) return kBadData;
      if (!in.Bits(kLengthExtra[symbol], extra)) return kBadData;
      len = kLengthBase[symbol] + extra;
      if (len == kEndLength) break;
      unsigned lowBits = len == 2 ? 2 : dictBits;
      unsigned high, low;
      if (!in.Decode(distances, high)) return kBadData;
      if (!in.Bits(lowBits, low)) return kBadData;
      dist = ((static_cast<size_t>(high) << lowBits) | low) + 1;
    }
    if (dist > pos) return kBadData;  // before the start of the output
    if (pos + len > cap) {
      if (unsigned r = reserve(len)) return r;
    }
    CopyBack(buf + pos, len, dist, pos + len + kCopySlack <= scratchEnd);
    pos += len;
  }
  return kOk;
}

// ---------------------------------------------------------------- implode

// The stream's bits, appended to a byte vector. Each Put stores the whole
// accumulator and moves on by the bytes it completed, with no test of
// whether a byte is due; the vector is kept longer than what is written so
// that those 8-byte stores always have room.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out), size_(out.size()) { Grow(); }

  // n <= 32 bits.
  void Put(unsigned value, unsigned n) {
    acc_ |= static_cast<uint64_t>(value) << count_;
    count_ += n;  // at most 7 + 32
    if (size_ + 8 > room_) Grow();
    const uint64_t word = ToLittle(acc_);
    std::memcpy(buf_ + size_, &word, 8);
    const unsigned bytes = count_ >> 3;
    size_ += bytes;
    acc_ >>= 8 * bytes;
    count_ &= 7u;
  }

  // Writes out the bits still buffered, the last byte padded with zeros,
  // and leaves the vector holding exactly the bytes written.
  void Flush() {
    if (count_ > 0) {
      if (size_ + 8 > room_) Grow();
      buf_[size_++] = static_cast<uint8_t>(acc_);
      acc_ = 0;
      count_ = 0;
    }
    out_.resize(size_);
  }

  // The whole bytes written so far, which Clear then drops (the bits not
  // yet making a whole byte stay buffered).
  const uint8_t* Data() const { return buf_; }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  static uint64_t ToLittle(uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
  }

  void Grow() {
    out_.resize(std::max<size_t>({out_.capacity(), out_.size() * 2, size_ + 8, 4096}));
    buf_ = out_.data();
    room_ = out_.size();
  }

  std::vector<uint8_t>& out_;
  uint8_t* buf_ = nullptr;
  size_t size_;      // bytes written
  size_t room_ = 0;  // the vector's length
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

struct Encoder {
  unsigned mode;
  unsigned dictBits;
  unsigned dictSize;
  const LiteralCode& literals = Literals();
  const LengthCode& lengths = Lengths();
  const DistanceCode& distances = Distances();
  std::array<uint16_t, 256> literalCost{};
  std::array<uint8_t, kMaxLength + 1> lengthSymbol{};
  std::array<uint16_t, kMaxLength + 1> lengthCost{};
  // The bits of a copy's distance, by distance - 1: for copies of length 2
  // (distances up to 256) and for longer ones (up to the dictionary size).
  std::array<uint8_t, 256> pairDistanceCost{};
  std::array<uint8_t, 4096> distanceCost{};
  // The cost of a copy of each length at its cheapest distance.
  std::array<uint16_t, kMaxLength + 1> copyFloor{};

  Encoder(unsigned m, unsigned bits) : mode(m), dictBits(bits), dictSize(64u << bits) {
    for (unsigned c = 0; c < 256; ++c) {
      literalCost[c] = static_cast<uint16_t>(1 + (mode == kAscii ? literals.length[c] : 8));
    }
    for (unsigned s = 0; s < 16; ++s) {
      for (unsigned e = 0; e < (1u << kLengthExtra[s]); ++e) {
        unsigned len = kLengthBase[s] + e;
        if (len > kMaxLength) continue;
        lengthSymbol[len] = static_cast<uint8_t>(s);
        lengthCost[len] = static_cast<uint16_t>(1 + lengths.length[s] + kLengthExtra[s]);
      }
    }
    for (unsigned d = 0; d < pairDistanceCost.size(); ++d) {
      pairDistanceCost[d] = static_cast<uint8_t>(distances.length[d >> 2] + 2);
    }
    for (unsigned d = 0; d < dictSize; ++d) {
      distanceCost[d] = static_cast<uint8_t>(distances.length[d >> dictBits] + dictBits);
    }
    for (unsigned len = kMinLength; len <= kMaxLength; ++len) {
      copyFloor[len] = static_cast<uint16_t>(lengthCost[len] + MinDistanceCost(len));
    }
  }

  // Copies of length 2 reach back 256 bytes at most, longer ones the
  // dictionary size.
  unsigned DistanceCost(unsigned dist, unsigned len) const {
    return len == 2 ? pairDistanceCost[dist - 1] : distanceCost[dist - 1];
  }
  // The cost of the cheapest distance for a copy of this length.
  unsigned MinDistanceCost(unsigned len) const { return DistanceCost(1, len); }

  void PutLiteral(BitWriter& out, uint8_t c) const {
    if (mode == kAscii) {
      out.Put(static_cast<unsigned>(literals.pattern[c]) << 1, 1u + literals.length[c]);
    } else {
      out.Put(static_cast<unsigned>(c) << 1, 9);
    }
  }

  void PutCopy(BitWriter& out, unsigned len, unsigned dist) const {
    // The whole copy in one word: at most 1 + 7 + 8 + 8 + 6 bits.
    unsigned s = len == kEndLength ? 15 : lengthSymbol[len];
    uint32_t word = 1u | static_cast<uint32_t>(lengths.pattern[s]) << 1;
    unsigned bits = 1u + lengths.length[s];
    word |= static_cast<uint32_t>(len - kLengthBase[s]) << bits;
    bits += kLengthExtra[s];
    if (len != kEndLength) {
      unsigned low = len == 2 ? 2 : dictBits;
      unsigned d = dist - 1;
      word |= static_cast<uint32_t>(distances.pattern[d >> low]) << bits;
      bits += distances.length[d >> low];
      word |= static_cast<uint32_t>(d & ((1u << low) - 1u)) << bits;
      bits += low;
    }
    out.Put(word, bits);
  }
};

// Match finder and parse: hash chains over 3-byte hashes with a ring of
// links back through the dictionary, a ring of links to the previous
// position with the same two bytes for copies of length 2,
// and lazy matching: the copy found at a position is taken unless the one
// starting at the next position saves more bits. Copies are weighed by their
// exact bit cost against the literals they replace.
//
// The links are made a block ahead of the parse, in a tight loop of their
// own, rather than position by position behind it: a search at i starts
// from the links of i (or of i + the offset it anchors at), the newest
// earlier positions with the same bytes.
constexpr unsigned kHashBits = 15;
constexpr unsigned kRing = 8192;        // chain links kept; twice the largest dictionary
// Chain links followed per search: the candidates examined already on the
// chains followed before count, as well as the new ones.
constexpr unsigned kMaxChain = 256;
constexpr unsigned kNiceLength = 128;  // a copy this long ends the search
// A search moves to the chain of the bytes ending at its longest copy's end
// only when that copy lies at most this far back: the new chain would first
// pass all its positions newer than the copy, which are many when it is far.
constexpr unsigned kFollowReach = 512;
constexpr int32_t kNone = -1;
// Literal-cost totals and links: the searches at i and i + 1 read those of
// the positions up to i + 1 + kMaxLength, and they are made a block ahead.
// The rings hold every total and link a search can reach (the dictionary
// behind i, for links) besides those made ahead.
constexpr unsigned kLinkAhead = kMaxLength + 2;
constexpr unsigned kLinkBlock = 1024;
constexpr unsigned kLitRing = 4096;
static_assert(kLitRing >= kLinkBlock + 2 * kMaxLength + 8);
static_assert(kRing >= 4096 + kLinkAhead + kLinkBlock + 8);

// The hash of the 3 bytes p[0] | p[1] << 8 | p[2] << 16 (any bits above
// them are ignored).
inline unsigned Hash3Of(uint32_t v) { return ((v << 8) * 2654435761u) >> (32 - kHashBits); }

inline unsigned Hash3(const uint8_t* p) {
  return Hash3Of(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
}

// The 4 bytes at p, p[0] in the low byte.
inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned from, unsigned max) {
  unsigned n = from;
#if defined(__SSE2__)
  // Most matches measured here are shorter than 32 bytes. Comparing the
  // first 32 bytes at once leaves one branch that nearly always goes the
  // same way, where the 8-byte steps below end at a point that is hard to
  // predict.
  if (n + 32 <= max) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n + 16));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n + 16));
    const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, b0))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, b1))) << 16;
    if (same != 0xFFFFFFFFu) return n + static_cast<unsigned>(std::countr_one(same));
    n += 32;
  }
#endif
  while (n + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        return n + static_cast<unsigned>(__builtin_ctzll(x ^ y) >> 3);
      }
      break;
    }
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Everything implode needs besides the output, in one allocation.
struct ImplodeWork {
  int32_t head[1u << kHashBits];  // the newest linked position of each hash
  int32_t chain[kRing];           // per position, the previous one of its hash
  int32_t chain2[kRing];          // per position, the one before that
  int32_t lastPair[1u << 16];     // the newest linked position of each pair
  int32_t pairChain[kRing];       // per position, the previous one of its pair
  // lit[k & (kLitRing - 1)]: the literal bits of data[0..k), mod 2^32; the
  // first kMaxLength + 1 entries are repeated past the ring's end.
  uint32_t lit[kLitRing + kMaxLength + 1];
};

struct Match {
  unsigned len = 0;   // 0: none worth taking
  unsigned dist = 0;
  int gain = 0;       // bits saved against sending the bytes as literals
};

class Parser {
 public:
  // `complete`: no bytes will follow data[0..n).
  Parser(const uint8_t* data, size_t n, const Encoder& enc, ImplodeWork& w, bool complete)
      : data_(data), n_(n), enc_(enc), w_(w), complete_(complete) {
    std::fill(std::begin(w.head), std::end(w.head), kNone);
    std::fill(std::begin(w.chain), std::end(w.chain), kNone);
    std::fill(std::begin(w.chain2), std::end(w.chain2), kNone);
    std::fill(std::begin(w.lastPair), std::end(w.lastPair), kNone);
    std::fill(std::begin(w.pairChain), std::end(w.pairChain), kNone);
    w.lit[0] = 0;
  }

  size_t Size() const { return n_; }

  // The window now holds n bytes (more arrived at its end).
  void Extend(size_t n, bool complete) {
    n_ = n;
    complete_ = complete;
  }

  // The window's bytes moved `shift` places towards its start: every
  // position kept moves with them, those before the start become none.
  // The shift is a multiple of the ring sizes, so ring slots stay put.
  void Slide(size_t shift) {
    const int32_t by = static_cast<int32_t>(shift);
    auto rebase = [by](int32_t* v, size_t count) {
      for (size_t k = 0; k < count; ++k) v[k] = std::max(v[k] - by, kNone);
    };
    rebase(w_.head, std::size(w_.head));
    rebase(w_.lastPair, std::size(w_.lastPair));
    rebase(w_.chain, std::size(w_.chain));
    rebase(w_.chain2, std::size(w_.chain2));
    rebase(w_.pairChain, std::size(w_.pairChain));
    n_ -= shift;
    counted_ -= shift;
    linked_ -= shift;
  }

  // Extends the running literal-bit totals over data_[0..to). The ring
  // keeps the last kLitRing totals, its first entries repeated past its end
  // so that a search reads the totals of a whole copy without wrapping.
  void CountLiterals(size_t to) {
    to = std::min(to, n_);
    if (to <= counted_) return;
    uint32_t total = w_.lit[counted_ & (kLitRing - 1)];
    for (size_t k = counted_; k < to;) {
      // The totals up to the ring's end (or the block's), then the part
      // that falls in the ring's first entries once more past its end.
      const size_t at = (k + 1) & (kLitRing - 1);
      const size_t count = std::min(to - k, kLitRing - at);
      uint32_t* out = w_.lit + at;
      const uint8_t* in = data_ + k;
      for (size_t j = 0; j < count; ++j) {
        total += enc_.literalCost[in[j]];
        out[j] = total;
      }
      if (at <= kMaxLength) {
        const size_t repeated = std::min(count, kMaxLength + 1 - at);
        std::memcpy(w_.lit + kLitRing + at, out, repeated * sizeof(uint32_t));
      }
      k += count;
    }
    counted_ = to;
  }

  // What the searches at i and i + 1 read: the literal-bit totals and the
  // links of the positions up to i + kMaxLength + 1, made a block ahead.
  void Prepare(size_t i) {
    const size_t need = std::min(i + kLinkAhead, n_);
    if (linked_ < need || counted_ < need) Advance(i + kLinkAhead + kLinkBlock);
  }

  // The literal-bit totals and the links of the positions up to `to`: in
  // one pass over the bytes where both are due, as they are but for the
  // window's last bytes, which go their own ways. Called once a block, it
  // stays out of the parse loop, whose registers the searches need.
  [[gnu::noinline]] void Advance(size_t to) {
    const size_t whole = std::min(to, n_ >= 4 ? n_ - 3 : 0);  // 4 bytes ahead of each
    if (counted_ == linked_ && linked_ < whole) {
      size_t j = linked_;
      uint32_t total = w_.lit[j & (kLitRing - 1)];
      while (j < whole) {
        // As in CountLiterals: up to the ring's end, the ring's first
        // entries repeated past it.
        const size_t at = (j + 1) & (kLitRing - 1);
        const size_t count = std::min(whole - j, kLitRing - at);
        uint32_t* out = w_.lit + at;
        for (size_t k = 0; k < count; ++k) {
          const uint32_t v = Load4(data_ + j + k);
          total += enc_.literalCost[v & 0xFFu];
          out[k] = total;
          Link(j + k, v);
        }
        if (at <= kMaxLength) {
          const size_t repeated = std::min(count, kMaxLength + 1 - at);
          std::memcpy(w_.lit + kLitRing + at, out, repeated * sizeof(uint32_t));
        }
        j += count;
      }
      counted_ = linked_ = j;
    }
    LinkTo(to);
    CountLiterals(to);
  }

  // Links the positions up to `to` (those with all their bytes in the
  // window; until it is complete, only those with 4 bytes there).
  void LinkTo(size_t to) {
    const size_t whole = std::min(to, n_ >= 4 ? n_ - 3 : 0);  // 4 bytes ahead of each
    size_t j = linked_;
    for (; j < whole; ++j) Link(j, Load4(data_ + j));
    if (complete_) {
      // The last 3 positions: a hash where 3 bytes remain, a pair where 2.
      for (const size_t end = std::min(to, n_); j < end; ++j) {
        if (j + 2 > n_) continue;
        LinkPair(j, static_cast<unsigned>(data_[j]) | static_cast<unsigned>(data_[j + 1]) << 8);
        if (j + 3 > n_) continue;
        LinkHash(j, Hash3(data_ + j));
      }
    }
    linked_ = std::max(linked_, j);
  }

  // The most profitable copy at i, once Prepare(i) has run. Only a copy
  // saving more than `beat` bits counts (len 0 when none does). Inlined in
  // the parse loop: it runs once or twice per copy.
  [[gnu::always_inline]] Match Find(size_t i, unsigned maxChain, int beat = 0) const {
    Match best;
    best.gain = beat;
    if (i + 2 > n_) return best;
    const uint8_t* cur = data_ + i;
    unsigned maxLen = static_cast<unsigned>(std::min<size_t>(kMaxLength, n_ - i));
    const uint32_t* lit = w_.lit + (i & (kLitRing - 1));  // totals from i on
    // Copies shorter than this cannot save more than `beat` bits even at
    // the cheapest distance, so the search looks only for longer ones.
    unsigned shortest = 2;
    if (beat > 0) {
      const uint32_t from = lit[0];
      const uint16_t* floor = enc_.copyFloor.data();
      while (shortest <= maxLen &&
             static_cast<int>(lit[shortest] - from) - static_cast<int>(floor[shortest]) <= beat) {
        ++shortest;
      }
      if (shortest > maxLen) return best;
    }
    unsigned longest = shortest - 1;
    auto consider = [&](unsigned len, unsigned dist) {
      longest = len;
      int litSum = static_cast<int>(lit[len] - lit[0]);  // literal bits of cur[0..len)
      int gain = litSum - static_cast<int>(enc_.lengthCost[len] + enc_.DistanceCost(dist, len));
      if (gain > best.gain) best = {len, dist, gain};
    };
    if (int32_t p = w_.pairChain[i & (kRing - 1)]; p != kNone && i - static_cast<size_t>(p) <= 256) {
      unsigned dist = static_cast<unsigned>(i - static_cast<size_t>(p));
      if (unsigned len = MatchLength(cur - dist, cur, 2, maxLen); len > longest) consider(len, dist);
    }
    if (maxLen < 3 || longest == maxLen) return best;
    const size_t dictSize = enc_.dictSize;
    // Only a candidate that also matches cur[longest] can do better, so once
    // a copy is found (not too far back, kFollowReach) the search moves to
    // the chain of the 3 bytes ending there (set back by their offset) and
    // goes on with the positions older than the last candidate: that chain
    // is far shorter when the start of cur is common, as inside runs of one
    // value or in text of few words.
    if (i >= 1 && cur[-1] == cur[0]) {
      if (unsigned len = MatchLength(cur - 1, cur, 0, maxLen); len > longest && len >= 3) {
        consider(len, 1);
        if (len == maxLen) return best;
      }
    }
    // A copy longer than a run of one value at cur must hold the run's end:
    // start with the chain of the run's last two bytes and the one after.
    unsigned run = cur[1] == cur[0] && cur[2] == cur[0] ? MatchLength(cur, cur + 1, 2, maxLen - 1) + 1 : 0;
    const unsigned runAnchor = run >= 4 && run + 2 <= maxLen ? run - 2 : 0;
    if (runAnchor > 0 && longest < run) {
      // Runs followed by other bytes than cur's still give a copy of the run
      // itself: take the start of the newest earlier run of the same value.
      if (int32_t p = w_.chain[i & (kRing - 1)]; p != kNone) {
        size_t from = static_cast<size_t>(p);
        while (from > 0 && i - (from - 1) <= dictSize && data_[from - 1] == cur[0]) --from;
        if (i - from <= dictSize) {
          unsigned len = MatchLength(data_ + from, cur, 0, maxLen);
          if (len > longest && len >= 3) consider(len, static_cast<unsigned>(i - from));
          if (longest == maxLen) return best;
        }
      }
    }
    size_t anchor = 0;  // the chain followed holds the 3 bytes at cur + anchor
    size_t below = i;   // candidates from here on were examined already
    // The chain to follow next: it starts at the link of position
    // i + anchor, which follow() returns, and goes on to that position's
    // second link, which it leaves in q.
    int64_t q = kNone;
    auto follow = [&]() {
      anchor = runAnchor;
      if (longest >= 3 && longest - 2 > runAnchor) {
        // The 3 bytes ending at cur[longest], or where they lie in a run of
        // one value, the 3 bytes that start that run.
        size_t at = longest - 2;
        while (at > runAnchor && cur[at] == cur[at + 1] && cur[at + 1] == cur[at + 2]) --at;
        anchor = at;
      }
      q = w_.chain2[(i + anchor) & (kRing - 1)];
      return w_.chain[(i + anchor) & (kRing - 1)];
    };
    int64_t p = follow();
    unsigned tries = maxChain;
    // The oldest candidate within the dictionary.
    const size_t oldest = i > dictSize ? i - dictSize : 0;
    // A chain runs from newer positions to older ones, down to the window's
    // start (or the chain's end, kNone being negative). Its candidates from
    // `below` on were examined already, on the chains followed before (whose
    // bytes cur also holds), and cannot be longer than the copy in hand:
    // they are passed in the same loop as the new ones, which costs less
    // than a loop of their own whose end is hard to predict.
    //
    // Every position a walk reaches lies inside the dictionary, so within
    // the ring's last kRing positions: its link is its own, pointing to an
    // older position or to none.
    //
    // The walk holds p and the next position q, and reads the one after q
    // from p's second link (chain2): each load then waits for the one two
    // links back, not for the one just before, so the walk waits on its
    // loads half as long. Whenever q is inside the dictionary, p's second
    // link is q's link (q was linked less than kRing positions before p, so
    // its slot had not been reused); when q is not, the walk ends without
    // using it.
    static_assert(kRing >= 2 * 4096);
    const int32_t* chain2 = w_.chain2;
    int64_t floor = static_cast<int64_t>(anchor + oldest);
    int64_t newest = static_cast<int64_t>(below + anchor);
    // cand[0] and cand[longest] of the candidate p: the bytes at p - anchor
    // and p - anchor + longest.
    const uint8_t* first = data_ - anchor;
    const uint8_t* last = first + longest;
    uint8_t wantFirst = cur[0], wantLast = cur[longest];
    // Moves the walk on by one link.
    auto step = [&] {
      const int64_t next = chain2[static_cast<size_t>(p) & (kRing - 1)];
      p = q;
      q = next;
    };
    while (p >= floor) {
      if ((((last[p] ^ wantLast) | (first[p] ^ wantFirst)) == 0) & (p < newest)) {
        const uint8_t* cand = first + p;
        unsigned len = MatchLength(cand, cur, 0, maxLen);
        if (len > longest && len >= 3) {
          consider(len, static_cast<unsigned>(cur - cand));
          if (len >= kNiceLength || len == maxLen) return best;
          if (static_cast<size_t>(cur - cand) > kFollowReach) {
            // Far back: the chain in hand goes on below the candidate,
            // now for candidates that match cur[longest] too.
            last = first + longest;
            wantLast = cur[longest];
            step();
            if (--tries == 0) break;
            continue;
          }
          below = static_cast<size_t>(cand - data_);
          p = follow();
          floor = static_cast<int64_t>(anchor + oldest);
          newest = static_cast<int64_t>(below + anchor);
          first = data_ - anchor;
          last = first + longest;
          wantLast = cur[longest];
          if (--tries == 0) break;
          continue;
        }
      }
      step();
      if (--tries == 0) break;
    }
    return best;
  }

 private:
  // Links position j, whose 4 bytes are v.
  void Link(size_t j, uint32_t v) {
    LinkPair(j, v & 0xFFFFu);
    LinkHash(j, Hash3Of(v));
  }

  // Links position j into the chain of hash h, with its second link: the
  // previous position's own link. That is garbage where the previous
  // position's slot has been reused (it lies kRing or more before j, or is
  // none); the walk may load it then, but never follows it.
  void LinkHash(size_t j, unsigned h) {
    const int32_t prev = w_.head[h];
    w_.chain[j & (kRing - 1)] = prev;
    w_.chain2[j & (kRing - 1)] = w_.chain[static_cast<uint32_t>(prev) & (kRing - 1)];
    w_.head[h] = static_cast<int32_t>(j);
  }

  void LinkPair(size_t j, unsigned pair) {
    w_.pairChain[j & (kRing - 1)] = w_.lastPair[pair];
    w_.lastPair[pair] = static_cast<int32_t>(j);
  }

  const uint8_t* data_;
  size_t n_;
  const Encoder& enc_;
  ImplodeWork& w_;
  bool complete_;
  size_t counted_ = 0;  // literal-bit totals are known up to position counted_
  size_t linked_ = 0;   // positions up to here are linked
};

// Whether the lookahead (lazy) search is worth its time. It runs after
// every copy while it pays off often enough; on data where a copy at the
// next position almost never beats the one in hand (as in text of whole
// words), it runs after a sample of the copies only, and those keep
// watching whether that changes.
class LazyGate {
 public:
  bool Open() {
    if (tried_ < kLearn || won_ * kRare >= tried_) return true;
    return ++skipped_ % kSample == 0;
  }
  void Record(bool won) {
    ++tried_;
    won_ += won ? 1u : 0u;
    if (tried_ == kWindow) {  // recent copies weigh more than old ones
      tried_ /= 2;
      won_ /= 2;
    }
  }

 private:
  static constexpr unsigned kLearn = 64;    // searches always made first
  static constexpr unsigned kRare = 64;     // under 1 win in this many: sample
  static constexpr unsigned kSample = 32;   // then 1 copy in this many searched
  static constexpr unsigned kWindow = 1024;
  unsigned tried_ = 0, won_ = 0, skipped_ = 0;
};

// The callback form's input and output: a window of the read callback's
// bytes that slides on as the parse moves through it, and the write
// callback that takes the stream each time the window is refilled.
class Stream {
 public:
  // The window: its bytes before the parse position keep the dictionary
  // (kBack covers the largest one and the bytes a search looks behind it);
  // a refill comes when fewer than kAhead bytes lie ahead, more than any
  // search reads and than the blocks of links and totals made ahead take.
  static constexpr size_t kCapacity = size_t{1} << 18;
  static constexpr size_t kBack = kRing;
  static constexpr size_t kAhead = 4096;
  static_assert(kAhead >= kLinkAhead + kLinkBlock + 4 && kCapacity >= 4 * (kBack + kAhead));
  static_assert(kBack % kRing == 0 && kBack % kLitRing == 0);

  Stream(ReadFn read, WriteFn write, void* param, uint8_t* window)
      : read_(read), write_(write), param_(param), window_(window) {}

  const uint8_t* Window() const { return window_; }

  // Whether the parse at i needs a refill first.
  bool Due(size_t i, size_t size) const { return !ended_ && size - i < kAhead; }

  // Hands the stream so far to the write callback, slides the window so
  // that it starts kBack (rounded to the rings) before i, and fills it
  // from the read callback. Returns the shift, which i loses.
  size_t Refill(size_t i, Parser& parser, BitWriter& bits) {
    Write(bits.Data(), bits.Size());
    bits.Clear();
    size_t shift = 0, size = parser.Size();
    if (i > 2 * kBack) {
      shift = (i - kBack) & ~(kBack - 1);
      std::memmove(window_, window_ + shift, size - shift);
      parser.Slide(shift);
      size -= shift;
    }
    while (size < kCapacity && !ended_) {
      unsigned want = static_cast<unsigned>(kCapacity - size);
      const unsigned asked = want;
      const unsigned got = read_(reinterpret_cast<char*>(window_ + size), &want, param_);
      if (got == 0) ended_ = true;
      size += std::min(got, asked);
    }
    parser.Extend(size, ended_);
    return shift;
  }

  void Write(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
      unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - at, 1u << 20));
      write_(reinterpret_cast<char*>(const_cast<uint8_t*>(data + at)), &chunk, param_);
      at += chunk;
    }
  }

 private:
  ReadFn read_;
  WriteFn write_;
  void* param_;
  uint8_t* window_;
  bool ended_ = false;
};

// Compresses data[0..n) into out, or with a stream, all that its read
// callback yields (data and n are then unused).
void ImplodeCore(const uint8_t* data, size_t n, const Encoder& enc, std::vector<uint8_t>& out,
                 Stream* stream) {
  out.push_back(static_cast<uint8_t>(enc.mode));
  out.push_back(static_cast<uint8_t>(enc.dictBits));
  BitWriter bits(out);

  std::unique_ptr<ImplodeWork> work(new ImplodeWork);
  if (stream) {
    data = stream->Window();
    n = 0;
  }
  Parser parser(data, n, enc, *work, stream == nullptr);
  size_t i = 0;
  Match current;
  bool pending = false;  // current already holds the search at i
  LazyGate lazy;
  for (;;) {
    if (stream && stream->Due(i, n)) {
      i -= stream->Refill(i, parser, bits);
      n = parser.Size();
    }
    if (i >= n) break;
    parser.Prepare(i);
    if (!pending) current = parser.Find(i, kMaxChain);
    pending = false;
    if (current.len == 0) {
      enc.PutLiteral(bits, data[i]);
      ++i;
      continue;
    }
    if (current.len < kNiceLength && i + 1 < n && lazy.Open()) {
      Match next = parser.Find(i + 1, kMaxChain, current.gain);
      lazy.Record(next.len != 0);
      if (next.len != 0) {
        enc.PutLiteral(bits, data[i]);
        ++i;
        current = next;
        pending = true;
        continue;
      }
    }
    enc.PutCopy(bits, current.len, current.dist);
    i += current.len;
  }
  enc.PutCopy(bits, kEndLength, 0);
  bits.Flush();
  if (stream) stream->Write(out.data(), out.size());
}

}  // namespace

unsigned DictSizeForLength(size_t length) {
  if (length <= 2048) return 1024;
  if (length <= 4096) return 2048;
  return 4096;
}

unsigned ImplodeBuffer(const uint8_t* data, size_t size, unsigned type, unsigned dictSize,
                       std::vector<uint8_t>& out) {
  out.clear();
  if (type > 1) return kInvalidMode;
  unsigned bits = DictBits(dictSize);
  if (bits == 0) return kInvalidDictSize;
  try {
    Encoder enc(type, bits);
    out.reserve(size / 2 + 16);
    ImplodeCore(data, size, enc, out, nullptr);
  } catch (const std::bad_alloc&) {
    out.clear();
    return kAbort;
  }
  return kOk;
}

unsigned ExplodeBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                       size_t outputLimit) {
  Sink sink(Sink::kGrowing, outputLimit);
  unsigned r = ExplodeCore(data, size, sink);
  if (r == kOk) {
    out.swap(sink.storage);
  } else {
    out.clear();
  }
  return r;
}

unsigned ExplodeInto(const uint8_t* data, size_t size, uint8_t* dest, size_t destSize,
                     size_t* produced) {
  // Expanded through a window of our own, where copies may write whole
  // blocks past their end, and handed on to dest as it fills: dest gets the
  // output bytes only, never more than destSize.
  struct Into {
    uint8_t* dest;
    size_t at;
    static void Write(char* buffer, unsigned* n, void* param) {
      auto* into = static_cast<Into*>(param);
      std::memcpy(into->dest + into->at, buffer, *n);
      into->at += *n;
    }
  } into{dest, 0};
  Sink sink(Sink::kStreaming, destSize);
  sink.write = Into::Write;
  sink.param = &into;
  ByteSource source(data, size);
  const unsigned r = DecodeSteps(source, sink);
  sink.Finish();  // on failure too: dest holds what was expanded before the fault
  if (produced) *produced = into.at;
  return r;
}

unsigned Implode(ReadFn read, WriteFn write, char* /*work*/, void* param, unsigned* type,
                 unsigned* dictSize) {
  if (!type || *type > 1) return kInvalidMode;
  if (!dictSize || DictBits(*dictSize) == 0) return kInvalidDictSize;
  try {
    Encoder enc(*type, DictBits(*dictSize));
    std::unique_ptr<uint8_t[]> window(new uint8_t[Stream::kCapacity]);
    Stream stream(read, write, param, window.get());
    std::vector<uint8_t> output;
    output.reserve(Stream::kCapacity);
    ImplodeCore(nullptr, 0, enc, output, &stream);
  } catch (const std::bad_alloc&) {
    return kAbort;
  }
  return kOk;
}

unsigned Explode(ReadFn read, WriteFn write, char* /*work*/, void* param, size_t outputLimit) {
  constexpr size_t kChunk = 1u << 15;
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
  if (!chunk) return kAbort;
  ByteSource source(read, param, chunk.get(), kChunk);
  Sink sink(Sink::kStreaming, outputLimit);
  sink.write = write;
  sink.param = param;
  return ExplodeCore(source, sink);
}

}  // namespace dcl
