// Labels, panels, title plates and separators, with the text measuring and
// frame helpers they share.
#include "gui/controls/label_panel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

// Creates and runs the passive windows of the toolkit: text labels, framed panels, studded title
// plates and separator bars. The creators make a window around a procedure and then give it font,
// text, colours or skin; after that it is driven by messages. GUIMSG_PAINT draws through a device
// context that has to be released again, while GUIMSG_PAINT3D draws from float rectangles.
// GUIMSG_FIT may enlarge a label or a separator, using the toolkit font's measures and, for the
// separator, named regions of its skin.
const GUIColors GUILabelColors = {0xDCDCDC, 0xFFFFFF, 0x7F7F7F, 0, 0};
const GUIColors GUIStudLabelColors = {0xDCDCDC, 0xFFFFFF, 0x808080, 0, 0};

namespace {

// A name found under neither spelling counts as width 0, so an absent frame piece takes no room.
// With a null fallback just the first name is tried.
int32_t RegionWidth(const GUICdib* skin, const char* name, const char* fallback) {
  gdi::Rect r{};
  if (skin->FindRegion(name, &r) || (fallback && skin->FindRegion(fallback, &r))) return r.Width();
  return 0;
}

int32_t RegionHeight(const GUICdib* skin, const char* name, const char* fallback) {
  gdi::Rect r{};
  if (skin->FindRegion(name, &r) || (fallback && skin->FindRegion(fallback, &r))) return r.Height();
  return 0;
}

// Greedy word wrap for the in-flight text, which GX draws one line at a
// time: lines break at newlines and between words; a word wider than the
// width stands on a line of its own.
std::vector<std::string> WrapLines(int32_t font, const char* text, int32_t width) {
  std::vector<std::string> lines;
  const std::string all = text;
  size_t start = 0;
  for (;;) {
    const size_t nl = all.find('\n', start);
    const std::string paragraph = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    std::string line;
    size_t at = 0;
    // The bound includes size() so that an empty paragraph still gets one pass; after the last
    // word, at is size() + 1 and the loop ends.
    while (at <= paragraph.size()) {
      size_t blank = paragraph.find(' ', at);
      if (blank == std::string::npos) blank = paragraph.size();
      const std::string word = paragraph.substr(at, blank - at);
      // Two blanks in a row yield an empty word, which keeps the second blank inside a line. While
      // line is still empty, blanks are dropped.
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && GUIGetTextWidth(font, candidate.c_str()) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      at = blank + 1;
    }
    // Pushed even when empty, so that a blank line in the text keeps its height when the label is
    // painted.
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// ---- measuring and frames -------------------------------------------------------------

void GUIMeasureText(int32_t fontIndex, const char* text, int32_t width, int32_t* lines, int32_t* maxWidth) {
  if (!text || !lines || !maxWidth) return;
  const char* p = text;
  for (;;) {
    const char* nl = std::strchr(p, '\n');
    const std::string piece = nl ? std::string(p, size_t(nl - p)) : std::string(p);
    const int32_t w = GUIGetTextWidth(fontIndex, piece.c_str());
    // A piece 250 wide in a width of 100 adds (250 + 99) / 100 = 3 lines and counts as 100 wide. A
    // piece measuring 0 adds no line here, but one line when no width is given.
    if (width > 0) {
      *lines += (w + width - 1) / width;
      *maxWidth = std::max(*maxWidth, std::min(w, width));
    } else {
      *lines += 1;
      *maxWidth = std::max(*maxWidth, w);
    }
    if (!nl) break;
    p = nl + 1;
  }
}

// The result holds four sizes, not corners, so its Width() and Height() mean nothing. They are
// zeroed first: a window without a skin reports no borders.
void GUIGetFrameBorders(const GUIWindow* window, gdi::Rect* out) {
  if (!out) return;
  *out = {0, 0, 0, 0};
  if (!window || !window->skin) return;
  const GUICdib* s = window->skin;
  *out = {RegionWidth(s, "LEFT", "LEF1"), RegionHeight(s, "TOP", "TOP1"), RegionWidth(s, "RGHT", "RGT1"),
          RegionHeight(s, "BTTM", "BTM1")};
}

// The top-left corner stays and the bottom moves. Borders are added to the present height on each
// call: 100 with borders of 6 and 8 becomes 114, and a second call makes it 128.
void GUIFitPanelToFrame(GUIWindow* window) {
  if (!window) return;
  gdi::Rect borders{};
  GUIGetFrameBorders(window, &borders);
  gdi::Rect r = window->rect;
  r.bottom += borders.top + borders.bottom;
  GUISetWindowRect(window, &r);
}

int32_t GUIGetWindowRectInParent(const GUIWindow* window, gdi::Rect* out) {
  if (!window || !out || !window->parent) return 0;
  *out = window->rect;
  GUIScreenToClientRect(window->parent, out);
  return 1;
}

// ---- labels ---------------------------------------------------------------------------

GUIWindow* GUICreateLabel(GUIWindow* parent, gdi::Rect* rect, const char* text, int32_t id, uint32_t style,
                          int32_t fontIndex) {
  if (!rect) return nullptr;
  // Missing or empty text becomes one blank, so there is always something to measure and store.
  const char* shown = (text && text[0]) ? text : " ";
  int32_t lines = 0, width = rect->right ? rect->Width() : 0;
  if (style & GUISTYLE_ONELINE) {
    lines = 1;
    width = GUIGetTextWidth(fontIndex, shown);
  } else if (rect->right) {
    GUIMeasureText(fontIndex, shown, rect->Width(), &lines, &width);
    width = rect->Width();
  } else {
    GUIMeasureText(fontIndex, shown, 0, &lines, &width);
  }
  // Top 10, a font 12 high and 3 lines give bottom 46. The edges are filled in before the window
  // is made, so the caller's rect is completed even if creation then fails.
  if (rect->bottom == 0) rect->bottom = rect->top + GUIGetFontHeight(fontIndex) * lines;
  if (rect->right == 0) rect->right = rect->left + width;
  GUIWindow* w = GUICreateWindow(parent, *rect, GUILabelProc, id, style | GUISTYLE_TRANSPARENT, nullptr, 1);
  if (!w) return nullptr;
  GUISetWindowFont(w, fontIndex);
  w->SetText(shown);
  w->SetColors(GUILabelColors);
  return w;
}

int32_t GUILabelProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_PAINT: {
      if (!GUIAppActive()) break;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) break;
      // Centred text may wrap; the aligned forms are held to one line, and right wins when both
      // style bits are set.
      uint32_t format = gdi::DT_CENTER | gdi::DT_WORDBREAK;
      if (w->style & GUISTYLE_RIGHT)
        format = gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
      else if (w->style & GUISTYLE_LEFT)
        format = gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
      if (w->text) w->DrawText(dc, w->rect, format);
      GUIReleaseWindowDC(dc);
      return 1;
    }
    case GUIMSG_PAINT3D: {
      if (!w->text) break;
      void* font = w->userSlots[5] ? reinterpret_cast<void*>(w->userSlots[5]) : &GUIGXFontMain;
      float f[4];
      GUIRectToFloats(w->rect, f);
      if (w->style & GUISTYLE_ONELINE) {
        w->DrawTextGX(f, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE, font, nullptr);
        return 1;
      }
      // Breaks and line height come from the toolkit font, though the letters are drawn with the
      // GX font. The floor of 1 keeps lines moving down should the height come back as 0.
      const int32_t h = std::max(1, GUIGetFontHeight(w->font));
      int32_t top = w->rect.top;
      for (const std::string& line : WrapLines(w->font, w->text, w->rect.Width())) {
        // An empty line draws nothing but still moves top: with h 12 and a first line at 100, a
        // blank second line puts the third at 124.
        if (!line.empty()) {
          const float r[4] = {f[0], float(top), f[2], float(top + h)};
          w->DrawTextGX(r, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE, font, line.c_str());
        }
        top += h;
      }
      return 1;
    }
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_FIT:
      // A one-line label grows to its text by the default fitting, so a rect
      // laid out too small does not cut its letters. A word-wrapped label
      // keeps the lines it was measured to: grown to its whole text's width
      // it would run on one line over its neighbours.
      if (w->style & GUISTYLE_ONELINE) break;
      // A left- or right-aligned caption keeps its width (a neighbour stands
      // beside it) and grows only to its text's height.
      if (w->style & (GUISTYLE_LEFT | GUISTYLE_RIGHT)) {
        // A font 14 high in a rect 12 high lacks 14 + 2 - 12 = 4 rows. A rect that is high enough
        // gives 0 and is not shrunk.
        const int32_t missing = std::max(0, GUIGetFontHeight(w->font) + 2 - w->rect.Height());
        if (missing > 0) {
          // Invalidated on both sides of the change, so that the old and the new area are
          // repainted.
          w->Invalidate(nullptr);
          w->rect.bottom += missing;
          w->Invalidate(nullptr);
        }
      }
      return 1;
    default:
      break;
  }
  return w->HandleMessage(msg, a, b);
}

