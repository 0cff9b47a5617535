// The join password never travels: the host sends every connection a fresh
// random challenge (packet 40) and a joiner answers with a keyed digest of
// it, HMAC-SHA-256 keyed by the password it was given, cut to the 30 bytes of
// the join request's password field. The host compares the answer with its
// own digest in constant time.
#include "multi/net/net_auth.h"

#include <cstring>

#include "platform/net/net_system.h"

static void net_hmac_sha256(const void* key, size_t keySize, const void* data, size_t size, uint8_t out[32]);

static void net_sha256(const void* data, size_t size, uint8_t out[32]);

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
uint32_t Rotate(uint32_t x, int n) { return x >> n | x << (32 - n); }

// A running digest: Add collects bytes and compresses each full block, and Finish pads and writes
// the result. Finish changes the state, so each digest needs a new object.
struct Sha256 {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block[64] = {};
  size_t used = 0;
  uint64_t total = 0;

  void Compress() {
    // The first 16 words are read high byte first, whatever the machine's byte order: bytes 01 02
    // 03 04 give 0x01020304. The other 48 are derived from earlier words, so they must be filled
    // in ascending order.
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
             static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    // The sums rely on unsigned arithmetic wrapping at 32 bits. The eighth working word is called
    // k because h is the state array.
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = k + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      k = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
  }
  // On return `used` is below 64, because a full block is compressed at once; Finish depends on
  // this to have room for its first padding byte.
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    total += n;
    while (n--) {
      block[used++] = *p++;
      if (used == 64) {
        Compress();
        used = 0;
      }
    }
  }
  void Finish(uint8_t out[32]) {
    // The length is taken before padding, since Add counts the padding bytes in total as well.
    uint64_t bits = total * 8;
    uint8_t pad = 0x80;
    Add(&pad, 1);
    // Zeros run up to byte 56, leaving 8 for the length. A 16-byte message is padded within its
    // block; with 60 bytes in the block, the zeros fill it, force a compression and go on to byte
    // 56 of the next.
    pad = 0;
    while (used != 56) Add(&pad, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the block, so Add runs the last compression before the state is read out.
    Add(length, 8);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  }
};

}  // namespace

void net_sha256(const void* data, size_t size, uint8_t out[32]) {
  Sha256 s;
  s.Add(data, size);
  s.Finish(out);
}

void net_hmac_sha256(const void* key, size_t keySize, const void* data, size_t size, uint8_t out[32]) {
  // The key is brought to exactly 64 bytes: a longer one is replaced by its 32-byte digest, a
  // shorter one keeps its zero tail, and an empty one is never read, so it may be null.
  uint8_t k[64] = {};
  if (keySize > 64)
    net_sha256(key, keySize, k);
  else if (keySize)
    std::memcpy(k, key, keySize);
  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x36);
  Sha256 inner;
  inner.Add(pad, 64);
  inner.Add(data, size);
  uint8_t digest[32];
  inner.Finish(digest);
  for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x5c);
  // The outer pass hashes the second pad and the inner digest. For a 16-byte challenge the inner
  // pass takes 80 bytes and the outer 96.
  Sha256 outer;
  outer.Add(pad, 64);
  outer.Add(digest, 32);
  outer.Finish(out);
  std::memset(k, 0, sizeof k);
}

int net_make_challenge(uint8_t out[NetChallengeSize]) { return NetSysRandomBytes(out, NetChallengeSize); }

void net_join_answer(const char* password, const uint8_t challenge[NetChallengeSize], uint8_t out[NetAnswerSize]) {
  // Both ends must cut the password alike for their answers to match: a 40-character one counts as
  // its first 29. A null password gives the same answer as an empty one.
  size_t n = 0;
  while (password && n < 29 && password[n]) ++n;
  uint8_t digest[32];
  net_hmac_sha256(password, n, challenge, NetChallengeSize, digest);
  std::memcpy(out, digest, NetAnswerSize);
}

// Gathers the differing bits of all bytes without leaving early: 0x41 against 0x43 leaves 0x02 in
// diff, and later equal bytes cannot clear it.
int net_same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint8_t diff = 0;
  for (size_t i = 0; i < n; ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}
