// What the frame decoders write into: the locked current frame and the
// previous one (the source of block copies), both `pitch` bytes a row and
// `width` x `height` samples in size; with double width every sample is two
// 16-bit pixels (4 bytes). Decoders write nothing outside this area.
#pragma once

#include <cstddef>
#include <cstdint>

struct MovieFrameTarget {
  uint8_t* front;
  const uint8_t* back;
  int32_t pitch;
  int32_t width, height;
  int32_t doubleWidth;
};

// Results of a frame decode.
enum MovieDecodeResult : int32_t {
  MovieDecodeDamaged = -1,  // the frame breaks its format: the movie ends
  MovieDecodeFailed = 0,    // no memory: the frame is skipped
  MovieDecodeDone = 1,
};
