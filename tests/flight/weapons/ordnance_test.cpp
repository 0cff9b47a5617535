// Released stores: explosion strengths, lifetimes, the rocket motor, the
// tumbling of jettisoned stores and the cartridge cases on the ground.
#include <cmath>

#include "core/world/replicas.h"
#include "tests/flight/weapons/weapons_fixture.h"

using namespace weapons_test;

namespace {

class OrdnanceTest : public WeaponsTest {
 protected:
  StoreEntity* Release(int32_t type, int armed, float y = 500, float vz = 100) {
    float position[3] = {0, y, 0}, velocity[3] = {0, 0, vz}, angles[3] = {0, 0, 0};
    return CreateOrdnance(type, position, velocity, angles, nullptr, 0, armed, 0, 0);
  }
  // Runs the store's update until it posts its removal; the events posted.
  std::vector<Posted> RunToEnd(StoreEntity* s, float dt, float* seconds) {
    std::vector<Posted> all;
    FrameStep = dt;
    *seconds = 0;
    for (int i = 0; i < 100000; ++i) {
      s->Update(dt);
      *seconds += dt;
      std::vector<Posted> ev = DrainEvents();
      all.insert(all.end(), ev.begin(), ev.end());
      if (Count(ev, EventEntityRemoved)) break;
    }
    return all;
  }
  static float StrengthOf(const std::vector<Posted>& ev) {
    for (const Posted& p : ev)
      if (p.code == EventExplosion) return EventFloat(p.payload.data(), 2);
    return -1;
  }
};

TEST_F(OrdnanceTest, BombsExplodeWithTheirStrengthOnTheGround) {
  struct Case {
    int32_t type;
    float strength;
  };
  for (Case c : {Case{0x5000, 330}, Case{0x5001, 500}, Case{0x5002, 1000}, Case{0x5003, 600}, Case{0x5004, 1300},
                 Case{0x5005, 2000}}) {
    StoreEntity* s = Release(c.type, 1, 50);
    ASSERT_NE(s, nullptr) << std::hex << c.type;
    EXPECT_FLOAT_EQ(s->lifetime, 60);
    float t;
    std::vector<Posted> ev = RunToEnd(s, 1.0f / 30.0f, &t);
    EXPECT_FLOAT_EQ(StrengthOf(ev), c.strength) << std::hex << c.type;
    EXPECT_NEAR(t, std::sqrt(2 * 50 / 9.8f), 0.1f);  // fell 50 units
    UnregisterEntity(s, 1, 1);
  }
  EXPECT_FLOAT_EQ(BombStrength(0x5009), 500);
}

TEST_F(OrdnanceTest, JettisonedBombsAndDropTanksNeverExplode) {
  StoreEntity* bomb = Release(0x5002, 0, 50);
  EXPECT_NE(bomb->rates[0], 0.0f);  // it tumbles
  EXPECT_EQ(bomb->rates[2], 0.0f);
  float t;
  std::vector<Posted> ev = RunToEnd(bomb, 1.0f / 30.0f, &t);
  EXPECT_EQ(Count(ev, EventExplosion), 0);
  EXPECT_EQ(Count(ev, EventEntityRemoved), 1);
  StoreEntity* tank = Release(0x500b, 1, 50);
  ev = RunToEnd(tank, 1.0f / 30.0f, &t);
  EXPECT_EQ(Count(ev, EventExplosion), 0);
  UnregisterEntity(bomb, 1, 1);
  UnregisterEntity(tank, 1, 1);
}

TEST_F(OrdnanceTest, LifetimesByStoreType) {
  struct Case {
    int32_t type;
    int armed;
    float life;
  };
  for (Case c : {Case{0x5005, 1, 60}, Case{0x5006, 0, 1.5f}, Case{0x5007, 1, 40}, Case{0x5008, 1, 40},
                 Case{0x500a, 0, 60}, Case{0x500d, 0, 10}, Case{0x5012, 0, 10}}) {
    StoreEntity* s = Release(c.type, c.armed);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->lifetime, c.life) << std::hex << c.type;
    UnregisterEntity(s, 1, 1);
  }
  EXPECT_EQ(Release(0x5040, 1), nullptr);  // the catalogue has no such store
}

