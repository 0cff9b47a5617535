/*
 * Checks how a pilot's target lists are filled and pruned, and how aim, bearing, gun cones and
 * bomb miss distance are worked out from them. A P51 of side 1 stands at the origin with a pilot
 * brain, and the tests place other entities around it. Scans turn nearby entities into list nodes
 * on the brain; the cone and bearing functions then work on those nodes, so a scan has to come
 * first. The lead and gun solution tests build single nodes by hand instead, and must fill in the
 * object pointer and free the nodes themselves.
 */
#include "ai/pilot/target_lists.h"

#include <cmath>

#include "core/world/armament.h"
#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

class TargetListsTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    shooter = Plane(SubtypeP51, 0, 0, 1);
    brain = Brain(shooter);
  }
  int Length(TargetNode* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
  }
  // Looks in the enemy aircraft list alone and matches by id, so a friend or a vehicle counts as
  // not listed.
  bool Lists(AircraftEntity* e) { return FindTargetNode(brain->enemyAircraft, static_cast<int32_t>(e->id)); }

  AircraftEntity* shooter = nullptr;
  PilotBrain* brain = nullptr;
};

TEST_F(TargetListsTest, ScanRadiusFollowsSkillAndTheAxisCutOff) {
  struct Case {
    int skill;
    float x, z;
    bool listed;
  } cases[] = {
      {50, 11300, 10, false},    // beyond the cut-off along x: far whatever the radius
      {100, 8000, 8000, true},   // 11313.7 away: inside 11286 x 1.1 = 12414.6 ...
      {30, 8000, 8000, false},   // ... but not inside the plain radius (skill 25..49)
      {24, 7570, 7570, true},    // 10705.6: inside 11286 x 0.95 = 10721.7
      {24, 7590, 7590, false},   // 10734
  };
  for (const Case& c : cases) {
    AircraftEntity* enemy = Plane(SubtypeBF109, c.x, c.z, 2);
    // Equal heights make the distance purely horizontal, which the worked figures in the table
    // rely on: 8000 and 8000 give 11313.7.
    enemy->position[1] = shooter->position[1];
    brain->skill = c.skill;
    // The first case gets a radius of 50000 so that only the cut-off along x can reject it.
    ScanTargets(brain, c.x > TargetAxisCutoff ? 50000.0f : 11286.0f, 0);
    EXPECT_EQ(Lists(enemy), c.listed) << c.skill << " " << c.x << " " << c.z;
    // Unregistering and scanning again empties the list, so a node kept from one case cannot
    // decide the next one.
    UnregisterEntity(enemy, 1, 1);
    ScanTargets(brain, 11286.0f, 0);
    EXPECT_EQ(brain->enemyAircraft, nullptr);
  }
}

TEST_F(TargetListsTest, AnAircraftOnTheGroundIsNoTargetUntilItFlies) {
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 500, 2, 2.0f, 30.0f);
  ScanTargets(brain, 3800, 0);
  EXPECT_FALSE(Lists(enemy));
  // Only the velocity changes between the two scans. The aircraft keeps its low height, so speed
  // alone makes it a target.
  SetVelocity(enemy, 0, 0, 45.0f);
  ScanTargets(brain, 3800, 0);
  EXPECT_TRUE(Lists(enemy));
}

