// Piston and jet engines: fuel feed and the low-fuel call, rpm, power and
// thrust with the propeller's slipstream, the jet table, damage and the
// methanol boost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "flight/model/airborne.h"
#include "flight/model/controls.h"
#include "flight/model/engines.h"
#include "flight/model/lookups.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;

// The hook lambdas in SetUp capture nothing, so what they record lives at namespace scope. Both
// lists outlast a case, which is why SetUp clears them.
std::vector<int32_t> RadioCalls;
std::vector<int32_t> StatusTexts;

// A flat power curve of the given horsepower.
struct FlatCurve {
  float x[EngineCurvePoints] = {0, 6000, 12000, 18000, 24000, 30000};
  float y[EngineCurvePoints];
  explicit FlatCurve(float hp) {
    // Equal values at every point make the looked-up power independent of x, so the cases can
    // state expected power as plain numbers such as 1000 times the throttle.
    for (float& v : y) v = hp;
  }
};

class EngineTest : public FlightTest {
 protected:
  // The base set-up has to come first, since Make needs its pools and type data. Density is fixed
  // here because the slipstream case recomputes the disc flow by hand with the same 0.002377.
  void SetUp() override {
    FlightTest::SetUp();
    FlightModelHooks = {};
    FlightModelHooks.radioSay = [](int32_t kind, int32_t, int32_t, int32_t) { RadioCalls.push_back(kind); };
    FlightModelHooks.setStatusText = [](int32_t id, float) { StatusTexts.push_back(id); };
    RadioCalls.clear();
    StatusTexts.clear();
    TimeFactor = 1;
    FrameStep = 0;
    AirDensity = 0.002377f;
    piston = Make("P51");
    jet = Make("ME262");
    ASSERT_NE(piston->aeroModel, nullptr);
    ASSERT_NE(jet->aeroModel, nullptr);
    ASSERT_EQ(jet->engineKind, 2);
    // The model keeps pointers, not values, so the curve must outlive the updates that read it;
    // the fixture member does so for the whole case.
    piston->aeroModel->engineCurve[0] = power.x;
    piston->aeroModel->engineCurve[1] = power.y;
  }
  void TearDown() override {
    FlightModelHooks = {};
    FlightTest::TearDown();
  }
  FlatCurve power{1000};
  AircraftEntity* piston = nullptr;
  AircraftEntity* jet = nullptr;
};

// Either 60 rpm or 50 power is enough for thrust, and the pair 59 and 49 falls just short of both.
// The two middle cases each meet one limit alone, so requiring both would fail here.
TEST_F(EngineTest, PistonThrustNeedsRpmOrPower) {
  EngineRecord& e = piston->engines[0];
  piston->throttle = 1;
  piston->speed = 50;
  struct Case {
    float rpm, hp;
    bool thrust;
  } cases[] = {{59, 49, false}, {60, 49, true}, {59, 50, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rpm << " " << c.hp);
    FlatCurve curve(c.hp);
    piston->aeroModel->engineCurve[1] = curve.y;
    e.rpm = c.rpm;
    // A stale value that the update has to overwrite: in the cases without thrust the slipstream
    // must come back as 0, not stay at 7.
    piston->flightState->slipstreamSpeed = 7;
    UpdatePistonEngine(piston, 0, 0);  // dt 0: the rpm stays where it is
    EXPECT_EQ(e.power, c.hp);
    EXPECT_EQ(e.thrust > 0, c.thrust);
    EXPECT_EQ(piston->flightState->slipstreamSpeed > 0, c.thrust);
  }
}