TEST_F(OrdnanceTest, TheRocketMotorThrustFallsOverItsBurn) {
  RuntimeSrand(3);
  StoreEntity* r = Release(0x5007, 1, 5000, 0);
  r->pitch = 1.5707964f;  // straight up: thrust and gravity along y only
  FrameStep = 0.05f;
  std::vector<float> gains;
  for (int i = 0; i < 100; ++i) {
    float before = r->velocity[1];
    r->Update(0.05f);
    gains.push_back((r->velocity[1] - before) / 0.05f + 6.1f);  // the thrust of the step
    if (i == 10) {
      EXPECT_EQ(r->motorBurning, 1);
    }
  }
  EXPECT_EQ(r->motorBurning, 0);
  // F = 88 + up to 12 + 21 (lifetime - 40): about 100 at launch, about 6 at 4.5 s.
  EXPECT_GT(gains[0], 85.0f);
  EXPECT_LT(gains[0], 101.0f);
  EXPECT_GT(gains[85], -10.0f);
  EXPECT_LT(gains[85], 14.0f);
  EXPECT_NEAR(gains[95], 0.0f, 0.01f);  // burnt out
  DrainEvents();
  // After 40 s it is removed in flight.
  float t;
  RunToEnd(r, 0.05f, &t);
  EXPECT_NEAR(5.0f + t, 40.0f, 0.1f);
  UnregisterEntity(r, 1, 1);
}

TEST_F(OrdnanceTest, CartridgeCasesEndOnTheGroundUnderThem) {
  // A hill 300 high: the case stops there, not at sea level.
  EntityHooks.terrainGetHeight = [](const float*, float* normal, uint32_t) {
    if (normal) {
      normal[0] = normal[2] = 0;
      normal[1] = 1;
    }
    return 300.0f;
  };
  StoreEntity* c = Release(0x5006, 0, 302, 0);
  float t;
  std::vector<Posted> ev = RunToEnd(c, 1.0f / 60.0f, &t);
  EXPECT_LT(t, 1.5f);
  EXPECT_GE(c->position[1], 299.0f);
  UnregisterEntity(c, 1, 1);
  // Falling long enough ends it at 1.5 s.
  StoreEntity* high = Release(0x5006, 0, 5000, 0);
  RunToEnd(high, 1.0f / 60.0f, &t);
  EXPECT_NEAR(t, 1.5f, 0.02f);
  UnregisterEntity(high, 1, 1);
}

TEST_F(OrdnanceTest, AReleasedBombReachesOtherMachinesArmed) {
  // The creation record carries the launcher and the release flags, so the
  // other machine's copy falls from the same aircraft and explodes too.
  auto* launcher = Spawn<AircraftEntity>("P47", 0, 500, 0);
  float position[3] = {0, 480, 0}, velocity[3] = {0, 0, 80}, angles[3] = {0, 0, 0};
  StoreEntity* bomb = CreateOrdnance(0x5002, position, velocity, angles, launcher, 0, 1, 0, 0);
  ASSERT_NE(bomb, nullptr);
  uint8_t record[CreationRecordAircraft];
  ASSERT_EQ(BuildCreationRecord(bomb, record, 0), CreationRecordStore);
  EXPECT_EQ(EventWord(record, 2), static_cast<int32_t>(launcher->id));
  EXPECT_EQ(EventWord(record, 18), 1);
  EXPECT_EQ(EventWord(record, 19), 0);
  SetEventWord(record, 0, static_cast<int32_t>((2u << 24) | 9));  // as machine 2 would have sent it
  auto* copy = dynamic_cast<StoreEntity*>(CreateRemoteEntity(record, CreationRecordStore));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->armed, 1);
  EXPECT_EQ(copy->update, &MoveBomb);
  EXPECT_EQ(copy->launcherId, launcher->id);
  EXPECT_TRUE(copy->flags & EntityFlagRemote);
}

}  // namespace
