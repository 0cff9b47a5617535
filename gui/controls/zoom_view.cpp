// The zoom view: levels, aspect fit, the source rectangle kept inside the
// image, the buffered incremental redraw and the forwarding to the parent.
#include "gui/controls/zoom_view.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"

namespace {

// Shows one part of the skin image, viewRect, scaled into the window. SetZoom turns a level into
// the size of that part; UpdateView then pushes it back inside the image, brings the buffer up to
// date and notes the result in drawnRect. Code that moves viewRect itself has to call UpdateView
// afterwards, since a buffered paint only copies the buffer and does not look at viewRect. Without
// a buffer, painting is left to the base window.
constexpr uint32_t kStretchNoMask = GUIBLIT_STRETCH | GUIBLIT_NOMASK;  // "mode 5"

bool SameRect(const gdi::Rect& a, const gdi::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A device context on the buffer's picture, a surface or a memory bitmap.
std::unique_ptr<gdi::DC> BufferDC(GUICdib* buffer) {
  if (buffer->surface) return gdi::DC::ForSurface(buffer->surface);
  if (buffer->dib) return gdi::DC::ForBitmap(buffer->dib.get());
  return nullptr;
}

// Moves the picture of the buffer within itself by (dx, dy).
void ShiftBuffer(GUICdib* buffer, int32_t dx, int32_t dy) {
  if (buffer->surface) {
    buffer->ScrollSurface(dx, dy);
    return;
  }
  gdi::Bitmap* b = buffer->dib.get();
  if (!b) return;
  const int32_t w = b->width, h = b->height;
  // A shift by the whole width or height leaves nothing to keep, so the pixels stay as they are.
  if (std::abs(dx) >= w || std::abs(dy) >= h) return;
  // The target starts as a copy, so reads from the old pixels never meet one already moved. Pixels
  // without a source keep their old colour until UpdateView stretches the bands over them. With dx
  // = -20, column 0 takes column 20.
  std::vector<gdi::COLORREF> moved = b->pixels;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x - dx;
      if (sx >= 0 && sx < w) moved[size_t(y) * w + x] = b->pixels[size_t(sy) * w + sx];
    }
  }
  b->pixels.swap(moved);
}

}  // namespace

GUIZoomView::GUIZoomView(GUIWindow* parentWindow, const gdi::Rect& r, int32_t windowId, uint32_t windowStyle,
                         const char* skinName)
    : GUIWindow(parentWindow, r, windowId, windowStyle, nullptr, skinName, 1, nullptr) {
  if (style & GUIZOOM_BUFFER) {
    const uint32_t variant = (style & GUIZOOM_SURFACE) ? (GUICDIB_SURFACE | GUICDIB_CURSOR) : 0u;
    buffer = new GUICdib();
    if (!buffer->CreateBlank(rect.Width(), rect.Height(), variant, 16)) {
      // Without a buffer the null pointer sends painting to the base window and makes UpdateView
      // skip the drawing.
      delete buffer;
      buffer = nullptr;
    }
  }
  if (skin && (skin->Width() || skin->Height())) {
    imageWidth = skin->Width();
    imageHeight = skin->Height();
  }
  // Kept apart from rect because the fit style shrinks the window; each zoom is fitted to this
  // full frame, so the window can grow again.
  frameRect = rect;
  viewRect = {0, 0, imageWidth, imageHeight};
  drawnRect = {0, 0, 0, 0};
  // zoom is still 0 here, so level 1 counts as a change and the view is set. A virtual call made
  // during construction reaches this class's own UpdateView, not a derived override.
  SetZoom(1, 0);
}

GUIZoomView::~GUIZoomView() {
  delete buffer;
  buffer = nullptr;
}

void GUIZoomView::SetZoom(int32_t level, int32_t relative) {
  if (relative) level += zoom;
  // Taken as unsigned: 0 is 1, above 12 (negatives included) is 12.
  const uint32_t u = uint32_t(level);
  level = u == 0 ? 1 : u > uint32_t(GUIZoomLevels) ? GUIZoomLevels : int32_t(u);

  const float s = float(std::pow(double(GUIZoomBase), double(level - 1)));
  float vw = float(imageWidth) / s, vh = float(imageHeight) / s;
  int32_t fw = frameRect.Width(), fh = frameRect.Height();
  // The view is widened along one axis to match the frame's aspect, but not past the image; where
  // the image ends first, the window side shrinks instead. A 400 x 400 image at level 1 in a 200 x
  // 100 frame wants vw = 800, is capped at 400, and fw becomes 400 * 100 / 400 = 100.
  const float aF = float(fw) / float(fh), aV = vw / vh;
  if (aF < aV) {
    vh = vw / aF;
    if (float(imageHeight) < vh) {
      vh = float(imageHeight);
      fh = int32_t(float(imageHeight) * float(fw) / vw);
    }
  } else if (aV < aF) {
    vw = vh * aF;
    if (float(imageWidth) < vw) {
      vw = float(imageWidth);
      fw = int32_t(float(imageWidth) * float(fh) / vh);
    }
  }
  Invalidate(nullptr);
  if (style & GUIZOOM_FIT) {
    const int32_t left = (frameRect.left + frameRect.right - fw + 1) / 2;
    const int32_t top = (frameRect.top + frameRect.bottom - fh + 1) / 2;
    const gdi::Rect fitted{left, top, left + fw, top + fh};
    GUISetWindowRect(this, &fitted);
  }
  if (level != zoom) {
    // The middle of the old view stays the middle of the new one. From 0..400 at level 2, vw is
    // about 275.9, so left becomes 62 and right 337.
    viewRect.left = int32_t((float(viewRect.left + viewRect.right) - vw + 1.0f) * 0.5f);
    viewRect.right = int32_t(float(viewRect.left) + vw);
    viewRect.top = int32_t((float(viewRect.top + viewRect.bottom) - vh + 1.0f) * 0.5f);
    viewRect.bottom = int32_t(float(viewRect.top) + vh);
    zoom = level;
  }
  UpdateView();
}

