// The sky of the main view and the lens flare: the backdrop's vertices and
// colours, the sprite sizes, what each drawer draws by the time of day, the
// stars' twinkle, the flare table and the sun's visibility.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/lens_flare.h"
#include "scene/world/sky.h"
#include "scene/world/terrain_draw.h"
#include "tests/gx/gx_null_context.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(Sky, GradientVerticesAndColours) {
  SkyColour[0] = 0.2f, SkyColour[1] = 0.4f, SkyColour[2] = 1.0f;
  HorizonGlowColour[0] = 1.0f, HorizonGlowColour[1] = 0.8f, HorizonGlowColour[2] = 0.6f;
  const float eye[3] = {100, 500, 0}, north[3] = {0, 0, 1};
  GXVertex v[6];
  ASSERT_EQ(BuildSkyGradient(eye, north, 10000, v), 1);
  // The ground line of the far plane: through (100, 0, 10000), along x.
  EXPECT_NEAR(v[0].x, 100100, 0.5);
  EXPECT_NEAR(v[1].x, -99900, 0.5);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(v[k].z, 10000, 0.5) << k;
    EXPECT_FLOAT_EQ(v[k].y, k < 2 ? 0 : k < 4 ? 2000 : 6000) << k;
    EXPECT_FLOAT_EQ(v[k].w, 1);
    EXPECT_FLOAT_EQ(v[k].u, float(k % 2));
    EXPECT_EQ(v[k].specular, 0u);
  }
  EXPECT_FLOAT_EQ(v[2].v, 0.9f);
  EXPECT_EQ(v[0].colour, 0xFFFFCC99u);  // horizon glow
  EXPECT_EQ(v[1].colour, 0xFFFFCC99u);
  // 0.1 sky + 0.9 glow: (0.92, 0.76, 0.64) -> (235, 194, 163).
  EXPECT_EQ(v[2].colour, 0xFFEBC2A3u);
  EXPECT_EQ(v[3].colour, v[2].colour);
  EXPECT_EQ(v[4].colour, 0xFF3366FFu);  // the sky colour at 6000
  EXPECT_EQ(v[5].colour, 0xFF3366FFu);

  // Looking east and a little down: the line lies east at the far distance.
  const float east[3] = {std::cos(-0.2f), std::sin(-0.2f), 0};
  ASSERT_EQ(BuildSkyGradient(eye, east, 10000, v), 1);
  EXPECT_GT(v[0].x, 9000);
  EXPECT_NEAR(v[0].x, v[1].x, 1);
  // Straight up or down: no wall.
  const float up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
  EXPECT_EQ(BuildSkyGradient(eye, up, 10000, v), 0);
  EXPECT_EQ(BuildSkyGradient(eye, down, 10000, v), 0);
}

TEST(Sky, SizesAndColourHelpers) {
  EXPECT_NEAR(SunSize1(640), 54.0f, 1e-3);
  EXPECT_NEAR(SunSize2(640), 48.4f, 1e-3);
  EXPECT_NEAR(MoonSize(640), 11.64f, 1e-3);
  EXPECT_NEAR(SunSize1(1000), 84.375f, 1e-3);
  EXPECT_EQ(PackARGB(1, 0, 0.5f, 1), 0xFFFF0080u);
  EXPECT_EQ(PackARGB(2, -1, 0.002f, 0.5f), 0x80FF0001u);  // held to 0..255, rounded

  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  for (int i = 0; i < 256; ++i) {
    gx->gammaRed[i] = uint8_t(255 - i);
    gx->gammaGreen[i] = uint8_t(i / 2);
    gx->gammaBlue[i] = uint8_t(i);
  }
  float r = 1, g = 1, b = 0.2f;
  GammaCorrectColour(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 0);
  EXPECT_FLOAT_EQ(g, 127 / 255.0f);
  EXPECT_FLOAT_EQ(b, 51 / 255.0f);
}

