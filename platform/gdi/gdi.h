// A small GDI: device contexts on 16-bit surfaces and on memory bitmaps,
// with a window origin and a clip region; rectangle regions; solid fills,
// frames, inversion, ellipses and polylines; copies and stretches with the
// raster operations the skins use (SRCCOPY, SRCAND, SRCPAINT); and text
// through FreeType with face names mapped onto the fonts we ship.
//
// Colours are COLORREF values 0x00BBGGRR. Coordinates given to drawing calls
// are logical: the device point is the logical point plus the origin. The
// clip region is in device coordinates.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dd {
class Surface;
}

namespace gdi {

using COLORREF = uint32_t;

struct Rect {
  int32_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};
struct Point {
  int32_t x, y;
};
struct Size {
  int32_t cx, cy;
};

Rect Intersect(const Rect& a, const Rect& b);

// A set of disjoint rectangles.
class Region {
 public:
  Region() = default;
  explicit Region(const Rect& rect);
  bool Empty() const { return rects_.empty(); }
  Rect Box() const;  // (0, 0, 0, 0) when empty
  bool Touches(const Rect& rect) const;
  bool EqualsRect(const Rect& rect) const;
  bool Contains(int32_t x, int32_t y) const;
  void Union(const Rect& rect);
  void Union(const Region& other);
  void Intersect(const Rect& rect);
  void Intersect(const Region& other);
  void Subtract(const Rect& rect);
  void Subtract(const Region& other);
  void Offset(int32_t dx, int32_t dy);
  int64_t Area() const;
  const std::vector<Rect>& Rects() const { return rects_; }

 private:
  std::vector<Rect> rects_;
};

// A memory bitmap, rows top-down. Colour bitmaps hold COLORREF values;
// 1-bit masks hold 0 (black) or 0xFFFFFF (white).
struct Bitmap {
  int32_t width = 0, height = 0, bitsPerPixel = 24;
  std::vector<COLORREF> pixels;
};
std::unique_ptr<Bitmap> CreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, COLORREF fill = 0);

// A Windows BMP file image, checked: the headers are present, the pixel data
// lies inside the file for the stated size and depth (1, 4, 8, 24 or 32 bits,
// uncompressed), and the size is at most 16384 x 16384.
//   0  14-byte file header: "BM", size, reserved, offset of the pixels (byte 10)
//   14 40-byte (or longer) information header: size, width, height (negative:
//      top-down), planes, bits per pixel, compression, ..., colours used
//   14 + header size: the palette of up to 2^bits entries (blue, green, red, 0)
//   offset: rows, each padded to 4 bytes
struct BmpImage {
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  bool topDown = false;
  uint32_t dataOffset = 0;
  size_t rowBytes = 0;
  const uint8_t* bits = nullptr;  // the first stored row
  std::vector<COLORREF> palette;
  // The pixel of image row y (0 = top) as a COLORREF.
  COLORREF Pixel(int32_t x, int32_t y) const;
  const uint8_t* Row(int32_t y) const;  // stored row of image row y (0 = top)
};
// 0 on success, else the reason (for messages): 1 too short, 2 not a BMP,
// 3 bad header, 4 unsupported depth or compression, 5 too large, 6 pixels
// outside the file.
int ParseBmp(const uint8_t* data, size_t size, BmpImage* out);
// A colour bitmap of the image (8 bits and fewer through the palette).
std::unique_ptr<Bitmap> BitmapFromBmp(const BmpImage& image);

class Font;

enum : uint32_t { SRCCOPY = 0x00CC0020, SRCAND = 0x008800C6, SRCPAINT = 0x00EE0086, DSTINVERT = 0x00550009 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : uint32_t {
  DT_LEFT = 0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};

// A device context on a surface (16 or 32 bits) or on a memory bitmap.
class DC {
 public:
  static std::unique_ptr<DC> ForSurface(dd::Surface* surface);  // null for a lost or unusable surface
  static std::unique_ptr<DC> ForBitmap(Bitmap* bitmap);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  Point origin{0, 0};
  void SetClip(const Region* region);  // null: no clip
  const Region* Clip() const { return hasClip_ ? &clip_ : nullptr; }
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  Font* font = nullptr;

  // Device-coordinate pixel access (no origin, no clip).
  COLORREF GetDevicePixel(int32_t x, int32_t y) const;
  uint32_t RawOf(COLORREF colour) const;
  uint32_t ReadRaw(int32_t x, int32_t y) const;
  void WriteRaw(int32_t x, int32_t y, uint32_t raw);
  // The parts of a device rectangle inside the surface and the clip.
  std::vector<Rect> Visible(const Rect& device) const;
  dd::Surface* SurfaceOf() const { return surface_; }
  Bitmap* BitmapOf() const { return bitmap_; }

 private:
  DC() = default;
  dd::Surface* surface_ = nullptr;
  Bitmap* bitmap_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  bool hasClip_ = false;
  Region clip_;
};

// Logical-coordinate operations. Each returns 1 when it drew, 0 otherwise.
int FillRect(DC* dc, const Rect& rect, COLORREF colour);
int FrameRect(DC* dc, const Rect& rect, COLORREF colour);  // one pixel wide
int InvertRect(DC* dc, const Rect& rect);
// The ellipse inscribed in rect, filled or inverted.
int FillEllipse(DC* dc, const Rect& rect, COLORREF colour);
int InvertEllipse(DC* dc, const Rect& rect);
// CLR_INVALID (0xFFFFFFFF) outside the device or the clip.
COLORREF GetPixel(const DC* dc, int32_t x, int32_t y);
struct Pen {
  COLORREF colour = 0;
  int32_t width = 1;
};
int Polyline(DC* dc, const Point* points, int count, const Pen& pen);
// Copies with a raster operation; StretchBlt scales by nearest pixel. A
// negative or zero size draws nothing.
int BitBlt(DC* dst, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy, uint32_t rop);
int StretchBlt(DC* dst, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy,
               int32_t sw, int32_t sh, uint32_t rop);

// Fonts. AddFontResource registers a TrueType file (its family name then
// resolves to it) and returns the number of faces added (0 on failure).
int AddFontResource(const char* path);
int RemoveFontResource(const char* path);
// A font by face name: a registered family first, else the face name's
// alias among the fonts we ship, else the default sans face. height < 0 is
// the character height in pixels, > 0 the cell height, 0 a default of 16.
Font* CreateFont(int32_t height, int32_t weight, bool italic, const char* face);
void DeleteFont(Font* font);
// The file a face name resolves to (for tests and messages).
std::string FontFileFor(const char* face, int32_t weight, bool italic);
const std::string& FontFileOf(const Font* font);

struct TextMetrics {
  int32_t height, ascent, descent, externalLeading, averageWidth;
};
int GetTextMetrics(const DC* dc, TextMetrics* out);
int GetTextMetrics(const Font* font, TextMetrics* out);
Size GetTextExtent(const Font* font, const char* text, int32_t length = -1);
// The x position after each character (as GetTextExtentExPoint gives).
std::vector<int32_t> GetCharacterExtents(const Font* font, const char* text, int32_t length = -1);
int TextOut(DC* dc, int32_t x, int32_t y, const char* text, int32_t length = -1);
// Draws the text in the rectangle with the format bits; returns the height
// of the text (0 on failure). DT_CALCRECT only measures: rect gets the size.
int DrawText(DC* dc, const char* text, int32_t length, Rect* rect, uint32_t format);

}  // namespace gdi
