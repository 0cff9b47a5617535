// Font records: the built-in font lives in the context, the game keeps its own.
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
