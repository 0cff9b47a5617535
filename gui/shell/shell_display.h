// The front end's display and the panorama shell's drawing layer: the
// 800x600x16 flip chain that the shell, the GUI screens and movies draw
// into, the shell's surfaces and the loading of bitmaps into them, panorama
// scrolling and composing, hotspot items, the software cursor with its two
// save-unders, and the repair of lost surfaces.
#pragma once
#include <cstdint>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/surface_ops.h"

// Right and left shifts per channel: a 24-bit colour becomes
// ((R >> rRight) << rLeft) | ((G >> gRight) << gLeft) | ((B >> bRight) << bLeft).
struct FrontEndPixelFormat {
  uint8_t rRight, rLeft, gRight, gLeft, bRight, bLeft;
};

struct ShellDisplayMode {
  uint16_t width, height, bitsPerPixel;
};
struct ShellDisplayModeTable {
  static constexpr int32_t kCapacity = 40;
  int32_t count;
  ShellDisplayMode entries[kCapacity];
};

struct FrontEndDisplayRecord {
  dd::Display* display;
  dd::Surface* primary;
  dd::Surface* back;
  FrontEndPixelFormat format;
  ShellDisplayModeTable modes;
  int16_t selectedMode;  // -1 until the display has started
  bool initialised;
};
extern FrontEndDisplayRecord FrontEndDisplay;

// The fatal texts of the display start.
extern const char* const ShellTextNoDirectDraw;
extern const char* const ShellTextCooperativeLevel;
extern const char* const ShellTextDisplayMode;
extern const char* const ShellTextVideoSurface;

enum : int32_t { ShellItemSlotCount = 64 };

struct ShellSurfaceSlots {
  dd::Surface* infoPanorama;
  dd::Surface* warPanorama;
  dd::Surface* hangarPanorama;
  dd::Surface* currentPanorama;
  dd::Surface* backdrop;
  dd::Surface* backButton;
  dd::Surface* shortcutButton;
  dd::Surface* movie;
  dd::Surface* work;
  dd::Surface* cursor;
  dd::Surface* items[ShellItemSlotCount];
};
extern ShellSurfaceSlots ShellSurfaces;

struct ShellSaveUnder {
  dd::Surface* surface;
  int32_t x, y;
  bool valid;
};

struct ShellHotspotRect {
  uint16_t x, y, width, height;
};

struct ShellDisplayState {
  int16_t scroll;
  int32_t composedScroll;  // -1: none, forces a full copy
  uint8_t redrawCount;
  uint8_t mouseFlags;      // bit 0 left click, bit 1 right click
  int32_t mouseX, mouseY;
  uint8_t saveIndex;
  bool useWorkSurface;
  ShellSaveUnder saveUnders[2];
};
extern ShellDisplayState ShellState;
constexpr int32_t ShellScrollStep = 4;

// What the shell needs of the layers above it, filled by the spine.
struct ShellServicesRecord {
  int (*appActive)() = nullptr;              // null: the input layer's flag
  void (*pumpMessages)() = nullptr;          // takes the waiting window messages
  int (*quitRequested)() = nullptr;          // a quit message has arrived
  void (*playEffect)(int32_t effect) = nullptr;  // a sound at the listener
  // Plays a movie file into the 320x240 surface; returns when it has ended.
  void (*playMovie)(const char* path, dd::Surface* movieSurface) = nullptr;
  void* window = nullptr;                    // SDL window to present into, or null
};
extern ShellServicesRecord ShellServices;
enum : int32_t { SoundMouseDown = 3 };

int ShellAppActive();

// Display start (fatal errors end the program) and its mode enumeration.
void ShellInitDirectDraw();
int ShellEnumDisplayMode(const dd::DisplayMode& mode);

// Loads a 24-bit BMP from the resources into a new system-memory surface in
// the slot (colour key 0); returns its width, 0 when the file is missing or
// not a usable bitmap (the slot then holds a black 8x8 placeholder).
uint16_t ShellLoadBitmapSurface(const char* name, dd::Surface** slot);
// Loads a cursor bitmap into the 16x16 cursor surface (creating it and the
// save-unders first); a bigger bitmap is cut to 16x16.
void ShellLoadCursor(const char* name);
// A plain off-screen surface in the display's format (video or system
// memory); null without a display or when it cannot be made.
dd::Surface* ShellCreateSurface(int width, int height, bool video);
void ShellReleaseSurface(dd::Surface** slot);
void ShellReleaseSurfaces();
int ShellRestoreSurfaces();
void ShellShutdown();

void ShellClearBackBuffer();
void ShellClearScreens();
// Flips the chain and shows the new front buffer.
void ShellFlip();
void ShellScrollPanorama(int32_t panoramaWidth);
void ShellComposePanorama(dd::Surface* panorama);
uint8_t ShellPanoramaHotspot(const ShellHotspotRect& draw, const ShellHotspotRect& hit, dd::Surface* highlight,
                             dd::Surface* normal);
bool ShellClickInRect(const ShellHotspotRect& rect);
void ShellDrawCursor();
void ShellPlayMovie(const char* name);
// Both save-unders invalid and the save index 0 (after a full repaint).
void ShellForgetSaveUnders();
// The presenter that shows the front buffer.
dd::Presenter& ShellPresenter();
