// The shell in the program's own window on an X server of our own (Xvfb),
// driven by a real pointer and keyboard: xdotool clicks the shortcut
// button and the shortcut screen's entries, the options menu's entries and
// a museum document, and presses Escape; the program's main-loop passes
// (its window messages, its input update, the top mode) take the events.
// Each screen the window then shows, read back from the X server, is
// compared with a reviewed reference picture of our own in tests/data/gui/
// (xvfb_*.png):
// the war room, a museum kiosk's contents and a document, the options menu
// and its five screens.
// Every wait is on the program's state, with a generous deadline.
// VARNHOLD_WRITE_REFERENCES=<folder> writes the pictures anew.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "gui/options/options.h"
#include "gx/GXContext.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "gui/rooms/museum_kiosk.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/win/window.h"
#include "tests/app/shell_session.h"
#include "tests/gui/x_session.h"
#include "tests/support/game_folder.h"
// Last: the X headers.
#include "tests/gui/x_capture.h"

namespace {

using namespace shelltest;

constexpr const char* kTitle = "Varnhold shell under X";

class ShellUnderX : public ShellSession {
 public:
  void SetUp() override {
    ASSERT_TRUE(guitest::UseXServer(x_, "800x600x24")) << "Xvfb did not start";
    ShellSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(MainWindow, nullptr);
    ASSERT_TRUE(guitest::EnterWindow(kTitle, LoopPass));
    ASSERT_TRUE(PassUntil([this] { return State() == ShellRoomInfo; }));
  }
  // The window goes before the server it lives on.
  void TearDown() override {
    ShellShutdown();
    WinShutdownVideo();
    MainWindow = nullptr;
    ShellSession::TearDown();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  // The sample game folder's rooms and skins, and the program's window
  // over the whole (800 x 600) screen, as the program makes it.
  void MountRooms() override {
    // The settings of a first start, and the program's three 3D back ends
    // for the 3D set-up's list.
    SetSettingsDefaults();
    GXRegisterOpenGL();
    GXRegisterGlide();
    GXRegisterD3D();
    GXResetDeviceTable();
    ASSERT_GE(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "ui.sqi").c_str()), 1);
    std::filesystem::create_directory_symlink(std::filesystem::path(VARNHOLD_GAME_DIR) / "UI", root_ / "UI");
    ASSERT_EQ(WinRegisterClass("VRNClass", MainWindowProc), 1);
    MainWindow = WinCreateWindow("VRNClass", kTitle);
    ASSERT_NE(MainWindow, nullptr);
    ASSERT_EQ(WinWindowWidth(MainWindow), 800);
    WinShowWindow(MainWindow, 1);
  }
  // One pass of the program's main loop: the window messages, the input
  // update, the top mode.
  static void LoopPass() {
    PumpMessages(nullptr);
    UpdateInput();
    TheModeStack.RunTop();
  }
  static bool PassUntil(const std::function<bool()>& done) { return guitest::PassUntil(done, LoopPass); }
  static int Xdo(const std::vector<std::string>& commands) { return guitest::Xdo(kTitle, commands); }
  // A left click at a point of the window, then passes until the program
  // has seen the pointer there and the button up again.
  static bool ClickAt(int x, int y) {
    std::vector<std::string> commands = guitest::MoveTo(x, y);
    commands.insert(commands.end(), {"click", "1"});
    if (Xdo(commands) != 0) return false;
    return PassUntil([=] { return Mouse.x == x && Mouse.y == y && Mouse.buttons[0] == 0; });
  }
  static bool Press(const char* key) { return Xdo({"key", "--window", "%1", key}) == 0; }
  // The pointer out of the way, so no hover colours the picture.
  static bool Park() {
    if (Xdo(guitest::MoveTo(795, 595)) != 0) return false;
    return PassUntil([] { return Mouse.x == 795 && Mouse.y == 595; });
  }
  // The first window of the open screen with the id (depth first).
  static GUIWindow* WithId(int32_t id, GUIWindow* under = nullptr) {
    GUIWindow* w = under ? under : GUIGetRootWindow();
    if (!w) return nullptr;
    for (GUIWindow* c : w->children) {
      if (c->id == id) return c;
      if (GUIWindow* inner = WithId(id, c)) return inner;
    }
    return nullptr;
  }
  // The most items a list below `w` holds.
  static int32_t MostItems(GUIWindow* w) {
    int32_t most = 0;
    if (!w) return most;
    for (GUIWindow* c : w->children)
      most = std::max({most, int32_t(GUISendMessage(c, GUIMSG_GETCOUNT, 0, 0)), MostItems(c)});
    return most;
  }
  static bool ClickWindow(GUIWindow* w) {
    return w && ClickAt((w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2);
  }
  // The shortcut button, then an entry of the shortcut screen.
  void Shortcut(int32_t entry) {
    ASSERT_TRUE(ClickAt(20, 20));
    ASSERT_TRUE(PassUntil([] { return WindowWithProc(ShellShortcutPanelProc) != nullptr; }));
    GUIWindow* panel = WindowWithProc(ShellShortcutPanelProc);
    ASSERT_TRUE(ClickWindow(WithId(entry, panel))) << "entry " << entry;
  }
  // What the X server shows in the window, against the reference picture.
  static void ExpectWindow(const std::string& name) {
    ASSERT_TRUE(Park());
    LoopPass();
    LoopPass();
    int w = 0, h = 0;
    const std::vector<uint8_t> shown = guitest::CaptureXWindow(WinNativeWindow(MainWindow), &w, &h);
    if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
      dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/" + name);
    guitest::ExpectLikeReference(shown, w, h, "gui/" + name, 24, 200);
  }

  guitest::XServer x_;
};

TEST_F(ShellUnderX, TheWarRoomsSingleMissionScreen) {
  ASSERT_NO_FATAL_FAILURE(Shortcut(12));
  ASSERT_TRUE(PassUntil([] { return GUIIsOpen && GUIGetRootWindow() && GUIGetRootWindow()->proc == WarRoomProc; }));
  EXPECT_EQ(GameType, 1);
  ExpectWindow("xvfb_war_room.png");
}

TEST_F(ShellUnderX, AMuseumDocument) {
  ASSERT_NO_FATAL_FAILURE(Shortcut(7));  // the air forces' kiosk
  ASSERT_TRUE(PassUntil([] { return MuseumState.contentsPage != nullptr; }));
  // The contents: the section headings stand on the page, not on bars.
  ExpectWindow("xvfb_museum_contents.png");
  GUIWindow* item = nullptr;
  for (GUIWindow* c : MuseumState.contentsPage->children)
    if (c->id == 0 && (c->style & 0x1202) == 0x1202) item = c;
  ASSERT_NE(item, nullptr) << "the first document of the contents";
  ASSERT_TRUE(ClickAt(item->rect.left + 5, item->rect.top + 3));
  ASSERT_TRUE(PassUntil([] { return MuseumState.viewer != nullptr && GUIIsLive(MuseumState.viewer); }));
  EXPECT_EQ(MuseumState.currentPage, 1);
  ExpectWindow("xvfb_museum_document.png");
}

TEST_F(ShellUnderX, TheOptionsMenuAndEachOptionScreen) {
  ASSERT_NO_FATAL_FAILURE(Shortcut(200));
  ASSERT_TRUE(PassUntil([] { return WithId(114) != nullptr; }));
  ExpectWindow("xvfb_options_menu.png");
  struct Screen {
    int32_t entry, dialog;
    const char* picture;
  };
  for (const Screen& s : {Screen{110, 51, "xvfb_3d_setup.png"}, Screen{111, 52, "xvfb_3d_options.png"},
                          Screen{113, 54, "xvfb_gameplay.png"}, Screen{112, 53, "xvfb_sound.png"},
                          Screen{114, 55, "xvfb_controllers.png"}}) {
    SCOPED_TRACE(s.picture);
    ASSERT_TRUE(ClickWindow(WithId(s.entry)));
    ASSERT_TRUE(PassUntil([&] { return WithId(s.dialog) != nullptr; }));
    if (s.dialog == 51) {
      // The 3D set-up lists the program's devices.
      EXPECT_GE(MostItems(WithId(51)), 1);
    }
    ExpectWindow(s.picture);
    // CANCEL by its key: the screen goes and the menu is there again.
    ASSERT_TRUE(Press("Escape"));
    ASSERT_TRUE(PassUntil([&] { return WithId(s.dialog) == nullptr; }));
    ASSERT_NE(WithId(114), nullptr);
  }
}

}  // namespace