TEST_F(EngineTest, PropellerThrustAndDiscFlow) {
  EngineRecord& e = piston->engines[0];
  const AeroModel* m = piston->aeroModel;
  e.rpm = 2000;
  const float D = m->propDiameter;
  // Standing still: static thrust, no slipstream.
  piston->throttle = 0.005f;
  piston->speed = 0;
  UpdatePistonEngine(piston, 0, 0);
  // Throttle 0.005 of the flat 1000 gives a power of 5. At zero speed thrust cannot be power
  // divided by speed, so a fixed factor of 5490 stands in for that division.
  EXPECT_NEAR(e.thrust, 5 * LookupCurve(piston, 0, 1) * 5490, 1e-2f);
  EXPECT_EQ(piston->flightState->slipstreamSpeed, 0.0f);
  piston->throttle = 0.5f;
  // Slow flight: the disc flow is that of 45 units/s.
  piston->speed = 30;
  UpdatePistonEngine(piston, 0, 0);
  // The advance ratio: speed in feet per second times 60, over diameter times rpm. With a diameter
  // of 10 it is 98.25 * 60 / 20000, about 0.295, and it picks the propeller efficiency used in the
  // next line.
  const float J = 3.275f * 30 * 60 / (D * 2000);
  const float thrust = 500 * LookupCurve(piston, J, 1) * 549 / (3.275f * 30);
  EXPECT_NEAR(e.thrust, thrust, thrust * 1e-5f);
  // Mass flow through the propeller disc: density times speed times pi D squared over 4. The speed
  // is held at 45 although the aircraft flies at 30, which keeps the slipstream from growing
  // without bound as the aircraft slows. For a diameter of 10 the flow is about 27.5, and thrust
  // over flow is the speed gained.
  const float disc = 3.275f * 0.002377f * 3.14159265f * D * D * 45 / 4;
  EXPECT_NEAR(piston->flightState->slipstreamSpeed, thrust / 3.275f / disc, 1e-3f);
  // A damaged propeller pulls less; past 100 it counts as 100.
  e.propellerDamage = 40;
  UpdatePistonEngine(piston, 0, 0);
  EXPECT_NEAR(e.thrust, thrust * 0.6f, thrust * 1e-5f);
  // Unclamped, 130 would give a factor of 1 - 1.3 = -0.3 and a backward pull. The update writes
  // the clamped 100 back into the record, not just into its own sum.
  e.propellerDamage = 130;
  UpdatePistonEngine(piston, 0, 0);
  EXPECT_EQ(e.propellerDamage, 100.0f);
  EXPECT_EQ(e.thrust, 0.0f);
}

TEST_F(EngineTest, ThrustIsCappedByWeightPerEngine) {
  // Far more power than the cap lets through, so the thrust read back is the cap itself and not a
  // propeller result.
  FlatCurve huge(1.0e6f);
  piston->aeroModel->engineCurve[1] = huge.y;
  piston->throttle = 1;
  piston->speed = 0;
  UpdatePistonEngine(piston, 0, 0);
  EXPECT_FLOAT_EQ(piston->engines[0].thrust, piston->aeroModel->mass * 32.2f);
  AircraftEntity* twin = Make("P38");
  ASSERT_EQ(twin->engineCount, 2);
  twin->aeroModel->engineCurve[1] = huge.y;
  twin->throttle = 1;
  UpdatePistonEngine(twin, 1, 0);
  // The weight is shared among the engines: with a mass of 300 the cap is 9660 for the single and
  // 4830 for each engine of the twin.
  EXPECT_FLOAT_EQ(twin->engines[1].thrust, twin->aeroModel->mass * 32.2f / 2);
}

TEST_F(EngineTest, RpmFollowsTheThrottle) {
  EngineRecord& e = piston->engines[0];
  piston->throttle = 0.5f;
  e.rpm = 1000;
  // The rpm aimed at runs in a straight line from 800 at closed throttle to maxRPM at full, so
  // half throttle aims midway.
  const float target = (piston->aeroModel->maxRPM - 800) * 0.5f + 800;
  UpdatePistonEngine(piston, 0, 0.1f);
  // One lag step covers k * (1 - 0.333 * k) of the gap, with k the rate times dt. Here k is 2/3 *
  // 0.1, about 0.0667, so some 6.5 percent of the gap closes; below 800 rpm k is 0.025 and only
  // about 2.5 percent does.
  EXPECT_NEAR(e.rpm, 1000 + (target - 1000) * (2.0f / 3 * 0.1f) * (1 - 0.333f * 2.0f / 3 * 0.1f), 1e-2f);
  e.rpm = 500;  // below 800 the engine picks up slowly
  UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_NEAR(e.rpm, 500 + (target - 500) * 0.025f * (1 - 0.333f * 0.025f), 1e-2f);
}

