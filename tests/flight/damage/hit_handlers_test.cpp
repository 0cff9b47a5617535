/*
 * Runs the hit handlers of the aircraft types and checks what each hit does to components,
 * engines, guns and total damage. One broad test sends a light and a heavy hit to each listed
 * zone, turns the resulting state into a line of text with Deltas, and compares the lines with a
 * golden file. The other tests set damage just below or at a limit and check a single rule there.
 * Hits draw random numbers, so the golden run seeds the generator before each hit, while several
 * other tests repeat a hit until its effect must have shown.
 */
#include "flight/damage/hit_handlers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "flight/damage/damage_kinds.h"
#include "tests/flight/damage/damage_fixture.h"
#include "tests/support/reference_file.h"

namespace {

using damage_test::DamageTest;
using damage_test::Log;

// One row of the golden run. The engine count goes to Make, and zones is the highest zone tried,
// counting from 1.
struct Member {
  const char* name;
  AircraftHitFn fn;
  int32_t subtype;
  int engines;
  int zones;
};
// Row order and zone counts decide the seeds. The P51 uses seeds 1 to 12 (six zones, two amounts),
// so the P38 starts at 13. A row put in the middle would shift the seeds of the rows after it and
// change their golden lines; add new rows at the end.
const Member Members[] = {
    {"P51", P51ApplyHit, SubtypeP51, 1, 6},        {"P38", P38ApplyHit, SubtypeP38, 2, 9},
    {"P47", P47ApplyHit, SubtypeP47, 1, 6},        {"BF109", BF109ApplyHit, SubtypeBF109, 1, 6},
    {"ME262", ME262ApplyHit, SubtypeME262, 2, 6},  {"FW190", FW190ApplyHit, SubtypeFW190, 1, 6},
    {"B24", B24ApplyHit, SubtypeB24, 4, 6},        {"AR234", AR234ApplyHit, SubtypeAR234, 2, 6},
    {"HE111", HE111ApplyHit, SubtypeHE111, 2, 6},  {"JU88", JU88ApplyHit, SubtypeJU88, 2, 6},
    {"B17", B17ApplyHit, SubtypeB17, 4, 6},        {"B26", B26ApplyHit, SubtypeB26, 2, 6},
    {"SPITFIRE", SpitfireApplyHit, SubtypeSPITFIRE, 1, 6}, {"C47", C47ApplyHit, SubtypeC47, 2, 6},
    {"V1", V1ApplyHit, SubtypeV1, 1, 6},
};

// Indexed by component number, so the order must match the component constants; Spare39 and
// Spare40 sit at 39 and 40. A missing name would leave a null pointer at the end of the array,
// which Deltas would hand to snprintf.
const char* const ComponentNames[AircraftDamageComponents] = {
    "LeftWing", "RightWing", "FrontFuselage", "AftFuselage", "LeftWingRoot", "RightWingRoot", "LeftBoomFront",
    "LeftBoomAft", "RightBoomFront", "RightBoomAft", "RightFin", "RightRudder", "Fin", "LeftTailplane",
    "RightTailplane", "LeftFlap", "RightFlap", "LeftElevator", "RightElevator", "Rudder", "LeftAileron",
    "RightAileron", "CanopyFront", "CanopyLeft", "CanopyRight", "FuelTank1", "FuelTank2", "FuelTank3", "FuelTank4",
    "LeftMainGear", "RightMainGear", "NoseTailGear", "Gunner0", "Gunner1", "Gunner2", "Gunner3", "Gunner4",
    "Gunner5", "Gunner6", "Spare39", "Spare40", "Pilot"};

// Every component, engine value and gun damage that is not 0, one a line.
std::string Deltas(const AircraftEntity* a) {
  std::ostringstream out;
  char line[96];
  for (int i = 0; i < AircraftDamageComponents; ++i)
    if (a->componentDamage[i] != 0) {
      // The test above is on the exact value but the text has three decimals, so a trace of 0.0002
      // still shows up, as 0.000.
      std::snprintf(line, sizeof line, " %s=%.3f", ComponentNames[i], a->componentDamage[i]);
      out << line;
    }
  // The array has four slots but three names. The loop over the accumulators stops at 3, so the
  // null last slot is not read.
  static const char* const engineNames[4] = {"Prop", "Coolant", "Oil"};
  for (int e = 0; e < a->engineCount; ++e) {
    if (a->engines[e].damage != 0) {
      std::snprintf(line, sizeof line, " Engine%d=%.3f", e, a->engines[e].damage);
      out << line;
    }
    for (int k = 0; k < 3; ++k)
      if (a->engines[e].accumulators[k] != 0) {
        std::snprintf(line, sizeof line, " %s%d=%.3f", engineNames[k], e, a->engines[e].accumulators[k]);
        out << line;
      }
  }
  for (GunNode* g = a->armament->guns; g; g = g->next)
    if (g->damage != 0) {
      std::snprintf(line, sizeof line, " Gun%d=%.3f", g->gunId, g->damage);
      out << line;
    }
  // The total is printed even when it is 0, so a hit that did nothing still leaves a readable
  // line.
  std::snprintf(line, sizeof line, " Total=%.3f", a->totalDamage);
  out << line;
  return out.str();
}

// The environment variable replaces the data root; without it the path is relative to the working
// directory, so the test must then be started where tests/data can be found.
std::string GoldenPath() {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/flight/damage/hit_deltas.txt";
}

// Every handler on every zone of its type, twice: a light hit of 6 and a
// heavy one of 30 (which spreads on most types), each on a fresh aircraft
// from a seed of its own. The golden file was written from this run and its
// lines checked against the zone tables by hand.
TEST_F(DamageTest, EveryHandlerAndZoneGivesItsGoldenDeltas) {
  std::ostringstream run;
  int seed = 1;
  for (const Member& m : Members)
    for (int zone = 1; zone <= m.zones; ++zone)
      for (float amount : {6.0f, 30.0f}) {
        AircraftEntity* a = Make(m.subtype, m.engines, 10);
        // Seeding comes after Make and right before the hit, so each line depends only on its own
        // seed. A handler that starts to draw more numbers changes its own lines and not those of
        // the types after it.
        RuntimeSrand(static_cast<uint32_t>(seed++));
        const int killed = m.fn(a, amount, zone, 0);
        run << m.name << " zone " << zone << " amount " << amount << " ->" << Deltas(a) << " killed=" << killed
            << "\n";
      }
  // When the golden file has just been rewritten there is nothing to compare against, so the test
  // ends here.
  if (reference_file::Rewrite("VARNHOLD_WRITE_GOLDEN", GoldenPath(), run.str())) return;
  std::ifstream in(GoldenPath());
  ASSERT_TRUE(in) << GoldenPath();
  std::stringstream golden;
  golden << in.rdbuf();
  std::istringstream want(golden.str()), got(run.str());
  std::string w, g;
  int line = 0;
  // Comparing line by line lets a failure name the line that differs. The assertion inside catches
  // output that is too short, and the check after the loop output that is too long.
  while (std::getline(want, w)) {
    ++line;
    ASSERT_TRUE(std::getline(got, g)) << "line " << line;
    EXPECT_EQ(g, w) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, g));
}

