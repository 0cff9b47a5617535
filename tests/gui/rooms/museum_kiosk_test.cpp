// The museum kiosks on a headless front end: the contents page from a
// ".toc" file, the document viewer with its picture, caption, columns and
// page turner (its picture checked against a reference of our own), the
// neighbouring items, the options and credits items, and the questions the
// video button asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/settings.h"
#include "gui/controls/dialogs.h"
#include "gui/gui_system.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

constexpr const char* kContents =
    "[section] The Thunderbolt\n"
    "[item] History [file] p47hist.doc\n"
    "[item] Settings [file] options\n"
    "[item] Armament [file] p47arm.doc\n"
    "[item] Credits [file] credits\n"
    "[endfile]\n";

// The first page is what the viewer's reference picture shows, so a change to its words or marks
// calls for a new picture. The three [page] marks give the page turner somewhere to go.
constexpr const char* kHistory =
    "[page]\r\n"
    "[image] p47s.bmp\r\n"
    "The P-47 was the heaviest single-engined fighter of its day. [bold] Eight [end] machine guns in the wings "
    "gave it a weight of fire few could match, and its radial engine took damage that would stop others.\r\n"
    "[caption] A P-47D over the Channel coast in the spring of 1944\r\n"
    "\r\n"
    "[italic] Pilots [end] called it the Jug. It dived faster than anything the enemy flew and it brought its pilots "
    "home. Groups of the Ninth Air Force flew it against bridges, trains and columns on the roads of France and "
    "the Low Countries through the summer and autumn, often at tree-top height and through the heaviest flak.\r\n"
    "\r\n"
    "The turbo-supercharger sat in the rear fuselage with its ducts running under the pilot, which gave the "
    "fuselage its depth and the aircraft its performance at height.\r\n"
    "[page]\r\n"
    "Second page.\r\n"
    "[page]\r\n"
    "Third page.\r\n";

// These are globals because the hooks have no captures and cannot reach the fixture. SetUp clears
// them, so nothing carries over from one test to the next.
int gOptionsOpened = 0;
int gSettingsSaved = 0;
std::vector<std::string> gBoxes;  // titles of the message boxes asked
std::vector<int> gAnswers;        // keys that answer them, in order
std::vector<std::string> gMovies;

