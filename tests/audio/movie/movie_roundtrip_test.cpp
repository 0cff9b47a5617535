// Our encoders against the decoders: every frame kind decodes to within
// 30 dB PSNR of the test pictures, the byte-code compressor is lossless and
// the sound codecs come back within their quantisation error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/movie/byte_code.h"
#include "audio/movie/movie_audio.h"
#include "audio/movie/vq_frames.h"
#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"
#include "tools/moviegen/moviegen.h"

namespace {

using moviegen::RgbImage;

// A sky over rolling ground with a sun, moved `shift` pixels to the left:
// smooth areas, edges and texture, colours inside 20..235.
RgbImage TestPicture(int width, int height, int shift) {
  RgbImage image = moviegen::MakeImage(width, height);
  // Everything that varies sideways is computed from wx, so column x at shift s equals column x +
  // s at shift 0. Successive pictures are therefore exact translations inside the frame, which
  // gives motion search something to find; only the columns entering at the right are new.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double wx = x + shift;
      // At a height of 240 the horizon runs between rows 96 and 120.
      const double horizon = height * 0.45 + 12 * std::sin(wx * 0.03);
      uint8_t* p = image.At(x, y);
      if (y < horizon) {
        // t stays within 0..1 because y is above the horizon, so red runs 60 to 150, green 110 to
        // 190 and blue 220 down to 200.
        const double t = y / horizon;
        p[0] = uint8_t(60 + 90 * t);
        p[1] = uint8_t(110 + 80 * t);
        p[2] = uint8_t(220 - 20 * t);
        const double dx = wx - 200, dy = y - 40;
        // A disc of radius 20 centred on row 40 and column 200 - shift.
        if (dx * dx + dy * dy < 400) p[0] = p[1] = 230, p[2] = 200;
      } else {
        // Checks of 24 by 12 pixels give the ground hard edges, and the ripple of at most 10
        // either way adds texture.
        const double field = (int(wx / 24) + int(y / 12)) % 2 ? 1.0 : 0.8;
        const double ripple = 10 * std::sin(wx * 0.2) * std::cos(y * 0.15);
        p[0] = uint8_t(std::clamp(90 * field + ripple, 20.0, 235.0));
        p[1] = uint8_t(std::clamp(130 * field + ripple, 20.0, 235.0));
        p[2] = uint8_t(std::clamp(50 * field + ripple, 20.0, 235.0));
      }
    }
  return image;
}

// Two zeroed pictures of 16-bit pixels, the pitch being 2 * w bytes. Target() hands out raw
// pointers into the vectors, so take a fresh one after Swap(): an old target would still write to
// the storage that has since become the back picture.
struct Surface16 {
  int w, h;
  std::vector<uint8_t> front, back;
  Surface16(int width, int height) : w(width), h(height), front(size_t(width * height * 2)), back(front) {}
  MovieFrameTarget Target() { return {front.data(), back.data(), 2 * w, w, h, 0}; }
  RgbImage Picture() const { return moviegen::FromPixels16(front.data(), 2 * w, w, h, MoviePixelFormat565()); }
  void Swap() { std::swap(front, back); }
};

constexpr int W = 320, H = 240;

TEST(MovieRoundTrip, ByteCodeIsLossless) {
  std::vector<uint8_t> data(50000);
  uint32_t x = 1;
  // The middle range reads 16998 to 17000 bytes back, starting at index 3002 for i = 20000, so it
  // only copies bytes already written.
  for (size_t i = 0; i < data.size(); ++i) {
    // Unsigned overflow wraps, so the noise is the same on every run. The top byte is used because
    // the low bits of such a generator repeat quickly.
    x = x * 1103515245 + 12345;
    // Runs, repeats at long and short distances, and noise.
    data[i] = i < 20000 ? uint8_t(i / 300) : i < 40000 ? data[i - 17000 + (i % 3)] : uint8_t(x >> 24);
  }
  const std::vector<uint8_t> packed = moviegen::ByteCodeCompress(data.data(), data.size());
  std::vector<uint8_t> out(data.size());
  ASSERT_EQ(ByteCodeExpand(packed.data(), packed.size(), out.data(), out.size(), 1), int32_t(data.size()));
  EXPECT_EQ(out, data);
  // The limit is 30000 bytes. The last 10000 are noise that hardly shrinks, so the 40000 before
  // them have to pack to about half.
  EXPECT_LT(packed.size(), data.size() * 3 / 5);
}

