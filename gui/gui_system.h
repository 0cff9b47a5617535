// The GUI toolkit and front-end services the application spine calls: the
// toolkit's start and stop, screens and frames, the front end's display,
// the splash, and the handlers of the shell's modes.
#pragma once

#include <cstdint>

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

// The splash dialog: ShowSplash keeps its handle here; GameMain destroys it.
extern void* SplashWindow;
void ShowSplash(void* instance);
void DestroySplash();

// What the GUI asks of the mode stack and the window, which live in the
// spine above it; the spine fills these at start-up and then calls
// InstallFrontEndServices.
struct GUIModeSlotsRecord {
  void (*closeShellUi)() = nullptr;       // pops ModeIdShellUi when it is on top
  void (*pushShellScreens)() = nullptr;   // pushes ModeIdShellScreens with ShellFrame
  int (*pumpMessages)() = nullptr;        // 1 while no quit message was seen
  int (*appActive)() = nullptr;
  int (*topModeIsScreen)() = nullptr;     // the screen mode is on top (without it: taken as on top)
};
extern GUIModeSlotsRecord GUIModeSlots;
// Hands the slots on to the screen driver and the shell's display.
void InstallFrontEndServices();

// Handlers of ModeId 1 and 2. The shell entry starts the front end's display
// and pushes the shell screens; each shell frame shows the cursor on the
// cleared screen and waits a moment so an idle shell does not spin.
void ShellFrame(int32_t mode, int32_t argument);
void ShellReenterFrame(int32_t mode, int32_t argument);
// 1 once the shell has screens a player can use; none are built yet.
int GUIShellAvailable();
// Starts the front end's display when it is not up (every shell start).
void FrontEndStart();

// How often the spine's calls came, for tests.
struct GUICallCounts {
  int32_t frames, restoreSurface, shellRestore, shellFrames, shellStarts;
  int32_t splashShown, splashDestroyed;
};
extern GUICallCounts GUICalls;
// Opens a screen without a procedure: for tests.
void GUIOpenTestScreen();
