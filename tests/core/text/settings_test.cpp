#include "core/text/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/realism.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Golden() {
  const char* data = std::getenv("VARNHOLD_TEST_DATA");
  return Slurp((data ? fs::path(data) : fs::path(__FILE__).parent_path().parent_path() / "data") / "settings" / "vrn.ini.golden");
}

std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}
void Collect(const char* text) { Messages().push_back(text); }

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vh_settings_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    path_ = (dir_ / "vrn.ini").string();
    SetSettings3DDeviceLister(nullptr);
    Messages().clear();
    SetSettingsMessageHandler(Collect);
  }
  void TearDown() override {
    SetSettings3DDeviceLister(nullptr);
    SetSettingsMessageHandler(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Loads the file holding `text` and returns what was written back.
  std::string LoadText(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    LoadSettingsFile(path_.c_str());
    return Slurp(path_);
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsFile, FreshFileIsTheCanonicalDefaults) {
  ASSERT_FALSE(fs::exists(path_));
  LoadSettingsFile(path_.c_str());
  EXPECT_EQ(Slurp(path_), Golden());
  EXPECT_EQ(Settings.TerrainPreloadLevel, 64);
  EXPECT_FLOAT_EQ(Settings.Gamma, 1.1f);
  EXPECT_STREQ(Settings.TCPPort, "default");
  EXPECT_EQ(Settings.API, 0);  // no device to choose: Direct3D device 0
  // Reading the canonical file back changes nothing.
  LoadSettingsFile(path_.c_str());
  EXPECT_EQ(Slurp(path_), Golden());
}

TEST_F(SettingsFile, KeyLinesValuesAndComments) {
  std::string written = LoadText(
      "junk line\n"
      ".stickdeadzone 12\n"            // names compare without case
      "StickSensitivity 7\n"           // no leading point: ignored
      ".FFGain 80 // comment after\n"
      "// .FFGun No\n"                 // a comment changes nothing
      ".UseForceFeedback true\n"
      ".SkipOpening YES\n"
      ".AutoLockCamera maybe\n"        // not yes/true: false
      ".NumSecondsDisplayText 2.5\n"
      ".NoSuchKey 5\n"
      ".CallSign \"Red Leader\"\n"
      ".GameTitle Big Game\n"          // unquoted: the first word only
      ".Width 1024\r\n"                // a CR before the LF is ignored
      ".HiFiDR 99999999999\n");  // held at the i32 limit (a sign is read: see .FFGain -5 below)
  EXPECT_EQ(Settings.StickDeadZone, 12);
  EXPECT_EQ(Settings.StickSensitivity, 100);
  EXPECT_EQ(Settings.FFGain, 80);
  EXPECT_EQ(Settings.FFGun, 1);
  EXPECT_EQ(Settings.UseForceFeedback, 1);
  EXPECT_EQ(Settings.SkipOpening, 1);
  EXPECT_EQ(Settings.AutoLockCamera, 0);
  EXPECT_FLOAT_EQ(Settings.NumSecondsDisplayText, 2.5f);
  EXPECT_STREQ(Settings.CallSign, "Red Leader");
  EXPECT_STREQ(Settings.GameTitle, "Big");
  EXPECT_EQ(Settings.Width, 1024);
  EXPECT_EQ(Settings.HiFiDR, 2147483647);
  // The rewrite drops what matched no key and keeps every key.
  EXPECT_EQ(written.find("junk"), std::string::npos);
  EXPECT_EQ(written.find("NoSuchKey"), std::string::npos);
  EXPECT_NE(written.find(".CallSign                \"Red Leader\"\n"), std::string::npos);
  EXPECT_NE(written.find(".NumSecondsDisplayText   2.500000\n"), std::string::npos);
  EXPECT_NE(written.find(".StickDeadZone           12\n"), std::string::npos);
}

TEST_F(SettingsFile, KeyWithoutValue) {
  struct Case {
    const char* text;
    float gamma;
    int vsync;
    const char* port;
  };
  const Case cases[] = {
      // Line end right behind the key: 0, false, empty; gamma keeps its
      // default, since 0 would turn every gamma table black.
      {".Gamma\n.VSync\n.TCPPort\n", 1.1f, 0, ""},
      // Blanks before the line end: every key keeps its value.
      {".Gamma \n.VSync \n.TCPPort \t\n", 1.1f, 1, "default"},
      {".Gamma 0\n", 1.1f, 1, "default"},
      {".Gamma -2\n", 1.1f, 1, "default"},
      {".Gamma nan\n", 1.1f, 1, "default"},
      {".Gamma 1e999\n", 1.1f, 1, "default"},
      {".Gamma 1.8\n", 1.8f, 1, "default"},
      // An unterminated quoted value is no value.
      {".TCPPort \"8000\n", 1.1f, 1, "default"},
  };
  for (const Case& c : cases) {
    LoadText(c.text);
    EXPECT_FLOAT_EQ(Settings.Gamma, c.gamma) << c.text;
    EXPECT_EQ(Settings.VSync, c.vsync) << c.text;
    EXPECT_STREQ(Settings.TCPPort, c.port) << c.text;
  }
}

TEST_F(SettingsFile, StringsAreCutToTheirSize) {
  std::string sign(40, 'S');
  LoadText(".CallSign " + sign + "\n.TCPDirectQueryAddress \"123.123.123.123.123\"\n.CallSign\"x\n");
  EXPECT_EQ(std::string(Settings.CallSign), std::string(29, 'S'));
  EXPECT_STREQ(Settings.TCPDirectQueryAddress, "123.123.123.123");
}

TEST_F(SettingsFile, RealSizeSetsTheObjectScale) {
  ObjectScale = 1.65f;
  LoadText(".RealSize No\n");
  EXPECT_FLOAT_EQ(ObjectScale, 1.65f);
  LoadText(".RealSize Yes\n");
  EXPECT_FLOAT_EQ(ObjectScale, 1.0f);
  ObjectScale = 1.65f;
}

TEST_F(SettingsFile, HostileBytesStillGiveAReadableFileWithEveryKey) {
  std::string text = ".CallSign ab\"cd\n";
  text += std::string(2000, 'x') + ".FFGain 3\n";  // a long line: its piece after 511 bytes starts mid-line
  text += std::string("\x01\xff\0.Width 5\n", 12);
  text += ".Height \"" + std::string(700, 'q') + "\"\n";
  std::string written = LoadText(text);
  // Every key is present once; the written file reads back to itself.
  for (const SettingsKey& k : SettingsKeys) {
    std::string line = k.type == SETTINGS_SECTION ? "[" + std::string(k.name) + "]\n" : "." + std::string(k.name) + " ";
    EXPECT_NE(written.find(line), std::string::npos) << k.name;
  }
  EXPECT_STREQ(Settings.CallSign, "abcd");
  EXPECT_EQ(Settings.Width, 640);
  EXPECT_EQ(Settings.Height, 480);
  LoadSettingsFile(path_.c_str());
  EXPECT_EQ(Slurp(path_), written);
}

TEST_F(SettingsFile, UnwritableFileKeepsValuesAndWritesNothing) {
  std::string bad = (dir_ / "no_such_folder" / "vrn.ini").string();
  LoadSettingsFile(bad.c_str());
  EXPECT_EQ(Settings.FFGain, 50);
  EXPECT_EQ(SaveSettingsFile(bad.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "no_such_folder"));
  // Said once, with the file and the reason, however often it is saved.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "The settings cannot be saved to " + bad + ": No such file or directory.");
}

TEST_F(SettingsFile, ValuesTheGameCannotUseGoBackToTheirDefaultsWithOneMessage) {
  std::string written = LoadText(".API 7\n.Gamma 1e30\n.SimMusicVolume 300\n.Width 1024\n.FFGain -5\n");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "The settings file " + path_ +
                               " held values the game cannot use; their defaults replace them: .FFGain -5, "
                               ".Gamma 1e+30, .API 7, .SimMusicVolume 300.");
  EXPECT_EQ(Settings.API, 0);  // the default -1 chooses again: no device, Direct3D 0
  EXPECT_FLOAT_EQ(Settings.Gamma, 1.1f);
  EXPECT_EQ(Settings.SimMusicVolume, 127);
  EXPECT_EQ(Settings.FFGain, 50);
  EXPECT_EQ(Settings.Width, 1024);  // a sound value stays
  EXPECT_NE(written.find(".API                     0\n"), std::string::npos);
  EXPECT_NE(written.find(".Gamma                   1.100000\n"), std::string::npos);
  // The rewritten file is sound: read again, nothing is said.
  Messages().clear();
  LoadSettingsFile(path_.c_str());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Slurp(path_), written);
}

