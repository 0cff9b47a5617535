// Push buttons: text buttons with label placement and fitting, mask buttons,
// hotspot selectors and the plain framed button procedure.
//
// A handler that sends to its parent may find itself destroyed when the send
// returns (a screen closes on a command); after every such send the handlers
// look at nothing of the button unless it is still alive.
#include "gui/controls/hotspot_button.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

// The first of "MASK", "NORM", "SEL", "CHCK", "SEL1" that the skin has.
static bool GUIFindFaceRegion(const GUICdib* skin, gdi::Rect* out);

// Lays out, paints and tracks push buttons, and passes clicks to the parent through
// GUINotifyParent. For the class buttons faceRect is the shared anchor: Fit places the face in the
// window, and painting, the label, the mask test and the selector's zones are then measured from
// it. The mask button and the selector paint their face and send themselves GUIMSG_DRAWTEXT, which
// ends in DrawLabel. The selector turns the held mouse position into a zone number in value, and
// leaves the release to the mask button. GUIButtonProc does its own painting and press tracking on
// a plain window and uses no faceRect.
const GUIColors GUITextButtonColors = {0xFEFEFE, 0xA9FEFE, 0x808080, 0, 0};

namespace {

const char* const kFaceRegions[] = {"MASK", "NORM", "SEL", "CHCK", "SEL1"};

void Offset(gdi::Rect* r, int32_t dx, int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Right and bottom edges are outside: a range of 0 to 10 holds 9 but not 10, so zones that touch
// share no pixel.
bool Contains(const gdi::Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Keeps the sign: a captured mouse left of the window arrives as 0xFFFFFFFB and becomes -5.
int32_t ClientCoord(uintptr_t v) { return int32_t(uint32_t(v)); }

}  // namespace

void GUIControlSound(int32_t effect) {
  if (GUIPlayEffect) GUIPlayEffect(effect);
}

int32_t GUINotifyParent(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The window itself may be gone by now, so it is tested before its parent field is read.
  if (!GUIIsLive(window) || !window->parent) return 0;
  GUIWindow* parent = window->parent;
  if (!GUIWindow::IsAlive(parent)) return 0;
  return GUISendMessage(parent, msg, a, b);
}

bool GUIFindFaceRegion(const GUICdib* skin, gdi::Rect* out) {
  if (!skin) return false;
  for (const char* name : kFaceRegions)
    if (skin->FindRegion(name, out)) return true;
  return false;
}

int32_t GUIDrawPanelFrameQuad(GUICdib* skin, const float rect[4], int32_t row) {
  if (!skin) return 0;
  // A row outside 0 to 3 falls back to row 0; a skin with few regions is drawn whole and ignores
  // the row.
  if (skin->RegionCount() > 7) return skin->DrawFrameQuad(rect, (row < 0 || row > 3) ? 0 : row);
  return skin->DrawQuad(rect, nullptr, 0);
}

void GUIRectToFloats(const gdi::Rect& r, float out[4]) {
  out[0] = float(r.left);
  out[1] = float(r.top);
  out[2] = float(r.right);
  out[3] = float(r.bottom);
}

// ---- text button ------------------------------------------------------------------

GUITextButton::GUITextButton(GUIWindow* parent, const gdi::Rect& r, int32_t windowId, uint32_t windowStyle,
                             const char* windowText, const char* skinFile, int32_t fontIndex, GUIWindowProc procedure)
    : GUIWindow(parent, r, windowId, windowStyle, windowText, skinFile, fontIndex, procedure) {
  value = 0;
  // Until Fit runs, the face covers the whole window.
  faceRect = {0, 0, rect.Width(), rect.Height()};
  SetColors(GUITextButtonColors);
}

// Needs a skin, which HandleMessage checks. The label's box and the anchor must be in one
// coordinate space: with originAtWindow the box is brought into client coordinates, otherwise the
// anchor is moved to the screen.
int32_t GUITextButton::DrawLabel(gdi::DC* dc, bool originAtWindow) {
  gdi::Rect face{}, anchor{};
  const bool hasFace = GUIFindFaceRegion(skin, &face);
  const bool hasAnchor = skin->FindRegion("ANCH", &anchor) != 0;
  if (hasAnchor) {
    // "ANCH" is given in skin coordinates. Taking off the face's corner and adding faceRect's puts
    // it in the window: with the face at 40 in the skin, an anchor at 44 and faceRect.left 10, it
    // lands at 14.
    if (hasFace) Offset(&anchor, -face.left, -face.top);
    Offset(&anchor, faceRect.left, faceRect.top);
  } else {
    anchor = faceRect;
  }
  gdi::Rect box = rect;
  if (originAtWindow)
    GUIScreenToClientRect(this, &box);
  else
    GUIClientToScreenRect(this, &anchor);
  uint32_t format = 0;
  // The label gets the space between the window edge and the anchor. With an "ANCH" region the
  // text is set against the anchor; without one the face serves as the anchor and the text keeps
  // to the outer edge.
  if (style & GUISTYLE_LEFT) {
    box.right = anchor.left;
    format = hasAnchor ? gdi::DT_RIGHT : gdi::DT_LEFT;
  } else if (style & GUISTYLE_RIGHT) {
    box.left = anchor.right;
    format = hasAnchor ? gdi::DT_LEFT : gdi::DT_RIGHT;
  } else {
    // Symmetric about the anchor: as far out on both sides as the nearer edge.
    const int32_t m = std::min(anchor.left - box.left, box.right - anchor.right);
    // With a box of 0 to 100 and an anchor of 30 to 50, m is 30 and the box becomes 0 to 80, whose
    // middle is the anchor's middle, 40.
    box.left = anchor.left - m;
    box.right = anchor.right + m;
    format = gdi::DT_CENTER;
  }
  if (style & GUISTYLE_TOP) {
    box.bottom = anchor.top;
    format |= hasAnchor ? gdi::DT_BOTTOM : 0u;
  } else if (style & GUISTYLE_BOTTOM) {
    box.top = anchor.bottom;
    format |= hasAnchor ? 0u : gdi::DT_BOTTOM;
  } else {
    const int32_t m = std::min(anchor.top - box.top, box.bottom - anchor.bottom);
    box.top = anchor.top - m;
    box.bottom = anchor.bottom + m;
    format |= gdi::DT_VCENTER;
  }
  format |= (style & GUISTYLE_WORDWRAP) ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE;
  // In flight dc is not used, so the paint handlers may send GUIMSG_DRAWTEXT with a null one.
  if (GUIInFlight) {
    float f[4];
    GUIRectToFloats(box, f);
    return DrawTextGX(f, format, &GUIGXFontSmall, nullptr);
  }
  box.left += 2;
  box.right -= 2;
  return DrawText(dc, box, format);
}

// Works in skin coordinates: the anchor is stretched to take in the label and the spare window
// space, joined with the face, and the face's place in that union becomes faceRect. The window
// only grows, to the right and downwards; its left and top stay.
int32_t GUITextButton::Fit() {
  const int32_t w = rect.Width(), h = rect.Height();
  gdi::Rect face{};
  if (!GUIFindFaceRegion(skin, &face)) {
    faceRect = {0, 0, w, h};
    Invalidate(nullptr);
    return GUIWindow::HandleMessage(GUIMSG_FIT, 0, 0);
  }
  gdi::Rect a{};
  if (!skin->FindRegion("ANCH", &a)) a = face;
  const int32_t tw = text ? GUIGetTextWidth(font, text) + 2 : 0;
  const int32_t th = text ? GUIGetFontHeight(font) + 2 : 0;
  if (style & GUISTYLE_LEFT) {
    // Example without "ANCH": window 100 wide, face 0 to 20. A label width tw of 62 stretches the
    // left side by max(80, 62) = 80, so faceRect runs from 80 to 100. With tw 92 it is 92, and the
    // window grows to 112.
    a.left -= std::max(w - (face.right - a.left), tw);
  } else if (style & GUISTYLE_RIGHT) {
    a.right += std::max(w - (a.right - face.left), tw);
  } else {
    // Half of the missing width goes on each side: a window of 100 and an anchor of 20 give 40. An
    // anchor that is already wide enough gives zero or less and is left alone.
    const int32_t g = (std::max(w, tw) - a.Width()) / 2;
    if (g > 0) {
      a.left -= g;
      a.right += g;
    }
  }
  if (style & GUISTYLE_TOP) {
    a.top -= std::max(h - (face.bottom - a.top), th);
  } else if (style & GUISTYLE_BOTTOM) {
    a.bottom += std::max(h - (a.bottom - face.top), th);
  } else {
    const int32_t g = (std::max(h, th) - a.Height()) / 2;
    if (g > 0) {
      a.top -= g;
      a.bottom += g;
    }
  }
  const gdi::Rect u{std::min(a.left, face.left), std::min(a.top, face.top), std::max(a.right, face.right),
                    std::max(a.bottom, face.bottom)};
  faceRect = face;
  Offset(&faceRect, -u.left, -u.top);
  // Called before and after the size change, so that both the old and the new area are redrawn.
  Invalidate(nullptr);
  if (u.Width() > w) rect.right = rect.left + u.Width();
  if (u.Height() > h) rect.bottom = rect.top + u.Height();
  Invalidate(nullptr);
  return 1;
}

void GUITextButton::FillBackground(gdi::DC* dc) {
  // GUICreateMaskButton and the selector's constructor set this style, so their buttons get no
  // fill.
  if (style & GUISTYLE_TRANSPARENT) return;
  const gdi::COLORREF bg = (state & GUISTATE_PRESSED) ? colors.pressedBackground : colors.background;
  if (GUIInFlight) {
    float f[4];
    GUIRectToFloats(rect, f);
    FillRectGX(f, bg);
  } else {
    FillRect(dc, rect, bg);
  }
}

int32_t GUITextButton::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  // a carries the DC, and a nonzero b says its origin is the window's corner. Without a skin or
  // text the base class takes the message.
  if (msg == GUIMSG_DRAWTEXT && skin && text) return DrawLabel(reinterpret_cast<gdi::DC*>(a), b != 0);
  if (msg == GUIMSG_FIT && skin) return Fit();
  return GUIWindow::HandleMessage(msg, a, b);
}

// ---- mask button ------------------------------------------------------------------

int32_t GUIMaskButton::HitTest(int32_t x, int32_t y) {
  if (!Contains(rect, x, y)) return 0;
  gdi::Rect mask{};
  if (!skin || !skin->FindRegion("MASK", &mask)) return 1;
  // From the screen to the window, to the face, to the skin: with the window at 200, faceRect.left
  // 80 and mask.left 40, x = 285 tests skin column 45.
  const int32_t sx = x - rect.left - faceRect.left + mask.left, sy = y - rect.top - faceRect.top + mask.top;
  // With a mask, the part of the window outside the face, such as a label beside it, does not take
  // clicks.
  if (!Contains(mask, sx, sy)) return 0;
  // The mask is white where the face is opaque and black where its picture
  // is transparent: the button is its opaque shape. A skin without
  // transparent pixels has no mask and is hit all over.
  gdi::COLORREF c = 0;
  if (!skin->GetPixel(&c, sx, sy, 1)) return 1;
  return c != 0 ? 1 : 0;
}

int32_t GUIMaskButton::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D: {
      if (!skin) return 1;
      // State images: 0 normal, 1 pressed, 2 disabled, and 3 more for a checked toggle, so pressed
      // and checked is 4. Framed buttons use rows 1 to 3 and show no check.
      int32_t d = (state & GUISTATE_DISABLED) ? 2 : (state & GUISTATE_PRESSED) ? 1 : 0;
      if ((style & GUISTYLE_FRAME) == 0 && (style & GUISTYLE_TOGGLE) && value) d += 3;
      gdi::Rect face = faceRect;
      GUIClientToScreenRect(this, &face);
      if (GUIInFlight) {
        float f[4];
        GUIRectToFloats(face, f);
        FillBackground(nullptr);
        if (style & GUISTYLE_FRAME)
          skin->DrawFrameQuad(f, d + 1);
        else
          skin->DrawStateQuad(f, d);
        if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, 0, 0);
        return 1;
      }
      // Drawing here is in screen coordinates, as face and rect are. The label message therefore
      // carries b = 0, which makes DrawLabel move its anchor to the screen.
      gdi::DC* dc = BeginPaint(0);
      if (!dc) return 1;
      FillBackground(dc);
      if (style & GUISTYLE_FRAME)
        skin->DrawPanelFrame(dc, face, d + 1, 0);
      else
        skin->DrawState(dc, face, d, 0);
      if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, uintptr_t(dc), 0);
      GUIReleaseWindowDC(dc);
      return 1;
    }
    case GUIMSG_LBUTTONUP:
      ReleaseCapture();
      // A click counts only if the button went down here and the cursor is still inside at the
      // release.
      if ((state & GUISTATE_INSIDE) && (state & GUISTATE_LDOWN)) {
        SetState(GUISTATE_PRESSED, 0);
        if (!GUIIsLive(this)) return 1;
        // Flipped before the command is sent, so the parent reads the new value.
        if (style & GUISTYLE_TOGGLE) value = value ? 0 : 1;
        GUINotifyParent(this, GUIMSG_COMMAND, uint32_t(id), uintptr_t(this));
      }
      return 1;
    default:
      return GUITextButton::HandleMessage(msg, a, b);
  }
}

