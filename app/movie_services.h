// The movie player's hooks into the program: the audio library it closes
// and reopens around a movie, and the window messages while it plays.
#pragma once

void InstallMovieServices();
