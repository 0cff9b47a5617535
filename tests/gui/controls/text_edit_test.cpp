// The text edit: reading the text back (always terminated, never cut short
// by the layout), wrapping at break characters, the own scroll bar of a
// read-only display, typing with a limit, the owner's key veto, the ending
// keys, mouse selection and the keys that edit it, and the caret's blink.
#include "gui/controls/text_edit.h"

#include "gui/controls/scroll_bar.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

class TextEdit : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    std::vector<Cell> frame = FrameCells(0, 8), off = FrameCells(3, 8);
    frame.insert(frame.end(), off.begin(), off.end());
    Skin("TextMultiLin.bmp", frame);
    Skin("textsinglelin.BMP", frame);
    Mount();
    StartDisplay();
    OpenScreen();
  }
  GUIWindow* OneLine(uint32_t style = 0, const char* text = nullptr) {
    GUIWindow* e = GUICreateTextEdit(GUIGetRootWindow(), {100, 100, 400, 130}, "textsinglelin.BMP", 3,
                                     GUIEDIT_ONELINE | GUISTYLE_LEFT | style);
    if (text) e->SetText(text);
    return e;
  }
  // A multi-line edit whose text area is `width` pixels wide and 10 lines high.
  GUIWindow* MultiLine(int width, uint32_t style = 0, const char* text = nullptr) {
    GUIWindow* e = GUICreateTextEdit(GUIGetRootWindow(), {0, 0, width + 16, 16}, "TextMultiLin.bmp", 4, style);
    const int32_t h = GUITextEditState(e)->lineHeight;
    e->SizeBy(width + 16, 10 * h + 16, 0);
    GUITextEditLayout(e);
    if (text) e->SetText(text);
    return e;
  }
  static std::string LineText(GUIWindow* e, int i) {
    const GUITextEditLine& l = GUITextEditState(e)->lines[size_t(i)];
    return std::string(e->text + l.start, size_t(l.length));
  }
  static int32_t Width(GUIWindow* e, const std::string& s) { return GUIGetTextWidth(e->font, s.c_str()); }
  // The screen point of character boundary k of a one-line, left-aligned edit.
  static gdi::Point Boundary(GUIWindow* e, int k) {
    const GUITextEditRecord* r = GUITextEditState(e);
    return {e->rect.left + r->textRect.left + r->lines[0].charX[size_t(k)], e->rect.top + 15};
  }
  static inline std::vector<uint32_t> Words;
  static int32_t Swallow(GUIWindow*, uint32_t msg, uintptr_t a, uintptr_t) {
    if (msg == GUIMSG_EDITKEY && (*reinterpret_cast<uint32_t*>(a) & 0xFFFF) == 30) *reinterpret_cast<uint32_t*>(a) = 0;
    return -1;
  }
};

TEST_F(TextEdit, GetTextCopiesTheWholeTextAndAlwaysTerminates) {
  GUIWindow* e = OneLine();
  struct Case {
    const char* text;
    int32_t size;
    const char* expected;
    int32_t result;
  } cases[] = {
      {"abcdefg", 5, "abcd", 4}, {"abc", 8, "abc", 3}, {"abcd", 5, "abcd", 4}, {"abcde", 5, "abcd", 4},
      {"abc", -1, "abc", 3},     {"", 8, "", 0},
  };
  for (const Case& c : cases) {
    e->SetText(c.text);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GUISendMessage(e, GUIMSG_GETTEXT, uintptr_t(buffer), uint32_t(c.size)), c.result) << c.text;
    EXPECT_STREQ(buffer, c.expected) << c.text << " " << c.size;
    EXPECT_EQ(buffer[c.result + 1], 'x');  // nothing written past the terminator
  }
  char untouched = 'x';
  EXPECT_EQ(GUISendMessage(e, GUIMSG_GETTEXT, uintptr_t(&untouched), 0), 0);
  EXPECT_EQ(untouched, 'x');
}