int32_t GUIZoomView::UpdateView() {
  if (SameRect(viewRect, drawnRect)) return 0;
  // Keep the source inside the image.
  int32_t dx = 0, dy = 0;
  // The view is moved, not resized, which relies on it being no larger than the image; SetZoom
  // caps both sides for this.
  if (viewRect.left < 0)
    dx = -viewRect.left;
  else if (imageWidth < viewRect.right)
    dx = imageWidth - viewRect.right;
  if (viewRect.top < 0)
    dy = -viewRect.top;
  else if (imageHeight < viewRect.bottom)
    dy = imageHeight - viewRect.bottom;
  if (dx || dy) {
    viewRect.left += dx;
    viewRect.right += dx;
    viewRect.top += dy;
    viewRect.bottom += dy;
  }
  if (buffer && skin && !viewRect.Empty()) {
    if (std::unique_ptr<gdi::DC> dc = BufferDC(buffer)) {
      const int32_t W = rect.Width(), H = rect.Height();
      const gdi::Rect& v = viewRect;
      const gdi::Rect& d = drawnRect;
      const bool sameSize = v.Width() == d.Width() && v.Height() == d.Height();
      // Old pixels can be reused only at the same scale and where old and new source overlap. The
      // first draw has an empty drawnRect and so takes the full stretch.
      if (sameSize && !gdi::Intersect(v, d).Empty()) {
        // Shift what is already stretched and fill in the bands that came free.
        const int32_t px = (d.left - v.left) * W / v.Width();
        const int32_t py = (d.top - v.top) * H / v.Height();
        ShiftBuffer(buffer, px, py);
        if (py != 0) {
          const int32_t rows = std::abs(py), srcRows = rows * v.Height() / H;
          const gdi::Rect src = py > 0 ? gdi::Rect{v.left, v.top, v.right, v.top + srcRows}
                                       : gdi::Rect{v.left, v.bottom - srcRows, v.right, v.bottom};
          const int32_t y0 = py > 0 ? 0 : H - rows;
          if (srcRows > 0) skin->BlitToDC(dc.get(), 0, y0, W, y0 + rows, &src, kStretchNoMask);
        }
        // If a view 200 wide in a 400 wide window moves from left 100 to 110, px is -20: the
        // picture shifts 20 pixels left and the last 10 source columns fill x 380 to 400.
        if (px != 0) {
          const int32_t cols = std::abs(px), srcCols = cols * v.Width() / W;
          const gdi::Rect src = px > 0 ? gdi::Rect{v.left, v.top, v.left + srcCols, v.bottom}
                                       : gdi::Rect{v.right - srcCols, v.top, v.right, v.bottom};
          const int32_t x0 = px > 0 ? 0 : W - cols;
          if (srcCols > 0) skin->BlitToDC(dc.get(), x0, 0, x0 + cols, H, &src, kStretchNoMask);
        }
      } else {
        skin->BlitToDC(dc.get(), 0, 0, W, H, &v, kStretchNoMask);
      }
    }
  }
  Invalidate(nullptr);
  drawnRect = viewRect;
  return 1;
}

int32_t GUIZoomView::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT:
      if (buffer && (style & GUIZOOM_BUFFER)) {
        if (!GUISurface) return 0;
        const gdi::Rect all{0, 0, rect.Width(), rect.Height()};
        return buffer->BlitToSurface(GUISurface, rect.left, rect.top, rect.right, rect.bottom, &all, GUIBLIT_NOMASK,
                                     paintRegion);
      }
      return GUIWindow::HandleMessage(msg, a, b);
    case GUIMSG_LBUTTONDOWN:
    case GUIMSG_RBUTTONDOWN:
    case GUIMSG_RBUTTONUP:
    case 0x2000:
    case 0xB000:
      if (!GUIIsLive(parent)) {
        if (parent) GUIStaleWindowFlag = true;
        return 0;
      }
      // A procedure set on the parent goes before its HandleMessage, so a replaced procedure sees
      // these messages too; a and b pass on unchanged.
      if (parent->proc) return parent->proc(parent, msg, a, b);
      return parent->HandleMessage(msg, a, b);
    default:
      return GUIWindow::HandleMessage(msg, a, b);
  }
}
