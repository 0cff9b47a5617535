// PlayMovie: the audio library closed and reopened around a movie (and
// left alone when movies are off), the skip keys, the full-screen stretch,
// and the sample intro played headless: every frame at the movie's rate,
// with its sound through the movie sound device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_path.h"
#include "audio/movie/movie_player.h"
#include "audio/movie/play_movie.h"
#include "core/input/keyboard.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "tests/audio/movie/movie_clock.h"
#include "tools/moviegen/moviegen.h"

namespace {

struct AudioLog {
  int closes = 0, opens = 0;
  bool closedDuringMovie = false;
};
AudioLog Log;
bool AudioOpenNow = true;
void CloseAudio() {
  ++Log.closes;
  AudioOpenNow = false;
}
int OpenAudio(void*) {
  ++Log.opens;
  AudioOpenNow = true;
  return 1;
}
int Frames = 0;
std::vector<uint32_t> FrameTimes;
int Pump(int32_t* active) {
  *active = 1;
  if (!AudioOpenNow) Log.closedDuringMovie = true;
  return 1;
}

// A display with the 320 x 240 movie surface and an 800 x 600 back buffer.
struct Screen {
  dd::Display* display = nullptr;
  dd::Surface* movie = nullptr;
  dd::Surface* back = nullptr;
  static Screen* current;
  Screen() {
    EXPECT_EQ(dd::Display::Create(nullptr, &display), dd::ResultOk);
    movie = Make(320, 240);
    back = Make(800, 600);
    current = this;
    Log = {};
    AudioOpenNow = true;
    Frames = 0;
    FrameTimes.clear();
    TheMovieHooks = {CloseAudio, OpenAudio, Pump, [] { return current->display; },
                     [] {
                       ++Frames;
                       FrameTimes.push_back(MovieTicks());
                       return current->back;
                     },
                     nullptr};
  }
  ~Screen() {
    TheMovieHooks = {};
    movie->Release();
    back->Release();
    display->Release();
    current = nullptr;
  }
  dd::Surface* Make(int w, int h) {
    dd::SurfaceDesc d{};
    d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight | dd::DescPixelFormat;
    d.caps = dd::CapsSystemMemory;
    d.width = w;
    d.height = h;
    d.format = {dd::FormatRGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    dd::Surface* s = nullptr;
    EXPECT_EQ(display->CreateSurface(d, &s), dd::ResultOk);
    dd::Rect all{0, 0, w, h};
    s->Blt(&all, nullptr, nullptr, dd::BltColourFill, 0x1234);
    return s;
  }
  static uint16_t At(dd::Surface* s, int x, int y) {
    uint16_t p;
    std::memcpy(&p, s->Pixels() + size_t(y) * size_t(s->Pitch()) + 2 * size_t(x), 2);
    return p;
  }
};
Screen* Screen::current = nullptr;

std::string TempMovieFile(const std::vector<uint8_t>& bytes) {
  const std::string path = UniqueTempPath("play_movie_test").string() + ".wve";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A short silent movie of grey 320 x 240 kind-4 frames.
std::string GreyMovie(int frames) {
  moviegen::RgbImage image = moviegen::MakeImage(320, 240);
  std::fill(image.rgb.begin(), image.rgb.end(), uint8_t(200));
  moviegen::Zq2Encoder encoder(320, 240, 90, true);
  moviegen::MovieWriter w;
  for (int i = 0; i < frames; ++i) w.Chunk(MovieTag::Video4, encoder.Encode(image));
  w.End();
  return TempMovieFile(w.Bytes());
}

TEST(PlayMovie, OffOrInANetworkGameItLeavesAudioAndDisplayAlone) {
  Screen screen;
  const std::string path = GreyMovie(3);
  Settings.MoviesDisabled = 1;
  PlayMovie(path.c_str(), nullptr, screen.movie);
  Settings.MoviesDisabled = 0;
  NetworkGame = 1;
  PlayMovie(path.c_str(), nullptr, screen.movie);
  NetworkGame = 0;
  EXPECT_EQ(Log.closes, 0);
  EXPECT_EQ(Log.opens, 0);
  EXPECT_EQ(Frames, 0);
  EXPECT_EQ(Screen::At(screen.movie, 100, 100), 0x1234);
}

TEST(PlayMovie, SpaceStopsAfterTheFirstFrame) {
  Screen screen;
  const std::string path = GreyMovie(10);
  KeyState[0x39] = 0x80;
  PlayMovie(path.c_str(), nullptr, screen.movie);
  KeyState[0x39] = 0;
  // The first frame reached the movie surface, never the screen.
  EXPECT_NE(Screen::At(screen.movie, 100, 100), 0x1234);
  EXPECT_EQ(Frames, 0);
  EXPECT_EQ(Screen::At(screen.back, 400, 300), 0x1234);
  EXPECT_EQ(Log.closes, 1);
  EXPECT_EQ(Log.opens, 1);
  EXPECT_TRUE(Log.closedDuringMovie);
}

TEST(PlayMovie, AMissingFileStillClosesAndReopensTheAudio) {
  Screen screen;
  PlayMovie((testing::TempDir() + "no such movie.wve").c_str(), nullptr, screen.movie);
  EXPECT_EQ(Log.closes, 1);
  EXPECT_EQ(Log.opens, 1);
  EXPECT_EQ(Frames, 0);
  EXPECT_TRUE(AudioOpenNow);
}

TEST(PlayMovie, FramesAreStretchedOntoTheScreen) {
  Screen screen;
  PlayMovie(GreyMovie(4).c_str(), nullptr, screen.movie);
  EXPECT_EQ(Frames, 4);
  // (75, 65)-(725, 535) holds the movie; outside it the back buffer is as it was.
  EXPECT_EQ(Screen::At(screen.back, 75, 65), Screen::At(screen.movie, 0, 0));
  EXPECT_EQ(Screen::At(screen.back, 724, 534), Screen::At(screen.movie, 319, 239));
  EXPECT_EQ(Screen::At(screen.back, 74, 65), 0x1234);
  EXPECT_EQ(Screen::At(screen.back, 725, 300), 0x1234);
  EXPECT_EQ(Screen::At(screen.back, 400, 535), 0x1234);
}

// The decoded sound of a movie file, chunk by chunk, as 16-bit stereo.
std::vector<int16_t> DecodedTrack(const std::vector<uint8_t>& file) {
  std::vector<int16_t> out;
  MovieAudioFormat format{};
  MovieAudioState state{};
  for (size_t at = 0; at + 8 <= file.size();) {
    const uint32_t size = MovieLe32(&file[at + 4]);
    const uint8_t* body = &file[at + 8];
    const MovieTag tag = MovieClassifyTag(&file[at]);
    if (tag == MovieTag::AudioHeader) MovieParseAudioHeader(body, size - 8, &format);
    if (tag == MovieTag::AudioData) {
      std::vector<uint8_t> pcm(size_t(MovieAudioOutputBytes(format, body, size - 8)));
      MovieDecodeAudioBody(format, &state, body, size - 8, pcm.data(), pcm.size());
      const size_t n = out.size();
      out.resize(n + pcm.size() / 2);
      std::memcpy(out.data() + n, pcm.data(), pcm.size());
    }
    at += size;
  }
  return out;
}

TEST(PlayMovie, TheIntroPlaysEveryFrameAtItsRateWithItsSound) {
  const std::string path = std::string(VARNHOLD_GAME_DIR) + "/movies/vrnintro.wve";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<int16_t> track = DecodedTrack(file);
  ASSERT_EQ(track.size(), size_t(4 * 22050 * 2));
  Screen screen;
  ds::SetManualOutput(true);
  MovieVirtualClock clock;
  PlayMovie(path.c_str(), nullptr, screen.movie);
  ds::SetManualOutput(false);
  // All 60 frames reached the screen, 15 a second once under way.
  ASSERT_EQ(Frames, 60);
  const double perFrame = double(FrameTimes[55] - FrameTimes[10]) / 45.0;
  EXPECT_NEAR(perFrame, 1000.0 / 15.0, 4.0);
  // The sound device played the whole track, in order, after its silent
  // start.
  const std::vector<int16_t>& played = clock.played;
  size_t start = 0;
  while (start < played.size() && played[start] == 0) ++start;
  ASSERT_LT(start, played.size());
  size_t first = 0;
  while (first < track.size() && track[first] == 0) ++first;
  // The movie ends once its last chunk is in the device's buffer: at most
  // that buffer (32768 bytes) of the end is still unplayed then.
  const size_t tail = 32768 / 2;
  size_t matching = 0;
  while (start + matching < played.size() && first + matching < track.size() &&
         played[start + matching] == track[first + matching])
    ++matching;
  EXPECT_GE(matching + tail, track.size() - first);
  EXPECT_GE(start + matching, played.size() - tail) << "nothing but the track after the silent start";
  EXPECT_EQ(Log.closes, 1);
  EXPECT_EQ(Log.opens, 1);
  // With VARNHOLD_WRITE_REFERENCES the last frame is written out to look at.
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
    const moviegen::RgbImage last = moviegen::FromPixels16(screen.movie->Pixels(), screen.movie->Pitch(), 320, 240,
                                                           MoviePixelFormat565());
    std::ofstream f(std::string(out) + "/vrnintro_last.ppm", std::ios::binary);
    f << "P6\n320 240\n255\n";
    f.write(reinterpret_cast<const char*>(last.rgb.data()), std::streamsize(last.rgb.size()));
  }
}

}  // namespace
