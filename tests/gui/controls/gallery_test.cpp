// A gallery of the buttons, labels, panels, title plate, check boxes, radio
// group and an open pop-up menu, with skins of our own, shown on the front
// buffer and compared with the reference picture
// tests/data/gui/controls_gallery.png (the top-left 400 x 300 pixels).
#include <gtest/gtest.h>

#include "gui/controls/check_radio.h"
#include "gui/controls/menus.h"
#include "platform/ddraw/surface_ops.h"
#include "tests/gui/controls/button_skins.h"

namespace {

using namespace ctltest;

// The panel, the crop and the reference picture all share this size, so a change here needs a new
// reference picture.
constexpr int kWidth = 400, kHeight = 300;

// Nine-part frame of 3 x 3 cells: corners, edges and fill in their colours.
Colour FrameColours(uint32_t corner, uint32_t edge, uint32_t fill, int cell) {
  // The parameters are captured by value because the returned function outlives this call.
  return [=](int x, int y) {
    const bool ex = x / cell != 1, ey = y / cell != 1;
    if (ex && ey) return corner;
    // Edges are a checkerboard of the edge colour and a darker one. The mask clears the low bit of
    // each byte so that halving can't leak into the channel below: 0x806040 halves to 0x403020,
    // and the OR makes it 0x503030.
    if (ex || ey) return ((x + y) & 1) ? edge : (edge & 0xFEFEFE) >> 1 | 0x101010;
    return fill;
  };
}

// The menu is given a pointer to this table and is still drawn after BuildGallery returns, so the
// table can't be a local there.
GUIMenuItem gPopup[4];

void BuildGallery(GUIWindow* root) {
  GUICreatePanel(root, {0, 0, kWidth, kHeight}, "galpanel.bmp", 1, 0);
  GUIWindow* plate = GUICreateStudLabel(root, {10, 8, 390, 38}, "CONTROL GALLERY", 2);
  GUISendMessage(plate, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>("plate.bmp"), 0);
  gdi::Rect l1{20, 46, 190, 66}, l2{210, 46, 380, 66}, l3{20, 68, 190, 0};
  GUICreateLabel(root, &l1, "Left label", 3, GUISTYLE_LEFT, 1);
  GUICreateLabel(root, &l2, "Right label", 4, GUISTYLE_RIGHT, 1);
  GUICreateLabel(root, &l3, "A centred label that wraps onto a second line", 5, 0, 2);
  GUICreateButton({210, 74, 290, 98}, "OK", root, 6, GUIButtonProc, 0);
  GUIWindow* cancel = GUICreateButton({300, 74, 380, 98}, "CANCEL", root, 7, GUIButtonProc, 0);
  // State 1 is the disabled one, so OK and CANCEL show the two looks of the same button.
  GUISetButtonState(cancel, 1);
  GUICreateMaskButton(root, {20, 112, 36, 128}, 8, GUISTYLE_TOGGLE | GUISTYLE_RIGHT, "OFF", "toggle.bmp");
  auto* on = static_cast<GUIMaskButton*>(GUICreateMaskButton(root, {100, 112, 116, 128}, 9, GUISTYLE_TOGGLE | GUISTYLE_RIGHT, "ON", "toggle.bmp"));
  // Writing the value directly shows the check image without a click or a command.
  on->value = 1;
  auto* knob = new GUIHotspotSelector(root, {210, 110, 260, 130}, 10, 0x8002, nullptr, "rot5pos.bmp", 1, nullptr);
  // Position 3 draws SEL3, rows 40 to 60 of the picture, where the third cell is the lit one.
  knob->value = 3;
  GUIWindow* a = GUICreateCheckBox(root, {20, 140, 190, 160}, "Unchecked", 11, 0);
  GUIWindow* b = GUICreateCheckBox(root, {20, 164, 190, 184}, "Checked", 12, 0);
  GUIWindow* c = GUICreateCheckBox(root, {20, 188, 190, 208}, "Disabled", 13, 0);
  GUISendMessage(b, GUIMSG_SETCHECK, 1, 0);
  GUISendMessage(c, GUIMSG_SETCHECK, 1, 0);
  // Checked as well as disabled, this box calls for the DSCK image, which neither of the other two
  // shows.
  c->SetState(GUISTATE_DISABLED, 1);
  GUICheckBoxSetBoxLeft(a, 1);
  GUICheckBoxSetBoxLeft(b, 1);
  GUICheckBoxSetBoxLeft(c, 1);
  GUIWindow* radios[3];
  const char* sides[3] = {"Allied", "Axis", "Both"};
  for (int i = 0; i < 3; ++i) radios[i] = GUICreateCheckBox(root, {20, 220 + 22 * i, 190, 240 + 22 * i}, sides[i], 20 + i, 0);
  GUIMakeRadioGroup(radios, 3);
  GUISendMessage(radios[1], GUIMSG_SETCHECK, 1, 0);
  gPopup[0] = {"Open mission", 31, 0, nullptr, 0, nullptr, nullptr};
  gPopup[1] = {"", 32, 0, nullptr, 0, nullptr, nullptr};
  gPopup[2] = {"Save mission", 33, 0, nullptr, 0, nullptr, nullptr};
  gPopup[3] = {"Show grid", 34, GUISTYLE_CHECKITEM, nullptr, 0, nullptr, nullptr};
  auto* menu = new GUIMenu(root, {220, 150, 260, 170}, gPopup, 4, 30, GUISTYLE_FRAME, nullptr, nullptr, 1, nullptr);
  menu->Open();
  // The pointer is parked far from the menu, so the highlight on "Save mission" has to be set by
  // hand.
  menu->items[2]->SetState(GUISTATE_PRESSED, 1);
}

class Gallery : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    File("galpanel.bmp", Bmp(24, 24, FrameColours(0x503820, 0x806040, 0x282018, 8)));
    File("galpanel.RGN", Rgn(FrameRegions(8)));
    std::vector<RegionRecord> plate = FrameRegions(6);
    // The stud sits to the right of the 18-pixel frame in the same bitmap. Its disc takes the
    // pixels less than 12 in squared distance from (22, 4); the white around it is transparent.
    plate.push_back({"STUD", 18, 0, 26, 8});
    File("plate.bmp", Bmp(26, 18, [](int x, int y) {
           if (x >= 18) return y < 8 ? ((x - 22) * (x - 22) + (y - 4) * (y - 4) < 12 ? 0xC0D0D8u : 0xFFFFFFu) : 0xFFFFFFu;
           return FrameColours(0x304858, 0x507890, 0x203040, 6)(x, y);
         }));
    File("plate.RGN", Rgn(plate));
    File("TEXTBUTTON.BMP", Bmp(24, 24, FrameColours(0x606060, 0xE0E0E0, 0xC8C8C8, 8)));
    File("TEXTBUTTON.RGN", Rgn(FrameRegions(8)));
    // Toggle faces: grey off, lit green on.
    File("toggle.bmp", Bmp(32, 16, [](int x, int y) {
           const bool rim = (x % 16) < 2 || (x % 16) > 13 || y < 2 || y > 13;
           return rim ? 0x404040u : x < 16 ? 0x707070u : 0x30C040u;
         }));
    // NORM shares its face with SEL, and CHCK with SLCK, so pressing the toggle doesn't change its
    // look; only its value does.
    File("toggle.RGN", Rgn({{"NORM", 0, 0, 16, 16}, {"SEL", 0, 0, 16, 16}, {"CHCK", 16, 0, 32, 16}, {"SLCK", 16, 0, 32, 16}}));
    // Five positions, each a bar of five cells with the selected one lit.
    File("rot5pos.bmp", Bmp(50, 100, [](int x, int y) {
           // The row of 20 pixels gives the position and the column of 10 gives the cell. At y =
           // 45 the position is 2, so the cell from x = 20 is lit, apart from its dark first
           // column.
           const int pos = y / 20, cell = x / 10;
           if (x % 10 == 0 || y % 20 < 4 || y % 20 > 15) return 0x202020u;
           return cell == pos ? 0x20A0F0u : 0x506070u;
         }));
    std::vector<RegionRecord> knob;
    static const char* sel[] = {"SEL1", "SEL2", "SEL3", "SEL4", "SEL5"};
    static const char* hit[] = {"HIT1", "HIT2", "HIT3", "HIT4", "HIT5"};
    for (int i = 0; i < 5; ++i) {
      // SEL regions are whole rows, the pictures to draw, while HIT regions are columns of the 50
      // x 20 window, the zones to click. For i = 2 they are (0, 40, 50, 60) and (20, 0, 30, 20).
      knob.push_back({sel[i], 0, 20 * i, 50, 20 * i + 20});
      knob.push_back({hit[i], 10 * i, 0, 10 * i + 10, 20});
    }
    File("rot5pos.RGN", Rgn(knob));
    File("CHECKBOX.bmp", Bmp(56, 14, [](int x, int y) {
           // Cells run in the order NORM, CHCK, DS, DSCK: the odd ones carry the tick, and those
           // from 2 up use the grey colours.
           const int i = x / 14, lx = x % 14;
           const bool rim = lx < 1 || lx > 12 || y < 1 || y > 12;
           const bool tick = (i == 1 || i == 3) && lx > 3 && lx < 10 && y > 3 && y < 10;
           if (rim) return i >= 2 ? 0x606060u : 0xD0D0D0u;
           if (tick) return i == 3 ? 0x808080u : 0x20C0F0u;
           return 0x101010u;
         }));
    File("CHECKBOX.RGN", Rgn({{"NORM", 0, 0, 14, 14}, {"CHCK", 14, 0, 28, 14}, {"DS", 28, 0, 42, 14}, {"DSCK", 42, 0, 56, 14}}));
    File("menuBox.bmp", Bmp(12, 12, FrameColours(0x1E3A36, 0x3C6A60, 0x1E3A36, 4)));
    File("menuBox.RGN", Rgn(FrameRegions(4)));
    File("menuSeparator.bmp", Bmp(12, 4, [](int, int y) { return y == 1 ? 0x6A9A90u : 0x1E3A36u; }));
    File("menuSeparator.RGN", Rgn({{"MINH", 0, 0, 2, 4}, {"FILH", 2, 0, 10, 4}, {"MAXH", 10, 0, 12, 4}}));
    File("menuCheck.bmp", Bmp(28, 14, [](int x, int y) {
           const bool tick = x >= 14 && x % 14 > 3 && x % 14 < 10 && y > 3 && y < 10;
           // The tick comes to 0xFFFEFE, just off pure white, because white is the transparent
           // colour and would leave a hole.
           return tick ? 0xFFFFFFu - 0x000101u : 0x1E3A36u;
         }));
    File("menuCheck.RGN", Rgn({{"NORM", 0, 0, 14, 14}, {"SEL", 0, 0, 14, 14}, {"CHCK", 14, 0, 28, 14}, {"SLCK", 14, 0, 28, 14}, {"ANCH", 0, 0, 14, 14}}));
  }
};

