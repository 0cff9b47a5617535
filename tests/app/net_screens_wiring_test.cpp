// The host's game settings through the program's wiring: after the spine's
// start-up, the net core's START asks the network screens for the settings
// and gets the settings file's realism values.
#include <gtest/gtest.h>

#include "app/application.h"
#include "core/text/settings.h"
#include "gui/rooms/shell_navigation.h"
#include "multi/net/net_core.h"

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

}  // namespace
