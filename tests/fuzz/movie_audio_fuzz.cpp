// The audio header records and the sound decoders over arbitrary bodies:
// byte 0 picks the codec, byte 1 the channel count. Output goes into a
// buffer of exactly the size the body claims. As the movie reader calls
// them: the body sits in its scratch buffer and the output in its audio
// ring, neither ever a null pointer, also for an empty body or output.
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/movie/movie_audio.h"
#include "audio/movie/movie_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 40000) return 0;
  // Exactly as long as the body, so a read past it is caught.
  const size_t bodySize = size - 2;
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[bodySize ? bodySize : 1]);
  std::memcpy(scratch.get(), data + 2, bodySize);
  const uint8_t* body = scratch.get();
  MovieAudioFormat header;
  MovieParseAudioHeader(body, bodySize, &header);
  static const int32_t codecs[4] = {MovieCodecPcm, MovieCodecXa, MovieCodecIma, 5};
  const MovieAudioFormat format{16, (data[1] & 1) ? 2 : 1, 22050, codecs[data[0] & 3]};
  const int64_t bytes = MovieAudioOutputBytes(format, body, bodySize);
  if (bytes < 0) return 0;
  std::unique_ptr<uint8_t[]> out(new uint8_t[bytes ? size_t(bytes) : 1]);
  MovieAudioState state{};
  MovieDecodeAudioBody(format, &state, body, bodySize, out.get(), size_t(bytes));
  return 0;
}
