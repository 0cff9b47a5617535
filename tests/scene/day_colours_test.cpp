/*
 * Checks the colours, lights and sun and moon positions that one update derives from the mission
 * clock. A test sets an hour and minute through the fixture, which runs the update, and then reads
 * the global results. Expected values are either worked out by hand or rebuilt from other outputs
 * of the same update, such as the sky and horizon colours. Clock, camera and target window flag
 * are globals too, so the fixture puts them back around every test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/timer.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"

namespace {

class DayColours : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MissionClock;
    savedCamera = FrameCamera;
    ResetDayColours();
    DrawingTargetWindow = 0;
    FrameCamera.heading = 0;
  }
  void TearDown() override {
    MissionClock = saved;
    FrameCamera = savedCamera;
    DrawingTargetWindow = 0;
    ResetDayColours();
  }
  // The clock has to be written before the update, since the update takes the time from
  // MissionClock and not from an argument. The camera heading and DrawingTargetWindow must
  // likewise be set before calling this.
  void At(int hours, int minutes) {
    MissionClock.hours = hours;
    MissionClock.minutes = minutes;
    UpdateDayColours();
  }
  MissionClockTime saved{};
  FrameCameraRecord savedCamera{};
};

// Compares exactly three channels, so a fourth value such as an alpha needs a check of its own.
void ExpectColour(const float* got, float r, float g, float b) {
  EXPECT_NEAR(got[0], r, 1e-5f);
  EXPECT_NEAR(got[1], g, 1e-5f);
  EXPECT_NEAR(got[2], b, 1e-5f);
}

TEST_F(DayColours, MidnightGivesSlotOneOfEveryRamp) {
  At(0, 0);
  const float* outputs[6] = {SkyColour, HorizonColour, CloudColour, SunColour, SunGlowColour, SunRingColour};
  // The order of the outputs array is the ramp index: sky is ramp 0 and the sun ring is ramp 5.
  // Reordering either one breaks the pairing.
  for (int r = 0; r < 6; ++r)
    ExpectColour(outputs[r], DayColourRamps[r][1][0], DayColourRamps[r][1][1], DayColourRamps[r][1][2]);
  // The slot values themselves, from the runs that start the day.
  ExpectColour(SkyColour, 0, 0, 0.036495f);
  ExpectColour(HorizonColour, 0.05f, 0.05f, 0.11955f);
  // One step of a 15-step run towards white: red goes from 0.85 to 0.86, green from 0.84 to about
  // 0.8507.
  ExpectColour(CloudColour, 0.85f + 0.15f / 15, 0.84f + 0.16f / 15, 0.85f + 0.15f / 15);
  EXPECT_NEAR(EmissiveLevel, 0.26f - 0.16f / 15, 1e-5f);
  EXPECT_NEAR(TerrainGlowLevel, 0.1f / 15, 1e-5f);
  ExpectColour(FogColour, 0.05f, 0.05f, 0.11955f);
  float light = 0.4f + 0.6f / 23;
  EXPECT_NEAR(SceneStartLight.intensity, light, 1e-5f);
  EXPECT_NEAR(SceneSunLight.intensity, light, 1e-5f);
  EXPECT_NEAR(SceneFillLight.intensity, light, 1e-5f);
  // Ramp 8 is grey: up to 1 at slot 23, down by 1/16 to slot 31, then slowly.
  EXPECT_NEAR(DayColourRamps[7][23][0], 1.0f, 1e-6f);
  // Seven steps of 0.0625 below 1 give 0.5625 here; the slow run then reaches 0.30625 at slot 47.
  EXPECT_NEAR(DayColourRamps[7][31][1], 1.0f - 7 * 0.0625f, 1e-6f);
  EXPECT_NEAR(DayColourRamps[7][47][2], 0.4f - 15 * 0.00625f, 1e-6f);
}

// The sun moves 400 a minute in x from 8:00 and stops at -92000 from 16:00, while its height
// changes 350 a minute, up until noon and down after it. At 16:03 that is 85000 - 350 * 243 = -50.
// The moon's x moves by whole hours, 12480 each, so 7:59 still counts seven hours (-87360), but
// its height follows the minutes.
TEST_F(DayColours, SunAndMoonFollowTheClock) {
  struct Case {
    int h, m;
    float sun[2], moon[2];  // NAN: not written at that hour
    int sunUp, moonUp, stars;
  } cases[] = {
      {0, 0, {NAN, NAN}, {0, 73864}, 0, 1, 1},
      {7, 59, {NAN, NAN}, {-87360, 73864 - 202.4f * 479}, 0, 1, 1},
      {8, 0, {100000, 1000}, {NAN, NAN}, 1, 0, 0},
      {12, 0, {4000, 85000}, {NAN, NAN}, 1, 0, 0},
      {16, 0, {-92000, 1000}, {NAN, NAN}, 1, 0, 0},
      {16, 3, {-92000, -50}, {NAN, NAN}, 1, 0, 0},
      {16, 59, {-92000, 85000 - 350 * 299.0f}, {NAN, NAN}, 1, 0, 0},
      {17, 0, {NAN, NAN}, {100000, 1000}, 0, 1, 1},
      {23, 30, {NAN, NAN}, {100000 + 6 * 12480, 222.4f * 390 + 1000}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h * 100 + c.m);
    At(c.h, c.m);
    // NAN compares unequal even to itself, so the empty column has to be found with isnan.
    const float* body = std::isnan(c.sun[0]) ? MoonVector : SunVector;
    const float* want = std::isnan(c.sun[0]) ? c.moon : c.sun;
    EXPECT_NEAR(body[0], want[0], 0.01f);
    EXPECT_NEAR(body[1], want[1], 0.05f);
    EXPECT_EQ(body[2], 0.0f);
    EXPECT_EQ(body[3], 1.0f);
    EXPECT_EQ(SunUp, c.sunUp);
    EXPECT_EQ(MoonUp, c.moonUp);
    EXPECT_EQ(StarsOn, c.stars);
    // The sun light shines from the body down to the ground.
    float len = std::hypot(body[0], body[1]);
    // The z component was just checked to be zero, so the length over x and y is the full length
    // of the vector.
    EXPECT_NEAR(SceneSunLight.direction[0], -body[0] / len, 1e-5f);
    EXPECT_NEAR(SceneSunLight.direction[1], -body[1] / len, 1e-5f);
    EXPECT_EQ(SceneSunLight.direction[3], 0.0f);
    EXPECT_EQ(SceneFillLight.direction[1], 1.0f);
  }
}

TEST_F(DayColours, SunlightColoursByHour) {
  At(13, 0);  // midday: fixed colours
  ExpectColour(SceneSunLight.ambient, 0.9f, 0.9f, 0.81f);
  EXPECT_EQ(SceneSunLight.ambientAlpha, 0.0f);
  ExpectColour(SceneSunLight.diffuse, 0.9f, 0.9f, 0.83f);
  ExpectColour(SceneSunLight.specular, 0.77f, 0.77f, 0.72f);
  EXPECT_EQ(SceneSunLight.specularAlpha, 1.0f);
  At(9, 0);  // morning: from the sky and sun ramps
  ExpectColour(SceneSunLight.ambient, SkyColour[0], SkyColour[1], 0.3f * SkyColour[2]);
  ExpectColour(SceneSunLight.diffuse, SunColour[0], SunColour[1], SunColour[2]);
  // The factor 1.2 is expected without a cap, so a specular channel may go above 1.
  ExpectColour(SceneSunLight.specular, 1.2f * SunColour[0], 1.2f * SunColour[1], 1.2f * SunColour[2]);
  EXPECT_FLOAT_EQ(SceneSunLight.specularAlpha, 0.3f);
  At(20, 0);  // night: the moon's light and the night fill light
  ExpectColour(SceneSunLight.ambient, SkyColour[0], SkyColour[1], SkyColour[2]);
  ExpectColour(SceneSunLight.diffuse, 0.6f, 0.6f, 1);
  ExpectColour(SceneFillLight.ambient, 0.2f, 0.2f, 0.15f);
  ExpectColour(SceneFillLight.specular, 0.3f, 0.3f, 0.4f);
  At(3, 0);
  // Before dawn only red and green are doubled; blue stays as in the sky, unlike at 20:00.
  ExpectColour(SceneSunLight.ambient, 2 * SkyColour[0], 2 * SkyColour[1], SkyColour[2]);
}

TEST_F(DayColours, SamplesStayWithinZeroAndOne) {
  // A step of 7 shares no factor with 60, so the 206 samples fall on varying minutes of the hour
  // and not just on round ones.
  for (int minute = 0; minute < 1440; minute += 7) {
    At(minute / 60, minute % 60);
    for (const float* c : {SkyColour, HorizonColour, CloudColour, SunColour, SunGlowColour, SunRingColour, FogColour})
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(c[k], 0.0f) << minute;
        ASSERT_LE(c[k], 1.0f) << minute;
      }
  }
  // A run towards a negative value keeps its channels positive.
  DayColourRamp ramp = {};
  // An even run of 1, 0, -1 comes out as 1, 0, 1: the sign is dropped. Clamping at zero would
  // leave 0 in the last slot.
  FillColourRamp(ramp, 3, 0, -1, 0, 0, 1, 0, 0);
  EXPECT_EQ(ramp[0][0], 1.0f);
  EXPECT_EQ(ramp[1][0], 0.0f);
  EXPECT_EQ(ramp[2][0], 1.0f);
}

TEST_F(DayColours, TheLowSunTintsTheHorizonTowardsTheCamera) {
  At(8, 6);  // the sun is 3100 high: no glow
  ExpectColour(FogColour, HorizonColour[0], HorizonColour[1], HorizonColour[2]);
  ExpectColour(HorizonGlowColour, HorizonColour[0], HorizonColour[1], HorizonColour[2]);
  for (float heading : {0.0f, -2.0944f}) {  // 0 and -120 degrees (taken as 240)
    SCOPED_TRACE(heading);
    FrameCamera.heading = heading;
    At(8, 0);
    // The angle of the sun from the vertical, about 89.43 degrees at 8:00. Against heading 0 the
    // blend k is about 0.50, against 240 about 0.84; the cap of 0.5 keeps k from passing 1.
    float a = std::acos(1000.0f / std::hypot(100000.0f, 1000.0f)) * 57.29578f;
    float g = heading == 0 ? 0.0f : 240.0f;
    float k = 2 * std::fmin(0.5f, std::fabs(a - g) / 360);
    for (int ch = 0; ch < 3; ++ch) {
      float glow = SkyColour[ch] - (SkyColour[ch] - HorizonColour[ch]) * k;
      EXPECT_NEAR(FogColour[ch], glow, 1e-5f);
      EXPECT_NEAR(HorizonGlowColour[ch], glow, 1e-5f);
    }
  }
  // Evening glow runs the other way, from the horizon towards the sky.
  FrameCamera.heading = 0;
  // Five minutes past 16:00 the sun is at height -750, so the glow is also expected just below the
  // horizon.
  At(16, 5);
  float a = std::acos(SunVector[1] / std::hypot(SunVector[0], SunVector[1])) * 57.29578f;
  float k = 2 * std::fmin(0.5f, a / 360);
  EXPECT_NEAR(FogColour[0], HorizonColour[0] - (HorizonColour[0] - SkyColour[0]) * k, 1e-5f);
}

TEST_F(DayColours, NothingChangesWhileTheTargetWindowIsDrawn) {
  At(12, 0);
  float sky = SkyColour[2];
  DrawingTargetWindow = 1;
  // Midnight would clear SunUp and darken the sky, so the unchanged noon values prove that the
  // update did nothing.
  At(0, 0);
  EXPECT_EQ(SkyColour[2], sky);
  EXPECT_EQ(SunUp, 1);
}

}  // namespace