// ---- hotspot selector ---------------------------------------------------------------

GUIHotspotSelector::GUIHotspotSelector(GUIWindow* parent, const gdi::Rect& r, int32_t windowId, uint32_t windowStyle,
                                       const char* windowText, const char* skinFile, int32_t fontIndex,
                                       GUIWindowProc procedure)
    : GUIMaskButton(parent, r, windowId, windowStyle | GUISTYLE_TRANSPARENT, windowText, skinFile, fontIndex,
                    procedure) {
  // Zone names count in hexadecimal, so the tenth is "HITA". Reading stops at the first missing
  // one: a skin with "HIT1", "HIT2" and "HIT4" gets two zones.
  for (int i = 1; i <= 15 && skin; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "HIT%1.1X", unsigned(i));
    gdi::Rect zone{};
    if (!skin->FindRegion(name, &zone)) break;
    zones.push_back(zone);
  }
  // Zones are numbered from 1, since TrackZone uses 0 for no hit; zone n is zones[n - 1].
  value = 1;
}

void GUIHotspotSelector::TellParentPressed() {
  // The id goes into the parent's slot 8 before the message is sent, because the message itself
  // does not carry it.
  if (parent && GUIWindow::IsAlive(parent)) GUISetUserSlot(parent, 8, uintptr_t(uint32_t(id)));
  GUINotifyParent(this, GUIMSG_DRAWTEXT, 0, 0);
}

