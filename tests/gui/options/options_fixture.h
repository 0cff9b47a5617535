// Fixtures of the option-screen tests: the skins the screens ask for (knobs
// and toggles with their click zones, buttons, slider, frames), a settings
// file of the test's own, and a front-end screen to build them in.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "gui/controls/hotspot_button.h"
#include "gui/options/options.h"
#include "platform/win/files.h"
#include "tests/gui/gui_fixture.h"

namespace opttest {

using namespace guitest;

class Options : public FrontEnd {
 protected:
  // A skin of one colour with its regions.
  void Skin(const std::string& name, int w, int h, const Colour& colour, const std::vector<RegionRecord>& regions) {
    File(name + ".bmp", Bmp(w, h, colour));
    if (!regions.empty()) File(name + ".RGN", Rgn(regions));
  }
  void SetUp() override {
    FrontEnd::SetUp();
    // Five zones side by side, three and two stacked: the selectors' faces.
    Skin("rot5pos", 100, 100, [](int, int) { return 0x305070u; },
         {{"MASK", 0, 0, 100, 100}, {"HIT1", 0, 40, 20, 60}, {"HIT2", 20, 40, 40, 60}, {"HIT3", 40, 40, 60, 60},
          {"HIT4", 60, 40, 80, 60}, {"HIT5", 80, 40, 100, 60}});
    Skin("tog3pos", 75, 60, [](int, int) { return 0x507030u; },
         {{"MASK", 0, 0, 75, 60}, {"HIT1", 0, 0, 75, 20}, {"HIT2", 0, 20, 75, 40}, {"HIT3", 0, 40, 75, 60}});
    Skin("tog2pos", 80, 60, [](int, int) { return 0x703050u; },
         {{"MASK", 0, 0, 80, 60}, {"HIT1", 0, 0, 80, 30}, {"HIT2", 0, 30, 80, 60}});
    for (const char* b : {"ButBlk", "ButRed", "ButGrn", "ButBrn"})
      Skin(b, 60, 60, [](int, int) { return 0x202020u; }, {{"MASK", 0, 0, 60, 60}, {"NORM", 0, 0, 60, 60}});
    Skin("listbox", 48, 48, [](int, int) { return 0xE0E0E0u; }, FrameRegions(16));
    Skin("SliderV", 20, 60, [](int, int) { return 0x808080u; }, {});
    Skin("OptionDialog", 48, 48, [](int, int) { return 0x403020u; }, FrameRegions(16));
    Skin("OptionBkgrnd", 80, 60, [](int, int) { return 0x102030u; }, {});
    Skin("DataWindow", 48, 48, [](int, int) { return 0x204040u; }, FrameRegions(16));
    for (const char* h : {"HdrOptions", "Hdr3DSet", "Hdr3DOpt", "HdrSnd", "HdrGame", "HdrCntrl"})
      Skin(h, 80, 40, [](int, int) { return 0x606060u; }, {});
    Mount();
    StartDisplay();
    savedCommandLine_ = CommandLine;
    CommandLine.gaugeTest = 1;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::snprintf(CommandLine.alternateSettingsFile, sizeof CommandLine.alternateSettingsFile, "vh_opt_%d_%s.ini",
                  int(getpid()), info->name());
    SetSettingsDefaults();
    ASSERT_EQ(GUIOpen(nullptr, 0), 1);
    GUIFrame();
  }
  void TearDown() override {
    char path[1024];
    if (SettingsFileName(path, sizeof path)) WinDeleteFile(path);
    CommandLine = savedCommandLine_;
    FrontEnd::TearDown();
  }
  static GUIWindow* Root() { return GUIGetRootWindow(); }
  static GUIWindow* Find(int32_t id) { return GUIFindWindow(Root(), id); }
  static int32_t Position(int32_t id) { return OptionsPosition(Find(id)); }
  // Turns a selector as a click does: the new position, then its command.
  static void Turn(GUIWindow* dialog, int32_t id, int32_t position) {
    ASSERT_TRUE(OptionsSetSelector(Find(id), position)) << id;
    GUISendMessage(dialog, GUIMSG_COMMAND, uint32_t(id), 0);
  }
  static void Command(GUIWindow* dialog, int32_t id) { GUISendMessage(dialog, GUIMSG_COMMAND, uint32_t(id), 0); }
  static void Key(int scan) {
    PushKey(scan, 0, true);
    PushKey(scan, 0, false);
    GUIFrame();
  }
  // The settings file read back over scrambled values.
  static void Reload() {
    Settings.ObjectDetail = Settings.FlightModelLevel = Settings.SimEffectVolume = -77;
    Settings.Gamma = 9.0f;
    LoadSettings();
  }

  CommandLineResults savedCommandLine_{};
};

}  // namespace opttest
