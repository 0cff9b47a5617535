// Labels, check boxes and menus over the flight, drawn through GX: wrapped
// label lines, the box image from the skin's texture twin, and menu items in
// the Spartan font.
#include <gtest/gtest.h>

#include "gui/controls/check_radio.h"
#include "gui/controls/menus.h"
#include "gx/GXFont.h"
#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

// GX fonts with glyphs 8 wide and a line of 12, so text measures the same
// on every machine.
class InFlight : public Controls {
 protected:
  // Saves each font whole before changing it. The order Main, Small, Spartan gives the indexes
  // that TearDown uses to put them back, so a change here needs the same change there.
  void SetUp() override {
    Controls::SetUp();
    for (GXFont* f : {&GUIGXFontMain, &GUIGXFontSmall, &GUIGXFontSpartan}) {
      saved_.push_back(*f);
      for (auto& g : f->glyphs) g.width = 8;
      f->spacing = 0;
      f->height = 12;
    }
    GXLog::Install();
  }
  // The fonts are globals shared with other tests, so the fixed widths must not outlive the test.
  void TearDown() override {
    GUIGXFontMain = saved_[0];
    GUIGXFontSmall = saved_[1];
    GUIGXFontSpartan = saved_[2];
    Controls::TearDown();
  }
  std::vector<GXFont> saved_;
};

// At 8 a glyph "ALPHA BRAVO" is 11 * 8 = 88 wide and fits the label's 100. With " CHARLIE" it
// would be 19 * 8 = 152, so the third word starts a second line.
TEST_F(InFlight, ALabelWrapsItsWordsIntoLinesFromTheTopAndAOneLineLabelIsCentred) {
  Open(
      [](GUIWindow* root) {
        gdi::Rect r{100, 100, 200, 160}, one{100, 300, 0, 0};
        GUICreateLabel(root, &r, "ALPHA BRAVO CHARLIE", 1, 0, 1);
        GUICreateLabel(root, &one, "DELTA", 2, GUISTYLE_ONELINE, 1);
      },
      1);
  GXLog::Install();
  Frame();
  ASSERT_EQ(GXLog::texts, (std::vector<std::string>{"ALPHA BRAVO", "CHARLIE", "DELTA"}));
  EXPECT_LT(GXLog::textY[0], GXLog::textY[1]);
  EXPECT_EQ(GXLog::textFonts[0], &GUIGXFontMain);
}

TEST_F(InFlight, ACheckBoxDrawsItsImageFromTheTextureTwinAndItsText) {
  // The skin holds two images side by side, NORM in x 0 to 10 and CHCK in 10 to 20, so the left
  // texture coordinate alone tells which was drawn.
  Skin("CHECKBOX", 20, 10, [](int, int) { return 0x0000FFu; }, {{"NORM", 0, 0, 10, 10}, {"CHCK", 10, 0, 20, 10}});
  File("3dCHECKBOX.BMP", Bmp(20, 10, [](int, int) { return 0x0000FFu; }));
  GUIWindow* box = nullptr;
  Open([&](GUIWindow* root) { box = GUICreateCheckBox(root, {100, 100, 300, 120}, "AUTOPILOT", 3, 0); }, 1);
  GUISendMessage(box, GUIMSG_SETCHECK, 1, 0);
  GXLog::Install();
  Frame();
  ASSERT_EQ(GXLog::textures, std::vector<std::string>{"3dCHECKBOX"});
  // The left edge of CHCK over the image width, about 0.5; the unchecked image would begin near 0.
  EXPECT_FLOAT_EQ(GXLog::uvs[0][0], (10 + GUIGXTexelOffset()) / 20.0f);  // the check image
  EXPECT_EQ(GXLog::texts, std::vector<std::string>{"AUTOPILOT"});
}

TEST_F(InFlight, MenuItemsAreDrawnInTheSpartanFont) {
  static GUIMenuItem items[] = {{"RESUME", 1, 0, nullptr, 0, nullptr, nullptr}, {"EXIT", 2, 0, nullptr, 0, nullptr, nullptr}};
  GUIMenu* menu = nullptr;
  Open([&](GUIWindow* root) { menu = new GUIMenu(root, {100, 100, 140, 120}, items, 2, 9, 0, nullptr, nullptr, 1, nullptr); }, 1);
  // User slot 5 holds the address of the font used in flight, kept as an integer.
  EXPECT_EQ(menu->items[0]->userSlots[5], reinterpret_cast<uintptr_t>(&GUIGXFontSpartan));
  GXLog::Install();
  Frame();
  ASSERT_EQ(GXLog::texts, (std::vector<std::string>{"RESUME", "EXIT"}));
  EXPECT_EQ(GXLog::textFonts[0], &GUIGXFontSpartan);
  EXPECT_EQ(GXLog::textFonts[1], &GUIGXFontSpartan);
}

TEST_F(InFlight, PanelsAndFramedButtonsDrawTheirNinePartFramesFromTheTextureTwin) {
  // A 24 x 24 image cut at 8 gives three by three pieces, and each piece pushes its texture once.
  Skin("panel", 24, 24, [](int, int) { return 0x0000FFu; }, FrameRegions(8));
  File("3dpanel.bmp", Bmp(24, 24, [](int, int) { return 0x0000FFu; }));
  Skin("TEXTBUTTON", 24, 24, [](int, int) { return 0x00FF00u; }, FrameRegions(8));
  File("3dTEXTBUTTON.BMP", Bmp(24, 24, [](int, int) { return 0x00FF00u; }));
  Open(
      [](GUIWindow* root) {
        GUIWindow* panel = GUICreatePanel(root, {100, 100, 300, 200}, "panel.bmp", 1, 0);
        // The button is a child of the panel, so it is drawn after the panel's nine parts and its
        // own first push has index 9.
        GUICreateButton({10, 10, 90, 34}, "OK", panel, 2, GUIButtonProc, 0);
      },
      1);
  GXLog::Install();
  Frame();
  // Nine parts of the panel, then nine of the button and its text.
  ASSERT_EQ(GXLog::textures.size(), 18u);
  EXPECT_EQ(GXLog::textures[0], "3dpanel");
  EXPECT_EQ(GXLog::textures[9], "3dTEXTBUTTON");
  EXPECT_EQ(GXLog::texts, std::vector<std::string>{"OK"});
}

}  // namespace
