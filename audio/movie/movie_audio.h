// Movie sound decoders: every codec comes out as 16-bit stereo frames.
//
//   codec 0 (PCM): u32 n, then n frames of i16 (left, right when stereo)
//   codec 7 (XA-style ADPCM): u32 count, i16 left current, left previous,
//     right current, right previous; then 15-byte mono blocks {f << 4 | s,
//     14 bytes of two codes, high nibble first} or 30-byte stereo blocks
//     {fL << 4 | fR, sL << 4 | sR, 28 bytes of (left << 4 | right)}, 28
//     frames a block; sample = (cur F1[f] + prev F2[f] + (n << 28 >> (s + 8))
//     + 128) >> 8, limited to 16 bits
//   codec 10 (IMA ADPCM): one byte per stereo frame, high nibble left; the
//     predictors and step indices run on from chunk to chunk
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/movie/movie_format.h"

struct MovieAudioState {
  int32_t xaCurrentLeft, xaPreviousLeft, xaCurrentRight, xaPreviousRight;
  int16_t imaPredictor[2];  // left, right
  int16_t imaIndex[2];
};

// The prediction filters of codec 7 (scaled by 256).
extern const int32_t XaFilter1[4];
extern const int32_t XaFilter2[4];
extern const int16_t ImaStepTable[89];
extern const int8_t ImaIndexTable[8];

// One XA sample from code n (-8..7): updates the two histories.
int16_t XaDecodeSample(int32_t code, int32_t filter, int32_t shift, int32_t* current, int32_t* previous);
// One IMA sample from a 4-bit code: updates predictor and index.
int16_t ImaDecodeSample(int32_t code, int16_t* predictor, int16_t* index);

// Blocks of codec 7 from `source` (of `bytes` bytes) until `frames` frames
// are made (rounded up to whole blocks of 28); the output gets stereo
// frames. False when a block has a filter above 3 or the source runs out.
bool AdpcmXaDecodeMono(int32_t frames, int32_t* position, int32_t* current, int32_t* previous,
                       const uint8_t* source, size_t bytes, int16_t** output);
bool AdpcmXaDecodeStereo(int32_t frames, int32_t* position, int32_t* currentLeft, int32_t* previousLeft,
                         int32_t* currentRight, int32_t* previousRight, const uint8_t* source, size_t bytes,
                         int16_t** output);
void ImaAdpcmDecodeStereo(const uint8_t* source, int16_t* output, size_t bytes, int16_t predictors[2],
                          int16_t indices[2]);

// Bytes a body decodes to, or -1 when the body cannot be what it says.
int64_t MovieAudioOutputBytes(const MovieAudioFormat& format, const uint8_t* body, size_t size);
// Decodes a body into `out` (at least MovieAudioOutputBytes bytes): the
// byte count, or -1 for a damaged body.
int64_t MovieDecodeAudioBody(const MovieAudioFormat& format, MovieAudioState* state, const uint8_t* body,
                             size_t size, uint8_t* out, size_t capacity);
