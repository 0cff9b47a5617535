// The war room: the screen its mode builds, the header its screens share,
// the step that flies or opens the chosen mission, and the splash's lines.
#include <gtest/gtest.h>

#include "core/text/command_line.h"
#include "gui/gui_system.h"
#include "tests/gui/controls/controls_fixture.h"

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

TEST(Splash, ItsVersionLineAndASecondShowThatDoesNothing) {
  DestroySplash();
  const int32_t shown = GUICalls.splashShown;
  ShowSplash(nullptr);
  ShowSplash(nullptr);
  EXPECT_EQ(GUICalls.splashShown, shown + 1);
  EXPECT_STREQ(SplashShown.version, "Version 1.00M (Northgate)");
  EXPECT_NE(SplashWindow, nullptr);
  DestroySplash();
  EXPECT_EQ(SplashWindow, nullptr);
}

}  // namespace
