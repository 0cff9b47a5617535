/*
 * Checks how aircraft damage is handed out and where it ends up: the numbered damage kinds, the
 * splash to neighbouring zones, the stress pass, fire with its smoke, and flak. Some kinds change
 * the aircraft at once, and the cases read its fields and the shared Log; others post hit events,
 * which Drain takes back out of the world queue and decodes. The fixtures stack, each setting up
 * its base first and undoing its own part before the base's. Many results are random, so those
 * cases check bounds or run many frames instead of expecting one value. Hooks are plain functions,
 * so what they record goes into globals or statics.
 */
#include "flight/damage/damage_kinds.h"
#include "flight/damage/damage_fire.h"
#include "flight/damage/flak.h"

#include <cmath>
#include <set>

#include "tests/flight/damage/damage_fixture.h"

namespace {

using damage_test::DamageTest;
using damage_test::Log;

// A hit event decoded from its payload: the words at 0 to 3 in this order, then the floats read at
// 4 and 8. Drain fills it by position, so the order of the fields must follow the order of those
// reads.
struct PostedHit {
  int32_t source, target, zone, kind;
  float amount, bearing;
};

// Damage kinds and the stress pass post hit events: these cases run with
// the world event queues and the registry.
class DamageEventsTest : public DamageTest {
 protected:
  // The base goes first because it creates the memory pools that the registry and the queues build
  // on. FrameStep is fixed at 0.05 s, since the stress and fire amounts depend on it.
  void SetUp() override {
    DamageTest::SetUp();
    Pools::SimNoFree = CreateMemoryPool(0);
    WorldEventHooks = {};
    EntityHooks = {};
    SetEntityIdBase(1u << 24);
    ASSERT_EQ(CreateEntityRegistry(), 1);
    ASSERT_EQ(CreateWorldEventQueues(), 0);
    FrameStep = 0.05f;
  }
  // Undoes SetUp in an order that matters: the queues, then the registrations, then the aircraft,
  // then the registry, and the base's pools last.
  void TearDown() override {
    DestroyWorldEventQueues();
    for (AircraftEntity* a : registered_) UnregisterEntity(a, 0, 1);
    // The registry takes the entity pool with it: the aircraft go first.
    for (AircraftEntity* a : made_) DestroyEntity(a, 1);
    // The base TearDown destroys whatever made_ still holds, so without this each aircraft would
    // be destroyed a second time.
    made_.clear();
    DestroyEntityRegistry();
    DamageTest::TearDown();
  }
  // Empties queue 0 and returns the hits in the order they were posted. Events of other codes are
  // read and dropped, so after a call the queue holds nothing from before, and the next Drain sees
  // only what was posted since.
  std::vector<PostedHit> Drain() {
    std::vector<PostedHit> out;
    WorldEvent e;
    while (ReadWorldEvent(0, &e)) {
      if (e.code != EventEntityHit) continue;
      out.push_back({EventWord(e.payload, 0), EventWord(e.payload, 1), EventWord(e.payload, 2),
                     EventWord(e.payload, 3), EventFloat(e.payload, 4), EventFloat(e.payload, 8)});
    }
    return out;
  }
  // Makes an aircraft and registers it under a fresh id, the id that posted hits carry as their
  // target. It is remembered in registered_ as well as made_, because TearDown must unregister it
  // before it is destroyed.
  AircraftEntity* Registered(int32_t subtype) {
    AircraftEntity* a = Make(subtype);
    EXPECT_EQ(RegisterEntity(a, 0, static_cast<int32_t>(NewEntityId())), 1);
    registered_.push_back(a);
    return a;
  }
  std::vector<AircraftEntity*> registered_;
};

constexpr float Pi = 3.14159265f;

// For kinds 1 to 6 the zone equals the kind, and the bearing comes from the table, whose entry 0
// is only padding. Kind 3, for example, posts zone 3 at -Pi/4.
TEST_F(DamageEventsTest, KindsOneToSixPostOwnFlyingHits) {
  AircraftEntity* a = Registered(SubtypeP51);
  const float bearings[7] = {0, Pi / 4, Pi / 2, -Pi / 4, -Pi / 2, 0, Pi};
  for (int kind = 1; kind <= 6; ++kind) ApplyAircraftDamage(a, kind, 2.5f);
  std::vector<PostedHit> hits = Drain();
  ASSERT_EQ(hits.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(hits[i].source, -1);
    EXPECT_EQ(hits[i].target, static_cast<int32_t>(a->id));
    EXPECT_EQ(hits[i].zone, i + 1);
    EXPECT_EQ(hits[i].kind, HitSourceOwnFlying);
    EXPECT_EQ(hits[i].amount, 2.5f);
    EXPECT_FLOAT_EQ(hits[i].bearing, bearings[i + 1]);
  }
  // Six calls of 2.5 leave the total at 1, so it is neither a sum of the amounts nor a count of
  // the calls.
  EXPECT_EQ(a->totalDamage, 1);
}

// Texts appear only when an addition crosses a limit: 30 + 15 = 45 passes 40 and reports damage,
// 45 + 5 = 50 crosses nothing, and 50 + 60 = 110 passes 100, which reports the loss and marks the
// leg in lostPartMask.
TEST_F(DamageTest, GearKindsAndTheirStatusTexts) {
  AircraftEntity* a = Make(SubtypeP51);
  MakePlayer(a);
  a->componentDamage[DamageLeftGear] = 30;
  ApplyAircraftDamage(a, 14, 15);
  EXPECT_EQ(a->componentDamage[DamageLeftGear], 45);
  EXPECT_EQ(Log.statusTexts, std::vector<int>{StatusGearDamaged});
  ApplyAircraftDamage(a, 14, 5);  // past 40 already: nothing new
  EXPECT_EQ(Log.statusTexts.size(), 1u);
  ApplyAircraftDamage(a, 14, 60);
  EXPECT_EQ(Log.statusTexts.back(), StatusGearDestroyed);
  EXPECT_EQ(a->lostPartMask, PartCode::LeftMainGear);
  // The third leg of a tail-wheel type takes nothing, but the total rises.
  ApplyAircraftDamage(a, 16, 50);
  EXPECT_EQ(a->componentDamage[DamageThirdGear], 0);
  // The same kind 16 on this subtype does reach the third leg, so the zero above comes from the
  // subtype and not from the kind.
  AircraftEntity* nose = Make(SubtypeB26, 2);
  ApplyAircraftDamage(nose, 16, 50);
  EXPECT_EQ(nose->componentDamage[DamageThirdGear], 50);
  EXPECT_EQ(nose->totalDamage, 1);
  EXPECT_EQ(Log.statusTexts.size(), 2u);  // not the player's
}

TEST_F(DamageTest, KindsWithoutEffectChangeNothing) {
  AircraftEntity* a = Make(SubtypeP51);
  // The amount of 500 is far past the part limits, so a kind that did anything at all would show
  // up here.
  for (int kind : {0, 7, 8, 9, 17, 18, 19, 26, -3}) ApplyAircraftDamage(a, kind, 500);
  EXPECT_EQ(a->totalDamage, 0);
  for (float c : a->componentDamage) EXPECT_EQ(c, 0);
  // Even an amount of 0 lifts the total to 1: for a kind that has an effect, the lift does not
  // depend on the amount.
  ApplyAircraftDamage(a, 16, 0);
  EXPECT_EQ(a->totalDamage, 1);
  // An invulnerable player is left alone.
  AircraftEntity* p = Make(SubtypeP51);
  MakePlayer(p);
  Settings.Invulnerable = 2;
  ApplyAircraftDamage(p, 20, 500);
  EXPECT_EQ(p->componentDamage[DamageLeftFlap], 0);
  EXPECT_EQ(p->totalDamage, 0);
}

// Either flap reports at 95, the limit included: 96 in one addition does it on the right, and on
// the left 94 stays silent while 94 + 1 = 95 reports. The sound needs the model node as well, but
// the text does not.
TEST_F(DamageTest, EitherFlapsLossShowsTheFlapsText) {
  AircraftEntity* a = Make(SubtypeP51);
  MakePlayer(a);
  ApplyAircraftDamage(a, 21, 96);
  EXPECT_EQ(a->componentDamage[DamageRightFlap], 96);
  EXPECT_EQ(Log.statusTexts, std::vector<int>{StatusFlapsDamaged});
  EXPECT_EQ(Log.effects, std::vector<int>{EffectRivetPop});
  Log.modelHasNodes = 0;  // a model without the flap node makes no sound
  ApplyAircraftDamage(a, 20, 94);
  EXPECT_EQ(Log.statusTexts.size(), 1u);
  ApplyAircraftDamage(a, 20, 1);
  EXPECT_EQ(Log.statusTexts, (std::vector<int>{StatusFlapsDamaged, StatusFlapsDamaged}));
  EXPECT_EQ(Log.effects.size(), 1u);
}

// The kind selects the engine: 13 reaches the propeller of engine 3, and 24 the engine at index 2.
// The propeller text comes at the crossing of 100, so 99 is silent, 99 + 2 = 101 reports, and a
// further 2 does not.
TEST_F(DamageTest, PropellerAndEngineKinds) {
  AircraftEntity* a = Make(SubtypeB17, 4);
  MakePlayer(a);
  ApplyAircraftDamage(a, 13, 99);
  EXPECT_EQ(a->engines[3].accumulators[EnginePropellerDamage], 99);
  EXPECT_TRUE(Log.statusTexts.empty());
  ApplyAircraftDamage(a, 13, 2);
  EXPECT_EQ(Log.statusTexts, std::vector<int>{StatusPropellerDestroyed});
  ApplyAircraftDamage(a, 13, 2);  // already gone
  EXPECT_EQ(Log.statusTexts.size(), 1u);
  ApplyAircraftDamage(a, 24, 100);
  EXPECT_EQ(a->engines[2].damage, 100);
  EXPECT_EQ(a->engines[0].damage, 0);
  // A jet has no propeller to announce.
  AircraftEntity* jet = Make(SubtypeME262, 2);
  // The jet is made the player's aircraft, so the missing text can only be due to its having no
  // propeller and not to its being someone else's aircraft.
  MakePlayer(jet);
  ApplyAircraftDamage(jet, 10, 100);
  EXPECT_EQ(Log.statusTexts.size(), 1u);
}

// Records every sub-hit of a splash.
struct SubHit {
  int zone;
  float amount;
};
std::vector<SubHit> SubHits;
// Returns 1 for zone 6 alone, so that the caller's result shows whether the answers of the
// sub-hits are passed on.
int RecordSubHit(SimEntity*, float amount, int zone, int) {
  SubHits.push_back({zone, amount});
  return zone == 6;
}

// Each sub-hit is a fixed fraction of the hit times a random factor from 0.65 to 1.15. A hit of
// 320 on zone 1 has a base of 20 for zones 5 and 2, so each gets 13 to 23, and a base of 1.25 for
// zone 6. The order of the sub-hits is checked too.
TEST_F(DamageTest, SplashSpreadsOverTheNeighbours) {
  AircraftEntity* a = Make(SubtypeP51);
  struct Case {
    int zone;
    std::vector<std::pair<int, float>> subHits;  // zone, fraction
  } cases[] = {
      {1, {{5, 1 / 16.0f}, {2, 1 / 16.0f}, {6, 1 / 256.0f}}},
      {2, {{1, 1 / 16.0f}, {5, 1 / 256.0f}}},
      {3, {{5, 1 / 16.0f}, {4, 1 / 16.0f}, {6, 1 / 256.0f}}},
      {4, {{3, 1 / 16.0f}, {5, 1 / 256.0f}}},
      {5, {{3, 1 / 12.0f}, {1, 1 / 12.0f}, {6, 1 / 16.0f}}},
      {6, {{3, 1 / 64.0f}, {1, 1 / 64.0f}, {5, 1 / 16.0f}}},
      {7, {}},
  };
  for (const Case& c : cases) {
    SubHits.clear();
    const int result = SpreadSplashDamage(RecordSubHit, a, 320, c.zone, 1);
    ASSERT_EQ(SubHits.size(), c.subHits.size()) << c.zone;
    bool six = false;
    for (size_t i = 0; i < SubHits.size(); ++i) {
      EXPECT_EQ(SubHits[i].zone, c.subHits[i].first) << c.zone;
      const float base = 320 * c.subHits[i].second;
      // The bounds are widened by a hair so that float rounding at either end of the factor's
      // range does not fail the case.
      EXPECT_GE(SubHits[i].amount, 0.65f * base * 0.9999f) << c.zone;
      EXPECT_LE(SubHits[i].amount, 1.15f * base * 1.0001f) << c.zone;
      six |= SubHits[i].zone == 6;
    }
    // The result is 1 as soon as one sub-hit returned 1. Hits on zones 1, 3 and 5 spread to zone 6
    // and give 1; a hit on zone 6 itself spreads to 3, 1 and 5 and gives 0.
    EXPECT_EQ(result, six ? 1 : 0) << c.zone;
  }
  // The front fuselage's share of an aft hit has no random factor.
  for (int seed = 1; seed < 5; ++seed) {
    RuntimeSrand(seed);
    SubHits.clear();
    SpreadSplashDamage(RecordSubHit, a, 77.7f, 6, 0);
    ASSERT_EQ(SubHits.size(), 3u);
    // Compared exactly on purpose: 77.7 / 16 must come out the same under each seed, which a
    // random factor would break.
    EXPECT_EQ(SubHits[2].amount, 77.7f * (1 / 16.0f));
  }
  // Lost wings take no sub-hits; no armament, no splash.
  a->componentDamage[DamageLeftWing] = 95;
  a->componentDamage[DamageRightWing] = 80;
  SubHits.clear();
  SpreadSplashDamage(RecordSubHit, a, 320, 5, 0);
  ASSERT_EQ(SubHits.size(), 2u);
  EXPECT_EQ(SubHits[0].zone, 3);
  SubHits.clear();
  SpreadSplashDamage(RecordSubHit, a, 320, 3, 0);
  EXPECT_EQ(SubHits.size(), 2u);  // the outer wing is gone
  AircraftEntity* bare = Make(SubtypeP51, 1, 0, false);
  SubHits.clear();
  // Zone 6 would give three sub-hits on an armed aircraft, so an empty list here is due to the
  // missing armament alone.
  EXPECT_EQ(SpreadSplashDamage(RecordSubHit, bare, 320, 6, 0), 0);
  EXPECT_TRUE(SubHits.empty());
}

// Stress grows with the excess over a threshold, 50 for a wing and 95 for the fuselage parts. The
// left wing at 100 is 50 over and loads zones 1 and 5, the latter at half; the front fuselage at
// 121 is 26 over and loads 3 and 1; the aft one at 96 is 1 over and loads 6.
TEST_F(DamageEventsTest, StressLoadsWeakenedWingsAndFuselage) {
  AircraftEntity* a = Registered(SubtypeP51);
  a->speed = 300;
  a->loadFactor = 4;
  float* d = a->componentDamage;
  d[DamageLeftWing] = 100;
  d[DamageFrontFuselage] = 121;
  d[DamageAftFuselage] = 96;
  ApplyStressDamage();
  // Comes to 40 * 262.5 * 0.05 = 525, so the first wing hit can be at most 50 * 525 / 17000, about
  // 1.54. The amounts are random below their limits, hence only bounds are checked.
  const float k = 40 * (300 - 75 / 2.0f) * FrameStep;
  std::vector<PostedHit> hits = Drain();
  ASSERT_EQ(hits.size(), 5u);
  const int zones[5] = {1, 5, 3, 1, 6};
  const float limits[5] = {50 * k / 17000, 50 * k / 34000, 26 * k / 17000, 26 * k / 17000, 1 * k / 17000};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(hits[i].zone, zones[i]);
    EXPECT_EQ(hits[i].kind, HitSourceStress);
    EXPECT_GE(hits[i].amount, 0);
    EXPECT_LE(hits[i].amount, limits[i] * 1.0001f);
  }
  EXPECT_FLOAT_EQ(hits[1].bearing, 0);
  // Slower than 10, or a load that gives no k, posts nothing.
  a->speed = 9;
  ApplyStressDamage();
  a->speed = 20;
  a->loadFactor = 0;
  ApplyStressDamage();
  EXPECT_TRUE(Drain().empty());
}

