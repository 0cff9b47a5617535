// The network screens in a real window on an X server of our own (Xvfb),
// with the sample game's skins and fonts and the program's wiring, driven by
// a real pointer (xdotool): the multiplayer war room's connection screen,
// INTERNET to the lobby, HOST NEW GAME to the host screen, QUICK MISSION and
// PLAY to the quick-mission lobby and back, a mission loaded and PLAY to the
// briefing on the editor's screen; then the join screen.
// Each is compared with a reviewed picture of our own in tests/data/multi/.
// VARNHOLD_WRITE_REFERENCES=<folder> writes the pictures anew. The game's
// discovery stays on this machine's loopback.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/application.h"
#include "app/mode_stack.h"
#include "core/input/keyboard.h"
#include "core/input/key_commands.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "gui/rooms/war_room.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/missions/quick_screen.h"
#include "missions/session/session.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"
#include "platform/ddraw/surface_ops.h"
#include "tests/gui/gui_fixture.h"
#include "tests/app/net_front_end.h"
#include "tests/gui/x_session.h"
#include "tests/support/game_folder.h"
#include "tests/support/free_port.h"

namespace {

namespace fs = std::filesystem;
using namespace guitest;

constexpr const char* kTitle = "Varnhold network screens under X";

using nettest::FreeUdpPort;

class XvfbNetScreens : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    start_ = fs::current_path();
    fs::create_directories(root_ / "missions");
    fs::create_directory_symlink(fs::path(VARNHOLD_GAME_DIR) / "UI", root_ / "UI");
    fs::current_path(root_);
    ASSERT_GE(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 1);
    nettest::StartNetFrontEnd();
    // The clock moves only with the frames, so the pictures do not depend
    // on how fast the machine runs them.
    Now = 1000;
    GUIClock = [] { return Now; };
    SetSettingsDefaults();
    std::snprintf(Settings.CallSign, sizeof Settings.CallSign, "%s", "Hank");
    std::snprintf(Settings.GameTitle, sizeof Settings.GameTitle, "%s", "Evening raid");
    std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "%s", "127.255.255.255");
    std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "%u", unsigned(FreeUdpPort()));
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    HostLeaveGame();
    NetStopConnection();
    ReleaseKeyboardDevice();
    ReleaseMouseDevice();
    ShellPresenter().Close();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    fs::current_path(start_);
    FrontEnd::TearDown();
  }
  // One pass of the program's front end: input polled, the screen's frame.
  static void Pump() {
    Now += 10;
    PollKeyboard();
    PollMouse();
    if (GUIIsOpen) GUIFrame();
  }
  static bool PumpUntil(const std::function<bool()>& done) { return guitest::PassUntil(done, Pump); }
  static int Xdo(const std::vector<std::string>& commands) { return guitest::Xdo(kTitle, commands); }
  // A click in the middle of a window, seen by the program's mouse.
  // `down`: how far down the window the click lands (0.5 its middle).
  static bool ClickOn(GUIWindow* w, double down = 0.5) {
    if (!GUIIsLive(w)) return false;
    const int x = (w->rect.left + w->rect.right) / 2;
    const int y = w->rect.top + static_cast<int>((w->rect.bottom - w->rect.top) * down);
    if (Xdo(MoveTo(x, y)) != 0) return false;
    if (!PumpUntil([&] { return Mouse.x == x && Mouse.y == y; })) return false;
    return Xdo({"click", "1"}) == 0;
  }
  // The pointer out of the way, then the window against its reference.
  void Picture(const std::string& name) {
    ASSERT_EQ(Xdo(MoveTo(796, 596)), 0);
    ASSERT_TRUE(PumpUntil([] { return Mouse.x == 796 && Mouse.y == 596; }));
    for (int i = 0; i < 4; ++i) Pump();
    int w = 0, h = 0;
    const std::vector<uint8_t> shown = ShellPresenter().ReadWindow(&w, &h);
    if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
      dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/" + name + "_xvfb.png");
    ExpectLikeReference(shown, w, h, "multi/" + name + "_xvfb.png", 8, 200);
  }
  static GUIWindow* Find(int32_t id) { return GUIGetRootWindow() ? GUIFindWindow(GUIGetRootWindow(), id) : nullptr; }
  static GUIWindow* WithProc(GUIWindow* parent, GUIWindowProc proc) {
    if (!parent) return nullptr;
    for (GUIWindow* c : parent->children) {
      if (c->proc == proc) return c;
      if (GUIWindow* inner = WithProc(c, proc)) return inner;
    }
    return nullptr;
  }
  static GUIWindow* WithText(GUIWindow* parent, const char* text) { return Button(parent, text); }
  static GUIWindow* Button(GUIWindow* parent, const char* text) {
    if (!parent) return nullptr;
    for (GUIWindow* c : parent->children) {
      if (c->text && std::string(c->text) == text) return c;
      if (GUIWindow* inner = Button(c, text)) return inner;
    }
    return nullptr;
  }
  static inline uint32_t Now = 1000;
  fs::path start_;
  XServer x_;
};

