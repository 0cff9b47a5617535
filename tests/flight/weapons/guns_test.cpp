// Rounds: the firing cadence, hit zones on the shape boxes, the damage and
// armour tables and the damage event's payload.
#include <cstring>

#include "flight/damage/gun_failures.h"
#include "tests/flight/weapons/weapons_fixture.h"

using namespace weapons_test;

namespace {

class GunsTest : public WeaponsTest {
 protected:
  int ShellCount() {
    int n = 0;
    for (SimEntity* e = FirstShell(); e; e = NextShell()) ++n;
    return n;
  }
  // Fires `frames` frames of `dt` each; the rounds of each frame.
  std::vector<int> Fire(GunNode* gun, SimEntity* owner, float dt, int frames) {
    std::vector<int> perFrame;
    FrameTime = FrameStep = dt;
    float muzzle[3] = {0, 1000, 0}, angles[3] = {0, 0, 0};
    for (int i = 0; i < frames; ++i) {
      GameTime += dt;
      int before = ShellCount();
      FireGun(gun, muzzle, muzzle, owner->velocity, angles, 0, owner);
      perFrame.push_back(ShellCount() - before);
    }
    return perFrame;
  }
  // A round that passes straight down through the target's (x, z) this
  // frame: its zone.
  int ZoneFromAbove(SimEntity* target, float x, float z) {
    auto* shell = NewEntity<ShellEntity>();
    shell->type = GetTypeByCode(CategoryShell, Calibre50Cal);
    shell->position[0] = target->position[0] + x;
    shell->position[1] = target->position[1] - 5;
    shell->position[2] = target->position[2] + z;
    shell->velocity[1] = -700;
    int zone = TestBulletHit(shell, target);
    DestroyEntity(shell, 1);
    return zone;
  }
};

GunNode FiftyCal() {
  GunNode g{nullptr, 0, 0, 500, 0, 0, 0, 1};
  g.calibre = Calibre50Cal;
  g.rate = 13.3f;
  g.muzzleSpeed = 710;
  return g;
}

TEST_F(GunsTest, CadenceFollowsTheRateAtAnyFrameRate) {
  auto* owner = Spawn<AircraftEntity>("P51", 0, 1000, 0);
  GunNode gun = FiftyCal();
  gun.lastShot = GameTime - 10;  // idle: exactly one round in the first frame
  std::vector<int> at60 = Fire(&gun, owner, 1.0f / 60.0f, 120);
  EXPECT_EQ(at60[0], 1);
  int total60 = 0, last = -1;
  for (int i = 0; i < 120; ++i) {
    EXPECT_LE(at60[i], 1) << i;
    if (!at60[i]) continue;
    if (last >= 0) {
      EXPECT_GE(i - last, 4) << i;
      EXPECT_LE(i - last, 5) << i;
    }
    last = i;
    total60 += at60[i];
  }
  GunNode slow = FiftyCal();
  slow.lastShot = GameTime - 10;
  std::vector<int> at10 = Fire(&slow, owner, 0.1f, 20);
  int total10 = 0;
  for (int i = 1; i < 20; ++i) {
    EXPECT_GE(at10[i], 1) << i;
    EXPECT_LE(at10[i], 2) << i;
  }
  for (int n : at10) total10 += n;
  // Two seconds of fire: 26 or 27 rounds either way.
  EXPECT_NEAR(total60, 26.6, 1.0);
  EXPECT_NEAR(total10, 26.6, 1.0);
}

TEST_F(GunsTest, PausedOrBrokenGunsFireNothing) {
  auto* owner = Spawn<AircraftEntity>("P51", 0, 1000, 0);
  GunNode gun = FiftyCal();
  gun.lastShot = GameTime - 10;
  TimeFactor = 0;
  for (int n : Fire(&gun, owner, 1.0f / 60.0f, 10)) EXPECT_EQ(n, 0);
  TimeFactor = 1;
  gun.damage = 100;
  for (int n : Fire(&gun, owner, 1.0f / 60.0f, 10)) EXPECT_EQ(n, 0);
}

TEST_F(GunsTest, RoundsOfOneFrameSpreadAlongTheLineOfFire) {
  auto* owner = Spawn<AircraftEntity>("P51", 0, 1000, 0);
  PlayerEntity = owner;
  GunNode gun = FiftyCal();
  gun.lastShot = GameTime;
  std::vector<int> n = Fire(&gun, owner, 0.16f, 1);  // 0.16 s: two rounds due
  ASSERT_EQ(n[0], 2);
  std::vector<ShellEntity*> shells;
  for (SimEntity* e = FirstShell(); e; e = NextShell()) shells.push_back(dynamic_cast<ShellEntity*>(e));
  ASSERT_EQ(shells.size(), 2u);
  ShellEntity* first = shells[0]->roundIndex == 0 ? shells[0] : shells[1];
  ShellEntity* second = first == shells[0] ? shells[1] : shells[0];
  EXPECT_NEAR(first->lifetime - second->lifetime, 1.0f / 13.3f, 1e-4f);
  EXPECT_NEAR(second->position[2] - first->position[2], 710.0f / 13.3f, 0.5f);
  EXPECT_NEAR(first->lifetime + (0.16f - 2.0f / 13.3f), 1.9f, 1e-3f);  // the player's rounds
}

TEST_F(GunsTest, ZonesOfABomberByWhereTheRoundPasses) {
  auto* b17 = Spawn<AircraftEntity>("B17", 0, 1000, 0, 2);
  struct Case {
    float x, z;
    int zone;
  };
  for (Case c : {Case{20, 0, 4}, Case{5, 0, 3}, Case{-5, 0, 1}, Case{-20, 0, 2}, Case{0, 10, 5}, Case{0, -15, 6},
                 Case{0, 40, 0}, Case{27, 0, 0}})
    EXPECT_EQ(ZoneFromAbove(b17, c.x, c.z), c.zone) << c.x << " " << c.z;
  // A lost outer wing lets the round through; the inner part holds to 95.
  b17->componentDamage[0] = 80;
  EXPECT_EQ(ZoneFromAbove(b17, -20, 0), 0);
  EXPECT_EQ(ZoneFromAbove(b17, -5, 0), 1);
  b17->componentDamage[0] = 95;
  EXPECT_EQ(ZoneFromAbove(b17, -5, 0), 0);
  EXPECT_EQ(ZoneFromAbove(b17, 20, 0), 4);  // the other wing is whole
}

TEST_F(GunsTest, TheP38HasBoomAndNacelleZones) {
  auto* p38 = Spawn<AircraftEntity>("P38", 0, 1000, 0, 2);
  struct Case {
    float x, z;
    int zone;
  };
  for (Case c : {Case{4, 3, 7}, Case{4, -4, 8}, Case{-4, 3, 5}, Case{-4, -4, 6}, Case{0, 3, 9}, Case{2, 3, 3},
                 Case{-2, 3, 1}, Case{0, -10, 6}, Case{0, -4, 0}, Case{9, 0, 4}, Case{-9, 0, 2}})
    EXPECT_EQ(ZoneFromAbove(p38, c.x, c.z), c.zone) << c.x << " " << c.z;
  p38->componentDamage[8] = 130;  // the right front boom is gone
  EXPECT_EQ(ZoneFromAbove(p38, 4, 3), 0);
  p38->componentDamage[9] = 130;  // and an aft boom: the tail cone no longer counts
  EXPECT_EQ(ZoneFromAbove(p38, 0, -10), 0);
}

TEST_F(GunsTest, FightersAreLargerTargetsThanBombers) {
  // The same box edge: the fighter's 1.18 size factor reaches it.
  auto* p51 = Spawn<AircraftEntity>("P51", 0, 1000, 0, 2);
  auto* b17 = Spawn<AircraftEntity>("B17", 0, 1000, 500, 2);
  const float* p51Row = AircraftShapeRowOf(0x1000);
  float edge = p51Row[ShapeRadius] * 1.1f;
  EXPECT_EQ(ZoneFromAbove(p51, edge, 0), 4);
  const float* b17Row = AircraftShapeRowOf(0x100a);
  EXPECT_EQ(ZoneFromAbove(b17, b17Row[ShapeRadius] * 1.02f, 0), 0);
}

TEST_F(GunsTest, DamageRangesByCalibre) {
  struct Range {
    int32_t calibre;
    float lo, hi;
    int kind;
  };
  auto check = [](HitAmount (*fn)(int32_t), std::initializer_list<Range> ranges) {
    for (const Range& r : ranges) {
      float lo = 1e9f, hi = -1e9f;
      for (int i = 0; i < 2000; ++i) {
        HitAmount h = fn(r.calibre);
        lo = std::min(lo, h.amount);
        hi = std::max(hi, h.amount);
        EXPECT_EQ(h.kind, r.kind);
      }
      EXPECT_GE(lo, r.lo) << r.calibre;
      EXPECT_LE(hi, r.hi) << r.calibre;
      EXPECT_LT(lo, r.lo + 0.05f * (r.hi - r.lo)) << r.calibre;
      EXPECT_GT(hi, r.hi - 0.05f * (r.hi - r.lo)) << r.calibre;
    }
  };
  check(AircraftHitAmount, {{Calibre20mm, 4.2f, 11.9f, 1}, {Calibre50Cal, 1.7f, 4.5f, 0}, {Calibre30mm, 8, 21.5f, 1},
                            {CalibreTankShell, 10, 40, 1}, {CalibreLightAA, 1.7f, 5.1f, 9}, {CalibreHeavyAA, 4, 12, 9}});
  check(VehicleHitAmount, {{Calibre20mm, 4.4f, 10.4f, 1}, {Calibre50Cal, 1.4f, 3.4f, 0}, {Calibre30mm, 8, 18, 1},
                           {CalibreTankShell, 40, 85, 1}, {CalibreLightAA, 3, 13, 9}, {CalibreHeavyAA, 8, 18, 9}});
  check(StructureHitAmount, {{Calibre20mm, 4.4f, 10.4f, 1}, {Calibre50Cal, 1.5f, 3.7f, 0}, {Calibre30mm, 8, 18, 1}});
  EXPECT_EQ(StructureHitAmount(CalibreTankShell).amount, 0);
}

TEST_F(GunsTest, ArmourAndBuildingSizeScaleTheDamage) {
  struct Armour {
    int32_t type;
    float factor;
  };
  for (Armour a : {Armour{0x3000, 0.108f}, Armour{0x3024, 0.11f}, Armour{0x3004, 0.127f}, Armour{0x3002, 0.14f},
                   Armour{0x3007, 0.17f}, Armour{0x301a, 0.185f}, Armour{0x3008, 0.2f}, Armour{0x3010, 0.29f},
                   Armour{0x3021, 0.5f}, Armour{0x3019, 0.61f}, Armour{0x3022, 0.68f}, Armour{0x301d, 1.0f},
                   Armour{0x3023, 1.3f}, Armour{0x301e, 0.6f}, Armour{0x3001, 0.9f}, Armour{0x3018, 0.9f},
                   Armour{0x3025, 0.6f}})
    EXPECT_FLOAT_EQ(ArmourFactor(a.type), a.factor) << std::hex << a.type;
  float small[3] = {1, 1, 1}, mid[3] = {5, 5, 5}, large[3] = {50, 50, 50};
  EXPECT_FLOAT_EQ(StructureSizeFactor(small), (20.15f - 0.0019192f * 100) * 0.01f);  // clamped up to 10
  EXPECT_FLOAT_EQ(StructureSizeFactor(mid), (20.15f - 0.0019192f * 225) * 0.01f);
  EXPECT_FLOAT_EQ(StructureSizeFactor(large), (20.15f - 0.0019192f * 10000) * 0.01f);  // clamped to 100
}

TEST_F(GunsTest, TheDamageEventPayloadByteForByte) {
  PostHitEvent(0x01000007, 0x02000009, 5, 1, 2.5f, -0.75f);
  std::vector<Posted> events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, EventEntityHit);
  uint8_t expected[36] = {0x07, 0, 0, 0x01, 0x09, 0, 0, 0x02, 5, 0, 0, 0, 1, 0, 0, 0};
  float amount = 2.5f, bearing = -0.75f;
  std::memcpy(expected + 16, &amount, 4);
  std::memcpy(expected + 32, &bearing, 4);
  ASSERT_EQ(events[0].payload.size(), 36u);
  EXPECT_EQ(std::memcmp(events[0].payload.data(), expected, 36), 0);
}

