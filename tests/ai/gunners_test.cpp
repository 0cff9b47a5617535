#include "ai/pilot/gunners.h"

#include <cmath>
#include <deque>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

class GunnersTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    for (int i = 0; i < kBlinkToggleCount; ++i) savedBlink_[i] = BlinkToggles[i];
  }
  void TearDown() override {
    for (int i = 0; i < kBlinkToggleCount; ++i) BlinkToggles[i] = savedBlink_[i];
    PilotTest::TearDown();
  }
  // An armament of guns with these ids, turrets free to turn all round.
  Armament* Guns(AircraftEntity* a, std::initializer_list<int> ids) {
    arms_.push_back(Armament{});
    Armament* arm = &arms_.back();
    arm->owner = a;
    GunNode* prev = nullptr;
    for (int id : ids) {
      guns_.push_back(GunNode{});
      GunNode* g = &guns_.back();
      g->gunId = id;
      g->yawMax = 3.2f;
      g->yawMin = -3.2f;
      g->pitchMax = 1.6f;
      g->pitchMin = -1.6f;
      g->muzzleSpeed = 750;
      if (prev) prev->next = g; else arm->guns = g;
      prev = g;
    }
    a->SetArmament(arm);
    return arm;
  }
  static GunNode* Gun(Armament* arm, int id) {
    for (GunNode* g = arm->guns; g; g = g->next)
      if (g->gunId == id) return g;
    return nullptr;
  }
  static void AllBlinksOn() {
    for (int i = 0; i < kBlinkToggleCount; ++i) BlinkToggles[i] = 1;
  }

 private:
  int32_t savedBlink_[kBlinkToggleCount];
  std::deque<Armament> arms_;
  std::deque<GunNode> guns_;
};

TEST_F(GunnersTest, TurretTakesTheNearestEnemyInItsSectorAndKeepsItOnTheEdge) {
  AllBlinksOn();
  AircraftEntity* bomber = Plane(SubtypeB17, 0, 0);
  Armament* arm = Guns(bomber, {0, 1, 2, 3, 4});
  AircraftEntity* level = Plane(SubtypeBF109, 300, 0, 2);                   // y = 0, on the right
  AircraftEntity* high = Plane(SubtypeBF109, 0, 500, 2, 1400.0f);           // above
  AircraftEntity* higherNear = Plane(SubtypeBF109, -50, 200, 2, 1300.0f);  // above, nearer
  PilotBrain* b = Brain(bomber);
  ScanTargets(b, TargetAxisCutoff, 1);
  for (int i = 0; i < 400 && (b->targetIds[0] == -1 || b->targetIds[3] == -1); ++i) BomberGunners(b);
  EXPECT_EQ(b->targetIds[0], static_cast<int32_t>(higherNear->id));  // top: the nearest above
  EXPECT_EQ(b->targetIds[1], -1);                                     // bottom: the level one is not below
  EXPECT_EQ(b->targetIds[3], static_cast<int32_t>(level->id));       // right side
  (void)high;

  // The top turret, once tracking, keeps a target that comes level (y = 0).
  higherNear->position[1] = bomber->position[1];
  SetVelocity(higherNear, 0, 0, 150);
  ScanTargets(b, TargetAxisCutoff, 1);
  BomberGunners(b);
  EXPECT_EQ(b->targetIds[0], static_cast<int32_t>(higherNear->id));
  // Below the bomber it leaves the top sector: dropped, gun stopped.
  higherNear->position[1] = bomber->position[1] - 100;
  ScanTargets(b, TargetAxisCutoff, 1);
  BomberGunners(b);
  EXPECT_EQ(b->targetIds[0], -1);
  EXPECT_EQ(Gun(arm, 0)->trigger, 0);
}

