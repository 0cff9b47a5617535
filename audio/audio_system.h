// The audio services the application spine calls. This is the least form
// until the audio layer arrives: the library is "open" without any output,
// and pause and resume only keep their state.
#pragma once

#include <cstdint>

// 1 when the library opened (the program also runs without sound).
int AudioOpen(void* window);
void AudioClose();
void AudioPause();
void AudioResume();
int AudioIsPaused();
int AudioIsOpen();
void AudioStopAll();
void AudioTick();

// Test hook: the next AudioOpen fails.
void AudioFailNextOpen();
