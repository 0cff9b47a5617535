// Menus through the toolkit's driver: items built from a table (separators,
// check items, cascades), the pop-up column layout and the shift back onto
// the screen, the item operations, choosing through a sub-menu with the
// mouse and with the keyboard (Alt and an initial, arrows that wrap and skip
// separators, Enter, Escape), and the sub-menu search.
#include <gtest/gtest.h>

#include "gui/controls/menus.h"
#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

// Drives menus through simulated mouse and key input, then reads back layout rectangles, state
// bits and the command messages sent out. The bar tests build their menu with MakeBar inside the
// callback given to Open; it refills the global item tables first, because building a menu writes
// defaults into them. The pop-up tests either add plain windows one by one or use a table of their
// own. Highlight is read from a state bit, and a choice from the recorded GUIMSG_MENUCOMMAND
// messages, which carry the sub-menu's id in a and the item's id in b.
constexpr int kAlt = 0x1000;
// Key numbers, not character codes: the F key is 33 here while the letter F is 70 in ASCII, so a
// character literal would press some other key.
constexpr int kF = 33, kE = 18, kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kEscape = 1;

class Menus : public Controls {
 protected:
  // Window rectangles are in screen coordinates, so the result goes straight to Down, Move and
  // Click. The halves are whole numbers: edges 700 and 800 give 750.
  static gdi::Point Centre(const GUIWindow* w) { return {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2}; }
  // There is no separate highlight flag to look for: hovering and arrow keys alike show up as the
  // pressed bit, even with no button held.
  static bool Highlighted(const GUIWindow* w) { return (w->state & GUISTATE_PRESSED) != 0; }
  // Comes back by value on each call. Tests check the size with ASSERT_EQ before indexing, since
  // reading element 0 of an empty vector is undefined.
  static std::vector<Received> Commands() { return Screen::Of(GUIMSG_MENUCOMMAND); }
};

// A bar with FILE (OPEN, a separator, SAVE, a checked AUTOSAVE) and EDIT (UNDO).
GUIMenuItem gFileItems[4];
GUIMenuItem gEditItems[1];
GUIMenuItem gBarItems[2];
// Must run before each build. Building fills null skin names and clears style bits in these
// tables, so without the refill a later test would start from what an earlier one left behind.
void ResetTables() {
  gFileItems[0] = {"OPEN", 11, 0, nullptr, 0, nullptr, nullptr};
  gFileItems[1] = {"", 19, 0, nullptr, 0, nullptr, nullptr};
  // 0x1000 is a style bit here and has nothing to do with kAlt, which happens to share its value.
  gFileItems[2] = {"SAVE", 12, 0x1000, nullptr, 0, nullptr, nullptr};
  // The table has no field set for the initial mark; the check item starts at value 1 by itself,
  // and choosing it flips that to 0.
  gFileItems[3] = {"AUTOSAVE", 13, GUISTYLE_CHECKITEM, nullptr, 0, nullptr, nullptr};
  gEditItems[0] = {"UNDO", 21, 0, nullptr, 0, nullptr, nullptr};
  // The leading space here and the tab before EDIT are deliberate: the Alt test needs them to show
  // that the initial is found behind blanks. The count, 4, has to match the length of gFileItems.
  gBarItems[0] = {" FILE", 10, 0, gFileItems, 4, nullptr, nullptr};
  gBarItems[1] = {"\tEDIT", 20, 0, gEditItems, 1, nullptr, nullptr};
}

GUIMenu* MakeBar(GUIWindow* root) {
  ResetTables();
  return new GUIMenu(root, {0, 0, 800, 40}, gBarItems, 2, 1, GUISTYLE_MENUBAR, nullptr, "hdrMISN.bmp", 1, nullptr);
}

