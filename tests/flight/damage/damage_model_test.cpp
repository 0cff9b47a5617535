/*
 * Checks the damage model itself: at which value a part is lost, which part that turns out to be,
 * and what is lost with it. AddComponentDamage is at the centre: it adds to a component, asks the
 * crossing rules whether a limit was passed, and on a loss spawns a fragment, marks the part and
 * ruins whatever hung on it. The cases go from the bare limits through those cascades to the
 * values derived from them, such as overall damage and kill shares, and end with repair, timed
 * effects and part classes. Several cases build on the damage left by their earlier steps, so the
 * order of their lines matters.
 */
#include "flight/damage/damage_model.h"

#include "tests/flight/damage/damage_fixture.h"

namespace {

using damage_test::DamageTest;
using damage_test::Log;
using namespace PartCode;

// These are the plain limits by part code. The boom shows 95 here, yet the twin-boom rules further
// down let it go only at 120, so this table alone does not decide every loss.
TEST(DamageLimits, FollowTheGroupOrder) {
  struct Case {
    DamagePartCode code;
    float limit;
  } cases[] = {
      {LeftAileron, 95}, {RightFlap, 95}, {LeftElevator, 95}, {Rudder, 95}, {Fin, 95}, {LeftTailplane, 95},
      {LeftMainGear, 100}, {CentreEngine, 100}, {JetEngine, 100}, {FuelTank, 60}, {GunnerStation, 100},
      {CockpitTop, 50}, {Propeller, 100}, {LeftWing, 75}, {RightWingRoot, 75}, {AftFuselage, 120},
      {FrontFuselage, 120}, {FrontFuselageAfterTop, 120}, {Pilot, 95}, {Canopy, 95}, {OilSystem, 95},
      {LeftBoomFront, 95},
  };
  for (const Case& c : cases) EXPECT_EQ(PartDamageLimit(c.code), c.limit) << std::hex << c.code;
}

// The code goes in as the part that was hit and comes out as the part that is lost. A wing has two
// stages, the tip at 75 and the rest at 95: a root hit from 60 to 80 loses the tip, from 60 to 95
// the whole wing, and from 75 to 95 only the root that is left.
TEST(DamageLimits, CrossingRulesReplaceTheLostPart) {
  struct Case {
    DamagePartCode code;
    float before, after;
    int crossed;
    DamagePartCode lost;
  } cases[] = {
      {LeftWingTip, 70, 74.9f, 0, LeftWingTip},
      {LeftWingTip, 70, 80, 1, LeftWingTip},
      {LeftWingTip, 70, 96, 1, LeftWing},
      {RightWingTip, 80, 95, 1, RightWing},  // the rule reads only the value after
      {LeftWingRoot, 60, 70, 0, LeftWingRoot},
      {LeftWingRoot, 60, 80, 1, LeftWingTip},
      {LeftWingRoot, 60, 95, 1, LeftWing},
      {LeftWingRoot, 75, 94, 0, LeftWingRoot},
      {RightWingRoot, 75, 95, 1, RightWingRoot},  // the stump goes
      {LeftWing, 0, 95, 1, LeftWing},
      {0x20000009, 0, 500, 0, 0x20000009},
      {FrontFuselage, 40, 60, 1, CockpitTop},
      {FrontFuselage, 40, 49, 0, FrontFuselage},
      {FrontFuselage, 40, 125, 1, FrontFuselage},
      {FrontFuselage, 110, 125, 1, FrontFuselageAfterTop},
      {FrontFuselage, 55, 119, 0, FrontFuselage},
      {LeftFlap, 94, 95, 1, LeftFlap},
      {LeftFlap, 95, 99, 0, LeftFlap},  // only the addition that crosses
      {FuelTank, 59, 60, 1, FuelTank},
  };
  for (const Case& c : cases) {
    // Works on a copy because the call overwrites the code it is given.
    DamagePartCode code = c.code;
    EXPECT_EQ(PartLimitCrossed(&code, c.before, c.after), c.crossed) << std::hex << c.code << " " << c.after;
    EXPECT_EQ(code, c.lost) << std::hex << c.code << " " << c.after;
  }
}

// The damage set in one step stays for the next, so each later boom hit meets an aircraft with
// more already missing.
TEST_F(DamageTest, TwinBoomCrossingLooksAtTheBooms) {
  AircraftEntity* a = Make(SubtypeP38, 2);
  float* d = a->componentDamage;
  DamagePartCode code = LeftWingRoot;
  EXPECT_EQ(P38PartLimitCrossed(a, &code, 90, 96), 1);
  EXPECT_EQ(code, LeftWing);
  // With the boom on that side gone, the same root hit from 90 to 96 takes the root alone instead
  // of the wing.
  d[DamageRightBoomFront] = 120;
  code = RightWingRoot;
  EXPECT_EQ(P38PartLimitCrossed(a, &code, 90, 96), 1);
  EXPECT_EQ(code, RightWingRoot);
  code = LeftBoomFront;
  EXPECT_EQ(P38PartLimitCrossed(a, &code, 119, 121), 1);
  EXPECT_EQ(code, LeftBoomWithWing);
  // A wing at 75 has already lost its tip, so the boom no longer goes with the wing but as the
  // boom alone.
  d[DamageLeftWing] = 75;
  code = LeftBoomFront;
  P38PartLimitCrossed(a, &code, 119, 121);
  EXPECT_EQ(code, LeftBoom);
  // Once the aft boom is gone too, only the front piece is left to lose.
  d[DamageLeftBoomAft] = 120;
  code = LeftBoomFront;
  P38PartLimitCrossed(a, &code, 119, 121);
  EXPECT_EQ(code, LeftBoomFront);
  code = LeftWingTip;  // the tip follows the plain limit
  EXPECT_EQ(P38PartLimitCrossed(a, &code, 70, 80), 1);
  EXPECT_EQ(code, LeftWingTip);
}

// 70 + 26 = 96 passes the tip stage at 75 and the wing stage at 95 at once, so a hit on the tip
// takes the whole wing. Aileron, flap, gear and engine of that side go with it, but there is one
// fragment and one mark in the mask, those of the wing.
TEST_F(DamageTest, TipHitPastTheWingLimitLosesTheWholeWingChain) {
  AircraftEntity* a = Make(SubtypeHE111, 2, 3);
  float* d = a->componentDamage;
  d[DamageLeftWing] = 70;
  PartLoss lost = AddComponentDamage(&d[DamageLeftWing], 26, a, LeftWingTip);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost.code, LeftWing);
  ASSERT_EQ(Log.fragments.size(), 1u);
  EXPECT_EQ(Log.fragments[0].code, LeftWing);
  EXPECT_EQ(Log.fragments[0].seconds, 23.0f);
  EXPECT_EQ(lost.fragment, &damage_test::FragmentEntities.front());
  EXPECT_EQ(d[DamageLeftAileron], 100);
  EXPECT_EQ(d[DamageLeftFlap], 100);
  EXPECT_EQ(d[DamageLeftGear], 100);
  EXPECT_EQ(d[DamageRightGear], 0);
  EXPECT_EQ(a->engines[0].damage, 100);
  EXPECT_EQ(a->engines[0].running, 0);
  EXPECT_EQ(a->engines[1].damage, 0);
  EXPECT_EQ(a->lostPartMask, LeftWing);
}

