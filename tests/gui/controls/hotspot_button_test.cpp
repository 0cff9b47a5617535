// Buttons driven through the toolkit's driver: hotspot selectors (zones,
// the later zone winning, sounds by zone count and id, the 250 ms repeat),
// toggling mask buttons and their mask shape, label placement and fitting,
// the framed button procedure, button states, and the in-flight drawing.
#include <gtest/gtest.h>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

std::vector<RegionRecord> FiveZones() {
  std::vector<RegionRecord> r;
  static const char* hit[] = {"HIT1", "HIT2", "HIT3", "HIT4", "HIT5"};
  static const char* sel[] = {"SEL1", "SEL2", "SEL3", "SEL4", "SEL5"};
  for (int i = 0; i < 5; ++i) {
    r.push_back({hit[i], 10 * i, 0, 10 * i + 10, 10});
    r.push_back({sel[i], 0, 10 * i, 50, 10 * i + 10});
  }
  return r;
}

// Three overlapping zones: HIT2 covers the right half of HIT1, HIT3 the right
// half of HIT2.
std::vector<RegionRecord> ThreeZones() {
  return {{"SEL1", 0, 0, 30, 10}, {"HIT1", 0, 0, 20, 10}, {"HIT2", 10, 0, 30, 10}, {"HIT3", 20, 0, 30, 10}};
}

TEST_F(Controls, ARotarySelectorChangesZoneByZoneWithAKnobClickAndACommandPerChange) {
  Skin("rot5pos", 50, 50, [](int, int) { return kRed; }, FiveZones());
  GUIHotspotSelector* knob = nullptr;
  Open([&](GUIWindow* root) { knob = new GUIHotspotSelector(root, {100, 100, 150, 110}, 300, 0x8002, nullptr, "rot5pos.bmp", 1, nullptr); });
  ASSERT_EQ(knob->zones.size(), 5u);
  EXPECT_EQ(knob->value, 1);
  std::vector<int32_t> seen;
  Screen::onCommand = [&](uintptr_t a, uintptr_t b) {
    EXPECT_EQ(a, 300u);
    EXPECT_EQ(b, uintptr_t(knob));
    seen.push_back(knob->value);
  };
  Down(105, 105);  // zone 1, the value it has: no command, no sound
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(Effects.empty());
  // The press told the parent which selector to caption.
  EXPECT_EQ(GUIGetRootWindow()->userSlots[8], 300u);
  bool drawText = false;
  for (const Received& r : Screen::Of(GUIMSG_DRAWTEXT)) drawText |= r.a == 0;
  EXPECT_TRUE(drawText);
  for (int x : {115, 125, 135, 145}) Move(x, 105);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(Effects, (std::vector<int32_t>{8, 8, 8, 8}));
  Move(146, 105);  // the same zone again: nothing
  EXPECT_EQ(seen.size(), 4u);
  Up(146, 105);    // the release sends the mask button's command
  EXPECT_EQ(knob->value, 5);
}

TEST_F(Controls, SmallSwitchesClickByDirectionAndTheLaterOfOverlappingZonesWins) {
  Skin("tog3pos", 30, 10, [](int, int) { return kGreen; }, ThreeZones());
  GUIHotspotSelector* sw = nullptr;
  Open([&](GUIWindow* root) { sw = new GUIHotspotSelector(root, {100, 100, 130, 110}, 301, 0x8002, nullptr, "tog3pos.bmp", 1, nullptr); });
  std::vector<int32_t> values;
  Screen::onCommand = [&](uintptr_t, uintptr_t) { values.push_back(sw->value); };
  Down(105, 105);
  for (int x : {115, 125, 115, 105}) Move(x, 105);
  EXPECT_EQ(values, (std::vector<int32_t>{2, 3, 2, 1}));
  EXPECT_EQ(Effects, (std::vector<int32_t>{6, 6, 5, 5}));  // down as the number grows, up as it falls
}

TEST_F(Controls, TheTwoKnobSoundingSwitchesClickOnEveryHitButNotOutsideTheZones) {
  Skin("tog2pos", 30, 10, [](int, int) { return kGreen; }, {{"SEL1", 0, 0, 30, 20}, {"HIT1", 0, 0, 10, 10}, {"HIT2", 10, 0, 20, 10}});
  Open([&](GUIWindow* root) { new GUIHotspotSelector(root, {100, 100, 130, 120}, 257, 0x8002, nullptr, "tog2pos.bmp", 1, nullptr); });
  Down(105, 105);  // zone 1 again
  Move(106, 105);  // still zone 1
  Move(125, 105);  // in the window but in no zone
  EXPECT_EQ(Effects, (std::vector<int32_t>{8, 8}));
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
}