class MuseumKiosk : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    const auto flat = [](uint32_t c) { return [c](int, int) { return c; }; };
    File("P47.toc", std::vector<uint8_t>(kContents, kContents + std::strlen(kContents)));
    File("p47hist.doc", std::vector<uint8_t>(kHistory, kHistory + std::strlen(kHistory)));
    File("p47arm.doc", Text("[page]\nArmament.\n"));
    // All on one line: the marks, not line ends, separate the headings and items.
    File("GroundForces.toc", Text("[section] Armour [item] Tanks [file] t.doc [section] Guns [item] Flak [file] f.doc\n"));
    File("Kioskp47.bmp", Bmp(800, 600, flat(0x303030)));
    File("TOC_p47.bmp", Bmp(800, 600, flat(0xC8D8E0)));
    File("AirHeader.bmp", Bmp(800, 100, [](int x, int) { return uint32_t(0x402000 + (x / 4)); }));
    File("ButBar01.BMP", Bmp(800, 42, flat(0x1E87B9)));
    File("InfoBack.bmp", Bmp(800, 600, flat(0xE8F0F4)));
    File("p47s.bmp", Bmp(232, 176, [](int x, int y) { return uint32_t((x * 255 / 232) | ((y * 255 / 176) << 8) | 0x400000); }));
    // The viewer finds the large twin by name: the "s." of p47s.bmp becomes "b.", so the two files
    // have to be named as a pair.
    File("p47b.bmp", Bmp(800, 458, flat(0x808000)));
    for (const char* t : {"TurnerFirst.BMP", "TurnerLast.BMP", "TurnerStatic.BMP"}) File(t, Bmp(24, 24, flat(0x0000C0)));
    for (const char* c : {"CreditPage1.bmp", "CreditPage2.bmp", "CreditPage3.bmp"}) File(c, Bmp(800, 600, flat(0x101010)));
    std::vector<Cell> frame;
    for (int row = 1; row <= 3; ++row) {
      std::vector<Cell> r = FrameCells(row, 6);
      frame.insert(frame.end(), r.begin(), r.end());
    }
    Skin("BarButton.BMP", frame);
    std::vector<Cell> dialog = FrameCells(0, 8), off = FrameCells(3, 8);
    dialog.insert(dialog.end(), off.begin(), off.end());
    Skin("dialog.BMP", dialog);
    for (const char* b : {"ButBlk.bmp", "ButRed.bmp"}) Skin(b, {{"NORM", 40, 60}, {"SEL", 40, 60}, {"DIS", 40, 60}});
    Mount();
    StartDisplay();
    gOptionsOpened = 0;
    gBoxes.clear();
    gAnswers.clear();
    gMovies.clear();
    ShellRoomSlots.optionsMenuOpen = [](GUIWindow*) { return ++gOptionsOpened; };
    ShellServices.playMovie = [](const char* path, dd::Surface*) { gMovies.emplace_back(path); };
    // The poll still runs while a box waits, which lets keys arrive although the test itself is
    // blocked inside the call.
    GUIDriverServices.pollInput = AnswerBoxes;
    Settings.MoviesDisabled = 0;
    gSettingsSaved = 0;
    MuseumSlots.saveAndReloadSettings = [] { ++gSettingsSaved; };
    MuseumOpenKiosk(2);
    ASSERT_TRUE(GUIIsOpen);
    start_ = std::filesystem::current_path();
    // Movies are looked for from the working directory, so a movies folder is found here just when
    // a test has made one under root_.
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    ShellRoomSlots = {};
    MuseumSlots = {};
    MuseumState.document = {};
    Controls::TearDown();
  }
  static std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
  // Each frame of a modal box: its title noted once, then the next answer.
  static void AnswerBoxes() {
    GUIWindow* box = GUIMessageBoxNow.box;
    // Kept between calls, because the poll comes round again while the same box is up; without it
    // one box would use up several answers.
    static GUIWindow* noted = nullptr;
    if (!GUIIsLive(box) || box == noted) return;
    noted = box;
    gBoxes.emplace_back(box->text ? box->text : "");
    // A box the test did not plan for gets Escape, so that it is cancelled and does not wait for
    // ever.
    if (gAnswers.empty()) {
      PushKey(1);
      return;
    }
    PushKey(gAnswers.front());
    gAnswers.erase(gAnswers.begin());
  }
  // The bar is known by its place: its picture is 42 high and sits at the bottom of the 600 lines,
  // 600 - 42 = 558. Null when there is none.
  static GUIWindow* Bar(GUIWindow* under) {
    for (GUIWindow* c : under->children)
      if (c->rect.top == 558) return c;
    return nullptr;
  }
  // The id alone is not enough, since other children may carry the same number; both the id and
  // all the style bits of 0x1202 have to match.
  static GUIWindow* Item(int32_t id) {
    for (GUIWindow* c : MuseumState.contentsPage->children)
      if (c->id == id && (c->style & 0x1202) == 0x1202) return c;
    return nullptr;
  }
  // A click on an item of the contents page, as the player makes it.
  static void ClickItem(int32_t id) {
    GUIWindow* item = Item(id);
    ASSERT_NE(item, nullptr);
    Press(item->rect.left + 5, item->rect.top + 3);
    Release(item->rect.left + 5, item->rect.top + 3);
  }
  std::filesystem::path start_;
};