// ---- panels -----------------------------------------------------------------------------

GUIWindow* GUICreatePanel(GUIWindow* parent, const gdi::Rect& rect, const char* skinFile, int32_t id, uint32_t style) {
  GUIWindow* w = GUICreateWindow(parent, rect, GUIPanelProc, id, style, nullptr, 1);
  if (w) w->SetSkinByName(skinFile, 0);
  return w;
}

// Unlike GUILabelProc, this procedure does not pass unlisted messages to HandleMessage: they are
// answered 0 and go no further.
int32_t GUIPanelProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_SELCHANGE:
    case GUIMSG_EDITDONE:
    case GUIMSG_EDITKEY:
    case GUIMSG_COMMAND:
      // Controls on a panel report to the screen as if they stood on it.
      return GUINotifyParent(w, msg, a, b);
    case GUIMSG_PAINT: {
      if (!w->skin) return 0;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) return 0;
      w->skin->DrawPanelFrame(dc, w->rect, 0, 0);
      GUIReleaseWindowDC(dc);
      return 0;
    }
    case GUIMSG_PAINT3D: {
      float f[4];
      GUIRectToFloats(w->rect, f);
      GUIDrawPanelFrameQuad(w->skin, f, 0);
      return 0;
    }
    case GUIMSG_FONTCHANGED:
      w->Invalidate(nullptr);
      return 0;
    case GUIMSG_SKINCHANGED:
      if (w->skin) w->Invalidate(nullptr);
      return 0;
    case GUIMSG_DESTROY:
      w->SetSkin(nullptr);
      return 0;
    default:
      return 0;
  }
}