TEST_F(GunsTest, ShootersPickTheirTargets) {
  // A tank's round never tests aircraft, a flak gun's never a vehicle, and a
  // friendly vehicle is only hit by the player.
  auto* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 0, 0, 2);
  auto* flak = Spawn<VehicleEntity>("M16", 100, 0, 0, 2);
  auto* bomber = Spawn<AircraftEntity>("B17", 0, 30, 0, 1);
  auto* friendTank = Spawn<VehicleEntity>("KINGTIGER", 0, 0, 60, 1);
  auto* fighter = Spawn<AircraftEntity>("P51", 0, 200, 60, 1);
  auto shoot = [&](SimEntity* from, float x, float y, float z) {
    auto* shell = NewEntity<ShellEntity>();
    shell->type = GetTypeByCode(CategoryShell, Calibre30mm);  // heavy enough to pass the tank's armour
    shell->ownerId = from->id;
    shell->position[0] = x;
    shell->position[1] = y;
    shell->position[2] = z;
    shell->velocity[1] = -700;
    shell->speed = 700;
    shell->lifetime = 1;
    RegisterEntity(shell, 1, -1);
    UpdateProjectileHits();
    std::vector<Posted> ev = DrainEvents();
    for (const Posted& p : ev)
      if (p.code == EventEntityHit) return static_cast<uint32_t>(EventWord(p.payload.data(), 1));
    return 0u;
  };
  EXPECT_EQ(shoot(tank, 0, 25, 0), 0u);            // through the bomber: no aircraft test
  EXPECT_EQ(shoot(flak, 0, 25, 0), bomber->id);     // the flak gun hits it
  EXPECT_EQ(shoot(flak, 0, 1, 60), 0u);             // a flak round never hits a vehicle
  EXPECT_EQ(shoot(fighter, 0, 1, 60), 0u);          // a friend's tank
  PlayerEntity = fighter;
  EXPECT_EQ(shoot(fighter, 0, 1, 60), friendTank->id);  // the player hits anything
  (void)tank;
}

