// The GUI toolkit and front-end services the application spine calls. This
// is the least form until the toolkit arrives: no screens are drawn; the
// shell is a loop of empty frames that a quit ends, and the calls record
// what was asked of them so the spine can be checked.
#pragma once

#include <cstdint>

struct GUIWindow {
  int32_t invalidations = 0;  // Invalidate calls
  static void Invalidate(GUIWindow* window, const void* rectangle);
};

// Creates the GUI pools and the DirectInput object (nothing to create yet).
void GUIInit();
void GUIShutdown();
// Closes the open GUI screen; pops ShellUi when it is on top.
void GUIClose();
// One frame of the open screen; over the flight picture.
void GUIFrame();
void GUIFrameOverSim();
// The mode handler of ModeIdShellUi: one frame of the open screen (GUIFrame);
// arguments unused.
void ShellUiModeHandler(int32_t mode, int32_t argument);
// Root window of the open screen, or null.
GUIWindow* GUIGetRootWindow();
void GUIRestoreSurface();
void ShellRestoreSurfaces();
void ShellShutdown();

// The splash dialog: ShowSplash keeps its handle here; GameMain destroys it.
extern void* SplashWindow;
void ShowSplash(void* instance);
void DestroySplash();

// What the GUI asks of the mode stack, which lives in the spine above it;
// the spine fills these at start-up.
struct GUIModeSlotsRecord {
  void (*closeShellUi)() = nullptr;       // pops ModeIdShellUi when it is on top
  void (*pushShellScreens)() = nullptr;   // pushes ModeIdShellScreens with ShellFrame
};
extern GUIModeSlotsRecord GUIModeSlots;

// Handlers of ModeId 1 and 2. The shell entry pushes the shell screens;
// each shell frame waits a moment so an idle shell does not spin.
void ShellFrame(int32_t mode, int32_t argument);
void ShellReenterFrame(int32_t mode, int32_t argument);
// 1 once the shell has screens a player can use; the least form has none.
int GUIShellAvailable();

// What the least form was asked to do, for tests.
struct GUICallCounts {
  int32_t init, shutdown, close, frames, restoreSurface, shellRestore, shellFrames, shellStarts;
  int32_t splashShown, splashDestroyed;
};
extern GUICallCounts GUICalls;
// Opens a screen (sets GUIScreenOpen, gives it a root window): for tests.
void GUIOpenTestScreen();
