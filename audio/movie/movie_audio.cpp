// Movie sound decoders (layouts in movie_audio.h).
#include "audio/movie/movie_audio.h"

#include <algorithm>
#include <cstring>

// Turns chunk bodies into interleaved 16-bit stereo. MovieDecodeAudioBody gets the output size
// from MovieAudioOutputBytes, checks it against the capacity, then copies PCM or runs the loop of
// the ADPCM codec, which calls a one-sample decoder. The XA histories are reloaded from the header
// of each body, while the IMA predictors and indices stay in MovieAudioState, so IMA bodies must
// be decoded in stream order with the same state.
const int32_t XaFilter1[4] = {0, 240, 460, 392};
const int32_t XaFilter2[4] = {0, 0, -208, -220};

const int16_t ImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t ImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int16_t XaDecodeSample(int32_t code, int32_t filter, int32_t shift, int32_t* current, int32_t* previous) {
  // Puts the sign bit of the code in bit 31, so the right shift carries it down; the unsigned cast
  // keeps the left shift defined for negative codes.
  const int32_t d = int32_t(uint32_t(code) << 28) >> (shift + 8);
  // Code 3, shift 4, filter 1 and a current value of 1000 give (240000 + 196608 + 128) >> 8 =
  // 1706.
  int64_t sample = (int64_t(*current) * XaFilter1[filter] + int64_t(*previous) * XaFilter2[filter] + d + 128) >> 8;
  sample = std::clamp<int64_t>(sample, -32768, 32767);
  *previous = *current;
  *current = int32_t(sample);
  return int16_t(sample);
}

int16_t ImaDecodeSample(int32_t code, int16_t* predictor, int16_t* index) {
  // The step comes from the index left by the previous code; the index moves only after the step
  // is used, and must be 0 to 88 on entry.
  const int32_t step = ImaStepTable[*index];
  // The shifts truncate one by one, so the sum is not a single product: step 7 with code 7 gives 0
  // + 7 + 3 + 1 = 11, and the index rises by 8.
  int32_t diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  int32_t p = *predictor + ((code & 8) ? -diff : diff);
  p = std::clamp(p, -32768, 32767);
  *predictor = int16_t(p);
  *index = int16_t(std::clamp(*index + ImaIndexTable[code & 7], 0, 88));
  return *predictor;
}

namespace {
// Reads four bits as two's complement: 9 becomes -7.
int32_t Nibble(uint8_t byte, bool high) {
  const int32_t n = high ? byte >> 4 : byte & 15;
  return n >= 8 ? n - 16 : n;
}
}  // namespace

// The position, the histories and the output pointer move on with each whole block and keep their
// progress on failure, so a further call can continue from them. Asking for 30 frames makes 56.
bool AdpcmXaDecodeMono(int32_t frames, int32_t* position, int32_t* current, int32_t* previous,
                       const uint8_t* source, size_t bytes, int16_t** output) {
  int16_t* out = *output;
  bool ok = true;
  for (int32_t made = 0; made < frames; made += 28) {
    // The position counts frames, not bytes: 56 frames are 2 blocks, so the next one starts at
    // byte 30.
    const size_t at = size_t(*position) / 28 * 15;
    if (at + 15 > bytes) {
      ok = false;
      break;
    }
    const uint8_t* block = source + at;
    const int32_t filter = block[0] >> 4, shift = block[0] & 15;
    // The four-bit filter number can reach 15, but the filter tables have four entries.
    if (filter > 3) {
      ok = false;
      break;
    }
    for (int i = 0; i < 28; ++i) {
      const int16_t s = XaDecodeSample(Nibble(block[1 + i / 2], (i & 1) == 0), filter, shift, current, previous);
      *out++ = s;
      *out++ = s;
    }
    *position += 28;
  }
  *output = out;
  return ok;
}

