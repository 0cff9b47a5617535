// Movie decoding speed: every frame kind of a 320 x 240 sequence of 150
// frames (10 seconds at 15 a second) decoded on one core, as frames a
// second and as a multiple of real time; then, when Debian's ffmpeg is
// installed, the kind-4 decode side by side with ffmpeg decoding an MPEG-1
// stream of the same size and frame count (one thread, process start
// included), in interleaved rounds. Multiples of real time are of our
// movies' 15 frames a second for both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/movie/vq_frames.h"
#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"
#include "bench/rounds.h"
#include "tools/moviegen/moviegen.h"

namespace {

// The ffmpeg command in CompareWithFfmpeg spells the size out as 320x240, so it has to change
// together with W and H.
constexpr int W = 320, H = 240, Frames = 150, Fps = 15;

// Paints sky over a checkered field whose pattern and wavy horizon slide left by 2 pixels a frame,
// which gives the encoders motion to work on. The horizon stays within rows 96 to 120 (108 plus or
// minus 12), and the channel values stay between 50 and 210, so the casts to a byte do not wrap.
moviegen::RgbImage Picture(int frame) {
  moviegen::RgbImage image = moviegen::MakeImage(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double wx = x + 2.0 * frame, horizon = H * 0.45 + 12 * std::sin(wx * 0.03);
      uint8_t* p = image.At(x, y);
      if (y < horizon) {
        p[0] = uint8_t(60 + 90 * y / horizon);
        p[1] = uint8_t(110 + 80 * y / horizon);
        p[2] = 210;
      } else {
        // Checks 24 pixels wide and 12 high: at wx 30, y 130 the cell numbers are 1 and 10, their
        // sum is odd, and the cell gets the brighter 1.0.
        const double field = (int(wx / 24) + int(y / 12)) % 2 ? 1.0 : 0.8;
        const double ripple = 10 * std::sin(wx * 0.2) * std::cos(y * 0.15);
        p[0] = uint8_t(90 * field + ripple + 20);
        p[1] = uint8_t(130 * field + ripple + 20);
        p[2] = uint8_t(50 * field + ripple + 20);
      }
    }
  return image;
}

// Holds the source pictures and each stream encoded from them, so that the decoders are timed on
// ready data.
struct Sequence {
  std::vector<moviegen::RgbImage> pictures;
  std::vector<std::vector<uint8_t>> kind1, kind2, kind3, kind4, kind4Studio;
  Sequence() {
    for (int f = 0; f < Frames; ++f) pictures.push_back(Picture(f));
    // The pointers are taken after the picture list is complete; a later push_back could move the
    // pictures and leave them dangling.
    std::vector<const moviegen::RgbImage*> all;
    for (auto& p : pictures) all.push_back(&p);
    moviegen::Palette palette = moviegen::BuildPalette(all);
    std::vector<uint8_t> previous;
    // Each variant has its own encoder that lives across the loop and is fed the pictures in
    // order, so the two streams share no encoder state.
    moviegen::Zq2Encoder full(W, H, 85, false), studio(W, H, 85, true);
    for (int f = 0; f < Frames; ++f) {
      const std::vector<uint8_t> indices = moviegen::MapToPalette(pictures[size_t(f)], palette);
      const std::vector<uint8_t> key = moviegen::EncodeKeyFrame(indices, W, H, palette);
      kind1.push_back(key);
      std::vector<uint8_t> vq = previous.empty() ? std::vector<uint8_t>() : moviegen::EncodeVqFrame(previous, indices, W, H);
      // The first frame has no predecessor, so its vector form is empty and the key frame takes
      // its place; the same happens wherever the encoder returns nothing.
      kind2.push_back(vq.empty() ? key : vq);
      previous = indices;
      kind3.push_back(moviegen::EncodeZqFrame(pictures[size_t(f)], 80));
      kind4.push_back(full.Encode(pictures[size_t(f)]));
      kind4Studio.push_back(studio.Encode(pictures[size_t(f)]));
    }
  }
};

// Built on the first call and then shared by the benchmarks and the ffmpeg comparison. Callers
// fetch it before they start timing, which keeps the slow encoding out of the figures.
Sequence& TheSequence() {
  static Sequence s;
  return s;
}

// Decoding state for one stream: two 16-bit picture buffers of 153,600 bytes, the colour tables
// and the palette and vector state, all kept from frame to frame. The second buffer is initialised
// from the first, so their declaration order matters.
struct Decoder {
  std::vector<uint8_t> front = std::vector<uint8_t>(size_t(W * H * 2)), back = front;
  MovieColourTables tables;
  MovieVqState vq;
  Decoder() { MovieBuildColourTables(&tables, MoviePixelFormat565(), 100, 0); }
  // Decodes every frame of one kind's stream (kind 2 streams hold key
  // frames where the vector form did not fit).
  void All(const std::vector<std::vector<uint8_t>>& frames, int kind) {
    for (const std::vector<uint8_t>& body : frames) {
      MovieFrameTarget target{front.data(), back.data(), 2 * W, W, H, 0};
      if (kind <= 2) {
        const bool key = body.size() >= 2 && body[0] == (W & 255) && body[1] == (W >> 8) && body[2] == H;
        // Key frames are told by their opening bytes 64, 1, 240: the width 320 low byte first,
        // then the height. Until the state holds pictures a body takes the key path whatever it
        // opens with, because a vector frame builds on earlier ones.
        if (kind == 1 || key || !vq.havePictures) {
          MovieReadPaletteHeader(&vq, body.data(), body.size(), 100);
          MovieDecodeKeyFrame(&vq, body.data(), body.size());
          // The pixel table follows the palette, so it is rebuilt after a key frame has brought
          // one; the vector branch does not rebuild it.
          MovieBuildPixelTable(&vq, MoviePixelFormat565(), 0);
        } else {
          MovieDecodeVqFrame(&vq, body.data(), body.size());
        }
        MovieOutputPicture(vq, target, false);
      } else if (kind == 3) {
        ZqDecodeKind3(body.data(), body.size(), tables, target);
      } else {
        Zq2FrameInfo info{};
        Zq2DecodeFrame(body.data(), body.size(), tables, target, &info);
      }
      // Exchanges the buffers' storage without copying pixels, which is why the target is set up
      // afresh for each frame. A pass makes 150 swaps, an even number, so the next pass starts
      // with the buffers in the same places.
      std::swap(front, back);
    }
  }
};

// Times whole passes over one stream. Kind 5 exists only here: it picks the studio stream, index
// 4, which is then decoded as kind 4.
void DecodeKind(benchmark::State& state, int kind) {
  Sequence& s = TheSequence();
  const std::vector<std::vector<uint8_t>>* frames[] = {&s.kind1, &s.kind2, &s.kind3, &s.kind4, &s.kind4Studio};
  const int which = kind == 5 ? 4 : kind - 1;
  // One decoder serves all iterations, so its set-up is not timed and a later pass starts from the
  // state the previous one left.
  Decoder d;
  size_t bytes = 0;
  for (const auto& f : *frames[which]) bytes += f.size();
  for (auto _ : state) d.All(*frames[which], kind == 5 ? 4 : kind);
  // One iteration is 150 frames, or 10 seconds of film; the rate counters divide by the measured
  // time, so a pass in 0.1 s reports 1500 frames a second and 100 times real time.
  const double framesDone = double(state.iterations()) * Frames;
  state.counters["frames_per_s"] = benchmark::Counter(framesDone, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(framesDone / Fps, benchmark::Counter::kIsRate);
  state.counters["kB_per_frame"] = double(bytes) / Frames / 1024.0;
}

BENCHMARK_CAPTURE(DecodeKind, palette_key_frames, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeKind, vector_frames, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeKind, zq_intra, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeKind, zq2_copies, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeKind, zq2_studio, 5)->Unit(benchmark::kMillisecond);

// Uses the steady clock, so a change of the system time cannot distort a measurement.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void CompareWithFfmpeg() {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
    std::printf("ffmpeg is not installed: no MPEG-1 reference (apt-get install ffmpeg)\n");
    return;
  }
  Sequence& s = TheSequence();
  const std::string raw = "movie_decode_bench.rgb", mpg = "movie_decode_bench.mpg";
  {
    // The enclosing block closes the stream, so the raw file is completely written before ffmpeg
    // opens it.
    std::ofstream out(raw, std::ios::binary);
    for (const auto& p : s.pictures) out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  }
  const std::string encode = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 320x240 -r 25 -i " + raw +
                             " -c:v mpeg1video -q:v 4 " + mpg;  // MPEG-1 has no 15 a second: the same frames at 25
  if (std::system(encode.c_str()) != 0) {
    std::printf("ffmpeg could not write the MPEG-1 reference\n");
    return;
  }
  // Opened at the end, so the read position is the file size.
  std::ifstream in(mpg, std::ios::binary | std::ios::ate);
  const double mpgBytes = double(in.tellg());
  size_t ours = 0;
  for (const auto& f : s.kind4) ours += f.size();
  const std::string decode = "ffmpeg -loglevel error -threads 1 -i " + mpg + " -f null -";
  // Made before the rounds, so building the colour tables is not part of our time.
  Decoder d;
  bench_rounds::Rounds rounds;
  rounds.Run(
      7,
      [&] {
        const auto t = std::chrono::steady_clock::now();
        d.All(s.kind4, 4);
        return Seconds(t);
      },
      [&] {
        const auto t = std::chrono::steady_clock::now();
        if (std::system(decode.c_str()) != 0) return 0.0;
        return Seconds(t);
      });
  const double oursSeconds = bench_rounds::Median(rounds.a), ffmpegSeconds = bench_rounds::Median(rounds.b);
  std::printf("%d frames of 320 x 240: kind 4 (copies) %.1f kB a frame, MPEG-1 (ffmpeg -q:v 4) %.1f kB a frame\n",
              Frames, double(ours) / Frames / 1024, mpgBytes / Frames / 1024);
  // The film lasts 150 / 15 = 10 seconds, so a median of 0.05 s prints as 200 times real time.
  std::printf("kind 4 decode: %.4f s, %.1f x real time\n", oursSeconds, Frames / double(Fps) / oursSeconds);
  std::printf("ffmpeg MPEG-1 decode (one thread, with its start): %.4f s, %.1f x real time\n", ffmpegSeconds,
              Frames / double(Fps) / ffmpegSeconds);
  // This is a ratio of times, not speeds: below 1 means the kind 4 decoder was the faster.
  rounds.PrintRatio("kind-4 decode time / ffmpeg MPEG-1 decode time");
  std::remove(raw.c_str());
  std::remove(mpg.c_str());
}

}  // namespace

// Written out in place of the library's main macro so that the comparison can run after the
// registered benchmarks, once the library has taken its own flags from the command line.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithFfmpeg();
  return 0;
}