TEST_F(TextEdit, ALongBriefingIsLaidOutAndReadBackWhole) {
  std::string briefing;
  for (int i = 0; briefing.size() < 8192; ++i) briefing += "Escort the bombers to target " + std::to_string(i) + ". ";
  briefing.resize(8192);
  GUIWindow* e = MultiLine(350, 0, briefing.c_str());
  const GUITextEditRecord* r = GUITextEditState(e);
  EXPECT_GT(r->lineCount, 120);
  const GUITextEditLine& last = r->lines.back();
  EXPECT_EQ(last.start + last.length, 8192);
  std::vector<char> back(8193, 'x');
  EXPECT_EQ(GUISendMessage(e, GUIMSG_GETTEXT, uintptr_t(back.data()), 8193), 8192);
  EXPECT_EQ(std::string(back.data()), briefing);
  // The last lines can be scrolled into view.
  GUITextEditSetTopLine(e, r->lineCount - 1);
  EXPECT_EQ(r->topLine, r->lineCount - 1);
}

TEST_F(TextEdit, LinesWrapAfterBreakCharactersAndAtLineBreaks) {
  GUIWindow* e = MultiLine(120);
  e->SetText("ab\rcd");
  ASSERT_EQ(GUITextEditState(e)->lineCount, 2);
  EXPECT_EQ(LineText(e, 0), "ab\r");
  EXPECT_TRUE(GUITextEditState(e)->lines[0].lineBreak);
  EXPECT_EQ(LineText(e, 1), "cd");
  // Every wrapped line fits and ends after a break character.
  e->SetText("the quick brown fox jumps over the lazy dog and runs far away into the hills");
  const GUITextEditRecord* r = GUITextEditState(e);
  ASSERT_GT(r->lineCount, 2);
  for (int i = 0; i + 1 < r->lineCount; ++i) {
    EXPECT_EQ(LineText(e, i).back(), ' ') << i;
    EXPECT_LE(r->lines[size_t(i)].charX.back(), r->textRect.Width()) << i;
    // The next word would not have fitted.
    const std::string next = LineText(e, i + 1);
    EXPECT_GT(Width(e, LineText(e, i) + next.substr(0, next.find(' '))), r->textRect.Width()) << i;
  }
  // A word wider than the edit is cut where the line is full.
  const std::string word = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  e->SetText(word.c_str());
  ASSERT_GE(r->lineCount, 2);
  const int n = r->lines[0].length;
  EXPECT_LE(Width(e, word.substr(0, size_t(n))), r->textRect.Width());
  EXPECT_GT(Width(e, word.substr(0, size_t(n + 1))), r->textRect.Width());
}

TEST_F(TextEdit, MuenchenIsNeverSplitAfterItsUmlaut) {
  EXPECT_FALSE(GUIIsBreakCharacter(0xFC));
  for (int c : {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC}) EXPECT_FALSE(GUIIsBreakCharacter(c)) << int(c);
  for (int c : {32, 9, 13, 1, 127, 0x80, 0xE9, 0xFF}) EXPECT_TRUE(GUIIsBreakCharacter(c)) << int(c);
  for (int c : {'a', 'Z', '-', '.'}) EXPECT_FALSE(GUIIsBreakCharacter(c)) << int(c);
  // The line holds the word but not "xx " before it, and the umlaut fits
  // on the first line: the line breaks after the space, not after the umlaut.
  GUIWindow* probe = MultiLine(400, 0, "M\xFCnchen");
  const int32_t word = GUITextEditState(probe)->lines[0].charX.back();
  probe->SetText("xx M\xFCnchen");
  ASSERT_LE(GUITextEditState(probe)->lines[0].charX[5], word);  // "xx M\xFC" fits
  probe->Destroy(1);
  GUIWindow* e = MultiLine(word, 0, "xx M\xFCnchen");
  ASSERT_EQ(GUITextEditState(e)->lineCount, 2);
  EXPECT_EQ(LineText(e, 0), "xx ");
  EXPECT_EQ(LineText(e, 1), "M\xFCnchen");
}

