// The text edit's messages: creation, text changes, the caret and its
// blink, mouse selection, keys offered to the owner first, the scroll bar's
// notifications, reading the text back, and painting.
#include "gui/controls/text_edit.h"

#include <algorithm>
#include <cstring>

#include "core/input/keyboard.h"
#include "gui/controls/scroll_bar.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

namespace {

// Key codes as they arrive with GUIMSG_KEYDOWN; the same codes are passed on to KeyToCharacter.
constexpr int32_t kKeyEscape = 1, kKeyBackspace = 14, kKeyEnter = 28, kKeyPadEnter = 156;
constexpr int32_t kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208, kKeyDelete = 211;
// Modifier bits that make OnKey leave a key alone when at least one of them is set.
constexpr uint32_t kCtrlAlt = 0x3C00;

// A line outside the layout yields a shared empty line. Its charX holds a single 0, so callers may
// read charX[0] or charX.back() even when the text has no lines or the caret line is -1.
const GUITextEditLine& LineAt(const GUITextEditRecord* r, int32_t line) {
  static const GUITextEditLine empty{0, 0, false, {0}};
  if (line < 0 || line >= int32_t(r->lines.size())) return empty;
  return r->lines[size_t(line)];
}
// The last column of a line a caret may take: before its line break.
int32_t LineEnd(const GUITextEditLine& l) { return l.length - (l.lineBreak ? 1 : 0); }
int32_t TextLength(const GUIWindow* w) { return w->text ? int32_t(std::strlen(w->text)) : 0; }
bool OneLine(const GUIWindow* w) { return (w->style & GUIEDIT_ONELINE) != 0; }
bool ReadOnly(const GUIWindow* w) { return (w->style & GUIEDIT_READONLY) != 0; }

// Turns line and column into an offset in the whole text; a negative caretLine, meaning no caret
// yet, counts as 0.
int32_t CaretPos(const GUITextEditRecord* r) {
  if (r->caretLine < 0) return 0;
  return LineAt(r, r->caretLine).start + r->caretColumn;
}

void SetCaretFromPos(GUITextEditRecord* r, int32_t pos) {
  r->caretLine = 0;
  r->caretColumn = 0;
  for (size_t i = 0; i < r->lines.size(); ++i) {
    const GUITextEditLine& l = r->lines[i];
    const bool last = i + 1 == r->lines.size();
    if (pos < l.start + l.length || last) {
      r->caretLine = int32_t(i);
      r->caretColumn = std::clamp(pos - l.start, 0, last ? l.length : LineEnd(l));
      return;
    }
  }
}

// Only a one-line edit is aligned, and it is centred unless a left or right style is set.
// Painting, the caret and PositionAt share this value, so text and clicks stay in step.
int32_t LineLeft(const GUIWindow* w, const GUITextEditRecord* r, int32_t line) {
  if (!OneLine(w)) return r->textRect.left;
  const GUITextEditLine& l = LineAt(r, line);
  const int32_t width = l.charX.empty() ? 0 : l.charX.back();
  if (w->style & GUISTYLE_LEFT) return r->textRect.left;
  if (w->style & GUISTYLE_RIGHT) return r->textRect.right - width;
  return (r->textRect.left + r->textRect.right) / 2 - width / 2;
}

// How many pixels of a one-line text are scrolled off to the left. It is subtracted when drawing
// the caret and added back when a click is mapped to a column.
int32_t FirstColumnX(const GUIWindow* w, const GUITextEditRecord* r) {
  if (!OneLine(w)) return 0;
  const GUITextEditLine& l = LineAt(r, 0);
  return size_t(r->firstColumn) < l.charX.size() ? l.charX[size_t(r->firstColumn)] : 0;
}

// Has to follow a change of topLine, since the bar shows only the position it is given.
void SyncBar(GUITextEditRecord* r) {
  if (r->scrollBar) GUISendMessage(r->scrollBar, GUIMSG_SETPOS, uint32_t(r->topLine), 0);
}

void ScrollToCaret(GUIWindow* w, GUITextEditRecord* r) {
  if (r->caretLine < 0) return;
  if (OneLine(w)) {
    const GUITextEditLine& l = LineAt(r, 0);
    const int32_t c = std::min<int32_t>(r->caretColumn, int32_t(l.charX.size()) - 1);
    const int32_t before = r->firstColumn;
    if (c < r->firstColumn) r->firstColumn = c;
    // With character edges at 0, 10, 20 and 30, a width of 15 and the caret at column 3,
    // firstColumn goes from 0 to 2, where only 10 pixels remain before the caret.
    while (r->firstColumn < c && l.charX[size_t(c)] - l.charX[size_t(r->firstColumn)] > r->textRect.Width())
      ++r->firstColumn;
    if (before != r->firstColumn) GUIInvalidateRect(w, &r->textRect);
    return;
  }
  if (r->caretLine < r->topLine) r->topLine = r->caretLine;
  if (r->fullLines > 0 && r->caretLine >= r->topLine + r->fullLines) r->topLine = r->caretLine - r->fullLines + 1;
}

// The text position under a client point: the nearest character boundary
// of the line, the later one on a tie.
int32_t PositionAt(const GUIWindow* w, const GUITextEditRecord* r, int32_t x, int32_t y) {
  if (r->lines.empty()) return 0;
  // In a one-line edit the height of the click does not matter.
  const int32_t rowY = OneLine(w) ? 0 : y - r->textRect.top;
  // A point above the text needs its own -1, because integer division would round a small negative
  // offset to row 0. This lets a drag above the text reach the line before topLine, and so scroll
  // up.
  const int32_t line = std::clamp((rowY < 0 ? -1 : rowY / r->lineHeight) + r->topLine, 0, int32_t(r->lines.size()) - 1);
  const GUITextEditLine& l = r->lines[size_t(line)];
  const int32_t rx = x - LineLeft(w, r, line) + FirstColumnX(w, r);
  int32_t best = 0;
  // Relies on charX having length + 1 entries, one for each character boundary. With edges at 0,
  // 10 and 20, rx = 15 ties and gives boundary 2.
  for (int32_t k = 1; k <= l.length; ++k)
    if (std::abs(l.charX[size_t(k)] - rx) <= std::abs(l.charX[size_t(best)] - rx)) best = k;
  return l.start + best;
}

// The selection is half open, from selStart up to but not including selEnd. Both are -1 when there
// is none, and an empty range does not count.
bool HasSelection(const GUITextEditRecord* r) { return r->selStart >= 0 && r->selEnd > r->selStart; }

// Sets the text, lays it out and puts the caret at the position.
void ChangeText(GUIWindow* w, GUITextEditRecord* r, const std::string& text, int32_t caret) {
  // The order matters: the layout must rebuild the lines before the position can be mapped to one,
  // and the caret must be placed before the view can follow it.
  w->SetText(text.c_str());
  GUITextEditLayout(w);
  SetCaretFromPos(r, caret);
  ScrollToCaret(w, r);
  w->Invalidate(nullptr);
}

void DeleteSelection(GUIWindow* w, GUITextEditRecord* r) {
  if (!HasSelection(r)) return;
  std::string t = w->text ? w->text : "";
  // The offsets are held to the text's size, since std::string::erase throws when the start lies
  // past the end.
  const int32_t s = std::min<int32_t>(r->selStart, int32_t(t.size())), e = std::min<int32_t>(r->selEnd, int32_t(t.size()));
  t.erase(size_t(s), size_t(e - s));
  // Cleared before the text changes, so the old offsets are never applied to the new text. The
  // caret goes to where the selection began.
  r->selStart = r->selEnd = -1;
  ChangeText(w, r, t, s);
}

void SendDone(GUIWindow* w) {
  if (GUIIsLive(w->parent)) GUISendMessage(w->parent, GUIMSG_EDITDONE, 0, uintptr_t(uint32_t(w->id)));
}

// Steps 3 to 8 of a key that the owner let through.
void ProcessKey(GUIWindow* w, GUITextEditRecord* r, int32_t key, int32_t mods) {
  if ((w->state & GUISTATE_DISABLED) || ReadOnly(w)) return;
  // These keys end the editing and insert nothing. A multi-line edit treats them so only with
  // GUIEDIT_ENDKEYS; otherwise they go on as ordinary keys.
  if ((OneLine(w) || (w->style & GUIEDIT_ENDKEYS)) && (key == kKeyEscape || key == kKeyEnter || key == kKeyPadEnter)) {
    SendDone(w);
    return;
  }
  if (key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown) {
    // Arrows do nothing while a selection stands.
    if (HasSelection(r)) return;
    if (r->caretLine < 0) r->caretLine = r->caretColumn = 0;
    const int32_t last = std::max(0, int32_t(r->lines.size()) - 1);
    const GUITextEditLine& l = LineAt(r, r->caretLine);
    if (key == kKeyLeft) {
      if (r->caretColumn > 0) {
        --r->caretColumn;
      } else if (r->caretLine > 0) {
        --r->caretLine;
        r->caretColumn = LineEnd(LineAt(r, r->caretLine));
      }
    } else if (key == kKeyRight) {
      // The last line lets the caret go to its full length, while other lines stop before their
      // break. SetCaretFromPos and the Up and Down keys use the same rule.
      const int32_t end = r->caretLine == last ? l.length : LineEnd(l);
      if (r->caretColumn < end) {
        ++r->caretColumn;
      } else if (r->caretLine < last) {
        ++r->caretLine;
        r->caretColumn = 0;
      }
    } else {
      const int32_t to = std::clamp(r->caretLine + (key == kKeyUp ? -1 : 1), 0, last);
      r->caretLine = to;
      const GUITextEditLine& n = LineAt(r, to);
      // The column is cut to a shorter line and not remembered: from column 8 onto a line of 5 the
      // caret lands at 5, and going back leaves it at 5.
      r->caretColumn = std::min(r->caretColumn, to == last ? n.length : LineEnd(n));
    }
    ScrollToCaret(w, r);
    w->Invalidate(nullptr);
    return;
  }
  // A typed character replaces the selection: it is deleted first, and the key then goes on to the
  // insertion below.
  if (HasSelection(r)) {
    DeleteSelection(w, r);
    // Delete and Backspace take only the selection.
    if (key == kKeyDelete || key == kKeyBackspace) return;
  }
  // Read only now, because deleting the selection may have changed the text.
  std::string t = w->text ? w->text : "";
  const int32_t at = std::min<int32_t>(CaretPos(r), int32_t(t.size()));
  if (key == kKeyDelete) {
    if (at < int32_t(t.size())) {
      t.erase(size_t(at), 1);
      ChangeText(w, r, t, at);
    }
    return;
  }
  if (key == kKeyBackspace) {
    if (at > 0) {
      t.erase(size_t(at - 1), 1);
      ChangeText(w, r, t, at - 1);
    }
    return;
  }
  // A maxLength of 0 means no limit. The test comes after the selection is gone, so a full edit
  // still accepts a character typed over a selection.
  if (OneLine(w) && r->maxLength > 0 && int32_t(t.size()) >= r->maxLength) return;
  const int ch = KeyToCharacter(key, mods);
  // Keys that produce no character insert nothing.
  if (ch == 0) return;
  t.insert(size_t(at), 1, char(ch));
  ChangeText(w, r, t, at + 1);
}

// Returns 1 when the key is used up and 0 when others may still act on it. The owner gets a
// pointer to a word with the modifiers in the upper half and the key in the lower: key 14 with
// modifiers 1 is 0x1000E. Setting the word to 0 stops the key; another value is not read back, and
// the original key is processed.
int32_t OnKey(GUIWindow* w, GUITextEditRecord* r, int32_t key, int32_t mods) {
  if ((uint32_t(mods) & kCtrlAlt) || !w->parent) return 0;
  uint32_t word = uint32_t(mods) << 16 | uint32_t(key);
  if (GUIIsLive(w->parent)) GUISendMessage(w->parent, GUIMSG_EDITKEY, uintptr_t(&word), uintptr_t(uint32_t(w->id)));
  // The owner may have destroyed the edit while handling the message, which also deletes r, so
  // neither may be touched before this test.
  if (!GUIIsLive(w) || word == 0) return 0;
  ProcessKey(w, r, key, mods);
  // Processing can notify the owner as well, so the edit is tested again before r is used.
  if (!GUIIsLive(w)) return 0;
  SyncBar(r);
  if (mods == 0 && (key == kKeyEnter || key == kKeyEscape)) return 0;  // still for the accelerators
  if (ReadOnly(w) || (w->state & GUISTATE_DISABLED)) return 0;
  return 1;
}

int32_t OnScroll(GUIWindow* w, GUITextEditRecord* r, uint32_t msg, int32_t position) {
  const int32_t last = std::max(0, r->lineCount - 1);
  int32_t top = r->topLine;
  switch (msg) {
    case GUIMSG_SCROLLLINEUP: top -= 1; break;
    case GUIMSG_SCROLLLINEDOWN: top += 1; break;
    case GUIMSG_SCROLLPAGEUP: top -= r->fullLines; break;
    case GUIMSG_SCROLLPAGEDOWN: top += r->fullLines; break;
    case GUIMSG_SCROLLTHUMBTRACK: top = position; break;
    default: return 1;
  }
  top = std::clamp(top, 0, last);
  if (top != r->topLine) {
    r->topLine = top;
    w->Invalidate(nullptr);
    SyncBar(r);
  }
  return 1;
}

// The caret's rect in client coordinates.
gdi::Rect CaretRect(const GUIWindow* w, const GUITextEditRecord* r) {
  const GUITextEditLine& l = LineAt(r, r->caretLine);
  // Keeps the column inside charX, in case the line is shorter than the caret expects.
  const int32_t col = std::min<int32_t>(r->caretColumn, int32_t(l.charX.size()) - 1);
  const int32_t x = LineLeft(w, r, r->caretLine) + l.charX[size_t(std::max(0, col))] - FirstColumnX(w, r);
  // A one-line caret is centred in the text rect; otherwise it sits on its row counted from
  // topLine.
  const int32_t top = OneLine(w) ? r->textRect.top + (r->textRect.Height() - r->lineHeight) / 2
                                 : r->textRect.top + (r->caretLine - r->topLine) * r->lineHeight;
  return {x, top, x + 1, top + r->lineHeight};
}

// Draws the line in pieces that are wholly selected or wholly not. With a selection from 2 to 5 in
// a line of 8 starting at 0, the pieces are 0 to 2, 2 to 5 and 5 to 8. The line break is left out.
void DrawRuns(gdi::DC* dc, GUIWindow* w, GUITextEditRecord* r, const GUITextEditLine& l, const char* text,
              int32_t from, int32_t left, int32_t top, int32_t height) {
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  const int32_t end = LineEnd(l);
  // A disabled edit shows no selection, though the record may still hold one.
  const bool sel = !off && HasSelection(r);
  gdi::TextMetrics tm{};
  gdi::GetTextMetrics(dc->font, &tm);
  const int32_t y = top + (height - tm.height) / 2;
  int32_t i = from;
  while (i < end) {
    const bool in = sel && l.start + i >= r->selStart && l.start + i < r->selEnd;
    int32_t j = i + 1;
    while (j < end && (sel && l.start + j >= r->selStart && l.start + j < r->selEnd) == in) ++j;
    // Each piece is placed by the stored character edges, so characters do not shift as the
    // selection changes.
    const int32_t x = left + l.charX[size_t(i)] - l.charX[size_t(from)];
    if (in) {
      dc->bkMode = gdi::OPAQUE;
      dc->bkColor = w->colors.background;
      dc->textColor = w->colors.hoverText;
    } else {
      dc->bkMode = gdi::TRANSPARENT;
      dc->textColor = off ? w->colors.disabledText : w->colors.text;
    }
    gdi::TextOut(dc, x, y, text + l.start + i, j - i);
    i = j;
  }
}

void PaintFrontEnd(GUIWindow* w, GUITextEditRecord* r) {
  // Drawing on this context uses client coordinates, but the clip region set below is in screen
  // coordinates, hence the conversion.
  gdi::DC* dc = w->BeginPaint(1);
  if (!dc) return;
  const gdi::Rect client{0, 0, w->rect.Width(), w->rect.Height()};
  const bool off = (w->state & GUISTATE_DISABLED) != 0;
  if (w->skin) w->skin->DrawPanelFrame(dc, client, off ? 3 : 0, 0);
  // Text only inside the text rect.
  gdi::Rect screenText = r->textRect;
  GUIClientToScreenRect(w, &screenText);
  gdi::Region clip(screenText);
  if (w->paintRegion) clip.Intersect(*w->paintRegion);
  dc->SetClip(&clip);
  dc->font = GUIGetFont(w->font);
  const char* text = w->text ? w->text : "";
  if (dc->font && w->text) {
    if (OneLine(w)) {
      const GUITextEditLine& l = LineAt(r, 0);
      const int32_t width = l.charX.back() - l.charX[size_t(std::min<int32_t>(r->firstColumn, l.length))];
      // The shortened text appears only while the edit is idle. With focus or a selection the real
      // columns are needed, so that caret and highlight match the characters.
      if ((w->style & (GUIEDIT_END_ELLIPSIS | GUIEDIT_PATH_ELLIPSIS)) && width > r->textRect.Width() &&
          !HasSelection(r) && GUIGetFocusWindow() != w) {
        gdi::Rect place = r->textRect;
        dc->bkMode = gdi::TRANSPARENT;
        dc->textColor = off ? w->colors.disabledText : w->colors.text;
        gdi::DrawText(dc, text, -1, &place,
                      gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX | gdi::DT_END_ELLIPSIS);
      } else if (!r->lines.empty()) {
        DrawRuns(dc, w, r, l, text, std::min<int32_t>(r->firstColumn, l.length), LineLeft(w, r, 0), r->textRect.top,
                 r->textRect.Height());
      }
    } else {
      for (int32_t line = r->topLine, row = 0; line < r->lineCount; ++line, ++row) {
        const int32_t top = r->textRect.top + row * r->lineHeight;
        // A row that starts inside the rect is still drawn, and the clip cuts off what sticks out
        // below.
        if (top >= r->textRect.bottom) break;
        DrawRuns(dc, w, r, r->lines[size_t(line)], text, 0, r->textRect.left, top, r->lineHeight);
      }
    }
  }
  // The caret needs focus, the lit half of the blink and a valid line, and it gives way to a
  // selection.
  if (!ReadOnly(w) && GUIGetFocusWindow() == w && r->caretOn && r->caretLine >= 0 && !HasSelection(r))
    gdi::FillRect(dc, CaretRect(w, r), 0);
  w->EndPaint(dc);
}

// Draws text with DrawTextGX line by line, without caret or selection. flightText takes the place
// of the window's text when it is not empty.
void PaintInFlight(GUIWindow* w, GUITextEditRecord* r) {
  const float q[4] = {float(w->rect.left), float(w->rect.top), float(w->rect.right), float(w->rect.bottom)};
  const int32_t row = (w->state & GUISTATE_DISABLED) ? 3 : (w->state & GUISTATE_PRESSED) ? 2 : 1;
  if (w->skin) {
    if (OneLine(w) || w->skin->RegionCount() <= 7)
      w->skin->DrawQuad(q, nullptr, 0);
    else
      w->skin->DrawFrameQuad(q, row);
  }
  const std::string& text = r->flightText.empty() && w->text ? std::string(w->text) : r->flightText;
  void* font = reinterpret_cast<void*>(w->userSlots[5]);
  // No clip is set here, so only full rows are drawn: with 5 full rows, 12 lines and topLine 9,
  // three are shown.
  const int32_t shown = OneLine(w) ? 1 : std::min(r->fullLines, r->lineCount - r->topLine);
  for (int32_t i = 0; i < shown; ++i) {
    const GUITextEditLine& l = LineAt(r, r->topLine + i);
    // The start is held to the string's size because substr throws beyond it; a length that runs
    // past the end is simply cut.
    std::string piece = text.substr(size_t(std::min<int32_t>(l.start, int32_t(text.size()))), size_t(LineEnd(l)));
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();  // a wrapped word's end
    if (piece.empty()) continue;
    gdi::Rect t = r->textRect;
    if (!OneLine(w)) {
      t.top += i * r->lineHeight;
      t.bottom = t.top + r->lineHeight;
    }
    GUIClientToScreenRect(w, &t);
    const float f[4] = {float(t.left), float(t.top), float(t.right), float(t.bottom)};
    uint32_t format = gdi::DT_VCENTER | gdi::DT_SINGLELINE;
    // Without a left or right style a one-line text is centred, matching LineLeft.
    if (OneLine(w) && !(w->style & GUISTYLE_LEFT)) format |= (w->style & GUISTYLE_RIGHT) ? gdi::DT_RIGHT : gdi::DT_CENTER;
    w->DrawTextGX(f, format, font, piece.c_str());
  }
}

}  // namespace

