// The scroll bar: creation and self-placement, hit testing, the range and
// position messages, presses with auto-repeat, thumb dragging, release, and
// painting in the front end and in flight.
#include "gui/controls/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"

namespace {

bool Vertical(const GUIScrollBarRecord* r) { return (r->barStyle & GUISCROLL_VERTICAL) != 0; }

// Gives a part in the bar's client coordinates. Along the bar come the first arrow, the page area
// before the thumb, the thumb, the page area after it and the second arrow; a page area is empty
// when the thumb touches its arrow.
gdi::Rect PartRect(const GUIScrollBarRecord* r, const GUIWindow* bar, int32_t part) {
  const int32_t W = bar->rect.Width(), H = bar->rect.Height(), s = r->partSize;
  gdi::Rect thumb{};
  GUIScrollBarThumbRect(r, bar, &thumb);
  if (Vertical(r)) {
    switch (part) {
      case GUISCROLLPART_FIRST: return {0, 0, s, s};
      case GUISCROLLPART_SECOND: return {0, H - s, W, H};
      case GUISCROLLPART_THUMB: return thumb;
      case GUISCROLLPART_BEFORE: return {0, s, W, thumb.top};
      case GUISCROLLPART_AFTER: return {0, thumb.bottom, W, H - s};
    }
  } else {
    switch (part) {
      case GUISCROLLPART_FIRST: return {0, 0, s, s};
      case GUISCROLLPART_SECOND: return {W - s, 0, W, H};
      case GUISCROLLPART_THUMB: return thumb;
      case GUISCROLLPART_BEFORE: return {s, 0, thumb.left, H};
      case GUISCROLLPART_AFTER: return {thumb.right, 0, W - s, H};
    }
  }
  return {0, 0, 0, 0};
}

// Right and bottom edges are outside, so adjoining parts never share a pixel.
bool Inside(const gdi::Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void Notify(GUIWindow* bar, int32_t part, int32_t position) {
  // Indexed by part number, so it must follow the order of the part constants. The thumb has no
  // entry because dragging and releasing it send their own messages.
  static const uint32_t msgs[6] = {0, GUIMSG_SCROLLLINEUP, GUIMSG_SCROLLLINEDOWN, 0, GUIMSG_SCROLLPAGEUP,
                                   GUIMSG_SCROLLPAGEDOWN};
  if (part < 1 || part > 5 || !msgs[part]) return;
  // The bar does not move itself: the parent decides what the step means and sends GUIMSG_SETPOS
  // back.
  if (GUIIsLive(bar->parent)) GUISendMessage(bar->parent, msgs[part], uintptr_t(uint32_t(position)), uintptr_t(bar));
}

// Runs once, on creation, working in the parent's client space and converting back to the screen
// at the end. A later change of the parent's size does not move the bar.
void Place(GUIWindow* bar, GUIScrollBarRecord* r) {
  GUIWindow* p = bar->parent;
  const int32_t s = r->partSize;
  gdi::Rect o = bar->rect;
  if (p) GUIScreenToClientRect(p, &o);
  const int32_t PW = p ? p->rect.Width() : 0, PH = p ? p->rect.Height() : 0;
  const uint32_t st = r->barStyle;
  gdi::Rect n = o;
  if (st & GUISCROLL_VERTICAL) {
    if (st & GUISCROLL_RIGHT) {
      n = {PW - s, 0, PW, (st & GUISCROLL_CORNER) ? PH - s : PH};
      // The right-hand bar is set in from the edge: with a parent of 300 by 200, size 16 and no
      // corner, {284, 0, 300, 200} becomes {273, 10, 289, 187}.
      n = {n.left - 11, n.top + 10, n.right - 11, n.bottom - 13};
    } else if (st & GUISCROLL_LEFT) {
      n = {0, 0, s, PH};
    } else {
      // A free-standing bar keeps its place and length; only its thickness is forced to the size
      // of the images.
      n = {o.left, o.top, o.left + s, o.bottom};
    }
  } else {
    if (st & GUISCROLL_TOP)
      n = {0, 0, PW, s};
    else if (st & GUISCROLL_BOTTOM)
      n = {0, PH - s, (st & GUISCROLL_CORNER) ? PW - s : PW, PH};
    else
      n = {o.left, o.top, o.right, o.top + s};
  }
  if (p) GUIClientToScreenRect(p, &n);
  GUISetWindowRect(bar, &n);
}

// The images of one paint: the disabled set when the bar is disabled.
struct Images {
  const char *track, *pressedTrack, *first, *firstDown, *second, *secondDown, *thumb;
};
Images ImagesFor(const GUIScrollBarRecord* r, bool disabled) {
  const bool v = Vertical(r);
  if (disabled)
    return {"LGT3", "DRK3", v ? "V1U3" : "H1U3", v ? "V1D3" : "H1D3", v ? "V2U3" : "H2U3", v ? "V2D3" : "H2D3", "TMB3"};
  return {v ? "DARK" : "LGHT", "DARK", v ? "V1U" : "H1U", v ? "V1D" : "H1D", v ? "V2U" : "H2U", v ? "V2D" : "H2D", "TMB"};
}

void PaintFrontEnd(GUIWindow* bar, GUIScrollBarRecord* r) {
  gdi::DC* dc = bar->BeginPaint(0);
  if (!dc) return;
  GUICdib* skin = bar->skin;
  const bool disabled = (bar->state & GUISTATE_DISABLED) != 0;
  const Images im = ImagesFor(r, disabled);
  // With an empty range just the track is drawn, without arrows or thumb.
  const bool nothing = r->minimum == r->maximum;
  auto draw = [&](const char* name, gdi::Rect at, uint32_t flags) {
    gdi::Rect src{};
    // A name missing from the skin or an empty area, such as a page area of no length, draws
    // nothing.
    if (!skin->FindRegion(name, &src) || at.Empty()) return;
    GUIClientToScreenRect(bar, &at);
    skin->BlitToDC(dc, at.left, at.top, at.right, at.bottom, &src, flags);
  };
  const gdi::Rect all{0, 0, bar->rect.Width(), bar->rect.Height()};
  // An enabled bar with nothing to scroll borrows the track of the disabled set.
  const char* track = nothing && !disabled ? (Vertical(r) ? "DRK3" : "LGT3") : im.track;
  draw(track, all, GUIBLIT_TILE);
  if (!nothing) {
    // The pressed page area goes over the track and before the arrows and the thumb, so they stay
    // on top.
    if (r->hotPart == GUISCROLLPART_BEFORE || r->hotPart == GUISCROLLPART_AFTER)
      draw(im.pressedTrack, PartRect(r, bar, r->hotPart), GUIBLIT_TILE);
    draw(r->hotPart == GUISCROLLPART_FIRST ? im.firstDown : im.first, PartRect(r, bar, GUISCROLLPART_FIRST), 0);
    draw(r->hotPart == GUISCROLLPART_SECOND ? im.secondDown : im.second, PartRect(r, bar, GUISCROLLPART_SECOND), 0);
    draw(im.thumb, PartRect(r, bar, GUISCROLLPART_THUMB), 0);
  }
  bar->EndPaint(dc);
}

void PaintInFlight(GUIWindow* bar, GUIScrollBarRecord* r) {
  // In flight a disabled bar is not drawn at all, whereas the front end shows it with the disabled
  // images.
  if (bar->state & GUISTATE_DISABLED) return;
  GUICdib* skin = bar->skin;
  const Images im = ImagesFor(r, false);
  const bool nothing = r->minimum == r->maximum;
  auto quad = [&](const char* name, gdi::Rect at) {
    gdi::Rect src{};
    if (!skin->FindRegion(name, &src) || at.Empty()) return;
    GUIClientToScreenRect(bar, &at);
    const float q[4] = {float(at.left), float(at.top), float(at.right), float(at.bottom)};
    skin->DrawQuad(q, &src, 0);
  };
  quad(nothing ? (Vertical(r) ? "DRK3" : "LGT3") : im.track, {0, 0, bar->rect.Width(), bar->rect.Height()});
  if (nothing) return;
  if (r->hotPart == GUISCROLLPART_BEFORE || r->hotPart == GUISCROLLPART_AFTER)
    quad(im.pressedTrack, PartRect(r, bar, r->hotPart));
  // In flight only a vertical bar shows its arrows; a horizontal one still answers presses where
  // they would be.
  if (Vertical(r)) {
    quad(r->hotPart == GUISCROLLPART_FIRST ? im.firstDown : im.first, PartRect(r, bar, GUISCROLLPART_FIRST));
    quad(r->hotPart == GUISCROLLPART_SECOND ? im.secondDown : im.second, PartRect(r, bar, GUISCROLLPART_SECOND));
  }
  quad(im.thumb, PartRect(r, bar, GUISCROLLPART_THUMB));
}

}  // namespace

// The record is null until creation has loaded the skin, stays null if that fails, and is null
// again after destruction.
GUIScrollBarRecord* GUIScrollBarState(const GUIWindow* bar) {
  return bar ? reinterpret_cast<GUIScrollBarRecord*>(bar->userSlots[0]) : nullptr;
}

GUIWindow* GUICreateScrollBar(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style) {
  // An attached bar starts from a placeholder, since Place derives its rectangle from the parent's
  // edges.
  const gdi::Rect r = (style & GUISCROLL_ATTACHED) ? gdi::Rect{0, 0, 1, 1} : rect;
  return GUICreateWindow(parent, r, GUIScrollBarProc, id, style, nullptr, 1);
}

void GUIScrollBarThumbRect(const GUIScrollBarRecord* r, const GUIWindow* bar, gdi::Rect* out) {
  *out = {0, 0, 0, 0};
  // An empty range has no thumb, and leaving here also avoids dividing by zero below.
  if (!r || !bar || r->minimum == r->maximum) return;
  const int32_t W = bar->rect.Width(), H = bar->rect.Height(), s = r->partSize;
  const double t = double(r->position - r->minimum) / double(r->maximum - r->minimum);
  if (Vertical(r)) {
    // The thumb travels the length less two arrows and itself. With height 200, size 16 and
    // position 50 of 0 to 100, top is 16 + 152 * 0.5 = 92.
    const int32_t top = s + int32_t(std::lround((H - 3 * s) * t));
    *out = {0, top, s, top + s};
  } else {
    const int32_t left = s + int32_t(std::lround((W - 3 * s) * t));
    *out = {left, 0, left + s, s};
  }
}

int32_t GUIScrollBarHitTest(GUIWindow* bar, int32_t x, int32_t y) {
  GUIScrollBarRecord* r = GUIScrollBarState(bar);
  // A bar with nothing to scroll has no parts, so presses on it do nothing.
  if (!r || r->minimum == r->maximum) return 0;
  if (!Inside({0, 0, bar->rect.Width(), bar->rect.Height()}, x, y)) return 0;
  for (int32_t part = GUISCROLLPART_FIRST; part <= GUISCROLLPART_AFTER; ++part)
    if (Inside(PartRect(r, bar, part), x, y)) return part;
  return 0;
}

int32_t GUIScrollBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b) {
  GUIScrollBarRecord* r = GUIScrollBarState(bar);
  if (msg == GUIMSG_CREATED) {
    bar->SetSkinByName("SCROLL.BMP", 0);
    if (!bar->skin || !GUIIsLive(bar)) return 0;
    r = new GUIScrollBarRecord();
    bar->userSlots[0] = reinterpret_cast<uintptr_t>(r);
    gdi::Rect v1u{};
    bar->skin->FindRegion("V1U", &v1u);
    // One image gives the bar's thickness and the length of its arrows and thumb, for horizontal
    // bars too. Place needs it, so it is read first.
    r->partSize = v1u.Width();
    r->barStyle = bar->style;
    Place(bar, r);
    // The timer is not tied to a press; its ticks are ignored while nothing is being tracked.
    GUISetTimer(bar, GUIScrollRepeatMs);
    return 1;
  }
  if (!r) {
    // Without its skin the bar does nothing; the queries still answer 0.
    if (msg == GUIMSG_SETSKIN) {
      if (a) *reinterpret_cast<int32_t*>(a) = 0;
      if (b) *reinterpret_cast<int32_t*>(b) = 0;
    } else if (msg == GUIMSG_GETPOS && a) {
      *reinterpret_cast<int32_t*>(a) = 0;
    }
    return 0;
  }
  const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
  switch (msg) {
    case GUIMSG_SETDATA:
      r->minimum = int32_t(uint32_t(a));
      r->maximum = int32_t(uint32_t(b));
      // The position is kept where the new range allows it: 80 becomes 50 when the range shrinks
      // to 0 to 50.
      r->position = std::min(std::max(r->position, r->minimum), r->maximum);
      r->hotPart = 0;
      bar->ReleaseCapture();
      bar->Invalidate(nullptr);
      return 1;
    case GUIMSG_SETSKIN:  // the range query
      if (a) *reinterpret_cast<int32_t*>(a) = r->minimum;
      if (b) *reinterpret_cast<int32_t*>(b) = r->maximum;
      return 0;
    case GUIMSG_SETPOS: {
      const int32_t p = int32_t(uint32_t(a));
      if (p != r->position) {
        // Sets the position without telling the parent, so the parent can send this message while
        // handling a scroll notification without starting a loop.
        r->position = std::min(std::max(p, r->minimum), r->maximum);
        bar->Invalidate(nullptr);
      }
      return 0;
    }
    case GUIMSG_GETPOS:
      if (a) *reinterpret_cast<int32_t*>(a) = r->position;
      return 0;
    case GUIMSG_LBUTTONDOWN: {
      if (bar->state & GUISTATE_DISABLED) return 0;
      const int32_t part = GUIScrollBarHitTest(bar, x, y);
      // pressedPart remembers where the press began until release; hotPart is the part drawn as
      // pressed and goes out while the mouse is off it.
      r->hotPart = r->pressedPart = part;
      // Four timer ticks are used up counting down to 0, and the fifth sends the first repeat.
      r->repeatDelay = 4;
      if (part == GUISCROLLPART_THUMB) {
        gdi::Rect t{};
        GUIScrollBarThumbRect(r, bar, &t);
        // Remembers where the thumb was gripped, so it does not jump to put its corner under the
        // mouse.
        r->dragOffset = {x - t.left, y - t.top};
      } else if (part) {
        // The first step is sent at once, before any timer tick; the parent may destroy the bar in
        // answer, hence the check that follows.
        Notify(bar, part, r->position);
        if (!GUIIsLive(bar)) return 1;
        bar->Invalidate(nullptr);
      }
      if (part) {
        r->mousePos = {x, y};
        bar->SetCapture();
        r->tracking = 1;
        GUIControlSound(GUISOUND_SWITCH);
      }
      return 1;
    }
    case GUIMSG_TIMER: {
      if (!r->tracking || r->pressedPart == GUISCROLLPART_THUMB || !r->pressedPart) return 1;
      // The part under the mouse is worked out anew on each tick. When paging brings the thumb
      // under the mouse, the hit is no longer the page area and the repeat stops.
      if (GUIScrollBarHitTest(bar, r->mousePos.x, r->mousePos.y) == r->pressedPart) {
        if (r->repeatDelay > 0) {
          --r->repeatDelay;
        } else {
          r->hotPart = r->pressedPart;
          bar->Invalidate(nullptr);
          Notify(bar, r->pressedPart, r->position);
        }
      } else if (r->hotPart) {
        r->hotPart = 0;
        bar->Invalidate(nullptr);
      }
      return 1;
    }
    case GUIMSG_MOUSEMOVE: {
      if (!r->tracking) return 1;
      r->mousePos = {x, y};
      if (r->pressedPart != GUISCROLLPART_THUMB) return 1;
      const int32_t s = r->partSize;
      const bool v = Vertical(r);
      const int32_t length = v ? bar->rect.Height() : bar->rect.Width();
      // Keeps the thumb between the arrows: with length 200 and size 16, from 16 to 168.
      const int32_t t = std::min(std::max((v ? y - r->dragOffset.y : x - r->dragOffset.x), s), length - 2 * s);
      const int32_t span = length - 3 * s;
      // Reverses the calculation of the thumb's rectangle: thumb start 92 gives 76 * 100 / 152 =
      // 50 in a range of 0 to 100. A bar too short for any travel reports the minimum.
      const int32_t value =
          r->minimum + (span > 0 ? int32_t(std::lround(double(t - s) * (r->maximum - r->minimum) / span)) : 0);
      // Only proposes the value; the thumb follows when the parent sets the position.
      if (GUIIsLive(bar->parent))
        GUISendMessage(bar->parent, GUIMSG_SCROLLTHUMBTRACK, uintptr_t(uint32_t(value)), uintptr_t(bar));
      return 1;
    }
    case GUIMSG_LBUTTONUP:
      if (r->tracking) {
        bar->ReleaseCapture();
        // Reports the position the parent last set, not one worked out from the mouse.
        if (r->pressedPart == GUISCROLLPART_THUMB && GUIIsLive(bar->parent))
          GUISendMessage(bar->parent, GUIMSG_SCROLLTHUMBDONE, uintptr_t(uint32_t(r->position)), uintptr_t(bar));
        if (!GUIIsLive(bar)) return 1;
        bar->Invalidate(nullptr);
        r->hotPart = r->pressedPart = 0;
        r->tracking = 0;
      }
      if (GUIIsLive(bar->parent)) bar->parent->Invalidate(nullptr);
      return 1;
    case GUIMSG_PAINT:
      PaintFrontEnd(bar, r);
      return 1;
    case GUIMSG_PAINT3D:
      PaintInFlight(bar, r);
      return 1;
    case GUIMSG_DESTROY:
      delete r;
      // With the slot cleared, messages that arrive after this take the path for a bar without a
      // record instead of reading freed memory.
      bar->userSlots[0] = 0;
      bar->SetSkin(nullptr);
      return bar->HandleMessage(msg, a, b);
    default:
      return bar->HandleMessage(msg, a, b);
  }
}
