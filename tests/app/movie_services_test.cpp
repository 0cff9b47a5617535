// The movie player as the program wires it: PlayMovie closes the program's
// audio library for the movie and opens it again afterwards, and takes the
// window messages through the program's own pump; the shell finds a movie
// by its resource name and plays it onto its own flip chain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_path.h"
#include "app/application.h"
#include "app/movie_services.h"
#include "app/shell_services.h"
#include "audio/audio_system.h"
#include "audio/movie/movie_player.h"
#include "audio/movie/play_movie.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/shell/shell_display.h"
#include "platform/dsound/dsound.h"
#include "tests/audio/movie/movie_clock.h"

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

// The shell plays a movie by its resource name, which names the file the
// game's way ("movies\\VRNINTRO.WVE"): the file opens through the game's
// path rules and every frame of it reaches the screen for the movie's
// length (15 frames a second); a name with no file behind it shows nothing
// and gives the reason.
TEST(MovieServices, TheShellPlaysItsMoviesWholeThroughItsOwnPath) {
  ASSERT_EQ(chdir(VARNHOLD_GAME_DIR), 0) << VARNHOLD_GAME_DIR;
  InitMemoryPools();
  ShellMountResources();
  InstallMovieServices();
  InstallShellServices();
  ShellStartDisplay();
  ShellSurfaces.movie = ShellCreateSurface(320, 240, false);  // as the shell makes it at start
  ASSERT_NE(FrontEndDisplay.back, nullptr);
  ASSERT_NE(ShellSurfaces.movie, nullptr);
  AppActive = 1;
  ds::SetManualOutput(true);
  struct Case {
    const char* name;
    int32_t frames;  // 15 a second
  };
  // The intro's two films, and a kiosk's film of the museum.
  for (const Case& c : {Case{"quorin.wve", 30}, Case{"vrnintro.wve", 60}, Case{"p47.wve", 30}}) {
    SCOPED_TRACE(c.name);
    MovieOutcome outcome{};
    const int presentedBefore = ShellPresenter().presented;
    {
      MovieVirtualClock clock;
      ShellPlayMovie(c.name);
      outcome = LastMovieOutcome;
    }
    // Every frame shown reached the window.
    EXPECT_GE(ShellPresenter().presented - presentedBefore, outcome.framesShown);
    EXPECT_EQ(outcome.openError, 0) << std::strerror(outcome.openError);
    EXPECT_EQ(outcome.played, 1);
    EXPECT_EQ(outcome.framesShown, c.frames);
    EXPECT_NEAR(double(outcome.elapsedMs), c.frames * 1000.0 / 15.0, 200.0);
  }
  ds::SetManualOutput(false);
  // A name the resource index could give that has no file behind it.
  ShellServices.playMovie("movies\\NOSUCH.WVE", ShellSurfaces.movie);
  EXPECT_EQ(LastMovieOutcome.played, 0);
  EXPECT_EQ(LastMovieOutcome.openError, ENOENT);
  EXPECT_EQ(LastMovieOutcome.framesShown, 0);
  ShellReleaseSurfaces();
  ShellShutdown();
  UnmountAllResources();
  AudioClose();
}

}  // namespace