TEST_F(MuseumKiosk, TheContentsPageListsTheHeadingsAndItemsOfItsFile) {
  GUIWindow* page = MuseumState.contentsPage;
  ASSERT_NE(page, nullptr);
  // An index from 0 over the four items; the section heading is not counted, while options and
  // credits are.
  EXPECT_EQ(MuseumState.lastItem, 3);
  ASSERT_EQ(MuseumState.itemFiles.size(), 4u);
  EXPECT_EQ(MuseumState.itemFiles[1], "options");
  // The heading at (50, 175) one line of font 4 high, the items under it at x 75.
  GUIWindow* heading = nullptr;
  // The page shows headings in capitals, so the file's "The Thunderbolt" is looked for in that
  // form.
  for (GUIWindow* c : page->children)
    if (c->text && std::string(c->text) == "THE THUNDERBOLT") heading = c;
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->rect.left, 50);
  EXPECT_EQ(heading->rect.top, 175);
  const int32_t h = GUIGetFontHeight(4);
  ASSERT_NE(Item(0), nullptr);
  EXPECT_EQ(Item(0)->rect.left, 75);
  EXPECT_EQ(Item(0)->rect.top, 175 + h);
  EXPECT_EQ(Item(1)->rect.top, 175 + h + GUIButtonHeight());
  // A kiosk with a test flight and a video has three buttons, Back at the right.
  GUIWindow* bar = Bar(page);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(GUIFindWindow(bar, 0), nullptr);
  EXPECT_EQ(GUIFindWindow(bar, 0)->rect.right, 750);
  EXPECT_NE(GUIFindWindow(bar, 1), nullptr);
  EXPECT_NE(GUIFindWindow(bar, 2), nullptr);
}

// The Ground Forces kiosk sets each heading after the first in a second
// column; a kiosk without a test flight or a video has Back alone.
TEST_F(MuseumKiosk, GroundForcesHeadingsAfterTheFirstStartASecondColumn) {
  // SetUp has already opened the P-47 kiosk, which has to go before another is opened.
  GUIClose();
  MuseumOpenKiosk(KioskGroundForces);
  std::vector<gdi::Rect> headings, items;
  for (GUIWindow* c : MuseumState.contentsPage->children) {
    if (c->text && (std::string(c->text) == "ARMOUR" || std::string(c->text) == "GUNS")) headings.push_back(c->rect);
    if ((c->style & 0x1202) == 0x1202) items.push_back(c->rect);
  }
  ASSERT_EQ(headings.size(), 2u);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(headings[0].left, 50);
  EXPECT_EQ(headings[0].top, 125);
  EXPECT_EQ(headings[1].left, 350);
  EXPECT_EQ(headings[1].top, 125);
  // Items stand 25 to the right of their heading in either column: 50 and 75, 350 and 375.
  EXPECT_EQ(items[1].left, 375);
  GUIWindow* bar = Bar(MuseumState.contentsPage);
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(GUIFindWindow(bar, 0), nullptr);
  EXPECT_EQ(GUIFindWindow(bar, 1), nullptr);
  EXPECT_EQ(GUIFindWindow(bar, 2), nullptr);
}

TEST_F(MuseumKiosk, TheViewerShowsTheDocumentAsItsReferencePicture) {
  ClickItem(0);
  ASSERT_NE(MuseumState.viewer, nullptr);
  ASSERT_EQ(MuseumState.document.pages.size(), 3u);
  GUIFrame();
  GUIFrame();
  // With the variable set, the screen as drawn now is saved into that folder before the
  // comparison.
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/museum_viewer.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/museum_viewer.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePicturePath("gui/museum_viewer.png");
  EXPECT_LE(DifferingPixels(dd::SurfaceRGB(FrontEndDisplay.primary), ref, 24), 80);
}

TEST_F(MuseumKiosk, ThePageTurnerTurnsOnItsLowerRightHalfOnly) {
  ClickItem(0);
  ASSERT_EQ(MuseumState.currentPage, 1);
  Press(766 + 3, 534 + 3);  // upper left on page 1: nothing before it
  EXPECT_EQ(MuseumState.currentPage, 1);
  Press(766 + 20, 534 + 20);
  EXPECT_EQ(MuseumState.currentPage, 2);
  // The same spot that did nothing on page 1 now turns back.
  Press(766 + 3, 534 + 3);
  EXPECT_EQ(MuseumState.currentPage, 1);
}