TEST_F(Menus, ATableBuildsSeparatorsCheckItemsAndCascadesWithTheirDefaults) {
  // Registered before Open, because the menus that use the skin are built inside it.
  Skin("menuCheck", 12, 12, [](int, int) { return 0x00FF00u; }, {{"NORM", 0, 0, 12, 12}, {"CHCK", 0, 0, 12, 12}});
  GUIMenu* bar = nullptr;
  Open([&](GUIWindow* root) { bar = MakeBar(root); });
  ASSERT_EQ(bar->items.size(), 2u);
  auto* file = dynamic_cast<GUICascadeItem*>(bar->items[0]);
  ASSERT_NE(file, nullptr);
  // The table gave style 0, so both this bit and the cascade bit were added by the build: one from
  // the bar, one because the item has a sub-table.
  EXPECT_TRUE(file->style & GUISTYLE_MENUBAR);
  EXPECT_TRUE(file->style & GUISTYLE_CASCADE);
  EXPECT_EQ(gBarItems[0].bitmapName, nullptr);  // no cascade skin in a bar
  EXPECT_STREQ(gBarItems[0].subMenuSkin, "menuBox.bmp");
  GUIMenu* sub = file->subMenu;
  ASSERT_NE(sub, nullptr);
  // The sub-menu takes the id of its cascade, which is why commands chosen in FILE report 10 and
  // not the bar's id 1.
  EXPECT_EQ(sub->id, 10);
  EXPECT_TRUE(sub->state & GUISTATE_HIDDEN);
  ASSERT_EQ(sub->items.size(), 4u);
  EXPECT_NE(dynamic_cast<GUISeparator*>(sub->items[1]), nullptr);
  EXPECT_TRUE(sub->items[1]->state & GUISTATE_DISABLED);
  EXPECT_STREQ(gFileItems[1].bitmapName, "menuSeparator.bmp");
  EXPECT_EQ(gFileItems[2].style, 0u);  // the alignment bits are taken from the table
  auto* check = dynamic_cast<GUIMaskButton*>(sub->items[3]);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->value, 1);
  EXPECT_STREQ(gFileItems[3].bitmapName, "menuCheck.bmp");
  EXPECT_EQ(sub->items[0]->colors.background, 0x1E3A36u);
  EXPECT_EQ(sub->items[0]->colors.text, 0xA9A9A9u);
  // The bar's items start 45 right of its left and 8 below its top, side by side.
  EXPECT_EQ(file->rect.left, 45);
  EXPECT_EQ(file->rect.top, 8);
  EXPECT_EQ(bar->items[1]->rect.left, file->rect.right);
  EXPECT_EQ(bar->rect.Width(), 800);
  // The sub-menu hangs below its cascade.
  EXPECT_EQ(sub->rect.left, file->rect.left - 3);
  // The two overlap by one pixel row, so a mouse moving down from the cascade meets no gap.
  EXPECT_EQ(sub->rect.top, file->rect.bottom - 1);
  EXPECT_EQ(bar->FindSubMenu(10), sub);
  EXPECT_EQ(bar->FindSubMenu(20), static_cast<GUICascadeItem*>(bar->items[1])->subMenu);
  // 11 is OPEN, an item inside FILE but not a cascade, so the search yields null instead of the
  // menu holding it.
  EXPECT_EQ(bar->FindSubMenu(11), nullptr);
}

TEST_F(Menus, PopUpItemsFormColumnsOfEqualShareAndAtMost560Pixels) {
  struct Case {
    int items, height;
    std::vector<int> perColumn;
  };
  // The cases fit a column count of items / 20 rounded up, then an equal share rounded up: 45
  // gives 3 columns of 15, 21 gives 2 with 11 and 10. Height can cut a column sooner: 9 items of
  // 60 make 540, and a tenth would make 600, past 560.
  const Case cases[] = {{45, 20, {15, 15, 15}}, {10, 60, {9, 1}}, {20, 20, {20}}, {21, 20, {11, 10}}};
  Open([](GUIWindow*) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items of " + std::to_string(c.height));
    auto* menu = new GUIMenu(GUIGetRootWindow(), {100, 10, 140, 30}, nullptr, 0, 5, 0, nullptr, nullptr, 1, nullptr);
    for (int i = 0; i < c.items; ++i) menu->AddItem(GUICreateWindow(menu, {0, 0, 50, c.height}, nullptr, 100 + i, 0, nullptr, 1), -1);
    // The menu is created after Open has returned, so a frame has to pass before the rectangles
    // are read.
    Frame();
    std::vector<int> perColumn;
    // No item can stand at -1, as the menu starts at x 100, so the first item opens a column.
    int lastX = -1;
    for (GUIWindow* w : menu->items) {
      // The comma keeps both actions under the if. The push also guarantees that back() below has
      // an element. Counting this way relies on the items being listed column by column.
      if (w->rect.left != lastX) perColumn.push_back(0), lastX = w->rect.left;
      ++perColumn.back();
    }
    EXPECT_EQ(perColumn, c.perColumn);
    EXPECT_EQ(menu->rect.Width(), 50 * int(c.perColumn.size()));
    // The first column is the tallest in every case, so it alone sets the height.
    EXPECT_EQ(menu->rect.Height(), c.perColumn[0] * c.height);
    EXPECT_EQ(menu->items[0]->rect.top, 10);
    EXPECT_EQ(menu->items[1]->rect.top, 10 + c.height);
    menu->Destroy(1);
  }
}

