// The audio header records and the sound decoders over arbitrary bodies:
// byte 0 picks the codec, byte 1 the channel count. Output goes into a
// buffer of exactly the size the body claims.
#include <cstdint>
#include <vector>

#include "audio/movie/movie_audio.h"
#include "audio/movie/movie_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 40000) return 0;
  std::vector<uint8_t> body(data + 2, data + size);
  MovieAudioFormat header;
  MovieParseAudioHeader(body.data(), body.size(), &header);
  static const int32_t codecs[4] = {MovieCodecPcm, MovieCodecXa, MovieCodecIma, 5};
  const MovieAudioFormat format{16, (data[1] & 1) ? 2 : 1, 22050, codecs[data[0] & 3]};
  const int64_t bytes = MovieAudioOutputBytes(format, body.data(), body.size());
  if (bytes < 0) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  MovieAudioState state{};
  MovieDecodeAudioBody(format, &state, body.data(), body.size(), out.data(), out.size());
  return 0;
}
