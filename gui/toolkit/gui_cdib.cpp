// Skin bitmaps: loading, regions, masks and drawing through the small GDI
// and onto surfaces.
#include "gui/toolkit/gui_cdib.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "core/resources/resource_manager.h"
#include "gui/shell/shell_display.h"
#include "platform/ddraw/surface_ops.h"

// Turns BMP data into skins and paints them whole or by named region, at their own size, stretched
// or tiled. Loading parses the image, optionally derives a mask, keeps the pixels in a memory
// bitmap or a surface, and then reads the rectangles that name its parts. The calls that draw
// states, selections, frames and bars look up those rectangles and end in BlitToDC. BlitToSurface
// copies directly when there is a surface and no mask; otherwise it wraps the target in a device
// context and hands over to BlitToDC. Bitmaps loaded for flight hold no pixels here, so these
// blits return 0 for them.
const char* const GUIStateImages[6] = {"NORM", "SEL", "DIS", "CHCK", "SLCK", "DSCK"};
// DrawFrame and FrameInnerRect rely on this column order: four edges, four corners, then the fill.
// Row 0 also stands in for parts that a skin lacks in the other rows.
const char* const GUIFrameParts[4][9] = {
    {"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
    {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"},
    {"LEF2", "RGT2", "TOP2", "BTM2", "TL2", "TR2", "BL2", "BR2", "FIL2"},
    {"LEF3", "RGT3", "TOP3", "BTM3", "TL3", "TR3", "BL3", "BR3", "FIL3"},
};
// The first index is the orientation, 0 for vertical and 1 for horizontal; each row holds the
// start cap, the repeated fill and the end cap.
const char* const GUIBarParts[2][3] = {{"MINV", "FILV", "MAXV"}, {"MINH", "FILH", "MAXH"}};

// Names that differ only in case are one key, so a region stored as "Sel1" is found by "SEL1" and
// cannot be added twice.
bool GUINameLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

constexpr int32_t kRegionLimit = 32768;

// Reads little-endian bytes at any alignment. Widening before the shift keeps a top byte of 0x80
// or more from overflowing a signed int.
int32_t I32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// "dir\\name.bmp" -> "name"
std::string BaseName(const char* file) {
  std::string s = file;
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

// The file name with its extension replaced by ".RGN".
std::string RegionFileName(const char* file) {
  std::string s = file;
  const size_t slash = s.find_last_of("/\\");
  const size_t dot = s.find_last_of('.');
  // A dot counts as an extension only after the last slash: "ui.v2/button" becomes
  // "ui.v2/button.RGN", not "ui.RGN".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s = s.substr(0, dot);
  return s + ".RGN";
}

bool ResourceExists(const std::string& name) {
  ResourceQuery q{};
  const size_t n = std::min(name.size(), sizeof q.name - 1);
  for (size_t i = 0; i < n; ++i) q.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  return FindResourceItem(&q) != nullptr;
}

// Returns null without a display or when creation fails. The caller owns the surface and must
// Release it, as Clear does.
dd::Surface* MakeSystemSurface(int32_t w, int32_t h) {
  dd::Display* display = FrontEndDisplay.display;
  if (!display) return nullptr;
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsSystemMemory;
  d.width = w;
  d.height = h;
  dd::Surface* s = nullptr;
  if (display->CreateSurface(d, &s) != dd::ResultOk) return nullptr;
  return s;
}

}  // namespace

bool GUIParseRegions(const uint8_t* data, size_t size, std::map<std::string, gdi::Rect, GUINameLess>* out) {
  if (!data || size < 4 || !out) return false;
  const uint32_t count = uint32_t(I32(data));
  const size_t fit = (size - 4) / 40;
  // Only whole records that fit are read. With a count of 3 and 84 bytes, (84 - 4) / 40 leaves
  // room for 2, so two regions are stored and the result is false.
  const size_t n = std::min<size_t>(count, fit);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = data + 4 + i * 40;
    char name[5] = {};
    std::memcpy(name, r, 4);
    // Coordinates from the file are kept to the largest image size, so the
    // sizes and offsets computed from them cannot overflow.
    auto coord = [&](int at) { return std::clamp(I32(r + at), -kRegionLimit, kRegionLimit); };
    const gdi::Rect rect{coord(8), coord(12), coord(24), coord(28)};
    out->emplace(std::string(name), rect);  // the first of equal names stays
  }
  return n == count;
}

GUICdib::GUICdib(const char* fileName, uint32_t flags) { Load(fileName, flags); }
GUICdib::GUICdib(int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel) {
  CreateBlank(width, height, flags, bitsPerPixel);
}
GUICdib::~GUICdib() { Clear(); }

// The surface is reference-counted and needs an explicit Release, while the bitmaps free
// themselves. refCount is left alone, so holders of the object keep their count across a reload.
void GUICdib::Clear() {
  mask.reset();
  if (surface) surface->Release();
  surface = nullptr;
  dib.reset();
  width_ = height_ = bits_ = 0;
  name[0] = 0;
  name3d[0] = 0;
  regions.clear();
}

int32_t GUICdib::Load(const char* fileName, uint32_t flags) {
  Clear();
  if (!fileName || !fileName[0]) return 0;
  ResourceHandle handle;
  if (!handle.Open(nullptr, fileName, 1)) return 0;
  const int32_t ok = LoadFromData(fileName, static_cast<const uint8_t*>(handle.data), size_t(handle.size), flags);
  if (!ok) return 0;
  // This and LoadRegions must follow LoadFromData, which clears name3d and regions when it starts.
  // An empty name3d means that no such resource was found.
  if (ResourceExists(std::string("3d") + fileName)) {
    const std::string n = "3d" + BaseName(fileName);
    std::strncpy(name3d, n.c_str(), sizeof name3d - 1);
  }
  // A missing region file is no error: the skin then has no named parts but can still be drawn
  // whole.
  LoadRegions(fileName);
  return 1;
}

int32_t GUICdib::LoadFromData(const char* fileName, const uint8_t* data, size_t size, uint32_t flags) {
  Clear();
  gdi::BmpImage image;
  if (!fileName || gdi::ParseBmp(data, size, &image) != 0) return 0;
  // At most 39 characters are copied, and the last byte keeps its initial zero, so the name stays
  // terminated.
  std::strncpy(name, fileName, sizeof name - 1);
  // Done before the in-flight exit, so that those bitmaps can still answer mask queries in
  // GetPixel.
  if (flags & GUICDIB_MASK) BuildMask(image);
  width_ = image.width;
  height_ = image.height;
  bits_ = image.bitsPerPixel;
  if (flags & GUICDIB_INFLIGHT) return 1;
  dib = gdi::BitmapFromBmp(image);
  if (!dib) return 0;
  if (flags & GUICDIB_SURFACE) {
    // Moves the pixels onto a surface through a temporary bitmap. BlitToSurface still reads from
    // dib, as surface is null at this point, and GUIBLIT_NOMASK copies each pixel unchanged,
    // including those in the key colour. If either step fails, dib stays and the load still
    // succeeds.
    GUICdib blank;
    if (blank.CreateBlank(width_, height_, flags & ~GUICDIB_INFLIGHT, bits_) &&
        BlitToSurface(blank.surface, 0, 0, width_, height_, nullptr, GUIBLIT_NOMASK, nullptr)) {
      surface = blank.surface;
      // Ownership has moved to this object; without the null, the destructor of blank would
      // release the surface as well.
      blank.surface = nullptr;
      dib.reset();
    }
  }
  return 1;
}

int32_t GUICdib::CreateBlank(int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel) {
  Clear();
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  // In flight the size is recorded but nothing is created, hence the 0.
  if (flags & GUICDIB_INFLIGHT) return 0;
  if (flags & GUICDIB_SURFACE) {
    surface = MakeSystemSurface(width, height);
    if (!surface) return 0;
    // The key is converted to the surface's pixel format because it is compared with stored
    // pixels. Both ends of the range are equal, so exactly one colour is transparent: magenta with
    // GUICDIB_ALTKEY, otherwise white.
    const uint32_t key = dd::ColourToPixel(surface, (flags & GUICDIB_ALTKEY) ? 0xFF00FF : 0xFFFFFF);
    const dd::ColourKey k{key, key};
    surface->SetColourKey(&k);
    return 1;
  }
  dib = gdi::CreateBitmap(width, height, bitsPerPixel);
  return dib ? 1 : 0;
}

// Adds to the regions already present, whose names keep their rectangles. The result is 1 once the
// file opens, even if it holds fewer records than it claims.
int32_t GUICdib::LoadRegions(const char* fileName) {
  if (!fileName || !fileName[0]) return 0;
  ResourceHandle handle;
  if (!handle.Open(nullptr, RegionFileName(fileName).c_str(), 0)) return 0;
  GUIParseRegions(static_cast<const uint8_t*>(handle.data), size_t(handle.size), &regions);
  return 1;
}

int32_t GUICdib::FindRegion(const char* regionName, gdi::Rect* out) const {
  if (out) *out = {0, 0, 0, 0};
  if (!regionName || regions.empty()) return 0;
  auto it = regions.find(regionName);
  if (it == regions.end()) return 0;
  if (out) *out = it->second;
  return 1;
}

// The pointer leads into the map and is valid until regions is cleared, which any new load does.
const gdi::Rect* GUICdib::Part(const char* regionName) const {
  if (!regionName) return nullptr;
  auto it = regions.find(regionName);
  return it == regions.end() ? nullptr : &it->second;
}

// Sets white pixels to 0 and leaves the others at 0xFFFFFF, as the two-step copy in BlitToDC
// needs. An image without white gets no mask, which keeps the direct route in BlitToSurface open
// to it.
int32_t GUICdib::BuildMask(const gdi::BmpImage& image) {
  if (image.bitsPerPixel != 24) return 0;
  if (mask) return 1;
  auto m = gdi::CreateBitmap(image.width, image.height, 1, 0xFFFFFF);
  if (!m) return 0;
  bool any = false;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = row + size_t(x) * 3;
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) {
        m->pixels[size_t(y) * image.width + x] = 0;
        any = true;
      }
    }
  }
  if (any) mask = std::move(m);
  return any ? 1 : 0;
}

