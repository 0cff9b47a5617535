/*
 * Builds aircraft through InitFlightModel and checks what it leaves on the entity: flight state,
 * engines, attitude, buffet and the AeroModel, which points at the type's tables and the built-in
 * rate tables. Further cases switch the flight model level and read back the tables and assisted
 * controls it selects, query the type predicates, feed in incomplete type data, and free and
 * rebuild a model through the core's hooks. The fixture resets the shared settings before each
 * case, so a case may change them. It destroys the aircraft that Make built; one taken straight
 * from NewEntity must be destroyed by its own case.
 */
#include <cmath>
#include <cstring>

#include "flight/model/attitude.h"
#include "flight/model/flight_model.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;
using flight_test::Reports;

namespace R = BuiltInRateTables;

// Does by hand what Make does, because the stale state and the preset fields have to be in place
// before InitFlightModel runs.
TEST_F(FlightTest, NewAircraftStartsInItsCreationState) {
  AircraftEntity* a = NewEntity<AircraftEntity>();
  ASSERT_NE(a, nullptr);
  a->type = GetEntityType("P38");
  a->fuelFactor = 1.0f;
  // Differs from engine 0 on purpose: the set-up fills in the engine constants but must leave this
  // flag alone, as the checks on both engines show.
  a->engines[1].running = 0;
  // A flight state left over from earlier use, full of stale words: the
  // set-up must leave none of them behind.
  a->flightState = static_cast<FlightState*>(AllocBlock(Pools::SimLiteUsage, sizeof(FlightState), 0));
  // Bytes of 0x7F turn each float into about 3.4e38 and each 32-bit integer into 2139062143, so a
  // field the set-up forgets cannot pass for zero.
  std::memset(a->flightState, 0x7F, sizeof(FlightState));
  // Gear lever and canopy start at values other than the expected 0 and 1, so the checks below
  // prove that the set-up wrote them.
  a->gearLever = 1;
  a->canopyState = 2;
  InitFlightModel(a);

  const FlightState* f = a->flightState;
  ASSERT_NE(f, nullptr);
  // 1.4324 degrees is 0.025 radians.
  EXPECT_NEAR(f->alpha, 1.4324f, 1e-4f);
  EXPECT_EQ(f->indicatedAirspeed, 0.0f);
  EXPECT_EQ(f->speedChange, 0.0f);
  EXPECT_EQ(f->slipstreamSpeed, 0.0f);
  EXPECT_EQ(f->beta, 0.0f);
  EXPECT_EQ(f->rollRate, 0.0f);
  EXPECT_EQ(f->pitchRate, 0.0f);
  EXPECT_EQ(f->yawRate, 0.0f);
  EXPECT_EQ(f->leftBrakeOn, 0);
  EXPECT_EQ(f->rightBrakeOn, 0);
  EXPECT_EQ(f->leftBrakePressure, 0.0f);
  EXPECT_EQ(f->rightBrakePressure, 0.0f);
  EXPECT_EQ(a->gearLever, 0);
  for (float g : a->gearRetraction) EXPECT_EQ(g, 100.0f);
  EXPECT_EQ(a->canopyState, 1);
  EXPECT_EQ(a->pilotAboard, 1);
  EXPECT_FLOAT_EQ(a->throttle, 0.9f);
  EXPECT_EQ(a->elevator, 0.0f);
  EXPECT_EQ(a->airborneWords[1], 100.0f);
  // Engines from the type: constants set, running left as it was.
  EXPECT_EQ(a->engineCount, 2);
  EXPECT_EQ(a->engineKind, 1);
  EXPECT_EQ(a->engines[0].rpm, 0.0f);
  EXPECT_EQ(a->engines[0].value4, 75.0f);
  EXPECT_EQ(a->engines[1].value5, 130.0f);
  EXPECT_EQ(a->engines[0].running, 1);
  EXPECT_EQ(a->engines[1].running, 0);
  // The attitude quaternion stands for the entity's angles; no buffet runs.
  ASSERT_NE(a->attitude, nullptr);
  EXPECT_FLOAT_EQ(a->attitude->q[0], 1.0f);
  ASSERT_NE(a->buffet, nullptr);
  for (int32_t active : a->buffet->active) EXPECT_EQ(active, 0);
  // The AeroModel copies the type and points at its tables.
  const AeroModel* m = a->aeroModel;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->wingArea, 200.0f);
  EXPECT_EQ(m->mass, 300.0f);
  EXPECT_EQ(m->boostReserve, 26.0f);
  EXPECT_EQ(m->cz[3], a->type->aero.CZ[3]);
  EXPECT_EQ(m->cmq, a->type->aero.CMq);
  // Compares addresses, not contents: the model refers to the shared built-in table. An aircraft
  // without the player flag gets the standard set.
  EXPECT_EQ(m->clp, R::ClpStandard);
  EXPECT_EQ(m->cxq, R::Cxq);
  // Speeds are converted on the way into the model: 600 * 0.44843048 is about 269.06.
  EXPECT_NEAR(m->elevatorSpeeds[1], 600 * 0.44843048f, 1e-3f);
  EXPECT_TRUE(Reports.empty());
  // Not made through Make, so the fixture does not know this aircraft and would not destroy it
  // before the pools are shut down.
  DestroyEntity(a, 1);
}