// Every value with a known meaning is checked: whatever lies outside it,
// or is no number at all, goes back to its default, is named once and the
// file is mended.
TEST_F(SettingsFile, EveryRangedValueIsCheckedAndNamed) {
  const char* lines[] = {".NumDeer 100000000",   ".EffectDetail 99",      ".FontSize -3",
                         ".MegsOfTextureMem -1", ".Gamma nan",            ".P38SeatXOffset inf",
                         ".GunneryDifficulty 1.5", ".PopUpCorner 4",      ".FlightModelLevel 0",
                         ".ButtonMapping 8",     ".TargetUpdateFreq 150"};
  SetSettingsDefaults();
  const SettingsBlock defaults = Settings;
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  // Values at the edges of their ranges are sound and stay.
  text += ".CulturalDetail 4\n.PopUp2 0\n.Invulnerable 2\n.P47SeatYOffset -0.5\n";
  std::string written = LoadText(text);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "The settings file " + path_ +
                               " held values the game cannot use; their defaults replace them: .MegsOfTextureMem -1, "
                               ".FontSize -3, .NumDeer 100000000, .Gamma nan, .GunneryDifficulty 1.5, "
                               ".EffectDetail 99, .P38SeatXOffset inf, .PopUpCorner 4, .FlightModelLevel 0, "
                               ".ButtonMapping 8, .TargetUpdateFreq 150.");
  SettingsBlock expected = defaults;
  expected.CulturalDetail = 4;
  expected.PopUp2 = 0;
  expected.Invulnerable = 2;
  expected.P47SeatYOffset = -0.5f;
  expected.API = Settings.API;  // chosen after the check
  expected.Device = Settings.Device;
  EXPECT_EQ(std::memcmp(&Settings, &expected, sizeof Settings), 0);
  EXPECT_NE(written.find(".NumDeer                 4\n"), std::string::npos);
  EXPECT_NE(written.find(".Gamma                   1.100000\n"), std::string::npos);
  EXPECT_NE(written.find(".MegsOfTextureMem        2\n"), std::string::npos);
  Messages().clear();
  LoadSettingsFile(path_.c_str());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Slurp(path_), written);
}

