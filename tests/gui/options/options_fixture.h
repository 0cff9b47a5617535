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
    // The selectors' faces: one picture per position side by side (SEL1..),
    // the lit band showing the position's zone; five zones side by side,
    // three and two stacked.
    Selector("rot5pos", 100, 100, 5, false, 0x305070u);
    Selector("tog3pos", 75, 60, 3, true, 0x507030u);
    Selector("tog2pos", 80, 60, 2, true, 0x703050u);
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
  // A selector skin of `n` positions: cell k (SELk) lights zone k.
  void Selector(const std::string& name, int w, int h, int n, bool stacked, uint32_t colour) {
    std::vector<RegionRecord> regions;
    static const char* sel[5] = {"SEL1", "SEL2", "SEL3", "SEL4", "SEL5"};
    static const char* hit[5] = {"HIT1", "HIT2", "HIT3", "HIT4", "HIT5"};
    auto zone = [&](int k) {  // zone k (0-based) in face coordinates
      return stacked ? RegionRecord{hit[k], 0, k * h / n, w, (k + 1) * h / n}
                     : RegionRecord{hit[k], k * w / n, 2 * h / 5, (k + 1) * w / n, 3 * h / 5};
    };
    regions.push_back({"MASK", 0, 0, w, h});
    for (int k = 0; k < n; ++k) {
      regions.push_back({sel[k], k * w, 0, (k + 1) * w, h});
      regions.push_back(zone(k));
    }
    File(name + ".bmp", Bmp(w * n, h, [=](int x, int y) {
           const int k = x / w, fx = x % w;
           const RegionRecord z = zone(k);
           const bool lit = fx >= z.x0 && fx < z.x2 && y >= z.y0 && y < z.y2;
           const bool rim = fx < 2 || fx >= w - 2 || y < 2 || y >= h - 2;
           return lit ? 0x40E0F0u : rim ? 0xC0C0C0u : colour;
         }));
    File(name + ".RGN", Rgn(regions));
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
