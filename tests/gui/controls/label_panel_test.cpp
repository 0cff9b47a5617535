// Labels, panels, title plates and separators: label sizing and the edges
// written back, the measuring rule, panels passing notifications on to the
// screen, studs and plate text, separator fitting, frame borders, and the
// liveness check with its stale flag.
#include <gtest/gtest.h>

#include "gui/toolkit/gui_fonts.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Made exactly as wide as its text and one line high (the edges written
// back to the caller); the fit the window posts itself then grows it to
// its text with the default margin of 2, so no letter is cut at its edges.
TEST_F(Controls, AOneLineLabelIsExactlyAsWideAsItsTextAndWritesItsEdgesBack) {
  gdi::Rect r{40, 50, 0, 0};
  gdi::Rect made{};
  GUIWindow* label = nullptr;
  Open([&](GUIWindow* root) {
    label = GUICreateLabel(root, &r, "ALTITUDE 12000", 5, GUISTYLE_ONELINE, 2);
    made = label->rect;
  });
  const int32_t w = GUIGetTextWidth(2, "ALTITUDE 12000");
  ASSERT_GT(w, 0);
  EXPECT_EQ(r.right, 40 + w);
  EXPECT_EQ(r.bottom, 50 + GUIGetFontHeight(2));
  EXPECT_EQ(made.Width(), w);
  EXPECT_EQ(made.Height(), GUIGetFontHeight(2));
  EXPECT_EQ(label->rect.Width(), w + 2);
  EXPECT_EQ(label->rect.Height(), GUIGetFontHeight(2) + 2);
  EXPECT_EQ(label->font, 2);
  EXPECT_TRUE(label->style & GUISTYLE_TRANSPARENT);
  EXPECT_EQ(label->colors.text, 0xDCDCDCu);
}

TEST_F(Controls, LabelHeightsCountWrappedLinesByTheCeilingRule) {
  Open([](GUIWindow*) {});
  const int32_t wide = GUIGetTextWidth(1, "WWWWWWWWWWWW");
  const int32_t width = (wide + 1) / 2;  // the first line needs two lines of this width
  ASSERT_LE(GUIGetTextWidth(1, "W"), width);
  gdi::Rect r{10, 10, 10 + width, 0};
  GUIWindow* label = GUICreateLabel(GUIGetRootWindow(), &r, "WWWWWWWWWWWW\nW", 6, 0, 1);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(r.bottom, 10 + 3 * GUIGetFontHeight(1));
  EXPECT_EQ(label->rect.Width(), width);
  // Without a right edge: one line per text line, as wide as the widest.
  gdi::Rect free{10, 100, 0, 0};
  GUICreateLabel(GUIGetRootWindow(), &free, "WWWWWWWWWWWW\nW\n", 7, 0, 1);
  EXPECT_EQ(free.right, 10 + wide);
  EXPECT_EQ(free.bottom, 100 + 3 * GUIGetFontHeight(1));
  // The measuring rule itself: an empty piece adds no line at a width.
  int32_t lines = 0, maxWidth = 0;
  GUIMeasureText(1, "WWWWWWWWWWWW\n\nW", width, &lines, &maxWidth);
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(maxWidth, width);
  // An empty text shows one space.
  gdi::Rect blank{10, 200, 0, 0};
  GUIWindow* empty = GUICreateLabel(GUIGetRootWindow(), &blank, "", 8, 0, 1);
  ASSERT_NE(empty->text, nullptr);
  EXPECT_STREQ(empty->text, " ");
}

TEST_F(Controls, LabelsDrawTheirTextByStyleAndNotWhileTheApplicationIsInactive) {
  gdi::Rect left{100, 100, 300, 130}, right{100, 200, 300, 230};
  GUIWindow* l = nullptr;
  Open([&](GUIWindow* root) {
    l = GUICreateLabel(root, &left, "TEXT", 1, GUISTYLE_LEFT, 1);
    GUICreateLabel(root, &right, "TEXT", 2, GUISTYLE_RIGHT, 1);
  });
  Frame();
  auto span = [](int y0, int y1, int* first, int* last) {
    *first = *last = -1;
    for (int x = 100; x < 300; ++x)
      for (int y = y0; y < y1; ++y)
        if (Near(Shown(x, y), 0xDCDCDC)) {
          if (*first < 0) *first = x;
          *last = x;
        }
  };
  int f = 0, e = 0;
  span(100, 130, &f, &e);
  EXPECT_GE(f, 100);
  EXPECT_LT(f, 110);
  span(200, 230, &f, &e);
  EXPECT_GT(e, 290);
  // Inactive: the text is not drawn through GDI.
  GUIDriverServices.appActive = [] { return 0; };
  l->SetText("OTHER");
  GUIInvalidateRect(l, nullptr);
  EXPECT_EQ(GUILabelProc(l, GUIMSG_PAINT, 0, 0), 1);  // the class handling answers instead
}

