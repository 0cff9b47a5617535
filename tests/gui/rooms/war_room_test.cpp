// The war room: the screen its mode builds, the header its screens share,
// the step that flies or opens the chosen mission; and the splash, its
// picture and its showing in the program's window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/text/command_line.h"
#include "gui/gui_system.h"
#include "gui/rooms/splash.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/win/window.h"
#include "tests/gui/controls/controls_fixture.h"
#include "tests/gui/x_server.h"
// Last: the X headers.
#include "tests/gui/x_capture.h"

namespace {

using namespace guitest;

int gListBuilt = 0, gConnectionBuilt = 0, gEditorLoads = 0;
GUIWindow* gHeader = nullptr;

int32_t EditorScreen(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return w->HandleMessage(msg, a, b); }

class WarRoom : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    File("KioskMission.bmp", Bmp(800, 600, [](int, int) { return 0x203020u; }));
    for (const char* h : {"HdrSM.bmp", "HdrQM.bmp"}) File(h, Bmp(800, 40, [](int, int) { return 0x808080u; }));
    Mount();
    StartDisplay();
    gListBuilt = gConnectionBuilt = gEditorLoads = 0;
    gHeader = nullptr;
    ShellRoomSlots.showMissionList = [](GUIWindow*) { ++gListBuilt; };
    // The network variant of the quick-mission screen builds the header of
    // mode 14.
    ShellRoomSlots.showConnection = [](GUIWindow* root) {
      ++gConnectionBuilt;
      gHeader = WarRoomCreateHeader(root);
      return 0;
    };
    ShellRoomSlots.missionEditorProc = EditorScreen;
    ShellRoomSlots.editorLoadMission = [](GUIWindow*, const char*, int32_t) { return ++gEditorLoads; };
  }
  void TearDown() override {
    ShellRoomSlots = {};
    Controls::TearDown();
  }
};

TEST_F(WarRoom, EachModeSetsItsGameTypeAndBuildsItsScreen) {
  GameType = 7;
  WarRoomOpen(12);
  EXPECT_EQ(GameType, 1);
  EXPECT_EQ(gListBuilt, 1);
  ASSERT_NE(GUIGetRootWindow()->skin, nullptr);
  EXPECT_STREQ(GUIGetRootWindow()->skin->name, "KioskMission.bmp");
  GUIClose();
  WarRoomOpen(0x100 | 14);  // only the low byte counts
  EXPECT_EQ(GameType, 4);
  ASSERT_NE(gHeader, nullptr);
  ASSERT_NE(gHeader->skin, nullptr);
  EXPECT_STREQ(gHeader->skin->name, "HdrQM.bmp");
  GUIClose();
  // A mode outside 12..15: the background alone, the game type kept.
  WarRoomOpen(17);
  EXPECT_EQ(GameType, 4);
  EXPECT_TRUE(GUIGetRootWindow()->children.empty());
  EXPECT_STREQ(WarRoomHeaderName(17), "HdrLobby.bmp");
  EXPECT_EQ(WarRoomHeaderName(20), nullptr);
}

TEST_F(WarRoom, ASingleMissionWithoutAFileOpensTheBriefingMapEmpty) {
  GameType = 1;
  WarRoomFlyMission(nullptr);
  ASSERT_TRUE(GUIIsOpen);
  EXPECT_EQ(GUIGetRootWindow()->proc, &EditorScreen);
  EXPECT_EQ(gEditorLoads, 0);
  GUIClose();
  GameType = 2;
  WarRoomFlyMission("campaign.mis");
  EXPECT_EQ(gEditorLoads, 1);
  GUIClose();
  GameType = 7;  // nothing for other game types
  WarRoomFlyMission("x.mis");
  EXPECT_FALSE(GUIIsOpen);
}