// ---- title plates -------------------------------------------------------------------------

GUIWindow* GUICreateStudLabel(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id) {
  GUIWindow* w = GUICreateWindow(parent, rect, GUISkinProc, id, GUISTYLE_TRANSPARENT, nullptr, 1);
  if (!w) return nullptr;
  GUISetWindowFont(w, 0);
  if (text) w->SetText(text);
  w->SetColors(GUIStudLabelColors);
  const GUIWindowProc previous = GUISetWindowProc(w, GUIStudLabelProc);
  GUISetUserSlot(w, 0, reinterpret_cast<uintptr_t>(previous));
  return w;
}

int32_t GUIStudLabelProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  const GUIWindowProc previous = reinterpret_cast<GUIWindowProc>(w->userSlots[0]);
  if (msg != GUIMSG_PAINT) return previous ? previous(w, msg, a, b) : 0;
  // The earlier procedure paints first, so that studs and text lie on top. The window may have
  // ended during that call, hence the second check before w is used again.
  if (previous) previous(w, msg, a, b);
  if (!GUIIsLive(w)) return 0;
  gdi::DC* dc = w->BeginPaint(0);
  if (!dc) return 0;
  const int32_t W = w->rect.Width(), H = w->rect.Height();
  int32_t lx = 0, ty = 0, s = 0;
  gdi::Rect stud{};
  const bool hasStud = w->skin && w->skin->FindRegion("STUD", &stud);
  if (w->skin) {
    gdi::Rect r{};
    if (w->skin->FindRegion("LEFT", &r)) lx = r.right;
    if (w->skin->FindRegion("TOP", &r)) ty = r.bottom;
    s = stud.Width();
  }
  if (hasStud) {
    // With W 200, lx 8 and s 16 the studs start at 8 and at 200 - 16 - 8 = 176, equally far from
    // both ends.
    const int32_t slots[2] = {lx, W - s - lx};
    for (int32_t slotLeft : slots) {
      const int32_t x = w->rect.left + slotLeft + (s - stud.Width()) / 2;
      const int32_t y = w->rect.top + (H - stud.Height()) / 2;
      w->skin->BlitToDC(dc, x, y, x + stud.Width(), y + stud.Height(), &stud, 0);
    }
  }
  if (w->text) {
    // The text stays between the studs, from 24 to 176 with the numbers above. ty is taken off at
    // top and bottom alike, which keeps the text centred; without a skin the insets are 0.
    const gdi::Rect box{w->rect.left + s + lx, w->rect.top + ty, w->rect.left + W - s - lx, w->rect.top + H - ty};
    w->DrawText(dc, box, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  }
  GUIReleaseWindowDC(dc);
  return 0;
}

