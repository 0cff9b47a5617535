// The zoom view: level clamps, aspect fit and re-centring, the source kept
// inside the image, the buffered incremental redraw against a full one, the
// painting from the buffer and the messages handed to the parent.
#include "gui/controls/zoom_view.h"

#include "platform/ddraw/surface_ops.h"
#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

// A picture whose every pixel tells where it came from (never white).
uint32_t MapColour(int x, int y) {
  return uint32_t(x % 256) | uint32_t(y % 256) << 8 | uint32_t((x / 256) * 16 + (y / 256) * 32 + 8) << 16;
}

int32_t QuietProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_OPEN) return 1;
  return Journal::Proc(w, msg, a, b);
}

class ZoomView : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    File("map.bmp", Bmp(400, 300, MapColour));
    Mount();
    StartDisplay();
    Journal::lines.clear();
    ASSERT_EQ(GUIOpen(QuietProc, 0), 1);
  }
  GUIZoomView* Make(const gdi::Rect& r, uint32_t style, const char* skin = "map.bmp") {
    return new GUIZoomView(GUIGetRootWindow(), r, 7, style, skin);
  }
  // The buffer's pixel as RGB 5-6-5.
  static uint16_t BufferPixel(GUIZoomView* v, int x, int y) {
    if (v->buffer->surface) return uint16_t(dd::ReadPixel(v->buffer->surface, x, y));
    return uint16_t(Rgb565(v->buffer->dib->pixels[size_t(y) * v->buffer->dib->width + x]));
  }
};

TEST_F(ZoomView, LevelsStayBetweenOneAndTwelve) {
  struct Case {
    int32_t from, level, relative, expected;
  } cases[] = {{1, -1, 1, 1}, {12, 1, 1, 12}, {5, 0, 0, 1}, {3, 2, 1, 5}, {4, 40, 0, 12}, {4, -3, 0, 12}, {6, 0, 1, 6}};
  GUIZoomView* v = Make({0, 0, 200, 150}, 0);
  for (const Case& c : cases) {
    v->SetZoom(c.from, 0);
    v->SetZoom(c.level, c.relative);
    EXPECT_EQ(v->zoom, c.expected) << c.from << " " << c.level << " " << c.relative;
  }
}

TEST_F(ZoomView, LevelOneShowsTheWholeImageAndHigherLevelsZoomAboutTheCentre) {
  GUIZoomView* v = Make({100, 100, 300, 250}, 0);
  EXPECT_EQ(v->imageWidth, 400);
  EXPECT_EQ(v->imageHeight, 300);
  EXPECT_EQ(v->zoom, 1);
  EXPECT_EQ(v->viewRect.left, 0);
  EXPECT_EQ(v->viewRect.top, 0);
  EXPECT_EQ(v->viewRect.right, 400);
  EXPECT_EQ(v->viewRect.bottom, 300);
  v->SetZoom(3, 0);  // 1.45^2 = 2.1025: 190 x 142 about the centre
  const float vw = 400 / 2.1025f, vh = 300 / 2.1025f;
  EXPECT_EQ(v->viewRect.left, int32_t((400 - vw + 1) * 0.5f));
  EXPECT_EQ(v->viewRect.Width(), int32_t(v->viewRect.left + vw) - v->viewRect.left);
  EXPECT_EQ(v->viewRect.top, int32_t((300 - vh + 1) * 0.5f));
  EXPECT_NEAR((v->viewRect.left + v->viewRect.right) / 2, 200, 1);
  EXPECT_NEAR((v->viewRect.top + v->viewRect.bottom) / 2, 150, 1);
  // The same level again leaves the view where it is.
  v->viewRect = {10, 20, 10 + v->viewRect.Width(), 20 + v->viewRect.Height()};
  v->SetZoom(3, 0);
  EXPECT_EQ(v->viewRect.left, 10);
  EXPECT_EQ(v->viewRect.top, 20);
}

TEST_F(ZoomView, ATallerFrameShowsMoreOfTheImagesHeightUpToAllOfIt) {
  // Frame 200 x 300 (aspect 0.67) on a 400 x 300 image (1.33): at level 1
  // the view cannot grow taller than the image, so the frame height is cut.
  GUIZoomView* v = Make({0, 0, 200, 300}, GUIZOOM_FIT);
  EXPECT_EQ(v->viewRect.Height(), 300);
  EXPECT_EQ(v->rect.Width(), 200);
  EXPECT_EQ(v->rect.Height(), 150);  // trunc(300 * 200 / 400)
  EXPECT_EQ(v->rect.top, (0 + 300 - 150 + 1) / 2);
}

