// The network screens through the program's wiring: after the spine's
// start-up, the net core's START asks the network screens for the settings
// and gets the settings file's realism values; the host's LOAD MISSION runs
// the mission file dialog (the screen's timer stopped meanwhile) and takes
// the chosen file with its summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "core/text/settings.h"
#include "gui/controls/dialogs.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "multi/net/net_core.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

TEST(NetScreensWiring, StartTakesTheHostsGameSettings) {
  NetUiSlots.storeGameSettings = nullptr;
  InstallProgramSlots();
  ASSERT_NE(NetUiSlots.storeGameSettings, nullptr);
  SetSettingsDefaults();
  Settings.UnlimitedGuns = 1;
  Settings.Flak = 3;
  Settings.Invulnerable = 1;
  NetSession.haveSettings = 0;
  NetUiSlots.storeGameSettings();
  EXPECT_EQ(NetSession.haveSettings, 1);
  EXPECT_EQ(NetSession.settings[7], 1);   // unlimited guns
  EXPECT_EQ(NetSession.settings[12], 3);  // flak
  EXPECT_EQ(NetSession.settings[9], 1);   // revive on the joiners
  EXPECT_EQ(NetSession.settings[10], 0);  // never invulnerable
}

TEST(NetScreensWiring, TheWarRoomsMultiplayerChoiceHasTheConnectionScreen) {
  ShellRoomSlots.showConnection = nullptr;
  InstallProgramSlots();
  EXPECT_NE(ShellRoomSlots.showConnection, nullptr);
}

// The host screen on the headless front end, with the program's slots.
class HostLoadThroughWiring : public guitest::Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    InstallProgramSlots();
    // The wiring fills the driver's input slots: the test's own come back.
    GUIDriverServices.pollInput = Poll;
    GUIDriverServices.pumpMessages = [] { return ++Frames > 2000 ? 1 : 0; };
    GUIDriverServices.appActive = [] { return 1; };
    Frames = 0;
    TimerDuringDialog = -1;
    DialogFolder.clear();
    MpScreenState = {};
  }
  void TearDown() override {
    RememberedMissionFolder[0] = RememberedMissionFileName[0] = 0;
    Controls::TearDown();
  }
  // Every frame of the dialog's loop: the screen's timer noted, the file
  // named and the dialog confirmed with Enter.
  static void Poll() {
    GUIWindow* dialog = nullptr;
    for (GUIWindow* w : GUIModalStack)
      if (GUIIsLive(w) && w->proc == MissionFileDialogProc) dialog = w;
    if (!dialog || TimerDuringDialog >= 0) return;
    if (GUIWindow* bg = Background()) TimerDuringDialog = static_cast<int>(bg->timerInterval);
    if (GUIWindow* folder = GUIFindWindow(dialog, MissionDialogFolder)) DialogFolder = folder->text ? folder->text : "";
    if (GUIWindow* name = GUIFindWindow(dialog, MissionDialogName)) name->SetText("Raid.mis");
    guitest::PushKey(28, 0, true);
    guitest::PushKey(28, 0, false);
  }
  static GUIWindow* Background() {
    GUIWindow* root = GUIGetRootWindow();
    if (!root) return nullptr;
    for (GUIWindow* c : root->children)
      if (c->proc == HostScreenProc) return c;
    return nullptr;
  }
  static inline int Frames = 0;
  static inline int TimerDuringDialog = -1;
  static inline std::string DialogFolder;
};

TEST_F(HostLoadThroughWiring, LoadMissionChoosesTheFileInTheDialogWithTheTimerStopped) {
  for (const char* s : {"listbox.BMP", "listbutton.BMP", "EDITCTRL.BMP", "textsinglelin.BMP", "dialog.BMP"})
    Skin(s, {{"NORM", 8, 8}});
  std::filesystem::create_directories(root_ / "missions");
  std::ofstream(root_ / "missions" / "Raid.mis") << ".Mission 0.1\n.MissionSummary\nHit the bridge at dawn.\n"
                                                    ".EndMissionSummary\n.EndMission\n";
  std::string folder = "C:" + (root_ / "missions").string();
  for (char& c : folder)
    if (c == '/') c = '\\';
  std::snprintf(RememberedMissionFolder, sizeof RememberedMissionFolder, "%s", folder.c_str());
  Mount();
  StartDisplay();
  OpenScreen();
  ASSERT_EQ(ShowHostScreen(GUIGetRootWindow()), 1);
  GUIWindow* bg = Background();
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->timerInterval, 250u);

  GUISendMessage(bg, GUIMSG_COMMAND, HostLoadId, 0);
  for (int i = 0; i < 5 && MpScreenState.missionKind != MpMissionFileKind; ++i) Tick();

  EXPECT_EQ(TimerDuringDialog, 0);
  EXPECT_EQ(DialogFolder, folder);
  EXPECT_EQ(MpScreenState.missionKind, MpMissionFileKind);
  EXPECT_STREQ(MpScreenState.missionName, "Raid.mis");
  EXPECT_EQ(std::string(MpScreenState.missionPath), folder + "\\Raid.mis");
  ASSERT_TRUE(GUIIsLive(bg));
  EXPECT_EQ(bg->timerInterval, 250u);
  GUIWindow* summary = GUIFindWindow(bg, SummaryEditId);
  ASSERT_TRUE(summary && summary->text);
  EXPECT_NE(std::string(summary->text).find("Hit the bridge at dawn."), std::string::npos) << summary->text;
}

}  // namespace
