// Dialogs and boxes: the box's geometry (width limits, the entry's width,
// the button row), the cases and colours of title and buttons with their
// accelerators, the modal loop ended by a key or by the program quitting,
// the input box's entry and its bounded copy back, and a dialog that
// refuses to close.
#include "gui/controls/dialogs.h"

#include "gui/controls/label_panel.h"
#include "gui/controls/text_edit.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

// What a running box looked like, taken on its first frame.
struct Seen {
  bool taken = false;
  gdi::Rect box{};
  std::string title;
  struct Button {
    int32_t id;
    std::string text, skin;
    int32_t accel;
    gdi::Rect rect;
  };
  std::vector<Button> buttons;
  bool entryHasFocus = false;
  gdi::Rect label{};
  int32_t labelTextWidth = 0;
  std::string entryText;
};

class Dialogs : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    std::vector<Cell> frame = FrameCells(0, 8), off = FrameCells(3, 8);
    frame.insert(frame.end(), off.begin(), off.end());
    Skin("dialog.BMP", frame);
    Skin("textsinglelin.BMP", frame);
    for (const char* b : {"ButBlk.bmp", "ButRed.bmp"}) Skin(b, {{"NORM", 40, 60}, {"SEL", 40, 60}, {"DIS", 40, 60}});
    Mount();
    StartDisplay();
    OpenScreen();
    seen = Seen{};
    script.clear();
    frames = 0;
    GUIDriverServices.pollInput = Poll;
    GUIDriverServices.pumpMessages = [] { return ++frames > 400 ? 1 : 0; };  // the program quits: the loop ends
  }
  // Each frame of the modal loop: note the box once, then feed the script.
  static void Poll() {
    GUIWindow* box = GUIMessageBoxNow.box;
    if (!seen.taken && GUIIsLive(box)) {
      seen.taken = true;
      seen.box = box->rect;
      seen.title = box->text ? box->text : "";
      for (GUIWindow* c : box->children)
        if (c->id >= 1 && c->id <= 3)
          seen.buttons.push_back({c->id, c->text ? c->text : "", c->skin ? c->skin->name : "", c->accelKey, c->rect});
      if (GUIWindow* l = GUIFindWindow(box, 0); l && l->text) {
        seen.label = l->rect;
        seen.labelTextWidth = GUIGetTextWidth(l->font, l->text);
      }
      seen.entryHasFocus = GUIMessageBoxNow.entryWindow && GUIGetFocusWindow() == GUIMessageBoxNow.entryWindow;
      if (GUIMessageBoxNow.entryWindow && GUIMessageBoxNow.entryWindow->text)
        seen.entryText = GUIMessageBoxNow.entryWindow->text;
    }
    if (!script.empty()) {
      script.front()();
      script.erase(script.begin());
    }
  }
  static void Keys(std::initializer_list<int> scans) {
    for (int s : scans)
      script.push_back([s] {
        PushKey(s, 0, true);
        PushKey(s, 0, false);
      });
  }
  static inline Seen seen;
  static inline std::vector<std::function<void()>> script;
  static inline int frames = 0;
};

TEST_F(Dialogs, AQuestionShowsItsTitleInLowerCaseAndEscapePressesTheRedNo) {
  Keys({1});
  EXPECT_EQ(GUIMessageBox("File Dialog Warning", "Yes", "No", nullptr, "Overwrite the mission file?"), 2);
  ASSERT_TRUE(seen.taken);
  EXPECT_EQ(seen.title, "file dialog warning");
  ASSERT_EQ(seen.buttons.size(), 2u);
  EXPECT_EQ(seen.buttons[0].text, "YES");
  EXPECT_STREQ(seen.buttons[0].skin.c_str(), "ButBlk.bmp");
  EXPECT_EQ(seen.buttons[0].accel, 28);
  EXPECT_EQ(seen.buttons[1].text, "NO");
  EXPECT_STREQ(seen.buttons[1].skin.c_str(), "ButRed.bmp");
  EXPECT_EQ(seen.buttons[1].accel, 1);
  EXPECT_FALSE(GUIIsLive(GUIMessageBoxNow.box));
  Keys({28});
  EXPECT_EQ(GUIMessageBox("Warning", "Yes", "No", nullptr, "Again?"), 1);
}

TEST_F(Dialogs, WithThreeButtonsTheMiddleOneIsBlackAndAnswersSpace) {
  Keys({57});
  EXPECT_EQ(GUIMessageBox("Save", "Yes", "No", "Cancel", "Save the changes?"), 2);
  ASSERT_EQ(seen.buttons.size(), 3u);
  EXPECT_STREQ(seen.buttons[1].skin.c_str(), "ButBlk.bmp");
  EXPECT_EQ(seen.buttons[1].accel, 57);
  EXPECT_STREQ(seen.buttons[2].skin.c_str(), "ButRed.bmp");
  EXPECT_EQ(seen.buttons[2].accel, 1);
  EXPECT_EQ(seen.buttons[2].text, "CANCEL");
  // The row: equal gaps, from T - 5 to T + 55 of the box.
  const int32_t W = seen.box.Width();
  int32_t sum = 0;
  for (const auto& b : seen.buttons) sum += b.rect.Width();
  const int32_t gap = (W - sum) / 4;
  EXPECT_EQ(seen.buttons[0].rect.left - seen.box.left, gap);
  EXPECT_EQ(seen.buttons[1].rect.left - seen.buttons[0].rect.right, gap);
  const int32_t T = seen.box.Height() - 90;
  EXPECT_EQ(seen.buttons[0].rect.top - seen.box.top, T - 5);
  EXPECT_EQ(seen.buttons[0].rect.bottom - seen.box.top, T + 55);
  Keys({1});
  EXPECT_EQ(GUIMessageBox("Save", "Yes", "No", "Cancel", "Save the changes?"), 3);
}