TEST_F(Controls, APanelPassesItsChildrensNotificationsToTheScreenAndReturnsItsAnswer) {
  Skin("panel", 24, 24, [](int x, int y) { return (x / 8 == 1 && y / 8 == 1) ? kGreen : kBlue; }, FrameRegions(8));
  Skin("btn", 20, 20, [](int, int) { return kRed; }, {{"NORM", 0, 0, 20, 20}});
  GUIWindow *panel = nullptr, *button = nullptr;
  Open([&](GUIWindow* root) {
    panel = GUICreatePanel(root, {100, 100, 300, 200}, "panel.bmp", 20, 0);
    button = GUICreateMaskButton(panel, {10, 10, 30, 30}, 21, 0, nullptr, "btn.bmp");
  });
  Click(115, 115);
  ASSERT_EQ(Screen::Of(GUIMSG_COMMAND).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].a, 21u);
  EXPECT_EQ(Screen::Of(GUIMSG_COMMAND)[0].b, uintptr_t(button));
  Screen::commandAnswer = 77;
  EXPECT_EQ(GUISendMessage(panel, GUIMSG_COMMAND, 21, uintptr_t(button)), 77);
  GUISendMessage(panel, GUIMSG_SELCHANGE, 3, 21);
  ASSERT_EQ(Screen::Of(GUIMSG_SELCHANGE).size(), 1u);
  EXPECT_EQ(Screen::Of(GUIMSG_SELCHANGE)[0].a, 3u);
  // Other messages stop at the panel.
  EXPECT_EQ(GUISendMessage(panel, GUIMSG_MENUCOMMAND, 1, 2), 0);
  EXPECT_TRUE(Screen::Of(GUIMSG_MENUCOMMAND).empty());
  // It paints its frame: fill inside, the edge at the border.
  Frame();
  EXPECT_TRUE(Near(Shown(200, 150), kGreen));
  EXPECT_TRUE(Near(Shown(101, 150), kBlue));
  // Frame borders and fitting the panel to them.
  gdi::Rect b{};
  GUIGetFrameBorders(panel, &b);
  EXPECT_EQ(b.left, 8);
  EXPECT_EQ(b.top, 8);
  EXPECT_EQ(b.right, 8);
  EXPECT_EQ(b.bottom, 8);
  GUIFitPanelToFrame(panel);
  EXPECT_EQ(panel->rect.Height(), 116);
  GUIGetFrameBorders(button, &b);  // regions, but none of the frame's
  EXPECT_EQ(b.left + b.top + b.right + b.bottom, 0);
}

