// Fixtures of the missions' screen tests: the front end's display headless
// with skins of our own for every skin the screens name (nine-part frames in
// plain colours, buttons in the colour of their name), a folder that is the
// current folder of the test (its data/missions and data/campaigns are the
// program's), input pushed through the toolkit's driver one frame at a
// time, and a dump of the window tree.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/command_line.h"
#include "editor/editor_screen.h"
#include "missions/session/session.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_box.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/missions/mission_screens.h"
#include "platform/ddraw/surface_ops.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_script.h"

namespace screentest {

using namespace guitest;
namespace fs = std::filesystem;

// A frame of 3 x 3 cells: corners and edges darker than the fill.
inline Colour FrameOf(uint32_t edge, uint32_t fill, int cell) {
  return [=](int x, int y) {
    const int cx = (x / cell) % 3, cy = y / cell;
    return cx == 1 && cy == 1 ? fill : edge;
  };
}

// Frame rows 0..2 side by side (three frames of 3 x 3 cells) and extra
// cells after them, each `cell` pixels.
inline std::vector<RegionRecord> FrameRows(int cell, int rows) {
  static const char* names[3][9] = {{"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
                                    {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"},
                                    {"LEF2", "RGT2", "TOP2", "BTM2", "TL2", "TR2", "BL2", "BR2", "FIL2"}};
  const int cx[9] = {0, 2, 1, 1, 0, 2, 0, 2, 1}, cy[9] = {1, 1, 0, 2, 0, 0, 2, 2, 1};
  std::vector<RegionRecord> r;
  for (int row = 0; row < rows; ++row)
    for (int i = 0; i < 9; ++i)
      r.push_back({names[row][i], 3 * cell * row + cx[i] * cell, cy[i] * cell, 3 * cell * row + cx[i] * cell + cell,
                   cy[i] * cell + cell});
  return r;
}

// The GUI clock the tests move, and input pushed one frame at a time.
inline uint32_t Now = 1000;
inline int PointerX = 0, PointerY = 0;  // where the mouse is
// One frame after the clock moved on.
inline void Frame() {
  Now += 67;
  GUIFrame();
}
// The screens' input: the mouse at PointerX, PointerY and their frames, in
// every program that includes this fixture.
inline const InputHostRecord ScreenInput = {[](int x, int y) { PointerX = x, PointerY = y; }, Frame};
inline const bool ScreenInputInUse = (InputHost = ScreenInput, true);
// Clicks the middle of a window.
inline void ClickOn(const GUIWindow* w) {
  ASSERT_NE(w, nullptr);
  Click((w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2);
}
// A single or campaign mission chosen on its screen opens on the briefing
// map (the mission editor's screen) with the mission loaded, in a GUI
// screen's mode; its FLY starts the flight.
inline void ExpectBriefingMap() {
  ASSERT_TRUE(GUIIsOpen) << "the briefing map";
  ASSERT_NE(GUIGetRootWindow(), nullptr);
  EXPECT_EQ(GUIGetRootWindow()->proc, MissionEditorProc);
  EXPECT_EQ(MissionLoaded, 1);
  EXPECT_NE(EditorFlyButton, nullptr);
}
// Clicks row `row` of a list box.
inline void ClickRow(GUIWindow* list, int row) {
  ASSERT_NE(list, nullptr);
  const GUIListBoxState* s = GUIListBoxStateOf(list);
  Click(list->rect.left + s->innerRect.left + 10, list->rect.top + s->innerRect.top + s->rowHeight * row + s->rowHeight / 2);
}
// Opens a drop list and releases on item `index` of its pop-up.
inline void Choose(GUIWindow* list, int index) {
  ASSERT_NE(list, nullptr);
  Down(list->rect.right - 3, (list->rect.top + list->rect.bottom) / 2);
  GUIDropListState* s = GUIDropListStateOf(list);
  ASSERT_TRUE(s && s->popup) << "the pop-up did not open";
  auto* p = reinterpret_cast<GUIDropListPopupState*>(s->popup->userSlots[0]);
  const int x = (s->popup->rect.left + s->popup->rect.right) / 2;
  const int y = s->popup->rect.top + p->marginY + p->rowHeight * index + p->rowHeight / 2;
  Move(x, y);
  Up(x, y);
}

// The top-left part of the front buffer against a reference picture.
inline int DifferingFromReference(const std::string& name, int width, int height) {
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsSystemMemory;
  d.width = width;
  d.height = height;
  dd::Surface* crop = nullptr;
  if (FrontEndDisplay.display->CreateSurface(d, &crop) != dd::ResultOk) return -1;
  const dd::Rect area{0, 0, width, height};
  dd::BltFast(crop, 0, 0, FrontEndDisplay.primary, &area, dd::BltFastWait);
  const std::vector<uint8_t> rgb = dd::SurfaceRGB(crop);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) dd::WriteSurfacePng(crop, std::string(out) + "/" + name);
  crop->Release();
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/missions/" + name, &w, &h);
  if (w != width || h != height) return width * height;
  return DifferingPixels(rgb, ref, 8);
}

// The whole screen, the mouse out of the way, after two frames, against
// its reviewed reference picture.
inline void Shot(const char* name) {
  PointerX = 790, PointerY = 590;
  Frame();
  Frame();
  EXPECT_LE(DifferingFromReference(name, 800, 600), 200) << name;
}

// Every skin the screens and their controls name, written into a folder.
inline void WriteScreenSkins(const fs::path& dir) {
  auto File = [&](const std::string& name, const std::vector<uint8_t>& data) { WriteFile(dir / name, data); };
  auto frame = [&](const std::string& name, uint32_t edge, uint32_t fill, int cell, int rows) {
    File(name, Bmp(9 * cell, 3 * cell, FrameOf(edge, fill, cell)));
    File(name.substr(0, name.find('.')) + ".RGN", Rgn(FrameRows(cell, rows)));
  };
  frame("DialogA.bmp", 0x283848, 0x5A6E80, 8, 1);
  frame("DialogB.bmp", 0x304030, 0x8A9A7A, 8, 1);
  frame("TextMultiLin.bmp", 0x505050, 0xE8E8E0, 4, 2);
  frame("DISLong.bmp", 0x404040, 0xF0F0E8, 8, 1);
  frame("HdrDebrief.bmp", 0x202838, 0x405070, 8, 1);
  // Lists: frame row 1 (and 2 for the pop-up) with the highlight cells.
  auto list = [&](const std::string& name, bool arrows) {
    std::vector<RegionRecord> r = FrameRows(4, 3);
    r.push_back({"HIGH", 36, 0, 40, 4});
    r.push_back({"LOW", 36, 4, 40, 8});
    if (arrows) {
      r.push_back({"ARW1", 40, 0, 52, 12});
      r.push_back({"ARW2", 52, 0, 64, 12});
    }
    File(name, Bmp(64, 12, [](int x, int y) {
           if (x >= 40) return x < 52 ? 0x606060u : 0x303030u;
           if (x >= 36) return y < 4 ? 0x80C0F0u : 0xE8ECEEu;
           return FrameOf(0x404040, 0xE8ECEE, 4)(x, y);
         }));
    File(name.substr(0, name.find('.')) + ".RGN", Rgn(r));
  };
  list("listbox.BMP", false);
  list("listbutton.BMP", true);
  // Buttons in the colour of their skin.
  auto button = [&](const std::string& name, uint32_t colour) {
    File(name, Bmp(40, 20, [=](int x, int y) { return x % 20 < 2 || y < 2 || y > 17 ? 0x101010u : colour; }));
    File(name.substr(0, name.find('.')) + ".RGN", Rgn({{"NORM", 0, 0, 20, 20}, {"SEL", 20, 0, 40, 20}}));
  };
  button("ButBlk.bmp", 0x303030);
  button("ButRed.bmp", 0x2020B0);
  button("ButGrn.bmp", 0x20A030);
  button("ButBlu.bmp", 0xB04020);
  button("tog2pos.bmp", 0x808080);
  File("KioskMission.bmp", Bmp(8, 8, [](int, int) { return 0x302010u; }));
}

// Mounts a folder of resources (its files found by name).
inline void MountFolder(const fs::path& dir) {
  std::string pattern = "C:" + dir.string() + "/*.*";
  for (char& c : pattern)
    if (c == '/') c = '\\';
  MountResources(pattern.c_str());
}

class ScreenTest : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    keptGameType = GameType;
    before = fs::current_path();
    fs::create_directories(root_ / "data" / "missions");
    fs::create_directories(root_ / "data" / "campaigns");
    fs::create_directory_symlink(root_ / "data" / "missions", root_ / "missions");
    fs::create_directory_symlink(root_ / "data" / "campaigns", root_ / "campaigns");
    fs::current_path(root_);
    MissionScreenShell = {};
    Now = 1000;
    GUIClock = [] { return Now; };
    PointerX = PointerY = 0;
    InputHost = ScreenInput;
    GUIDriverServices.mousePosition = [](int* x, int* y) {
      *x = PointerX;
      *y = PointerY;
    };
    Answers.clear();
    ModalFrames = 0;
    Boxes.clear();
    AnswerBoxes();
    Skins();
  }
  // The keys of a message box, one a frame while it is open; a box left
  // unanswered ends when the program "quits" after 400 frames. Installed
  // again after the program's wiring, which fills the same two slots.
  static void AnswerBoxes() {
    GUIDriverServices.pollInput = [] {
      GUIWindow* box = GUIMessageBoxNow.box;
      if (!GUIIsLive(box)) return;
      if (GUIWindow* label = GUIFindWindow(box, 0); label && label->text && (Boxes.empty() || Boxes.back() != label->text))
        Boxes.emplace_back(label->text);
      if (Answers.empty()) return;
      PushKey(Answers.front(), 0, true);
      PushKey(Answers.front(), 0, false);
      Answers.erase(Answers.begin());
    };
    GUIDriverServices.pumpMessages = [] { return GUIIsLive(GUIMessageBoxNow.box) && ++ModalFrames > 400 ? 1 : 0; };
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    MissionScreenShell = {};
    GameType = keptGameType;
    fs::current_path(before);
    std::error_code ec;
    for (const auto& f : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    FrontEnd::TearDown();
  }
  void Skins() { WriteScreenSkins(root_); }
  void Start() {
    Mount();
    StartDisplay();
  }
  // A mission file in the missions folder.
  void WriteMission(const std::string& name, const std::string& summary) {
    std::ofstream out(root_ / "data" / "missions" / name);
    out << ".Mission 0.1\n\n";
    if (!summary.empty()) out << ".MissionSummary\n" << summary << "\n.EndMissionSummary\n";
    out << ".EndMission\n";
  }
  // The game folder's campaigns in the campaigns folder.
  void CopyCampaigns() {
    fs::copy(fs::path(VARNHOLD_GAME_DIR) / "data" / "campaigns", root_ / "data" / "campaigns",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  static GUIWindow* Find(int32_t id) { return GUIFindWindow(GUIGetRootWindow(), id); }
  static std::string TextOf(const GUIWindow* w) { return w && w->text ? w->text : ""; }
  static int32_t Selected(GUIWindow* list) { return GUISendMessage(list, GUIMSG_GETSEL, 0, 0); }
  // The selected item's text ("" without a selection) and the data values.
  static std::string Text(GUIWindow* list) {
    GUIListItem item{};
    const int32_t sel = Selected(list);
    if (sel < 0) return "";
    GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(sel), reinterpret_cast<uintptr_t>(&item));
    return item.text;
  }
  static std::vector<int32_t> Data(GUIWindow* list) {
    std::vector<int32_t> out;
    const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      out.push_back(item.data1);
    }
    return out;
  }
  static std::vector<std::string> Items(GUIWindow* list) {
    std::vector<std::string> out;
    const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      out.emplace_back(item.text);
    }
    return out;
  }
  // The window tree below a window: one line a window, indented by depth,
  // with its id, its rectangle in its parent, its text and its skin; hidden
  // and disabled windows marked.
  static std::string Dump(const GUIWindow* w, int depth = 0) {
    std::string out;
    for (const GUIWindow* c : w->children) {
      gdi::Rect r{};
      GUIGetWindowRectInParent(c, &r);
      char line[512];
      std::snprintf(line, sizeof line, "%*s%d (%d,%d,%d,%d)", depth * 2, "", c->id, r.left, r.top, r.right, r.bottom);
      out += line;
      if (c->text && c->text[0] && c->text[0] != ' ' && std::strlen(c->text) < 40) out += std::string(" \"") + c->text + "\"";
      if (c->skin) out += std::string(" ") + c->skin->name;
      if (c->state & GUISTATE_HIDDEN) out += " hidden";
      if (c->state & GUISTATE_DISABLED) out += " disabled";
      out += "\n";
      out += Dump(c, depth + 1);
    }
    return out;
  }
  // Scan codes of a word typed in lower case.
  static std::vector<int> Typed(const std::string& word) {
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int starts[] = {2, 16, 30, 44};
    std::vector<int> out;
    for (char c : word)
      for (int r = 0; r < 4; ++r)
        if (const char* at = std::strchr(rows[r], c)) out.push_back(starts[r] + int(at - rows[r]));
    return out;
  }
  static inline std::vector<int> Answers;
  static inline std::vector<std::string> Boxes;  // the texts of the message boxes shown
  static inline int ModalFrames = 0;
  fs::path before;
  int32_t keptGameType = 0;
};

}  // namespace screentest