TEST_F(TargetListsTest, ScansListAddRemoveAndReportTheFirstContact) {
  int reports = 0;
  // A lambda without captures cannot reach the local count, but it can use a static pointer, which
  // is set anew on each run.
  static int* counter;
  counter = &reports;
  PilotHooks.reportContact = [](SimEntity*, SimEntity*) { ++*counter; };
  AircraftEntity* a = Plane(SubtypeBF109, 0, 1000, 2);
  AircraftEntity* b = Plane(SubtypeBF109, 0, 2000, 2);
  AircraftEntity* mate = Plane(SubtypeP51, 0, 100, 1);
  ScanTargets(brain, 3800, 1);
  EXPECT_EQ(Length(brain->enemyAircraft), 2);
  EXPECT_EQ(reports, 1);  // only the first entry of an empty list is reported
  EXPECT_TRUE(FindTargetNode(brain->friendAircraft, static_cast<int32_t>(mate->id)));
  // The shooter itself lies at distance 0: it neither enters nor leaves.
  EXPECT_FALSE(FindTargetNode(brain->friendAircraft, static_cast<int32_t>(shooter->id)));
  // The comparison is exact rather than a mask: a scan leaves the node without any lead, solution
  // or bearing mark.
  EXPECT_EQ(brain->enemyAircraft->flags, TargetSeen);

  brain->targetIds[0] = static_cast<int32_t>(a->id);
  UnregisterEntity(a, 1, 1);  // the stale sweep takes it out
  ScanTargets(brain, 3800, 0);
  EXPECT_EQ(Length(brain->enemyAircraft), 1);
  // The target id outlives its node here because b still keeps the list from being empty.
  EXPECT_NE(brain->targetIds[0], -1);
  // Even widened by the 1.1 of a high skill, a radius of 3800 reaches only 4180, so 5000 is
  // outside.
  b->position[2] = 5000;  // out of range: removed, the list is empty, the target forgotten
  ScanTargets(brain, 3800, 0);
  EXPECT_EQ(brain->enemyAircraft, nullptr);
  EXPECT_EQ(brain->targetIds[0], -1);
}

// Four aircraft each break one rule while lying well within range, so a count of one shows that
// each rule works by itself.
TEST_F(TargetListsTest, DestroyedCountedAndWreckedAircraftAreNotListed) {
  AircraftEntity* destroyed = Plane(SubtypeBF109, 0, 1000, 2);
  Brain(destroyed)->state = PilotDestroyed;
  AircraftEntity* counted = Plane(SubtypeBF109, 0, 1100, 2);
  counted->killCounted = 1;
  AircraftEntity* wrecked = Plane(SubtypeBF109, 0, 1200, 2);
  wrecked->totalDamage = 101;
  AircraftEntity* doomed = Plane(SubtypeBF109, 0, 1300, 2);
  doomed->componentDamage[DamageLeftWing] = 80;
  AircraftEntity* player = Plane(SubtypeBF109, 0, 1400, 2);
  player->killCounted = 1;
  PlayerEntity = player;  // the kill-counted rule spares the player's aircraft
  ScanTargets(brain, 3800, 0);
  EXPECT_EQ(Length(brain->enemyAircraft), 1);
  EXPECT_TRUE(Lists(player));
}

TEST_F(TargetListsTest, LeadAddsTheTargetsMotionAndTheDropOverTheFlightTime) {
  AircraftEntity* t = Plane(SubtypeBF109, 0, 700, 2, 1000.0f, 0.0f);
  SetVelocity(t, 10, 0, 0);
  TargetNode* node = NewTargetNode(t, nullptr);
  EXPECT_EQ(LeadTarget(brain, node), 0);  // no pointer yet
  // A new node carries the id but no object pointer, and without the pointer LeadTarget returns 0.
  node->object = t;
  ASSERT_EQ(LeadTarget(brain, node), 1);
  EXPECT_FLOAT_EQ(node->distance, 700.0f);
  // The aim is an offset from the shooter. A target 700 m away moving at 10 m/s shifts by 10 m,
  // and one second of fall adds 0.5 x 9.8 = 4.9 m of height.
  EXPECT_NEAR(node->aim[0], 10.0f, 1e-3f);  // one second of flight
  EXPECT_NEAR(node->aim[1], 4.9f, 1e-3f);
  EXPECT_NEAR(node->aim[2], 700.0f, 1e-3f);
  // The bearing belongs to the aim point. The aircraft itself is dead ahead, at bearing 0.
  EXPECT_NEAR(node->bearing, std::atan2(10.0f, 700.0f), 1e-5f);
  EXPECT_EQ(node->flags & TargetLeadDone, TargetLeadDone);
  FreeBlock(node);
}

