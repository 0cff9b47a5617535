// The GUI's screen driver: start and stop of the toolkit, opening and closing
// a screen, and one GUI frame (posted messages, queued input turned into
// window messages, timers, paint regions, painting and presenting). In the
// front end the screen is drawn through the small GDI into GUISurface and
// copied to the shell's back buffer; in flight it is drawn through GX over
// the 3D picture in a fixed 800 x 600 space.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

namespace dd {
class Surface;
}
class GUICdib;

extern bool GUIInitialised;
extern bool GUIIsOpen;
extern bool GUIInFlight;
extern bool GUICloseRequested;
extern bool GUIFramesHeld;
extern bool GUIQuitFlightOnClose;
extern int32_t GUIScreenWidth, GUIScreenHeight;
extern int32_t GUIRendererWidth, GUIRendererHeight;
extern dd::Surface* GUISurface;
extern GUICdib* GUIArrowCursor;
extern GUICdib* GUIBusyCursor;

// What the driver needs of the layers above it; the spine fills these.
struct GUIDriverServicesRecord {
  // Takes the waiting window messages; non-zero when the program is quitting.
  int (*pumpMessages)() = nullptr;
  void (*pollInput)() = nullptr;          // mouse and keyboard into the input queue
  void (*audioPause)() = nullptr;
  void (*audioResume)() = nullptr;
  int (*topModeIsScreen)() = nullptr;     // the mode stack's top is the GUI screen mode
  void (*popMode)() = nullptr;
  int (*resumeAudioOnClose)() = nullptr;  // time factor not 0, or the view mode that runs paused
  void (*quitCurrentFlight)() = nullptr;
  float (*viewFieldOfView)() = nullptr;   // degrees, for the overlay's projection
  int (*appActive)() = nullptr;
  void (*mousePosition)(int* x, int* y) = nullptr;
};
extern GUIDriverServicesRecord GUIDriverServices;

// 1 while the application is the active one (painting through GDI only then).
int GUIAppActive();
int GUIInit();
void GUIShutdown();
int GUIOpen(GUIWindowProc proc, int32_t inFlight);
int GUIRequestClose();
int GUIClose();
// Runs frames until the window has gone: 1, or 0 when it was not alive.
int GUIRunModal(GUIWindow* window);
void GUIRestoreSurface();
void GUIGetScreenRect(gdi::Rect* out);
// Device contexts of GUISurface (the caller releases them).
gdi::DC* GUIGetSurfaceDC();
gdi::DC* GUIGetWindowDC(GUIWindow* window);
int GUIReleaseWindowDC(gdi::DC* dc);
void GUISetCursor(int32_t kind);
// Any bitmap of the skin cache as the cursor, drawn from the mouse position
// (null: the arrow). The cursor holds a reference of its own until another
// cursor is set or the screen closes.
void GUISetCursorBitmap(GUICdib* bitmap);
int GUIIsBusyCursor();
GUICdib* GUICurrentCursor();
void GUIFrame();
void GUIFrameOverSim();
// Keypad keys folded onto the main keys for accelerators.
int32_t GUIFoldKeypad(int32_t key);
// Paint regions given in the last frame (for tests).
extern int32_t GUILastPaintCount;