TEST(Splash, TheDialogCentredOnBlackMatchesItsReferencePictureAndASecondShowDoesNothing) {
  DestroySplash();
  const int32_t shown = GUICalls.splashShown;
  ShowSplash(nullptr);
  dd::Surface* picture = SplashPicture();
  ShowSplash(nullptr);
  EXPECT_EQ(GUICalls.splashShown, shown + 1);
  EXPECT_EQ(SplashPicture(), picture) << "the first splash stays";
  EXPECT_STREQ(SplashShown.version, "Version 1.00M (Northgate)");
  ASSERT_NE(picture, nullptr);
  // No window yet: the picture of the front end's size, shown nowhere.
  EXPECT_EQ(picture->Desc().width, 800);
  EXPECT_EQ(picture->Desc().height, 600);
  EXPECT_EQ(SplashPresented(), 0);
  const gdi::Size size = SplashSize();
  EXPECT_GT(size.cx, 300);
  EXPECT_LT(size.cx, 500);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) dd::WriteSurfacePng(picture, std::string(out) + "/splash.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/splash.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePicturePath("gui/splash.png");
  EXPECT_LE(DifferingPixels(dd::SurfaceRGB(picture), ref, 16), 100);
  DestroySplash();
  EXPECT_EQ(SplashWindow, nullptr);
  EXPECT_EQ(SplashPicture(), nullptr);
}

TEST(Splash, ItIsShownAtOnceInTheProgramsWindowAndGoesWithTheStartUp) {
  ASSERT_EQ(WinRegisterClass("VRNClass", [](WinWindow* w, uint32_t m, uintptr_t a, intptr_t b) {
              return WinDefWindowProc(w, m, a, b);
            }), 1);
  WinWindow* window = WinCreateWindow("VRNClass", "Varnhold");
  ASSERT_NE(window, nullptr);
  WinShowWindow(window, 1);
  DestroySplash();
  ShowSplash(nullptr);
  ASSERT_NE(SplashPicture(), nullptr);
  EXPECT_EQ(SplashPicture()->Desc().width, WinWindowWidth(window));
  EXPECT_EQ(SplashPicture()->Desc().height, WinWindowHeight(window));
  EXPECT_EQ(SplashPresented(), 1);
  // The dialog's face at the centre, black around it.
  const std::vector<uint8_t> rgb = dd::SurfaceRGB(SplashPicture());
  const size_t centre = (size_t(WinWindowHeight(window) / 2 - 60) * size_t(WinWindowWidth(window)) +
                         size_t(WinWindowWidth(window) / 2 + 150)) * 3;
  EXPECT_GT(rgb[centre], 0xB0);
  EXPECT_EQ(rgb[0], 0);
  DestroySplash();
  EXPECT_EQ(SplashWindow, nullptr);
  // The front end's own presenter can take the window after it.
  dd::Presenter next;
  EXPECT_TRUE(next.Attach(WinNativeWindow(window), 800, 600));
  next.Close();
  WinShutdownVideo();
}

TEST(Splash, UnderAnXServerTheProgramsWindowShowsIt) {
  XServer x;
  ASSERT_TRUE(x.Start("800x600x24")) << "Xvfb did not start";
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // The window and the video go before the server, whatever fails.
  struct Restore {
    ~Restore() {
      DestroySplash();
      WinShutdownVideo();
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
  } restore;
  ASSERT_EQ(WinRegisterClass("VRNClass", [](WinWindow* w, uint32_t m, uintptr_t a, intptr_t b) {
              return WinDefWindowProc(w, m, a, b);
            }), 1);
  WinWindow* window = WinCreateWindow("VRNClass", "Varnhold splash under X");
  ASSERT_NE(window, nullptr);
  WinShowWindow(window, 1);
  DestroySplash();
  ShowSplash(nullptr);
  // What the X server holds in the window: the same picture as the
  // splash's own, the dialog centred on black.
  int w = 0, h = 0;
  const std::vector<uint8_t> shown = CaptureXWindow(WinNativeWindow(window), &w, &h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  int rw = 0, rh = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/splash.png", &rw, &rh);
  ASSERT_EQ(rw, 800);
  EXPECT_LE(DifferingPixels(shown, ref, 16), 100);
}

}  // namespace