TEST_F(TargetListsTest, GunSolutionConvergesHeadOnAndGivesUpAfterOneSecond) {
  const float mount[3] = {0, 0, 0};
  AircraftEntity* headOn = Plane(SubtypeBF109, 0, 300, 2, 1000.0f, 0.0f);
  SetVelocity(headOn, 0, 0, -150);
  TargetNode* node = NewTargetNode(headOn, nullptr);
  node->object = headOn;
  // The rounds meet the target when 300 - 300t = 800t, so t = 300 / 1100 = 0.27 s. One search step
  // of 0.03 s is worth 9 m of closing, which the 15 m tolerance covers.
  ASSERT_EQ(GunSolution(brain, node, mount, 800.0f), 1);
  // Closing at 300 m/s from 300 m with 800 m/s rounds: about 0.27 s.
  EXPECT_NEAR(node->aim[2], 300.0f - 300.0f * 0.27f, 15.0f);
  EXPECT_NEAR(node->bearing, 0.0f, 1e-4f);
  EXPECT_NEAR(node->closingSpeed, -150.0f - 150.0f, 1e-3f);
  EXPECT_EQ(node->flags & TargetSolutionDone, TargetSolutionDone);

  AircraftEntity* crossing = Plane(SubtypeBF109, 0, 1500, 2, 1000.0f, 0.0f);
  SetVelocity(crossing, 700, 0, 150);  // 700 m/s across, level with the shooter's speed
  TargetNode* far = NewTargetNode(crossing, nullptr);
  far->object = crossing;
  // No meeting point exists within a second: after 0.99 s the rounds have gone 792 m and the
  // target is still 1500 m ahead. The call returns 1 all the same and keeps the last aim, 693 m
  // across.
  ASSERT_EQ(GunSolution(brain, far, mount, 800.0f), 1);
  // The search stops at its last step before 1 s: 33 steps of 0.03 s.
  EXPECT_NEAR(far->aim[0], 700.0f * 0.03f * 33, 1.0f);
  FreeBlock(node);
  FreeBlock(far);
}

TEST_F(TargetListsTest, GunConeIgnoresTargetsBehindAndWidensWithRange) {
  AircraftEntity* behind = Plane(SubtypeBF109, 0, -200, 2);
  AircraftEntity* ahead = Plane(SubtypeBF109, 14, 500, 2);  // radius 5: cone 5 x (2 + 0.004 x 500) = 20
  AircraftEntity* wide = Plane(SubtypeBF109, 25, 800, 2);   // cone 5 x 5.2 = 26 at 800
  // Matching the shooter's speed removes relative motion, so the sideways offsets of 14 and 25 are
  // what the cone test sees.
  for (AircraftEntity* e : {behind, ahead, wide}) SetVelocity(e, 0, 0, 150);
  ScanTargets(brain, 3800, 0);
  // Newest first: wide, ahead, behind. Each alone:
  EXPECT_EQ(FirstTargetInGunCone(brain, 1000, brain->enemyAircraft), static_cast<int32_t>(wide->id));
  // A range of 600 shuts out the wide one at 800, and the search goes on to the next node.
  EXPECT_EQ(FirstTargetInGunCone(brain, 600, brain->enemyAircraft), static_cast<int32_t>(ahead->id));
  EXPECT_EQ(FirstTargetInGunCone(brain, 400, brain->enemyAircraft), -1);  // behind is never in the cone
  ahead->position[0] = 30;
  // The aim is kept for the frame under this flag. It has to be cleared after the move, so that
  // the new offset of 30 is measured against the cone of 20.
  ClearTargetFlags(brain->enemyAircraft, TargetAimedThisFrame);
  EXPECT_EQ(FirstTargetInGunCone(brain, 600, brain->enemyAircraft), -1);
}