TEST_F(Controls, ARepeatingSelectorCommandsEveryTickWhileHeldInsideAndStopsAtTheRelease) {
  Skin("rot5pos", 50, 50, [](int, int) { return kRed; }, FiveZones());
  GUIHotspotSelector* sel = nullptr;
  Open([&](GUIWindow* root) {
    sel = new GUIHotspotSelector(root, {100, 100, 150, 110}, 302, 0x8002 | GUISTYLE_REPEAT, nullptr, "rot5pos.bmp", 1, nullptr);
  });
  Down(115, 105);  // a zone change, but a repeating selector does not command on it
  EXPECT_EQ(sel->value, 2);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
  EXPECT_EQ(sel->timerInterval, 250u);
  Now += 250;  // due, not yet past
  Frame();
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 0u);
  Now += 1;
  Frame();
  Now += 251;
  Frame();
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 2u);
  Move(300, 300);  // held, but outside
  Now += 251;
  Frame();
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 2u);
  Move(115, 105);
  Now += 251;
  Frame();
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 3u);
  Up(115, 105);  // the release's own command, then no more ticks
  EXPECT_EQ(sel->timerInterval, 0u);
  const size_t atRelease = Screen::Of(GUIMSG_COMMAND).size();
  EXPECT_EQ(atRelease, 4u);
  Now += 1000;
  Frame();
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), atRelease);
}

TEST_F(Controls, AToggleReleasedOutsideDoesNothingAndInsideTogglesBeforeItTells) {
  Skin("tgl", 40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; },
       {{"NORM", 0, 0, 20, 20}, {"SEL", 0, 0, 20, 20}, {"CHCK", 20, 0, 40, 20}, {"SLCK", 20, 0, 40, 20}});
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) { button = GUICreateMaskButton(root, {200, 200, 220, 220}, 400, GUISTYLE_TOGGLE, nullptr, "tgl.bmp"); });
  auto* toggle = static_cast<GUIMaskButton*>(button);
  std::vector<int32_t> valueAtCommand;
  Screen::onCommand = [&](uintptr_t, uintptr_t) { valueAtCommand.push_back(toggle->value); };
  Down(210, 210);
  Move(300, 300);
  Up(300, 300);
  EXPECT_EQ(toggle->value, 0);
  EXPECT_TRUE(valueAtCommand.empty());
  Click(210, 210);
  EXPECT_EQ(valueAtCommand, std::vector<int32_t>{1});
  // Checked, the button shows its check image.
  Frame();
  EXPECT_TRUE(Near(Shown(205, 205), kGreen));
  Click(210, 210);
  EXPECT_EQ(valueAtCommand, (std::vector<int32_t>{1, 0}));
  EXPECT_TRUE(Near(Shown(205, 205), kRed));
}

TEST_F(Controls, AMaskButtonIsHitOnlyOnTheOpaquePartOfItsMask) {
  // The left half is white: transparent, not part of the button.
  Skin("shape", 20, 20, [](int x, int) { return x < 10 ? kWhite : kRed; }, {{"MASK", 0, 0, 20, 20}, {"NORM", 0, 0, 20, 20}});
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) { button = GUICreateMaskButton(root, {200, 200, 220, 220}, 401, 0, nullptr, "shape.bmp"); });
  EXPECT_EQ(button->HitTest(205, 205), 0);
  EXPECT_EQ(button->HitTest(215, 205), 1);
  EXPECT_EQ(button->HitTest(225, 205), 0);
  Click(205, 205);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
  Click(215, 205);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].a, 401u);
}