TEST_F(GunsTest, AWornGunFailsAndIsDisabled) {
  // The damage model disables and announces it.
  WeaponHooks.disableGun = [](SimEntity* owner, int32_t id) { DisableGun(dynamic_cast<AircraftEntity*>(owner), id); };
  WeaponHooks.reportGunFailure = [](SimEntity* owner, int kind) {
    ReportGunFailure(dynamic_cast<AircraftEntity*>(owner), kind);
  };
  AircraftEntity* p51 = Aircraft("P51", 29);
  GunNode* gun = p51->armament->FindGun(2);
  gun->damage = 90;  // worn: nine shots in ten wear it further
  gun->lastShot = GameTime - 10;
  float ammoBefore = p51->armament->ammoGroup[0];
  int frames = 0;
  for (; frames < 600 && gun->damage < 100; ++frames) Fire(gun, p51, 1.0f / 60.0f, 1);
  EXPECT_LT(frames, 600);
  EXPECT_FLOAT_EQ(gun->damage, 200);  // failed, for the player's report
  EXPECT_LT(p51->armament->ammoGroup[0], ammoBefore);  // its rounds left the group's total
  std::vector<int> after = Fire(gun, p51, 1.0f / 60.0f, 30);
  for (int n : after) EXPECT_EQ(n, 0);
  EXPECT_EQ(Log.radio.back(), 1209);  // the gun-failure call
}

}  // namespace
