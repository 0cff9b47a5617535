// Font loading and text drawing.
//
// A font bitmap is an 8-bit BMP: the background index is the first stored
// pixel; the first pixel (top row first) of another index is the frame
// colour. Each glyph cell is a rectangle of frame-colour pixels; a cell's
// top-left corner is a frame pixel with frame pixels right of it and below
// it. Glyph codes follow the order in which the corners are met, reading
// rows top to bottom, from code 0.
#include "gx/GXFont.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXState.h"
#include "gx/GXTexture.h"

namespace {

// Pixel rows addressed top-down whatever the file's row order.
struct Cells {
  const GXImage& image;
  int Get(int r, int c) const {
    int row = image.bottomUp ? image.height - 1 - r : r;
    return image.pixels[size_t(row) * size_t(image.pitch) + size_t(c)];
  }
};

// 1 when a slot was taken, 0 for a cell without a right border, -1 for one
// without a bottom border.
int BuildGlyph(GXFont* font, GXGlyph* g, const Cells& px, int frame, int x0, int y0, float* cellHeight) {
  GXC* c = GXCurrent;
  int W = px.image.width, H = px.image.height;
  int x1 = x0;
  while (x1 < W && px.Get(y0, x1) != frame) ++x1;
  if (x1 >= W) return 0;
  int y1 = y0;
  while (y1 < H && px.Get(y1, x0) != frame) ++y1;
  if (y1 >= H) {
    GXReport("Invalid character in bmp file.");
    return -1;
  }
  float h = float(y1 - y0);
  if (*cellHeight == 0.0f) *cellHeight = h;
  if (h != *cellHeight) {
    GXReport("Warning! ASCII char of non-uniform height dropped from file.");
    g->uLeft = g->vTop = g->uRight = g->vBottom = g->x = g->y = 0.0f;
    return 1;
  }
  float sw = float(W) - c->texelBias, sh = float(H) - c->texelBias;
  g->width = g->drawWidth = float(x1 - x0);
  g->x = float(x0);
  g->y = float(y0);
  g->uLeft = (float(x0) + c->texelOffset) / sw;
  g->vTop = (float(y0) + c->texelOffset) / sh;
  g->uRight = (float(x1) + c->texelOffset) / sw;
  g->vBottom = (float(y1) + c->texelOffset) / sh;
  (void)font;
  return 1;
}

}  // namespace

int GXReadFontCells(GXFont* font, const void* data, int32_t size) {
  GXImage image{};
  int read = GXReadBMP(&image, data, size);
  if (read != GXBMPOk) {
    const char* stage = read == GXBMPBadFileHeader ? "BMP_BitmapFileHeader"
                        : read == GXBMPBadInfoHeader ? "BMP_BitmapInfoHeader"
                                                     : "BMP_BitmapPalette";
    GXReport("%s() failed on file '%s'.", stage, font->name);
    return 1;
  }
  Cells px{image};
  int W = image.width, H = image.height;
  int background = image.pixels[0];
  int frame = -1, startRow = 0, startCol = 0;
  for (int r = 0; r < H && frame < 0; ++r)
    for (int c = 0; c < W; ++c)
      if (px.Get(r, c) != background) {
        frame = px.Get(r, c);
        startRow = r;
        startCol = c;
        break;
      }
  float cellHeight = 0.0f;
  if (frame < 0) {
    GXReport("Can't find frame color!  Blank bmp file?  Can't build a font!");
  } else {
    int code = 0;
    int r = startRow, c = startCol;
    while (code < 256 && r < H) {
      // a. the next pixel that is not index 0
      while (r < H && px.Get(r, c) == 0) {
        if (++c >= W) {
          c = 0;
          ++r;
        }
      }
      if (r >= H) break;
      // b. a top-left corner from there to the end of the row
      bool corner = false;
      for (; c < W; ++c) {
        if (c + 1 < W && r + 1 < H && px.Get(r, c) == frame && px.Get(r, c + 1) == frame &&
            px.Get(r + 1, c) == frame) {
          corner = true;
          break;
        }
      }
      if (!corner) {
        c = 0;
        ++r;
        continue;
      }
      // c. the glyph of the cell interior
      if (BuildGlyph(font, &font->glyphs[code], px, frame, c + 1, r + 1, &cellHeight) == 1) ++code;
      ++c;
      if (c >= W) {
        c = 0;
        ++r;
      }
    }
  }
  font->height = font->cellHeight = cellHeight;
  return -1;
}