TEST_F(TextEdit, AReadOnlyDisplayGetsItsScrollBarWhenTheTextOutgrowsIt) {
  GUIWindow* e = MultiLine(200, GUIEDIT_READONLY);
  GUITextEditRecord* r = GUITextEditState(e);
  EXPECT_EQ(r->scrollBar, nullptr);
  std::string text;
  for (int i = 0; i < 25; ++i) text += "line " + std::to_string(i) + "\r";
  e->SetText(text.c_str());
  ASSERT_NE(r->scrollBar, nullptr);
  EXPECT_EQ(r->textRect.right, e->rect.Width() - 8 - 16);  // narrower by the bar
  EXPECT_EQ(r->topLine, r->lineCount - 1);
  int32_t lo = -1, hi = -1, pos = -1;
  GUISendMessage(r->scrollBar, GUIMSG_SETSKIN, uintptr_t(&lo), uintptr_t(&hi));
  GUISendMessage(r->scrollBar, GUIMSG_GETPOS, uintptr_t(&pos), 0);
  EXPECT_EQ(hi, r->lineCount - 1);
  EXPECT_EQ(pos, r->topLine);
  // The owner shows the top; the bar's arrows then move a line at a time.
  GUITextEditSetTopLine(e, 0);
  EXPECT_EQ(r->topLine, 0);
  GUISendMessage(e, GUIMSG_SCROLLLINEDOWN, 0, uintptr_t(r->scrollBar));
  EXPECT_EQ(r->topLine, 1);
  GUISendMessage(e, GUIMSG_SCROLLPAGEDOWN, 1, uintptr_t(r->scrollBar));
  EXPECT_EQ(r->topLine, 1 + r->fullLines);
  GUISendMessage(e, GUIMSG_SCROLLTHUMBTRACK, 500, uintptr_t(r->scrollBar));
  EXPECT_EQ(r->topLine, r->lineCount - 1);
  // No caret, no keys, no selection in a read-only edit.
  e->Activate();
  Key(30);
  EXPECT_EQ(std::string(e->text), text);
  // A short text again: the bar goes and the text shows from the top.
  e->SetText("short");
  EXPECT_EQ(r->scrollBar, nullptr);
  EXPECT_EQ(r->topLine, 0);
}

TEST_F(TextEdit, AnEditKeepsItsSizeWhateverItsText) {
  GUIWindow* e = OneLine(0, "a callsign far longer than the three hundred pixels the entry has on the screen");
  GUIWindow* m = MultiLine(100, 0, "a text far longer than one line of the edit, which wraps instead");
  const gdi::Rect before = e->rect, multi = m->rect;
  GUIFrame();
  EXPECT_EQ(e->rect.right, before.right);
  EXPECT_EQ(e->rect.bottom, before.bottom);
  EXPECT_EQ(m->rect.right, multi.right);
}

TEST_F(TextEdit, ClicksOnItsOwnScrollBarMoveTheText) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\r";
  GUIWindow* e = MultiLine(200, GUIEDIT_READONLY, text.c_str());
  GUITextEditRecord* r = GUITextEditState(e);
  ASSERT_NE(r->scrollBar, nullptr);
  GUITextEditSetTopLine(e, 0);
  const gdi::Rect bar = r->scrollBar->rect;
  Press(bar.left + 8, bar.bottom - 8);  // the second arrow
  Release(bar.left + 8, bar.bottom - 8);
  EXPECT_EQ(r->topLine, 1);
  int32_t pos = -1;
  GUISendMessage(r->scrollBar, GUIMSG_GETPOS, uintptr_t(&pos), 0);
  EXPECT_EQ(pos, 1);
  Press(bar.left + 8, bar.bottom - 24);  // the track after the thumb: a page
  Release(bar.left + 8, bar.bottom - 24);
  EXPECT_EQ(r->topLine, 1 + r->fullLines);
}

