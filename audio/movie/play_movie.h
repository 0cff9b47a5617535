// PlayMovie: plays a movie file full screen for the rest of the program,
// with the game's audio library closed around it and Escape, Return or
// Space to skip it.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

// What PlayMovie needs of the program above it; the spine fills it at
// start-up (InstallMovieServices in the spine). Null entries do nothing.
struct MovieHooks {
  void (*audioClose)();
  int (*audioOpen)(void* window);
  int (*pumpMessages)(int32_t* active);  // the window messages while a movie plays
  dd::Display* (*directDraw)();      // the display's DirectDraw object
  dd::Surface* (*backBuffer)();      // the display's back buffer (800 x 600)
  dd::Surface* (*primarySurface)();  // the flip chain's front
  void (*present)();                 // shows the flipped front in the window
};
extern MovieHooks TheMovieHooks;

// What one PlayMovie call did.
struct MovieOutcome {
  int32_t played;       // 1 when the file opened and the movie ran
  int32_t framesShown;  // frames stretched onto the back buffer, flipped and presented
  uint32_t elapsedMs;   // from the start of play to its end, on the movie clock
  int32_t openError;    // errno when the file could not be opened, else 0
};
// The outcome of the last PlayMovie call, for callers that reach it through
// a slot with no result.
extern MovieOutcome LastMovieOutcome;

// Plays `fileName` (already resolved, a game-style name) onto the 320 x 240
// `movieSurface`, stretching every frame onto (75, 65)-(725, 535) of the
// back buffer and flipping. Does nothing while movies are disabled or in a
// network game (the outcome is then all zero).
MovieOutcome PlayMovie(const char* fileName, void* window, dd::Surface* movieSurface);
// After every frame: 1 to stop (a skip key is held), else presents and 0.
int MovieFrameCallback();