// The parts stand exactly on the stress thresholds of 50 and 95, which must not count as weakened.
// What remains are the failures that depend on the total alone: zone 5, amount 3, from behind.
TEST_F(DamageEventsTest, SoundAirframeGetsOnlyTheRandomFailures) {
  AircraftEntity* a = Registered(SubtypeP51);
  a->speed = 300;
  a->loadFactor = 3;
  a->componentDamage[DamageLeftWing] = 50;
  a->componentDamage[DamageFrontFuselage] = 95;
  a->componentDamage[DamageAftFuselage] = 95;
  for (int i = 0; i < 40; ++i) ApplyStressDamage();
  EXPECT_TRUE(Drain().empty());  // below 90 overall: no failures either
  a->totalDamage = 95;
  for (int i = 0; i < 200; ++i) ApplyStressDamage();
  std::vector<PostedHit> hits = Drain();
  // One in five of 200 passes would be about 40 hits; the wide bounds leave room for the
  // generator.
  EXPECT_GT(hits.size(), 10u);   // about one pass in five
  EXPECT_LT(hits.size(), 100u);
  for (const PostedHit& h : hits) {
    EXPECT_EQ(h.zone, 5);
    EXPECT_EQ(h.amount, 3);
    EXPECT_FLOAT_EQ(h.bearing, Pi);
  }
}

