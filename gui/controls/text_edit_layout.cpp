// The text edit's layout: the text rectangle from the skin, lines cut at
// line breaks and break characters with every character boundary measured,
// the own scroll bar made and dropped as the text grows and shrinks, and the
// in-flight variant that wraps words at spaces on a copy of the text.
#include <algorithm>
#include <cstring>

#include "gui/controls/scroll_bar.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

int32_t RegionWidth(const GUIWindow* w, const char* name) {
  gdi::Rect r{};
  return w->skin && w->skin->FindRegion(name, &r) ? r.Width() : 0;
}
int32_t RegionHeight(const GUIWindow* w, const char* name) {
  gdi::Rect r{};
  return w->skin && w->skin->FindRegion(name, &r) ? r.Height() : 0;
}

// The client rect less the frame's edges ("LEFT", "TOP", "RGHT", "BTTM", or
// row 3 when disabled).
gdi::Rect FramedRect(const GUIWindow* w) {
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  return {RegionWidth(w, off ? "LEF3" : "LEFT"), RegionHeight(w, off ? "TOP3" : "TOP"),
          w->rect.Width() - RegionWidth(w, off ? "RGT3" : "RGHT"),
          w->rect.Height() - RegionHeight(w, off ? "BTM3" : "BTTM")};
}

// Character boundaries of a piece of text: charX[k] is the width of the
// first k characters; line breaks have no width.
std::vector<int32_t> Boundaries(const GUIWindow* w, const char* text, int32_t n) {
  std::vector<int32_t> x(size_t(n) + 1, 0);
  if (n <= 0) return x;
  if (GUIInFlight) {
    for (int32_t i = 0; i < n; ++i) {
      const char one[2] = {text[i], 0};
      x[i + 1] = x[i] + ((text[i] == '\r' || text[i] == '\n') ? 0 : GUIGetTextWidth(w->font, one));
    }
    return x;
  }
  gdi::Font* font = GUIGetFont(w->font);
  if (!font) return x;
  const std::vector<int32_t> ext = gdi::GetCharacterExtents(font, text, n);
  for (int32_t i = 0; i < n && size_t(i) < ext.size(); ++i) {
    const bool brk = text[i] == '\r' || text[i] == '\n';
    x[i + 1] = brk ? x[i] : x[i] + (ext[i] - (i ? ext[i - 1] : 0));
  }
  return x;
}

void LayoutOneLine(GUIWindow* w, GUITextEditRecord* r) {
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  if (off)
    r->textRect = FramedRect(w);
  else
    r->textRect = {12, 0, w->rect.Width() - 12, w->rect.Height()};
  const char* text = w->text ? w->text : "";
  const int32_t n = int32_t(std::strlen(text));
  r->lines.clear();
  r->lineCount = n ? 1 : 0;
  r->topLine = 0;
  r->fullLines = r->visibleLines = 1;
  r->lineHeight = GUIGetFontHeight(w->font);
  if (n) {
    GUITextEditLine line;
    line.start = 0;
    line.length = n;
    line.charX = Boundaries(w, text, n);
    r->lines.push_back(std::move(line));
  }
}

// Cuts the text into lines that fit the width; wrapped lines end after a
// break character when one fits, else where they are full.
void CutLines(GUIWindow* w, GUITextEditRecord* r, const char* text, int32_t width, bool spacesOnly) {
  r->lines.clear();
  const int32_t n = int32_t(std::strlen(text));
  int32_t at = 0;
  while (at < n) {
    const int32_t rest = std::min(n - at, GUIEditLineChars);
    const std::vector<int32_t> x = Boundaries(w, text + at, rest);
    int32_t fit = 0;
    while (fit < rest && x[fit + 1] <= width) ++fit;
    if (fit == 0) fit = 1;  // a character wider than the edit still takes a line
    GUITextEditLine line;
    line.start = at;
    int32_t len = fit;
    for (int32_t i = 0; i < fit; ++i)
      if (text[at + i] == '\r' || text[at + i] == '\n') {
        len = i + 1;
        line.lineBreak = true;
        break;
      }
    if (!line.lineBreak && !(fit == n - at)) {
      for (int32_t i = fit - 1; i >= 0; --i) {
        const uint8_t c = uint8_t(text[at + i]);
        if (spacesOnly ? c == ' ' : GUIIsBreakCharacter(c)) {
          len = i + 1;
          break;
        }
      }
    }
    line.length = len;
    line.charX.assign(x.begin(), x.begin() + len + 1);
    r->lines.push_back(std::move(line));
    at += len;
  }
  // A text ending in a line break has an empty last line for the caret.
  if (!r->lines.empty() && r->lines.back().lineBreak) {
    GUITextEditLine empty;
    empty.start = n;
    empty.charX = {0};
    r->lines.push_back(std::move(empty));
  }
}