TEST_F(DamageTest, HeavyHitsSpreadFromSeventyFiveOn) {
  // 18.75 x 4 = 75 on a P51: the aft hit spreads to the wings and the nose.
  AircraftEntity* heavy = Make(SubtypeP51);
  P51ApplyHit(heavy, 18.75f, 6, 0);
  EXPECT_GT(heavy->componentDamage[DamageFrontFuselage], 0);
  EXPECT_GT(heavy->componentDamage[DamageLeftWing] + heavy->componentDamage[DamageRightWing], 0);
  // 18.74 x 4 = 74.96, just under the limit, so the damage stays in the aft fuselage and cannot
  // exceed that product.
  AircraftEntity* light = Make(SubtypeP51);
  P51ApplyHit(light, 18.74f, 6, 0);
  EXPECT_EQ(light->componentDamage[DamageFrontFuselage], 0);
  EXPECT_EQ(light->componentDamage[DamageLeftWing] + light->componentDamage[DamageRightWing], 0);
  EXPECT_GT(light->componentDamage[DamageAftFuselage], 0);
  EXPECT_LE(light->componentDamage[DamageAftFuselage], 18.74f * 4);
}

TEST_F(DamageTest, FrameGuardsAndResults) {
  AircraftEntity* a = Make(SubtypeP51);
  // Nothing to deal still marks the aircraft as hit.
  EXPECT_EQ(P51ApplyHit(a, 0, 5, 0), 0);
  EXPECT_EQ(a->totalDamage, 1);
  for (float c : a->componentDamage) EXPECT_EQ(c, 0);
  // Every zone an event brings to a handler is taken; a type without it
  // deals nothing there. Others are refused outright.
  a->totalDamage = 0;
  // Zone 9 is accepted although the P51 has nothing there: the total becomes 1, as for a hit of no
  // damage. The refused zones below leave it at 0, and that difference is what tells the two cases
  // apart.
  EXPECT_EQ(P51ApplyHit(a, 10, 9, 0), 0);
  EXPECT_EQ(a->totalDamage, 1);
  for (int zone : {0, 10, 11, 12, -1}) {
    a->totalDamage = 0;
    EXPECT_EQ(P51ApplyHit(a, 10, zone, 0), 0);
    EXPECT_EQ(a->totalDamage, 0) << zone;
  }
  for (float c : a->componentDamage) EXPECT_EQ(c, 0);
  // No armament: ignored.
  AircraftEntity* bare = Make(SubtypeP51, 1, 0, false);
  EXPECT_EQ(P51ApplyHit(bare, 50, 5, 0), 0);
  EXPECT_EQ(bare->totalDamage, 0);
  // A lost tip takes no more outer-wing hits, flap or aileron.
  a->componentDamage[DamageLeftWing] = 80;
  P51ApplyHit(a, 15, 2, 0);
  EXPECT_EQ(a->componentDamage[DamageLeftWing], 80);
  EXPECT_EQ(a->componentDamage[DamageLeftFlap] + a->componentDamage[DamageLeftAileron], 0);
  // Only the hit that takes the total across 100 destroys.
  AircraftEntity* b = Make(SubtypeP51);
  // The components start just under their limits and the total at 99, so a few light hits are
  // enough to cross 100. The loop stops at the first hit that returns 1.
  b->componentDamage[DamageLeftWing] = 74.9f;
  b->componentDamage[DamageFrontFuselage] = 119;
  b->componentDamage[DamageAftFuselage] = 119;
  b->speed = 0;
  b->totalDamage = 99;
  int killed = 0;
  for (int i = 0; i < 10 && !killed; ++i) killed = P51ApplyHit(b, 5, 2, 0);
  EXPECT_EQ(killed, 1);
  EXPECT_GE(b->totalDamage, 100);
  // The total is already past 100, so this hit must not report the same aircraft destroyed again.
  EXPECT_EQ(P51ApplyHit(b, 5, 6, 0), 0);
}

