// Windows and messages: the order of messages, stale windows, raising and
// focus, accelerators, modal routing, capture, fitting, timers, the close
// request, user slots, the input queue's limit and paint-region counts, all
// driven by input events through the frame.
#include <gtest/gtest.h>

#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

class Windows : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    GUIInit();
    Journal::lines.clear();
  }
  GUIWindow* Child(GUIWindow* parent, int id, gdi::Rect r, uint32_t style = 0) {
    return new GUIWindow(parent, r, id, style, nullptr, nullptr, 1, Journal::Proc);
  }
};

TEST_F(Windows, CreatedComesBeforeOpenAndFitsArriveAtTheFirstFrameNewestFirst) {
  ASSERT_EQ(GUIOpen(Journal::Proc, 0), 1);
  EXPECT_EQ(Journal::lines[0], "-32768:86");  // created while the root is built
  EXPECT_EQ(Journal::lines[1], "-32768:1");
  GUIWindow* root = GUIGetRootWindow();
  Child(root, 1, {0, 0, 10, 10});
  Child(root, 2, {0, 0, 10, 10});
  GUIWindow* plain = new GUIWindow(root, {0, 0, 10, 10}, 3, 0, nullptr, nullptr, 1, nullptr);
  GUISetWindowProc(plain, Journal::Proc);  // sees its posted CREATED
  Journal::lines.clear();
  GUIFrame();
  ASSERT_GE(Journal::lines.size(), 5u);
  EXPECT_EQ(Journal::lines[0], "3:85");
  EXPECT_EQ(Journal::lines[1], "2:85");
  EXPECT_EQ(Journal::lines[2], "1:85");
  EXPECT_EQ(Journal::lines[3], "-32768:85");
  EXPECT_EQ(Journal::lines[4], "3:86");  // posted at the back
}

int32_t DestroyOnTimer(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_TIMER) {
    w->Destroy(1);
    return 1;
  }
  return w->HandleMessage(msg, a, b);
}

TEST_F(Windows, AWindowThatDestroysItselfLeavesLaterSendsHarmless) {
  GUIOpen(nullptr, 0);
  GUIWindow* w = new GUIWindow(GUIGetRootWindow(), {0, 0, 5, 5}, 7, 0, nullptr, nullptr, 1, DestroyOnTimer);
  GUIStaleWindowFlag = false;
  EXPECT_EQ(w->SendMessage(GUIMSG_TIMER, 0, 0), 1);
  EXPECT_FALSE(GUIIsLive(w));
  EXPECT_EQ(GUISendMessage(w, GUIMSG_COMMAND, 1, 0), 0);
  EXPECT_TRUE(GUIStaleWindowFlag);
  EXPECT_EQ(GUIFindWindow(GUIGetRootWindow(), 7), nullptr);
  GUIFrame();  // the frame goes on
  EXPECT_TRUE(GUIIsOpen);
}

TEST_F(Windows, AParentHearsOfItsEndWhileItsChildrenLiveAndTheTopmostGoesFirst) {
  GUIOpen(nullptr, 0);
  GUIWindow* parent = Child(GUIGetRootWindow(), 1, {0, 0, 50, 50});
  Child(parent, 2, {0, 0, 10, 10});
  Child(parent, 3, {0, 0, 10, 10});
  Journal::lines.clear();
  parent->Destroy(1);
  EXPECT_EQ(Journal::lines, (std::vector<std::string>{"1:88", "1:87", "3:88", "3:87", "2:88", "2:87"}));
}