TEST_F(ZoomView, AWiderFrameNarrowsTheWindowAndKeepsItCentred) {
  GUIZoomView* v = Make({100, 50, 400, 200}, GUIZOOM_FIT);  // 300 x 150 for an image of aspect 4:3
  EXPECT_EQ(v->rect.Width(), 200);
  EXPECT_EQ(v->rect.Height(), 150);
  EXPECT_EQ(v->rect.left, (100 + 400 - 200 + 1) / 2);
  EXPECT_EQ(v->rect.top, 50);
  EXPECT_EQ(v->frameRect.Width(), 300);
  // Without the fit style the window keeps the frame.
  GUIZoomView* plain = Make({100, 250, 400, 400}, 0);
  EXPECT_EQ(plain->rect.Width(), 300);
}

TEST_F(ZoomView, AViewPastTheImagesEdgeIsPulledBack) {
  GUIZoomView* v = Make({0, 0, 200, 150}, GUIZOOM_BUFFER | GUIZOOM_SURFACE);
  v->SetZoom(4, 0);
  const int32_t w = v->viewRect.Width(), h = v->viewRect.Height();
  v->viewRect = {350, -40, 350 + w, -40 + h};
  EXPECT_EQ(v->UpdateView(), 1);
  EXPECT_EQ(v->viewRect.right, 400);
  EXPECT_EQ(v->viewRect.top, 0);
  EXPECT_EQ(v->viewRect.Width(), w);
  EXPECT_EQ(v->UpdateView(), 0);  // nothing changed: nothing drawn
}

TEST_F(ZoomView, AStepOfTenPixelsShiftsTheBufferAndDrawsOnlyTheBandsLikeAFullRedraw) {
  // Views of 1:1 and 2:1 scale, as the map owners set them, so the shift is
  // a whole number of buffer pixels.
  const gdi::Rect starts[] = {{100, 80, 300, 230}, {100, 80, 200, 155}};
  for (uint32_t variant : {uint32_t(GUIZOOM_SURFACE), 0u})
    for (const gdi::Rect& start : starts) {
      GUIZoomView* moved = Make({0, 0, 200, 150}, GUIZOOM_BUFFER | variant);
      ASSERT_NE(moved->buffer, nullptr);
      moved->viewRect = start;
      ASSERT_EQ(moved->UpdateView(), 1);
      const struct {
        int dx, dy;
      } steps[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 10}, {-10, 10}};
      for (const auto& s : steps) {
        moved->viewRect.left += s.dx;
        moved->viewRect.right += s.dx;
        moved->viewRect.top += s.dy;
        moved->viewRect.bottom += s.dy;
        GUIZoomView* fresh = Make({0, 0, 200, 150}, GUIZOOM_BUFFER | variant);
        fresh->viewRect = moved->viewRect;
        fresh->drawnRect = {0, 0, 0, 0};  // a whole redraw
        ASSERT_EQ(moved->UpdateView(), 1);
        ASSERT_EQ(fresh->UpdateView(), 1);
        int differing = 0;
        for (int y = 0; y < 150; ++y)
          for (int x = 0; x < 200; ++x) differing += BufferPixel(moved, x, y) != BufferPixel(fresh, x, y);
        // The shifted buffer keeps stale pixels where a band was not drawn.
        EXPECT_EQ(differing, 0) << "variant " << variant << " scale " << 200 / start.Width() << " step " << s.dx
                                << "," << s.dy;
        fresh->Destroy(1);
      }
      moved->Destroy(1);
    }
}

TEST_F(ZoomView, PaintingCopiesTheBufferIntoTheWindow) {
  GUIZoomView* v = Make({40, 30, 240, 180}, GUIZOOM_BUFFER | GUIZOOM_SURFACE);
  v->SetZoom(3, 0);
  GUIFrame();
  const gdi::Rect& r = v->viewRect;
  // The window's top-left pixel is the view's top-left image pixel.
  EXPECT_EQ(uint16_t(dd::ReadPixel(GUISurface, 40, 30)), Rgb565(MapColour(r.left, r.top)));
  EXPECT_EQ(uint16_t(dd::ReadPixel(GUISurface, 40 + 100, 30 + 75)), BufferPixel(v, 100, 75));
}

TEST_F(ZoomView, PressesAndEditorMessagesGoToTheParent) {
  GUIZoomView* v = Make({40, 30, 240, 180}, 0);
  Journal::lines.clear();
  PushMouse(1, 50, 40);
  GUIFrame();
  EXPECT_TRUE(Journal::Saw("-32768:99"));
  EXPECT_EQ(GUISendMessage(v, 0xB000, 1, 2), 0);  // the root's default answer
  EXPECT_TRUE(Journal::Saw("-32768:45056"));
  EXPECT_FALSE(Journal::Saw("-32768:65"));
  // Without a parent nothing is forwarded.
  GUIZoomView* orphan = new GUIZoomView(nullptr, {0, 0, 10, 10}, 3, 0, nullptr);
  EXPECT_EQ(orphan->imageWidth, 0);
  EXPECT_EQ(GUISendMessage(orphan, GUIMSG_RBUTTONDOWN, 1, 1), 0);
  orphan->Destroy(1);
}

}  // namespace
