// Our own movie encoders and muxer: every frame kind of the movie codec and
// every sound codec, written from pictures and sound of our own making.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_format.h"

namespace moviegen {

// 8-bit RGB, rows top to bottom.
struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint8_t* At(int x, int y) { return rgb.data() + 3 * (size_t(y) * size_t(width) + size_t(x)); }
  const uint8_t* At(int x, int y) const { return rgb.data() + 3 * (size_t(y) * size_t(width) + size_t(x)); }
};
RgbImage MakeImage(int32_t width, int32_t height);

// Peak signal-to-noise ratio of b against a, in dB (99 when equal).
double Psnr(const RgbImage& a, const RgbImage& b);
// A 16-bit frame (565 or 555) as RGB, each channel widened to 8 bits.
RgbImage FromPixels16(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                      const MoviePixelFormat& format);

// The byte-code compression of key-frame pictures.
std::vector<uint8_t> ByteCodeCompress(const uint8_t* data, size_t size);

// A palette of at most 256 colours for the images (median cut) and the
// pictures mapped onto it.
struct Palette {
  int32_t count = 0;
  uint8_t rgb[256][3] = {};
  std::vector<uint8_t> nearest;  // by 15-bit colour
};
Palette BuildPalette(const std::vector<const RgbImage*>& images, int32_t colours = 256);
std::vector<uint8_t> MapToPalette(const RgbImage& image, Palette& palette);

// Kind 1: palette and picture.
std::vector<uint8_t> EncodeKeyFrame(const std::vector<uint8_t>& indices, int32_t width, int32_t height,
                                    const Palette& palette);
// Kind 2 from the previous picture (as the decoder holds it): empty when the
// frame needs more codebook entries than its 12-bit indices reach.
std::vector<uint8_t> EncodeVqFrame(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& current,
                                   int32_t width, int32_t height, int32_t searchRange = 4);

// Kind 3, intra only.
std::vector<uint8_t> EncodeZqFrame(const RgbImage& image, int32_t quality);

// Kind 4 with block copies: keeps the decoded previous frame to copy from.
class Zq2Encoder {
 public:
  Zq2Encoder(int32_t width, int32_t height, int32_t quality, bool studioRange);
  std::vector<uint8_t> Encode(const RgbImage& image);
  // The frame as the decoder shows it (565 pixels), after Encode.
  const std::vector<uint8_t>& Decoded() const { return current_; }
  int32_t copiedLastFrame = 0;

 private:
  int32_t width_, height_, quality_;
  bool studio_;
  bool first_ = true;
  std::vector<uint8_t> current_, previous_;
  MovieColourTables tables_;
};

// Sound: 16-bit frames interleaved by channel.
std::vector<uint8_t> EncodePcmChunk(const int16_t* samples, size_t frames, int32_t channels);
class ImaEncoder {
 public:
  // Stereo frames (left, right): one byte each.
  std::vector<uint8_t> Encode(const int16_t* samples, size_t frames);

 private:
  int16_t predictor_[2] = {0, 0};
  int16_t index_[2] = {0, 0};
};
class XaEncoder {
 public:
  explicit XaEncoder(int32_t channels) : channels_(channels) {}
  // Whole blocks of 28 frames (the caller hands a multiple of 28).
  std::vector<uint8_t> Encode(const int16_t* samples, size_t frames);

 private:
  int32_t channels_;
  int32_t current_[2] = {0, 0}, previous_[2] = {0, 0};
};

// The muxer: chunks one after the other.
class MovieWriter {
 public:
  // The audio header and an ignored chunk after it (see the writer).
  void AudioHeader(const MovieAudioFormat& format);
  void Chunk(MovieTag tag, const std::vector<uint8_t>& body);
  void End();
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Save(const std::string& path) const;

 private:
  std::vector<uint8_t> bytes_;
};
// The record body of an audio header.
std::vector<uint8_t> AudioHeaderBody(const MovieAudioFormat& format);

}  // namespace moviegen