// The over-g failure needs the player's aircraft, flight model level 4 and a speed that does not
// skip the aircraft. It posts 100 on zones 1 and 3, and that amount is how its hits are told from
// ordinary stress hits.
TEST_F(DamageEventsTest, PlayersOverloadBreaksBothWings) {
  AircraftEntity* a = Registered(SubtypeP51);
  MakePlayer(a);
  a->speed = 5;  // no stress pass, only the over-g failure
  a->loadFactor = 10;
  Settings.FlightModelLevel = 4;
  FrameStep = 100;  // the chance of the frame becomes a certainty
  ApplyStressDamage();
  EXPECT_TRUE(Drain().empty());  // the slow aircraft is skipped whole
  a->speed = 11;
  a->loadFactor = 10;
  ApplyStressDamage();
  std::vector<PostedHit> hits = Drain();
  std::vector<PostedHit> over;
  for (const PostedHit& h : hits)
    if (h.amount == 100) over.push_back(h);
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].zone, 1);
  EXPECT_EQ(over[1].zone, 3);
  // With load and speed as before, dropping the level to 3 is enough to stop the failure.
  Settings.FlightModelLevel = 3;
  ApplyStressDamage();
  for (const PostedHit& h : Drain()) EXPECT_NE(h.amount, 100);
}