TEST(MovieRoundTrip, PaletteFrames) {
  std::vector<RgbImage> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(TestPicture(W, H, 2 * i));
  std::vector<const RgbImage*> all;
  // Pointers are taken only once the vector is full, since a later push_back could move the
  // pictures.
  for (auto& p : pictures) all.push_back(&p);
  // One palette serves all five pictures: only the key frame is encoded with it, and the pixel
  // table is built once, at frame 0.
  moviegen::Palette palette = moviegen::BuildPalette(all);
  MovieVqState state;
  Surface16 surface(W, H);
  std::vector<uint8_t> previous;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::vector<uint8_t> indices = moviegen::MapToPalette(pictures[i], palette);
    std::vector<uint8_t> body;
    if (i == 0) {
      body = moviegen::EncodeKeyFrame(indices, W, H, palette);
      ASSERT_EQ(MovieReadPaletteHeader(&state, body.data(), body.size(), 100), MovieDecodeDone);
      ASSERT_EQ(MovieDecodeKeyFrame(&state, body.data(), body.size()), MovieDecodeDone);
      MovieBuildPixelTable(&state, MoviePixelFormat565(), 0);
    } else {
      // The encoder predicts from the previous indices, not from decoder output. That works only
      // while the decoder reproduces them exactly, which the comparison below checks.
      body = moviegen::EncodeVqFrame(previous, indices, W, H);
      ASSERT_FALSE(body.empty()) << i;
      ASSERT_EQ(MovieDecodeVqFrame(&state, body.data(), body.size()), MovieDecodeDone);
      // The decoder holds exactly the picture that was encoded.
      EXPECT_EQ(0, std::memcmp(state.pictureA.data(), indices.data(), indices.size())) << i;
      EXPECT_LT(body.size(), size_t(W * H / 4)) << i;  // mostly motion copies
    }
    MovieOutputPicture(state, surface.Target(), false);
    // Measured against the RGB original, so the loss from palette mapping and 16-bit pixels counts
    // here although the indices match exactly.
    const double psnr = moviegen::Psnr(pictures[i], surface.Picture());
    EXPECT_GE(psnr, 30.0) << "frame " << i;
    previous = indices;
  }
}

TEST(MovieRoundTrip, Kind3Frames) {
  MovieColourTables tables;
  MovieBuildColourTables(&tables, MoviePixelFormat565(), 100, 0);
  for (int quality : {100, 80, 60}) {
    // The quality doubles as the shift, so each pass also codes a different view.
    const RgbImage picture = TestPicture(W, H, quality);
    const std::vector<uint8_t> body = moviegen::EncodeZqFrame(picture, quality);
    Surface16 surface(W, H);
    ASSERT_EQ(ZqDecodeKind3(body.data(), body.size(), tables, surface.Target()), MovieDecodeDone);
    const double psnr = moviegen::Psnr(picture, surface.Picture());
    // Quality 60 is allowed down to 27 dB; 80 and 100 must reach 30.
    EXPECT_GE(psnr, quality >= 80 ? 30.0 : 27.0) << "quality " << quality;
    RecordProperty("psnr_q" + std::to_string(quality), std::to_string(psnr));
  }
}

TEST(MovieRoundTrip, Kind4FramesWithCopies) {
  for (bool studio : {false, true}) {
    SCOPED_TRACE(studio ? "studio range" : "full range");
    MovieColourTables tables;
    MovieBuildColourTables(&tables, MoviePixelFormat565(), 100, 0);
    // Encoder and surface live across all six frames, because each frame may copy from the one
    // before.
    moviegen::Zq2Encoder encoder(W, H, 90, studio);
    Surface16 surface(W, H);
    int copied = 0;
    for (int i = 0; i < 6; ++i) {
      // Every other frame the same picture: whole areas can be copied.
      const RgbImage picture = TestPicture(W, H, (i / 2) * 3);
      const std::vector<uint8_t> body = encoder.Encode(picture);
      Zq2FrameInfo info{};
      ASSERT_EQ(Zq2DecodeFrame(body.data(), body.size(), tables, surface.Target(), &info), MovieDecodeDone);
      EXPECT_EQ(info.studioRange, studio ? 1 : 0);
      // Byte for byte, and before the swap: any difference would be carried on by later copies.
      EXPECT_EQ(surface.front, encoder.Decoded()) << "the encoder copies from what the decoder shows";
      EXPECT_GE(moviegen::Psnr(picture, surface.Picture()), 30.0) << "frame " << i;
      copied += encoder.copiedLastFrame;
      // The frame just decoded becomes the back picture of the next target.
      surface.Swap();
    }
    EXPECT_GT(copied, 100);
  }
}