TEST_F(XvfbNetScreens, ConnectionLobbyHostBriefingAndJoinScreensInARealWindow) {
  ASSERT_TRUE(UseXServer(x_)) << "Xvfb did not start";
  ASSERT_TRUE(ShellPresenter().Open(kTitle, 800, 600, 800, 600));
  StartDisplay();
  GUIDriverServices.mousePosition = nullptr;
  ASSERT_EQ(CreateMouseDevice(), 1);
  ASSERT_EQ(CreateKeyboardDevice(), 1);
  ASSERT_TRUE(EnterWindow(kTitle, Pump));

  // The war room's multiplayer choice: the connection screen.
  WarRoomOpen(14);
  ASSERT_TRUE(PumpUntil([] { return Find(ConnectInternetId) != nullptr; }));
  Picture("net_connection");

  // INTERNET: the lobby.
  ASSERT_TRUE(ClickOn(Find(ConnectInternetId)));
  ASSERT_TRUE(PumpUntil([] { return WithProc(GUIGetRootWindow(), LobbyScreenProc) != nullptr; }));
  // The machine's own address shown as a fixed one, so the picture does
  // not depend on the machine.
  char own[64] = {};
  net_local_address_text(own, sizeof own);
  GUIWindow* address = own[0] ? WithText(GUIGetRootWindow(), own) : nullptr;
  ASSERT_TRUE(address) << own;
  address->SetText("192.0.2.2");
  Picture("net_lobby");

  // HOST NEW GAME: the host screen, its game announced.
  ASSERT_TRUE(ClickOn(Button(GUIGetRootWindow(), "HOST NEW GAME")));
  ASSERT_TRUE(PumpUntil([] { return WithProc(GUIGetRootWindow(), HostScreenProc) != nullptr; }));
  EXPECT_EQ(NetSession.hosting, 1);
  // A mission as the load dialog would hand it over.
  {
    std::ifstream in(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions" / "escort.mis", std::ios::binary);
    std::ofstream(root_ / "missions" / "Escort.mis", std::ios::binary) << in.rdbuf();
  }
  const std::string mission = (root_ / "missions" / "Escort.mis").string();
  ASSERT_TRUE(HostChooseMissionFile(mission.c_str(), "Escort.mis"));
  ASSERT_TRUE(PumpUntil([] { return NetScreenPlayers()->count >= 1; }));
  EXPECT_STREQ(NetScreenPlayers()->lines[0].info.callsign, "Hank");
  Picture("net_host");

  // QUICK MISSION and PLAY: the quick-mission screen in its network
  // variant, the lobby of a quick mission; its CANCEL leads back.
  ASSERT_TRUE(ClickOn(Button(GUIGetRootWindow(), "QUICK MISSION")));
  ASSERT_TRUE(PumpUntil([] { return MpScreenState.missionKind == MpQuickMissionKind; }));
  ASSERT_TRUE(ClickOn(Button(GUIGetRootWindow(), "PLAY")));
  ASSERT_TRUE(PumpUntil([] { return QuickLobbyIsOpen() && Find(QuickMainPanelId) != nullptr; }));
  Picture("net_quick_lobby");
  // The button's face is the lower part of its window, under its caption.
  ASSERT_TRUE(ClickOn(Find(QuickCancelId), 0.8));
  ASSERT_TRUE(PumpUntil([] { return WithProc(GUIGetRootWindow(), HostScreenProc) != nullptr; }));
  EXPECT_FALSE(QuickLobbyIsOpen());
  ASSERT_TRUE(HostChooseMissionFile(mission.c_str(), "Escort.mis"));

  // PLAY: the briefing on the editor's screen.
  ASSERT_TRUE(ClickOn(Button(GUIGetRootWindow(), "PLAY")));
  ASSERT_TRUE(PumpUntil([] { return GUIGetRootWindow() && GUIGetRootWindow()->proc == MissionEditorProc && PlayerEntity; }));
  Picture("net_briefing");

  // The join screen as a joiner finds it before the host's mission comes.
  ExitBriefingToFrontEnd();
  ASSERT_TRUE(PumpUntil([] { return Find(ConnectInternetId) != nullptr; }));
  CloseConnectionScreen();
  MpScreenState.ready = 0;
  MpScreenState.summary[0] = 0;
  ASSERT_EQ(ShowJoinScreen(GUIGetRootWindow()), 1);
  ASSERT_TRUE(PumpUntil([] { return WithProc(GUIGetRootWindow(), JoinScreenProc) != nullptr; }));
  Picture("net_join");
}

}  // namespace
