// The list controls: sorting with and without case, the selection through
// additions and deletions, the 4096-item limit, the list box's scroll bar,
// clicks and reports, and the drop list's pop-up: its size and place, the
// highlight that follows the drag, and the choice taken at the release.
#include "gui/controls/drop_list.h"
#include "gui/controls/list_box.h"
#include "gui/controls/scroll_bar.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

// Fixture for the list box and the drop list. Both answer the same item messages, so the static
// helpers take either window, and several tests run one body over both kinds. The factories place
// the controls at fixed positions, which the mouse coordinates in the tests rely on.
class Lists : public Controls {
 protected:
  // The skins are described first, then mounted, and only then is the screen opened, because the
  // controls read their measures from the skins when they are created. The edge sizes chosen here
  // return in the tests as plain numbers: 8 for the box frame, 4 for the pop-up frame and 16 for
  // the arrow.
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    std::vector<Cell> box = FrameCells(1, 8), off = FrameCells(3, 8);
    box.insert(box.end(), off.begin(), off.end());
    box.insert(box.end(), {{"HIGH", 8, 8}, {"LOW", 8, 8}, {"LOW3", 8, 8}});
    Skin("listbox.BMP", box);
    // The drop list's skin is the box's cells plus a second frame with edges of 4 for the pop-up
    // and the two arrow images.
    std::vector<Cell> drop = box, pop = FrameCells(2, 4);
    drop.insert(drop.end(), pop.begin(), pop.end());
    drop.insert(drop.end(), {{"ARW1", 16, 16}, {"ARW2", 16, 16}});
    Skin("listbutton.BMP", drop);
    Mount();
    StartDisplay();
    OpenScreen();
  }
  // Sends one item by address and gives the control's answer through `result` when the caller
  // wants it. The second data field is the negative of the first, so a test can tell whether the
  // two were swapped or lost.
  static void Add(GUIWindow* w, const char* text, int32_t data = 0, int32_t* result = nullptr) {
    GUIListItem item{};
    std::snprintf(item.text, sizeof item.text, "%s", text);
    item.data1 = data;
    item.data2 = -data;
    const int32_t r = GUISendMessage(w, GUIMSG_ADDITEM, uintptr_t(&item), 0);
    if (result) *result = r;
  }
  // The item starts zeroed, so an index the control does not fill in reads as an empty string.
  static std::string Text(GUIWindow* w, int32_t i) {
    GUIListItem item{};
    GUISendMessage(w, GUIMSG_GETITEM, uint32_t(i), uintptr_t(&item));
    return item.text;
  }
  // The index of the selected item, or -1 when nothing is selected.
  static int32_t Sel(GUIWindow* w) { return GUISendMessage(w, GUIMSG_GETSEL, 0, 0); }
  static int32_t Items(GUIWindow* w) { return GUISendMessage(w, GUIMSG_GETCOUNT, 0, 0); }
  // A list box with room for `rows` whole rows.
  GUIWindow* Box(int rows, uint32_t style = 0) {
    // The row height is known only from the state of a box that exists, so the box is made first
    // and sized afterwards. The extra 16 is the frame's 8 at the top and 8 at the bottom.
    GUIWindow* b = GUICreateListBox(GUIGetRootWindow(), {100, 100, 300, 120}, 8, style);
    b->SizeBy(200, rows * GUIListBoxStateOf(b)->rowHeight + 16, 0);
    // Laid out again for the new size, since the tests count on exactly `rows` visible rows.
    GUIListBoxLayout(b);
    return b;
  }
  GUIWindow* Drop(uint32_t style = 0) {
    // 160 wide with a 16 wide arrow at its right end, so the arrow covers x 544 to 560. The id 9
    // comes back as the second argument of the list's reports.
    return GUICreateDropList(GUIGetRootWindow(), {400, 100, 560, 124}, 9, style);
  }
};

