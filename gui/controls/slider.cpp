// The slider: its fit to the skin, painting of bar and knob, and dragging.
#include "gui/controls/slider.h"

#include <algorithm>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

// The rect starts zeroed, so without a skin the result is an empty rect and callers can do
// arithmetic on it without testing the pointer first.
gdi::Rect Region(const GUICdib* skin, const char* name) {
  gdi::Rect r{};
  if (skin) skin->FindRegion(name, &r);
  return r;
}

}  // namespace

// The right and bottom edges count as outside. The point is compared with rect directly, so it
// must be in the same coordinates as rect.
int32_t GUISlider::HitTest(int32_t x, int32_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom ? 1 : 0;
}

// The hit area, not the knob picture, travels within the inner bar, and the picture keeps its skin
// offset from it. With an inner width of 220, a hit width of 20, range 100 and value 50, the knob
// moves 50 * 200 / 100 = 100 pixels from its start. Track is the inverse and must change together
// with this.
gdi::Rect GUISlider::KnobRect() const {
  const bool h = Horizontal();
  gdi::Rect inner = faceRect;
  if (skin) skin->BarInnerRect(&inner, h ? 1 : 0);
  const gdi::Rect K = Region(skin, h ? "KNBH" : "KNBV"), T = Region(skin, h ? "HITH" : "HITV");
  // A range of zero or less would otherwise divide by zero below.
  const int32_t r = range > 0 ? range : 1;
  int32_t left = inner.left + (K.left - T.left), top = inner.top + (K.top - T.top);
  if (h)
    left += int32_t(int64_t(value) * (inner.Width() - T.Width()) / r);
  else
    top += int32_t(int64_t(value) * (inner.Height() - T.Height()) / r);
  return {left, top, left + K.Width(), top + K.Height()};
}

// Uses skin without a test, so callers must check it first, as HandleMessage does. In flight it
// draws quads; otherwise it draws through a device context, which the label message also carries.
void GUISlider::Paint() {
  const bool h = Horizontal();
  const gdi::Rect K = Region(skin, h ? "KNBH" : "KNBV");
  gdi::Rect face = faceRect, knob = KnobRect();
  // Face and knob are kept in client coordinates and converted here, while rect is used below as
  // it stands.
  GUIClientToScreenRect(this, &face);
  GUIClientToScreenRect(this, &knob);
  if (GUIInFlight) {
    if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, 0, 0);
    float r[4] = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};
    if (!(style & GUISTYLE_TRANSPARENT)) FillRectGX(r, colors.background);
    const float f[4] = {float(face.left), float(face.top), float(face.right), float(face.bottom)};
    skin->DrawBarQuad(f, h ? 1 : 0);
    const float k[4] = {float(knob.left), float(knob.top), float(knob.right), float(knob.bottom)};
    if (!K.Empty()) skin->DrawQuad(k, &K, 0);
    return;
  }
  gdi::DC* dc = BeginPaint(0);
  // Without a context nothing was begun, so EndPaint is not called.
  if (!dc) return;
  if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, uintptr_t(dc), 0);
  if (!(style & GUISTYLE_TRANSPARENT)) FillRect(dc, rect, colors.background);
  skin->DrawBar(dc, face, h ? 1 : 0, 0);
  if (!K.Empty()) skin->BlitToDC(dc, knob.left, knob.top, knob.right, knob.bottom, &K, 0);
  EndPaint(dc);
}

