// Every frame decoder over arbitrary bodies into a 64 x 64 frame: byte 0
// picks the kind (and double width), the rest is the body. Vector frames
// follow a fixed 32 x 32 key frame. Decoders write only inside the frame.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/movie/movie_colour.h"
#include "audio/movie/vq_frames.h"
#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 18) return 0;
  const int kind = data[0] & 3;
  const int doubleWidth = (data[0] >> 2) & 1;
  std::vector<uint8_t> body(data + 1, data + size);  // exactly sized, so reads past it show
  const int w = 64, h = 64, bytes = doubleWidth ? 4 : 2;
  std::vector<uint8_t> front(size_t(w * h * bytes), 0), back(front.size(), 0);
  MovieFrameTarget target{front.data(), back.data(), w * bytes, w, h, doubleWidth};
  static MovieColourTables tables[2];
  static bool built = false;
  if (!built) {
    MovieBuildColourTables(&tables[0], MoviePixelFormat565(), 100, 0);
    MovieBuildColourTables(&tables[1], MoviePixelFormat565(), 100, 1);
    built = true;
  }
  MovieVqState state;
  switch (kind) {
    case 0:
      if (MovieReadPaletteHeader(&state, body.data(), body.size(), 100) == MovieDecodeDone &&
          MovieDecodeKeyFrame(&state, body.data(), body.size()) == MovieDecodeDone) {
        MovieBuildPixelTable(&state, MoviePixelFormat565(), doubleWidth);
        MovieOutputPicture(state, target, false);
      }
      break;
    case 1: {
      // A 32 x 32 key frame of literal runs (the size of the seeds), then the body.
      std::vector<uint8_t> key = {32, 0, 32, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0x00, 0x04, 0x00};
      for (int i = 0; i < 9; ++i) {
        key.push_back(0xFB);
        key.insert(key.end(), 112, uint8_t(i * 7));
      }
      key.push_back(0xE3);  // the last 16 bytes
      key.insert(key.end(), 16, 3);
      key.push_back(0xFC);
      if (MovieReadPaletteHeader(&state, key.data(), key.size(), 100) == MovieDecodeDone) {
        MovieDecodeKeyFrame(&state, key.data(), key.size());
        if (MovieDecodeVqFrame(&state, body.data(), body.size()) == MovieDecodeDone)
          MovieOutputPicture(state, target, true);
      }
      break;
    }
    case 2: ZqDecodeKind3(body.data(), body.size(), tables[doubleWidth], target); break;
    default: {
      Zq2FrameInfo info{};
      Zq2DecodeFrame(body.data(), body.size(), tables[doubleWidth], target, &info);
      break;
    }
  }
  return 0;
}
