// Skin bitmaps and the skin cache: regions, masks and masked drawing, the
// selection fallbacks, tiling, name limits, reference counts, the surface
// form, the skin-painting procedure, and the GX calls of in-flight skins.
#include <gtest/gtest.h>

#include "gx/GXDraw.h"
#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00;

class Skins : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartDisplay();
  }
  // A 24-bit memory bitmap filled with a colour, and a DC on it.
  std::unique_ptr<gdi::Bitmap> canvas = gdi::CreateBitmap(100, 100, 24, kGreen);
  std::unique_ptr<gdi::DC> dc = gdi::DC::ForBitmap(canvas.get());
  uint32_t At(int x, int y) const { return canvas->pixels[size_t(y) * 100 + x]; }
};

TEST_F(Skins, RegionFilesNameRectanglesLookedUpInAnyCase) {
  File("button.bmp", Bmp(40, 40, [](int, int y) { return y < 20 ? kRed : kBlue; }));
  File("button.RGN", Rgn({{"NORM", 0, 0, 40, 20}, {"SEL1", 0, 20, 40, 40}, {"NORM", 5, 5, 6, 6}}));
  Mount();
  GUICdib b("button.bmp", GUICDIB_MASK);
  ASSERT_EQ(b.RegionCount(), 2u);
  gdi::Rect r{};
  ASSERT_EQ(b.FindRegion("norm", &r), 1);  // the first of the two NORM records
  EXPECT_EQ(r.Width(), 40);
  EXPECT_EQ(r.Height(), 20);
  ASSERT_EQ(b.FindRegion("SEL1", &r), 1);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(b.FindRegion("FILL", &r), 0);
  EXPECT_TRUE(r.Empty());
  // A file cut inside its records keeps the records that fit.
  std::vector<uint8_t> cut = Rgn({{"NORM", 0, 0, 4, 4}, {"SEL", 0, 4, 4, 8}});
  cut.resize(cut.size() - 10);
  std::map<std::string, gdi::Rect, GUINameLess> regions;
  EXPECT_FALSE(GUIParseRegions(cut.data(), cut.size(), &regions));
  EXPECT_EQ(regions.size(), 1u);
  // Absurd coordinates are kept within the largest image size.
  std::vector<uint8_t> wild = Rgn({{"LEFT", INT32_MIN + 2, 0, INT32_MAX, 10}});
  regions.clear();
  ASSERT_TRUE(GUIParseRegions(wild.data(), wild.size(), &regions));
  EXPECT_EQ(regions.at("LEFT").left, -32768);
  EXPECT_EQ(regions.at("LEFT").Width(), 65536);
}

TEST_F(Skins, WhitePixelsBecomeTheMaskAndMaskedDrawingLeavesTheBackground) {
  File("plain.bmp", Bmp(10, 10, [](int, int) { return kRed; }));
  File("cornered.bmp", Bmp(10, 10, [](int x, int y) { return (x < 2 && y < 2) ? kWhite : kRed; }));
  File("grey.bmp", Bmp(10, 10, [](int x, int) { return x < 5 ? 0xFF : 0x10; }, 8));
  Mount();
  GUICdib plain("plain.bmp", GUICDIB_MASK), cornered("cornered.bmp", GUICDIB_MASK), grey("grey.bmp", GUICDIB_MASK);
  EXPECT_EQ(plain.mask, nullptr);
  EXPECT_EQ(grey.mask, nullptr);  // 8 bits: loaded, never masked
  EXPECT_EQ(grey.Width(), 10);
  ASSERT_NE(cornered.mask, nullptr);
  gdi::COLORREF c = 1;
  ASSERT_EQ(cornered.GetPixel(&c, 0, 0, 1), 1);
  EXPECT_EQ(c, 0u);
  ASSERT_EQ(cornered.GetPixel(&c, 5, 5, 1), 1);
  EXPECT_EQ(c, kWhite);
  EXPECT_EQ(cornered.GetPixel(&c, 10, 0, 1), 0);
  ASSERT_EQ(cornered.BlitToDC(dc.get(), 20, 20, 30, 30, nullptr, 0), 1);
  EXPECT_EQ(At(20, 20), kGreen);  // transparent corner
  EXPECT_EQ(At(25, 25), kRed);
  EXPECT_EQ(At(19, 19), kGreen);
  // Without the mask the white corner is copied.
  cornered.BlitToDC(dc.get(), 40, 40, 50, 50, nullptr, GUIBLIT_NOMASK);
  EXPECT_EQ(At(40, 40), kWhite);
}