TEST_F(MuseumKiosk, ThePictureOpensItsLargeTwinAndBack) {
  ClickItem(0);
  Press(300, 150);
  bool large = false;
  for (GUIWindow* c : MuseumState.viewer->children) large |= c->skin && std::string(c->skin->name) == "p47b.bmp";
  EXPECT_TRUE(large);
  Press(300, 300);
  bool small = false;
  for (GUIWindow* c : MuseumState.viewer->children) small |= c->skin && std::string(c->skin->name) == "p47s.bmp";
  EXPECT_TRUE(small);
}

TEST_F(MuseumKiosk, TheOptionsItemOpensTheOptionsMenuAndNextBeforeCreditsOpensThem) {
  ClickItem(1);
  EXPECT_EQ(gOptionsOpened, 1);
  // The slot tells the options menu that it was opened from a page that stays, so its BACK closes
  // the menu and not the whole GUI.
  EXPECT_EQ(MuseumState.contentsPage->userSlots[1], 1u);
  ClickItem(2);
  ASSERT_NE(MuseumState.viewer, nullptr);
  // Item 2 is followed by the credits, which are no document: Next closes the viewer and puts the
  // credits picture on the contents page instead.
  GUISendMessage(Bar(MuseumState.viewer), GUIMSG_COMMAND, 1, 0);  // Next
  EXPECT_EQ(MuseumState.viewer, nullptr);
  GUIWindow* credits = nullptr;
  for (GUIWindow* c : MuseumState.contentsPage->children)
    if (c->skin && std::string(c->skin->name) == "CreditPage1.bmp") credits = c;
  ASSERT_NE(credits, nullptr);
  Press(400, 300);
  EXPECT_STREQ(credits->skin->name, "CreditPage2.bmp");
  Press(400, 300);
  EXPECT_STREQ(credits->skin->name, "CreditPage3.bmp");
  Press(400, 300);
  // The third press closes the window, so the pointer may be stale and is only asked about, not
  // followed.
  EXPECT_FALSE(GUIIsLive(credits));
}

TEST_F(MuseumKiosk, WithoutTheMoviesTheVideoAsksForTheDiscUntilCancelled) {
  // There is no movies folder, so OK looks again and asks again, while Cancel gives up with 0. Two
  // keys therefore make two boxes.
  gAnswers = {28, 1};  // OK (asked again), then Cancel
  EXPECT_EQ(KioskPlayVideo("p47.wve"), 0);
  EXPECT_EQ(gBoxes, (std::vector<std::string>{"cd required", "cd required"}));
  EXPECT_TRUE(gMovies.empty());
}

TEST_F(MuseumKiosk, DisabledMoviesAskWhetherToPlayThem) {
  std::filesystem::create_directories(root_ / "movies");
  WriteFile(root_ / "movies" / "p47.wve", {1, 2, 3});
  struct Case {
    int key;
    int played;
    int32_t disabledAfter;
  };
  // Cancel plays nothing and leaves the movies disabled. No plays this one and leaves them
  // disabled, and Yes plays it and clears the setting for good.
  for (const Case& c : {Case{1, 0, 1}, Case{57, 1, 1}, Case{28, 1, 0}}) {  // Cancel, No, Yes
    SCOPED_TRACE("answer key " + std::to_string(c.key));
    Settings.MoviesDisabled = 1;
    gBoxes.clear();
    gMovies.clear();
    gAnswers = {c.key};
    KioskPlayVideo("p47.wve");
    EXPECT_EQ(gBoxes, std::vector<std::string>{"movies disabled"});
    EXPECT_EQ(int(gMovies.size()), c.played);
    EXPECT_EQ(Settings.MoviesDisabled, c.disabledAfter);
  }
  // The count is not cleared between the cases, so it covers all three of them.
  EXPECT_EQ(gSettingsSaved, 1);  // only Yes writes the settings
}

}  // namespace