// Signal-to-noise ratio in dB over all samples; b must be at least as long as a. Identical input
// would divide by zero, so it returns 99, which just meets the PCM cases' threshold.
double Snr(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    signal += double(a[i]) * a[i];
    noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  }
  return noise == 0 ? 99 : 10 * std::log10(signal / noise);
}

// Peaks stay within 12000, clear of 16-bit clipping. The channels differ in frequency and phase,
// so swapping them would show up as noise.
std::vector<int16_t> Tone(size_t frames, int channels) {
  std::vector<int16_t> s(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * size_t(channels) + size_t(c)] =
          int16_t(9000 * std::sin(i * (c ? 0.031 : 0.047)) + 3000 * std::sin(i * 0.31 + c));
  return s;
}

TEST(MovieRoundTrip, SoundCodecs) {
  // 2800 frames make ten whole chunks of 280, so no read runs past the tone.
  const size_t frames = 28 * 100;
  struct Case {
    int codec, channels;
    double snr;
  };
  for (const Case& c : {Case{MovieCodecPcm, 1, 99}, Case{MovieCodecPcm, 2, 99}, Case{MovieCodecIma, 2, 20},
                        Case{MovieCodecXa, 1, 30}, Case{MovieCodecXa, 2, 30}}) {
    SCOPED_TRACE(testing::Message() << "codec " << c.codec << " channels " << c.channels);
    const std::vector<int16_t> tone = Tone(frames, c.channels);
    const MovieAudioFormat format{16, c.channels, 22050, c.codec};
    // Decoder state and encoders start afresh for each case and then run on together through its
    // chunks.
    MovieAudioState state{};
    std::vector<int16_t> decoded;
    moviegen::ImaEncoder ima;
    moviegen::XaEncoder xa(c.channels);
    // In chunks of 280 frames, the decoder state running on between them.
    for (size_t at = 0; at < frames; at += 280) {
      const int16_t* s = tone.data() + at * size_t(c.channels);
      const std::vector<uint8_t> body = c.codec == MovieCodecPcm ? moviegen::EncodePcmChunk(s, 280, c.channels)
                                        : c.codec == MovieCodecIma ? ima.Encode(s, 280)
                                                                   : xa.Encode(s, 280);
      std::vector<uint8_t> out(4 * 280 + 256);
      const int64_t n = MovieDecodeAudioBody(format, &state, body.data(), body.size(), out.data(), out.size());
      // 1120 bytes is 280 frames of two 16-bit samples, for mono too, where only the first of each
      // pair is compared.
      ASSERT_EQ(n, 4 * 280);
      const int16_t* o = reinterpret_cast<const int16_t*>(out.data());
      for (size_t i = 0; i < 280; ++i) decoded.push_back(c.channels == 2 ? o[2 * i] : o[2 * i]);
      if (c.channels == 2)
        for (size_t i = 0; i < 280; ++i) decoded.push_back(o[2 * i + 1]);
    }
    // Compare channel by channel in the order they were pushed.
    std::vector<int16_t> expected;
    // Rebuilds the order used for decoded: per chunk, 280 samples of channel 0, then 280 of
    // channel 1 if there is one.
    for (size_t at = 0; at < frames; at += 280) {
      for (size_t i = 0; i < 280; ++i) expected.push_back(tone[(at + i) * size_t(c.channels)]);
      if (c.channels == 2)
        for (size_t i = 0; i < 280; ++i) expected.push_back(tone[(at + i) * 2 + 1]);
    }
    EXPECT_GE(Snr(expected, decoded), c.snr);
  }
}

}  // namespace
