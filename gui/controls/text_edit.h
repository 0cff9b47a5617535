// The text edit: a one-line entry, an editable multi-line text, or a
// read-only display that wraps its text and scrolls it with its own scroll
// bar. The window text is the edited text. The edit lays the text out into
// lines itself (measuring every character boundary), keeps a caret and a
// mouse selection, offers each key to its owner first (GUIMSG_EDITKEY, the
// owner may swallow it) and reports the end of an edit (GUIMSG_EDITDONE).
//
// The layout grows with the text: a briefing of thousands of characters is
// laid out, shown and read back whole. A line holds at most 255 characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/hotspot_button.h"

enum : uint32_t {
  GUIEDIT_ONELINE = 0x10000,
  GUIEDIT_READONLY = 0x20000,
  GUIEDIT_ENDKEYS = 0x100000,       // Enter and Escape end a multi-line edit too
  GUIEDIT_END_ELLIPSIS = 0x40000,   // a one-line text too long for the edit
  GUIEDIT_PATH_ELLIPSIS = 0x80000,
};
enum : uint32_t {
  GUIEDIT_DELETESELECTION = 1001,  // b of GUIMSG_MENUCOMMAND
  GUIEDIT_SELECTALL = 1002,
};

constexpr int32_t GUIEditLineChars = 255;
constexpr uint32_t GUIEditBlinkMs = 250;

struct GUITextEditLine {
  int32_t start = 0;   // position in the text
  int32_t length = 0;  // characters, the ending line break included
  bool lineBreak = false;
  std::vector<int32_t> charX;  // x of each character boundary; charX[0] = 0
};

struct GUITextEditRecord {
  int32_t lineCount = 0, topLine = 0, visibleLines = 0, fullLines = 0, lineHeight = 0;
  int32_t firstColumn = 0;  // first visible character of a one-line edit
  int32_t maxLength = 0;    // one-line edits: 0 = no limit
  GUIWindow* scrollBar = nullptr;
  gdi::Rect textRect{};     // client coordinates
  std::vector<GUITextEditLine> lines;
  std::string flightText;   // in flight: the copy the words are wrapped on
  int32_t selStart = -1, selEnd = -1, selAnchor = -1, selecting = 0;
  int32_t caretLine = 0, caretColumn = 0;  // -1, -1: no caret
  int32_t caretOn = 0;
};

GUIWindow* GUICreateTextEdit(GUIWindow* parent, const gdi::Rect& rect, const char* skinFile, int32_t id, uint32_t style);
int32_t GUITextEditProc(GUIWindow* edit, uint32_t msg, uintptr_t a, uintptr_t b);
// Only with the edit's own scroll bar: the top line, at most the last line.
void GUITextEditSetTopLine(GUIWindow* edit, int32_t line);
GUITextEditRecord* GUITextEditState(const GUIWindow* edit);
// Lays the text out again (after text, font or skin changes).
void GUITextEditLayout(GUIWindow* edit);
// Break characters end a wrapped line: the space, control characters, 127
// and bytes from 128 up, except the letters Ä Ö Ü ß ä ö ü.
bool GUIIsBreakCharacter(uint8_t c);