TEST_F(DamageTest, TipHitLosesTipAndAileronAndLeavesTheWingAt75) {
  AircraftEntity* a = Make(SubtypeP51);
  float* d = a->componentDamage;
  d[DamageLeftWing] = 70;
  PartLoss lost = AddComponentDamage(&d[DamageLeftWing], 10, a, LeftWingTip);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost.code, LeftWingTip);
  // The sum was 80, but losing the tip puts the wing back to exactly 75. That is why the root then
  // holds at 75 + 19 = 94 and goes with the next point.
  EXPECT_EQ(d[DamageLeftWing], 75);
  EXPECT_EQ(d[DamageLeftAileron], 100);
  EXPECT_EQ(d[DamageLeftFlap], 0);
  EXPECT_EQ(a->engines[0].damage, 0);
  // The rest of the wing needs 20 more from a root hit.
  EXPECT_FALSE(AddComponentDamage(&d[DamageLeftWing], 19, a, LeftWingRoot));
  EXPECT_TRUE(AddComponentDamage(&d[DamageLeftWing], 1, a, LeftWingRoot));
}

// The nose has two stages as well: 40 + 20 = 60 passes 50 and takes the cockpit top, and 110 + 15
// = 125 passes 120 and takes the rest. Only the second stage ruins the engine.
TEST_F(DamageTest, NoseLosesTheCockpitTopThenTheFrontFuselage) {
  AircraftEntity* a = Make(SubtypeP51);
  float* d = a->componentDamage;
  d[DamageFrontFuselage] = 40;
  PartLoss top = AddComponentDamage(&d[DamageFrontFuselage], 20, a, FrontFuselage);
  ASSERT_TRUE(top);
  EXPECT_EQ(top.code, CockpitTop);
  ASSERT_EQ(Log.fragments.size(), 1u);  // a single-engine fighter's top breaks off
  EXPECT_EQ(a->engines[0].running, 1);
  d[DamageFrontFuselage] = 110;
  PartLoss nose = AddComponentDamage(&d[DamageFrontFuselage], 15, a, FrontFuselage);
  ASSERT_TRUE(nose);
  EXPECT_EQ(nose.code, FrontFuselageAfterTop);
  EXPECT_EQ(Log.fragments.size(), 2u);
  EXPECT_EQ(a->engines[0].damage, 100);
  EXPECT_EQ(a->engines[0].running, 0);
  // Losses add up in the mask, so the later stage does not erase the earlier one.
  EXPECT_EQ(a->lostPartMask, CockpitTop | FrontFuselageAfterTop);

  // A bomber's nose leaves no fragment, but the loss still counts. The
  // twin-boom type's nose knows no cockpit-top stage and breaks nothing off.
  AircraftEntity* b = Make(SubtypeB17, 4);
  PartLoss l = AddComponentDamage(&b->componentDamage[DamageFrontFuselage], 60, b, FrontFuselage);
  EXPECT_EQ(l.code, CockpitTop);
  EXPECT_EQ(l.fragment, nullptr);
  AircraftEntity* p = Make(SubtypeP38, 2);
  EXPECT_FALSE(AddComponentDamage(&p->componentDamage[DamageFrontFuselage], 60, p, FrontFuselage));
  // The second 60 brings the twin-boom nose to 120, which already counts as crossed.
  l = AddComponentDamage(&p->componentDamage[DamageFrontFuselage], 60, p, FrontFuselage);
  EXPECT_EQ(l.code, FrontFuselage);
  EXPECT_EQ(l.fragment, nullptr);
  EXPECT_EQ(Log.fragments.size(), 2u);
}

