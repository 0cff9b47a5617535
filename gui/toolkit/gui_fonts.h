// The GUI's seven fonts (index 0..6) in the front end, made through the
// small GDI from the font files the program ships, and the three GX fonts
// in flight, chosen by the renderer's width; text measuring in GUI units.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

struct GXFont;

struct GUIFontSpec {
  const char* face;
  int32_t height, weight;
};
extern const GUIFontSpec GUIFontSpecs[7];
extern const char* const GUIFontFiles[7];
extern int32_t GUIFontHeights[7];
extern GXFont GUIGXFontMain, GUIGXFontSmall, GUIGXFontSpartan;

int GUILoadFonts();
int GUIUnloadFonts();
// Measures the line heights on a device context of the GUI surface.
void GUIMeasureFonts();
int32_t GUIGetFontHeight(int32_t index);
int32_t GUIGetTextWidth(int32_t index, const char* text);
gdi::Font* GUIGetFont(int32_t index);
// The GX font names for a renderer width: main, small and Spartan.
void GUIGXFontNames(int32_t rendererWidth, const char** main, const char** small, const char** spartan);
// The GX font record for a font index.
GXFont* GUIGXFontFor(int32_t index);
