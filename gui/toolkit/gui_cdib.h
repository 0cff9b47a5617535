// Skin bitmaps: a BMP image with named regions (from its ".RGN" file), kept
// as a memory bitmap or as a 16-bit surface, with an optional transparency
// mask (white image pixels are transparent), drawn whole or by region into
// device contexts and surfaces, copied, stretched or tiled; nine-part frames
// and three-part bars; and, in flight, the same parts drawn through GX from
// the "3d" texture twin of the skin. The skin cache shares them by name.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi/gdi.h"

namespace dd {
class Surface;
}

enum : uint32_t {
  GUICDIB_SURFACE = 0x1,
  GUICDIB_CURSOR = 0x2,
  GUICDIB_INFLIGHT = 0x4,
  GUICDIB_ALTKEY = 0x8,
  GUICDIB_MASK = 0x10,
};
enum : uint32_t {
  GUIBLIT_STRETCH = 0x1,
  GUIBLIT_TILE = 0x2,
  GUIBLIT_NOMASK = 0x4,
  GUIBLIT_WHITE = 0x8,
  GUIBLIT_INVERT = 0x10,
  GUIBLIT_ELLIPSE = 0x20,
};

extern const char* const GUIStateImages[6];
extern const char* const GUIFrameParts[4][9];
extern const char* const GUIBarParts[2][3];

// Case-insensitive order of names.
struct GUINameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// The region file ("<base>.RGN"), little-endian:
//   0  count (uint32)
//   4 + 40 i  record: name (4 chars, NUL-padded), reserved, x0, y0, x1, y1,
//             x2, y2, x3, y3 (int32 each); the region is (x0, y0, x2, y2)
// Reads regions from file data into the map (the first of equal names
// wins); false when the data is too short for its count (the records that
// fit are kept).
bool GUIParseRegions(const uint8_t* data, size_t size, std::map<std::string, gdi::Rect, GUINameLess>* out);

class GUICdib {
 public:
  GUICdib() = default;
  GUICdib(const char* fileName, uint32_t flags);
  GUICdib(int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel);
  ~GUICdib();
  GUICdib(const GUICdib&) = delete;
  GUICdib& operator=(const GUICdib&) = delete;

  int32_t Load(const char* fileName, uint32_t flags);
  // Loads from BMP file data already in memory (the resource layer's bytes).
  int32_t LoadFromData(const char* fileName, const uint8_t* data, size_t size, uint32_t flags);
  int32_t CreateBlank(int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel);
  int32_t LoadRegions(const char* fileName);
  int32_t FindRegion(const char* name, gdi::Rect* out) const;
  int32_t BuildMask(const gdi::BmpImage& image);
  int32_t GetPixel(gdi::COLORREF* out, int32_t x, int32_t y, int32_t fromMask) const;
  int32_t BlitToDC(gdi::DC* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const gdi::Rect* source,
                   uint32_t flags);
  int32_t BlitToSurface(dd::Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const gdi::Rect* source,
                        uint32_t flags, const gdi::Region* clip);
  // Moves the picture of a surface bitmap within itself: 1 when moved, 0
  // without a surface, when it is lost, or when nothing would stay inside.
  int32_t ScrollSurface(int32_t dx, int32_t dy);
  int32_t DrawState(gdi::DC* dc, const gdi::Rect& rect, int32_t state, uint32_t flags);
  int32_t DrawSelection(gdi::DC* dc, const gdi::Rect& rect, int32_t n, uint32_t flags);
  int32_t DrawFrame(gdi::DC* dc, const gdi::Rect& rect, int32_t row, uint32_t flags);
  int32_t DrawBar(gdi::DC* dc, const gdi::Rect& rect, int32_t orientation, uint32_t flags);
  // A framed face of a button, panel or box: the nine-part frame of the row
  // (1 normal, 2 highlighted, 3 disabled; above 3 counts as 0) when the skin
  // has more than 7 regions, else the whole bitmap at the rect's corner.
  int32_t DrawPanelFrame(gdi::DC* dc, const gdi::Rect& rect, int32_t row, uint32_t flags);
  int32_t FrameInnerRect(gdi::Rect* rect, int32_t row) const;
  int32_t BarInnerRect(gdi::Rect* rect, int32_t orientation) const;
  // In flight, through GX (rectangles in GUI units).
  int32_t DrawQuad(const float rect[4], const gdi::Rect* source, float z);
  int32_t DrawStateQuad(const float rect[4], int32_t state);
  int32_t DrawSelectionQuad(const float rect[4], int32_t n);
  int32_t DrawFrameQuad(const float rect[4], int32_t row);
  int32_t DrawBarQuad(const float rect[4], int32_t orientation);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return bits_; }
  size_t RegionCount() const { return regions.size(); }
  const char* SelectionRegion(int32_t n) const;

  char name[40] = {};
  char name3d[40] = {};
  dd::Surface* surface = nullptr;
  std::unique_ptr<gdi::Bitmap> dib;
  std::unique_ptr<gdi::Bitmap> mask;
  std::map<std::string, gdi::Rect, GUINameLess> regions;
  int32_t refCount = 0;

 private:
  void Clear();
  const gdi::Rect* Part(const char* name) const;
  int32_t width_ = 0, height_ = 0, bits_ = 0;
};

// The skin cache (open from GUIOpen to GUIClose).
int GUISkinCacheInit();
int GUISkinCacheShutdown();
GUICdib* GUIAcquireSkin(const char* fileName, uint32_t flags);
int GUIReleaseSkin(GUICdib* bitmap);
size_t GUISkinCacheSize();

// The GX operations the in-flight drawing uses, so a flight's calls can be
// followed; they start as the GX functions.
struct GUIGXOpsRecord {
  void* (*pushTextureByName)(const char* name, int formatClass, int flags);
  void (*drawVertexBuffer)(int32_t header, const void* vertices, int count, const int16_t* indices, int indexCount);
  void (*popTexture)();
  void (*fillRect)(int x0, int y0, int x1, int y1, uint32_t colour);
  void (*drawText)(void* font, uint32_t colour, const char* text, float x, float y);
  // The overlay pass around the windows: scene, projection and render states.
  void (*beginOverlay)(int width, int height, float fieldOfViewRadians);
  void (*endOverlay)(int endFrame);
};
extern GUIGXOpsRecord GUIGXOps;
void GUIResetGXOps();
// The renderer's size and texel conventions, read from the GX context.
float GUIGXTexelOffset();

class GUIWindow;
// Paints a window that is only a picture or a framed area: the skin as a
// nine-part frame when it has at least 8 regions, else the whole image.
int32_t GUISkinProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