TEST_F(Windows, ClicksRaiseAndFocusExceptDisabledAndNeverActivatedWindows) {
  GUIOpen(nullptr, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* a = Child(root, 1, {0, 0, 100, 100});
  GUIWindow* b = Child(root, 2, {200, 0, 300, 100});
  GUIWindow* quiet = Child(root, 3, {400, 0, 500, 100}, GUISTYLE_NOACTIVATE);
  GUIWindow* off = Child(root, 4, {600, 0, 700, 100});
  off->SetState(GUISTATE_DISABLED, 1);
  GUIFrame();
  PushMouse(1, 10, 10);
  PushMouse(2, 10, 10);
  GUIFrame();
  EXPECT_EQ(root->children.back(), a);
  EXPECT_EQ(GUIGetFocusWindow(), a);
  // A click on the window that has the focus raises it again: it loses and
  // regains the focus.
  Journal::lines.clear();
  PushMouse(1, 10, 10);
  PushMouse(2, 10, 10);
  GUIFrame();
  EXPECT_LT(Journal::Index("1:115"), Journal::Index("1:116"));
  EXPECT_GE(Journal::Index("1:115"), 0);
  // Style 0x80: the mouse messages come, the order and the focus stay.
  Journal::lines.clear();
  PushMouse(1, 410, 10);
  PushMouse(1, 410, 10);
  PushMouse(2, 410, 10);
  GUIFrame();
  EXPECT_TRUE(Journal::Saw("3:99"));
  EXPECT_TRUE(Journal::Saw("3:100"));
  EXPECT_EQ(GUIGetFocusWindow(), a);
  EXPECT_NE(root->children.back(), quiet);
  // A disabled window: nothing reaches it (the root below takes the click).
  Journal::lines.clear();
  PushMouse(1, 610, 10);
  GUIFrame();
  for (const std::string& l : Journal::lines) EXPECT_NE(l.substr(0, 2), "4:") << l;
  EXPECT_EQ(GUIGetFocusWindow(), a);
  (void)b;
}

TEST_F(Windows, AcceleratorsNeedTheExactModifiersAndTheKeypadFoldsOntoTheMainKeys) {
  GUIOpen(Journal::Proc, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* eight = Child(root, 1, {0, 0, 10, 10});
  eight->accelKey = 9;  // the main-row 8
  GUIWindow* enter = Child(root, 2, {0, 0, 10, 10});
  enter->accelKey = 28;
  GUIWindow* shifted = Child(root, 3, {0, 0, 10, 10});
  shifted->accelKey = 30;
  shifted->accelMods = 0x200;  // right shift
  GUIFrame();
  struct Case {
    int scan, mods;
    const char* command;  // what the root hears, or null
  } cases[] = {{72, 0, "1"}, {9, 0, "1"}, {156, 0, "2"}, {30, 0x100, nullptr}, {30, 0x200, "3"}, {30, 0x300, nullptr}};
  for (const Case& c : cases) {
    Journal::lines.clear();
    PushKey(c.scan, c.mods);
    GUIFrame();
    const std::string accel = std::to_string(c.command ? atoi(c.command) : 0) + ":117";
    EXPECT_EQ(Journal::Saw(accel), c.command != nullptr) << c.scan << " " << c.mods;
    // The key message keeps the scan code as it came.
    EXPECT_EQ(Journal::Saw("-32768:50"), c.command != nullptr) << c.scan;
  }
  EXPECT_EQ(GUIFoldKeypad(82), 11);
  EXPECT_EQ(GUIFoldKeypad(74), 74);
}

int32_t KeyWitness(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_KEYDOWN) Journal::lines.push_back(std::to_string(w->id) + ":key" + std::to_string(a));
  return w->HandleMessage(msg, a, b);
}

TEST_F(Windows, KeysGoToTheModalDialogsFocusThenTheDialogNeverToTheRootsOtherWindows) {
  GUIOpen(KeyWitness, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* outside = new GUIWindow(root, {0, 0, 10, 10}, 1, 0, nullptr, nullptr, 1, KeyWitness);
  outside->accelKey = 28;
  GUIWindow* dialog = new GUIWindow(root, {100, 100, 300, 300}, 2, GUISTYLE_MODAL, nullptr, nullptr, 1, KeyWitness);
  GUIWindow* field = new GUIWindow(dialog, {0, 0, 50, 20}, 3, 0, nullptr, nullptr, 1, KeyWitness);
  field->SetFocus();
  ASSERT_EQ(GUIModalStack.back(), dialog);
  GUIFrame();
  Journal::lines.clear();
  PushKey(28);
  GUIFrame();
  EXPECT_EQ(Journal::lines, (std::vector<std::string>{"3:key28", "2:key28", "3:key28", "2:key28"}));
  for (const std::string& l : Journal::lines) EXPECT_EQ(l.find("1:"), std::string::npos);
  EXPECT_FALSE(Journal::Saw("-32768:key28"));
}

TEST_F(Windows, ADragKeepsTheCaptureAndAReleaseOutsideGivesNoCommand) {
  GUIOpen(Journal::Proc, 0);
  GUIWindow* button = Child(GUIGetRootWindow(), 5, {10, 10, 60, 40});
  GUIFrame();
  for (bool releaseInside : {false, true}) {
    Journal::lines.clear();
    PushMouse(1, 20, 20);
    PushMouse(9, 200, 200);  // out
    PushMouse(9, 30, 30);    // back in
    if (!releaseInside) PushMouse(9, 300, 300);
    PushMouse(2, releaseInside ? 30 : 300, releaseInside ? 30 : 300);
    GUIFrame();
    EXPECT_EQ(GUICaptureWindow, nullptr);
    const int leave = Journal::Index("5:104");
    ASSERT_GE(leave, 0);
    EXPECT_NE(std::find(Journal::lines.begin() + leave, Journal::lines.end(), "5:103"), Journal::lines.end());
    EXPECT_TRUE(Journal::Saw("5:100"));
    EXPECT_EQ(Journal::Saw("-32768:50"), releaseInside);
    EXPECT_EQ(button->state & (GUISTATE_LDOWN | GUISTATE_PRESSED), 0u);
  }
  EXPECT_EQ(std::count(Effects.begin(), Effects.end(), 3), 2);  // one click per press
}

TEST_F(Windows, ATextTooWideGrowsItsWindowAndAWideWindowKeepsItsSize) {
  GUIOpen(nullptr, 0);
  GUIWindow* narrow = new GUIWindow(GUIGetRootWindow(), {0, 0, 10, 10}, 1, 0, "A long label", nullptr, 1, nullptr);
  GUIWindow* wide = new GUIWindow(GUIGetRootWindow(), {0, 0, 400, 60}, 2, 0, "A long label", nullptr, 1, nullptr);
  GUIFrame();
  const int32_t w = GUIGetTextWidth(1, "A long label");
  ASSERT_GT(w, 10);
  EXPECT_EQ(narrow->rect.Width(), w + 2);
  EXPECT_EQ(narrow->rect.Height(), GUIGetFontHeight(1) + 2);
  EXPECT_EQ(wide->rect.Width(), 400);
  EXPECT_EQ(wide->rect.Height(), 60);
}

uint32_t Now = 1000;
int32_t CloseOnTimer(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_TIMER) {
    Journal::lines.push_back("timer");
    GUIRequestClose();
  }
  return w->HandleMessage(msg, a, b);
}

TEST_F(Windows, ATimerFiresAfterItsDueTimeAndACloseRequestedInItEndsTheFrame) {
  GUIClock = [] { return Now; };
  Now = 1000;
  GUIOpen(CloseOnTimer, 0);
  GUISetTimer(GUIGetRootWindow(), 100);
  // Asked between frames: forgotten.
  GUIRequestClose();
  Now = 1100;  // equal to the due time: not yet
  GUIFrame();
  EXPECT_TRUE(GUIIsOpen);
  EXPECT_TRUE(Journal::lines.empty());
  Now = 1101;
  GUIFrame();
  EXPECT_EQ(Journal::lines, std::vector<std::string>{"timer"});
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(GUIGetRootWindow(), nullptr);
}

// A screen whose timer gives way to the next one, as the network screens do
// when a blob or a lost host comes in: the old screen and its neighbour go,
// new ones of the same kind are made, all inside the frame's timer walk.
int32_t ReplaceScreensOnTimer(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b);

GUIWindow* MakeScreen(GUIWindow* root, int id, GUIWindowProc proc) {
  GUIWindow* s = new GUIWindow(root, {0, 0, 100, 100}, id, 0, nullptr, nullptr, 1, proc);
  GUIWindow* edit = new GUIWindow(s, {0, 0, 10, 10}, id + 1, 0, nullptr, nullptr, 1, Journal::Proc);
  // Due at once: were the walk to go on into the new windows, these would fire.
  for (GUIWindow* w : {s, edit}) {
    w->timerInterval = 50;
    w->timerDue = 0;
  }
  return s;
}

int32_t ReplaceScreensOnTimer(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_TIMER && w->id == 10) {
    Journal::lines.push_back("10:replace");
    GUIWindow* root = w->parent;
    GUIWindow* chat = GUIFindWindow(root, 20);
    w->Destroy(1);
    chat->Destroy(1);
    MakeScreen(root, 30, Journal::Proc);
    MakeScreen(root, 40, Journal::Proc);
    return 1;
  }
  return Journal::Proc(w, msg, a, b);
}