TEST_F(DamageTest, InvulnerablePlayerNeverChanges) {
  AircraftEntity* a = Make(SubtypeP51);
  // Being PlayerEntity is enough for the protection; no pilot is attached here.
  PlayerEntity = a;
  Settings.Invulnerable = 2;
  EXPECT_FALSE(AddComponentDamage(&a->componentDamage[DamageLeftWing], 500, a, LeftWingTip));
  EXPECT_EQ(a->componentDamage[DamageLeftWing], 0);
  Settings.Invulnerable = 1;  // reduced damage is the dispatcher's business
  EXPECT_TRUE(AddComponentDamage(&a->componentDamage[DamageLeftWing], 500, a, LeftWingTip));
}

// 119 + 2 = 121 takes the left boom together with its wing, and the loss runs on through the tail
// parts, the gear and the engine of that side. The right side stays whole.
TEST_F(DamageTest, TwinBoomLossesCascadeThroughTheBoom) {
  AircraftEntity* a = Make(SubtypeP38, 2, 5);
  float* d = a->componentDamage;
  d[DamageLeftBoomFront] = 119;
  PartLoss lost = AddComponentDamage(&d[DamageLeftBoomFront], 2, a, LeftBoomFront);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost.code, LeftBoomWithWing);
  EXPECT_EQ(d[DamageLeftBoomAft], 120);
  // The front boom is set to its limit of 120 and does not stay at the sum of 121.
  EXPECT_EQ(d[DamageLeftBoomFront], 120);
  EXPECT_EQ(d[DamageFin], 100);
  EXPECT_EQ(d[DamageRudder], 100);
  EXPECT_EQ(d[DamageLeftTailplane], 100);
  EXPECT_EQ(d[DamageLeftElevator], 100);
  EXPECT_EQ(d[DamageLeftGear], 100);
  // The wing is set to 75, the value of a lost tip, and not to 95, although the lost part includes
  // the wing.
  EXPECT_EQ(d[DamageLeftWing], 75);
  EXPECT_EQ(d[DamageLeftAileron], 100);
  EXPECT_EQ(a->engines[0].damage, 100);
  EXPECT_EQ(a->engines[1].damage, 0);
  EXPECT_EQ(d[DamageRightFin], 0);
}