TEST_F(TextEdit, TypingStopsAtTheLimitAndAOneLineEditDropsLineBreaks) {
  GUIWindow* e = OneLine();
  GUISendMessage(e, GUIMSG_SETLIMIT, 20, 0);
  e->Activate();
  Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(std::string(e->text), "abcdefghijklmnopqrst");
  Key(14);  // backspace
  Type("xy");
  EXPECT_EQ(std::string(e->text), "abcdefghijklmnopqrsx");
  e->SetText("one\r\ntwo\nthree");
  EXPECT_EQ(std::string(e->text), "onetwothree");
  // Shift gives capitals; Ctrl and Alt keys are not the edit's.
  e->SetText("");
  Key(30, 0x100);
  Key(30, 0x400);
  Key(30, 0x1000);
  EXPECT_EQ(std::string(e->text), "A");
}

TEST_F(TextEdit, TheOwnerSeesEveryKeyFirstAndMaySwallowIt) {
  GUIWindow* e = OneLine();
  Answer = Swallow;
  e->Activate();
  Key(30, 0x100);  // shift+a: swallowed
  Key(48);         // b
  EXPECT_EQ(std::string(e->text), "b");
  int words = 0;
  for (const Note& n : Notes)
    if (n.msg == GUIMSG_EDITKEY) {
      ++words;
      EXPECT_EQ(n.b, 3u);  // the edit's id
    }
  EXPECT_GE(words, 2);
  Answer = [](GUIWindow*, uint32_t msg, uintptr_t a, uintptr_t) -> int32_t {
    if (msg == GUIMSG_EDITKEY) Words.push_back(*reinterpret_cast<uint32_t*>(a));
    return -1;
  };
  Key(30, 0x200);
  ASSERT_FALSE(Words.empty());
  EXPECT_EQ(Words.front(), 0x200u << 16 | 30u);
  EXPECT_EQ(std::string(e->text), "bA");
  Answer = Swallow;
  EXPECT_EQ(GUISendMessage(e, GUIMSG_KEYDOWN, 30, 0), 0);  // swallowed keys answer 0
  EXPECT_EQ(GUISendMessage(e, GUIMSG_KEYDOWN, 48, 0), 1);
}

TEST_F(TextEdit, EnterEndsAOneLineEditAndStillReachesTheAccelerator) {
  GUIWindow* e = OneLine(0, "callsign");
  GUIWindow* ok = new GUIWindow(GUIGetRootWindow(), {500, 500, 560, 540}, 1, 0, nullptr, nullptr, 1, nullptr);
  ok->accelKey = 28;
  e->Activate();
  Notes.clear();
  Key(28);
  const Note* done = Last(GUIMSG_EDITDONE);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->b, 3u);
  const Note* command = Last(GUIMSG_COMMAND);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->a, 1u);
  EXPECT_LT(done - Notes.data(), command - Notes.data());
  EXPECT_EQ(std::string(e->text), "callsign");
  // A multi-line edit takes Enter as a new line.
  GUIWindow* m = MultiLine(200, 0, "ab");
  m->Activate();
  Key(207);  // End: no character, no change
  Key(205);
  Key(205);
  Key(28);
  Type("c");
  EXPECT_EQ(std::string(m->text), "ab\rc");
  EXPECT_EQ(GUITextEditState(m)->caretLine, 1);
  // Losing the focus ends the edit too.
  Notes.clear();
  m->KillFocus();
  ASSERT_NE(Last(GUIMSG_EDITDONE), nullptr);
  EXPECT_EQ(Last(GUIMSG_EDITDONE)->b, 4u);
}