TEST_F(SettingsFile, DeviceChoiceOrder) {
  static Settings3DDevice list[4];
  static int count;
  auto lister = [](Settings3DDevice* out, int max) {
    int n = count < max ? count : max;
    for (int i = 0; i < n; ++i) out[i] = list[i];
    return count;
  };
  SetSettings3DDeviceLister(lister);
  struct Case {
    std::vector<Settings3DDevice> devices;
    int api, device;
  };
  const Case cases[] = {
      {{{2, 0}, {0, 0}, {0, 1}, {1, 1}}, 1, 1},  // Glide first
      {{{2, 0}, {0, 0}, {0, 1}}, 0, 1},          // then a secondary Direct3D adapter
      {{{2, 0}, {0, 0}}, 0, 0},                  // then the primary Direct3D device
      {{{2, 0}}, 2, 0},                          // then OpenGL
      {{{2, 1}}, 0, 0},                          // nothing fits: Direct3D 0
  };
  for (const Case& c : cases) {
    count = static_cast<int>(c.devices.size());
    for (int i = 0; i < count; ++i) list[i] = c.devices[i];
    LoadText("");
    EXPECT_EQ(Settings.API, c.api) << count;
    EXPECT_EQ(Settings.Device, c.device) << count;
  }
  // A chosen back end is kept.
  count = 1;
  list[0] = {2, 0};
  LoadText(".API 1\n.Device 3\n");
  EXPECT_EQ(Settings.API, 1);
  EXPECT_EQ(Settings.Device, 3);
}

TEST(IniNextToken, CursorRules) {
  char line[] = "  .Key\t\"quoted value\" last\n";
  char* cursor = line;
  EXPECT_STREQ(IniNextToken(&cursor), ".Key");
  EXPECT_STREQ(IniNextToken(&cursor), "quoted value");
  EXPECT_STREQ(IniNextToken(&cursor), "last");
  char* end = IniNextToken(&cursor);  // at the end of the text: an empty token
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(end, "");
  char comment[] = "x //y";
  cursor = comment;
  EXPECT_STREQ(IniNextToken(&cursor), "x");
  EXPECT_EQ(IniNextToken(&cursor), nullptr);
  EXPECT_EQ(IniNextToken(nullptr), nullptr);
}

TEST(Realism, NetworkGameValuesAreUndoneButOtherChangesStay) {
  SetSettingsDefaults();
  Settings.UnlimitedFuel = 1;
  Settings.GunneryDifficulty = 0.75f;
  Settings.FlightModelLevel = 1;
  SaveRealismSettings();
  // The host's values arrive, and the player changes the call sign.
  Settings.UnlimitedFuel = 0;
  Settings.UnlimitedGuns = 1;
  Settings.UnlimitedWeapons = 1;
  Settings.PlayerRevive = 1;
  Settings.GunneryDifficulty = 0.1f;
  Settings.Invulnerable = 1;
  Settings.Flak = 0;
  Settings.MidAirCollision = 1;
  Settings.EnemyCollisionOnly = 0;
  Settings.FlightModelLevel = 3;
  std::strcpy(Settings.CallSign, "Blue");
  Settings.Width = 800;
  RestoreRealismSettings();
  EXPECT_EQ(Settings.UnlimitedFuel, 1);
  EXPECT_EQ(Settings.UnlimitedGuns, 0);
  EXPECT_EQ(Settings.UnlimitedWeapons, 0);
  EXPECT_EQ(Settings.PlayerRevive, 0);
  EXPECT_FLOAT_EQ(Settings.GunneryDifficulty, 0.75f);
  EXPECT_EQ(Settings.Invulnerable, 0);
  EXPECT_EQ(Settings.Flak, 1);
  EXPECT_EQ(Settings.MidAirCollision, 0);
  EXPECT_EQ(Settings.EnemyCollisionOnly, 1);
  EXPECT_EQ(Settings.FlightModelLevel, 1);
  EXPECT_STREQ(Settings.CallSign, "Blue");
  EXPECT_EQ(Settings.Width, 800);
}

}  // namespace
