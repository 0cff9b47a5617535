// The info word, the game settings block and the mission summary reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/realism.h"
#include "core/text/settings.h"
#include "gui/network/net_screen_state.h"

namespace {

// Checks three helpers of the network screens without opening one: the packed info word, the block
// of 15 integers that carries the game settings, and the reader of mission summaries. The settings
// test plays both machines in turn on the one global Settings: it fills the block as the host,
// resets Settings, and applies the block as a joiner.
TEST(NetScreenState, InfoWordCarriesSideAndReady) {
  // The high byte holds the side plus one and the low byte the ready flag: side 0 and ready give
  // 0x101, side 1 and not ready 0x200.
  EXPECT_EQ(MpInfoWord(0, 1), 0x101);
  EXPECT_EQ(MpInfoWord(1, 0), 0x200);
  EXPECT_EQ(MpInfoSide(0x201), 1);
  EXPECT_EQ(MpInfoReady(0x201), 1);
}

TEST(NetScreenState, SettingsBlockGoesOutAndIsAppliedWithoutTheDisplayValues) {
  SetSettingsDefaults();
  Settings.BlackOut = 1;
  Settings.UnlimitedGuns = 1;
  Settings.Flak = 2;
  Settings.GunneryDifficulty = 0.25f;
  // Switched on so that the 0 in w[10] shows the value is forced, not copied.
  Settings.Invulnerable = 1;
  int32_t w[15];
  MpFillGameSettings(w);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[4], 0);
  EXPECT_EQ(w[5], 0);
  EXPECT_EQ(w[7], 1);
  EXPECT_EQ(w[9], 1);   // revive on the joiners
  EXPECT_EQ(w[10], 0);  // never invulnerable
  EXPECT_EQ(w[12], 2);

  // Without this reset the host's values would still be in place, and the checks after applying
  // would prove nothing.
  SetSettingsDefaults();
  Settings.Invulnerable = 1;
  Settings.BlackOut = 0;
  MpApplyGameSettings(w);
  EXPECT_EQ(Settings.UnlimitedGuns, 1);
  EXPECT_EQ(Settings.Invulnerable, 0);
  EXPECT_EQ(Settings.PlayerRevive, 1);
  EXPECT_EQ(Settings.Flak, 2);
  EXPECT_FLOAT_EQ(Settings.GunneryDifficulty, 0.25f);
  EXPECT_EQ(Settings.BlackOut, 0);  // display values stay the player's
  RestoreRealismSettings();
  EXPECT_EQ(Settings.Invulnerable, 1);  // the player's own come back
}

TEST(NetScreenState, SummaryRunsBetweenTheMarkers) {
  // Holds 31 characters and the terminator, which is where the long summary is cut.
  char buffer[32];
  // Result 1 means the marker was found, even with nothing after it, when a stock text is given; 2
  // means no marker, and the buffer is left as it was.
  struct Case {
    const char* text;
    int result;
    const char* summary;
  } cases[] = {
      {".Mission x\n.MissionSummary rest of line\n\n\nEscort the bombers.\n.EndMissionSummary\n", 1,
       "Escort the bombers.\n"},
      {".MissionSummary\n.EndMissionSummary", 1, "No Mission Summary"},
      {".MissionSummary\nA very long summary that will not fit here.\n.EndMissionSummary", 1,
       "A very long summary that will n"},
      {".Mission only\n", 2, "untouched"},
  };
  for (const Case& c : cases) {
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(MpParseMissionSummary(c.text, std::strlen(c.text), buffer, sizeof buffer), c.result) << c.text;
    EXPECT_STREQ(buffer, c.summary) << c.text;
  }
  std::strcpy(buffer, "untouched");
  // A file that cannot be found gives 0, distinct from the 2 for a mission without a summary.
  EXPECT_EQ(MpMissionSummary("no_such_mission.mis", buffer, sizeof buffer, 0), 0);
  EXPECT_STREQ(buffer, "untouched");
}

}  // namespace
