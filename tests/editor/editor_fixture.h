// Fixture of the editor tests: the mission tables of the mission tests, a
// folder of the editor's bitmaps made here (a map image of four coloured
// quarters, icons of one colour each), the front end's display headless,
// the program's own start-up wiring (InstallProgramSlots) and the editor
// screen opened in the GUI screen mode of the mode stack, driven by mouse
// and key events pushed into the input queue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/mode_stack.h"
#include "core/text/command_line.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/menus.h"
#include "gui/gui_system.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/factory/mission_objects.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_script.h"
#include "tests/missions/mission_file_fixture.h"

namespace editortest {

using namespace guitest;

constexpr int LargeMapWidth = 472, LargeMapHeight = 304;  // the world's 236236 x 152152 at 1 px per 500 m
constexpr int SmallMapWidth = 161, SmallMapHeight = 103;

// The map image: four quarters and a grid every 50 pixels.
inline uint32_t MapColour(int x, int y) {
  if (x % 50 == 0 || y % 50 == 0) return 0x304030;
  const bool east = x * 2 >= LargeMapWidth, south = y * 2 >= LargeMapHeight;
  return east ? (south ? 0x80A070 : 0x70B0C0) : (south ? 0x60A0A0 : 0x90C090);
}

class EditorScreen : public mission_test::MissionFileTest {
 protected:
  void SetUp() override {
    MissionFileTest::SetUp();
    TearDownSession();  // the editor opens a session of its own
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    skins_ = std::filesystem::temp_directory_path() /
             ("vh_editor_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(skins_);
    std::filesystem::create_directories(skins_);
    WriteSkins();
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "*.*").c_str()), 1);
    // The program's wiring, with the input and the display headless.
    InstallProgramSlots();
    ShellServices.appActive = [] { return 1; };
    GUIDriverServices.appActive = [] { return 1; };
    GUIDriverServices.mousePosition = [](int* x, int* y) {
      *x = MouseX;
      *y = MouseY;
    };
    Boxes.clear();
    Answers.clear();
    Script.clear();
    ModalFrames = 0;
    GUIDriverServices.pollInput = Poll;
    InputHost = {[](int x, int y) { MouseX = x, MouseY = y; }, [] { Frame(); }};
    // A modal loop that the test does not end in 500 frames ends as at a quit.
    GUIDriverServices.pumpMessages = [] { return ++ModalFrames > 500 ? 1 : 0; };
    dd::ResetDrivers();
    ShellInitDirectDraw();
    GUIInit();
    // The file chooser starts in the folder the test gives it.
    RememberedMissionFolder[0] = RememberedMissionFileName[0] = 0;
    savedGameType_ = GameType;
    GameType = 3;
    MapAutoCenter = 1;
    TheModeStack.Init();
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUISkinCacheShutdown();
    ShellShutdown();
    GUIShutdown();
    GUIResetGXOps();
    dd::ResetDrivers();
    GameType = savedGameType_;
    MissionFileTest::TearDown();
    std::filesystem::remove_all(skins_);
  }

  void Bitmap(const std::string& name, int w, int h, const Colour& colour) { WriteFile(skins_ / name, Bmp(w, h, colour)); }
  void Solid(const std::string& name, int w, int h, uint32_t colour) {
    Bitmap(name, w, h, [colour](int, int) { return colour; });
  }

  void WriteSkins() {
    Bitmap("LargeMap.BMP", LargeMapWidth, LargeMapHeight, MapColour);
    Bitmap("SmallMap.bmp", SmallMapWidth, SmallMapHeight, [](int x, int y) {
      return MapColour(x * LargeMapWidth / SmallMapWidth, y * LargeMapHeight / SmallMapHeight);
    });
    Solid("hdrMISN.bmp", 800, 38, 0x202830);
    Solid("missionpane.BMP", 226, 562, 0x405060);
    Solid("MapTop.bmp", 574, 8, 0x101010);
    Solid("MapBtm.bmp", 574, 8, 0x101010);
    Solid("MapZoom.bmp", 58, 78, 0x607080);
    Solid("MapScroll.bmp", 73, 78, 0x708090);
    Solid("FlyMission.bmp", 46, 78, 0x2020A0);
    // The notebook's page paper, its cover while nothing is selected, and
    // the faces of its tabs.
    Solid("Notebook.bmp", 300, 420, 0xA8CCD8);
    Solid("NotePadCover.bmp", 300, 420, 0x38546E);
    Bitmap("TABBUTTONS.BMP", 80, 22, [](int x, int) { return x < 40 ? 0x203A2Au : 0x38546Eu; });
    WriteFile(skins_ / "TABBUTTONS.RGN", Rgn({{"DTAB", 0, 0, 40, 22}, {"UTAB", 40, 0, 80, 22}}));
    // Every icon bitmap: 12 x 12, the marked form lighter.
    for (int i = 0; i < 120; ++i)
      Solid(MapIconSkinName(i), 12, 12, (i % 2 ? 0x60F0F0u : 0x2080E0u) + uint32_t(i) * 0x10000u);
    for (int i = 0; i < 38; ++i) Solid(WaySetStartSkinName(i), 12, 12, i % 2 ? 0xF0F060u : 0xC0C000u);
    // The frames of the dialogs, lists and edits, the two button faces and
    // the scroll bar: cells of one colour each, side by side.
    std::vector<std::pair<std::string, int>> cells;
    const char* frameNames[4][9] = {{"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
                                    {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"},
                                    {"LEF2", "RGT2", "TOP2", "BTM2", "TL2", "TR2", "BL2", "BR2", "FIL2"},
                                    {"LEF3", "RGT3", "TOP3", "BTM3", "TL3", "TR3", "BL3", "BR3", "FIL3"}};
    for (auto& row : frameNames)
      for (const char* n : row) cells.push_back({n, 8});
    for (const char* n : {"HIGH", "LOW", "LOW3"}) cells.push_back({n, 8});
    for (const char* n : {"ARW1", "ARW2"}) cells.push_back({n, 16});
    for (const char* f : {"listbox.BMP", "listbutton.BMP", "EDITCTRL.BMP", "textsinglelin.BMP", "dialog.BMP"})
      CellSkin(f, cells);
    for (const char* f : {"ButBlk.bmp", "ButRed.bmp"}) CellSkin(f, {{"NORM", 40}, {"SEL", 40}, {"DIS", 40}});
    std::vector<std::pair<std::string, int>> scroll;
    for (const char* n : {"V1U", "V1D", "V2U", "V2D", "H1U", "H1D", "H2U", "H2D", "TMB", "DARK", "LGHT", "DRK3", "LGT3",
                          "V1U3", "V1D3", "V2U3", "V2D3", "H1U3", "H1D3", "H2U3", "H2D3", "TMB3"})
      scroll.push_back({n, 16});
    CellSkin("SCROLL.BMP", scroll);
    // A mounted mission without flights, named as a test's own file.
    std::ofstream(skins_ / "same.mis") << ".Mission\t\t0.1\n\n.Visibility  1\n.EndMission\n";
  }

  // A bitmap of square cells, one region each, with its ".RGN".
  void CellSkin(const std::string& file, const std::vector<std::pair<std::string, int>>& cells) {
    int width = 0, height = 1;
    for (const auto& c : cells) {
      width += c.second;
      height = std::max(height, c.second);
    }
    std::vector<RegionRecord> regions;
    int x = 0;
    for (const auto& c : cells) {
      regions.push_back({c.first.c_str(), x, 0, x + c.second, c.second});
      x += c.second;
    }
    WriteFile(skins_ / file, Bmp(width, height, [](int px, int py) { return 0x506070u + uint32_t((px / 8 + py / 8) % 2) * 0x202020u; }));
    const size_t dot = file.find_last_of('.');
    WriteFile(skins_ / (file.substr(0, dot) + ".RGN"), Rgn(regions));
  }

  // Opens the editor as the shell does: the screen mode on the mode stack
  // and the screen opened, its first frame run.
  void OpenEditor() {
    TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0);
    ASSERT_EQ(GUIOpen(MissionEditorProc, 0), 1);
    Frame();
    ASSERT_NE(EditorLargeMap, nullptr);
  }
  static void Frame() { TheModeStack.RunTop(); }
  static gdi::Point Centre(const GUIWindow* w) {
    return {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2};
  }
  // Chooses a menu path with the mouse: the bar item, then each cascade,
  // then the leaf, as a player drags through the menus.
  void Choose(std::vector<int32_t> ids) {
    ASSERT_NE(EditorMenuBar, nullptr);
    GUIMenu* menu = EditorMenuBar;
    GUIWindow* item = nullptr;
    for (size_t i = 0; i < ids.size(); ++i) {
      item = nullptr;
      for (GUIWindow* w : menu->items)
        if (GUIIsLive(w) && w->id == ids[i]) item = w;
      ASSERT_NE(item, nullptr) << "menu item " << ids[i];
      const gdi::Point c = Centre(item);
      if (i == 0) {
        Down(c.x, c.y);
      } else {
        Move(c.x, c.y);
      }
      if (i + 1 < ids.size()) {
        auto* cascade = dynamic_cast<GUICascadeItem*>(item);
        ASSERT_NE(cascade, nullptr);
        menu = cascade->subMenu;
      }
    }
    const gdi::Point c = Centre(item);
    Up(c.x, c.y);
  }
  // A click on the large map at a point of its client area.
  void ClickMap(int x, int y) { Click(EditorLargeMap->rect.left + x, EditorLargeMap->rect.top + y); }

  // Each frame of a modal loop: a new message box is written down ("title:
  // text") and answered with the key the test queued (Enter, the first
  // button, by default); otherwise the test's script runs one step.
  static void Poll() {
    GUIWindow* box = GUIMessageBoxNow.box;
    if (GUIIsLive(box) && box != noted_) {
      noted_ = box;
      GUIWindow* label = GUIFindWindow(box, 0);
      Boxes.push_back(std::string(box->text ? box->text : "") + ": " + (label && label->text ? label->text : ""));
      const int key = Answers.empty() ? 28 : Answers.front();
      if (!Answers.empty()) Answers.erase(Answers.begin());
      PushKey(key, 0, true);
      PushKey(key, 0, false);
      return;
    }
    if (!Script.empty()) {
      auto step = Script.front();
      Script.erase(Script.begin());
      step();
    }
  }
  static inline std::vector<std::string> Boxes;
  static inline std::vector<int> Answers;  // scan codes: 28 Enter (button 1), 1 Escape (the last)
  static inline std::vector<std::function<void()>> Script;
  static inline int ModalFrames = 0;
  static inline GUIWindow* noted_ = nullptr;
  static inline int MouseX = 0, MouseY = 0;

  std::filesystem::path skins_;
  int32_t savedGameType_ = 0;
};

}  // namespace editortest