TEST_F(Menus, CheckItemsAndSeparatorsTakeTheFullColumnOthersStandIndented) {
  Skin("menuCheck", 12, 12, [](int, int) { return 0x00FF00u; }, {{"NORM", 0, 0, 12, 12}});
  Skin("menuSeparator", 16, 4, [](int, int) { return 0x0000FFu; }, {{"MINH", 0, 0, 4, 4}, {"FILH", 4, 0, 12, 4}, {"MAXH", 12, 0, 16, 4}});
  GUIMenu* sub = nullptr;
  Open([&](GUIWindow* root) {
    GUIMenu* bar = MakeBar(root);
    sub = static_cast<GUICascadeItem*>(bar->items[0])->subMenu;
  });
  auto* check = static_cast<GUIMaskButton*>(sub->items[3]);
  const int32_t face = check->faceRect.Width();
  EXPECT_EQ(face, 12);
  // The separator serves as the measure of the full column width.
  const int32_t full = sub->items[1]->rect.Width();
  EXPECT_EQ(check->rect.Width(), full);
  EXPECT_EQ(check->rect.left, sub->items[1]->rect.left);
  // The indent equals the width of the check mark's face, 12 here, and the item is narrower by the
  // same amount, so right edges line up.
  EXPECT_EQ(sub->items[0]->rect.left, check->rect.left + face);
  EXPECT_EQ(sub->items[0]->rect.Width(), full - face);
  EXPECT_EQ(sub->rect.Width(), full);
}

TEST_F(Menus, AMenuStickingOutOfTheScreenIsMovedBackOntoIt) {
  GUIMenu* menu = nullptr;
  Open([&](GUIWindow* root) {
    menu = new GUIMenu(root, {750, 590, 760, 600}, nullptr, 0, 5, 0, nullptr, nullptr, 1, nullptr);
    menu->AddItem(GUICreateWindow(menu, {0, 0, 100, 30}, nullptr, 6, 0, nullptr, 1), -1);
  });
  EXPECT_EQ(menu->rect.left, 700);  // right edge 850 -> 800
  EXPECT_EQ(menu->rect.right, 800);
  // The bottom edge would be 590 + 30 = 620; moving it to 600 lifts the top by 20.
  EXPECT_EQ(menu->rect.top, 570);
  // The items move along with the menu.
  EXPECT_EQ(menu->items[0]->rect.left, 700);
}

TEST_F(Menus, ItemOperationsKeepTheMenuEnabledOnlyWhileItHasItems) {
  GUIMenu* menu = nullptr;
  Open([&](GUIWindow* root) { menu = new GUIMenu(root, {10, 10, 50, 30}, nullptr, 0, 5, 0, nullptr, nullptr, 1, nullptr); });
  EXPECT_EQ(menu->AddItem(nullptr, 0), -1);
  GUIWindow* a = GUICreateWindow(menu, {0, 0, 40, 20}, nullptr, 1, 0, nullptr, 1);
  GUIWindow* b = GUICreateWindow(menu, {0, 0, 40, 20}, nullptr, 2, 0, nullptr, 1);
  EXPECT_EQ(menu->AddItem(a, -1), 0);
  // Inserting at 0 pushes a to place 1, which the next call reports.
  EXPECT_EQ(menu->AddItem(b, 0), 0);
  EXPECT_EQ(menu->AddItem(a, 0), 1);  // already an item: its place
  EXPECT_EQ(menu->items, (std::vector<GUIWindow*>{b, a}));
  EXPECT_EQ(menu->RemoveItem(-1), nullptr);
  // 2 equals the item count, one past the last place; both bad indexes leave the list untouched.
  EXPECT_EQ(menu->RemoveItem(2), nullptr);
  EXPECT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(menu->RemoveItem(0), b);
  EXPECT_TRUE(GUIIsLive(b));  // unlinked, not destroyed
  // With its parent cleared, b belongs to the caller and can be added again, as happens below.
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_FALSE(menu->state & GUISTATE_DISABLED);
  EXPECT_EQ(menu->RemoveItem(0), a);
  EXPECT_TRUE(menu->state & GUISTATE_DISABLED);
  menu->AddItem(a, -1);
  menu->AddItem(b, -1);
  EXPECT_FALSE(menu->state & GUISTATE_DISABLED);
  // Unlike RemoveItem this destroys the items, so a and b must not be used afterwards except to
  // ask whether they are live.
  EXPECT_EQ(menu->DeleteAllItems(), 2);
  EXPECT_FALSE(GUIIsLive(a));
  EXPECT_TRUE(menu->state & GUISTATE_DISABLED);
  // An item destroyed on its own is forgotten, not laid out.
  GUIWindow* gone = GUICreateWindow(menu, {0, 0, 40, 20}, nullptr, 3, 0, nullptr, 1);
  menu->AddItem(gone, -1);
  gone->Destroy(1);
  // Posted, not sent: the layout runs during the Frame that follows.
  GUIPostMessage(menu, GUIMSG_FIT, 0, 0, 0);
  Frame();
  EXPECT_TRUE(menu->items.empty());
  // An empty menu is hidden by its layout.
  GUIPostMessage(menu, GUIMSG_FIT, 0, 0, 0);
  Frame();
  EXPECT_TRUE(menu->state & GUISTATE_HIDDEN);
}

