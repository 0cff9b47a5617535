// The end of a flight tears the session down before the shell comes back.
#include <gtest/gtest.h>

#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "missions/session/session.h"
#include "platform/pool/pool.h"
#include "tests/ai/world_fixture.h"

using namespace world_test;

namespace {

// Counts the live pools by walking the pool list. The test compares this count before the session
// is set up and after the flight is left, so a pool the teardown forgets shows as a difference.
size_t LivePools() {
  size_t n = 0;
  for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) ++n;
  return n;
}

TEST(FlightEnd, LeavingTheFlightTearsTheSessionDown) {
  ASSERT_EQ(InitMemoryPools(), 1);
  InstallTestWorld();
  SessionSteps = DefaultSessionSteps();
  // Taken after the test world is installed, so only the session's own pools can change the count.
  size_t before = LivePools();
  ASSERT_EQ(SetUpSession(), 1);
  TheModeStack.Init();
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
  TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0);
  LeaveFlightMode(ModeIdMissionEnd, 0);
  EXPECT_EQ(SessionLive(), 0);
  EXPECT_EQ(EntityRegistryLive(), 0);
  EXPECT_EQ(Pools::SimNoFree, nullptr);
  EXPECT_EQ(LivePools(), before);
  EXPECT_NE(TheModeStack.Top(), ModeIdFlight);
  TheModeStack.Init();
  RemoveTestWorld();
  ShutdownMemoryPools();
}

}  // namespace