TEST_F(Skins, SelectionFallsBackToSel1AndTilesAreCutAtTheEdge) {
  File("sel.bmp", Bmp(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kBlue : 0x00FFFF; }));
  File("sel.RGN", Rgn({{"SEL1", 10, 0, 20, 10}, {"SEL3", 20, 0, 30, 10}}));
  Mount();
  GUICdib b("sel.bmp", 0);
  EXPECT_STREQ(b.SelectionRegion(0), "SEL1");  // no DIS
  EXPECT_STREQ(b.SelectionRegion(3), "SEL3");
  EXPECT_STREQ(b.SelectionRegion(0xB), "SEL1");
  ASSERT_EQ(b.DrawSelection(dc.get(), {0, 0, 10, 10}, 0, 0), 1);
  EXPECT_EQ(At(5, 5), kBlue);
  // The red first 10 columns tiled over 25: 10, 10 and 5.
  const gdi::Rect red{0, 0, 10, 10};
  ASSERT_EQ(b.BlitToDC(dc.get(), 0, 50, 25, 60, &red, GUIBLIT_TILE), 1);
  for (int x : {0, 9, 10, 19, 20, 24}) EXPECT_EQ(At(x, 55), kRed) << x;
  EXPECT_EQ(At(25, 55), kGreen);
  // A stretch fills the destination.
  b.BlitToDC(dc.get(), 0, 70, 60, 75, nullptr, GUIBLIT_STRETCH);
  EXPECT_EQ(At(59, 72), 0x00FFFFu);
  EXPECT_EQ(At(1, 72), kRed);
}