// A forced loss sets the damage and ruins the engines but leaves no fragment and no mark in
// lostPartMask. The right wing takes engines 2 and 3, while a lost left tip takes only the outer
// engine 0.
TEST_F(DamageTest, ForcedLossOfFourEngineWingsDestroysTheirEngines) {
  AircraftEntity* a = Make(SubtypeB17, 4);
  ForcePartLoss(a, RightWing);
  EXPECT_EQ(a->componentDamage[DamageRightWing], 95);
  EXPECT_EQ(a->lostPartMask, 0u);
  EXPECT_TRUE(Log.fragments.empty());
  EXPECT_EQ(a->engines[2].damage, 100);
  EXPECT_EQ(a->engines[3].damage, 100);
  EXPECT_EQ(a->engines[0].damage + a->engines[1].damage, 0);
  ForcePartLoss(a, LeftWingTip);
  EXPECT_EQ(a->engines[0].damage, 100);
  EXPECT_EQ(a->engines[1].damage, 0);
}

// While both wings are under 75 the result stays below 100, however battered the fuselage is. One
// wing at 75 lifts the cap.
TEST_F(DamageTest, OverallDamageIsCappedWhileBothWingsHold) {
  AircraftEntity* a = Make(SubtypeP51);
  float* d = a->componentDamage;
  d[DamageFrontFuselage] = 119;
  d[DamageAftFuselage] = 119;
  d[DamageLeftWing] = 74;
  d[DamageRightWing] = 74;
  EXPECT_FLOAT_EQ(ComputeOverallDamage(a), 99.99f);
  a->speed = 0;  // at rest the value creeps up from the current total
  a->totalDamage = 50;
  // Kept in a variable so that both bounds judge the same result.
  const float r = ComputeOverallDamage(a);
  EXPECT_GE(r, 50);
  EXPECT_LE(r, 53);
  a->speed = 150;
  d[DamageLeftWing] = 75;
  EXPECT_GT(ComputeOverallDamage(a), 100);
  for (float& c : a->componentDamage) c = 0;
  d[DamageRightWing] = 75;
  // With everything else at zero, one wing at 75 alone gives 81.
  EXPECT_EQ(ComputeOverallDamage(a), 81);
  d[DamageRightWing] = 10;
  d[DamageFin] = 20;
  d[DamagePilot] = 4;
  a->engines[0].damage = 6;
  // The fin counts half, so its 20 enters as 10 beside the wing's 10, the pilot's 4 and the
  // engine's 6: half of 30 is 15.
  EXPECT_FLOAT_EQ(ComputeOverallDamage(a), 0.5f * (10 + 10 + 4 + 6));
  // Twin-boom: booms and roots count, times 0.6.
  AircraftEntity* p = Make(SubtypeP38, 2);
  p->componentDamage[DamageLeftBoomAft] = 10;
  p->componentDamage[DamageLeftWingRoot] = 10;
  p->engines[1].damage = 20;
  // 10 + 10 + 20 = 40, times 0.5 and 0.6, gives 12.
  EXPECT_FLOAT_EQ(ComputeOverallDamage(p), 0.5f * 0.6f * 40);
}

