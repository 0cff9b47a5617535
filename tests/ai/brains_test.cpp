/*
 * Checks how brains are made, attached to entities and run as a division. The factory tests cover
 * starting values and the null result once the pool is gone; the attach test follows the links
 * between an entity and its brain both ways. In the division tests the group entity holds its
 * vehicles in slots, while the group brain keeps linked lists of its own, filled by AddMember and
 * numbered by StartMembers. Damage flows from the vehicles through UpdateStrength into the health
 * in DivisionInfo, and StartMembers reads that health for the total.
 */
#include "ai/brains/brains.h"

#include "tests/ai/world_fixture.h"

using namespace world_test;

namespace {

class BrainsTest : public WorldTest {};

TEST_F(BrainsTest, TheFactoryMakesGroundForOneAndPilotsForEveryOtherKind) {
  for (int kind : {0, 2, -1, 7}) {
    Brain* b = CreateBrain(kind);
    ASSERT_NE(b, nullptr) << kind;
    auto* pilot = dynamic_cast<PilotBrain*>(b);
    ASSERT_NE(pilot, nullptr) << kind;
    EXPECT_EQ(pilot->state, 4);
    EXPECT_EQ(pilot->status, PilotFlying);
    EXPECT_EQ(pilot->PilotStatus(), 3);
  }
  auto* ground = dynamic_cast<GroundBrain*>(CreateBrain(1));
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->state, 4);
  EXPECT_EQ(ground->auxFlags, 0u);
  EXPECT_EQ(ground->flags, 0u);
  EXPECT_EQ(ground->timer, 0.0f);
  EXPECT_EQ(ground->friendAircraft, nullptr);
  EXPECT_EQ(ground->enemyVehicles, nullptr);
  EXPECT_EQ(ground->target, -1);
  EXPECT_EQ(ground->sequence, -1);
  EXPECT_EQ(ground->formationIndex, -1);
  EXPECT_EQ(ground->driveMode, 2);
  EXPECT_EQ(ground->PilotStatus(), -1);
  EXPECT_FALSE(ground->IsGroupMember());

  GroupBrain* group = CreateGroupBrain();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->state, 0);
  EXPECT_EQ(group->memberCount, 0);
  EXPECT_EQ(group->members, nullptr);

  // Without the session pool there is no brain.
  DestroyWorldEventQueues();  // they live in the pool
  FreePool(Pools::SimNoFree);
  EXPECT_EQ(CreateBrain(0), nullptr);
  EXPECT_EQ(CreateBrain(1), nullptr);
}

TEST_F(BrainsTest, AttachingThroughTheEntitySlotSetsTheControlledEntity) {
  AircraftEntity* plane = Spawn<AircraftEntity>("P51");
  plane->AttachBrain(0);
  auto* pilot = dynamic_cast<PilotBrain*>(plane->controller);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->controlled, plane);  // its own Attach does nothing
  EXPECT_EQ(plane->IsDestroyed(), 0);
  // Only the brain's status is written here, yet the entity's answers change, so IsDestroyed and
  // IsAlive depend on the attached pilot brain.
  pilot->status = PilotDead;
  EXPECT_EQ(plane->IsDestroyed(), 1);
  pilot->status = PilotBailedOut;
  EXPECT_EQ(plane->IsAlive(), 0);

  VehicleEntity* tank = Spawn<VehicleEntity>("KINGTIGER");
  tank->AttachBrain(1);
  GroundBrain* ground = GroundBrainOf(tank);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->vehicle, tank);
  EXPECT_EQ(ground->controlled, tank);
  EXPECT_EQ(tank->Ground(), ground);  // what the vehicle mover drives
}

class DivisionTest : public BrainsTest {
 protected:
  void SetUp() override {
    BrainsTest::SetUp();
    division_ = Spawn<GroupEntity>("Division");
    info_ = static_cast<DivisionInfo*>(AllocBlock(Pools::SimLiteUsage, sizeof(DivisionInfo), POOL_ZERO_INIT));
    info_->health = 100.0f;
    // info_ stays a second pointer to the same block, so a test can set or read the very health
    // the brain works with.
    division_->groupInfo = reinterpret_cast<int32_t*>(info_);
    division_->members = slots_;
    // Matches the length of slots_; the two must change together.
    division_->memberCapacity = 19;
    brain_ = CreateGroupBrain();
    division_->controller = brain_;
    // The controller must be set before this call, which links it back to the division as its
    // controlled entity.
    division_->AttachController();
  }
  // Fills only the entity's slots, not the brain's own list; a test that needs the list also calls
  // AddMember. A test may call this at most 19 times, the length of slots_.
  VehicleEntity* Member(float damage) {
    VehicleEntity* v = Spawn<VehicleEntity>("KINGTIGER");
    v->AttachBrain(1);
    v->damage = damage;
    v->owningGroup = division_;
    slots_[division_->memberCount++] = v;
    return v;
  }
  void TearDown() override {
    // The slots belong to the fixture, not to a pool, so the division lets go of them before the
    // base teardown.
    division_->members = nullptr;
    BrainsTest::TearDown();
  }
  GroupEntity* division_ = nullptr;
  DivisionInfo* info_ = nullptr;
  GroupBrain* brain_ = nullptr;
  SimEntity* slots_[19] = {};
};

