// GUI fonts: the extra width of font 0, the GX fonts by renderer width, the
// text colours by state, and the three copies of embossed text.
#include <gtest/gtest.h>

#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

// Each test gets the base fixture's clean state first, then the headless display, then an open GUI
// with no root procedure. The measuring tests compare the toolkit's figures with gdi's for the
// same font, so no pixel width is written down. The embossing test paints a whole frame and finds
// the text by scanning GUISurface for exact colours. Closing is left to the base TearDown, which
// calls GUIClose while GUIIsOpen is set.
class GuiFonts : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartDisplay();
    GUIOpen(nullptr, 0);
  }
};

TEST_F(GuiFonts, FontZeroMeasuresTwoPixelsMorePerCharacter) {
  gdi::Font* spartan = GUIGetFont(0);
  ASSERT_NE(spartan, nullptr);
  // Two characters at 2 extra pixels each make the 4.
  EXPECT_EQ(GUIGetTextWidth(0, "AB"), gdi::GetTextExtent(spartan, "AB").cx + 4);
  EXPECT_EQ(GUIGetTextWidth(1, "AB"), gdi::GetTextExtent(GUIGetFont(1), "AB").cx);
  EXPECT_EQ(GUIGetTextWidth(1, ""), 0);
  EXPECT_EQ(GUIGetTextWidth(1, nullptr), 0);
  // Indices 1 and 2 are the same face at two sizes.
  EXPECT_GT(GUIGetFontHeight(1), GUIGetFontHeight(2));
  EXPECT_EQ(gdi::FontFileOf(GUIGetFont(1)), gdi::FontFileOf(GUIGetFont(2)));
  EXPECT_EQ(GUIGetFont(7), nullptr);
}

TEST_F(GuiFonts, TheGXFontsFollowTheRendererWidth) {
  struct Case {
    int width;
    const char *main, *small, *spartan;
  } cases[] = {{1024, "Abadi14", "Abadi12", "Spartan14"},
               {1019, "Abadi12", "Abadi10", "Spartan12"},
               {795, "Abadi12", "Abadi10", "Spartan12"},
               {794, "Abadi10", "Abadi8", "Spartan10"}};
  // 795 and 794 pin the lower step exactly; the upper one is only held between 1019 and 1024.
  for (const Case& c : cases) {
    const char *m, *s, *p;
    GUIGXFontNames(c.width, &m, &s, &p);
    EXPECT_STREQ(m, c.main) << c.width;
    EXPECT_STREQ(s, c.small) << c.width;
    EXPECT_STREQ(p, c.spartan) << c.width;
  }
  EXPECT_EQ(GUIGXFontFor(0), &GUIGXFontSpartan);
  EXPECT_EQ(GUIGXFontFor(2), &GUIGXFontSmall);
  EXPECT_EQ(GUIGXFontFor(5), &GUIGXFontMain);
}

// The bounding box of the pixels of one colour in GUISurface.
gdi::Rect Box(uint32_t pixel) {
  // Starts inside out, so a colour that is not found leaves right at -1; right and bottom are the
  // last matching pixels, not one past them.
  gdi::Rect b{800, 600, -1, -1};
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (dd::ReadPixel(GUISurface, x, y) == pixel) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST_F(GuiFonts, EmbossedTextHasALightCopyBelowRightAndADarkCopyAboveLeft) {
  GUIWindow* label = new GUIWindow(GUIGetRootWindow(), {100, 100, 300, 140}, 1, GUISTYLE_EMBOSS, "Varnhold", nullptr, 1,
                                   nullptr);
  label->colors.background = 0x404040;
  label->colors.text = 0x0000FF;
  GUIFrame();
  // The copies are the background shifted by 0x14 per channel: 0x40 + 0x14 = 0x54 and 0x40 - 0x14
  // = 0x2C.
  const gdi::Rect text = Box(Rgb565(0x0000FF)), light = Box(Rgb565(0x545454)), dark = Box(Rgb565(0x2C2C2C));
  ASSERT_GE(text.right, 0);
  ASSERT_GE(light.right, 0);
  ASSERT_GE(dark.right, 0);
  // Only the outer edges are compared, as the overlapping copies can hide each other's inner ones.
  EXPECT_EQ(light.right, text.right + 1);
  EXPECT_EQ(light.bottom, text.bottom + 1);
  EXPECT_EQ(dark.left, text.left - 1);
  EXPECT_EQ(dark.top, text.top - 1);
  // Disabled, the text takes the disabled colour.
  label->SetState(GUISTATE_DISABLED, 1);
  GUIFrame();
  EXPECT_LT(Box(Rgb565(0x0000FF)).right, 0);
  EXPECT_GE(Box(Rgb565(0x808080)).right, 0);
}

}  // namespace