TEST_F(GunnersTest, WoundedGunnerAndOffBlinkHoldFire) {
  AircraftEntity* bomber = Plane(SubtypeB17, 0, 0);
  Armament* arm = Guns(bomber, {0, 1, 2, 3, 4});
  PilotBrain* b = Brain(bomber);
  const struct {
    float damage;
    int blink;
    bool fires;
  } cases[] = {{49.9f, 1, true}, {50.0f, 1, false}, {0, 0, false}};
  for (const auto& c : cases) {
    AircraftEntity* enemy = Plane(SubtypeBF109, 0, 0, 2, 1300.0f);  // straight above, hanging there
    SetVelocity(enemy, 0, 0, 0);
    ScanTargets(b, TargetAxisCutoff, 1);
    b->targetIds[0] = static_cast<int32_t>(enemy->id);
    GunNode* top = Gun(arm, 0);
    top->mountYaw = 0;
    top->mountPitch = 1.5707f;
    bomber->componentDamage[DamageGunnerStation0] = c.damage;
    for (int& t : BlinkToggles) t = 0;
    BlinkToggles[bomber->id % kBlinkToggleCount] = c.blink;  // the top station's toggle
    top->trigger = 1;
    BomberGunners(b);
    EXPECT_EQ(top->trigger, c.fires ? 1 : 0) << c.damage << " " << c.blink;
    enemy->position[0] = 90000;
  }
}

TEST_F(GunnersTest, StationsBurstOnTheirOwnToggles) {
  AircraftEntity* first = Plane(SubtypeB17, 0, 0);
  AircraftEntity* second = Plane(SubtypeB17, 3000, 0);
  Guns(first, {0, 1, 2, 3, 4});
  Guns(second, {0, 1, 2, 3, 4});
  // Station k of aircraft N follows toggle (N + k) mod 3: the top turret of
  // one bomber shares its toggle with the bottom turret of the one before.
  const int top = static_cast<int>((second->id + 0) % 3), bottomBefore = static_cast<int>((first->id + 1) % 3);
  ASSERT_EQ(second->id, first->id + 1);
  EXPECT_EQ(top, bottomBefore);
  for (int& t : BlinkToggles) t = 0;
  BlinkToggles[top] = 1;
  AircraftEntity* over = Plane(SubtypeBF109, 3000, 0, 2, 1300.0f);
  AircraftEntity* under = Plane(SubtypeBF109, 0, 0, 2, 700.0f);
  SetVelocity(over, 0, 0, 0);  // no lead: the turrets point straight up and down
  SetVelocity(under, 0, 0, 0);
  PilotBrain* a = Brain(first);
  PilotBrain* c = Brain(second);
  ScanTargets(a, 500, 1);
  ScanTargets(c, 500, 1);
  a->targetIds[1] = static_cast<int32_t>(under->id);
  c->targetIds[0] = static_cast<int32_t>(over->id);
  Gun(first->GetArmament(), 1)->mountPitch = -1.5707f;
  Gun(second->GetArmament(), 0)->mountPitch = 1.5707f;
  BomberGunners(a);
  BomberGunners(c);
  EXPECT_EQ(Gun(first->GetArmament(), 1)->trigger, 1);
  EXPECT_EQ(Gun(second->GetArmament(), 0)->trigger, 1);
  BlinkToggles[top] = 0;
  BomberGunners(a);
  BomberGunners(c);
  EXPECT_EQ(Gun(first->GetArmament(), 1)->trigger, 0);
  EXPECT_EQ(Gun(second->GetArmament(), 0)->trigger, 0);
}

TEST_F(GunnersTest, TurretSlewsAtTwoRadiansASecondAndHoldsFireUntilOnTarget) {
  GunNode gun{};
  gun.yawMax = 3.2f;
  gun.yawMin = -3.2f;
  gun.pitchMax = 1.6f;
  gun.pitchMin = -1.6f;
  TargetNode node{};
  node.objectId = 1;
  node.aim[0] = 400;  // 90 degrees to the right, level
  node.distance = 400;
  float t = 0;
  bool fired = false;
  while (!fired && t < 3) {
    fired = AimTurret(nullptr, &gun, 0.0873f, &node);
    if (!fired) EXPECT_EQ(gun.trigger, 0);
    t += FrameStep;
  }
  EXPECT_TRUE(fired);
  EXPECT_NEAR(t, 0.8f, 0.06f);
  EXPECT_EQ(gun.trigger, 1);
  node.distance = 1001;  // out of reach
  EXPECT_FALSE(AimTurret(nullptr, &gun, 0.0873f, &node));
  EXPECT_EQ(gun.trigger, 0);
}

