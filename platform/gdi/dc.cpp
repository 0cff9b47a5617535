// Device contexts and the drawing operations on them. A surface DC writes
// the surface's raw pixels; a bitmap DC writes COLORREF values (a 1-bit
// bitmap keeps only black and white).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/gdi/gdi.h"

namespace gdi {

// Draws on a surface or a memory bitmap through one DC type that points at its target without
// owning it. Shapes and copies turn logical coordinates into device ones by adding the origin, ask
// Visible for the parts inside the target and the clip, and then read and write raw pixels there.
// RawOf turns a COLORREF into the target's raw value, and GetDevicePixel goes the other way.
// ReadRaw and WriteRaw check no bounds, so callers must stay within what Visible returns or test
// the coordinates themselves.
std::unique_ptr<DC> DC::ForSurface(dd::Surface* surface) {
  if (!surface || surface->IsLost() != dd::ResultOk) return nullptr;
  const int bpp = surface->BytesPerPixel();
  if (bpp != 2 && bpp != 4) return nullptr;
  std::unique_ptr<DC> dc(new DC);
  dc->surface_ = surface;
  dc->width_ = surface->Desc().width;
  dc->height_ = surface->Desc().height;
  return dc;
}

std::unique_ptr<DC> DC::ForBitmap(Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  std::unique_ptr<DC> dc(new DC);
  dc->bitmap_ = bitmap;
  dc->width_ = bitmap->width;
  dc->height_ = bitmap->height;
  return dc;
}

// The region is copied, so later changes to the caller's region have no effect here. An empty
// region is still a clip and hides everything, while null removes the clip.
void DC::SetClip(const Region* region) {
  hasClip_ = region != nullptr;
  clip_ = region ? *region : Region();
}

uint32_t DC::RawOf(COLORREF colour) const {
  if (surface_) return dd::ColourToPixel(surface_, colour & 0xFFFFFF);
  // Only pure white maps to white; any other colour, however light, becomes black.
  if (bitmap_ && bitmap_->bitsPerPixel == 1) return (colour & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u;
  return colour & 0xFFFFFF;
}

uint32_t DC::ReadRaw(int32_t x, int32_t y) const {
  if (surface_) return dd::ReadPixel(surface_, x, y);
  return bitmap_->pixels[size_t(y) * bitmap_->width + x];
}

void DC::WriteRaw(int32_t x, int32_t y, uint32_t raw) {
  if (surface_) {
    dd::WritePixel(surface_, x, y, raw);
    return;
  }
  // Forces the result back to pure black or white, because a raster operation can hand in other
  // values.
  if (bitmap_->bitsPerPixel == 1) raw = (raw & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u;
  bitmap_->pixels[size_t(y) * bitmap_->width + x] = raw;
}

COLORREF DC::GetDevicePixel(int32_t x, int32_t y) const {
  const uint32_t raw = ReadRaw(x, y);
  return surface_ ? dd::PixelToColour(surface_, raw) : raw;
}

// The clip's rectangles are disjoint, so the returned parts are too and a caller visits each pixel
// once. Inversion depends on this, since a second visit would undo the first.
std::vector<Rect> DC::Visible(const Rect& device) const {
  std::vector<Rect> out;
  const Rect inside = Intersect(device, Rect{0, 0, width_, height_});
  if (inside.Empty()) return out;
  if (!hasClip_) {
    out.push_back(inside);
    return out;
  }
  for (const Rect& c : clip_.Rects()) {
    const Rect r = Intersect(inside, c);
    if (!r.Empty()) out.push_back(r);
  }
  return out;
}

namespace {

Rect ToDevice(const DC* dc, const Rect& r) {
  return {r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x, r.bottom + dc->origin.y};
}

uint32_t Apply(uint32_t rop, uint32_t d, uint32_t s) {
  switch (rop) {
    case SRCAND:
      return d & s;
    case SRCPAINT:
      return d | s;
    case DSTINVERT:
      return ~d;
    // SRCCOPY lands here, and so does any code not listed above.
    default:
      return s;
  }
}

uint32_t Inverted(const DC* dc, uint32_t raw) {
  if (dc->SurfaceOf()) {
    // Keeps bits outside the colour masks clear: with masks 0x7C00, 0x03E0 and 0x001F, raw 0
    // becomes 0x7FFF and bit 15 stays 0.
    const dd::PixelFormat& f = dc->SurfaceOf()->Desc().format;
    return ~raw & (f.redMask | f.greenMask | f.blueMask);
  }
  return ~raw & 0xFFFFFF;
}

// Runs fn(x, y) for every device pixel of the logical rectangle that is
// visible; the ellipse form keeps only pixels inside the inscribed ellipse.
template <typename Fn>
int ForPixels(DC* dc, const Rect& rect, bool ellipse, Fn fn) {
  // Rejecting empty rectangles here also keeps the ellipse radii above zero for the divisions
  // below. The result is 1 for any non-empty rectangle, even when the clip hides all of it.
  if (!dc || rect.Empty()) return 0;
  const Rect d = ToDevice(dc, rect);
  const double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  const double rx = d.Width() / 2.0, ry = d.Height() / 2.0;
  for (const Rect& v : dc->Visible(d))
    for (int32_t y = v.top; y < v.bottom; ++y)
      for (int32_t x = v.left; x < v.right; ++x) {
        if (ellipse) {
          // Tests the pixel's centre. In a 4 x 4 rectangle at 0 the centre is 2 and the radius 2:
          // pixel (0, 0) gives 0.5625 + 0.5625 = 1.125 and is left out, while (1, 0) gives 0.0625
          // + 0.5625 = 0.625 and is kept.
          const double ex = (x + 0.5 - cx) / rx, ey = (y + 0.5 - cy) / ry;
          if (ex * ex + ey * ey > 1.0) continue;
        }
        fn(x, y);
      }
  return 1;
}

}  // namespace

int FillRect(DC* dc, const Rect& rect, COLORREF colour) {
  if (!dc) return 0;
  // Converted once, before the loop, because the raw value is the same for each pixel.
  const uint32_t raw = dc->RawOf(colour);
  return ForPixels(dc, rect, false, [&](int32_t x, int32_t y) { dc->WriteRaw(x, y, raw); });
}

int FillEllipse(DC* dc, const Rect& rect, COLORREF colour) {
  if (!dc) return 0;
  const uint32_t raw = dc->RawOf(colour);
  return ForPixels(dc, rect, true, [&](int32_t x, int32_t y) { dc->WriteRaw(x, y, raw); });
}

int InvertRect(DC* dc, const Rect& rect) {
  return ForPixels(dc, rect, false, [&](int32_t x, int32_t y) { dc->WriteRaw(x, y, Inverted(dc, dc->ReadRaw(x, y))); });
}

int InvertEllipse(DC* dc, const Rect& rect) {
  return ForPixels(dc, rect, true, [&](int32_t x, int32_t y) { dc->WriteRaw(x, y, Inverted(dc, dc->ReadRaw(x, y))); });
}

// Right and bottom are exclusive, so those edges start one pixel inside. The corners are painted
// twice, which does no harm with a solid colour.
int FrameRect(DC* dc, const Rect& r, COLORREF colour) {
  if (!dc || r.Empty()) return 0;
  FillRect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
  FillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillRect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
  FillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
  return 1;
}

COLORREF GetPixel(const DC* dc, int32_t x, int32_t y) {
  if (!dc) return 0xFFFFFFFF;
  x += dc->origin.x;
  y += dc->origin.y;
  if (x < 0 || y < 0 || x >= dc->Width() || y >= dc->Height()) return 0xFFFFFFFF;
  if (dc->Clip() && !dc->Clip()->Contains(x, y)) return 0xFFFFFFFF;
  return dc->GetDevicePixel(x, y);
}

int Polyline(DC* dc, const Point* points, int count, const Pen& pen) {
  if (!dc || !points || count < 2) return 0;
  // The pen is a square around the point: width 3 covers x - 1 to x + 1, and width 2 covers x and
  // x + 1.
  const int32_t w = std::max(1, pen.width), before = (w - 1) / 2;
  const uint32_t raw = dc->RawOf(pen.colour);
  auto dot = [&](int32_t x, int32_t y) {
    ForPixels(dc, {x - before, y - before, x - before + w, y - before + w}, false,
              [&](int32_t px, int32_t py) { dc->WriteRaw(px, py, raw); });
  };
  // The surface in logical coordinates, a pen's width around it: a segment
  // that leaves it is cut to it first, so points far off the surface cost
  // no steps and no arithmetic overflows.
  const double left = -double(dc->origin.x) - w, top = -double(dc->origin.y) - w;
  const double right = double(dc->Width()) - dc->origin.x + w, bottom = double(dc->Height()) - dc->origin.y + w;
  auto inside = [&](const Point& p) { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; };
  for (int i = 0; i + 1 < count; ++i) {
    // Bresenham; like GDI the last point of each segment is left out.
    int32_t x0 = points[i].x, y0 = points[i].y;
    int32_t x1 = points[i + 1].x, y1 = points[i + 1].y;
    if (!inside(points[i]) || !inside(points[i + 1])) {
      // Liang-Barsky against the box.
      const double dx = double(x1) - x0, dy = double(y1) - y0;
      // t0 and t1 are the fractions of the segment where it enters and leaves the box. On a
      // surface 100 x 100 with origin 0 and pen width 1, the segment (-1000, 50) to (200, 50) gets
      // t0 = 999 / 1200 and t1 = 1101 / 1200, so it is drawn from x = -1 to x = 101.
      double t0 = 0.0, t1 = 1.0;
      bool visible = true;
      for (const auto& [q, r] : {std::pair{-dx, x0 - left}, std::pair{dx, right - x0}, std::pair{-dy, y0 - top},
                                std::pair{dy, bottom - y0}}) {
        // The segment runs parallel to this side, so it is either wholly on the inner side or not
        // visible at all.
        if (q == 0.0) {
          if (r < 0.0) visible = false;
        } else if (q < 0.0) {
          t0 = std::max(t0, r / q);
        } else {
          t1 = std::min(t1, r / q);
        }
      }
      if (!visible || t0 > t1) continue;
      // Keeps the original start, since x0 and y0 are overwritten before the new end is worked out
      // from them.
      const double sx0 = x0, sy0 = y0;
      x0 = int32_t(std::lround(sx0 + t0 * dx));
      y0 = int32_t(std::lround(sy0 + t0 * dy));
      x1 = int32_t(std::lround(sx0 + t1 * dx));
      y1 = int32_t(std::lround(sy0 + t1 * dy));
    }
    // dy is held negative, so err balances both axes. From (0, 0) to (3, 1) err starts at 2 and
    // the dots are (0, 0), (1, 0) and (2, 1). A segment of zero length draws nothing.
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      dot(x0, y0);
      const int32_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  return 1;
}

int StretchBlt(DC* dst, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy, int32_t sw,
               int32_t sh, uint32_t rop) {
  // A source is required for DSTINVERT as well, although its pixels do not enter that result.
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
  const Rect d = ToDevice(dst, {x, y, x + w, y + h});
  const int32_t sox = sx + src->origin.x, soy = sy + src->origin.y;
  // Surfaces with equal bytes per pixel exchange raw values directly; other pairs go through
  // COLORREF.
  const bool sameFormat = dst->SurfaceOf() && src->SurfaceOf() &&
                          dst->SurfaceOf()->BytesPerPixel() == src->SurfaceOf()->BytesPerPixel();
  for (const Rect& v : dst->Visible(d))
    for (int32_t py = v.top; py < v.bottom; ++py) {
      // Measured from d.top and not from the visible part, so clipping does not shift the scaled
      // picture. With h = 4 and sh = 2, rows 0 and 1 read source row 0, and rows 2 and 3 read row
      // 1. The 64-bit product avoids overflow.
      const int32_t ry = soy + int32_t((int64_t(py - d.top) * sh) / h);
      if (ry < 0 || ry >= src->Height()) continue;
      for (int32_t px = v.left; px < v.right; ++px) {
        const int32_t rx = sox + int32_t((int64_t(px - d.left) * sw) / w);
        // Where the source has no pixel, the destination keeps its own.
        if (rx < 0 || rx >= src->Width()) continue;
        const uint32_t s = sameFormat ? src->ReadRaw(rx, ry) : dst->RawOf(src->GetDevicePixel(rx, ry));
        const uint32_t out = Apply(rop, dst->ReadRaw(px, py), s);
        // Inversion goes through Inverted because the plain ~d from Apply would also set bits
        // outside the colour masks.
        dst->WriteRaw(px, py, rop == DSTINVERT ? Inverted(dst, dst->ReadRaw(px, py)) : out);
      }
    }
  return 1;
}

int BitBlt(DC* dst, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy, uint32_t rop) {
  // Equal source and destination sizes make the scaling one to one.
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

}  // namespace gdi
