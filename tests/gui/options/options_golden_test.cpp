// The sound screen in the front end compared with a reference picture of
// our own, tests/data/gui/options_sound_screen.png: its frame, header, the
// five knobs and three toggles at their positions with their words, and
// the buttons (skins of the test's own making).
#include <cstdlib>

#include "tests/gui/options/options_fixture.h"

namespace opttest {
namespace {

class OptionsGolden : public Options {};

TEST_F(OptionsGolden, TheSoundScreenMatchesItsReferencePicture) {
  Settings.SimEffectVolume = 75;
  Settings.SimMusicVolume = 0;
  Settings.Captions = 0;
  ASSERT_NE(SoundOptionsOpen(GUIGetRootWindow()), nullptr);
  GUIFrame();
  GUIFrame();
  const std::vector<uint8_t> rgb = dd::SurfaceRGB(FrontEndDisplay.primary);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/options_sound_screen.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/options_sound_screen.png", &w, &h);
  ASSERT_EQ(w, 800) << "no reference picture";
  ASSERT_EQ(h, 600);
  EXPECT_LE(DifferingPixels(rgb, ref, 8), 50);
}

}  // namespace
}  // namespace opttest