bool AdpcmXaDecodeStereo(int32_t frames, int32_t* position, int32_t* currentLeft, int32_t* previousLeft,
                         int32_t* currentRight, int32_t* previousRight, const uint8_t* source, size_t bytes,
                         int16_t** output) {
  int16_t* out = *output;
  bool ok = true;
  for (int32_t made = 0; made < frames; made += 28) {
    const size_t at = size_t(*position) / 28 * 30;
    if (at + 30 > bytes) {
      ok = false;
      break;
    }
    const uint8_t* block = source + at;
    const int32_t fl = block[0] >> 4, fr = block[0] & 15, sl = block[1] >> 4, sr = block[1] & 15;
    if (fl > 3 || fr > 3) {
      ok = false;
      break;
    }
    // Each byte holds one code per channel, so 28 bytes make 28 frames; the two channels share
    // nothing but the block.
    for (int i = 0; i < 28; ++i) {
      *out++ = XaDecodeSample(Nibble(block[2 + i], true), fl, sl, currentLeft, previousLeft);
      *out++ = XaDecodeSample(Nibble(block[2 + i], false), fr, sr, currentRight, previousRight);
    }
    *position += 28;
  }
  *output = out;
  return ok;
}

// Writes four output bytes for each source byte, with no check of the room; the caller provides
// it.
void ImaAdpcmDecodeStereo(const uint8_t* source, int16_t* output, size_t bytes, int16_t predictors[2],
                          int16_t indices[2]) {
  for (size_t i = 0; i < bytes; ++i) {
    *output++ = ImaDecodeSample(source[i] >> 4, &predictors[0], &indices[0]);
    *output++ = ImaDecodeSample(source[i] & 15, &predictors[1], &indices[1]);
  }
}

int64_t MovieAudioOutputBytes(const MovieAudioFormat& format, const uint8_t* body, size_t size) {
  const bool stereo = format.channels == 2;
  switch (format.codec) {
    case MovieCodecPcm: {
      if (size < 4) return -1;
      const uint64_t n = MovieLe32(body);
      // The product is taken in 64 bits, so a huge n cannot wrap and pass the test.
      if (n * (stereo ? 4 : 2) > size - 4) return -1;
      return int64_t(4 * n);
    }
    case MovieCodecXa:
      if (size < 12) return -1;
      // A block makes 28 frames of 4 bytes, and a trailing partial block is dropped: a stereo body
      // of 75 bytes holds 63 / 30 = 2 blocks, or 224 bytes.
      return 112 * int64_t((size - 12) / (stereo ? 30 : 15));
    case MovieCodecIma: return 4 * int64_t(size);
    // An unknown codec counts as empty output, not as damage.
    default: return 0;
  }
}

int64_t MovieDecodeAudioBody(const MovieAudioFormat& format, MovieAudioState* st, const uint8_t* body, size_t size,
                             uint8_t* out, size_t capacity) {
  const int64_t c = MovieAudioOutputBytes(format, body, size);
  if (c < 0 || uint64_t(c) > capacity) return -1;
  const bool stereo = format.channels == 2;
  int16_t* samples = reinterpret_cast<int16_t*>(out);
  switch (format.codec) {
    case MovieCodecPcm: {
      const size_t n = size_t(c / 4);
      if (stereo) {
        std::memcpy(out, body + 4, 4 * n);
      } else {
        // Mono samples go to both channels; memcpy reads them because the body may not be aligned.
        for (size_t i = 0; i < n; ++i) {
          int16_t s;
          std::memcpy(&s, body + 4 + 2 * i, 2);
          samples[2 * i] = samples[2 * i + 1] = s;
        }
      }
      return c;
    }
    case MovieCodecXa: {
      auto at = [body](int o) { return int32_t(int16_t(MovieLe16(body + o))); };
      // Reseeding here makes an XA body independent of the one before it; mono uses only the left
      // pair.
      st->xaCurrentLeft = at(4);
      st->xaPreviousLeft = at(6);
      st->xaCurrentRight = at(8);
      st->xaPreviousRight = at(10);
      int32_t position = 0;
      // Derived from whole blocks, so the loops never round up past the size already checked
      // against the capacity.
      const int32_t frames = int32_t(c / 4);
      const bool ok = stereo ? AdpcmXaDecodeStereo(frames, &position, &st->xaCurrentLeft, &st->xaPreviousLeft,
                                                   &st->xaCurrentRight, &st->xaPreviousRight, body + 12, size - 12,
                                                   &samples)
                             : AdpcmXaDecodeMono(frames, &position, &st->xaCurrentLeft, &st->xaPreviousLeft,
                                                 body + 12, size - 12, &samples);
      return ok ? c : -1;
    }
    case MovieCodecIma:
      ImaAdpcmDecodeStereo(body, samples, size, st->imaPredictor, st->imaIndex);
      return c;
    default: return 0;
  }
}