TEST_F(TextEdit, DraggingSelectsBackwardsAndAClickPlacesTheCaret) {
  GUIWindow* e = OneLine(0, "squadron leader");
  GUITextEditRecord* r = GUITextEditState(e);
  gdi::Point p5 = Boundary(e, 5), p2 = Boundary(e, 2);
  Press(p5.x, p5.y);
  Move(p2.x, p2.y);
  EXPECT_EQ(r->selStart, 2);
  EXPECT_EQ(r->selEnd, 5);
  EXPECT_EQ(r->caretColumn, 2);
  Release(p2.x, p2.y);
  EXPECT_EQ(r->selStart, 2);
  EXPECT_EQ(r->selEnd, 5);
  // Arrows do nothing while a selection exists; a letter replaces it.
  Key(205);
  EXPECT_EQ(r->selStart, 2);
  EXPECT_EQ(r->caretColumn, 2);
  Type("x");
  EXPECT_EQ(std::string(e->text), "sqxron leader");
  EXPECT_EQ(r->selStart, -1);
  EXPECT_EQ(r->caretColumn, 3);
  // A click without moving leaves no selection and the caret at the click.
  gdi::Point p9 = Boundary(e, 9);
  Press(p9.x + 1, p9.y);
  Release(p9.x + 1, p9.y);
  EXPECT_EQ(r->selStart, -1);
  EXPECT_EQ(r->selEnd, -1);
  EXPECT_EQ(r->caretColumn, 9);
  Key(203);
  Key(211);  // delete the character after the caret
  EXPECT_EQ(std::string(e->text), "sqxron lader");
  // Select all, then Backspace takes only the selection.
  GUISendMessage(e, GUIMSG_MENUCOMMAND, 0, GUIEDIT_SELECTALL);
  EXPECT_EQ(r->selEnd, 12);
  Key(14);
  EXPECT_EQ(e->text, nullptr);
}

TEST_F(TextEdit, AClickFindsTheLineDrawnUnderIt) {
  GUIWindow* e = MultiLine(200, 0, "one\rtwo\rthree");
  GUITextEditRecord* r = GUITextEditState(e);
  ASSERT_EQ(r->textRect.top, 8);
  // Just below the first line's height, still inside the first line as drawn
  // (the text starts below the frame's top edge).
  const int32_t y = e->rect.top + r->lineHeight + 2;
  Press(e->rect.left + r->textRect.left + 1, y);
  Release(e->rect.left + r->textRect.left + 1, y);
  EXPECT_EQ(r->caretLine, 0);
  Press(e->rect.left + r->textRect.left + 1, e->rect.top + 8 + 2 * r->lineHeight + 1);
  Release(e->rect.left + r->textRect.left + 1, e->rect.top + 8 + 2 * r->lineHeight + 1);
  EXPECT_EQ(r->caretLine, 2);
}

TEST_F(TextEdit, UpAndDownKeepTheColumnWithinTheLine) {
  GUIWindow* e = MultiLine(300, 0, "abcdef\rab\rabcdef");
  GUITextEditRecord* r = GUITextEditState(e);
  e->Activate();
  for (int i = 0; i < 5; ++i) Key(205);
  EXPECT_EQ(r->caretColumn, 5);
  Key(208);
  EXPECT_EQ(r->caretLine, 1);
  EXPECT_EQ(r->caretColumn, 2);  // "ab" is shorter
  Key(208);
  EXPECT_EQ(r->caretLine, 2);
  EXPECT_EQ(r->caretColumn, 2);
  Key(203);
  Key(203);
  Key(203);  // from the line start to the end of the line before
  EXPECT_EQ(r->caretLine, 1);
  EXPECT_EQ(r->caretColumn, 2);
  Key(205);  // and on to the next line's start
  EXPECT_EQ(r->caretLine, 2);
  EXPECT_EQ(r->caretColumn, 0);
}

TEST_F(TextEdit, TheCaretBlinksEveryQuarterSecondWhileTheEditHasTheFocus) {
  GUIWindow* e = OneLine(0, "abc");
  GUITextEditRecord* r = GUITextEditState(e);
  e->Activate();
  EXPECT_EQ(r->caretOn, 1);
  Tick(251);
  EXPECT_EQ(r->caretOn, 0);
  Tick(251);
  EXPECT_EQ(r->caretOn, 1);
  e->KillFocus();
  EXPECT_EQ(r->caretOn, 0);
  Tick(251);
  EXPECT_EQ(r->caretOn, 0);
}

}  // namespace
