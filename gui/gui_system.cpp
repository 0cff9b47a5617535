#include "gui/gui_system.h"

#include "audio/audio_system.h"
#include "core/base/timer.h"
#include "core/input/input_queue.h"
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

void ShowSplash(void*) {
  ++GUICalls.splashShown;
  SplashWindow = &gSplash;
}

void DestroySplash() {
  if (!SplashWindow) return;
  ++GUICalls.splashDestroyed;
  SplashWindow = nullptr;
}

void FrontEndStart() {
  if (FrontEndDisplay.initialised) return;
  WinWindow* main = WinMainWindow();
  ShellServices.window = main ? WinNativeWindow(main) : nullptr;
  ShellInitDirectDraw();
  // The window takes the size the settings ask for; the 800 x 600 picture
  // is scaled to fill it.
  if (Settings.Width > 0 && Settings.Height > 0) ShellPresenter().ResizeWindow(Settings.Width, Settings.Height);
  ShellLoadCursor("arrow2.bmp");
  ShellState.redrawCount = 2;
  ShellState.composedScroll = -1;
  ShellForgetSaveUnders();
}

void ShellFrame(int32_t, int32_t) {
  ++GUICalls.shellFrames;
  if (FrontEndDisplay.initialised) {
    int z = 0;
    GetMousePosition(&ShellState.mouseX, &ShellState.mouseY, &z);
    if (ShellState.redrawCount) {
      ShellClearBackBuffer();
      ShellForgetSaveUnders();
      --ShellState.redrawCount;
    }
    ShellDrawCursor();
    ShellFlip();
  }
  WinSleep(5);
}

void ShellReenterFrame(int32_t, int32_t) {
  ++GUICalls.shellStarts;
  FrontEndStart();
  if (GUIModeSlots.pushShellScreens) GUIModeSlots.pushShellScreens();
}

void GUIOpenTestScreen() { GUIOpen(nullptr, 0); }

int GUIShellAvailable() { return 0; }