// A mask query gives 0 for a transparent pixel and 0xFFFFFF for a solid one. An in-flight bitmap
// has a size but no pixels, so a colour query on it returns 0.
int32_t GUICdib::GetPixel(gdi::COLORREF* out, int32_t x, int32_t y, int32_t fromMask) const {
  if (!out || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (fromMask) {
    if (!mask) return 0;
    *out = mask->pixels[size_t(y) * mask->width + x];
    return 1;
  }
  if (surface) {
    *out = dd::PixelToColour(surface, dd::ReadPixel(surface, x, y));
    return 1;
  }
  if (!dib) return 0;
  *out = dib->pixels[size_t(y) * dib->width + x];
  return 1;
}

// A null source means the whole image. Without GUIBLIT_STRETCH or GUIBLIT_TILE the picture keeps
// its own size at (x0, y0), and x1 and y1 affect only the white or inverted backdrop.
int32_t GUICdib::BlitToDC(gdi::DC* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const gdi::Rect* source,
                          uint32_t flags) {
  if (!dc || (!dib && !surface)) return 0;
  const gdi::Rect s = source ? *source : gdi::Rect{0, 0, width_, height_};
  if (s.Empty()) return 0;
  const gdi::Rect d{x0, y0, x1, y1};
  std::unique_ptr<gdi::DC> image = dib ? gdi::DC::ForBitmap(dib.get()) : gdi::DC::ForSurface(surface);
  if (!image) return 0;
  std::unique_ptr<gdi::DC> maskDC = (mask && !(flags & GUIBLIT_NOMASK)) ? gdi::DC::ForBitmap(mask.get()) : nullptr;
  // The backdrop goes down first, so it shows through the transparent pixels of the image drawn
  // over it.
  if (flags & GUIBLIT_WHITE) {
    (flags & GUIBLIT_ELLIPSE) ? gdi::FillEllipse(dc, d, 0xFFFFFF) : gdi::FillRect(dc, d, 0xFFFFFF);
  } else if (flags & GUIBLIT_INVERT) {
    (flags & GUIBLIT_ELLIPSE) ? gdi::InvertEllipse(dc, d) : gdi::InvertRect(dc, d);
  }
  auto copy = [&](int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    if (maskDC) {
      // The order matters. OR with the mask turns the solid area white and leaves the rest alone;
      // AND with the image then puts its pixels on the white, while its own white pixels keep the
      // background. For 0x123456 under a transparent pixel: 0x123456 | 0, then & 0xFFFFFF, is
      // still 0x123456.
      gdi::StretchBlt(dc, dx, dy, dw, dh, maskDC.get(), sx, sy, sw, sh, gdi::SRCPAINT);
      return gdi::StretchBlt(dc, dx, dy, dw, dh, image.get(), sx, sy, sw, sh, gdi::SRCAND);
    }
    return gdi::StretchBlt(dc, dx, dy, dw, dh, image.get(), sx, sy, sw, sh, gdi::SRCCOPY);
  };
  if (flags & GUIBLIT_STRETCH) return copy(d.left, d.top, d.Width(), d.Height(), s.left, s.top, s.Width(), s.Height());
  if (flags & GUIBLIT_TILE) {
    if (d.Empty()) return 0;
    // The earlier empty test on s ensures that both loops advance. The last tiles are cut, not
    // scaled: a 30-wide tile across 100 units is drawn 30, 30, 30 and 10 wide.
    for (int32_t y = d.top; y < d.bottom; y += s.Height())
      for (int32_t x = d.left; x < d.right; x += s.Width()) {
        const int32_t w = std::min(s.Width(), d.right - x), h = std::min(s.Height(), d.bottom - y);
        copy(x, y, w, h, s.left, s.top, w, h);
      }
    return 1;
  }
  return copy(d.left, d.top, s.Width(), s.Height(), s.left, s.top, s.Width(), s.Height());
}

int32_t GUICdib::BlitToSurface(dd::Surface* dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               const gdi::Rect* source, uint32_t flags, const gdi::Region* clip) {
  if (!dst || (!dib && !surface)) return 0;
  gdi::Rect d{x0, y0, x1, y1};
  if (d.Empty() || dst->IsLost() != dd::ResultOk) return 0;
  // The surface copy cannot apply a mask, so masked bitmaps take the device context route below.
  // Here transparency comes from the colour key, which GUIBLIT_NOMASK turns off.
  if (surface && !mask) {
    gdi::Rect s = source ? *source : gdi::Rect{0, 0, width_, height_};
    if (s.Empty()) return 0;
    // Pieces of the destination that may be written: inside the surface and the clip.
    gdi::Region area(gdi::Intersect(d, {0, 0, dst->Desc().width, dst->Desc().height}));
    if (clip) area.Intersect(*clip);
    if (area.Empty()) return 0;
    const uint32_t key = (flags & GUIBLIT_NOMASK) ? dd::BltFastNoColourKey : dd::BltFastSourceColourKey;
    if (flags & GUIBLIT_WHITE)
      for (const gdi::Rect& r : area.Rects()) {
        const dd::Rect fr{r.left, r.top, r.right, r.bottom};
        dd::FillSurface(dst, &fr, dd::ColourToPixel(dst, 0xFFFFFF));
      }
    if (flags & GUIBLIT_STRETCH) {
      const dd::Rect dr{d.left, d.top, d.right, d.bottom}, sr{s.left, s.top, s.right, s.bottom};
      return dst->Blt(&dr, surface, &sr, dd::BltWait | (key ? uint32_t(dd::BltKeySource) : 0u), 0) == dd::ResultOk;
    }
    // One source rectangle placed at (x, y), cut to the writable pieces.
    auto place = [&](int32_t x, int32_t y, const gdi::Rect& src) {
      for (const gdi::Rect& r : area.Rects()) {
        const gdi::Rect piece = gdi::Intersect(r, {x, y, x + src.Width(), y + src.Height()});
        if (piece.Empty()) continue;
        // Shifts the source by the part that was cut away. With x = 10, src.left = 5 and a piece
        // starting at 12, reading starts at 5 + 12 - 10 = 7.
        const dd::Rect from{src.left + piece.left - x, src.top + piece.top - y, src.left + piece.right - x,
                            src.top + piece.bottom - y};
        dd::BltFast(dst, piece.left, piece.top, surface, &from, key | dd::BltFastWait);
      }
    };
    if (flags & GUIBLIT_TILE) {
      for (int32_t y = d.top; y < d.bottom; y += s.Height())
        for (int32_t x = d.left; x < d.right; x += s.Width())
          place(x, y, {s.left, s.top, s.left + std::min(s.Width(), d.right - x), s.top + std::min(s.Height(), d.bottom - y)});
    } else {
      place(d.left, d.top, {s.left, s.top, s.left + std::min(s.Width(), d.Width()), s.top + std::min(s.Height(), d.Height())});
    }
    return 1;
  }
  std::unique_ptr<gdi::DC> dc = gdi::DC::ForSurface(dst);
  if (!dc) return 0;
  dc->SetClip(clip);
  return BlitToDC(dc.get(), x0, y0, x1, y1, source, flags);
}

int32_t GUICdib::ScrollSurface(int32_t dx, int32_t dy) {
  if (!surface || surface->IsLost() != dd::ResultOk) return 0;
  const int32_t w = width_ - std::abs(dx), h = height_ - std::abs(dy);
  if (w <= 0 || h <= 0) return 0;
  // On a width of 100, dx = 10 moves columns 0 to 89 so that they start at 10, and dx = -10 moves
  // columns 10 to 99 so that they start at 0. The strip left behind is not cleared, so the caller
  // has to redraw it.
  const dd::Rect from{std::max(0, -dx), std::max(0, -dy), std::max(0, -dx) + w, std::max(0, -dy) + h};
  return dd::BltFast(surface, std::max(0, dx), std::max(0, dy), surface, &from, dd::BltFastWait) == dd::ResultOk;
}

int32_t GUICdib::DrawState(gdi::DC* dc, const gdi::Rect& rect, int32_t state, uint32_t flags) {
  if (regions.empty() || state < 0 || state > 5) return 0;
  const gdi::Rect* r = Part(GUIStateImages[state]);
  return r ? BlitToDC(dc, rect.left, rect.top, rect.right, rect.bottom, r, flags) : 0;
}

// Takes the first region the skin has: "SEL" with one hex digit ("DIS" for 0), then SEL1, then
// SEL. Only the low four bits of n count, so 10 gives SELA and 17 gives SEL1. The result may point
// to a shared static buffer that the next call overwrites.
const char* GUICdib::SelectionRegion(int32_t n) const {
  static char named[8];
  if (n != 0)
    std::snprintf(named, sizeof named, "SEL%1.1X", unsigned(n) & 0xF);
  else
    std::strcpy(named, "DIS");
  if (Part(named)) return named;
  if (Part("SEL1")) return "SEL1";
  if (Part("SEL")) return "SEL";
  return nullptr;
}

int32_t GUICdib::DrawSelection(gdi::DC* dc, const gdi::Rect& rect, int32_t n, uint32_t flags) {
  const char* part = SelectionRegion(n);
  return part ? BlitToDC(dc, rect.left, rect.top, rect.right, rect.bottom, Part(part), flags) : 0;
}

int32_t GUICdib::DrawFrame(gdi::DC* dc, const gdi::Rect& rect, int32_t row, uint32_t flags) {
  if (!dc) return 0;
  row = std::clamp(row, 0, 3);
  const gdi::Rect* p[9];
  for (int i = 0; i < 9; ++i) {
    p[i] = Part(GUIFrameParts[row][i]);
    if (!p[i]) p[i] = Part(GUIFrameParts[0][i]);
  }
  const int32_t L = p[0] ? p[0]->Width() : 0, R = p[1] ? p[1]->Width() : 0;
  const int32_t T = p[2] ? p[2]->Height() : 0, B = p[3] ? p[3]->Height() : 0;
  // Edge thickness comes from the edge parts, not the corners. In a rect from 0 to 100 with a left
  // edge of 6 and a right edge of 4, the middle runs from 6 to 96.
  const gdi::Rect in{rect.left + L, rect.top + T, rect.right - R, rect.bottom - B};
  auto tile = [&](const gdi::Rect* part, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (part && r > l && b > t) BlitToDC(dc, l, t, r, b, part, flags | GUIBLIT_TILE);
  };
  tile(p[8], in.left, in.top, in.right, in.bottom);
  tile(p[0], rect.left, in.top, in.left, in.bottom);
  tile(p[1], in.right, in.top, rect.right, in.bottom);
  tile(p[2], in.left, rect.top, in.right, in.top);
  tile(p[3], in.left, in.bottom, in.right, rect.bottom);
  auto corner = [&](const gdi::Rect* part, int32_t x, int32_t y) {
    if (part) BlitToDC(dc, x, y, x + part->Width(), y + part->Height(), part, flags);
  };
  // Corners come last, so they cover the tiled edges wherever they are larger than the edge
  // thickness.
  corner(p[4], rect.left, rect.top);
  if (p[5]) corner(p[5], rect.right - p[5]->Width(), rect.top);
  if (p[6]) corner(p[6], rect.left, rect.bottom - p[6]->Height());
  if (p[7]) corner(p[7], rect.right - p[7]->Width(), rect.bottom - p[7]->Height());
  return 1;
}

int32_t GUICdib::DrawPanelFrame(gdi::DC* dc, const gdi::Rect& rect, int32_t row, uint32_t flags) {
  // DrawFrame alone would clamp row 5 to 3; mapping it here makes it row 0 instead.
  if (regions.size() > 7) return DrawFrame(dc, rect, (row < 0 || row > 3) ? 0 : row, flags);
  return BlitToDC(dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, flags);
}

int32_t GUICdib::DrawBar(gdi::DC* dc, const gdi::Rect& rect, int32_t orientation, uint32_t flags) {
  if (!dc) return 0;
  const int o = orientation ? 1 : 0;
  const gdi::Rect* start = Part(GUIBarParts[o][0]);
  const gdi::Rect* fill = Part(GUIBarParts[o][1]);
  const gdi::Rect* end = Part(GUIBarParts[o][2]);
  gdi::Rect in = rect;
  // Leaves the stretch between the caps, over which the fill is tiled; the caps then keep their
  // own size at the top left and bottom right.
  BarInnerRect(&in, orientation);
  if (fill && !in.Empty()) BlitToDC(dc, in.left, in.top, in.right, in.bottom, fill, flags | GUIBLIT_TILE);
  if (start) BlitToDC(dc, rect.left, rect.top, rect.left + start->Width(), rect.top + start->Height(), start, flags);
  if (end) BlitToDC(dc, rect.right - end->Width(), rect.bottom - end->Height(), rect.right, rect.bottom, end, flags);
  return 1;
}

// Shrinks rect by the edges DrawFrame would draw, with the same fallback to row 0, so that
// contents clear the frame. With fewer than 9 regions rect stays as it was and the result is 0.
int32_t GUICdib::FrameInnerRect(gdi::Rect* rect, int32_t row) const {
  if (!rect || regions.size() < 9) return 0;
  row = std::clamp(row, 0, 3);
  auto part = [&](int i) {
    const gdi::Rect* p = Part(GUIFrameParts[row][i]);
    return p ? p : Part(GUIFrameParts[0][i]);
  };
  const gdi::Rect *l = part(0), *r = part(1), *t = part(2), *b = part(3);
  rect->left += l ? l->Width() : 0;
  rect->right -= r ? r->Width() : 0;
  rect->top += t ? t->Height() : 0;
  rect->bottom -= b ? b->Height() : 0;
  return 1;
}

// Trims the bar along its length only; a missing cap takes no room.
int32_t GUICdib::BarInnerRect(gdi::Rect* rect, int32_t orientation) const {
  if (!rect) return 0;
  const int o = orientation ? 1 : 0;
  const gdi::Rect* start = Part(GUIBarParts[o][0]);
  const gdi::Rect* end = Part(GUIBarParts[o][2]);
  if (o) {
    rect->left += start ? start->Width() : 0;
    rect->right -= end ? end->Width() : 0;
  } else {
    rect->top += start ? start->Height() : 0;
    rect->bottom -= end ? end->Height() : 0;
  }
  return 1;
}