TEST(Sky, TwinkleLiftsDimStarsByAHalf) {
  StarCount = 3;
  for (int i = 0; i < 3; ++i) Stars[i].red = Stars[i].green = Stars[i].blue = 0.6f;
  const float e[3] = {0.5f, 1.0f, 0.9f};
  TwinkleStars(2, e);
  // 0.3 is below 0.5: lifted to 0.8, still below 1.
  EXPECT_FLOAT_EQ(Stars[0].red, 0.8f);
  EXPECT_FLOAT_EQ(Stars[0].blue, 0.8f);
  EXPECT_LT(Stars[0].green, 1.0f);
  EXPECT_EQ(Stars[0].colour, 0xFFCCCCCCu);
  EXPECT_FLOAT_EQ(Stars[1].red, 0.6f);
  EXPECT_FLOAT_EQ(Stars[2].red, 0.6f);  // beyond the n twinkled
  // Factors above 1 show at full brightness.
  Stars[0].red = Stars[0].green = Stars[0].blue = 1.5f;
  EXPECT_EQ(StarColour(Stars[0]), 0xFFFFFFFFu);
  StarCount = 0;
}

// A 800 x 600 null device with a camera at height 500 and the given view.
struct SkyScene {
  NullContext gx;
  explicit SkyScene(float yaw, float pitch = 0) : gx(GXApiOpenGL, false) {
    GXNullState().caps[capAlphaBlend] = 1;
    gx.started = GXNullInitContext(gx.ctx.get());
    // Plain gamma: the colours handed over are the ones asked for.
    for (int i = 0; i < 256; ++i) gx->gammaRed[i] = gx->gammaGreen[i] = gx->gammaBlue[i] = uint8_t(i);
    GXBeginScene(0, 0, 800, 600);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, 4.0f / 3.0f, 2, 15000);
    GXSelectMatrixStack(GXStackView);
    GXResetMatrixStack();
    GXSetCamera(0, 500, 0, 0, pitch, yaw);
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    FrameCamera.position[0] = 0, FrameCamera.position[1] = 500, FrameCamera.position[2] = 0;
    FrameCamera.heading = yaw;
    DrawingTargetWindow = 0;
    SunFade = 1;
    SunAtFarPlane = 1;
    GXNullState().calls.clear();
  }
  int Draws(int slot) {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == slot;
    return n;
  }
  std::vector<GXVertex> Vertices() {
    std::vector<GXVertex> v;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) v.insert(v.end(), c.vertices.begin(), c.vertices.end());
    return v;
  }
};

void SetClock(int hour) {
  MissionClock = MissionClockTime{0, 0, hour, 0};
  UpdateDayColours();
}

// Which way the camera turns for a yaw: the one that brings the sun of
// the afternoon (west, -x) into view.
float FacingSunYaw() {
  for (float yaw : {kPi / 2, -kPi / 2}) {
    SkyScene s(yaw);
    SetClock(16);
    DrawSun();
    if (SkyScreenPoint[3] != -1 && SkyScreenPoint[0] > 0 && SkyScreenPoint[0] < 800) return yaw;
  }
  return 0;
}

