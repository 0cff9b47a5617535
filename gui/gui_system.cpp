#include "gui/gui_system.h"

#include "audio/audio_system.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/input/input_queue.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "platform/win/window.h"

GUICallCounts GUICalls = {};
void* SplashWindow = nullptr;
GUIModeSlotsRecord GUIModeSlots;

namespace {

int gSplash = 0;

}  // namespace

void InstallFrontEndServices() {
  // A screen opened over the running flight has no mode of its own: closing
  // it then pops nothing and does not end the flight.
  GUIDriverServices.topModeIsScreen = [] { return GUIModeSlots.topModeIsScreen ? GUIModeSlots.topModeIsScreen() : 1; };
  GUIDriverServices.popMode = [] {
    if (GUIModeSlots.closeShellUi) GUIModeSlots.closeShellUi();
  };
  GUIDriverServices.pumpMessages = [] { return GUIModeSlots.pumpMessages ? (GUIModeSlots.pumpMessages() ? 0 : 1) : 0; };
  GUIDriverServices.appActive = GUIModeSlots.appActive;
  // A modal box runs its own frames: it reads the devices itself.
  GUIDriverServices.pollInput = [] {
    PollKeyboard();
    PollMouse();
  };
  GUIDriverServices.audioPause = AudioPause;
  GUIDriverServices.audioResume = AudioResume;
  // Closing an in-flight screen resumes the sound unless the flight is paused.
  GUIDriverServices.resumeAudioOnClose = [] { return TimeFactor != 0.0f ? 1 : 0; };
  ShellServices.appActive = GUIModeSlots.appActive;
  ShellServices.pumpMessages = [] {
    if (GUIModeSlots.pumpMessages) GUIModeSlots.pumpMessages();
  };
}

void ShellUiModeHandler(int32_t, int32_t) {
  ++GUICalls.frames;
  GUIFrame();
}

void FrontEndActivated() {
  ++GUICalls.shellRestore;
  ShellRestoreSurfaces();
  ++GUICalls.restoreSurface;
  GUIRestoreSurface();
  if (GUIScreenOpen) GUIInvalidateRect(GUIGetRootWindow(), nullptr);
}

SplashTexts SplashShown = {};

void ShowSplash(void*) {
  if (SplashWindow) return;
  ++GUICalls.splashShown;
  SplashFormatTexts(&SplashShown);
  SplashWindow = &gSplash;
}

void DestroySplash() {
  if (!SplashWindow) return;
  ++GUICalls.splashDestroyed;
  SplashWindow = nullptr;
}

void FrontEndStart() { ShellStartDisplay(); }

void GUIOpenTestScreen() { GUIOpen(nullptr, 0); }

int GUIShellAvailable() {
  ShellMountResources();
  return ResourceExists("info600.bmp") ? 1 : 0;
}