// ---- fire and smoke -------------------------------------------------------

int SmokeCalls = 0;
// Row 0 keeps the first vector of the latest puff and row 1 the second, the one compared with the
// aircraft's velocity.
float LastPuff[2][3];

// Replaces the smoke output with a counter and a copy of the last puff. It builds on the event
// fixture because spreading fire posts hits.
class FireTest : public DamageEventsTest {
 protected:
  void SetUp() override {
    DamageEventsTest::SetUp();
    SmokeCalls = 0;
    DamageFireHooks = {};
    DamageFireHooks.emitBurnSmoke = [](SimEntity*, int32_t, float) { ++SmokeCalls; };
    DamageFireHooks.spawnSmokePuff = [](const float p[3], const float u[3], const float*, float, uint32_t) {
      for (int i = 0; i < 3; ++i) LastPuff[0][i] = p[i], LastPuff[1][i] = u[i];
    };
  }
  void TearDown() override {
    DamageFireHooks = {};
    DamageEventsTest::TearDown();
  }
  // There is only one vehicle at a time: each call destroys the previous one, so an older pointer
  // must not be used afterwards. It comes from the heap and is never registered, so TearDown has
  // nothing to do for it.
  VehicleEntity* Vehicle(float damage) {
    vehicleType_.category = CategoryVehicle;
    vehicleType_.subtype = 0x3001;
    vehicle_ = std::make_unique<VehicleEntity>();
    vehicle_->type = &vehicleType_;
    vehicle_->damage = damage;
    return vehicle_.get();
  }
  EntityType vehicleType_;
  std::unique_ptr<VehicleEntity> vehicle_;
};