TEST_F(Skins, TheCacheSharesByNameAndALaterAcquireAfterAReleaseLoadsAfresh) {
  File("ButBlk.bmp", Bmp(8, 8, [](int, int) { return kRed; }));
  File("guimouse.bmp", Bmp(16, 16, [](int x, int) { return x < 8 ? kWhite : 0; }));
  const std::string longName(45, 'a');
  Mount();
  ASSERT_EQ(GUISkinCacheInit(), 1);
  EXPECT_EQ(GUISkinCacheInit(), 0);
  GUICdib* a = GUIAcquireSkin("ButBlk.bmp", 0x10);
  GUICdib* b = GUIAcquireSkin("BUTBLK.BMP", 0x10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(GUIReleaseSkin(a), 0);  // one reference left; out of the cache
  GUICdib* c = GUIAcquireSkin("ButBlk.bmp", 0x10);
  EXPECT_NE(c, a);
  EXPECT_EQ(c->refCount, 1);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(GUIReleaseSkin(a), 1);  // the last reference: destroyed
  EXPECT_EQ(GUIReleaseSkin(c), 1);
  // The cursor flags make the surface form; a later window request gets the
  // same object, without a mask.
  GUICdib* cursor = GUIAcquireSkin("guimouse.bmp", 3);
  ASSERT_NE(cursor, nullptr);
  EXPECT_NE(cursor->surface, nullptr);
  EXPECT_EQ(cursor->dib, nullptr);
  EXPECT_EQ(GUIAcquireSkin("GuiMouse.bmp", 0x10), cursor);
  EXPECT_EQ(cursor->mask, nullptr);
  // Names are cut to 39 characters (in flight a skin enters without its file).
  GUICdib* named = GUIAcquireSkin(longName.c_str(), 0x14);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(std::strlen(named->name), 39u);
  EXPECT_EQ(GUIAcquireSkin("missing.bmp", 0x10), nullptr);
  EXPECT_NE(GUIAcquireSkin("missing.bmp", 0x14), nullptr);  // in flight it enters anyway
  EXPECT_EQ(GUISkinCacheShutdown(), 1);
  EXPECT_EQ(GUISkinCacheShutdown(), 0);
}

TEST_F(Skins, SurfaceSkinsKeepToTheClipAndScrollWithinThemselves) {
  File("strip.bmp", Bmp(8, 4, [](int x, int) { return x < 4 ? kRed : kBlue; }));
  Mount();
  GUICdib b("strip.bmp", GUICDIB_SURFACE);
  ASSERT_NE(b.surface, nullptr);
  dd::Surface* back = FrontEndDisplay.back;
  dd::FillSurface(back, nullptr, 0x1111);
  const gdi::Region clip({2, 0, 6, 4});
  ASSERT_EQ(b.BlitToSurface(back, 0, 0, 8, 4, nullptr, 0, &clip), 1);
  EXPECT_EQ(dd::ReadPixel(back, 1, 1), 0x1111u);
  EXPECT_EQ(dd::ReadPixel(back, 2, 1), Rgb565(kRed));
  EXPECT_EQ(dd::ReadPixel(back, 5, 1), Rgb565(kBlue));
  EXPECT_EQ(dd::ReadPixel(back, 6, 1), 0x1111u);
  // Moved right by 2: columns 0..5 land on 2..7.
  ASSERT_EQ(b.ScrollSurface(2, 0), 1);
  EXPECT_EQ(dd::ReadPixel(b.surface, 5, 0), Rgb565(kRed));
  EXPECT_EQ(dd::ReadPixel(b.surface, 6, 0), Rgb565(kBlue));
  EXPECT_EQ(b.ScrollSurface(8, 0), 0);  // nothing stays inside
}

// Every in-flight GX call of the skins, as text.
std::vector<std::string> Calls;
void RecordGX() {
  Calls.clear();
  GUIGXOps.pushTextureByName = [](const char* name, int format, int flags) -> void* {
    Calls.push_back(std::string("push ") + name + " " + std::to_string(format) + " " + std::to_string(flags));
    return nullptr;
  };
  GUIGXOps.drawVertexBuffer = [](int32_t header, const void* v, int count, const int16_t* idx, int n) {
    const GXVertex* q = static_cast<const GXVertex*>(v);
    char line[256];
    std::snprintf(line, sizeof line, "draw %x %d %d (%g,%g)-(%g,%g) uv (%g,%g)-(%g,%g) [%d %d %d %d %d %d]", header, count, n,
                  q[0].x, q[0].y, q[2].x, q[2].y, q[0].u, q[0].v, q[2].u, q[2].v, idx[0], idx[1], idx[2], idx[3], idx[4],
                  idx[5]);
    Calls.push_back(line);
  };
  GUIGXOps.popTexture = [] { Calls.push_back("pop"); };
  GUIGXOps.fillRect = [](int x0, int y0, int x1, int y1, uint32_t c) {
    Calls.push_back("fill " + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
                    std::to_string(y1) + " " + std::to_string(c));
  };
  GUIGXOps.beginOverlay = [](int w, int h, float) { Calls.push_back("begin " + std::to_string(w) + "x" + std::to_string(h)); };
  GUIGXOps.endOverlay = [](int endFrame) { Calls.push_back("end " + std::to_string(endFrame)); };
}

TEST_F(Skins, InFlightAFrameMissingACornerDrawsNothingWhileTheFrontEndDrawsTheRest) {
  File("frame.bmp", Bmp(30, 30, [](int x, int y) { return (x >= 20 && y >= 20) ? kBlue : kRed; }));
  File("frame.RGN", Rgn(FrameRegions(10, false)));
  File("3dframe.bmp", Bmp(30, 30, [](int, int) { return kRed; }));
  Mount();
  GUICdib flight("frame.bmp", GUICDIB_INFLIGHT | GUICDIB_MASK);
  ASSERT_STREQ(flight.name3d, "3dframe");
  RecordGX();
  GUIScreenWidth = 800, GUIScreenHeight = 600, GUIRendererWidth = 1600, GUIRendererHeight = 1200;
  const float r[4] = {0, 0, 60, 60};
  EXPECT_EQ(flight.DrawFrameQuad(r, 1), 0);
  EXPECT_TRUE(Calls.empty());
  GUICdib front("frame.bmp", GUICDIB_MASK);
  ASSERT_EQ(front.DrawFrame(dc.get(), {0, 0, 60, 60}, 1, 0), 1);
  EXPECT_EQ(At(5, 5), kRed);    // top-left corner
  EXPECT_EQ(At(30, 30), kRed);  // fill
  EXPECT_EQ(At(55, 55), kGreen);  // no corner there: the background stays
  // A whole quad: texture pushed by its twin's name, positions scaled to
  // the renderer, texel centres, two triangles.
  const gdi::Rect half{0, 0, 15, 30};
  const float q[4] = {10, 20, 110, 70};
  ASSERT_EQ(flight.DrawQuad(q, &half, 0), 1);
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[0], "push 3dframe 37 3");
  EXPECT_EQ(Calls[1], "draw 1000 4 6 (20,40)-(220,140) uv (0.0166667,0.0166667)-(0.516667,1.01667) [0 1 2 0 2 3]");
  EXPECT_EQ(Calls[2], "pop");
  GUIScreenWidth = 800, GUIScreenHeight = 600, GUIRendererWidth = 800, GUIRendererHeight = 600;
}