TEST_F(DivisionTest, MembersAreNumberedLastAddedFirst) {
  EXPECT_EQ(brain_->controlled, division_);
  VehicleEntity* a = Member(0);
  VehicleEntity* b = Member(0);
  VehicleEntity* c = Member(0);
  for (VehicleEntity* v : {a, b, c}) {
    ASSERT_EQ(brain_->AddMember(v), 1);
    EXPECT_TRUE(GroundBrainOf(v)->IsGroupMember());
  }
  EXPECT_EQ(brain_->memberCount, 3);
  ASSERT_EQ(brain_->members->vehicle, c);  // newest first
  // Set by hand while the members are undamaged: the total of 150 below shows that StartMembers
  // scales by the stored health, not by the members' damage.
  info_->health = 50.0f;
  brain_->StartMembers();
  EXPECT_EQ(GroundBrainOf(c)->sequence, 1);
  EXPECT_EQ(GroundBrainOf(b)->sequence, 2);
  EXPECT_EQ(GroundBrainOf(a)->sequence, 3);
  EXPECT_EQ(brain_->sequence, 3);
  for (VehicleEntity* v : {a, b, c}) {
    GroundBrain* g = GroundBrainOf(v);
    EXPECT_EQ(g->state, 1);
    EXPECT_EQ(g->formationIndex, 0);
    EXPECT_EQ(g->flags & 0xE0000u, 0xE0000u);
  }
  // The ordered list is the member list walked and pushed again: A, B, C.
  ASSERT_NE(brain_->orderedMembers, nullptr);
  EXPECT_EQ(brain_->orderedMembers->vehicle, a);
  EXPECT_EQ(brain_->orderedMembers->next->vehicle, b);
  EXPECT_EQ(brain_->orderedMembers->next->next->vehicle, c);
  EXPECT_EQ(brain_->orderedMembers->next->next->next, nullptr);
  EXPECT_FLOAT_EQ(brain_->totalStrength, 150.0f);  // 50 % of 3 x 100
}

TEST_F(DivisionTest, StrengthFollowsTheMembersDamage) {
  VehicleEntity* first = Member(40);
  Member(120);  // counted as 100
  Member(20);
  // The result is the average damage over the entity's slots, without any AddMember: (40 + 100 +
  // 20) / 3 = 53.33. Health becomes 100 - 53 = 47. Without the cap at 100 the average would be 60.
  EXPECT_NEAR(brain_->UpdateStrength(), 53.333f, 1e-3);
  EXPECT_FLOAT_EQ(info_->health, 47.0f);

  // The dispatcher's hooks: a damaged member updates its division.
  ASSERT_NE(WorldEventHooks.updateGroupStrength, nullptr);
  brain_->AddMember(first);
  EXPECT_EQ(WorldEventHooks.isGroupMember(first), 1);
  first->damage = 100;
  // The 60 is the rise from 40 to 100 that the damage field already holds, so it is not added
  // again: (100 + 100 + 20) / 3 = 73.33.
  WorldEventHooks.updateGroupStrength(first, 60.0f);
  EXPECT_FLOAT_EQ(info_->health, 27.0f);  // 100 - trunc(73.33)
}

TEST_F(DivisionTest, AnEmptyDivisionHasNoStrength) {
  // With no members there is nothing to divide by; the average damage then counts as 100, which
  // leaves a health of 0.
  EXPECT_FLOAT_EQ(brain_->UpdateStrength(), 100.0f);
  EXPECT_FLOAT_EQ(info_->health, 0.0f);
  brain_->StartMembers();  // nothing to number
  EXPECT_EQ(brain_->sequence, 0);
  EXPECT_FLOAT_EQ(brain_->totalStrength, 0.0f);
}

}  // namespace