TEST_F(TargetListsTest, TurretConeFollowsTheGunsAim) {
  AircraftEntity* right = Plane(SubtypeBF109, 300, 0, 2, 1000.0f, 0.0f);  // abeam to the right, same height
  ScanTargets(brain, 3800, 0);
  GunNode gun{};
  EXPECT_EQ(FirstTargetInTurretCone(brain, nullptr, 1000, brain->enemyAircraft), -1);
  gun.mountYaw = 0;  // looking ahead
  EXPECT_EQ(FirstTargetInTurretCone(brain, &gun, 1000, brain->enemyAircraft), -1);
  // Bearings are atan2(x, z), so a target abeam to the right lies at pi/2.
  gun.mountYaw = 1.5707964f;
  gun.mountPitch = 0.01f;  // within half the target's angular size (0.016) of the aim
  EXPECT_EQ(FirstTargetInTurretCone(brain, &gun, 1000, brain->enemyAircraft), static_cast<int32_t>(right->id));
  EXPECT_EQ(FirstTargetInTurretCone(brain, &gun, 200, brain->enemyAircraft), -1);
}

TEST_F(TargetListsTest, RefreshBearingsDropsTargetsThatLeftTheRegistry) {
  AircraftEntity* a = Plane(SubtypeBF109, 0, 1000, 2);
  AircraftEntity* b = Plane(SubtypeBF109, 100, 1000, 2);
  ScanTargets(brain, 3800, 0);
  ASSERT_EQ(brain->enemyAircraft->objectId, static_cast<int32_t>(b->id));
  UnregisterEntity(b, 1, 1);
  // The list goes in by address because the dropped node is the first one, and the brain's head
  // pointer has to move on to a.
  RefreshBearings(brain, &brain->enemyAircraft);
  ASSERT_NE(brain->enemyAircraft, nullptr);
  EXPECT_EQ(brain->enemyAircraft->objectId, static_cast<int32_t>(a->id));
  EXPECT_EQ(brain->enemyAircraft->next, nullptr);
  EXPECT_NEAR(brain->enemyAircraft->distance, 1000.0f, 1e-2f);
  EXPECT_EQ(brain->enemyAircraft->flags & TargetBearingDone, TargetBearingDone);
}

TEST_F(TargetListsTest, BombMissDistanceAndAShooterBelowItsTarget) {
  AircraftEntity* target = Plane(SubtypeBF109, 0, 1500, 2, 0.0f, 0.0f);
  SetVelocity(shooter, 0, 0, 100);
  shooter->position[1] = target->position[1] + 490.0f;  // falls 10 s
  // A fall of 490 m takes 10 s, since 4.9 x 10 x 10 = 490. At 100 m/s the bomb travels 1000 m and
  // lands 500 m short of the target at 1500.
  EXPECT_NEAR(BombMissDistance(brain, target), 500.0f, 0.1f);
  shooter->position[1] = target->position[1] - 100.0f;  // below: the bomb never gets there
  EXPECT_EQ(BombMissDistance(brain, target), TargetFarDistance);
  // Climbing at 49 m/s lifts the bomb 49 x 49 / 19.6 = 122.5 m, more than the 100 m it lacks, so
  // it does cross the target's height.
  SetVelocity(shooter, 0, 49, 100);  // climbing hard enough: it falls back to the target's height
  EXPECT_TRUE(std::isfinite(BombMissDistance(brain, target)));
  EXPECT_LT(BombMissDistance(brain, target), TargetFarDistance);
}

TEST_F(TargetListsTest, VehicleScansKeepDistanceAndDropWreckedVehicles) {
  VehicleEntity* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 800, 2);
  tank->position[1] = shooter->position[1];
  ScanVehicles(brain, 3800, 0);
  ASSERT_NE(brain->enemyVehicles, nullptr);
  // A vehicle scan fills in the distance but leaves the object pointer null, so code that reads
  // these nodes must go by the id.
  EXPECT_EQ(brain->enemyVehicles->object, nullptr);
  EXPECT_NEAR(brain->enemyVehicles->distance, 800.0f, 1e-2f);
  // The tank stays registered and in range, so damage alone takes it off the list.
  tank->damage = 61;
  ScanVehicles(brain, 3800, 0);
  EXPECT_EQ(brain->enemyVehicles, nullptr);
}

}  // namespace