TEST(Sky, BodiesByTheTimeOfDay) {
  ResetDayColours();
  const float west = FacingSunYaw();
  ASSERT_NE(west, 0) << "no yaw brings the afternoon sun into view";
  {
    SkyScene s(west);
    SetClock(12);
    EXPECT_EQ(SunUp, 1);
    DrawMoon();
    DrawStars();
    EXPECT_EQ(s.Draws(GXNullDrawTriangles) + s.Draws(GXNullDrawPoints), 0);
  }
  {
    SkyScene s(west);
    SetClock(16);
    DrawSun();
    // Three layers of two triangles: sun, ring, glow, the largest first.
    const auto v = s.Vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[1].x - v[0].x, 4 * SunSize1(800), 0.5);
    EXPECT_NEAR(v[5].x - v[4].x, 2 * SunSize2(800), 0.5);
    EXPECT_NEAR(v[9].x - v[8].x, 2 * SunSize1(800), 0.5);
    EXPECT_EQ(v[0].colour >> 24, 255u);
    EXPECT_FLOAT_EQ(v[0].z, 1.0f);  // at the far plane
  }
  {
    // No fade: every layer shrinks to nothing and turns clear.
    SkyScene s(west);
    SetClock(16);
    SunFade = 0;
    DrawSun();
    for (const GXVertex& v : s.Vertices()) {
      EXPECT_EQ(v.colour >> 24, 0u);
      EXPECT_NEAR(v.x, SkyScreenPoint[0], 0.01);
    }
  }
  {
    // The sun behind the camera: nothing drawn, the point marked.
    SkyScene s(west + kPi);
    SetClock(16);
    DrawSun();
    EXPECT_EQ(SkyScreenPoint[3], -1);
    EXPECT_EQ(s.Draws(GXNullDrawTriangles), 0);
  }
  {
    // 20:00: the moon in the east and the stars; no sun.
    SkyScene s(west + kPi, 0.25f);
    SetClock(20);
    EXPECT_EQ(SunUp, 0);
    DrawSun();
    EXPECT_EQ(s.Draws(GXNullDrawTriangles), 0);
    DrawMoon();
    const auto v = s.Vertices();
    ASSERT_EQ(v.size(), 12u);  // halo, disc, shade
    EXPECT_NEAR(v[1].x - v[0].x, 16 * MoonSize(800), 0.5);
    EXPECT_NEAR(v[5].x - v[4].x, 4.4f * MoonSize(800), 0.5);
    EXPECT_EQ(v[0].colour, (uint32_t(std::lround(0.2 * 255)) << 24) | 0x9999FFu);
    EXPECT_EQ(v[4].colour, 0xFFE5E5B2u);
    StarsBuilt = 0;
    DrawStars();
    EXPECT_EQ(StarsBuilt, 1);
    EXPECT_GT(StarCount, 0);
    for (int i = 0; i < StarCount; ++i) EXPECT_GT(Stars[i].y, 2000) << i;
  }
  ResetDayColours();
}

TEST(LensFlare, TableFromAxisAndFade) {
  LensFlareAxisLength = 180;
  SunFade = 1;
  BuildLensFlare();
  const float positions[12] = {30, 50, 70, 90, 100, 120, 160, 180, 230.5f, 280, 310, 330};
  const int kinds[12] = {-1, -1, -1, 2, 3, 1, 3, 0, 5, 5, 5, 5};
  const float sizes[12] = {0.3f, 0.3f, 0.3f, 0.8f, 0.2f, 0.2f, 0.5f, 0.7f, 0.7f, 1.5f, 0.7f, 2.0f};
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(LensFlareTable[k].position, positions[k], 0.01) << k;
    EXPECT_EQ(LensFlareTable[k].kind, kinds[k]) << k;
    EXPECT_FLOAT_EQ(LensFlareTable[k].size, sizes[k]) << k;
  }
  EXPECT_EQ(LensFlareTable[0].colour, 0x804C4CCCu);
  EXPECT_EQ(LensFlareTable[1].colour, 0x00939393u);  // never seen
  EXPECT_EQ(LensFlareTable[9].colour, 0x80B34646u);
  EXPECT_STREQ(LensFlareTable[9].texture, "lnsflr05");
  EXPECT_STREQ(LensFlareTable[11].texture, "lnsflr02");
  SunFade = 0.5f;
  BuildLensFlare();
  EXPECT_EQ(LensFlareTable[0].colour >> 24, 64u);
  EXPECT_EQ(LensFlareTable[2].colour >> 24, 128u);
  EXPECT_EQ(LensFlareTable[1].colour >> 24, 0u);
  SunFade = 1;
}

