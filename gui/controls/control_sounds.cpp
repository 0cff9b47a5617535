/*
 * Routes GUIPlayEffect, the hook GUIControlSound plays through, to PlayEffect.
 */
#include "gui/controls/control_sounds.h"

#include "audio/sound_effects.h"
#include "gui/toolkit/gui_window.h"

void InstallControlSounds() {
  GUIPlayEffect = [](int32_t effect) { PlayEffect(effect, nullptr, 0, 0.0f); };
}
