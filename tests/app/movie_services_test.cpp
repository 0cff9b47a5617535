// The movie player as the program wires it: PlayMovie closes the program's
// audio library for the movie and opens it again afterwards, and takes the
// window messages through the program's own pump.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_path.h"
#include "app/application.h"
#include "app/movie_services.h"
#include "audio/audio_system.h"
#include "audio/movie/movie_player.h"
#include "audio/movie/play_movie.h"

namespace {

int OpenDuringMovie = -1;
uint32_t RecordingTicks() {
  if (OpenDuringMovie == -1) OpenDuringMovie = AudioIsOpen();
  return 0;
}

TEST(MovieServices, PlayMovieClosesAndReopensTheProgramsAudio) {
  // Three flat 16 x 16 frames of the intra DCT kind.
  std::vector<uint8_t> movie;
  for (int i = 0; i < 3; ++i) {
    const uint8_t chunk[] = {'M', 'Z', 'Q', 'f', 20, 0, 0, 0, 16, 0, 16, 0, 100, 0, 0, 0, 3, uint8_t(i), 0, 0};
    movie.insert(movie.end(), chunk, chunk + sizeof chunk);
  }
  const std::string path = UniqueTempPath("movie_services_test").string() + ".wve";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  InstallMovieServices();
  ASSERT_EQ(TheMovieHooks.audioClose, &AudioClose);
  ASSERT_EQ(TheMovieHooks.audioOpen, &AudioOpen);
  ASSERT_NE(TheMovieHooks.pumpMessages, nullptr);
  ASSERT_EQ(AudioOpen(nullptr), 1);
  AppActive = 1;  // an inactive program holds the movie until it is active again
  TheMovieServices.ticks = RecordingTicks;
  PlayMovie(path.c_str(), nullptr, nullptr);
  TheMovieServices.ticks = nullptr;
  EXPECT_EQ(OpenDuringMovie, 0);
  EXPECT_EQ(AudioIsOpen(), 1);
  AudioClose();
  std::remove(path.c_str());
}

}  // namespace