TEST_F(Menus, ChoosingInASubMenuWithTheMouseSendsOneCommandAndClosesEveryMenu) {
  GUIMenu* bar = nullptr;
  Open([&](GUIWindow* root) { bar = MakeBar(root); });
  auto* file = static_cast<GUICascadeItem*>(bar->items[0]);
  GUIMenu* sub = file->subMenu;
  const gdi::Point f = Centre(file);
  Down(f.x, f.y);
  EXPECT_TRUE(bar->IsOpen());
  // The bar itself sits on the modal stack while open, not its sub-menu.
  EXPECT_EQ(GUIModalStack.back(), bar);
  EXPECT_TRUE(Highlighted(file));
  EXPECT_FALSE(sub->state & GUISTATE_HIDDEN);
  EXPECT_EQ(Effects, std::vector<int32_t>{3});  // the press click
  const gdi::Point save = Centre(sub->items[2]);
  // Keeping FILE's x enters the sub-menu directly below, away from EDIT, which would take the
  // highlight.
  Move(f.x, save.y);  // down through the sub-menu
  Move(save.x, save.y);
  EXPECT_TRUE(Highlighted(sub->items[2]));
  EXPECT_FALSE(Highlighted(sub->items[0]));
  EXPECT_TRUE(Highlighted(file));  // still open on the way in
  // Releasing over an item chooses it; the press happened on the bar.
  Up(save.x, save.y);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].a, 10u);
  EXPECT_EQ(Commands()[0].b, 12u);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_FALSE(sub->IsOpen());
  EXPECT_TRUE(sub->state & GUISTATE_HIDDEN);
  EXPECT_FALSE(Highlighted(file));
  EXPECT_TRUE(GUIModalStack.empty());
}

TEST_F(Menus, AClickOnABarItemKeepsItOpenAndAClickOutsideClosesTheBar) {
  GUIMenu* bar = nullptr;
  Open([&](GUIWindow* root) { bar = MakeBar(root); });
  auto* file = static_cast<GUICascadeItem*>(bar->items[0]);
  const gdi::Point f = Centre(file);
  Click(f.x, f.y);
  EXPECT_TRUE(bar->IsOpen());
  EXPECT_TRUE(Highlighted(file));
  EXPECT_FALSE(file->subMenu->state & GUISTATE_HIDDEN);
  EXPECT_TRUE(Commands().empty());
  // Over to EDIT: it takes the highlight and FILE's sub-menu closes.
  auto* edit = static_cast<GUICascadeItem*>(bar->items[1]);
  const gdi::Point e = Centre(edit);
  // No button is held: while the bar is open, hovering alone switches cascades.
  Move(e.x, e.y);
  EXPECT_TRUE(Highlighted(edit));
  EXPECT_FALSE(Highlighted(file));
  EXPECT_TRUE(file->subMenu->state & GUISTATE_HIDDEN);
  Click(600, 400);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(GUIModalStack.empty());
}

TEST_F(Menus, AltAndAnInitialOpenTheBarDownOpensTheFirstItemAndEnterChoosesIt) {
  GUIMenu* bar = nullptr;
  Open([&](GUIWindow* root) { bar = MakeBar(root); });
  auto* file = static_cast<GUICascadeItem*>(bar->items[0]);
  GUIMenu* sub = file->subMenu;
  Key(kF);  // without Alt a closed bar ignores letters
  EXPECT_FALSE(bar->IsOpen());
  Key(kF, kAlt);
  EXPECT_TRUE(bar->IsOpen());
  EXPECT_TRUE(Highlighted(file));  // " FILE": leading blanks do not count
  Key(kDown);
  EXPECT_TRUE(Highlighted(sub->items[0]));
  Key(kEnter);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].a, 10u);
  EXPECT_EQ(Commands()[0].b, 11u);
  EXPECT_FALSE(bar->IsOpen());
  // Alt+E: the tab before "EDIT" does not count either.
  Key(kE, kAlt);
  EXPECT_TRUE(Highlighted(bar->items[1]));
  // One Escape is enough here because no item inside EDIT was entered.
  Key(kEscape);
  EXPECT_FALSE(bar->IsOpen());
  // Shift or Ctrl with the key: ignored.
  Key(kF, kAlt | 0x100);
  EXPECT_FALSE(bar->IsOpen());
}