TEST_F(FireTest, ABurningVehicleBurnsFasterAtLongerFrameSteps) {
  // From 60 to 100: 20 s at 2 a second up to a 0.05 s step, about 0.73 s at
  // 55 a second with a 0.2 s step.
  struct Run {
    float step, seconds;
  } const runs[] = {{0.05f, 20.0f}, {0.2f, 40.0f / 55.0f}};
  for (const Run& r : runs) {
    VehicleEntity* v = Vehicle(60);
    FrameStep = r.step;
    float t = 0;
    // The limit of 60 s ends the loop if the fire does not grow. At a 0.2 s step one frame adds
    // 11, so the damage goes 71, 82, 93, 104 and the loop ends at 0.8 s, within one step of the
    // expected 0.73.
    while (v->damage < 100 && t < 60) {
      UpdateDamageEffects(v, 196, v->damage, 60, 500);
      t += r.step;
    }
    EXPECT_NEAR(t, r.seconds, r.step + 1e-3f) << "step " << r.step;
  }
  // One frame's growth at each band's edges.
  struct Band {
    // The upper edge belongs to the slower band: a step of 0.1 still burns at 7 a second and adds
    // 0.7, while 0.11 already burns at 25 and adds 2.75.
    float step, rate;
  } const bands[] = {{0.05f, 2}, {0.051f, 7}, {0.1f, 7}, {0.11f, 25}, {0.16f, 25}, {0.17f, 55}};
  for (const Band& b : bands) {
    VehicleEntity* v = Vehicle(60);
    FrameStep = b.step;
    UpdateDamageEffects(v, 196, v->damage, 60, 500);
    EXPECT_NEAR(v->damage - 60, b.rate * b.step, 1e-4f) << "step " << b.step;
  }
  // The range passed in includes its lower end and excludes its upper one: 60 burns, 500 does not.
  // A step of 0 gives neither smoke nor growth, and in each row the two go together.
  struct Case {
    float damage, step;
    int smokes;
  } cases[] = {{59.9f, 0.05f, 0}, {60, 0.05f, 1}, {499.9f, 0.05f, 1}, {500, 0.05f, 0}, {80, 0, 0}};
  for (const Case& c : cases) {
    VehicleEntity* v = Vehicle(c.damage);
    FrameStep = c.step;
    SmokeCalls = 0;
    UpdateDamageEffects(v, 196, v->damage, 60, 500);
    EXPECT_EQ(SmokeCalls, c.smokes) << c.damage << " at step " << c.step;
    EXPECT_EQ(v->damage > c.damage, c.smokes == 1) << c.damage;
  }
}