TEST_F(Windows, AScreenReplacedFromItsTimerEndsTheWalkOverTheOldWindowsAndTheNewOnesWait) {
  GUIClock = [] { return Now; };
  Now = 1000;
  GUIOpen(nullptr, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* screen = MakeScreen(root, 10, ReplaceScreensOnTimer);
  GUIWindow* chat = MakeScreen(root, 20, Journal::Proc);
  const GUIWindowHandle screenHandle = GUIHandleOf(screen), chatHandle = GUIHandleOf(chat);
  Journal::lines.clear();
  GUIFrame();
  // The screen's timer ran; the old screen's edit and the old chat window
  // (all due) got no timer once they went, nor did the new windows.
  ASSERT_TRUE(Journal::Saw("10:replace"));
  for (const char* line : {"11:88", "20:88", "21:87"}) EXPECT_TRUE(Journal::Saw(line)) << line;
  for (const std::string& line : Journal::lines) EXPECT_FALSE(line.ends_with(":5")) << line;
  EXPECT_FALSE(GUIIsLive(screenHandle));
  EXPECT_FALSE(GUIIsLive(chatHandle));
  Journal::lines.clear();
  Now += 100;
  GUIFrame();
  for (const char* line : {"30:5", "31:5", "40:5", "41:5"}) EXPECT_TRUE(Journal::Saw(line)) << line;
}

TEST_F(Windows, AMessagePostedToAWindowThatWentNeverReachesANewWindowAtItsAddress) {
  GUIOpen(nullptr, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIFrame();
  GUIWindow* old = Child(root, 1, {0, 0, 10, 10});
  const GUIWindowHandle oldHandle = GUIHandleOf(old);
  GUIPostMessage(old, GUIMSG_COMMAND, 77, 0, 0);
  const uintptr_t oldAddress = reinterpret_cast<uintptr_t>(old);
  old->Destroy(1);
  // New windows of the same size until the allocator hands the old address
  // out again (the sanitizer's quarantine may never do so: then the last
  // one stands in).
  GUIWindow* next = nullptr;
  std::vector<GUIWindow*> others;
  for (int i = 0; i < 4000; ++i) {
    next = Child(root, 2, {0, 0, 10, 10});
    if (reinterpret_cast<uintptr_t>(next) == oldAddress) break;
    others.push_back(next);
  }
  if (reinterpret_cast<uintptr_t>(next) != oldAddress) others.pop_back();
  for (GUIWindow* w : others) w->Destroy(1);
  const GUIWindowHandle nextHandle = GUIHandleOf(next);
  EXPECT_FALSE(GUIIsLive(oldHandle));
  EXPECT_TRUE(GUIIsLive(nextHandle));
  EXPECT_EQ(GUIWindowOf(oldHandle), nullptr);
  EXPECT_NE(oldHandle.serial, nextHandle.serial);
  Journal::lines.clear();
  GUIStaleWindowFlag = false;
  GUIFrame();
  EXPECT_FALSE(Journal::Saw("2:50"));
  EXPECT_TRUE(GUIStaleWindowFlag);
  // Posted to the new window, it arrives.
  GUIPostMessage(next, GUIMSG_COMMAND, 78, 0, 0);
  GUIFrame();
  EXPECT_TRUE(Journal::Saw("2:50"));
}

#if defined(VARNHOLD_SANITIZE)
int32_t ReadAfterDestroy(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    GUIWindow* victim = reinterpret_cast<GUIWindow*>(a);
    victim->Destroy(1);
    // A handler that goes on with a window it has just destroyed.
    return victim->id;
  }
  return w->HandleMessage(msg, a, b);
}

// A window destroyed inside a message keeps its memory until the message
// is over, but the sanitizer reports any touch of it meanwhile.
TEST_F(Windows, TouchingAWindowDestroyedInsideAMessageIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        GUIOpen(ReadAfterDestroy, 0);
        GUIWindow* victim = Child(GUIGetRootWindow(), 5, {0, 0, 10, 10});
        GUISendMessage(GUIGetRootWindow(), GUIMSG_COMMAND, uintptr_t(victim), 0);
      },
      "AddressSanitizer: use-after-poison");
}
#endif