TEST_F(Menus, ArrowsWrapAroundAndSkipSeparatorsAndChoosingACheckItemTogglesIt) {
  GUIMenu* bar = nullptr;
  Open([&](GUIWindow* root) { bar = MakeBar(root); });
  auto* file = static_cast<GUICascadeItem*>(bar->items[0]);
  GUIMenu* sub = file->subMenu;
  Key(kF, kAlt);
  Key(kRight);
  EXPECT_TRUE(Highlighted(bar->items[1]));
  Key(kRight);  // wraps to FILE
  EXPECT_TRUE(Highlighted(file));
  Key(kLeft);
  EXPECT_TRUE(Highlighted(bar->items[1]));
  Key(kLeft);
  EXPECT_TRUE(Highlighted(file));
  Key(kDown);  // into FILE: OPEN
  EXPECT_TRUE(Highlighted(sub->items[0]));
  Key(kDown);  // the separator is skipped
  EXPECT_TRUE(Highlighted(sub->items[2]));
  EXPECT_FALSE(Highlighted(sub->items[1]));
  // From SAVE this reaches AUTOSAVE, the last item; the next press wraps.
  Key(kDown);
  Key(kDown);  // wraps to the first
  EXPECT_TRUE(Highlighted(sub->items[0]));
  Key(kUp);    // up on the first: the last selectable
  EXPECT_TRUE(Highlighted(sub->items[3]));
  Key(kEnter);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].b, 13u);
  // Enter both sends the command and flips the check from 1 to 0.
  EXPECT_EQ(static_cast<GUIMaskButton*>(sub->items[3])->value, 0);
  // From an open sub-menu of the bar, Right goes on to the bar's next item.
  Key(kF, kAlt);
  Key(kDown);
  // The highlight is on OPEN, which has no sub-menu to enter, so Right moves along the bar.
  Key(kRight);
  EXPECT_TRUE(Highlighted(bar->items[1]));
  EXPECT_TRUE(sub->state & GUISTATE_HIDDEN);
}

TEST_F(Menus, ACascadeInAPopUpOpensItsSubMenuBesideItAndRightEntersIt) {
  static GUIMenuItem more[] = {{"ONE", 41, 0, nullptr, 0, nullptr, nullptr}, {"TWO", 42, 0, nullptr, 0, nullptr, nullptr}};
  static GUIMenuItem items[] = {{"PLAIN", 31, 0, nullptr, 0, nullptr, nullptr}, {"MORE", 40, 0, more, 2, nullptr, nullptr}};
  GUIMenu* popup = nullptr;
  Open([&](GUIWindow* root) { popup = new GUIMenu(root, {200, 200, 240, 220}, items, 2, 30, 0, nullptr, nullptr, 1, nullptr); });
  auto* cascade = dynamic_cast<GUICascadeItem*>(popup->items[1]);
  ASSERT_NE(cascade, nullptr);
  EXPECT_STREQ(items[1].bitmapName, "menuCascade.bmp");
  // A pop-up's sub-menu opens to the right with one pixel of overlap, where a bar's opens below.
  EXPECT_EQ(cascade->subMenu->rect.left, cascade->rect.right - 1);
  EXPECT_EQ(cascade->subMenu->rect.top, cascade->rect.top - 3);
  popup->Open();
  const gdi::Point c = Centre(cascade);
  Move(c.x, c.y);
  EXPECT_TRUE(Highlighted(cascade));
  EXPECT_FALSE(cascade->subMenu->state & GUISTATE_HIDDEN);
  // Hovering showed the sub-menu but left the highlight on MORE; Right moves it onto ONE.
  Key(kRight);
  EXPECT_TRUE(Highlighted(cascade->subMenu->items[0]));
  Key(kDown);
  Key(kEnter);
  ASSERT_EQ(Commands().size(), 1u);
  // The id is that of the innermost menu, 40, not the pop-up's own 30.
  EXPECT_EQ(Commands()[0].a, 40u);
  EXPECT_EQ(Commands()[0].b, 42u);
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_TRUE(popup->state & GUISTATE_HIDDEN);
}

}  // namespace
