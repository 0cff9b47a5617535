#!/bin/sh
# The audio library, the sound device, the sound effects and the radio under
# ThreadSanitizer: a build folder of its own (build-tsan) with just these
# tests, run one after the other. Any report fails the run.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
tests="audio/library/audio_library_soundlib_test audio/audio_sound_effects_test audio/audio_audio_system_test
       audio/audio_link_networks_test audio/audio_engine_sound_test audio/audio_music_test audio/audio_ambient_sound_test
       audio/radio/audio_radio_radio_test
       platform/sound/platform_sound_sound_device_test"
targets=""
for t in $tests; do targets="$targets $(basename "$t")"; done
cmake --build build-tsan -j 8 --target $targets
for t in $tests; do
  (cd "build-tsan/tests/$(dirname "$t")" &&
   SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 exitcode=66" "./$(basename "$t")")
done
echo "ThreadSanitizer: the audio tests ran clean"
