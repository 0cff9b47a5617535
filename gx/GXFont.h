// Bitmap fonts: one 8-bit BMP holding a grid of glyph cells outlined in a
// frame colour, loaded as a texture, and text drawn with them as one
// textured screen quad per character.
#pragma once
#include <cstdint>

struct GXTexture;

struct GXGlyph {
  float width, drawWidth;
  float uLeft, vTop, uRight, vBottom;
  float x, y;
};

struct GXFont {
  char name[260];
  float height;
  float cellHeight;
  float rise;
  float spacing;
  GXTexture* texture;
  GXGlyph glyphs[256];
};

// -1 on success, 1 on failure.
int GXLoadFont(GXFont* font, const char* name, float spacing, float rise, int formatClass, int flags);
// Finds the glyph cells of an 8-bit BMP already in memory (no texture);
// -1 on success, 1 when the file is not a usable BMP.
int GXReadFontCells(GXFont* font, const void* data, int32_t size);

void GXBeginText(GXFont* font);
void GXBeginTextEx(GXFont* font, int blend, int filter);
void GXEndText();
void GXDrawText(uint32_t colour, const char* text, float x, float y);
void GXDrawTextAt(const float position[4], uint32_t colour, const char* text);
void GXDrawTextFont(const float position[4], uint32_t colour, const GXFont* font, const char* text);
float GXTextWidth(const GXFont* font, const char* text);
float GXCharWidth(const GXFont* font, int character);
float GXFontHeight(const GXFont* font);
