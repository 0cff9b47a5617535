// The slider: its fit to the skin, the value under the mouse from 0 at the
// top of the track to the range at the bottom, reports only on a change,
// the knob's place, and a slider without its skin.
#include "gui/controls/slider.h"

#include "tests/gui/controls/controls_fixture.h"

namespace {

using namespace guitest;

class Slider : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    // Ends and middle 16 wide; the knob 20 x 12 around a 16 x 12 hit area.
    File("SliderV.bmp", Bmp(40, 24, [](int x, int y) { return x < 16 ? 0x406080u + uint32_t(y) : 0x2020C0u; }));
    File("SliderV.RGN", Rgn({{"MINV", 0, 0, 16, 8},
                             {"FILV", 0, 8, 16, 16},
                             {"MAXV", 0, 16, 16, 24},
                             {"KNBV", 18, 0, 38, 12},
                             {"HITV", 20, 0, 36, 12}}));
    Mount();
    StartDisplay();
    OpenScreen();
  }
  GUISlider* Make(const char* skin = "SliderV.bmp") {
    auto* s = new GUISlider(GUIGetRootWindow(), {100, 100, 130, 300}, 12, GUISTYLE_TRANSPARENT, nullptr, skin, 1,
                            nullptr);
    s->range = 100;
    GUIFrame();  // the posted fit
    Notes.clear();
    Effects.clear();
    return s;
  }
  // The track the value is read from, in screen coordinates.
  static gdi::Rect Track(const GUISlider* s) {
    return {s->rect.left + s->faceRect.left, s->rect.top + s->faceRect.top + 8 + 6,
            s->rect.left + s->faceRect.right, s->rect.top + s->faceRect.bottom - 8 - 6};
  }
};

TEST_F(Slider, TheBarFitsTheSkinAndIsCentredAcrossTheWindow) {
  GUISlider* s = Make();
  EXPECT_EQ(s->rect.Width(), 30);
  EXPECT_EQ(s->rect.Height(), 200);
  // The face is the bar alone; the window holds the knob's overhang of 2
  // on each side, and the rest of its width is shared out evenly.
  EXPECT_EQ(s->faceRect.Width(), 16);
  EXPECT_EQ(s->faceRect.left, 7);
  EXPECT_EQ(s->faceRect.Height(), 200);
  EXPECT_EQ(s->KnobRect().left, 5);
  EXPECT_EQ(s->KnobRect().right, 25);
}

TEST_F(Slider, AVerticalSliderReadsZeroAtTheTopAndTheRangeAtTheBottom) {
  GUISlider* s = Make();
  const gdi::Rect t = Track(s);
  struct Case {
    int y, value;
  } cases[] = {{t.top, 0}, {t.bottom, 100}, {t.top + t.Height() / 2, 50}, {t.top - 10, 0}, {t.bottom + 10, 100}};
  for (const Case& c : cases) {
    s->value = c.value == 0 ? 1 : 0;  // so that each case is a change
    Press(115, c.y);
    Release(115, c.y);
    EXPECT_EQ(s->value, c.value) << c.y;
  }
  EXPECT_EQ(Count(GUIMSG_COMMAND), 5);
  EXPECT_EQ(Last(GUIMSG_COMMAND)->a, 12u);
  EXPECT_EQ(Last(GUIMSG_COMMAND)->b, 0u);
  EXPECT_EQ(std::count(Effects.begin(), Effects.end(), GUISOUND_SLIDER), 5);
}

TEST_F(Slider, DraggingReportsEachChangeAndNothingElse) {
  GUISlider* s = Make();
  const gdi::Rect t = Track(s);
  Press(115, t.top);
  EXPECT_EQ(Count(GUIMSG_COMMAND), 0);  // already 0: no change
  Move(115, t.top + t.Height() / 4);
  EXPECT_EQ(s->value, 25);
  Move(115, t.top + t.Height() / 4);
  Move(300, t.top + t.Height() / 4);  // across the bar: the value stays
  EXPECT_EQ(Count(GUIMSG_COMMAND), 1);
  Release(300, t.top);
  Move(115, t.bottom);  // the button is up: no drag
  EXPECT_EQ(s->value, 25);
}

TEST_F(Slider, TheKnobStandsAtTheValue) {
  GUISlider* s = Make();
  gdi::Rect inner = s->faceRect;
  inner.top += 8;
  inner.bottom -= 8;
  s->value = 0;
  EXPECT_EQ(s->KnobRect().top, inner.top);
  EXPECT_EQ(s->KnobRect().left, inner.left - 2);  // the knob sticks out by 2
  s->value = 100;
  EXPECT_EQ(s->KnobRect().top, inner.bottom - 12);
  s->value = 50;
  EXPECT_EQ(s->KnobRect().top, inner.top + (inner.Height() - 12) / 2);
  // Painted: the knob's colour where it stands.
  GUIInvalidateRect(s, nullptr);
  GUIFrame();
  const gdi::Rect k = s->KnobRect();
  EXPECT_EQ(dd::ReadPixel(GUISurface, s->rect.left + k.left + 10, s->rect.top + k.top + 6), Rgb565(0x2020C0));
}

TEST_F(Slider, WithoutItsSkinASliderTakesClicksButDoesNotChange) {
  GUISlider* s = Make("missing.bmp");
  s->value = 40;
  EXPECT_EQ(s->HitTest(101, 101), 1);
  Press(110, 290);
  Release(110, 290);
  EXPECT_EQ(s->value, 40);
  EXPECT_EQ(Count(GUIMSG_COMMAND), 0);
}

}  // namespace