TEST_F(Windows, UserSlotsBeyondFifteenAndTheFullQueueRefuse) {
  GUIOpen(nullptr, 0);
  GUIWindow* root = GUIGetRootWindow();
  EXPECT_EQ(GUISetUserSlot(root, 15, 42), 0);
  EXPECT_EQ(GUISetUserSlot(root, 15, 43), 42);
  EXPECT_EQ(GUISetUserSlot(root, 16, 9), -1);
  EXPECT_EQ(GUISetUserSlot(nullptr, 0, 9), -1);
  for (int i = 0; i < GUIInputQueueSize; ++i) EXPECT_EQ(GUIPushInputEvent({GUIInputKey, 30 | 0x4000, 0}), 1);
  EXPECT_EQ(GUIPushInputEvent({GUIInputKey, 31 | 0x4000, 0}), 0);
  EXPECT_EQ(GUIInputEventRoom(), 0);
}

TEST_F(Windows, InFlightTheMouseIsScaledIntoTheFixedSpace) {
  GUIRendererWidth = 1280;
  GUIRendererHeight = 960;
  GUIGXOps.beginOverlay = [](int, int, float) {};
  GUIGXOps.endOverlay = [](int) {};
  GUIGXOps.fillRect = [](int, int, int, int, uint32_t) {};
  GUIOpen(nullptr, 1);
  GUIRendererWidth = 1280;
  GUIRendererHeight = 960;
  GUIWindow* target = Child(GUIGetRootWindow(), 9, {395, 295, 405, 305});
  GUIFrame();
  Journal::lines.clear();
  PushMouse(1, 640, 480);
  GUIFrame();
  EXPECT_TRUE(Journal::Saw("9:99"));
  (void)target;
  GUIClose();
  GUIRendererWidth = 800;
  GUIRendererHeight = 600;
}