// The second argument is damage about to be added. 20 + 5 alone is not enough, 20 + 5 + 5 = 30 is,
// and the sound plays only when the addition makes the difference. The total damage is a second
// way in: 74 + 1 = 75.
TEST_F(DamageTest, CockpitTestAndItsSound) {
  AircraftEntity* a = Make(SubtypeP51);
  a->componentDamage[DamageCanopyFront] = 20;
  a->componentDamage[DamageFrontFuselage] = 5;
  EXPECT_EQ(CheckCockpitDamage(a, 0), 0);
  EXPECT_TRUE(Log.effects.empty());
  EXPECT_EQ(CheckCockpitDamage(a, 5), 1);
  EXPECT_EQ(Log.effects, std::vector<int>{EffectHitCockpit});
  a->componentDamage[DamageFrontFuselage] = 10;
  EXPECT_EQ(CheckCockpitDamage(a, 0), 1);  // already over: no sound
  EXPECT_EQ(Log.effects.size(), 1u);
  for (float& c : a->componentDamage) c = 0;
  a->totalDamage = 74;
  EXPECT_EQ(CheckCockpitDamage(a, 1), 1);
  EXPECT_EQ(Log.effects.size(), 2u);
}

// Credit follows the last two attackers. Being both of them, or the only one, earns 1; being one
// of two earns 0.5. The id -1 means nobody, so it earns nothing even where it matches an entry.
TEST_F(DamageTest, KillShares) {
  AircraftEntity* a = Make(SubtypeP51);
  struct Case {
    int32_t last, previous, attacker;
    float share;
  } cases[] = {
      {5, 6, 7, 0}, {5, -1, 5, 1.0f}, {5, 6, 5, 0.5f}, {5, 6, 6, 0.5f}, {6, 6, 6, 1.0f}, {-1, -1, 3, 0},
      // Without a player (-1) an aircraft nobody attacked is credited to no one.
      {-1, -1, -1, 0}, {5, -1, -1, 0},
  };
  for (const Case& c : cases) {
    a->lastAttacker = c.last;
    a->previousAttacker = c.previous;
    EXPECT_EQ(GetKillCreditShare(a, c.attacker), c.share) << c.last << " " << c.previous << " " << c.attacker;
  }
}

TEST_F(DamageTest, RepairRestoresEverythingButTheEffects) {
  AircraftEntity* a = Make(SubtypeB17, 4, 3);
  for (float& c : a->componentDamage) c = 50;
  for (AircraftEngine& e : a->engines) {
    // Resetting the engine also stops it, so the running engines checked below can only come from
    // the repair.
    e = AircraftEngine{};
    e.damage = 100;
    e.accumulators[EngineOilDamage] = 30;
  }
  a->armament->guns->damage = 500;
  a->totalDamage = 100;
  a->lostPartMask = 0x30000000;
  a->radioReportedMask = 0x10000000;
  SetTimedEffect(&a->timedEffects, 0x20173, 1, 60, 5);
  RepairAircraft(a);
  for (float c : a->componentDamage) EXPECT_EQ(c, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a->engines[i].running, 1);
    EXPECT_EQ(a->engines[i].damage, 0);
    EXPECT_EQ(a->engines[i].accumulators[EngineOilDamage], 0);
    // Repair does not just zero the engine: these fields and the rpm get working values.
    EXPECT_EQ(a->engines[i].value4, 75.0f);
    EXPECT_EQ(a->engines[i].value5, 130.0f);
    EXPECT_EQ(a->engines[i].rpm, 3000.0f);
  }
  EXPECT_EQ(a->armament->guns->damage, 0);
  EXPECT_EQ(a->totalDamage, 0);
  EXPECT_EQ(a->lostPartMask, 0u);
  EXPECT_EQ(a->radioReportedMask, 0u);
  EXPECT_NE(a->timedEffects, nullptr);

  // Without an armament the rest is repaired all the same.
  AircraftEntity* bare = Make(SubtypeP51, 1, 0, false);
  bare->componentDamage[DamageLeftWing] = 80;
  bare->totalDamage = 90;
  RepairAircraft(bare);
  EXPECT_EQ(bare->componentDamage[DamageLeftWing], 0);
  EXPECT_EQ(bare->totalDamage, 0);

  // Clearing at creation leaves engines and mask alone.
  a->engines[0].damage = 40;
  a->lostPartMask = 8;
  a->componentDamage[DamagePilot] = 3;
  ClearAircraftDamage(a);
  EXPECT_EQ(a->componentDamage[DamagePilot], 0);
  EXPECT_EQ(a->engines[0].damage, 40);
  EXPECT_EQ(a->lostPartMask, 8u);
}

