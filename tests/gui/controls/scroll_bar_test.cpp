// The scroll bar: placement along its parent, thumb geometry and the range
// and position messages, the press with its 66 ms repeat after four ticks,
// thumb dragging and release, and a bar without its skin.
#include "gui/controls/scroll_bar.h"

#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

class ScrollBar : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    Mount();
    StartDisplay();
    OpenScreen();
  }
  // A vertical bar at (100, 100)-(116, 300) of the root.
  GUIWindow* Vertical(int32_t minimum = 0, int32_t maximum = 10) {
    GUIWindow* bar = GUICreateScrollBar(GUIGetRootWindow(), {100, 100, 116, 300}, 5, GUISCROLL_VERTICAL);
    GUISendMessage(bar, GUIMSG_SETDATA, uint32_t(minimum), uint32_t(maximum));
    GUIFrame();
    Notes.clear();
    return bar;
  }
  static int32_t Position(GUIWindow* bar) {
    int32_t p = -1;
    GUISendMessage(bar, GUIMSG_GETPOS, uintptr_t(&p), 0);
    return p;
  }
  // An owner that moves the bar as it is told, as the list and the edit do.
  static int32_t Owner(GUIWindow*, uint32_t msg, uintptr_t a, uintptr_t b) {
    GUIWindow* bar = reinterpret_cast<GUIWindow*>(b);
    if (msg == GUIMSG_SCROLLTHUMBTRACK) GUISendMessage(bar, GUIMSG_SETPOS, a, 0);
    if (msg == GUIMSG_SCROLLLINEDOWN) GUISendMessage(bar, GUIMSG_SETPOS, a + 1, 0);
    return -1;
  }
};

TEST_F(ScrollBar, AttachedBarsPlaceThemselvesAlongTheirParent) {
  GUIWindow* parent = new GUIWindow(GUIGetRootWindow(), {50, 40, 250, 340}, 9, 0, nullptr, nullptr, 1, nullptr);
  struct Case {
    uint32_t style;
    gdi::Rect expected;  // in the parent's client coordinates
  } cases[] = {
      {GUISCROLL_VERTICAL | GUISCROLL_RIGHT, {200 - 16 - 11, 10, 200 - 11, 300 - 13}},
      {GUISCROLL_VERTICAL | GUISCROLL_RIGHT | GUISCROLL_CORNER, {200 - 16 - 11, 10, 200 - 11, 300 - 16 - 13}},
      {GUISCROLL_VERTICAL | GUISCROLL_LEFT, {0, 0, 16, 300}},
      {GUISCROLL_TOP, {0, 0, 200, 16}},
      {GUISCROLL_BOTTOM, {0, 300 - 16, 200, 300}},
      {GUISCROLL_BOTTOM | GUISCROLL_CORNER, {0, 300 - 16, 200 - 16, 300}},
  };
  for (const Case& c : cases) {
    GUIWindow* bar = GUICreateScrollBar(parent, {5, 5, 60, 60}, 1, c.style);
    gdi::Rect r = bar->rect;
    GUIScreenToClientRect(parent, &r);
    EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
    EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
    EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
    bar->Destroy(1);
  }
  // Unattached bars keep their place and take the part size across.
  GUIWindow* free = GUICreateScrollBar(parent, {5, 5, 60, 90}, 1, GUISCROLL_VERTICAL);
  EXPECT_EQ(free->rect.left, 55);
  EXPECT_EQ(free->rect.Width(), 16);
  EXPECT_EQ(free->rect.Height(), 85);
  GUIWindow* across = GUICreateScrollBar(parent, {5, 5, 60, 90}, 1, 0);
  EXPECT_EQ(across->rect.Width(), 55);
  EXPECT_EQ(across->rect.Height(), 16);
}

TEST_F(ScrollBar, PositionsStayInsideTheRangeAndTheThumbFollows) {
  GUIWindow* bar = Vertical(0, 10);
  GUIScrollBarRecord* r = GUIScrollBarState(bar);
  gdi::Rect t{};
  GUIScrollBarThumbRect(r, bar, &t);
  EXPECT_EQ(t.top, 16);  // touching the first arrow
  GUISendMessage(bar, GUIMSG_SETPOS, 10, 0);
  GUIScrollBarThumbRect(r, bar, &t);
  EXPECT_EQ(t.bottom, 200 - 16);  // touching the second arrow
  GUISendMessage(bar, GUIMSG_SETPOS, 15, 0);
  EXPECT_EQ(Position(bar), 10);
  GUISendMessage(bar, GUIMSG_SETPOS, uint32_t(-3), 0);
  EXPECT_EQ(Position(bar), 0);
  GUISendMessage(bar, GUIMSG_SETPOS, 5, 0);
  GUIScrollBarThumbRect(r, bar, &t);
  EXPECT_EQ(t.top, 16 + (200 - 48) / 2);
  // A new range pulls the position in: raised to the minimum, then lowered.
  GUISendMessage(bar, GUIMSG_SETDATA, 7, 20);
  EXPECT_EQ(Position(bar), 7);
  GUISendMessage(bar, GUIMSG_SETDATA, 0, 3);
  EXPECT_EQ(Position(bar), 3);
  int32_t lo = -1, hi = -1;
  GUISendMessage(bar, GUIMSG_SETSKIN, uintptr_t(&lo), uintptr_t(&hi));  // the range query
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
  // Nothing to scroll: no thumb, no part answers, a click reports nothing.
  GUISendMessage(bar, GUIMSG_SETDATA, 0, 0);
  GUIScrollBarThumbRect(r, bar, &t);
  EXPECT_TRUE(t.Empty());
  for (int y = 0; y < 200; y += 7) EXPECT_EQ(GUIScrollBarHitTest(bar, 8, y), 0);
  Press(108, 105);
  Release(108, 105);
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 0);
}