TEST_F(FireTest, FireEatsTheStructureOfAFlyingAircraftOnly) {
  AircraftEntity* a = Registered(0x1000);
  for (float& d : a->componentDamage) d = 0;
  a->componentDamage[DamageLeftWing] = 51;
  a->componentDamage[DamageRightWing] = 50;  // exactly 50: nothing
  a->componentDamage[DamageFrontFuselage] = 80;
  a->componentDamage[DamageAftFuselage] = 90;
  // Just under the speed of 5 from which fire does harm; at exactly 5 the same damage posts three
  // hits, and the right wing at 50 adds none.
  a->speed = 4.9f;
  SpreadFireDamage(a);
  EXPECT_TRUE(Drain().empty());
  a->speed = 5;
  SpreadFireDamage(a);
  std::vector<PostedHit> hits = Drain();
  ASSERT_EQ(hits.size(), 3u);
  const int zones[] = {1, 5, 6};
  const float bearings[] = {Pi / 4, -Pi / 4, 0};
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].source, -1);
    EXPECT_EQ(hits[i].target, static_cast<int32_t>(a->id));
    EXPECT_EQ(hits[i].kind, HitSourceFire);
    EXPECT_EQ(hits[i].zone, zones[i]);
    EXPECT_FLOAT_EQ(hits[i].bearing, bearings[i]);
    EXPECT_GE(hits[i].amount, 0);
    EXPECT_LT(hits[i].amount, 5);
  }
  // A smoking part spreads fire about once in 14 s; a replica never does.
  FrameStep = 0.05f;
  int owned = 0;
  // The value 70 lies between the 60 and 95 passed with it, so the part smokes in each frame. The
  // expected seven spreads make about 21 hits, well inside the bounds of 6 and 60.
  for (int i = 0; i < 2000; ++i) UpdateDamageEffects(a, 0x1016D, 70, 60, 95);
  owned = static_cast<int>(Drain().size());
  EXPECT_GT(owned, 3 * 2);   // about 100 s: some seven spreads of three hits
  EXPECT_LT(owned, 3 * 20);
  a->flags |= EntityFlagRemote;
  for (int i = 0; i < 2000; ++i) UpdateDamageEffects(a, 0x1016D, 70, 60, 95);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(FireTest, APuffTrailsAFlyingAircraftElseRisesAsAColumn) {
  AircraftEntity* a = Registered(0x1000);
  a->velocity[0] = 100;
  a->velocity[1] = 0;
  a->velocity[2] = 0;
  a->position[1] = 20;
  // Only the presence of a motion model counts here; the function itself does nothing.
  const AircraftMotionFn flying = [](SimEntity*, float) { return 0; };
  a->motionModel = flying;
  // Set to a value other than -1 so that the reset made by the smoke call can be seen.
  a->hitMarker = 3;
  EmitDamageSmoke(a);
  EXPECT_EQ(a->hitMarker, -1.0f);
  EXPECT_GT(LastPuff[1][0], 90);  // trails with the aircraft
  EXPECT_LT(LastPuff[1][1], 1);
  // Either condition alone turns the trail into a column: too low at 14 despite a motion model, or
  // high enough at 20 without one. The column rises at 16 to 22 and keeps only 0.3 * 0.962 of the
  // forward speed, 28.86 of 100.
  struct Case {
    float height;
    bool motion;
  } columns[] = {{14, true}, {20, false}};
  for (const Case& c : columns) {
    a->position[1] = c.height;
    a->motionModel = c.motion ? flying : nullptr;
    EmitDamageSmoke(a);
    EXPECT_GE(LastPuff[1][1], 16) << c.height;
    EXPECT_LT(LastPuff[1][1], 22) << c.height;
    EXPECT_FLOAT_EQ(LastPuff[1][0], 0.3f * 0.962f * 100) << c.height;
  }
}