TEST_F(Skins, InFlightTheScreenIsDrawnOverTheSimulationWithoutEndingTheFrame) {
  File("panel.bmp", Bmp(30, 30, [](int, int) { return kRed; }));
  File("panel.RGN", Rgn(FrameRegions(10)));
  File("3dpanel.bmp", Bmp(30, 30, [](int, int) { return kRed; }));
  Mount();
  RecordGX();
  GUIOpen(nullptr, 1);
  GUIRendererWidth = 1600, GUIRendererHeight = 1200;
  GUIWindow* w = new GUIWindow(GUIGetRootWindow(), {100, 100, 200, 150}, 1, GUISTYLE_FRAME, nullptr, "panel.bmp", 1, nullptr);
  w->colors.background = 0x102030;
  GUIFrameOverSim();
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls.front(), "begin 1600x1200");
  EXPECT_EQ(Calls.back(), "end 0");  // the flight frame presents
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "fill 200,200,400,300 4281344016"), Calls.end())  // 0xFF302010
      << ::testing::PrintToString(Calls);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "push 3dpanel 37 3"), 9);
  Calls.clear();
  GUIFrame();
  EXPECT_EQ(Calls.back(), "end 1");
  GUIClose();
  GUIRendererWidth = 800, GUIRendererHeight = 600;
}

TEST_F(Skins, TheSkinProcedureFramesWithEightRegionsAndCopiesWithSeven) {
  File("eight.bmp", Bmp(30, 30, [](int x, int y) { return (x >= 20 && y >= 20) ? kBlue : kRed; }));
  File("eight.RGN", Rgn({{"LEFT", 0, 10, 10, 20}, {"RGHT", 20, 10, 30, 20}, {"TOP", 10, 0, 20, 10},
                         {"BTTM", 10, 20, 20, 30}, {"TL", 0, 0, 10, 10}, {"TR", 20, 0, 30, 10},
                         {"BL", 0, 20, 10, 30}, {"BR", 20, 20, 30, 30}}));
  File("seven.bmp", Bmp(30, 30, [](int x, int y) { return (x >= 20 && y >= 20) ? kBlue : kRed; }));
  File("seven.RGN", Rgn({{"LEFT", 0, 10, 10, 20}, {"RGHT", 20, 10, 30, 20}, {"TOP", 10, 0, 20, 10},
                         {"BTTM", 10, 20, 20, 30}, {"TL", 0, 0, 10, 10}, {"TR", 20, 0, 30, 10},
                         {"BL", 0, 20, 10, 30}}));
  Mount();
  GUIOpen(nullptr, 0);
  GUIWindow* framed = new GUIWindow(GUIGetRootWindow(), {0, 0, 100, 100}, 1, 0, nullptr, "eight.bmp", 1, GUISkinProc);
  GUIWindow* copied = new GUIWindow(GUIGetRootWindow(), {200, 0, 300, 100}, 2, 0, nullptr, "seven.bmp", 1, GUISkinProc);
  GUIFrame();
  auto surface = [](int x, int y) { return uint32_t(dd::ReadPixel(GUISurface, x, y)); };
  EXPECT_EQ(surface(95, 95), Rgb565(kBlue));   // the BR corner at the window's corner
  EXPECT_EQ(surface(225, 25), Rgb565(kBlue));  // the image's own blue corner, copied at 1:1
  EXPECT_EQ(surface(295, 95), 0u);              // outside the copied image: the root's black
  (void)framed;
  (void)copied;
}

}  // namespace
