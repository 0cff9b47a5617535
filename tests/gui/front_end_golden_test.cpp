// A test screen of the front end (a panorama picture, framed panels, labels
// in four fonts, an embossed title and the cursor) compared with a reference
// picture of our own, tests/data/gui/front_end_screen.png: once as the
// headless front buffer, and once as shown in a real window on an X server
// (Xvfb), at the reference size and scaled to a bigger window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/gui/gui_fixture.h"
#include "tests/gui/x_server.h"

namespace {

using namespace guitest;

std::string ReferencePath() { return ReferencePicturePath("gui/front_end_screen.png"); }

std::vector<uint8_t> Reference(int* w, int* h) { return ReferencePictureRgb("gui/front_end_screen.png", w, h); }

int Differing(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& ref) { return DifferingPixels(rgb, ref, 8); }

int32_t ScreenProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_OPEN) {
    root->SetSkinByName("panorama.bmp", 0);
    GUIWindow* panel = new GUIWindow(root, {120, 90, 520, 330}, 10, GUISTYLE_FRAME, nullptr, "frame.bmp", 1, nullptr);
    panel->colors.background = 0x203040;
    GUIWindow* title = new GUIWindow(panel, {16, 12, 384, 52}, 11, GUISTYLE_EMBOSS | GUISTYLE_TRANSPARENT,
                                     "SINGLE MISSION", nullptr, 4, nullptr);
    title->colors.text = 0x40C0F0;
    title->colors.background = 0x203040;
    const char* lines[] = {"Abadi MT Condensed, index 1", "Typewriter Regular, index 3", "Andy MT, index 6"};
    const int fonts[] = {1, 3, 6};
    for (int i = 0; i < 3; ++i) {
      GUIWindow* l = new GUIWindow(panel, {20, 64 + 40 * i, 380, 96 + 40 * i}, 12 + i,
                                   GUISTYLE_LEFT | GUISTYLE_TRANSPARENT, lines[i], nullptr, fonts[i], nullptr);
      l->colors.text = 0xF0F0F0;
    }
    GUIWindow* button = new GUIWindow(root, {560, 480, 740, 540}, 20, GUISTYLE_FRAME, "FLY", "frame.bmp", 0, nullptr);
    button->colors.background = 0x305020;
    button->colors.text = 0x00FFFF;
    return 1;
  }
  return root->HandleMessage(msg, a, b);
}

class FrontEndGolden : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    // An evening sky over dark hills, 800 x 600.
    File("panorama.bmp", Bmp(800, 600, [](int x, int y) {
           const int hill = 420 + int(40 * std::sin(x / 70.0)) + int(15 * std::sin(x / 23.0));
           if (y > hill) return uint32_t(0x183018 + ((y - hill) / 8) * 0x000100);
           const int t = y * 255 / 600;
           return uint32_t((60 + t / 2) << 16 | (80 + t / 3) << 8 | (200 - t / 2));
         }));
    // A 24 x 24 frame skin: light edges, darker corners, a middle that shows
    // the window's background (white is transparent).
    File("frame.bmp", Bmp(24, 24, [](int x, int y) {
           const bool edgeX = x < 8 || x >= 16, edgeY = y < 8 || y >= 16;
           if (edgeX && edgeY) return (x + y) % 3 == 0 ? 0x2060A0u : 0x103050u;
           if (edgeX || edgeY) return ((x ^ y) & 2) ? 0x80B0D0u : 0x6090B0u;
           return 0xFFFFFFu;
         }));
    File("frame.RGN", Rgn(FrameRegions(8)));
    // The arrow: white is transparent for the GUI's cursor.
    File("guimouse.bmp", Bmp(16, 16, [](int x, int y) {
           if (x > y || x + y > 22) return 0xFFFFFFu;
           return (x == 0 || x == y || x + y == 22) ? 0x000000u : 0xE0E0E0u;
         }));
    Mount();
    StartDisplay();
    MouseX = 600;
    MouseY = 500;
  }
  // Opens the screen and runs its first frames; the front buffer then holds it.
  void Show() {
    ASSERT_EQ(GUIOpen(ScreenProc, 0), 1);
    GUIFrame();
    GUIFrame();
  }
};

TEST_F(FrontEndGolden, TheTestScreenMatchesItsReferencePicture) {
  Show();
  std::vector<uint8_t> rgb = dd::SurfaceRGB(FrontEndDisplay.primary);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES"))
    dd::WriteSurfacePng(FrontEndDisplay.primary, std::string(out) + "/front_end_screen.png");
  int w = 0, h = 0;
  const std::vector<uint8_t> ref = Reference(&w, &h);
  ASSERT_EQ(w, 800) << "no reference picture at " << ReferencePath();
  ASSERT_EQ(h, 600);
  EXPECT_LE(Differing(rgb, ref), 50);
}

TEST_F(FrontEndGolden, InARealWindowThePictureIsTheSameAndScalesToTheWindowsSize) {
  Show();
  XServer x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  setenv("DISPLAY", x.Name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  dd::Presenter presenter;
  ASSERT_TRUE(presenter.Open("Varnhold", 800, 600, 800, 600));
  presenter.Present(FrontEndDisplay.primary);
  int w = 0, h = 0, rw = 0, rh = 0;
  const std::vector<uint8_t> shown = presenter.ReadWindow(&w, &h);
  const std::vector<uint8_t> ref = Reference(&rw, &rh);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  ASSERT_EQ(rw, 800);
  EXPECT_LE(Differing(shown, ref), 50);
  // The window the settings ask for: the picture fills it.
  presenter.ResizeWindow(1200, 900);
  presenter.Present(FrontEndDisplay.primary);
  const std::vector<uint8_t> big = presenter.ReadWindow(&w, &h);
  ASSERT_EQ(w, 1200);
  ASSERT_EQ(h, 900);
  int off = 0;
  for (int y = 20; y < 600; y += 37)
    for (int x0 = 20; x0 < 800; x0 += 41) {
      const uint8_t* a = &big[(size_t(y * 3 / 2) * 1200 + x0 * 3 / 2) * 3];
      const uint8_t* r = &ref[(size_t(y) * 800 + x0) * 3];
      if (std::abs(a[0] - r[0]) > 24 || std::abs(a[1] - r[1]) > 24 || std::abs(a[2] - r[2]) > 24) ++off;
    }
  EXPECT_LE(off, 12);  // edges of text and frames may fall either way
  presenter.Close();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace
