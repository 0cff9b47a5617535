/*
 * Stores three functions in the shared hook table; installing calls none of them.
 */
#include "app/movie_services.h"

#include "app/application.h"
#include "audio/audio_system.h"
#include "audio/movie/play_movie.h"

void InstallMovieServices() {
  TheMovieHooks.audioClose = AudioClose;
  TheMovieHooks.audioOpen = AudioOpen;
  TheMovieHooks.pumpMessages = PumpMessages;
}