TEST_F(Dialogs, BoxesAreBetween200And640PixelsWideAndCentred) {
  std::string longLine(300, 'w');
  struct Case {
    const char* title;
    std::string text;
    int32_t width;  // 0: measured below
  } cases[] = {{"Note", "Done.", 200},
               {nullptr, longLine, 0},
               {"T", std::string(2000, 'm'), 0},
               {"Briefing", "Leave the briefing for the war room?", 0}};
  for (const Case& c : cases) {
    seen = Seen{};
    Keys({28});
    GUIMessageBox(c.title, "Ok", nullptr, nullptr, c.text.c_str());
    ASSERT_TRUE(seen.taken);
    if (c.width) {
      EXPECT_EQ(seen.box.Width(), c.width);
    } else {
      int32_t lines = 0, widest = 0;
      GUIMeasureText(0, c.text.c_str(), 600, &lines, &widest);
      EXPECT_EQ(seen.box.Width(), std::clamp(widest, 201, 640)) << c.text.size();
      EXPECT_EQ(seen.box.Height(), GUIGetFontHeight(1) * lines + 60 + 90);
    }
    EXPECT_GE(seen.box.Width(), 200);
    EXPECT_LE(seen.box.Width(), 640);
    EXPECT_EQ(seen.box.left, (GUIScreenWidth - seen.box.Width()) / 2);
    // The text's label stays inside the box; a one-line text is not cut.
    EXPECT_GE(seen.label.left, seen.box.left);
    EXPECT_LE(seen.label.right, seen.box.right);
    if (c.text.size() < 600 / 8) EXPECT_GE(seen.label.Width(), seen.labelTextWidth) << c.text;
    EXPECT_EQ(seen.box.top, (GUIScreenHeight - seen.box.Height()) / 2);
  }
  // No text: 45 + 90 high.
  seen = Seen{};
  Keys({28});
  GUIMessageBox("Title only", "Ok", nullptr, nullptr, nullptr);
  EXPECT_EQ(seen.box.Height(), 135);
}

TEST_F(Dialogs, TheInputBoxStartsWithTheBufferAndCopiesTheEditedTextBackBounded) {
  char callsign[30 + 4];
  std::memset(callsign, '#', sizeof callsign);
  std::strcpy(callsign, "Red 1");
  // To the end (the caret starts at the first column), Backspace, type, then
  // press the second (red) button with Escape.
  Keys({205, 205, 205, 205, 205, 14, 30, 48});
  Keys({1});
  EXPECT_EQ(GUIInputBox("Callsign", "Ok", "Cancel", nullptr, "Your callsign:", callsign, 30), 2);
  EXPECT_EQ(seen.entryText, "Red 1");
  EXPECT_TRUE(seen.entryHasFocus);
  EXPECT_STREQ(callsign, "Red ab");
  const int32_t least = 30 * GUIGetTextWidth(3, "XYZ") / 3 + 30;
  EXPECT_GE(seen.box.Width(), std::min(least, 640));
  // Typing past the end: the caller's 30 bytes hold 29 characters and the
  // terminator, and nothing beyond them is touched.
  std::strcpy(callsign, "");
  seen = Seen{};
  std::vector<int> keys(40, 30);
  for (int k : keys) Keys({k});
  Keys({28});
  EXPECT_EQ(GUIInputBox("Callsign", "Ok", "Cancel", nullptr, "Your callsign:", callsign, 30), 1);
  EXPECT_EQ(std::strlen(callsign), 29u);
  for (size_t i = 30; i < sizeof callsign; ++i) EXPECT_EQ(callsign[i], '#') << i;
}

TEST_F(Dialogs, EnterInTheEntryEndsTheEditAndReachesTheOkButton) {
  char address[20] = "127.0.0.1";
  Keys({28});
  EXPECT_EQ(GUIInputBox("Join", "Join", "Cancel", nullptr, "Host address:", address, 20), 1);
  EXPECT_STREQ(address, "127.0.0.1");
}

TEST_F(Dialogs, ABoxWithoutButtonsEndsOnlyWithTheProgram) {
  EXPECT_EQ(GUIMessageBox("Busy", nullptr, nullptr, nullptr, "Please wait"), 0);
  EXPECT_GT(frames, 400);
  EXPECT_FALSE(GUIIsLive(GUIMessageBoxNow.box));
}

int32_t Stubborn(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_QUERYCLOSE) return 0;
  return GUIDialogProc(w, msg, a, b);
}

TEST_F(Dialogs, ADialogThatRefusesStaysOpen) {
  EXPECT_EQ(GUICloseDialog(nullptr), 1);
  GUIWindow* d = GUICreateDialog(300, 200, "Weather", GUIGetRootWindow(), Stubborn, 7, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rect.left, (GUIScreenWidth - 300) / 2);
  EXPECT_TRUE(d->style & GUISTYLE_MODAL);
  EXPECT_EQ(GUIModalStack.back(), d);
  EXPECT_EQ(d->accelKey, 1);
  EXPECT_EQ(GUICloseDialog(d), 0);
  EXPECT_TRUE(GUIIsLive(d));
  GUIWindow* plain = GUICreateDialog(300, 200, nullptr, GUIGetRootWindow(), GUIDialogProc, 8, 0);
  EXPECT_EQ(GUICloseDialog(plain), 1);
  EXPECT_FALSE(GUIIsLive(plain));
}

}  // namespace