TEST_F(FlightTest, BuiltInRateTablesHoldTheirLiterals) {
  EXPECT_FLOAT_EQ(R::Cxq[11], 4.18f);
  EXPECT_FLOAT_EQ(R::Czq[2], -5.57f);
  EXPECT_FLOAT_EQ(R::Clr[5], 0.328f);
  for (float v : R::Cyr) EXPECT_FLOAT_EQ(v, 0.232f);
  for (float v : R::ClpStandard) EXPECT_FLOAT_EQ(v, -0.375f);
  EXPECT_FLOAT_EQ(R::ClpAlternative[5], -0.375f);
  // The sign changes between entries 5 and 6, from -0.375 to 0.165, while the standard table holds
  // -0.375 throughout. A lost minus or a shifted entry would show here.
  EXPECT_FLOAT_EQ(R::ClpAlternative[6], 0.165f);
  EXPECT_FLOAT_EQ(R::CnrAlternative[7], 0.064f);
  EXPECT_FLOAT_EQ(R::CnpAlternative[6], 0.0f);
  EXPECT_FLOAT_EQ(R::CnpStandard[0], 0.01f);
  EXPECT_FLOAT_EQ(R::CompressibilityDrag[6], 0.2f);
}

TEST_F(FlightTest, FlightModelLevelSwitchesTablesAndAssistedControls) {
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  // ApplyFlightModelLevel takes no aircraft, so the player's has to be reachable through
  // PlayerEntity.
  PlayerEntity = player;
  AeroModel* m = player->aeroModel;
  // The steps run in order on one aircraft and each starts from what the last one left, so they
  // cannot be reordered. Level 1 brings back the standard tables, which lets the next 5 prove a
  // real switch; the unknown 7 must then keep both the tables and the assisted controls of that 5.
  struct Step {
    int level;
    const float* clp;
    const float* cnr;
    int assisted;
  } steps[] = {
      {5, R::ClpAlternative, R::CnrAlternative, 0},
      {2, R::ClpAlternative, R::CnrAlternative, 1},  // kept after 5
      {3, R::ClpAlternative, R::CnrAlternative, 0},
      {4, R::ClpAlternative, R::CnrAlternative, 0},
      {1, R::ClpStandard, R::CnrStandard, 1},
      {5, R::ClpAlternative, R::CnrAlternative, 0},
      {7, R::ClpAlternative, R::CnrAlternative, 0},  // unknown: unchanged
  };
  for (const Step& s : steps) {
    Settings.FlightModelLevel = s.level;
    ApplyFlightModelLevel();
    EXPECT_EQ(m->clp, s.clp) << s.level;
    EXPECT_EQ(m->cnr, s.cnr) << s.level;
    // The steps list no cnp of their own: it has to switch together with clp, so the expected
    // table follows from that column.
    EXPECT_EQ(m->cnp, s.clp == R::ClpStandard ? R::CnpStandard : R::CnpAlternative) << s.level;
    EXPECT_EQ(AssistedControlsOn, s.assisted) << s.level;
  }
  // The last step left this at 0, so it is set to 1 first; otherwise a level 0 that cleared it
  // would go unnoticed.
  AssistedControlsOn = 1;
  Settings.FlightModelLevel = 0;
  ApplyFlightModelLevel();
  EXPECT_EQ(AssistedControlsOn, 1);

  // A new player aircraft takes the level at creation; others do not.
  Settings.FlightModelLevel = 5;
  AircraftEntity* other = Make("P51");
  EXPECT_EQ(other->aeroModel->clp, R::ClpStandard);
  AircraftEntity* second = Make("P51", EntityFlagPlayer);
  EXPECT_EQ(second->aeroModel->clp, R::ClpAlternative);
  // These queries follow the setting directly, with no ApplyFlightModelLevel in between. Wing drop
  // is on at 5 but not at 4, torque is on at 4, and the fuel and stores load is off at 3.
  EXPECT_TRUE(FuelAndStoresLoadOn());
  EXPECT_TRUE(StallWingDropOn());
  Settings.FlightModelLevel = 4;
  EXPECT_TRUE(EngineTorqueOn());
  EXPECT_FALSE(StallWingDropOn());
  Settings.FlightModelLevel = 3;
  EXPECT_FALSE(FuelAndStoresLoadOn());
}

