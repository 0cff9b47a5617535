// Movie files: a flat series of chunks read from the first byte to the end,
// one video stream and at most one audio stream.
//
//   chunk:  tag[4] (exact bytes, case matters) | u32 size (LE, the whole
//           chunk with these 8 bytes) | body[size - 8]
//
// Audio header "SCHl" / "lHCS" / "1SNh": 4 bytes skipped, then records
// {u8 tag, u8 n, n bytes} of a first list skipped up to a bare 0xFD, then
// records of a second list up to a bare 0x8A: 0x81 sample bits, 0x82
// channels, 0x83 codec, 0x84 rate; values big-endian, 1..3-byte values
// sign-extended, n = 0 gives 0. Audio header "SEAD": fixed parameters.
// Audio data bodies by codec: 0 u32 frames then 16-bit samples; 7 u32 count,
// four i16 histories, 15- or 30-byte ADPCM blocks; 10 one byte per stereo
// frame (IMA, high nibble left). Video bodies: see the frame decoders.
#pragma once

#include <cstddef>
#include <cstdint>

// What a chunk tag stands for.
enum class MovieTag {
  Unknown,
  AudioHeader,       // records
  AudioHeaderFixed,  // "SEAD"
  AudioData,
  End,
  Ignored,
  Video1,  // palette key frame
  Video2,  // vector-quantised delta frame
  Video3,  // zQ intra DCT frame
  Video4,  // zQ2 DCT frame with block copies
};

MovieTag MovieClassifyTag(const uint8_t tag[4]);
// The movie has sound when its first four bytes are one of these.
bool MovieTagStartsSound(const uint8_t tag[4]);
// The tag written for each kind by our own muxer.
const char* MovieTagName(MovieTag tag);

// Codecs of the audio stream.
enum : int32_t { MovieCodecPcm = 0, MovieCodecXa = 7, MovieCodecIma = 10 };

struct MovieAudioFormat {
  int32_t sampleBits;
  int32_t channels;
  int32_t sampleRate;
  int32_t codec;
};

// Parses a record header body into `format` (first set to 16 bits, mono,
// 22050 Hz, PCM). False when the lists do not reach their markers inside
// the body, or when a value is longer than 4 bytes; `format` then keeps
// what was read so far.
bool MovieParseAudioHeader(const uint8_t* body, size_t size, MovieAudioFormat* format);
// The fixed parameters of "SEAD": 16 bits, stereo, 22050 Hz, IMA.
MovieAudioFormat MovieFixedAudioFormat();

// Limits every reader of these files keeps to.
constexpr size_t MovieScratchBytes = 32768;     // header, ignored and audio bodies
constexpr size_t MovieVideoRingBytes = 700000;  // queued video bodies
constexpr size_t MovieAudioRingBytes = 300000;  // decoded sound
constexpr int MovieSlotCount = 24;

inline uint32_t MovieLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t MovieLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