TEST(FlakBurst, FramesAdvanceOnTheTickAndEveryFrameHasItsOwnTexture) {
  // Limit 20 with enough texture memory: the last picture shown is 15.
  int32_t f = 0, last = -1;
  // Forty ticks run well past the limit, so a picture shown too late would overwrite last and be
  // noticed.
  for (int tick = 0; tick < 40; ++tick) {
    if (FlakFrameShown(f, 20)) last = f;
    f = AdvanceFlakFrame(f, 1, 8);
  }
  EXPECT_EQ(last, 15);
  EXPECT_FALSE(FlakFrameShown(0, 4));
  // Without a tick the frame stays where it is.
  EXPECT_EQ(AdvanceFlakFrame(6, 0, 8), 6);
  EXPECT_EQ(AdvanceFlakFrame(6, 1, 2), 8);  // little texture memory: every second picture
  char name[16];
  const struct {
    // Numbers are padded to two digits, and a third digit is kept instead of cut.
    int32_t frame;
    const char* name;
  } names[] = {{0, "flak00"}, {7, "flak07"}, {99, "flak99"}, {123, "flak123"}};
  for (const auto& n : names) {
    FlakTextureName(n.frame, name, sizeof name);
    EXPECT_STREQ(name, n.name);
  }
}

// ---- flak -------------------------------------------------------------------

TEST(FlakDamage, FallsWithTheManhattanDistanceAndScalesWithTheSetting) {
  const struct {
    float d;
    int32_t flak;
    float amount;
  } cases[] = {{20, 1, 70}, {0, 1, 83.3f}, {240, 1, 0}, {300, 1, 0}, {20, 0, 49}, {20, 2, 91}};
  for (const auto& c : cases) EXPECT_NEAR(FlakBurstDamage(c.d, c.flak), c.amount, 0.1f) << c.d << " " << c.flak;
}

class FlakTest : public DamageEventsTest {
 protected:
  void SetUp() override {
    DamageEventsTest::SetUp();
    FlakHooks = {};
    // The base fixtures do not reset this setting, and one case below raises it to 2, so each case
    // starts from 1 here.
    Settings.Flak = 1;
  }
  void TearDown() override {
    FlakHooks = {};
    DamageEventsTest::TearDown();
  }
};

TEST_F(FlakTest, AZoneEngagesOnlyInsideItsSquareAndBandAnEnemyNotYetWrecked) {
  const FlakZone& z = FlakZoneTable[0];  // Aachen, Allied
  AircraftEntity* a = Registered(0x1000);
  // Each row departs in one respect from an aircraft that is engaged. The square reaches just
  // under 8000 from the centre, the heights 1500 and 10300 are outside the band, side 1 is the
  // zone's own, and a total damage of 80 ends the interest while 79.9 does not.
  struct Case {
    float dx, y, dz;
    int side;
    float damage;
    bool engaged;
  } cases[] = {{0, 3000, 0, 2, 0, true},        {7999, 3000, 0, 2, 0, true},   {8000, 3000, 0, 2, 0, false},
               {0, 3000, -8000, 2, 0, false},   {0, 1500, 0, 2, 0, false},     {0, 10300, 0, 2, 0, false},
               {0, 3000, 0, 1, 0, false},       {0, 3000, 0, 2, 79.9f, true},  {0, 3000, 0, 2, 80, false}};
  for (const Case& c : cases) {
    a->position[0] = z.x + c.dx;
    a->position[1] = c.y;
    a->position[2] = z.z + c.dz;
    a->side = c.side;
    a->totalDamage = c.damage;
    EXPECT_EQ(FindFlakZoneTarget(z) == a, c.engaged) << c.dx << " " << c.y << " " << c.dz << " side " << c.side;
  }
}