// Runs for the press and for every move, so dragging with the button held turns the switch through
// its zones.
void GUIHotspotSelector::TrackZone(int32_t x, int32_t y) {
  if ((state & (GUISTATE_INSIDE | GUISTATE_LDOWN)) != (GUISTATE_INSIDE | GUISTATE_LDOWN)) return;
  const int32_t px = x - faceRect.left, py = y - faceRect.top;
  int32_t hit = 0;
  // Searched from the last zone down, so where zones overlap the higher number wins. An empty list
  // never enters the loop.
  for (size_t i = zones.size(); i-- > 0;)
    if (Contains(zones[i], px, py)) {
      hit = int32_t(i) + 1;
      break;
    }
  // Between zones the switch keeps its position.
  if (!hit) return;
  // Kept because value is overwritten before the sound is chosen, and the direction of the step is
  // needed there.
  const int32_t old = value;
  const bool changed = hit != old;
  if (changed) {
    value = hit;
    Invalidate(nullptr);
  }
  // Two- and three-position switches click by direction; knobs, and the two
  // switches that sound like knobs, click on every step.
  if (id == 257 || id == 262)
    GUIControlSound(GUISOUND_KNOB);
  else if (changed)
    GUIControlSound(zones.size() <= 3 ? (hit > old ? GUISOUND_TOGGLE_DN : GUISOUND_TOGGLE_UP) : GUISOUND_KNOB);
  // value already holds the new zone when the parent hears of it. A repeating selector sends
  // nothing here; it commands from the timer and at the release.
  if (changed && !(style & GUISTYLE_REPEAT)) GUINotifyParent(this, GUIMSG_COMMAND, uint32_t(id), uintptr_t(this));
}