GUIWindow* GUICreateTextEdit(GUIWindow* parent, const gdi::Rect& rect, const char* skinFile, int32_t id, uint32_t style) {
  GUIWindow* w = GUICreateWindow(parent, rect, GUITextEditProc, id, style, nullptr, 1);
  if (w && GUIIsLive(w)) w->SetSkinByName(skinFile, 0);
  return w;
}

// Works only for an edit with a scroll bar. The inner minimum gives -1 for an edit without lines,
// and the outer maximum lifts it to 0.
void GUITextEditSetTopLine(GUIWindow* edit, int32_t line) {
  GUITextEditRecord* r = GUITextEditState(edit);
  if (!r || !r->scrollBar) return;
  r->topLine = std::max(0, std::min(line, r->lineCount - 1));
  SyncBar(r);
  edit->Invalidate(nullptr);
}

// The record lives in userSlots[0] from GUIMSG_CREATED to GUIMSG_DESTROY. Messages outside that
// span find no record and go to the window's default handling.
int32_t GUITextEditProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  GUITextEditRecord* r = GUITextEditState(w);
  if (msg == GUIMSG_CREATED) {
    r = new GUITextEditRecord();
    // Stored before the font and layout calls, so that messages they raise and the layout itself
    // can find the record.
    w->userSlots[0] = reinterpret_cast<uintptr_t>(r);
    GUISetWindowFont(w, 2);
    GUITextEditLayout(w);
    // A read-only edit has no caret to blink, so it gets no timer.
    if (!ReadOnly(w)) GUISetTimer(w, GUIEditBlinkMs);
    return w->HandleMessage(msg, a, b);
  }
  if (!r) return w->HandleMessage(msg, a, b);
  const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));
  const bool mouse = !ReadOnly(w) && !(w->state & GUISTATE_DISABLED);
  switch (msg) {
    case GUIMSG_TEXTCHANGED:
      // A one-line edit drops line breaks from text set from outside: "ab\r\ncd" becomes "abcd".
      if (OneLine(w) && w->text && std::strpbrk(w->text, "\r\n")) {
        std::string t = w->text;
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }), t.end());
        w->SetText(t.c_str());  // raises this message again with the clean text
        if (t.empty()) GUITextEditLayout(w);
        return 1;
      }
      [[fallthrough]];
    case GUIMSG_FONTCHANGED:
      GUITextEditLayout(w);
      SyncBar(r);
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_SKINCHANGED:
      if (w->skin) {
        GUITextEditLayout(w);
        SyncBar(r);
        w->Invalidate(nullptr);
      }
      return 1;
    case GUIMSG_FIT:
      return 1;  // an edit keeps its size, whatever its text
    case GUIMSG_SETLIMIT:
      // Ignored by multi-line edits. The limit is applied when a character is typed.
      if (OneLine(w)) r->maxLength = int32_t(uint32_t(a));
      return 1;
    case GUIMSG_GETTEXT: {
      // The whole text is copied and always terminated; a text that reaches
      // the buffer's size is cut to size - 1 characters.
      GUITextEditLayout(w);
      char* out = reinterpret_cast<char*>(a);
      const int32_t size = int32_t(uint32_t(b));
      const int32_t n = TextLength(w);
      if (!out || size == 0) return 0;
      // With size 5, the text "hello" is cut to "hell" and 4 is returned, since the terminator
      // needs the fifth byte. A negative size sets no limit, so the buffer must then hold the
      // whole text and its terminator.
      if (size > 0 && n >= size) {
        std::memcpy(out, w->text, size_t(size - 1));
        out[size - 1] = 0;
        return size - 1;
      }
      if (n) std::memcpy(out, w->text, size_t(n));
      out[n] = 0;
      return n;
    }
    case GUIMSG_MENUCOMMAND:
      if (b == GUIEDIT_DELETESELECTION) {
        DeleteSelection(w, r);
      } else if (b == GUIEDIT_SELECTALL && !ReadOnly(w)) {
        r->selStart = 0;
        r->selEnd = TextLength(w);
        w->Invalidate(nullptr);
      }
      return 1;
    case GUIMSG_TIMER: {
      if (ReadOnly(w)) return 1;
      // Blinks only with focus; without it the caret is put out at once. Only the caret's own rect
      // is repainted.
      r->caretOn = GUIGetFocusWindow() == w ? !r->caretOn : 0;
      gdi::Rect c = CaretRect(w, r);
      GUIInvalidateRect(w, &c);
      return 1;
    }
    case GUIMSG_SETFOCUS:
      r->caretOn = 1;
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_KILLFOCUS:
      r->caretOn = 0;
      w->Invalidate(nullptr);
      // Losing focus ends the editing just as an end key does, so the owner can be told more than
      // once. It is sent last because the owner may destroy the edit in response.
      SendDone(w);
      return 1;
    case GUIMSG_LBUTTONDOWN:
      if (!mouse) return w->HandleMessage(msg, a, b);
      r->selecting = 1;
      w->SetCapture();
      // A press drops the old selection and starts an empty one, with the anchor as the end that
      // stays put during the drag.
      r->selAnchor = r->selStart = r->selEnd = PositionAt(w, r, x, y);
      w->Invalidate(nullptr);
      SyncBar(r);
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (!mouse || !r->selecting) return 0;
      {
        const int32_t p = PositionAt(w, r, x, y);
        // The anchor may end up on either side: with anchor 5 and the pointer at 2, the selection
        // is 2 to 5. The caret follows the pointer, so the view scrolls along.
        r->selStart = std::min(r->selAnchor, p);
        r->selEnd = std::max(r->selAnchor, p);
        SetCaretFromPos(r, p);
        ScrollToCaret(w, r);
        w->Invalidate(nullptr);
        SyncBar(r);
      }
      return 1;
    case GUIMSG_LBUTTONUP:
      if (!mouse || !r->selecting) return w->HandleMessage(msg, a, b);
      r->selecting = 0;
      w->ReleaseCapture();
      // A press without a drag only places the caret, and the empty selection goes back to -1.
      if (r->selEnd <= r->selStart) {
        SetCaretFromPos(r, r->selStart);
        r->selStart = r->selEnd = -1;
      }
      w->Invalidate(nullptr);
      SyncBar(r);
      return 1;
    case GUIMSG_KEYDOWN:
      return OnKey(w, r, int32_t(uint32_t(a)), int32_t(uint32_t(b)));
    case GUIMSG_SCROLLLINEUP:
    case GUIMSG_SCROLLLINEDOWN:
    case GUIMSG_SCROLLPAGEUP:
    case GUIMSG_SCROLLPAGEDOWN:
    case GUIMSG_SCROLLTHUMBTRACK:
    case GUIMSG_SCROLLTHUMBDONE:
      // Notifications from a bar other than the edit's own are left unhandled.
      if (reinterpret_cast<GUIWindow*>(b) != r->scrollBar) return 0;
      return OnScroll(w, r, msg, int32_t(uint32_t(a)));
    case GUIMSG_PAINT:
      PaintFrontEnd(w, r);
      return 1;
    case GUIMSG_PAINT3D:
      PaintInFlight(w, r);
      return 1;
    case GUIMSG_DESTROY:
      delete r;
      // Cleared right after the delete, so that a message raised by removing the skin finds no
      // record instead of a freed one.
      w->userSlots[0] = 0;
      w->SetSkin(nullptr);
      return w->HandleMessage(msg, a, b);
    default:
      return w->HandleMessage(msg, a, b);
  }
}