TEST_F(FlightTest, TypePredicates) {
  // The metric column is 1 for the BF109, ME262 and FW190 alone; the AR234, HE111 and JU88 are 0,
  // so the answer cannot be derived from a wider grouping of types.
  struct Case {
    int32_t subtype;
    int tailWheel, metric;
  } cases[] = {{SubtypeP51, 1, 0},   {SubtypeP38, 0, 0},   {SubtypeP47, 1, 0},  {SubtypeBF109, 1, 1},
               {SubtypeME262, 0, 1}, {SubtypeFW190, 1, 1}, {SubtypeB24, 0, 0},  {SubtypeAR234, 0, 0},
               {SubtypeHE111, 1, 0}, {SubtypeJU88, 1, 0},  {SubtypeB17, 1, 0},  {SubtypeB26, 0, 0},
               {SubtypeSPITFIRE, 1, 0}, {SubtypeC47, 1, 0}};
  for (const Case& c : cases) {
    // Only category and subtype are filled in, so the predicates must answer from these without
    // any aircraft data.
    EntityType type{};
    type.category = CategoryAircraft;
    type.subtype = c.subtype;
    AircraftEntity a;
    a.type = &type;
    EXPECT_EQ(HasTailWheel(&a), c.tailWheel) << std::hex << c.subtype;
    EXPECT_EQ(IsMetricInstrumentType(&a), c.metric) << std::hex << c.subtype;
    a.onWheels = 1;
    EXPECT_EQ(IsOnWheels(&a), 1);
    // The type is local to this pass of the loop, so the aircraft lets go of it before both go out
    // of scope.
    a.type = nullptr;
  }
  EXPECT_EQ(IsMetricInstrumentType(nullptr), 0);
  EXPECT_EQ(IsOnWheels(nullptr), 0);
}

TEST_F(FlightTest, TypeLackingATableIsRefusedWithAMessage) {
  AircraftEntity* a = Make("P47");
  ASSERT_NE(a->type, nullptr);
  // A missing table costs the aircraft its AeroModel only, so code that uses the model has to
  // allow for a null pointer even after InitFlightModel.
  EXPECT_EQ(a->aeroModel, nullptr);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0], "NOCZ_aero.txt: the aircraft data of P47 lack .CZ; it cannot be flown");
  // The rest of the set-up still happened, and nothing reads the tables.
  EXPECT_NE(a->flightState, nullptr);
  EXPECT_NE(a->attitude, nullptr);
  EXPECT_EQ(a->fuelTank[0], 205.0f);
  char missing[128];
  EXPECT_EQ(AircraftDataComplete(a->type, missing, sizeof missing), 0);
  EXPECT_STREQ(missing, ".CZ");
  EXPECT_EQ(AircraftDataComplete(GetEntityType("P51"), missing, sizeof missing), 1);

  EntityType empty{};
  empty.category = CategoryAircraft;
  EXPECT_EQ(AircraftDataComplete(&empty, missing, sizeof missing), 0);
  // A search limited to position 0 makes this a starts-with test. The names come in a fixed order,
  // separated by commas, and the rest of the list is left open.
  EXPECT_EQ(std::string(missing).rfind(".S, .b, .cBar, .weight, .prop, .engine, .CX,", 0), 0u) << missing;

  // A propeller of no diameter would make the slipstream infinite.
  EntityType noPropeller = *GetEntityType("P51");
  // Changes a copy, so the registered P51 keeps its propeller.
  noPropeller.aero.propD = 0;
  EXPECT_EQ(AircraftDataComplete(&noPropeller, missing, sizeof missing), 0);
  EXPECT_STREQ(missing, ".propD");
  noPropeller.engineKind = 2;  // a jet has none
  EXPECT_EQ(AircraftDataComplete(&noPropeller, missing, sizeof missing), 1);
}

TEST_F(FlightTest, ServicesFillTheCoreSlotsAndRebuildInPlace) {
  InstallFlightModelServices();
  ASSERT_NE(WorldEventHooks.initFlightModel, nullptr);
  ASSERT_NE(WorldEventHooks.freeFlightModel, nullptr);
  AircraftEntity* a = Make("P51");
  // Marks the old state: if the rebuild reused it without setting it up, alpha would still read 20
  // and not 1.4324.
  a->flightState->alpha = 20;
  // Freeing clears the pointers but leaves the entity alive, so the same aircraft can be set up
  // again and is still destroyed by the fixture.
  WorldEventHooks.freeFlightModel(a);
  EXPECT_EQ(a->flightState, nullptr);
  EXPECT_EQ(a->aeroModel, nullptr);
  WorldEventHooks.initFlightModel(a);
  ASSERT_NE(a->flightState, nullptr);
  EXPECT_NEAR(a->flightState->alpha, 1.4324f, 1e-4f);
  EXPECT_NE(a->aeroModel, nullptr);
}

TEST_F(FlightTest, DamageResetClearsComponentsButNotEngines) {
  AircraftEntity* a = Make("P51");
  a->totalDamage = 50;
  a->componentDamage[DamageLeftWing] = 30;
  // A high index, so that a reset which covers only the first few components would be caught.
  a->componentDamage[31] = 3;
  a->engines[0].damage = 40;
  ResetAircraftDamage(a);
  EXPECT_EQ(a->totalDamage, 0.0f);
  for (float d : a->componentDamage) EXPECT_EQ(d, 0.0f);
  // Engine damage lives in the engine records, apart from componentDamage, so code that wants a
  // fully repaired aircraft has to clear it separately.
  EXPECT_EQ(a->engines[0].damage, 40.0f);
}

}  // namespace