// The clock is the one that holds back gun failure messages. A hit from another source leaves it
// at 0, the fighter's own flying damage sets it to the current time, 50, and the same damage to a
// B17 at 60 leaves it at 50.
TEST_F(DamageTest, OwnFlyingDamageResetsTheFightersReportClock) {
  AircraftEntity* f = Make(SubtypeFW190);
  GameTime = 50;
  FW190ApplyHit(f, 1, 6, 0);
  EXPECT_EQ(LastGunReportTime, 0);
  FW190ApplyHit(f, 1, 6, HitSourceOwnFlying);
  EXPECT_EQ(LastGunReportTime, 50);
  GameTime = 60;
  B17ApplyHit(Make(SubtypeB17, 4), 1, 6, HitSourceOwnFlying);
  EXPECT_EQ(LastGunReportTime, 50);
}

// The nose stops at 120, but that must not end the handling of the zone: canopy, engine and fuel
// tanks still take damage. Forty hits give the random draws room to reach each group, and the sums
// accept whichever canopy panel or tank was struck.
TEST_F(DamageTest, P47NoseAt120StillTakesItsInnerParts) {
  AircraftEntity* a = Make(SubtypeP47);
  a->componentDamage[DamageFrontFuselage] = 120;
  for (int i = 0; i < 40; ++i) P47ApplyHit(a, 5, 5, 0);
  EXPECT_EQ(a->componentDamage[DamageFrontFuselage], 120);
  EXPECT_GT(a->componentDamage[DamageCanopyFront] + a->componentDamage[DamageCanopyLeft] +
                a->componentDamage[DamageCanopyRight],
            0);
  EXPECT_GT(a->engines[0].damage, 0);
  EXPECT_GT(a->componentDamage[DamageFuelTank1] + a->componentDamage[DamageFuelTank1 + 1], 0);
  // Engine and fuel fires are lit on their nodes.
  bool engineFire = false;
  // The whole list is searched because other fires may be burning as well and their order does not
  // matter here.
  for (TimedEffect* e = a->timedEffects; e; e = e->next) engineFire |= e->node == 0x2017c;
  EXPECT_TRUE(engineFire);
}