TEST(LensFlare, OcclusionFractions) {
  const ScreenBox screen{0, 0, 800, 600};
  struct Case {
    ScreenBox box;
    float visible;
  } cases[] = {
      {{-5, 100, 5, 110}, 0.5f},    // half off the left edge
      {{100, 100, 110, 110}, 1.0f},  // wholly on screen
      {{-20, 100, -10, 110}, 0.0f},  // off screen
      {{795, 595, 805, 605}, 0.25f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SunOcclusionFraction(c.box, &screen, nullptr, 0, 0), c.visible) << c.box.x0;
  // A rectangle smaller than the box counts as not hiding it.
  const ScreenBox small{0, 0, 4, 4};
  EXPECT_FLOAT_EQ(SunOcclusionFraction({0, 0, 10, 10}, &small, nullptr, 0, 0), 1);

  // Samples at x, y = 0, 2, 4, 6, 8: a quad over x < 3 covers 10 of 25.
  const ScreenBox sun{0, 0, 10, 10};
  const float quad[4][2] = {{-100, -100}, {3, -100}, {3, 100}, {-100, 100}};
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, quad, 1, 0), 0.6f);
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, quad, 1, 1), 1);
  const float whole[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, whole, 1, 0), 0);
  const float beside[4][2] = {{50, -100}, {150, -100}, {150, 100}, {50, 100}};
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, beside, 1, 0), 1);
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, beside, 1, 1), 0);
  // A quad smaller than the box is not sampled.
  const float tiny[4][2] = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
  EXPECT_FLOAT_EQ(SunOcclusionFraction(sun, nullptr, tiny, 1, 0), 1);
}

TEST(LensFlare, EdgeOnOutlineWidened) {
  // A flat outline 2 pixels high: its top and bottom corners move apart by
  // the box height, and sideways by its width.
  float q[4][2] = {{0, 10}, {100, 10}, {100, 12}, {0, 12}};
  WidenOutline(q, 8, 8);
  EXPECT_FLOAT_EQ(q[0][1], 2);
  EXPECT_FLOAT_EQ(q[0][0], -8);
  EXPECT_FLOAT_EQ(q[2][1], 20);
  EXPECT_FLOAT_EQ(q[2][0], 108);
  EXPECT_FLOAT_EQ(q[1][1], 10);  // neither extreme
  // Tall enough already: nothing moves.
  float t[4][2] = {{0, 0}, {10, 0}, {10, 50}, {0, 50}};
  WidenOutline(t, 8, 8);
  EXPECT_FLOAT_EQ(t[0][1], 0);
  EXPECT_FLOAT_EQ(t[2][1], 50);
}

int Mode = 0;

TEST(LensFlare, SunHalfOffScreenAndSeatViews) {
  ResetDayColours();
  const float west = FacingSunYaw();
  ASSERT_NE(west, 0);
  SetSettingsDefaults();
  WorldDrawHooks.mainViewMode = [] { return Mode; };
  for (int mode : {7, 6}) {
    SkyScene s(west);
    SetClock(16);
    Mode = mode;
    DrawSun();
    ASSERT_NE(SkyScreenPoint[3], -1);
    // Move the sun's point onto the left edge of the screen.
    SkyScreenPoint[0] = 0;
    SkyScreenPoint[1] = 300;
    DrawLensFlare();
    if (mode == 6) {
      EXPECT_FLOAT_EQ(SunFade, 1.0f);  // from the seat: no flare
      EXPECT_EQ(s.Draws(GXNullDrawTriangles), 3);
    } else {
      EXPECT_FLOAT_EQ(SunFade, 0.5f);
      // The sun's three layers, then the twelve elements at half alpha.
      const auto v = s.Vertices();
      ASSERT_EQ(v.size(), 4u * 15u);
      EXPECT_EQ(v[12].colour >> 24, uint32_t(std::lround(0.25 * 255)));
      EXPECT_EQ(v[12 + 8].colour >> 24, uint32_t(std::lround(0.5 * 255)));
    }
  }
  // Switched off in the settings: the fade is reset and nothing drawn.
  Settings.LensFlare = 0;
  {
    SkyScene s(west);
    SunFade = 0.2f;
    DrawLensFlare();
    EXPECT_FLOAT_EQ(SunFade, 1.0f);
    EXPECT_EQ(s.Draws(GXNullDrawTriangles), 0);
  }
  WorldDrawHooks.mainViewMode = nullptr;
  ResetDayColours();
}

}  // namespace