TEST_F(FlakTest, BurstsStayAbove1100AndHitEveryAircraftNearThem) {
  AircraftEntity* low = Registered(0x1000);
  AircraftEntity* friendly = Registered(0x1000);
  low->position[0] = friendly->position[0] = 1000;
  low->position[2] = friendly->position[2] = 1000;
  low->position[1] = friendly->position[1] = 0;  // on the ground: the burst is 1100 up
  low->side = 1;
  friendly->side = 2;
  float lowestBurst = 1e9f;
  FlakHooks.viewGroundBounds = [](float b[4]) {
    // The view covers a million either way, so no burst is left out for being off screen.
    b[0] = b[1] = -1e6f;
    b[2] = b[3] = 1e6f;
    return 1;
  };
  // The hook cannot capture a local, so it reaches lowestBurst through this static pointer, which
  // is set anew on each run.
  static float* lowest;
  lowest = &lowestBurst;
  FlakHooks.burstParticles = [](float, float y, float) { *lowest = std::fmin(*lowest, y); };
  for (int i = 0; i < 50; ++i) FireGroundFlak(low);
  EXPECT_GE(lowestBurst, 1100.0f);
  EXPECT_LT(lowestBurst, 1100.5f);
  EXPECT_TRUE(Drain().empty()) << "1100 up is out of reach of the ground";
  // Near the target: both sides are hit, with flak hits of zone 1..6.
  low->position[1] = friendly->position[1] = 3000;
  Settings.Flak = 2;  // the tightest spread
  int hits = 0;
  std::set<int32_t> targets;
  for (int i = 0; i < 200; ++i) {
    FireGroundFlak(low);
    for (const PostedHit& h : Drain()) {
      ++hits;
      targets.insert(h.target);
      EXPECT_EQ(h.kind, HitSourceFlak);
      EXPECT_GE(h.zone, 1);
      EXPECT_LE(h.zone, 6);
      EXPECT_GT(h.amount, 0);
    }
  }
  EXPECT_GT(hits, 0);
  // Both ids must turn up: the friendly aircraft is hit although the fire is aimed at the other
  // one.
  EXPECT_EQ(targets.size(), 2u);
}

TEST_F(FlakTest, AGunOfASleepingGroupIsSkippedAndTheGunsAfterItStillFire) {
  // Two Axis flak guns under one Allied aircraft; the first belongs to a
  // sleeping group.
  AircraftEntity* a = Registered(0x1000);
  a->side = 1;
  a->position[1] = 3000;
  // Static so that the type outlives the guns that point to it.
  static EntityType gunType;
  gunType.category = CategoryVehicle;
  gunType.subtype = SubtypeAxisFlakGun;
  GroupEntity sleeping;
  VehicleEntity* guns[2];
  for (VehicleEntity*& g : guns) {
    g = NewEntity<VehicleEntity>();
    ASSERT_NE(g, nullptr);
    g->type = &gunType;
    g->side = 2;
    ASSERT_EQ(RegisterEntity(g, 0, static_cast<int32_t>(NewEntityId())), 1);
  }
  guns[0]->owningGroup = &sleeping;
  FlakHooks.groupActive = [](const SimEntity*) { return 0; };
  // The tick flags are set by hand and stay set, so each UpdateFlak call counts as a
  // quarter-second tick and 400 calls give 400 chances to fire.
  IntervalTickFlags[kTickQuarterSecond] = 1;
  IntervalTickFlags[kTickOneSecond] = 0;
  FrameStep = 0.05f;
  int hits = 0;
  static int* fired;
  int particles = 0;
  fired = &particles;
  FlakHooks.viewGroundBounds = [](float b[4]) {
    b[0] = b[1] = -1e6f;
    b[2] = b[3] = 1e6f;
    return 1;
  };
  FlakHooks.burstParticles = [](float, float, float) { ++*fired; };
  for (int i = 0; i < 400; ++i) {
    UpdateFlak();
    hits += static_cast<int>(Drain().size());
  }
  EXPECT_GT(particles, 0) << "the second gun fires";
  guns[1]->damage = 60;  // a wrecked gun is silent
  particles = 0;
  for (int i = 0; i < 400; ++i) {
    UpdateFlak();
    Drain();
  }
  // With the second gun wrecked, silence also proves that the gun of the sleeping group never
  // fires.
  EXPECT_EQ(particles, 0);
  // The flags are global and the fixtures do not reset them, so the tick must not stay on for
  // later cases.
  IntervalTickFlags[kTickQuarterSecond] = 0;
  for (VehicleEntity* g : guns) {
    // The group is a local of this case, so the link is cut before it goes out of scope. The guns
    // are not in registered_ and are therefore unregistered here.
    g->owningGroup = nullptr;
    UnregisterEntity(g, 1, 1);
  }
  (void)hits;
}

}  // namespace