TEST_F(GunnersTest, ShortRangeFighterHoldsFireAtEightHundredWhereOthersFire) {
  const struct {
    int32_t type;
    float range;
    bool fires;
  } cases[] = {{SubtypeP51, 800, false}, {SubtypeP38, 800, true}, {SubtypeP51, 600, true},
               {SubtypeP38, 1100, false}};
  for (const auto& c : cases) {
    AircraftEntity* own = Plane(c.type, 0, 0);
    Armament* arm = Guns(own, {0, 1});
    AircraftEntity* enemy = Plane(SubtypeBF109, 0, c.range, 2);
    PilotBrain* b = Brain(own);
    b->skill = 100;
    ScanTargets(b, TargetAxisCutoff, 1);
    if (c.type == SubtypeP51)
      ShortRangeFighterGuns(b);
    else
      FighterGuns(b);
    EXPECT_EQ(b->targetIds[0], static_cast<int32_t>(enemy->id));
    EXPECT_EQ(Gun(arm, 0)->trigger, c.fires ? 1 : 0) << c.type << " at " << c.range;
    own->position[0] = enemy->position[0] = 40000.0f + 20000.0f * (&c - cases);
  }
}

TEST_F(GunnersTest, FireChanceGrowsWithSkill) {
  const struct {
    int skill;
    float chance;
  } cases[] = {{0, 0.1f}, {24, 0.1f}, {25, 0.35f}, {60, 0.65f}, {75, 1.0f}, {100, 1.0f}, {140, 1.0f}};
  AircraftEntity* own = Plane(SubtypeP38, 0, 0);
  PilotBrain* b = Brain(own);
  for (const auto& c : cases) {
    b->skill = c.skill;
    GunNode gun{};
    int fired = 0;
    const int tries = 4000;
    for (int i = 0; i < tries; ++i) {
      TargetNode node{};
      node.objectId = 5;
      node.aim[2] = 300;
      node.distance = 300;
      fired += AimFixedGun(b, &gun, &node, 0.0f) ? 1 : 0;
    }
    EXPECT_NEAR(fired / float(tries), c.chance, 0.03f) << c.skill;
  }
}

// The player's gun assist aims at the brain's current target only when the
// target is in the list asked for; otherwise the gun rests, and a list kind
// of its own does nothing at all.
TEST_F(GunnersTest, GunAssistAimsOnlyAtATargetOfTheListAskedFor) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  PilotBrain* b = Brain(own);
  PlayerEntity = own;
  Settings.GunneryDifficulty = 1.0f;
  TargetNode* aircraft = NewTargetNode(own, nullptr);  // any entity: the node's values are set below
  ASSERT_NE(aircraft, nullptr);
  aircraft->objectId = 77;
  aircraft->aim[0] = 30, aircraft->aim[2] = 300;
  aircraft->distance = 302;
  b->enemyAircraft = aircraft;
  b->targetIds[0] = 77;
  struct Case {
    int listKind;
    float yaw;  // the gun's yaw afterwards, from 0.02
  };
  for (Case c : {Case{0, 0.0457321f}, Case{1, 0.0f}, Case{2, 0.02f}}) {
    GunNode gun{};
    gun.mountYaw = 0.02f;
    AimGunAtTarget(b, &gun, c.listKind);
    EXPECT_FLOAT_EQ(gun.mountYaw, c.yaw) << c.listKind;
  }
  b->targetIds[0] = -1;  // no target: the gun rests
  GunNode gun{};
  gun.mountYaw = 0.02f;
  AimGunAtTarget(b, &gun, 0);
  EXPECT_FLOAT_EQ(gun.mountYaw, 0.0f);
  Settings.GunneryDifficulty = 0;
  PlayerEntity = nullptr;
}

}  // namespace
