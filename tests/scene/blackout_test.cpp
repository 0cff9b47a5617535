// The blackout and redout state machine, paced by time with the two
// exposures kept apart, and the glare's alpha by the sun's distance from the
// screen centre.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "scene/effects/blackout.h"

namespace {

struct Drawn {
  float k;
  uint32_t colour;
};
std::vector<Drawn> Vignettes;
void Record(float k, uint32_t colour) { Vignettes.push_back(Drawn{k, colour}); }

class BlackoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBlackout();
    Vignettes.clear();
    BlackoutVignette = Record;
  }
  void TearDown() override { BlackoutVignette = DrawScreenVignette; }
  // Holds a load for a time in steps of `step`; returns the frames drawn.
  static int Hold(float load, float seconds, float step, int active = 1) {
    int drawn = 0;
    for (int i = 0, n = int(seconds / step + 0.5f); i < n; ++i) drawn += StepBlackout(active, load, step);
    return drawn;
  }
};

TEST_F(BlackoutTest, StrictThresholdsAndExposureTimes) {
  struct Case {
    float load, seconds;
    int blackout, redout;
  } cases[] = {
      {6.5f, 30, 0, 0},      {-2.5f, 30, 0, 0},    // exactly on the threshold is normal
      {6.51f, 4.875f, 0, 0}, {6.51f, 5, 1, 0},     // 5 s of pull
      {-2.51f, 3.875f, 0, 0}, {-2.51f, 4, 0, 1},   // 4 s of push
  };
  for (const Case& c : cases) {
    ResetBlackout();
    Hold(c.load, c.seconds, 0.125f);
    EXPECT_EQ(Blackout.blackout, c.blackout) << c.load << " " << c.seconds;
    EXPECT_EQ(Blackout.redout, c.redout) << c.load << " " << c.seconds;
  }
}

TEST_F(BlackoutTest, PullAndPushAreCountedApart) {
  // 3 s of pull and 1.5 s of push: neither reaches its own time.
  Hold(7, 3, 0.125f);
  Hold(-3, 1.5f, 0.125f);
  EXPECT_EQ(Blackout.blackout + Blackout.redout, 0);
  // Time back in the normal range drains what was counted.
  ResetBlackout();
  Hold(7, 4, 0.125f);
  Hold(1, 4, 0.125f);
  Hold(7, 1.5f, 0.125f);
  EXPECT_EQ(Blackout.blackout, 0);
  // Separate pulls with short breaks still add up.
  ResetBlackout();
  for (int i = 0; i < 6 && !Blackout.blackout; ++i) {
    Hold(7, 1, 0.125f);
    Hold(1, 0.125f, 0.125f);
  }
  EXPECT_EQ(Blackout.blackout, 1);
}

TEST_F(BlackoutTest, InactiveClearsBothAndCountsNothing) {
  Hold(7, 5, 0.125f);
  ASSERT_EQ(Blackout.blackout, 1);
  Vignettes.clear();
  EXPECT_EQ(Hold(7, 10, 0.125f, 0), 0);
  EXPECT_EQ(Blackout.blackout + Blackout.redout, 0);
  EXPECT_TRUE(Vignettes.empty());
  EXPECT_EQ(Blackout.pullExposure, 0);
}

// The same seconds at 30 and at 120 frames a second give the same vignette
// and end at the same time.
TEST_F(BlackoutTest, VignettePacedByTime) {
  struct Run {
    float k;
    int framesToEnd;
  };
  auto redout = [](float step) {
    ResetBlackout();
    Hold(-3, 4, step);  // starts the redout on the last frame
    Hold(-3, 0.5f, step);
    Run r{Blackout.k, 0};
    while (Blackout.redout) r.framesToEnd += StepBlackout(1, 0, step);
    return r;
  };
  const Run slow = redout(1.0f / 32), fast = redout(1.0f / 128);
  // Within a frame or two of the slow rate (a per-frame pace would take four
  // times as long at 120 frames a second).
  EXPECT_NEAR(slow.k, fast.k, 150.0f);
  EXPECT_NEAR(slow.framesToEnd * 4, fast.framesToEnd, 8);
  EXPECT_EQ(Blackout.k, 0);
  // The last vignette of a redout lies at -200 or past it, the blackout's at -250.
  EXPECT_LE(Vignettes.back().k, -200.0f);
  EXPECT_EQ(Vignettes.back().colour, 0xFFFF0000u);

  auto blackout = [](float step) {
    ResetBlackout();
    Hold(7, 5, step);
    // Pulling harder closes the vignette by the load change, not the frames.
    for (float t = 0; t < 1.0f; t += step) StepBlackout(1, 7 + 2 * t, step);
    Run r{Blackout.k, 0};
    while (Blackout.blackout) r.framesToEnd += StepBlackout(1, 1, step);
    return r;
  };
  Vignettes.clear();
  const Run b30 = blackout(1.0f / 32), b120 = blackout(1.0f / 128);
  EXPECT_NEAR(b30.k, b120.k, 3.0f);
  EXPECT_NEAR(b30.k, 1000.0f * 2.0f / 30.0f, 3.0f);
  EXPECT_NEAR(b30.framesToEnd * 4, b120.framesToEnd, 8);
  EXPECT_LE(Vignettes.back().k, -250.0f);
  EXPECT_GT(Vignettes.back().k, -250.0f - 1500.0f / 128 - 1);
  EXPECT_EQ(Vignettes.back().colour, 0xFF000000u);
}

TEST_F(BlackoutTest, PlayerConditions) {
  SetSettingsDefaults();
  AircraftEntity a;
  PilotController pilot;
  a.controller = &pilot;
  a.loadFactor = 8;
  SimEntity* saved = PlayerEntity;
  PlayerEntity = &a;
  FrameStep = 0.25f;
  struct Case {
    int setting, grounded, status;
    bool counts;
  } cases[] = {{1, 0, 3, true}, {0, 0, 3, false}, {1, 1, 3, false}, {1, 0, 2, false}, {1, 0, 0, false}};
  for (const Case& c : cases) {
    ResetBlackout();
    Settings.BlackOut = c.setting;
    a.grounded = c.grounded;
    pilot.pilotStatus = c.status;
    UpdateBlackout();
    EXPECT_EQ(Blackout.pullExposure > 0, c.counts) << c.setting << c.grounded << c.status;
  }
  PlayerEntity = saved;
}

TEST(Glare, AlphaByDistanceFromCentre) {
  struct Case {
    float d;
    int alpha;
  } cases[] = {{0, 255}, {100, 175}, {160, 128}, {319, 1}, {320, 0}, {320.5f, -1}, {600, -1}};
  for (const Case& c : cases) EXPECT_EQ(GlareAlpha(c.d), c.alpha) << c.d;
}

}  // namespace
