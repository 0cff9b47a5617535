// A gallery of the value and text controls (zoom view, list box, drop
// list, scroll bars, slider, one-line and multi-line edits, and a message
// box over them) in the front end, compared with a reviewed reference
// picture of our own, tests/data/gui/controls_gallery_lists_edits.png.
// VARNHOLD_WRITE_REFERENCES=<folder> writes the picture anew.
#include "gui/controls/dialogs.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/list_box.h"
#include "gui/controls/scroll_bar.h"
#include "gui/controls/slider.h"
#include "gui/controls/text_edit.h"
#include "gui/controls/zoom_view.h"
#include "platform/ddraw/surface_ops.h"
#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

// Filled by Capture, a static function with no fixture at hand to keep the picture in; it stays
// empty until the third poll.
std::vector<uint8_t> Shot;

class ListsAndEditsGallery : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ScrollSkin();
    FrameSkins({"listbox.BMP", "listbutton.BMP", "TextMultiLin.bmp", "textsinglelin.BMP", "dialog.BMP"});
    for (const char* b : {"ButBlk.bmp", "ButRed.bmp"}) Skin(b, {{"NORM", 50, 60}, {"SEL", 50, 60}, {"DIS", 50, 60}});
    // Red climbs from left to right, green from top to bottom, and blue steps between 0x60 and
    // 0x90 on 40-pixel squares. The ramps peak at 399 * 255 / 400 = 254, so no channel spills into
    // the next.
    File("map.bmp", Bmp(400, 300, [](int x, int y) {
           return uint32_t(x * 255 / 400) | uint32_t(y * 255 / 300) << 8 | uint32_t(((x / 40 + y / 40) % 2) ? 0x60 : 0x90) << 16;
         }));
    // The strip shades by row, reaching 0x80 + 23 * 4 = 0xDC in the low byte, so the sum never
    // carries into the next channel.
    File("SliderV.bmp", Bmp(40, 24, [](int x, int y) { return x < 16 ? 0x406080u + uint32_t(y) * 4 : 0x2020C0u; }));
    File("SliderV.RGN", Rgn({{"MINV", 0, 0, 16, 8},
                             {"FILV", 0, 8, 16, 16},
                             {"MAXV", 0, 16, 16, 24},
                             {"KNBV", 18, 0, 38, 12},
                             {"HITV", 20, 0, 36, 12}}));
    Mount();
    StartDisplay();
    OpenScreen();
  }
  static void Build() {
    GUIWindow* root = GUIGetRootWindow();
    root->colors.background = 0x302818;
    auto* zoom = new GUIZoomView(root, {20, 20, 240, 185}, 1, GUIZOOM_BUFFER | GUIZOOM_SURFACE, "map.bmp");
    zoom->SetZoom(2, 0);
    // 16 pixels of frame and ten rows of 15 put the bottom at 366. Fourteen names go in, four more
    // than the rows can show.
    GUIWindow* box = GUICreateListBox(root, {20, 200, 220, 200 + 16 + 10 * 15}, 2, 0);
    const char* planes[] = {"P-51 Mustang", "P-47 Thunderbolt", "P-38 Lightning", "Spitfire IX", "Bf 109",
                            "Fw 190",       "Me 262",           "B-17",           "B-24",        "Ju 88",
                            "He 111",       "Mosquito",         "Typhoon",        "Tempest"};
    GUIWindow* drop = GUICreateDropList(root, {560, 20, 780, 44}, 3, 0);
    for (const char* p : planes) {
      // One record serves both lists but lives for a single pass of the loop, so its address is
      // good only while the two sends run.
      GUIListItem item{};
      std::snprintf(item.text, sizeof item.text, "%s", p);
      GUISendMessage(box, GUIMSG_ADDITEM, uintptr_t(&item), 0);
      GUISendMessage(drop, GUIMSG_ADDITEM, uintptr_t(&item), 0);
    }
    GUISendMessage(box, GUIMSG_SETSEL, 2, 0);
    GUISendMessage(drop, GUIMSG_SETSEL, 5, 0);
    GUIWindow* across = GUICreateScrollBar(root, {560, 60, 780, 76}, 4, 0);
    GUISendMessage(across, GUIMSG_SETDATA, 0, 10);
    GUISendMessage(across, GUIMSG_SETPOS, 7, 0);
    GUIWindow* down = GUICreateScrollBar(root, {620, 100, 636, 300}, 5, GUISCROLL_VERTICAL);
    GUISendMessage(down, GUIMSG_SETDATA, 0, 10);
    GUISendMessage(down, GUIMSG_SETPOS, 2, 0);
    auto* slider = new GUISlider(root, {560, 100, 590, 300}, 6, GUISTYLE_TRANSPARENT, nullptr, "SliderV.bmp", 1, nullptr);
    slider->value = 30;
    GUIWindow* brief = GUICreateTextEdit(root, {560, 330, 780, 580}, "TextMultiLin.bmp", 7, GUIEDIT_READONLY);
    brief->colors.text = 0xE0E0E0;
    std::string text;
    // The sentences hold no line breaks, so the lines come from wrapping alone. The hex escape
    // ends at the n; a letter from a to f there would be read as part of it.
    for (int i = 1; i <= 12; ++i)
      text += "Leg " + std::to_string(i) + ": escort the bombers over M\xFCnchen at angels twenty. ";
    brief->SetText(text.c_str());
    GUITextEditSetTopLine(brief, 0);
    GUIWindow* notes = GUICreateTextEdit(root, {20, 470, 240, 580}, "TextMultiLin.bmp", 8, 0);
    notes->colors.text = 0xC0FFC0;
    notes->SetText("Notes:\rform up over the coast\rand stay low");
    GUIWindow* callsign = GUICreateTextEdit(root, {20, 420, 240, 450}, "textsinglelin.BMP", 9, GUIEDIT_ONELINE);
    callsign->colors = {0xFFFFFF, 0x000000, 0x808080, 0x40C0F0, 0};
    callsign->SetText("Red Leader");
    callsign->Activate();
    // Selects all ten characters, then moves the start past "Red " so that only "Leader" stays
    // highlighted.
    GUISendMessage(callsign, GUIMSG_MENUCOMMAND, 0, GUIEDIT_SELECTALL);
    GUITextEditState(callsign)->selStart = 4;
  }
  // Runs as the input poll while the test is blocked inside GUIMessageBox. Waiting for the third
  // poll gives the box time to be drawn. The picture is taken before key 1 goes in, because that
  // key ends the box with the answer 2 the test expects.
  static void Capture() {
    static int polls = 0;
    if (++polls == 3) {
      Shot = dd::SurfaceRGB(FrontEndDisplay.primary);
      if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
        dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/controls_gallery_lists_edits.png");
      PushKey(1, 0, true);
      PushKey(1, 0, false);
    }
  }
};

TEST_F(ListsAndEditsGallery, TheControlsMatchTheirReferencePicture) {
  Build();
  GUIFrame();
  GUIFrame();
  // Hooked after the two plain frames, so that Capture's count starts with the message box.
  GUIDriverServices.pollInput = Capture;
  int frames = 0;
  // A lambda without captures can't reach the local count, but it can read a static pointer to it.
  // The pump answers 1 from the 201st call on, as a limit should the keys not close the box.
  static int* counter = &frames;
  GUIDriverServices.pumpMessages = [] { return ++*counter > 200 ? 1 : 0; };
  EXPECT_EQ(GUIMessageBox("Briefing", "Yes", "No", nullptr, "Leave the briefing for the war room?"), 2);
  ASSERT_FALSE(Shot.empty());
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/controls_gallery_lists_edits.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePicturePath("gui/controls_gallery_lists_edits.png");
  ASSERT_EQ(h, 600);
  EXPECT_LE(DifferingPixels(Shot, ref, 8), 80);
}

}  // namespace
