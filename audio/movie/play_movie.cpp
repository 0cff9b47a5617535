// PlayMovie and its per-frame callback.
#include "audio/movie/play_movie.h"

#include "audio/movie/movie_player.h"
#include "core/input/input_update.h"
#include "core/input/keyboard.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"

MovieHooks TheMovieHooks{};
MovieOutcome LastMovieOutcome{};

namespace {
// The callback takes no arguments, so PlayMovie hands it the surface and gets the frame count back
// through these two.
dd::Surface* CurrentMovieSurface = nullptr;
int32_t FramesShown = 0;
}  // namespace

int MovieFrameCallback() {
  UpdateInput();
  // A skip key returns before the blit, so that frame is neither drawn nor counted.
  if (KeyDown(0x01) || KeyDown(0x1C) || KeyDown(0x39)) return 1;
  dd::Surface* back = TheMovieHooks.backBuffer ? TheMovieHooks.backBuffer() : nullptr;
  dd::Surface* primary = TheMovieHooks.primarySurface ? TheMovieHooks.primarySurface() : nullptr;
  bool shown = false;
  if (back && CurrentMovieSurface) {
    const dd::Rect source{0, 0, 320, 240}, destination{75, 65, 725, 535};
    shown = back->Blt(&destination, CurrentMovieSurface, &source, dd::BltWait, 0) == dd::ResultOk;
  }
  // The flip is tried even after a failed blit, but a frame counts only when both succeed; with no
  // primary surface the blit alone decides.
  if (primary) shown = primary->Flip(nullptr, dd::FlipWait) == dd::ResultOk && shown;
  // The flip chain is the program's own; the window shows it once presented.
  if (shown && TheMovieHooks.present) TheMovieHooks.present();
  if (shown) ++FramesShown;
  return 0;
}

MovieOutcome PlayMovie(const char* fileName, void* window, dd::Surface* movieSurface) {
  LastMovieOutcome = {};
  if (Settings.MoviesDisabled || NetworkGame) return LastMovieOutcome;
  // The early return above comes before this close, so a refused movie leaves the audio library
  // alone.
  if (TheMovieHooks.audioClose) TheMovieHooks.audioClose();
  MovieParams params{};
  params.flags = MovieSoundDevice | MovieCallback | MovieCentreX | MovieCentreY;  // 0x0084000C
  params.directDraw = TheMovieHooks.directDraw ? TheMovieHooks.directDraw() : nullptr;
  if (!params.directDraw && movieSurface) params.directDraw = movieSurface->Owner();
  params.target = movieSurface;
  params.callback = MovieFrameCallback;
  CurrentMovieSurface = movieSurface;
  FramesShown = 0;
  const MovieServices saved = TheMovieServices;
  // The hook's message pump is lent only when none is installed; restoring the saved copy below
  // takes it back.
  if (TheMovieHooks.pumpMessages && !TheMovieServices.pumpMessages) TheMovieServices.pumpMessages = TheMovieHooks.pumpMessages;
  MoviePlay(fileName, window, &params);
  TheMovieServices = saved;
  CurrentMovieSurface = nullptr;
  // played follows openError alone, so it can be 1 with FramesShown 0, as when there is no back
  // buffer.
  LastMovieOutcome = {params.openError == 0 ? 1 : 0, FramesShown, params.elapsedMs, params.openError};
  if (TheMovieHooks.audioOpen) TheMovieHooks.audioOpen(window);
  return LastMovieOutcome;
}