int GXLoadFont(GXFont* font, const char* name, float spacing, float rise, int formatClass, int flags) {
  GXC* c = GXCurrent;
  std::snprintf(font->name, sizeof font->name, "%s", name ? name : "");
  char file[280];
  std::snprintf(file, sizeof file, "%s.bmp", font->name);
  int32_t size = 0;
  void* data = c->loadFile ? c->loadFile(&size, file) : nullptr;
  if (!data) {
    GXReport("GXLoadFont() failed: Unable to find font file '%s'", file);
    return 1;
  }
  GXFont loaded;
  std::memset(&loaded, 0, sizeof loaded);
  std::memcpy(loaded.name, font->name, sizeof loaded.name);
  int result = GXReadFontCells(&loaded, data, size);
  c->freeFile(data);
  if (result != -1) return 1;  // the record keeps its name and nothing else changes
  *font = loaded;
  font->rise = rise;
  font->spacing = spacing;
  font->texture = GXLoadTexture(font->name, formatClass, flags);
  return -1;
}

// ---- metrics -------------------------------------------------------------------

float GXCharWidth(const GXFont* font, int character) {
  return font->glyphs[character & 255].width + font->spacing;
}

float GXTextWidth(const GXFont* font, const char* text) {
  float width = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
    width += font->glyphs[*p].width + font->spacing;
  return width;
}

float GXFontHeight(const GXFont* font) { return font->height; }

// ---- drawing -------------------------------------------------------------------

void GXBeginTextEx(GXFont* font, int blend, int filter) {
  GXC* c = GXCurrent;
  c->textMode = 1;
  c->currentFont = font;
  GXPushState();
  GXSetState(GXStateSubPixel, 1);
  GXSetState(GXStateMinFilter, filter);
  GXSetState(GXStateMagFilter, filter);
  GXSetState(GXStateBlendMode, blend);
  GXPushTexture(font ? font->texture : nullptr);
}

void GXBeginText(GXFont* font) { GXBeginTextEx(font, 1, 1); }

void GXEndText() {
  GXC* c = GXCurrent;
  GXPopState();
  c->textMode = 0;
  c->currentFont = nullptr;
  GXPopTexture();
}

void GXDrawText(uint32_t colour, const char* text, float x, float y) {
  GXC* c = GXCurrent;
  float position[4] = {x, y, 0.0f, c->nearZ >= 1.0f ? 1.0f / c->nearZ : 1.0f};
  GXDrawTextFont(position, colour, c->currentFont, text);
}

void GXDrawTextAt(const float position[4], uint32_t colour, const char* text) {
  GXDrawTextFont(position, colour, GXCurrent->currentFont, text);
}

enum { GXTextBatchCharacters = 8, GXTextHeader = 0x5200 };

static void FlushText(const GXVertex* v, int n, float left, float right, float top, float bottom) {
  if (n <= 0) return;
  const float* vp = GXCurrent->viewport;
  int inside = vp[0] <= left && vp[1] <= top && right <= vp[2] && bottom <= vp[3];
  GXDrawVertexBuffer(GXTextHeader, v, n, GXCurrent->quadIndices, n * 3 / 2, inside ? 0 : 1);
}

void GXDrawTextFont(const float position[4], uint32_t colour, const GXFont* font, const char* text) {
  GXC* c = GXCurrent;
  if (!font || !text) return;
  float bottom = position[1] - font->rise;
  float top = bottom - font->cellHeight;
  // The colour as the vertex pass leaves it: mapped through the gamma tables;
  // screen text carries no fog.
  uint32_t argb = (uint32_t(c->gammaAlpha[colour >> 24]) << 24) | (uint32_t(c->gammaRed[(colour >> 16) & 255]) << 16) |
                  (uint32_t(c->gammaGreen[(colour >> 8) & 255]) << 8) | c->gammaBlue[colour & 255];
  uint32_t fog = c->fogFactorInAlpha ? 0xFF000000u : 0u;
  GXVertex batch[GXTextBatchCharacters * 4];
  int n = 0;
  float px = position[0], batchLeft = px;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const GXGlyph& g = font->glyphs[*p];
    GXVertex* q = batch + n;
    const float xs[4] = {px, px + g.drawWidth, px, px + g.drawWidth};
    const float ys[4] = {top, bottom, bottom, top};
    const float us[4] = {g.uLeft, g.uRight, g.uLeft, g.uRight};
    const float vs[4] = {g.vTop, g.vBottom, g.vBottom, g.vTop};
    for (int k = 0; k < 4; ++k) q[k] = GXVertex{xs[k], ys[k], position[2], position[3], argb, fog, us[k], vs[k]};
    n += 4;
    px += std::nearbyint(g.drawWidth + font->spacing);
    if (n == GXTextBatchCharacters * 4) {
      FlushText(batch, n, batchLeft, px, top, bottom);
      n = 0;
      batchLeft = px;
    }
  }
  FlushText(batch, n, batchLeft, px, top, bottom);
}