// Without case "Alpha" and "alpha" compare equal, so either may come first and the test accepts
// both orders. With case the capital sorts first. Style 0 keeps the order of insertion.
TEST_F(Lists, SortedControlsKeepTheirOrderAndEachAdditionClearsTheSelection) {
  struct Case {
    uint32_t style;
    std::vector<std::string> expected;  // "?" matches Alpha or alpha
  } cases[] = {{GUILIST_SORT_NOCASE, {"?", "?", "beta"}},
               {GUILIST_SORT_CASE, {"Alpha", "alpha", "beta"}},
               {GUILIST_SORTED, {"Alpha", "alpha", "beta"}},
               {0, {"beta", "Alpha", "alpha"}}};
  for (const Case& c : cases)
    for (bool drop : {false, true}) {
      GUIWindow* w = drop ? Drop(c.style) : Box(10, c.style);
      for (const char* t : {"beta", "Alpha", "alpha"}) {
        // Selects the first item before each addition, so the -1 below shows that the addition
        // cleared it. In the first round the list is still empty and there is nothing to select.
        GUISendMessage(w, GUIMSG_SETSEL, 0, 0);
        Add(w, t);
        if (c.style) EXPECT_EQ(Sel(w), -1) << t;
      }
      for (int i = 0; i < 3; ++i) {
        const std::string got = Text(w, i);
        if (c.expected[size_t(i)] == "?")
          EXPECT_TRUE(got == "Alpha" || got == "alpha") << got;
        else
          EXPECT_EQ(got, c.expected[size_t(i)]) << std::hex << c.style << " drop " << drop;
      }
      w->Destroy(1);
    }
}

// Follows one selection through three deletions. Deleting item 2 moves the selection from 5 to 4,
// still on "item 5"; deleting 4 removes the selected item and clears it. With 2 selected, deleting
// 4 clears it too, although that item lies after the selection.
TEST_F(Lists, DeletingMovesOrClearsTheSelectionAndTheBoxReportsTheClearing) {
  for (bool drop : {false, true}) {
    GUIWindow* w = drop ? Drop() : Box(10);
    for (int i = 0; i < 8; ++i) Add(w, ("item " + std::to_string(i)).c_str(), i);
    // One past the end and -1 are both refused with 0, and the list keeps its eight items.
    EXPECT_EQ(GUISendMessage(w, GUIMSG_DELETEITEM, 8, 0), 0);
    EXPECT_EQ(GUISendMessage(w, GUIMSG_DELETEITEM, uint32_t(-1), 0), 0);
    GUISendMessage(w, GUIMSG_SETSEL, 5, 0);
    EXPECT_EQ(GUISendMessage(w, GUIMSG_DELETEITEM, 2, 0), 1);
    EXPECT_EQ(Sel(w), 4);
    EXPECT_EQ(Text(w, Sel(w)), "item 5");
    // Emptied here so that the count below covers the next deletion alone.
    Notes.clear();
    GUISendMessage(w, GUIMSG_DELETEITEM, 4, 0);  // the selected one
    EXPECT_EQ(Sel(w), -1);
    // The box reports the cleared selection once, with -1 as the index; the drop list clears it
    // silently.
    EXPECT_EQ(Count(GUIMSG_SELCHANGE), drop ? 0 : 1);
    if (!drop) EXPECT_EQ(int32_t(Last(GUIMSG_SELCHANGE)->a), -1);
    GUISendMessage(w, GUIMSG_SETSEL, 2, 0);
    GUISendMessage(w, GUIMSG_DELETEITEM, 4, 0);  // one after it
    EXPECT_EQ(Sel(w), -1);
    EXPECT_EQ(Items(w), 5);
    GUIListItem item{};
    // Both data fields must still belong to the item after the deletions around it.
    GUISendMessage(w, GUIMSG_GETITEM, 1, uintptr_t(&item));
    EXPECT_EQ(item.data1, 1);
    EXPECT_EQ(item.data2, -1);
    w->Destroy(1);
  }
}

TEST_F(Lists, NoMoreThan4096ItemsAndTextsAreCutAt259Characters) {
  GUIWindow* w = Box(10);
  int32_t result = 0;
  for (int i = 0; i < GUIListMaxItems; ++i) {
    Add(w, "x", i, &result);
    // An assertion that ends the test, so one early refusal does not produce thousands of
    // failures.
    ASSERT_EQ(result, 1) << i;
  }
  Add(w, "one too many", 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Items(w), 4096);
  // The highest top item is the item count less the visible rows, 4086 here.
  EXPECT_EQ(GUIListBoxStateOf(w)->maxTop, 4096 - 10);
  // A text that fills the field without a terminator.
  GUIWindow* d = Drop();
  GUIListItem item;
  // Filled by hand because Add would end the text with a zero; here the control has to cut it.
  std::memset(item.text, 'a', sizeof item.text);
  item.data1 = item.data2 = 0;
  GUISendMessage(d, GUIMSG_ADDITEM, uintptr_t(&item), 0);
  EXPECT_EQ(Text(d, 0).size(), 259u);
  GUISendMessage(w, GUIMSG_SETITEMTEXT, uintptr_t("renamed"), 0);  // refused while the box is full
  EXPECT_EQ(Text(w, 0), "x");
}