// With the aft fuselage at 60 the guard disables the tail guns on each hit. Five hits therefore
// ask for the same failure repeatedly, and the ammunition totals show whether it was charged only
// once.
TEST_F(DamageTest, BomberTailGuardDisablesItsGunsOnce) {
  AircraftEntity* a = Make(SubtypeB17, 4, 7);
  a->componentDamage[DamageAftFuselage] = 60;
  const float before[3] = {a->armament->ammoGroup[0], a->armament->ammoGroup[1], a->armament->ammoGroup[2]};
  for (int i = 0; i < 5; ++i) B17ApplyHit(a, 2, 6, 0);
  for (int g : {2, 3, 4}) EXPECT_GE(a->armament->FindGun(g)->damage, GunFailed) << g;
  // Guns 2, 3 and 4 are in groups 2, 0 and 1: 100 rounds off each, once.
  EXPECT_EQ(a->armament->ammoGroup[0], before[0] - 100);
  EXPECT_EQ(a->armament->ammoGroup[1], before[1] - 100);
  EXPECT_EQ(a->armament->ammoGroup[2], before[2] - 100);
  for (float t : a->armament->ammoGroup) EXPECT_GE(t, 0);
}

// Losing the jet has to show in four places together: the engine stops, its damage is set to 100,
// the part is marked in the aircraft's mask, and a fragment is thrown off. The limit of 200 hits
// keeps the loop finite if the engine never stops.
TEST_F(DamageTest, V1EngineHitsLoseTheJet) {
  AircraftEntity* a = Make(SubtypeV1, 1, 0);
  // The aft fuselage is held below its guard so that the engine items go on.
  for (int i = 0; i < 200 && a->engines[0].running; ++i) {
    a->componentDamage[DamageAftFuselage] = 0;
    V1ApplyHit(a, 3, 6, 0);
  }
  EXPECT_EQ(a->engines[0].running, 0);
  EXPECT_EQ(a->engines[0].damage, 100);
  EXPECT_NE(a->lostPartMask & PartCode::JetEngine, 0u);
  bool jetFragment = false;
  for (const damage_test::Fragment& f : Log.fragments) jetFragment |= f.code == PartCode::JetEngine;
  EXPECT_TRUE(jetFragment);
}

TEST_F(DamageTest, JU88WingFireGoesWithTheBrokenWing) {
  AircraftEntity* a = Make(SubtypeJU88, 2);
  // 0.01 below the limit of 75, so the first damage of any size to the outer wing breaks off the
  // tip.
  a->componentDamage[DamageLeftWing] = 74.99f;
  SetTimedEffect(&a->timedEffects, 0x20196, 1, 30, 60);  // tip fire
  SetTimedEffect(&a->timedEffects, 0x20173, 1, 30, 60);  // engine fire
  JU88ApplyHit(a, 5, 2, 0);
  ASSERT_FALSE(Log.fragments.empty());
  EXPECT_EQ(Log.fragments[0].code, PartCode::LeftWingTip);
  damage_test::TestFragment& tip = damage_test::FragmentEntities.front();
  ASSERT_NE(tip.timedEffects, nullptr);
  EXPECT_EQ(tip.timedEffects->node, 0x20196);
  // The tip carries a single effect: the engine fire is not on the part that broke away and must
  // not go with it.
  EXPECT_EQ(tip.timedEffects->next, nullptr);
  int kept = 0;
  for (TimedEffect* e = a->timedEffects; e; e = e->next) kept += e->node == 0x20196 || e->node == 0x20173;
  EXPECT_EQ(kept, 2);  // a tip fire is copied, not moved
}

// Looks handlers up by subtype and compares the function pointers. The raw value 0x100d has to
// yield the P51's handler, not null.
TEST(HitHandlerTable, SubtypesGetTheirHandlers) {
  EXPECT_EQ(HitHandlerForSubtype(SubtypeP38), P38ApplyHit);
  EXPECT_EQ(HitHandlerForSubtype(SubtypeV1), V1ApplyHit);
  EXPECT_EQ(HitHandlerForSubtype(0x100d), P51ApplyHit);
}

}  // namespace