int32_t GUIHotspotSelector::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  const bool repeats = (style & GUISTYLE_REPEAT) != 0;
  switch (msg) {
    case GUIMSG_PAINT:
    case GUIMSG_PAINT3D: {
      if (!skin) return 1;
      gdi::Rect face = faceRect;
      GUIClientToScreenRect(this, &face);
      // A repeating selector shows its normal image at rest and the chosen zone's image only while
      // pressed.
      const bool showNorm = repeats && !(state & GUISTATE_PRESSED);
      if (GUIInFlight) {
        float f[4];
        GUIRectToFloats(face, f);
        FillBackground(nullptr);
        showNorm ? skin->DrawStateQuad(f, 0) : skin->DrawSelectionQuad(f, value);
        if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, 0, 0);
        return 1;
      }
      gdi::DC* dc = BeginPaint(0);
      if (!dc) return 1;
      FillBackground(dc);
      showNorm ? skin->DrawState(dc, face, 0, 0) : skin->DrawSelection(dc, face, value, 0);
      if (GUIIsLive(this)) GUISendMessage(this, GUIMSG_DRAWTEXT, uintptr_t(dc), 0);
      GUIReleaseWindowDC(dc);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN:
      SetCapture();
      if (repeats) GUISetTimer(this, 250);
      SetState(GUISTATE_PRESSED, 1);
      if (!GUIIsLive(this)) return 1;
      // Comes before TrackZone, so the parent knows which selector is pressed before a command
      // from it can arrive.
      TellParentPressed();
      if (GUIIsLive(this)) TrackZone(ClientCoord(a), ClientCoord(b));
      return 1;
    case GUIMSG_MOUSEMOVE:
      TrackZone(ClientCoord(a), ClientCoord(b));
      return 1;
    case GUIMSG_LBUTTONUP:
      if (repeats) GUISetTimer(this, 0);
      // The mask button sends the command for a release inside, so a repeating selector commands
      // at least once even when let go before the first tick.
      return GUIMaskButton::HandleMessage(msg, a, b);
    case GUIMSG_RBUTTONDOWN:
      TellParentPressed();
      if (!GUIIsLive(this)) return 1;
      return GUIMaskButton::HandleMessage(msg, a, b);
    case GUIMSG_TIMER:
      if (!repeats) return GUIMaskButton::HandleMessage(msg, a, b);
      // Dragging off the selector pauses the commands but leaves the timer running; they resume
      // when the cursor returns.
      if ((state & GUISTATE_INSIDE) && (state & GUISTATE_LDOWN))
        GUINotifyParent(this, GUIMSG_COMMAND, uint32_t(id), uintptr_t(this));
      return 1;
    default:
      return GUIMaskButton::HandleMessage(msg, a, b);
  }
}