// Works out the window size in B and the bar in face, both from a common origin at the bar's
// corner. With ends of 10 and a middle of 100 by 16, the bar is 120 by 16; a knob sticking out 4
// above and 4 below makes B 24 high and puts the face at top 4.
int32_t GUISlider::Fit() {
  const bool h = Horizontal();
  const gdi::Rect mid = Region(skin, h ? "FILH" : "FILV"), lo = Region(skin, h ? "MINH" : "MINV"),
                  hi = Region(skin, h ? "MAXH" : "MAXV"), K = Region(skin, h ? "KNBH" : "KNBV"),
                  T = Region(skin, h ? "HITH" : "HITV");
  // The bar: the middle lengthened by its two ends. It is the face; the
  // window around it grows across the bar by as much as the knob sticks out
  // beyond its hit area on each side, so the knob rides on the bar.
  gdi::Rect B = h ? gdi::Rect{0, 0, lo.Width() + mid.Width() + hi.Width(), mid.Height()}
                  : gdi::Rect{0, 0, mid.Width(), lo.Height() + mid.Height() + hi.Height()};
  // Copied before B grows, so face stays the bare bar while B takes in knob and label.
  gdi::Rect face = B;
  if (h) {
    B.top -= std::max(0, T.top - K.top);
    B.bottom += std::max(0, K.bottom - T.bottom);
  } else {
    B.left -= std::max(0, T.left - K.left);
    B.right += std::max(0, K.right - T.right);
  }
  // The label beside the bar.
  if (text) {
    // Only one side gets room for the label: the first style bit that matches wins, in the order
    // left, right, top, bottom.
    const int32_t tw = GUIGetTextWidth(font, text), th = GUIGetFontHeight(font);
    if (style & GUISTYLE_LEFT)
      B.left -= tw;
    else if (style & GUISTYLE_RIGHT)
      B.right += tw;
    else if (style & GUISTYLE_TOP)
      B.top -= th;
    else if (style & GUISTYLE_BOTTOM)
      B.bottom += th;
  }
  // A bigger window: centred across the bar, stretched along it.
  const int32_t W = rect.Width(), H = rect.Height();
  if (h) {
    if (H > B.Height()) {
      // The second half takes the odd pixel: a surplus of 5 is split into 2 and 3.
      const int32_t d = H - B.Height();
      B.top -= d / 2;
      B.bottom += d - d / 2;
    }
    if (W > B.Width()) {
      // The face takes the surplus before B.right changes, since the surplus is measured from B's
      // old width.
      face.right += W - B.Width();
      B.right = B.left + W;
    }
  } else {
    if (W > B.Width()) {
      const int32_t d = W - B.Width();
      B.left -= d / 2;
      B.right += d - d / 2;
    }
    if (H > B.Height()) {
      face.bottom += H - B.Height();
      B.bottom = B.top + H;
    }
  }
  // The face in the window's own coordinates, from B's top-left.
  face = {face.left - B.left, face.top - B.top, face.right - B.left, face.bottom - B.top};
  faceRect = face;
  // Invalidated before and after the resize, so that both the old and the new area are repainted.
  Invalidate(nullptr);
  SizeBy(B.Width(), B.Height(), 0);
  Invalidate(nullptr);
  return 1;
}

// Maps the pointer to a value so that the centre of the hit area lands under it. With an inner bar
// from 0 to 220 and a hit width of 20, the centre runs from 10 to 210; x = 110 gives 100 * 100 /
// 200 = 50.
void GUISlider::Track(int32_t x, int32_t y) {
  if (!skin) return;
  const bool h = Horizontal();
  const gdi::Rect T = Region(skin, h ? "HITH" : "HITV");
  gdi::Rect J = faceRect;
  skin->BarInnerRect(&J, h ? 1 : 0);
  J = {J.left + T.Width() / 2, J.top + T.Height() / 2, J.right - T.Width() / 2, J.bottom - T.Height() / 2};
  const int32_t span = h ? J.right - J.left : J.bottom - J.top;
  // A bar no longer than the hit area leaves no travel, and the division below needs a positive
  // span.
  if (span <= 0) return;
  const int32_t v = std::clamp(int32_t(int64_t(range) * (h ? x - J.left : y - J.top) / span), 0, range);
  // Moves within one step end here, so the parent hears only of real changes.
  if (v == value) return;
  // Stored before the parent is notified, because the parent reads value while handling the
  // command.
  value = v;
  Invalidate(nullptr);
  GUINotifyParent(this, GUIMSG_COMMAND, uintptr_t(uint32_t(id)), 0);
  GUIControlSound(GUISOUND_SLIDER);
}

int32_t GUISlider::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
  switch (msg) {
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D:
      if (skin) Paint();
      return 1;
    case GUIMSG_FIT:
      // Without a skin there are no regions to measure, so the base class does the fitting.
      return skin ? Fit() : GUITextButton::HandleMessage(msg, a, b);
    case GUIMSG_LBUTTONDOWN:
      // Capture comes first so that the drag goes on when the pointer leaves the slider. The press
      // itself already moves the knob.
      SetCapture();
      if (GUIIsLive(this)) Track(x, y);
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (state & GUISTATE_LDOWN) Track(x, y);
      return 1;
    case GUIMSG_LBUTTONUP:
      ReleaseCapture();
      return 1;
    default:
      return GUITextButton::HandleMessage(msg, a, b);
  }
}
