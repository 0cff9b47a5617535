// Formation flying: the slots, the leader's turn, the lead hand-over and
// the wingman's steering point and speed.
#include <cmath>

#include "ai/pilot/formation.h"
#include "tests/ai/pilot_fixture.h"

namespace {

using pilot_test::PilotTest;

TEST(FormationSlots, SlotsLieInContactRadiiBesideAndBehind) {
  struct Case {
    int formation, slot;
    float x, z;
  } cases[] = {
      {0, 0, 0, 0}, {0, 1, -19.992f, -9.968f}, {0, 2, 19.992f, -9.968f}, {0, 3, 39.984f, -19.992f}, {1, 2, 0, -28.0f},
  };
  for (const Case& c : cases) {
    float off[3];
    FormationSlotOffset(c.formation, c.slot, 0.0f, 5.6f, off);  // a P51 at real size, flying along +z
    EXPECT_NEAR(off[0], c.x, 1e-3f) << c.formation << "/" << c.slot;
    EXPECT_NEAR(off[2], c.z, 1e-3f) << c.formation << "/" << c.slot;
  }
  // Heading east the same slot turns with the flight: behind is -x.
  float off[3];
  FormationSlotOffset(0, 1, 1.5707963f, 5.6f, off);
  EXPECT_NEAR(off[0], -9.968f, 1e-3f);
  EXPECT_NEAR(off[2], 19.992f, 1e-3f);
}

class FormationTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    flight_ = Spawn<GroupEntity>("Flight", 0, 0, 1);
    for (int i = 0; i < 4; ++i) {
      members_[i] = Plane(SubtypeP51, 60.0f * i, -60.0f * i, 1, 1000.0f);
      members_[i]->owningGroup = flight_;
      slots_[i] = members_[i];
    }
    flight_->members = slots_;
    flight_->memberCount = 4;
  }
  void TearDown() override {
    for (AircraftEntity* a : members_) a->owningGroup = nullptr;
    flight_->members = nullptr;
    flight_->memberCount = 0;
    PilotTest::TearDown();
  }
  GroupEntity* flight_ = nullptr;
  AircraftEntity* members_[4] = {};
  SimEntity* slots_[4] = {};
};

TEST_F(FormationTest, ALeaderFifteenDegreesOffItsWaypointStartsTheHeadingTurn) {
  PilotBrain* b = Brain(members_[0]);
  const float bearing = 15.0f * 0.017453292f;
  b->steerPoint[0] = members_[0]->position[0] + 5000.0f * std::sin(bearing);
  b->steerPoint[1] = members_[0]->position[1];
  b->steerPoint[2] = members_[0]->position[2] + 5000.0f * std::cos(bearing);
  EXPECT_EQ(KeepFormation(b, 0), 1);
  EXPECT_EQ(b->controlMode, ControlCanned);
  EXPECT_EQ(b->maneuverRow, HeadingTurnRow);
  EXPECT_NEAR(b->timeLeft, bearing, 1e-4f);
  // Five degrees off: no turn; a slow waypoint speed is raised to 125.
  b->controlMode = ControlSteady;
  b->steerPoint[0] = members_[0]->position[0] + 5000.0f * std::sin(0.087f);
  b->targetSpeed = 100;
  EXPECT_EQ(KeepFormation(b, 0), 0);
  EXPECT_EQ(b->targetSpeed, 125.0f);
}

TEST_F(FormationTest, ADamagedLeaderHandsTheLeadToTheFirstUndamagedMember) {
  members_[0]->totalDamage = 5.0f;
  members_[1]->totalDamage = 1.0f;
  EXPECT_EQ(KeepFormation(Brain(members_[3]), 0), 0);
  EXPECT_EQ(flight_->members[0], members_[2]);
  EXPECT_EQ(flight_->members[2], members_[0]);
}

TEST_F(FormationTest, APlayerLeaderFarAwayGivesTheLeadToTheLastUndamagedWingman) {
  members_[0]->flags |= EntityFlagPlayer;
  PlayerEntity = members_[0];
  members_[0]->position[0] = 600.0f;  // 600 from wingman 1
  members_[3]->totalDamage = 2.0f;
  KeepFormation(Brain(members_[1]), 0);
  EXPECT_EQ(flight_->members[0], members_[2]) << "the last undamaged one, from the back";
  PlayerEntity = nullptr;
}

TEST_F(FormationTest, AWingmanSteersAheadOfItsSlotAtAClosingSpeed) {
  AircraftEntity* lead = members_[0];
  AircraftEntity* wing = members_[1];
  PilotBrain* b = Brain(wing);
  // The leader flies north at 100 m/s; the wingman 300 behind its slot at
  // the same speed (t is far beyond 5 s): it speeds up by 7 t.
  const float R = 5.0f;
  wing->position[0] = lead->position[0] - 3.57f * R;
  wing->position[1] = lead->position[1];
  wing->position[2] = lead->position[2] - 1.78f * R - 300.0f;
  SetVelocity(lead, 0, 0, 100);
  SetVelocity(wing, 0, 0, 101);
  b->steerPoint[0] = wing->position[0];
  b->steerPoint[2] = wing->position[2] + 5000;
  b->steerPoint[1] = wing->position[1];
  EXPECT_EQ(KeepFormation(b, 0), 0);
  // Slot, then the lead point: twice the slot offset and 75 radii ahead.
  EXPECT_NEAR(b->steerPoint[0], lead->position[0] - 2 * 3.57f * R, 0.01f);
  EXPECT_NEAR(b->steerPoint[2], lead->position[2] - 2 * 1.78f * R + 75 * R, 0.01f);
  const float A = 300.0f, t = A / (1.0f * 2.236f);
  EXPECT_NEAR(b->targetSpeed, 100 * 2.236f + 7 * t, 0.5f);
  // 20 ahead of its slot (t < 0) it asks for the leader's speed less A K
  // (K 0.25 in level flight), never below 167 mph.
  wing->position[2] = lead->position[2] - 1.78f * R + 20.0f;
  KeepFormation(b, 0);
  EXPECT_NEAR(b->targetSpeed, 100 * 2.236f - 20 * 0.25f, 0.01f);
  wing->position[2] = lead->position[2] + 400.0f;
  KeepFormation(b, 0);
  EXPECT_EQ(b->targetSpeed, 167.0f);
}

}  // namespace