// With 30 items and 10 rows the top item runs from 0 to 20. Two pages down reach 20, a further
// line down stays there, and a line up gives 19.
TEST_F(Lists, ABoxWithMoreItemsThanRowsScrollsAndAnAdditionReturnsToTheTop) {
  GUIWindow* w = Box(10);
  for (int i = 0; i < 30; ++i) Add(w, ("row " + std::to_string(i)).c_str());
  GUIListBoxState* s = GUIListBoxStateOf(w);
  ASSERT_NE(s->scrollBar, nullptr);
  int32_t lo = -1, hi = -1, pos = -1;
  // A scroll bar answers this message by writing the low and high ends of its range to the two
  // addresses.
  GUISendMessage(s->scrollBar, GUIMSG_SETSKIN, uintptr_t(&lo), uintptr_t(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 20);
  // The box receives the bar's messages with a position first and the bar's window second.
  GUISendMessage(w, GUIMSG_SCROLLPAGEDOWN, 0, uintptr_t(s->scrollBar));
  EXPECT_EQ(s->topItem, 10);
  // The bar's own position must follow the box's top item.
  GUISendMessage(s->scrollBar, GUIMSG_GETPOS, uintptr_t(&pos), 0);
  EXPECT_EQ(pos, 10);
  GUISendMessage(w, GUIMSG_SCROLLPAGEDOWN, 10, uintptr_t(s->scrollBar));
  GUISendMessage(w, GUIMSG_SCROLLLINEDOWN, 20, uintptr_t(s->scrollBar));
  EXPECT_EQ(s->topItem, 20);
  GUISendMessage(w, GUIMSG_SCROLLLINEUP, 20, uintptr_t(s->scrollBar));
  EXPECT_EQ(s->topItem, 19);
  // A click selects the row under it, counting from the top item.
  const int32_t rowY = w->rect.top + 8 + 3 * s->rowHeight + 2;
  Notes.clear();
  Press(w->rect.left + 40, rowY);
  Release(w->rect.left + 40, rowY);
  // Row 3 on screen below top item 19 is item 22.
  EXPECT_EQ(Sel(w), 22);
  ASSERT_NE(Last(GUIMSG_SELCHANGE), nullptr);
  EXPECT_EQ(Last(GUIMSG_SELCHANGE)->a, 22u);
  // The second argument is the id the box was created with.
  EXPECT_EQ(Last(GUIMSG_SELCHANGE)->b, 8u);
  EXPECT_EQ(Effects.back(), GUISOUND_MOUSEDOWN);
  Add(w, "row 30");
  EXPECT_EQ(s->topItem, 0);
  // 31 items less 10 rows.
  EXPECT_EQ(s->maxTop, 21);
  // Fewer items than rows: the bar goes.
  while (Items(w) > 5) GUISendMessage(w, GUIMSG_DELETEITEM, 0, 0);
  // The box clears its pointer when the bar goes, so the bar must be read from the state each time
  // and not kept.
  EXPECT_EQ(s->scrollBar, nullptr);
  // A click below the last item does nothing.
  Notes.clear();
  // Row 7 is inside the box, but only items 0 to 4 are left.
  Press(w->rect.left + 40, w->rect.top + 8 + 7 * s->rowHeight);
  EXPECT_EQ(Count(GUIMSG_SELCHANGE), 0);
}

// The press scrolls one item at once. Of the seven ticks the first four are the delay and the last
// three scroll one item each, so the top item is 1 + 3 = 4. After the release a tick changes
// nothing.
TEST_F(Lists, HoldingTheBoxsScrollBarArrowScrollsItemByItem) {
  GUIWindow* w = Box(10);
  for (int i = 0; i < 30; ++i) Add(w, ("row " + std::to_string(i)).c_str());
  GUIListBoxState* s = GUIListBoxStateOf(w);
  const gdi::Rect bar = s->scrollBar->rect;
  Press(bar.left + 8, bar.bottom - 8);
  EXPECT_EQ(s->topItem, 1);
  for (int tick = 0; tick < 7; ++tick) Tick();  // four ticks of delay, then one item a tick
  EXPECT_EQ(s->topItem, 4);
  Release(bar.left + 8, bar.bottom - 8);
  Tick();
  EXPECT_EQ(s->topItem, 4);
}

TEST_F(Lists, SettingTheSelectionReports) {
  GUIWindow* box = Box(5);
  GUIWindow* drop = Drop();
  for (GUIWindow* w : {box, drop}) Add(w, "a"), Add(w, "b");
  // The box reports even a selection that was already -1, while the drop list below reports only a
  // change. The notes are not cleared in between, so the counts add up.
  GUISendMessage(box, GUIMSG_SETSEL, uint32_t(-1), 0);
  ASSERT_EQ(Count(GUIMSG_SELCHANGE), 1);
  EXPECT_EQ(int32_t(Last(GUIMSG_SELCHANGE)->a), -1);
  GUISendMessage(drop, GUIMSG_SETSEL, uint32_t(-1), 0);
  EXPECT_EQ(Count(GUIMSG_SELCHANGE), 1);  // no change, no report
  GUISendMessage(drop, GUIMSG_SETSEL, 1, 0);
  EXPECT_EQ(Count(GUIMSG_SELCHANGE), 2);
  GUISendMessage(drop, GUIMSG_SETSEL, 5, 0);  // not an item
  EXPECT_EQ(Sel(drop), 1);
  // Renaming an item of a sorted box sorts again and clears the selection.
  GUIWindow* sorted = Box(5, GUILIST_SORT_CASE);
  Add(sorted, "b");
  Add(sorted, "c");
  GUISendMessage(sorted, GUIMSG_SETSEL, 1, 0);
  // The text goes first and the index second. Item 1, "c", becomes "a" and sorts to the front, and
  // the selection is dropped instead of following it.
  GUISendMessage(sorted, GUIMSG_SETITEMTEXT, uintptr_t("a"), 1);
  EXPECT_EQ(Text(sorted, 0), "a");
  EXPECT_EQ(Sel(sorted), -1);
}

TEST_F(Lists, ThePopUpIsAsWideAsTheDropListAndDirectlyBelowIt) {
  GUIWindow* d = Drop();
  for (const char* t : {"P-51", "P-47", "Bf 109"}) Add(d, t);
  GUIDropListState* s = GUIDropListStateOf(d);
  // Measured from the control's own left edge, so the press at 150 lands on the arrow.
  EXPECT_EQ(s->arrowLeft, 160 - 16);
  Press(400 + 150, 110);
  ASSERT_TRUE(s->open);
  ASSERT_NE(s->popup, nullptr);
  // Image 0 is shown while the arrow is held down with the mouse over it.
  EXPECT_EQ(s->arrowImage, 0);
  EXPECT_EQ(s->popup->rect.left, d->rect.left);
  EXPECT_EQ(s->popup->rect.right, d->rect.right);
  EXPECT_EQ(s->popup->rect.top, d->rect.bottom);
  // The pop-up is a window of its own, with its state in user slot 0.
  const auto* ps = reinterpret_cast<GUIDropListPopupState*>(s->popup->userSlots[0]);
  // Three rows and the pop-up frame's edges of 4 above and below.
  EXPECT_EQ(s->popup->rect.Height(), 3 * ps->rowHeight + 2 * 4);
  EXPECT_EQ(Effects.back(), GUISOUND_MOUSEDOWN);
  Release(400 + 150, 110);
}

// One press carries the whole choice: it opens the pop-up, the moves set the highlight, and the
// release takes the highlighted row, closes the pop-up and reports.
TEST_F(Lists, DraggingOverThePopUpHighlightsRowsAndTheReleaseChooses) {
  GUIWindow* d = Drop();
  for (const char* t : {"P-51", "P-47", "Bf 109"}) Add(d, t);
  GUIDropListState* s = GUIDropListStateOf(d);
  Press(400 + 150, 110);
  GUIWindow* popup = s->popup;
  const auto* ps = reinterpret_cast<GUIDropListPopupState*>(popup->userSlots[0]);
  // The middle of the first row, past the frame's edge of 4, and the same point one row down.
  const int32_t row0 = popup->rect.top + 4 + ps->rowHeight / 2, row1 = row0 + ps->rowHeight;
  Effects.clear();
  Move(450, row0);
  Move(450, row1);
  Move(450, row1 + 1);
  EXPECT_EQ(std::count(Effects.begin(), Effects.end(), GUISOUND_SWITCH), 2);  // one per change of row
  // During the drag the highlight is kept in the list's items; the choice is reported only at the
  // release.
  EXPECT_EQ(GUIListItemsOf(d)->listSelected, 1);
  EXPECT_EQ(s->arrowImage, 1);  // the mouse left the arrow
  Notes.clear();
  Release(450, row1);
  EXPECT_FALSE(s->open);
  // The window is gone by now, so its pointer serves only as a value to look up and must not be
  // followed.
  EXPECT_FALSE(GUIIsLive(popup));
  ASSERT_EQ(Count(GUIMSG_SELCHANGE), 1);
  EXPECT_EQ(Last(GUIMSG_SELCHANGE)->a, 1u);
  EXPECT_EQ(Last(GUIMSG_SELCHANGE)->b, 9u);
  EXPECT_EQ(Sel(d), 1);
  // Released outside every row: nothing chosen, the selection stays.
  Press(400 + 150, 110);
  Move(450, 400);
  Notes.clear();
  Release(450, 400);
  EXPECT_EQ(Count(GUIMSG_SELCHANGE), 0);
  EXPECT_EQ(Sel(d), 1);
}

// A screen that rebuilds itself on the choice (as the editor's notebook
// pages do) destroys the list while the list reports from its release.
TEST_F(Lists, AChoiceWhoseReportDestroysTheDropListEndsCleanly) {
  // Static because the page's procedure captures nothing and can reach only such variables.
  static GUIWindow* chosenFrom = nullptr;
  static int32_t chosen = -1;
  // Set again on entry, since statics keep their values if the test is run more than once.
  chosenFrom = nullptr, chosen = -1;
  GUIWindow* page = GUICreateWindow(GUIGetRootWindow(), {380, 80, 600, 300},
                                    [](GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) -> int32_t {
                                      if (msg != GUIMSG_SELCHANGE) return w->HandleMessage(msg, a, b);
                                      chosen = int32_t(a);
                                      // Loops over a copy, because destroying a child takes it out
                                      // of the page's own list.
                                      for (GUIWindow* c : std::vector<GUIWindow*>(w->children)) {
                                        chosenFrom = c;
                                        c->Destroy(1);
                                      }
                                      return 1;
                                    },
                                    -1, 0, nullptr, 1);
  ASSERT_NE(page, nullptr);
  GUIWindow* d = GUICreateDropList(page, {20, 20, 180, 44}, 9, 0);
  for (const char* t : {"P-51", "P-47", "Bf 109"}) Add(d, t);
  GUIWindow* popup = nullptr;
  Press(d->rect.right - 3, (d->rect.top + d->rect.bottom) / 2);
  popup = GUIDropListStateOf(d)->popup;
  ASSERT_NE(popup, nullptr);
  const auto* ps = reinterpret_cast<GUIDropListPopupState*>(popup->userSlots[0]);
  const int32_t row2 = popup->rect.top + 4 + 2 * ps->rowHeight + ps->rowHeight / 2;
  Move(d->rect.left + 40, row2);
  // The page's procedure runs inside this call and destroys the list, so the release must not
  // touch the list's state after reporting. From here on `d` and `popup` are only compared or
  // looked up.
  Release(d->rect.left + 40, row2);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(chosenFrom, d);
  EXPECT_FALSE(GUIIsLive(d));
  EXPECT_FALSE(GUIIsLive(popup));
  EXPECT_TRUE(page->children.empty());
}

// Three reasons not to open: no items, a press left of the arrow, and the read-only style. Each
// later case removes the earlier reason, so only the one under test remains.
TEST_F(Lists, SomePressesOpenNothing) {
  GUIWindow* empty = Drop();
  Press(400 + 150, 110);
  EXPECT_FALSE(GUIDropListStateOf(empty)->open);
  Release(400 + 150, 110);
  Add(empty, "a");
  Press(400 + 20, 110);  // outside the arrow
  EXPECT_FALSE(GUIDropListStateOf(empty)->open);
  Release(400 + 20, 110);
  // The next drop list takes the same place, so the first must be gone before the press.
  empty->Destroy(1);
  GUIWindow* fixed = Drop(GUIDROPLIST_READONLY);
  Add(fixed, "a");
  Press(400 + 150, 110);
  EXPECT_FALSE(GUIDropListStateOf(fixed)->open);
  Release(400 + 150, 110);
}

// The skin cache is started afresh as well, or skins loaded during SetUp could still be found
// after the unmounting.
TEST_F(Lists, WithoutTheirSkinsTheControlsHoldNothing) {
  UnmountAllResources();
  GUISkinCacheShutdown();
  GUISkinCacheInit();
  for (GUIWindow* w : {GUICreateListBox(GUIGetRootWindow(), {0, 0, 100, 100}, 1, 0), Drop()}) {
    // Starts at 1, so the 0 expected below must come from the control's answer.
    int32_t result = 1;
    Add(w, "a", 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Items(w), 0);
    EXPECT_EQ(Sel(w), -1);
  }
}

}  // namespace
