// The mission editor in the program's own window on an X server of our own
// (Xvfb), opened as the shell's mission builder opens it, over the
// generated game folder, and driven by a real pointer (xdotool): a
// structure chosen by dragging through the create menu is put on the map, its unit page turns it, the zoom button and
// the small map move the large map. The window, read back from the X server, is compared
// with a reviewed reference picture of our own, tests/data/editor/
// xvfb_editor_unit.png (VARNHOLD_WRITE_REFERENCES=<folder> writes it anew).
// Every wait is on the program's state, with a generous deadline.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/world/entity.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "editor/notebook_window.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/menus.h"
#include "gui/controls/zoom_view.h"
#include "gui/rooms/shell_navigation.h"
#include "gx/GXContext.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/win/window.h"
#include "tests/app/shell_session.h"
#include "tests/gui/x_session.h"
#include "tests/support/game_folder.h"
// Last: the X headers.
#include "tests/gui/x_capture.h"

namespace {

using namespace shelltest;

constexpr const char* kTitle = "Varnhold editor under X";

class EditorUnderX : public ShellSession {
 public:
  void SetUp() override {
    ASSERT_TRUE(guitest::UseXServer(x_, "800x600x24")) << "Xvfb did not start";
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(MainWindow, nullptr);
    ASSERT_TRUE(guitest::EnterWindow(kTitle, LoopPass));
    savedGameType_ = GameType;
  }
  void TearDown() override {
    ShellShutdown();
    WinShutdownVideo();
    MainWindow = nullptr;
    ShellSession::TearDown();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameType = savedGameType_;
  }
  // The whole generated game folder (the editor reads the tables and the
  // models too), and the program's window over the whole screen.
  void MountRooms() override {
    SetSettingsDefaults();
    GXRegisterOpenGL();
    GXRegisterGlide();
    GXRegisterD3D();
    GXResetDeviceTable();
    ASSERT_GE(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 1);
    std::filesystem::create_directory_symlink(std::filesystem::path(VARNHOLD_GAME_DIR) / "UI", root_ / "UI");
    ASSERT_EQ(WinRegisterClass("VRNClass", MainWindowProc), 1);
    MainWindow = WinCreateWindow("VRNClass", kTitle);
    ASSERT_NE(MainWindow, nullptr);
    WinShowWindow(MainWindow, 1);
  }
  static void LoopPass() {
    PumpMessages(nullptr);
    UpdateInput();
    TheModeStack.RunTop();
  }
  static bool PassUntil(const std::function<bool()>& done) { return guitest::PassUntil(done, LoopPass); }
  static int Xdo(const std::vector<std::string>& commands) { return guitest::Xdo(kTitle, commands); }
  static bool MoveTo(int x, int y) {
    if (Xdo(guitest::MoveTo(x, y)) != 0) return false;
    return PassUntil([=] { return Mouse.x == x && Mouse.y == y; });
  }
  static bool ClickAt(int x, int y) {
    std::vector<std::string> commands = guitest::MoveTo(x, y);
    commands.insert(commands.end(), {"click", "1"});
    if (Xdo(commands) != 0) return false;
    return PassUntil([=] { return Mouse.x == x && Mouse.y == y && Mouse.buttons[0] == 0; });
  }
  static gdi::Point Centre(const GUIWindow* w) { return {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2}; }
  static bool Button(const char* action) { return Xdo({action, "1"}) == 0; }
  // A menu path chosen with the pointer, as a designer drags through the
  // menus: pressed on the bar's title, moved onto each cascade as its menu
  // opens, released on the last item. The cursor takes a move's two axes
  // one after the other, so each move goes along one axis at a time, the
  // way that stays on the open menus: down from the bar, across into a
  // sub-menu, then down to the item.
  static void DragThroughMenus(const std::vector<int32_t>& ids) {
    GUIMenu* menu = EditorMenuBar;
    ASSERT_NE(menu, nullptr);
    gdi::Point at{};
    for (size_t i = 0; i < ids.size(); ++i) {
      GUIWindow* item = nullptr;
      for (GUIWindow* w : menu->items)
        if (GUIIsLive(w) && w->id == ids[i]) item = w;
      ASSERT_NE(item, nullptr) << "menu item " << ids[i];
      const gdi::Point c = Centre(item);
      if (i == 1) ASSERT_TRUE(MoveTo(at.x, c.y)) << ids[i];
      if (i > 1) ASSERT_TRUE(MoveTo(c.x, at.y)) << ids[i];
      ASSERT_TRUE(MoveTo(c.x, c.y)) << ids[i];
      at = c;
      if (i == 0) ASSERT_TRUE(Button("mousedown"));
      if (i + 1 == ids.size()) break;
      auto* cascade = dynamic_cast<GUICascadeItem*>(item);
      ASSERT_NE(cascade, nullptr) << ids[i];
      GUIMenu* sub = cascade->subMenu;
      ASSERT_TRUE(PassUntil([sub] { return GUIIsLive(sub) && !(sub->state & GUISTATE_HIDDEN); })) << "menu " << ids[i];
      menu = sub;
    }
    ASSERT_TRUE(Button("mouseup"));
  }
  // Chooses the row `text` of a list field of the notebook: pressed on its
  // arrow, dragged to the row, released.
  static void ChooseRowWithPointer(int32_t field, const char* text) {
    GUIWindow* list = NotebookFieldControl(field);
    ASSERT_NE(list, nullptr) << field;
    const int x = list->rect.right - 4, y = Centre(list).y;
    std::vector<std::string> down = guitest::MoveTo(x, y);
    down.insert(down.end(), {"mousedown", "1"});
    ASSERT_EQ(Xdo(down), 0);
    GUIDropListState* st = GUIDropListStateOf(list);
    ASSERT_TRUE(PassUntil([st] { return st && GUIIsLive(st->popup); })) << "the list opens";
    const int32_t n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
    int32_t row = -1;
    for (int32_t i = 0; i < n && row < 0; ++i) {
      GUIListItem item{};
      GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
      if (std::string(item.text) == text) row = i;
    }
    ASSERT_GE(row, 0) << text;
    const gdi::Rect p = st->popup->rect;
    const int rowHeight = (p.Height() - 4) / n;
    const int ry = p.top + 2 + row * rowHeight + rowHeight / 2;
    ASSERT_TRUE(MoveTo((p.left + p.right) / 2, ry));
    std::vector<std::string> up = guitest::MoveTo((p.left + p.right) / 2, ry);
    up.insert(up.end(), {"mouseup", "1"});
    ASSERT_EQ(Xdo(up), 0);
    // The choice rebuilds the page (the list with it): the new page shows it.
    const std::string wanted = text;
    ASSERT_TRUE(PassUntil([field, wanted] {
      const NotebookPageValues v = NotebookReadPage();
      const NotebookFieldValue* f = v.Find(field);
      return f && wanted == f->text;
    })) << "the page shows " << text;
  }
  static void ExpectWindow(const std::string& name) {
    ASSERT_TRUE(MoveTo(795, 595));
    LoopPass();
    LoopPass();
    int w = 0, h = 0;
    const std::vector<uint8_t> shown = guitest::CaptureXWindow(WinNativeWindow(MainWindow), &w, &h);
    if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
      dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/" + name);
    guitest::ExpectLikeReference(shown, w, h, "editor/" + name, 24, 200);
  }

