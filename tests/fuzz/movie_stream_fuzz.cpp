// The movie player over arbitrary files: chunk framing, the audio header,
// every sound codec and frame kind through the rings, in memory-only mode
// without a sound device. A file either plays, ends or is refused as
// damaged, never reading or writing outside the player's buffers.
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/movie/movie_player.h"

namespace {
uint32_t Ticks() {
  static uint32_t t = 0;
  return t += 5;
}
void Sleep(int32_t) { std::this_thread::yield(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  std::FILE* file = std::tmpfile();
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::rewind(file);
  TheMovieServices.ticks = Ticks;
  TheMovieServices.sleep = Sleep;
  std::vector<uint16_t> front(96 * 96 * 2), back(front.size());
  MovieParams params{};
  params.flags = MovieFileOpen | MovieMemoryOnly;
  params.file = file;
  params.frontMemory = front.data();
  params.backMemory = back.data();
  params.memoryBytes = int32_t(front.size() * 2);
  const MoviePixelFormat f = MoviePixelFormat565();
  params.redBits = f.redBits;
  params.greenBits = f.greenBits;
  params.blueBits = f.blueBits;
  params.redShift = f.redShift;
  params.greenShift = f.greenShift;
  params.blueShift = f.blueShift;
  params.pixelDepth = f.pixelDepth;
  MoviePlay(nullptr, nullptr, &params);
  std::fclose(file);
  TheMovieServices = MovieServices{};
  return 0;
}