TEST_F(EngineTest, EmptyTanksStopTheEngineAtOnce) {
  for (int t = 0; t < 6; ++t) piston->fuelTank[t] = 0;
  EngineRecord& e = piston->engines[0];
  e.rpm = 3000;
  UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_EQ(e.running, 0);
  // Running and power drop to zero in the same update, but the rpm only lags toward 0. The jet
  // below winds down at half the piston's rate, 1/3 against 2/3.
  EXPECT_NEAR(e.rpm, LagControl(3000, 0, 2.0f / 3, 0.1f), 1e-2f);
  EXPECT_EQ(e.power, 0.0f);
  for (int t = 0; t < 6; ++t) jet->fuelTank[t] = 0;
  jet->engines[0].rpm = 8740;
  UpdateJetEngine(jet, 0, 0.1f);
  EXPECT_EQ(jet->engines[0].running, 0);
  EXPECT_NEAR(jet->engines[0].rpm, LagControl(8740, 0, 1.0f / 3, 0.1f), 1e-2f);
}

TEST_F(EngineTest, EmptyTankSwitchesToTheNext) {
  // The P51 feeds from its fuselage tank (slot 2) first, then the wings.
  piston->fuelTank[2] = 0;
  UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_EQ(piston->engines[0].running, 1);
  EXPECT_EQ(piston->fuelFeeding[2], 0);
  // Both wing tanks feed together once the fuselage tank is dry, and they are drawn down equally
  // so that the two sides stay level.
  EXPECT_EQ(piston->fuelFeeding[0] + piston->fuelFeeding[1], 2);
  EXPECT_LT(piston->fuelTank[0], 92.0f);
  EXPECT_FLOAT_EQ(piston->fuelTank[0], piston->fuelTank[1]);
}

TEST_F(EngineTest, LowFuelCallComesOnce) {
  for (int t = 0; t < 6; ++t) piston->fuelTank[t] = 0;
  piston->fuelTank[2] = 15.05f;
  piston->fuelFeeding[2] = 1;
  piston->throttle = 1;
  // Twenty seconds at full throttle take the tank from 15.05 to below 14.7. Many updates run with
  // the fuel already low, so a call that was not remembered would be recorded again and again.
  for (int step = 0; step < 200; ++step) UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_LT(piston->fuelTank[2], 14.7f);
  ASSERT_EQ(RadioCalls.size(), 1u);
  EXPECT_EQ(RadioCalls[0], 15);
  // The player with unlimited fuel burns nothing.
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  Settings.UnlimitedFuel = 1;
  const float before = player->fuelTank[2];
  UpdatePistonEngine(player, 0, 0.1f);
  EXPECT_EQ(player->fuelTank[2], before);
}