TEST_F(Controls, ALabelLeftOfAFaceWithoutAnchorIsFittedBesideItAndDrawnLeftAligned) {
  Skin("face", 40, 20, [](int, int) { return kRed; }, {{"NORM", 0, 0, 40, 20}});
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) {
    button = GUICreateMaskButton(root, {100, 300, 140, 320}, 402, GUISTYLE_LEFT, "WIDE LABEL", "face.bmp");
  });
  auto* b = static_cast<GUIMaskButton*>(button);
  const int32_t tw = GUIGetTextWidth(2, "WIDE LABEL") + 2;
  ASSERT_GT(tw, 40);
  EXPECT_EQ(button->rect.Width(), 40 + tw);
  EXPECT_EQ(button->rect.Height(), 20);
  EXPECT_EQ(b->faceRect.left, tw);  // the face at the right
  EXPECT_EQ(b->faceRect.right, tw + 40);
  Frame();
  // The label's pixels start at the window's left (inset 2) and end before the face.
  int first = -1, last = -1;
  for (int x = 100; x < 100 + tw; ++x)
    for (int y = 300; y < 320; ++y)
      if (Near(Shown(x, y), 0xFEFEFE)) {
        if (first < 0) first = x;
        last = x;
      }
  ASSERT_GE(first, 0);
  EXPECT_LE(first, 100 + 5);
  EXPECT_LT(last, 100 + tw);
  EXPECT_TRUE(Near(Shown(100 + tw + 20, 310), kRed));
  // A wide window keeps its width; the face stays at its right edge.
  GUIPostMessage(button, GUIMSG_FIT, 0, 0, 0);
  Frame();
  EXPECT_EQ(button->rect.Width(), 40 + tw);
}

TEST_F(Controls, AnAnchorCentresTheLabelOverItsPartOfTheFace) {
  // A 60 x 20 face whose anchor is its right half.
  Skin("anch", 60, 40, [](int, int y) { return y < 20 ? kRed : kGreen; },
       {{"NORM", 0, 20, 60, 40}, {"ANCH", 30, 20, 60, 40}});
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) { button = GUICreateMaskButton(root, {100, 100, 160, 120}, 403, 0, "I", "anch.bmp"); });
  Frame();
  // The narrow label lies in the anchor's half, centred on x = 145.
  int sum = 0, n = 0;
  for (int x = 100; x < 160; ++x)
    for (int y = 100; y < 120; ++y)
      if (Near(Shown(x, y), 0xFEFEFE)) sum += x, ++n;
  ASSERT_GT(n, 0);
  EXPECT_NEAR(double(sum) / n, 145.0, 3.0);
}

TEST_F(Controls, TheFramedButtonProcedureClicksOnlyWhenReleasedInsideAndAnswersItsAccelerator) {
  Skin("TEXTBUTTON", 24, 24, [](int x, int y) { return (x / 8 == 1 && y / 8 == 1) ? 0x303030u : 0xA0A0A0u; }, FrameRegions(8));
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) { button = GUICreateButton({500, 100, 600, 130}, "OK", root, 7, GUIButtonProc, 0); });
  ASSERT_NE(button->skin, nullptr);
  EXPECT_EQ(button->font, 2);
  EXPECT_EQ(button->colors.background, 0x808080u);
  EXPECT_EQ(button->colors.text, 0u);
  EXPECT_TRUE(button->style & GUISTYLE_TRANSPARENT);
  Down(550, 115);
  EXPECT_EQ(Effects, std::vector<int32_t>{3});
  ASSERT_EQ(Screen::Of(GUIMSG_BUTTONDOWN).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_BUTTONDOWN)[0].a, 7u);
  EXPECT_EQ(GUIGetButtonState(button), 2);
  Move(700, 115);
  EXPECT_EQ(GUIGetButtonState(button), 4);
  Up(700, 115);
  EXPECT_TRUE(Screen::Of(GUIMSG_COMMAND).empty());
  Click(550, 115);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].a, 7u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].b, 0u);
  button->accelKey = 28;
  Key(156);  // keypad Enter folds onto Enter
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 2u);
  // The frame's fill shows the nine-part face.
  Frame();
  EXPECT_TRUE(Near(Shown(510, 115), 0x303030));
  EXPECT_TRUE(Near(Shown(500, 100), 0xA0A0A0));
}

TEST_F(Controls, ButtonStatesSetTheHighlightWithoutTouchingTheDisabledBit) {
  GUIWindow* button = nullptr;
  Open([&](GUIWindow* root) { button = GUICreateButton({10, 10, 60, 30}, "X", root, 8, GUIButtonProc, 0); });
  EXPECT_EQ(GUIGetButtonState(nullptr), 0);
  EXPECT_EQ(GUISetButtonState(nullptr, 1), 0);
  EXPECT_EQ(GUISetButtonState(button, 2), 4);
  EXPECT_EQ(GUISetButtonState(button, 1), 2);
  EXPECT_TRUE(button->state & GUISTATE_PRESSED);
  EXPECT_EQ(GUISetButtonState(button, 4), 1);
  EXPECT_FALSE(button->state & GUISTATE_PRESSED);
  EXPECT_TRUE(button->state & GUISTATE_DISABLED);
  EXPECT_EQ(GUIGetButtonState(button), 1);
  EXPECT_EQ(GUIButtonHeight(), GUIGetFontHeight(2) + 4);
  EXPECT_EQ(GUIButtonWidth("CANCEL"), GUIGetTextWidth(2, "CANCEL") + 10);
}