TEST_F(Windows, OpaqueWindowsTakeTheirAreaOutOfTheDirtyRegion) {
  GUIOpen(nullptr, 0);
  GUIWindow* root = GUIGetRootWindow();
  GUIWindow* panel = new GUIWindow(root, {100, 100, 300, 300}, 1, 0, nullptr, nullptr, 1, nullptr);
  new GUIWindow(panel, {0, 0, 50, 50}, 2, 0, nullptr, nullptr, 1, nullptr);
  new GUIWindow(panel, {60, 0, 110, 50}, 3, GUISTYLE_TRANSPARENT, nullptr, nullptr, 1, nullptr);
  GUIWindow* hidden = new GUIWindow(root, {500, 500, 600, 600}, 4, 0, nullptr, nullptr, 1, nullptr);
  hidden->SetState(GUISTATE_HIDDEN, 1);
  GUIFrame();
  EXPECT_EQ(GUILastPaintCount, 3);  // root, panel, opaque child; not the transparent one
  // Only the inner child dirty: it alone is opaque-painted.
  GUIFrame();
  EXPECT_EQ(GUILastPaintCount, 0);
  GUIInvalidateRect(panel->children[0], nullptr);
  GUIFrame();
  EXPECT_EQ(GUILastPaintCount, 1);
  // A dirty area under the transparent child paints it and the panel below.
  GUIInvalidateRect(panel->children[1], nullptr);
  GUIFrame();
  EXPECT_EQ(GUILastPaintCount, 1);
}

}  // namespace