TEST_F(Gallery, TheControlsMatchTheirReferencePicture) {
  Open(BuildGallery);
  // Keeps the pointer outside the 400 x 300 crop, where it can neither hover over a control nor
  // show in the picture.
  MouseX = 790, MouseY = 590;
  Frame();
  Frame();
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsSystemMemory;
  d.width = kWidth;
  d.height = kHeight;
  dd::Surface* crop = nullptr;
  ASSERT_EQ(FrontEndDisplay.display->CreateSurface(d, &crop), dd::ResultOk);
  const dd::Rect area{0, 0, kWidth, kHeight};
  dd::BltFast(crop, 0, 0, FrontEndDisplay.primary, &area, dd::BltFastWait);
  const std::vector<uint8_t> rgb = dd::SurfaceRGB(crop);
  // Written before the comparison, so a run without a reference picture can still produce one.
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) dd::WriteSurfacePng(crop, std::string(out) + "/controls_gallery.png");
  // Released before the checks on the reference, since a failing ASSERT returns at once and would
  // skip it.
  crop->Release();
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/controls_gallery.png", &w, &h);
  ASSERT_EQ(w, kWidth) << "no reference picture at " << ReferencePicturePath("gui/controls_gallery.png");
  ASSERT_EQ(h, kHeight);
  // At most 50 of the 120,000 pixels may count as different.
  EXPECT_LE(DifferingPixels(rgb, ref, 8), 50);
}

}  // namespace