// ---- creation and helpers ---------------------------------------------------------------

GUIWindow* GUICreateMaskButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                               const char* skinFile) {
  // Null when memory runs out.
  return new (std::nothrow) GUIMaskButton(parent, rect, id, style | GUISTYLE_TRANSPARENT, text, skinFile, 2, nullptr);
}

GUIWindow* GUICreateButton(const gdi::Rect& rect, const char* text, GUIWindow* parent, int32_t id,
                           GUIWindowProc procedure, uint32_t style) {
  GUIWindow* w = GUICreateWindow(parent, rect, procedure, id, style | GUISTYLE_TRANSPARENT, nullptr, 1);
  if (w) w->SetText(text);
  return w;
}

// Answers 0 to every message and does not pass any on to the window's HandleMessage.
int32_t GUIButtonProc(GUIWindow* w, uint32_t msg, uintptr_t, uintptr_t) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_CREATED:
      w->SetSkinByName("TEXTBUTTON.BMP", 0);
      if (w->skin) {
        GUISetWindowFont(w, 2);
        w->SetColors({0, 0xFFFFFF, 0x808080, 0x808080, 0});
      }
      break;
    case GUIMSG_PAINT: {
      if (!w->skin) break;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) break;
      // Frame rows: 1 normal, 2 pressed, 3 disabled; disabled wins over pressed.
      const int32_t row = (w->state & GUISTATE_DISABLED) ? 3 : (w->state & GUISTATE_PRESSED) ? 2 : 1;
      w->skin->DrawPanelFrame(dc, w->rect, row, 0);
      w->DrawText(dc, w->rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
      GUIReleaseWindowDC(dc);
      break;
    }
    case GUIMSG_PAINT3D: {
      if (!w->skin) break;
      const int32_t row = (w->state & GUISTATE_DISABLED) ? 3 : (w->state & GUISTATE_PRESSED) ? 2 : 1;
      float f[4];
      GUIRectToFloats(w->rect, f);
      GUIDrawPanelFrameQuad(w->skin, f, row);
      // Slot 5 of the window supplies the font for the text in flight.
      w->DrawTextGX(f, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE, reinterpret_cast<void*>(w->userSlots[5]),
                    nullptr);
      break;
    }
    case GUIMSG_LBUTTONDOWN:
      w->SetCapture();
      GUIControlSound(GUISOUND_MOUSEDOWN);
      w->SetState(GUISTATE_PRESSED, 1);
      GUINotifyParent(w, GUIMSG_BUTTONDOWN, uint32_t(w->id), 0);
      break;
    case GUIMSG_MOUSEMOVE:
      // While the button is held, the pressed look goes when the cursor leaves and comes back when
      // it returns.
      if (w->state & GUISTATE_LDOWN) w->SetState(GUISTATE_PRESSED, (w->state & GUISTATE_INSIDE) ? 1 : 0);
      break;
    case GUIMSG_LBUTTONUP:
      if (w->state & GUISTATE_LDOWN) {
        // The capture is given up before the parent is told, since the command may destroy the
        // button.
        w->ReleaseCapture();
        if (w->SetState(GUISTATE_PRESSED, 0)) GUINotifyParent(w, GUIMSG_COMMAND, uint32_t(w->id), 0);
      }
      break;
    case GUIMSG_ACCELERATOR:
      // The key sends the same command as a click, without a pressed look.
      GUINotifyParent(w, GUIMSG_COMMAND, uint32_t(w->id), 0);
      break;
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      w->Invalidate(nullptr);
      break;
    case GUIMSG_DESTROY:
      w->ReleaseCapture();
      break;
    default:
      break;
  }
  return 0;
}

int32_t GUIButtonHeight() { return GUIGetFontHeight(2) + 4; }
// Measured in font 2, the one GUIButtonProc sets, with 10 to spare: a text of 50 needs a button of
// 60.
int32_t GUIButtonWidth(const char* text) { return GUIGetTextWidth(2, text) + 10; }

int32_t GUIGetButtonState(const GUIWindow* w) {
  if (!w) return 0;
  if (w->state & GUISTATE_DISABLED) return 1;
  return (w->state & GUISTATE_PRESSED) ? 2 : 4;
}

int32_t GUISetButtonState(GUIWindow* w, int32_t s) {
  const int32_t previous = GUIGetButtonState(w);
  if (!w) return 0;
  // State 1 sets the disabled bit; 2 sets the pressed bit, and other values clear it.
  if (s == 1)
    w->SetState(GUISTATE_DISABLED, 1);
  else
    w->SetState(GUISTATE_PRESSED, s == 2 ? 1 : 0);
  return previous;
}