TEST_F(Controls, ATitlePlateDrawsStudsInItsSlotsAndItsTextCentredBetween) {
  // Frame edges of 4, studs of 6 x 6 (red) and a green fill.
  std::vector<RegionRecord> regions = {{"LEFT", 0, 4, 4, 8}, {"RGHT", 8, 4, 12, 8}, {"TOP", 4, 0, 8, 4},
                                       {"BTTM", 4, 8, 8, 12}, {"TL", 0, 0, 4, 4},  {"TR", 8, 0, 12, 4},
                                       {"BL", 0, 8, 4, 12},  {"BR", 8, 8, 12, 12}, {"FILL", 4, 4, 8, 8},
                                       {"STUD", 12, 0, 18, 6}};
  Skin("plate", 18, 12, [](int x, int y) { return x >= 12 ? (y < 6 ? kRed : 0xFFFFFFu) : (x >= 4 && x < 8 && y >= 4 && y < 8) ? kGreen : kBlue; },
       regions);
  GUIWindow *plate = nullptr, *bare = nullptr;
  Open([&](GUIWindow* root) {
    plate = GUICreateStudLabel(root, {100, 100, 300, 130}, "BRIEFING", 30);
    bare = GUICreateStudLabel(root, {100, 300, 300, 330}, "PLAIN", 31);
  });
  EXPECT_EQ(plate->userSlots[0], reinterpret_cast<uintptr_t>(&GUISkinProc));
  EXPECT_EQ(plate->font, 0);
  GUISendMessage(plate, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>("plate.bmp"), 0);
  Frame();
  // Stud slots: x 4..10 and 190..196, the stud centred vertically (12..18).
  EXPECT_TRUE(Near(Shown(106, 114), kRed));
  EXPECT_TRUE(Near(Shown(292, 114), kRed));
  EXPECT_TRUE(Near(Shown(150, 104), kGreen));  // the fill, not the text
  // The plain plate has no studs and its text centred over the whole window.
  int sum = 0, n = 0;
  for (int x = 100; x < 300; ++x)
    for (int y = 300; y < 330; ++y)
      if (Near(Shown(x, y), 0xDCDCDC)) sum += x, ++n;
  ASSERT_GT(n, 0);
  EXPECT_NEAR(double(sum) / n, 200.0, 4.0);
  EXPECT_EQ(bare->skin, nullptr);
}

TEST_F(Controls, ASeparatorFitsItsBarAcrossAndAlongTheWindow) {
  // A horizontal bar: ends of 4 x 6, fill of 8 x 6.
  Skin("menuSeparator", 16, 6, [](int, int) { return kRed; }, {{"MINH", 0, 0, 4, 6}, {"FILH", 4, 0, 12, 6}, {"MAXH", 12, 0, 16, 6}});
  GUISeparator* sep = nullptr;
  GUISeparator* labelled = nullptr;
  Open([&](GUIWindow* root) {
    sep = new GUISeparator(root, {100, 100, 200, 120}, 40, 0x22, nullptr, "menuSeparator.bmp", 1, nullptr);
    labelled = new GUISeparator(root, {100, 200, 110, 204}, 41, 0x22 | GUISTYLE_LEFT, "AB", "menuSeparator.bmp", 1, nullptr);
  });
  // Across: the window is taller than the bar, which is centred in it; along: stretched to 100.
  EXPECT_EQ(sep->rect.Width(), 100);
  EXPECT_EQ(sep->rect.Height(), 20);
  EXPECT_EQ(sep->faceRect.left, 0);
  EXPECT_EQ(sep->faceRect.right, 100);
  EXPECT_EQ(sep->faceRect.top, 7);
  EXPECT_EQ(sep->faceRect.bottom, 13);
  // A label to the left lengthens the bar; the face starts after it.
  const int32_t n = GUIGetTextWidth(1, "AB") + 2;
  EXPECT_EQ(labelled->rect.Width(), 16 + n);
  EXPECT_EQ(labelled->faceRect.left, n);
  // The default fitting then makes room for the text's height.
  EXPECT_EQ(labelled->rect.Height(), std::max(6, GUIGetFontHeight(1) + 2));
  Frame();
  EXPECT_TRUE(Near(Shown(150, 100), kRed));  // the bar drawn over the window rect
}

TEST_F(Controls, LivenessAndRectsInTheParent) {
  GUIWindow* child = nullptr;
  Open([&](GUIWindow* root) { child = GUICreateWindow(root, {30, 40, 80, 90}, nullptr, 50, 0, nullptr, 1); });
  gdi::Rect r{};
  ASSERT_EQ(GUIGetWindowRectInParent(child, &r), 1);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 80);
  EXPECT_EQ(GUIGetWindowRectInParent(GUIGetRootWindow(), &r), 0);
  EXPECT_EQ(GUIGetWindowRectInParent(child, nullptr), 0);
  GUIStaleWindowFlag = false;
  EXPECT_EQ(GUIWindow::IsAlive(child), 1);
  EXPECT_FALSE(GUIStaleWindowFlag);
  child->Destroy(1);
  EXPECT_EQ(GUIWindow::IsAlive(child), 0);
  EXPECT_TRUE(GUIStaleWindowFlag);
}

}  // namespace
