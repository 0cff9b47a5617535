#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include "platform/win/clock.h"

namespace {

constexpr int64_t kPerMs = 1000000;  // counts per millisecond at 1e9 a second
int64_t gSlept = 0;

// Sleeping moves the injected clock on, as time would.
void FakeSleep(uint32_t milliseconds) {
  gSlept += milliseconds;
  AdvanceInjectedCounter(milliseconds * kPerMs);
}

class FramePacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InjectClock(1000000000, 7 * 1000000000LL);
    gSlept = 0;
    pacer.sleep = FakeSleep;
  }
  void TearDown() override { ReleaseInjectedClock(); }
  FramePacer pacer;
};

TEST_F(FramePacerTest, ShortFramesAreHeldToTheCap) {
  EXPECT_EQ(pacer.Pace(100), 0);  // the first frame only starts the period
  struct Step {
    int64_t workMs;
    int32_t sleptMs;
  };
  // 100 frames a second: 10 ms a frame, whatever the work took below that.
  for (Step s : {Step{2, 8}, Step{0, 10}, Step{9, 1}, Step{10, 0}}) {
    AdvanceInjectedCounter(s.workMs * kPerMs);
    EXPECT_EQ(pacer.Pace(100), s.sleptMs) << "work " << s.workMs << " ms";
  }
  // 1 s of frames that do no work give 100 frames, not a spin.
  pacer.Reset();
  gSlept = 0;
  int frames = 0;
  int64_t start = QueryCounter();
  while (QueryCounter() - start < 1000 * kPerMs) {
    pacer.Pace(100);
    ++frames;
  }
  EXPECT_EQ(frames, 101);  // the first call starts the period without waiting
  EXPECT_EQ(gSlept, 1000);
}

TEST_F(FramePacerTest, ALateFrameStartsANewPeriodWithoutCatchingUp) {
  pacer.Pace(50);  // 20 ms frames
  AdvanceInjectedCounter(75 * kPerMs);
  EXPECT_EQ(pacer.Pace(50), 0);
  AdvanceInjectedCounter(5 * kPerMs);
  EXPECT_EQ(pacer.Pace(50), 15) << "the late frame's successor still gets its whole period";
}

TEST_F(FramePacerTest, NoCapOrNoClockPacesNothing) {
  EXPECT_EQ(pacer.Pace(0), 0);
  EXPECT_EQ(pacer.Pace(0), 0);
  EXPECT_EQ(pacer.Pace(-5), 0);
  InjectClock(0, 0);  // a machine without a high-resolution counter
  EXPECT_EQ(pacer.Pace(60), 0);
  EXPECT_EQ(pacer.Pace(60), 0);
  EXPECT_EQ(gSlept, 0);
}

TEST(FlightFrameCap, AGivenCapReplacesTheDisplaysUntilTakenBack) {
  SetFlightFrameCap(0);
  EXPECT_EQ(FlightFrameCap(), 0);
  SetFlightFrameCap(25);
  EXPECT_EQ(FlightFrameCap(), 25);
  SetFlightFrameCap(-1);
  EXPECT_GT(FlightFrameCap(), 0);  // the display's rate, or 60 without one
}

}  // namespace
