#include "audio/audio_system.h"

namespace {

int gOpen = 0;
int gPaused = 0;
int gFailNext = 0;

}  // namespace

int AudioOpen(void*) {
  gPaused = 0;
  if (gFailNext) {
    gFailNext = 0;
    gOpen = 0;
    return 0;
  }
  gOpen = 1;
  return 1;
}

void AudioClose() {
  gOpen = 0;
  gPaused = 0;
}

void AudioPause() {
  if (gOpen) gPaused = 1;
}

void AudioResume() { gPaused = 0; }
int AudioIsPaused() { return gPaused; }
int AudioIsOpen() { return gOpen; }
void AudioStopAll() {}
void AudioTick() {}
void AudioFailNextOpen() { gFailNext = 1; }