  guitest::XServer x_;
  int32_t savedGameType_ = 0;
};

TEST_F(EditorUnderX, AStructureIsPlacedAndTurnedAndTheMapButtonsMoveTheMap) {
  ShellOpenMissionEditor();
  ASSERT_TRUE(PassUntil([] { return GUIIsOpen && EditorLargeMap && EditorMenuBar && EditorNotebook; }));
  LoopPass();  // the screen's after-open adjustment
  // Create, structures, axis military, Tent 2 with the pointer, then the
  // map clicked where the tent goes.
  ASSERT_NO_FATAL_FAILURE(DragThroughMenus({MenuCreate, MenuCreateStructures, 8485, 0x2054}));
  ASSERT_TRUE(PassUntil([] { return EditorPlacementTool.active && EditorPlacementTool.typeCode == 0x2054; }))
      << "the placing tool is armed";
  const int objects = ObjectIconCount;
  ASSERT_TRUE(ClickAt(EditorLargeMap->rect.left + 300, EditorLargeMap->rect.top + 260));
  ASSERT_TRUE(PassUntil([objects] { return ObjectIconCount == objects + 1; }));
  SimEntity* tent = ObjectIconTable[ObjectIconCount - 1].object;
  ASSERT_TRUE(PassUntil([tent] { return NotebookState.selected == tent; }));
  ASSERT_NO_FATAL_FAILURE(ChooseRowWithPointer(149, "SW"));
  EXPECT_NEAR(tent->yaw, 5 * 3.14159f / 4, 1e-5);
  ExpectWindow("xvfb_editor_unit.png");

  // The zoom button's upper half zooms in; the small map moves the view.
  const int32_t zoom = EditorLargeMap->zoom;
  const gdi::Rect& in = EditorZoomSelector->zones.at(0);
  ASSERT_TRUE(ClickAt(EditorZoomSelector->rect.left + EditorZoomSelector->faceRect.left + (in.left + in.right) / 2,
                      EditorZoomSelector->rect.top + EditorZoomSelector->faceRect.top + (in.top + in.bottom) / 2));
  ASSERT_TRUE(PassUntil([zoom] { return EditorLargeMap->zoom == zoom + 1; }));
  const gdi::Rect view = EditorLargeMap->viewRect;
  ASSERT_TRUE(ClickAt(EditorSmallMap->rect.left + 10, EditorSmallMap->rect.top + 10));
  ASSERT_TRUE(PassUntil([view] { return EditorLargeMap->viewRect.left < view.left; }));
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/xvfb_editor_zoomed.png");
}

}  // namespace