TEST_F(Controls, APanelFrameUsesTheNinePartsOnlyWithMoreThanSevenRegions) {
  Skin("nine", 24, 24, [](int x, int y) { return (x / 8 == 1 && y / 8 == 1) ? kGreen : kRed; }, FrameRegions(8));
  Skin("few", 24, 24, [](int x, int) { return x < 12 ? kGreen : kRed; }, {{"LEFT", 0, 0, 8, 8}, {"FILL", 8, 8, 16, 16}});
  Open([](GUIWindow*) {});
  GUICdib* nine = GUIAcquireSkin("nine.bmp", 0);
  GUICdib* few = GUIAcquireSkin("few.bmp", 0);
  auto canvas = gdi::CreateBitmap(100, 100, 24, 0);
  auto dc = gdi::DC::ForBitmap(canvas.get());
  auto at = [&](int x, int y) { return canvas->pixels[size_t(y) * 100 + x]; };
  EXPECT_EQ(nine->DrawPanelFrame(dc.get(), {0, 0, 60, 60}, 1, 0), 1);
  EXPECT_EQ(at(30, 30), kGreen);  // the fill tiled in the middle
  EXPECT_EQ(at(59, 59), kRed);    // a corner in the far corner
  EXPECT_EQ(nine->DrawPanelFrame(dc.get(), {0, 0, 60, 60}, 7, 0), 1);  // a row above 3 is row 0
  EXPECT_EQ(few->DrawPanelFrame(dc.get(), {70, 70, 100, 100}, 1, 0), 1);
  EXPECT_EQ(at(71, 71), kGreen);  // the whole bitmap at the corner
  EXPECT_EQ(at(90, 71), kRed);
  EXPECT_EQ(at(96, 96), 0u);      // unscaled: nothing beyond 24 pixels
  GUIReleaseSkin(nine);
  GUIReleaseSkin(few);
}

// ---- in flight --------------------------------------------------------------------

TEST_F(Controls, InFlightButtonsDrawTheirRegionsFromTheTextureTwinAndTheLabelInTheSmallFont) {
  Skin("rot5pos", 50, 50, [](int, int) { return kRed; }, FiveZones());
  File("3drot5pos.bmp", Bmp(50, 50, [](int, int) { return kRed; }));
  Skin("tgl", 40, 20, [](int, int) { return kRed; }, {{"NORM", 0, 0, 20, 20}, {"CHCK", 20, 0, 40, 20}});
  File("3dtgl.bmp", Bmp(40, 20, [](int, int) { return kRed; }));
  GXLog::Install();
  GUIHotspotSelector* knob = nullptr;
  GUIWindow* toggle = nullptr;
  Open(
      [&](GUIWindow* root) {
        knob = new GUIHotspotSelector(root, {100, 100, 150, 110}, 300, 0x8002, nullptr, "rot5pos.bmp", 1, nullptr);
        toggle = GUICreateMaskButton(root, {300, 100, 320, 120}, 401, GUISTYLE_TOGGLE, "T", "tgl.bmp");
      },
      1);
  knob->value = 3;
  static_cast<GUIMaskButton*>(toggle)->value = 1;
  GXLog::Install();
  Frame();
  ASSERT_EQ(GXLog::textures, (std::vector<std::string>{"3drot5pos", "3dtgl"}));
  const float o = GUIGXTexelOffset();
  // The knob's third position image: rows 20..30 of the 50-pixel texture.
  EXPECT_FLOAT_EQ(GXLog::uvs[0][1], (20 + o) / 50.0f);
  EXPECT_FLOAT_EQ(GXLog::uvs[0][3], (30 + o) / 50.0f);
  // The checked toggle: the check image, columns 20..40.
  EXPECT_FLOAT_EQ(GXLog::uvs[1][0], (20 + o) / 40.0f);
  ASSERT_EQ(GXLog::textFonts.size(), 1u);
  EXPECT_EQ(GXLog::textFonts[0], &GUIGXFontSmall);
}

}  // namespace