TEST_F(EngineTest, JetThrustTable) {
  EngineRecord& e = jet->engines[0];
  jet->throttle = 1;
  e.rpm = 8740;
  jet->speed = 0;
  jet->position[1] = 0;
  UpdateJetEngine(jet, 0, 0.1f);
  EXPECT_FLOAT_EQ(e.thrust, 1980.0f);
  EXPECT_EQ(e.power, 0.0f);
  EXPECT_EQ(jet->flightState->slipstreamSpeed, 0.0f);
  // Speed, height and expected thrust. The row at 250 mph and 15000 feet expects the mean of 1315
  // and 970, 1142.5, which checks the interpolation and not just a stored entry.
  struct Case {
    float mph, feet, lbf;
  } cases[] = {
      {0, 0, 1980},        {300, 10000, 1300}, {550, 0, 1685},   {250, 15000, (1315 + 970) / 2.0f},
      {600, 30000, 790},   {700, 40000, 625},  {0, 30000, 720},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(JetTableThrust(c.mph / 0.6818f / 3.275f, c.feet / 3.275f), c.lbf, 0.5f) << c.mph << " " << c.feet;
  // Half spool gives an eighth of the thrust.
  e.rpm = 4370;
  // The eighth is the cube of the rpm fraction: 4370 / 8740 is 0.5, and 0.5 cubed times 1980 is
  // 247.5.
  jet->throttle = 0.5f;
  UpdateJetEngine(jet, 0, 0.1f);
  EXPECT_NEAR(e.thrust, 1980 / 8.0f, 0.01f);
}

TEST_F(EngineTest, DamageTakesPowerAndStopsPistons) {
  EngineRecord& e = piston->engines[0];
  piston->throttle = 1;
  // Power falls with the square of the damage: at 50 the factor is 1 - 0.5 * 0.5 = 0.75. At
  // exactly 100 the engine gives nothing yet still runs; only damage above 100 stops it.
  struct Case {
    float damage, factor;
    int running;
  } cases[] = {{50, 0.75f, 1}, {100, 0, 1}, {100.1f, 0, 0}};
  for (const Case& c : cases) {
    // Set again for each case, because a stopped engine would carry over into the next one.
    e.running = 1;
    e.damage = c.damage;
    e.rpm = 2000;
    UpdatePistonEngine(piston, 0, 0);
    EXPECT_NEAR(e.power, 1000 * c.factor, 1e-2f) << c.damage;
    EXPECT_EQ(e.running, c.running) << c.damage;
  }
  jet->throttle = 1;
  jet->engines[0].rpm = 8740;
  jet->engines[0].damage = 120;
  UpdateJetEngine(jet, 0, 0);
  EXPECT_EQ(jet->engines[0].thrust, 0.0f);
  EXPECT_EQ(jet->engines[0].running, 1);  // a jet keeps turning
}

TEST_F(EngineTest, MethanolBoostAddsPowerAndWearsTheEngine) {
  AeroModel* m = piston->aeroModel;
  piston->throttle = 1;
  m->boostActive = 1;
  // With the heat preset to 1.2 the first update already adds 420 to the curve's 1000. That step
  // also uses 0.000833 of the supply, so the full 26 would last about 3100 seconds.
  m->boostHeat = 1.2f;
  piston->engines[0].rpm = 2000;
  UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_NEAR(piston->engines[0].power, 1000 + 420, 1e-2f);
  EXPECT_GT(piston->engines[0].damage, 0.0f);
  EXPECT_NEAR(m->boostReserve, 26 - 0.000833f, 1e-5f);
  // The supply runs out: the boost switches itself off and fades.
  m->boostReserve = 0.0001f;
  UpdatePistonEngine(piston, 0, 0.1f);
  EXPECT_EQ(m->boostActive, 0);
  EXPECT_EQ(m->boostReserve, 0.0f);
  EXPECT_EQ(UpdateMethanolBoost(piston, 0, 0.1f), 0.0f);
  EXPECT_LT(m->boostHeat, 1.2f);
}

TEST_F(EngineTest, MethanolKeepsTheEngineBelowTheOverheatWarning) {
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  player->aeroModel->engineCurve[1] = power.y;
  Settings.FlightModelLevel = 5;
  // The run covers 3000 simulated seconds, and an empty tank would stop the engine before its
  // temperature settles.
  Settings.UnlimitedFuel = 1;
  player->throttle = 1;
  player->aeroModel->boostActive = 1;
  player->aeroModel->boostReserve = 1.0e6f;
  for (int step = 0; step < 3000; ++step) {
    player->engines[0].damage = 0;  // the boost's wear would stop the engine
    UpdatePistonEngine(player, 0, 1.0f);
  }
  EXPECT_NEAR(player->engines[0].temperature, 221, 1);
  // Status text 1 is the overheat warning. Its absence here also means that one found at the end
  // of the case must come from the run without boost.
  for (int32_t id : StatusTexts) EXPECT_NE(id, 1);
  // Without it the engine overheats and says so.
  player->aeroModel->boostActive = 0;
  // Starts from the settled 221 degrees, with 600 seconds to climb past 260.
  for (int step = 0; step < 600; ++step) {
    player->engines[0].damage = 0;
    UpdatePistonEngine(player, 0, 1.0f);
  }
  EXPECT_GT(player->engines[0].temperature, 260.0f);
  EXPECT_NE(std::find(StatusTexts.begin(), StatusTexts.end(), 1), StatusTexts.end());
}

}  // namespace