void LayoutMultiLine(GUIWindow* w, GUITextEditRecord* r) {
  r->textRect = FramedRect(w);
  if (r->scrollBar) r->textRect.right -= 16;
  const char* text = w->text ? w->text : "";
  if (GUIInFlight) {
    r->lineHeight = GUIGetFontHeight(w->font);
    // Words are wrapped at spaces on a copy; where no space came before the
    // overflowing character the line is cut where it is full.
    r->flightText = text;
    CutLines(w, r, r->flightText.c_str(), r->textRect.Width(), true);
    for (const GUITextEditLine& line : r->lines)
      if (!line.lineBreak && line.length > 0 && r->flightText[line.start + line.length - 1] == ' ')
        r->flightText[line.start + line.length - 1] = '\r';
    w->colors.text = 0;
  } else {
    gdi::Font* font = GUIGetFont(w->font);
    r->lineHeight = font ? gdi::GetTextExtent(font, "XYZ").cy : 0;
    CutLines(w, r, text, r->textRect.Width(), false);
  }
  if (r->lineHeight <= 0) r->lineHeight = 1;
  r->lineCount = int32_t(r->lines.size());
  r->fullLines = r->textRect.Height() / r->lineHeight;
  r->visibleLines = r->fullLines + (r->textRect.Height() % r->lineHeight ? 1 : 0);
  if (r->topLine >= r->lineCount) r->topLine = std::max(0, r->lineCount - 1);
  if (r->lineCount > r->fullLines) {
    if (!r->scrollBar) {
      r->scrollBar = GUICreateScrollBar(w, {0, 0, 0, 0}, -1, GUISCROLL_VERTICAL | GUISCROLL_RIGHT);
      r->topLine = r->lineCount - 1;
      GUISendMessage(r->scrollBar, GUIMSG_SETPOS, uint32_t(r->topLine), 0);
      LayoutMultiLine(w, r);  // narrower now
    } else {
      GUISendMessage(r->scrollBar, GUIMSG_SETDATA, 0, uint32_t(r->lineCount - 1));
    }
  } else if (r->scrollBar) {
    GUIWindow* bar = r->scrollBar;
    r->scrollBar = nullptr;
    if (GUIIsLive(bar)) bar->Destroy(1);
    r->topLine = 0;
    LayoutMultiLine(w, r);
  }
}

}  // namespace

bool GUIIsBreakCharacter(uint8_t c) {
  if (c == ' ' || c < 32 || c == 127) return true;
  if (c < 128) return false;
  switch (c) {
    case 0xC4: case 0xD6: case 0xDC: case 0xDF: case 0xE4: case 0xF6: case 0xFC:
      return false;
    default:
      return true;
  }
}

GUITextEditRecord* GUITextEditState(const GUIWindow* edit) {
  return edit ? reinterpret_cast<GUITextEditRecord*>(edit->userSlots[0]) : nullptr;
}

void GUITextEditLayout(GUIWindow* edit) {
  GUITextEditRecord* r = GUITextEditState(edit);
  if (!r) return;
  if (edit->style & GUIEDIT_ONELINE)
    LayoutOneLine(edit, r);
  else
    LayoutMultiLine(edit, r);
}