TEST_F(DamageTest, TimedEffectsKeepTheirClockAndMoveToFragments) {
  AircraftEntity* a = Make(SubtypeJU88, 2);
  SetTimedEffect(&a->timedEffects, 0x20173, 1, 60, 5);
  a->timedEffects->secondsLeft = 42;  // counting down
  // Node and kind match the first call, so the entry is updated in place: the intensity changes
  // from 5 to 9, but the 42 seconds left are not wound back to 60.
  SetTimedEffect(&a->timedEffects, 0x20173, 1, 60, 9);
  ASSERT_NE(a->timedEffects, nullptr);
  EXPECT_EQ(a->timedEffects->next, nullptr);
  EXPECT_EQ(a->timedEffects->secondsLeft, 42);
  EXPECT_EQ(a->timedEffects->intensity, 9);
  SetTimedEffect(&a->timedEffects, 0x20173, 4, 30, 9);  // another kind: a node of its own
  SetTimedEffect(&a->timedEffects, 0x20189, 1, 10, 2);

  damage_test::TestFragment& f = damage_test::FragmentEntities.emplace_back();
  SetTimedEffect(&f.timedEffects, 0x20189, 1, 99, 0);
  // The fragment already has an entry for this node and kind, so copying updates it: the intensity
  // becomes 2 and its own 99 seconds stay. The aircraft keeps its entry.
  CopyTimedEffects(a, &f, 0x20189);
  ASSERT_NE(f.timedEffects, nullptr);
  EXPECT_EQ(f.timedEffects->next, nullptr);
  EXPECT_EQ(f.timedEffects->intensity, 2);
  EXPECT_EQ(f.timedEffects->secondsLeft, 99);
  // Moving goes by node whatever the kind, so both 0x20173 entries change lists. The fragment ends
  // with 1 + 2 = 3, and the aircraft keeps only the 0x20189 one.
  MoveTimedEffects(a, &f, 0x20173);
  int onFragment = 0, onAircraft = 0;
  for (TimedEffect* e = f.timedEffects; e; e = e->next) ++onFragment;
  for (TimedEffect* e = a->timedEffects; e; e = e->next) {
    EXPECT_EQ(e->node, 0x20189);
    ++onAircraft;
  }
  EXPECT_EQ(onFragment, 3);
  EXPECT_EQ(onAircraft, 1);
  // Freeing also clears the list head, and a null list pointer is accepted.
  FreeTimedEffects(&a->timedEffects);
  EXPECT_EQ(a->timedEffects, nullptr);
  FreeTimedEffects(nullptr);
}

// A part without a model piece, such as the fuel tank, and an unknown code both map to 0. The side
// classes are narrower than the part names suggest: the left aileron does not count as a left-side
// part.
TEST(DamageClassifiers, ModelPartsAndSides) {
  EXPECT_EQ(PartCodeToModelPart(LeftWing), 0x1016d);
  EXPECT_EQ(PartCodeToModelPart(CockpitTop), 0x50);
  EXPECT_EQ(PartCodeToModelPart(RightInnerEngine), 0x1002b);
  EXPECT_EQ(PartCodeToModelPart(Propeller), 0x100ba);
  EXPECT_EQ(PartCodeToModelPart(FuelTank), 0);
  EXPECT_EQ(PartCodeToModelPart(0x12345), 0);
  EXPECT_TRUE(IsLeftSidePart(LeftWingRoot) && IsLeftSidePart(LeftFlap) && IsLeftSidePart(LeftTailplane));
  EXPECT_FALSE(IsLeftSidePart(LeftAileron));
  EXPECT_TRUE(IsRightSidePart(RightWing) && !IsRightSidePart(LeftWing));
  EXPECT_TRUE(IsUpperPart(Canopy) && IsUpperPart(CockpitTop) && IsUpperPart(RightFin) && !IsUpperPart(Rudder));
  EXPECT_TRUE(IsFrontFuselagePart(FrontFuselageAfterTop) && !IsFrontFuselagePart(CockpitTop));
  EXPECT_TRUE(IsGearPart(TailGear) && !IsGearPart(LeftWing));
}

}  // namespace
