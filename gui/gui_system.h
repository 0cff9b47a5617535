// The GUI toolkit and front-end services the application spine calls: the
// toolkit's start and stop, screens and frames, the front end's display,
// the splash, and the handlers of the shell's modes.
#pragma once

#include <cstdint>

#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/rooms/war_room.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "gui/toolkit/gui_window.h"

// The mode handler of ModeIdShellUi: one frame of the open screen (GUIFrame);
// arguments unused.
void ShellUiModeHandler(int32_t mode, int32_t argument);

// After the application became active again: the shell's and the GUI's
// surfaces are repaired and the open screen is painted again.
void FrontEndActivated();

// The splash: ShowSplash keeps its handle here; GameMain destroys it. It is
// the dialog centred on black in the program's window, shown at once.
extern void* SplashWindow;
// The lines the splash shows (label, title, version, legal notices).
extern SplashTexts SplashShown;
void ShowSplash(void* instance);
void DestroySplash();
// The splash's picture (null without a splash) and how often it was shown.
dd::Surface* SplashPicture();
int SplashPresented();

// What the GUI asks of the mode stack and the window, which live in the
// spine above it; the spine fills these at start-up and then calls
// InstallFrontEndServices.
struct GUIModeSlotsRecord {
  void (*closeShellUi)() = nullptr;       // pops ModeIdShellUi when it is on top
  int (*pumpMessages)() = nullptr;        // 1 while no quit message was seen
  int (*appActive)() = nullptr;
  int (*topModeIsScreen)() = nullptr;     // the screen mode is on top (without it: taken as on top)
};
extern GUIModeSlotsRecord GUIModeSlots;
// Hands the slots on to the screen driver and the shell's display.
void InstallFrontEndServices();

// 1 when the shell's rooms can be shown: their first room's picture is
// among the resources the shell mounts.
int GUIShellAvailable();

// How often the spine's calls came, for tests.
struct GUICallCounts {
  int32_t frames, restoreSurface, shellRestore;
  int32_t splashShown, splashDestroyed;
};
extern GUICallCounts GUICalls;
// Opens a screen without a procedure: for tests.
void GUIOpenTestScreen();