// ---- separator ------------------------------------------------------------------------------

int32_t GUISeparator::Fit() {
  const bool horizontal = (style & GUISTYLE_HBAR) != 0;
  const char* const* names = GUIBarParts[horizontal ? 1 : 0];
  gdi::Rect start{}, fill{}, end{};
  skin->FindRegion(names[0], &start);
  skin->FindRegion(names[1], &fill);
  skin->FindRegion(names[2], &end);
  gdi::Rect bar = fill;
  if (horizontal) {
    bar.left -= start.Width();
    bar.right += end.Width();
  } else {
    bar.top -= start.Height();
    bar.bottom += end.Height();
  }
  // Copied before the text margins are added, so the text gets its room outside the face.
  faceRect = bar;
  if (text) {
    const int32_t n = GUIGetTextWidth(font, text) + 2, m = GUIGetFontHeight(font) + 2;
    if (style & GUISTYLE_LEFT) bar.left -= n;
    if (style & GUISTYLE_RIGHT) bar.right += n;
    if (style & GUISTYLE_TOP) bar.top -= m;
    if (style & GUISTYLE_BOTTOM) bar.bottom += m;
  }
  const int32_t W = rect.Width(), H = rect.Height();
  if (horizontal) {
    // Spare height is split to keep the bar centred: 9 rows for a bar 4 high leave d 5, 2 above
    // and 3 below. faceRect is not touched, so the face keeps its thickness.
    if (H > bar.Height()) {
      const int32_t d = H - bar.Height();
      bar.top -= d / 2;
      bar.bottom += d - d / 2;
    }
    // Spare length goes wholly to the right end and stretches the face with it.
    if (W > bar.Width()) {
      const int32_t d = W - bar.Width();
      bar.right += d;
      faceRect.right += d;
    }
  } else {
    if (W > bar.Width()) {
      const int32_t d = W - bar.Width();
      bar.left -= d / 2;
      bar.right += d - d / 2;
    }
    if (H > bar.Height()) {
      const int32_t d = H - bar.Height();
      bar.bottom += d;
      faceRect.bottom += d;
    }
  }
  // Makes the top-left of bar the origin. With a fill of 0..10 by 0..4, ends 3 wide, no text and a
  // window of 100 by 9, bar is -3..97 by -2..7 and the face ends up as 0..100 by 2..6.
  faceRect = {faceRect.left - bar.left, faceRect.top - bar.top, faceRect.right - bar.left, faceRect.bottom - bar.top};
  Invalidate(nullptr);
  rect.right = rect.left + bar.Width();
  rect.bottom = rect.top + bar.Height();
  Invalidate(nullptr);
  // The qualified call goes straight to GUIWindow; a virtual one with GUIMSG_FIT would come back
  // into Fit without end.
  GUIWindow::HandleMessage(GUIMSG_FIT, 0, 0);
  return 1;
}

// What is not handled here goes to GUIWindow, passing over the direct base GUITextButton. That
// includes painting and fitting while there is no skin.
int32_t GUISeparator::HandleMessage(uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_PAINT && skin) {
    gdi::DC* dc = BeginPaint(0);
    if (!dc) return GUIWindow::HandleMessage(msg, a, b);
    skin->DrawBar(dc, rect, (style & GUISTYLE_HBAR) ? 1 : 0, 0);
    GUIReleaseWindowDC(dc);
    return 1;
  }
  if (msg == GUIMSG_PAINT3D && skin) {
    float f[4];
    GUIRectToFloats(rect, f);
    skin->DrawBarQuad(f, (style & GUISTYLE_HBAR) ? 1 : 0);
    return 1;
  }
  if (msg == GUIMSG_FIT && skin) return Fit();
  return GUIWindow::HandleMessage(msg, a, b);
}
