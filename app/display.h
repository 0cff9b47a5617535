// Display pieces beside the mode stack: the display modes the shell's
// enumeration found, the pixel layout of the 16-bit screen surface, and the
// start of the 3D graphics layer for a flight.
#pragma once

#include <cstdint>

struct GXC;
struct GXFont;

struct DisplayModeEntry {
  uint16_t width, height, bitsPerPixel;
};

struct DisplayModeTableRecord {
  static constexpr int32_t kCapacity = 40;
  int32_t count;
  DisplayModeEntry entries[kCapacity];
};
extern DisplayModeTableRecord DisplayModeTable;

// Adds a mode while there is room: 1 to go on enumerating, 0 at 40 entries.
int AddDisplayMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel);
// Index of the first entry that matches all three values, or -1.
int FindDisplayMode(int16_t width, int16_t height, int16_t bits);

// The shell's display mode: 800x600x16 when the enumeration found it, else
// 640x480x16 (the fallback of a failed display start); the table index, or
// -1 when neither is there (the caller ends the program with its message).
int ChooseShellDisplayMode();

// Layout of the 16-bit screen surface, each group in the order blue, green,
// red. An 8-bit channel value v goes into the pixel as (v >> dropped) << shift.
struct ScreenPixelFormatRecord {
  uint8_t maximumBlue, maximumGreen, maximumRed;
  uint8_t droppedBlue, droppedGreen, droppedRed;
  uint8_t shiftBlue, shiftGreen, shiftRed;
};
extern ScreenPixelFormatRecord ScreenPixelFormat;

// What a surface reports of its pixels: the three channel masks.
struct SurfacePixelDescription {
  uint32_t redMask, greenMask, blueMask;
};

// Fills `out` from the surface's description: true, or false (out left as
// it was) when there is no description or a channel mask is 0 (not an RGB
// format).
bool ReadSurfacePixelFormat(const SurfacePixelDescription* surface, ScreenPixelFormatRecord* out);

// The program's graphics context and the two fonts StartDisplay loads.
GXC* ProgramGXContext();
extern GXFont* MainFont;
extern GXFont* MapFont;

// Lets the settings' device choice see the devices GX enumerates.
void InstallDisplayDeviceLister();

// Starts GX for a flight with the display settings, falling back to
// 640x480x16 with a device chosen anew: 1 when GX runs, 0 when it cannot be
// started.
int StartDisplay();
// Ends GX and frees the K7GX pool (what the flight end does).
void StopDisplay();