TEST_F(ScrollBar, PartsAreFoundInOrder) {
  GUIWindow* bar = Vertical(0, 10);
  GUISendMessage(bar, GUIMSG_SETPOS, 5, 0);
  struct Case {
    int y, part;
  } cases[] = {{0, GUISCROLLPART_FIRST},   {15, GUISCROLLPART_FIRST}, {16, GUISCROLLPART_BEFORE},
               {91, GUISCROLLPART_BEFORE}, {92, GUISCROLLPART_THUMB}, {107, GUISCROLLPART_THUMB},
               {108, GUISCROLLPART_AFTER}, {183, GUISCROLLPART_AFTER}, {184, GUISCROLLPART_SECOND},
               {199, GUISCROLLPART_SECOND}, {200, 0},                   {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GUIScrollBarHitTest(bar, 8, c.y), c.part) << c.y;
  EXPECT_EQ(GUIScrollBarHitTest(bar, 16, 50), 0);
}

TEST_F(ScrollBar, HoldingAnArrowRepeatsAfterFourTicksAndPausesOffTheArrow) {
  Vertical(0, 10);
  Press(108, 105);  // the first arrow
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 1);
  EXPECT_EQ(Effects.back(), GUISOUND_SWITCH);
  for (int tick = 0; tick < 4; ++tick) Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 1);
  Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 2);
  Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 3);
  // Off the arrow (the bar holds the mouse): shown released, no repeat.
  Move(108, 150);
  GUIScrollBarRecord* r = GUIScrollBarState(GUIFindWindow(GUIGetRootWindow(), 5));
  Tick();
  Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 3);
  EXPECT_EQ(r->hotPart, 0);
  Move(108, 104);
  Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 4);
  EXPECT_EQ(r->hotPart, GUISCROLLPART_FIRST);
  Release(108, 104);
  Tick();
  Tick();
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 4);
  EXPECT_EQ(r->tracking, 0);
  EXPECT_EQ(GUICaptureWindow, nullptr);
}

TEST_F(ScrollBar, TheOwnerMovesTheBarAndTheRepeatOfTheTrackStopsAtTheThumb) {
  GUIWindow* bar = Vertical(0, 10);
  Answer = Owner;
  Press(108, 100 + 195);  // second arrow: the owner steps down each time
  EXPECT_EQ(Position(bar), 1);
  for (int tick = 0; tick < 6; ++tick) Tick();
  EXPECT_EQ(Position(bar), 3);
  Release(108, 295);
  // The track after the thumb reports a page each time while the thumb has
  // not reached the mouse; this owner does not move on pages.
  Notes.clear();
  Press(108, 100 + 170);
  EXPECT_EQ(Count(GUIMSG_SCROLLPAGEDOWN), 1);
  EXPECT_EQ(Last(GUIMSG_SCROLLPAGEDOWN)->a, 3u);
  EXPECT_EQ(Last(GUIMSG_SCROLLPAGEDOWN)->b, uintptr_t(bar));
  Release(108, 270);
}

TEST_F(ScrollBar, DraggingTheThumbReportsPositionsWithinTheRange) {
  GUIWindow* bar = Vertical(0, 10);
  Answer = Owner;
  Press(108, 100 + 16 + 4);  // on the thumb at 0, 4 pixels below its top
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP) + Count(GUIMSG_SCROLLPAGEDOWN), 0);
  Move(108, 100 + 16 + 4 + 76);  // half of the 152-pixel run
  EXPECT_EQ(int32_t(Last(GUIMSG_SCROLLTHUMBTRACK)->a), 5);
  Move(108, 100 + 400);
  EXPECT_EQ(int32_t(Last(GUIMSG_SCROLLTHUMBTRACK)->a), 10);
  Move(108, 0);
  EXPECT_EQ(int32_t(Last(GUIMSG_SCROLLTHUMBTRACK)->a), 0);
  Move(108, 100 + 16 + 4 + 152 * 7 / 10);
  EXPECT_EQ(int32_t(Last(GUIMSG_SCROLLTHUMBTRACK)->a), 7);
  for (const Note& n : Notes)
    if (n.msg == GUIMSG_SCROLLTHUMBTRACK) EXPECT_LE(int32_t(n.a), 10);
  Release(108, 250);
  ASSERT_NE(Last(GUIMSG_SCROLLTHUMBDONE), nullptr);
  EXPECT_EQ(int32_t(Last(GUIMSG_SCROLLTHUMBDONE)->a), 7);  // what the owner last set
  EXPECT_EQ(Position(bar), 7);
}

TEST_F(ScrollBar, WithoutItsSkinABarDoesNothing) {
  GUIWindow* parent = GUIGetRootWindow();
  UnmountAllResources();
  GUISkinCacheShutdown();
  GUISkinCacheInit();
  GUIWindow* bar = GUICreateScrollBar(parent, {10, 10, 26, 200}, 6, GUISCROLL_VERTICAL);
  EXPECT_EQ(GUIScrollBarState(bar), nullptr);
  EXPECT_EQ(GUISendMessage(bar, GUIMSG_SETDATA, 0, 10), 0);
  int32_t p = 99;
  GUISendMessage(bar, GUIMSG_GETPOS, uintptr_t(&p), 0);
  EXPECT_EQ(p, 0);
  Press(18, 15);
  Release(18, 15);
  EXPECT_EQ(Count(GUIMSG_SCROLLLINEUP), 0);
}

}  // namespace
