// Audio start-up, shut-down and service: opens and closes the audio library
// and its four sample banks, keeps the module's flags and category volumes,
// names samples inside the banks, and offers the per-frame service, pause
// and resume, stop-all and the volume refresh.
//
// Every operation except AudioOpen and AudioBankPath does nothing while the
// library is closed; the game runs silently when it cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/audio_state.h"

// 1 when the library opened (the window is handed to it; it may be null).
int AudioOpen(void* window = nullptr);
void AudioClose();
void AudioStopAll();
void AudioApplyVolumes();
void AudioTick();
void AudioPause();
void AudioResume();
int AudioIsPaused();
int AudioIsOpen();
void SoundMissionStart();
void* AudioMemAlloc(size_t size);
void AudioMemFree(void* block);
