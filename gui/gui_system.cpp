#include "gui/gui_system.h"

#include "core/input/input_queue.h"
#include "platform/win/window.h"

GUICallCounts GUICalls = {};
void* SplashWindow = nullptr;
GUIModeSlotsRecord GUIModeSlots;

namespace {

GUIWindow gRoot;
int gSplash = 0;

}  // namespace

void GUIWindow::Invalidate(GUIWindow* window, const void*) {
  if (window) ++window->invalidations;
}

void GUIInit() {
  ++GUICalls.init;
  GUIFlushInputEvents();
}

void GUIShutdown() { ++GUICalls.shutdown; }

void GUIClose() {
  ++GUICalls.close;
  GUIScreenOpen = 0;
  if (GUIModeSlots.closeShellUi) GUIModeSlots.closeShellUi();
}

void GUIFrame() { ++GUICalls.frames; }
void GUIFrameOverSim() { ++GUICalls.frames; }
void ShellUiModeHandler(int32_t, int32_t) { GUIFrame(); }

GUIWindow* GUIGetRootWindow() { return GUIScreenOpen ? &gRoot : nullptr; }

void GUIRestoreSurface() { ++GUICalls.restoreSurface; }
void ShellRestoreSurfaces() { ++GUICalls.shellRestore; }
void ShellShutdown() {}

void ShowSplash(void*) {
  ++GUICalls.splashShown;
  SplashWindow = &gSplash;
}

void DestroySplash() {
  if (!SplashWindow) return;
  ++GUICalls.splashDestroyed;
  SplashWindow = nullptr;
}

void ShellFrame(int32_t, int32_t) {
  ++GUICalls.shellFrames;
  WinSleep(5);
}

void ShellReenterFrame(int32_t, int32_t) {
  ++GUICalls.shellStarts;
  if (GUIModeSlots.pushShellScreens) GUIModeSlots.pushShellScreens();
}

int GUIShellAvailable() { return 0; }

void GUIOpenTestScreen() {
  GUIScreenOpen = 1;
  gRoot.invalidations = 0;
}
