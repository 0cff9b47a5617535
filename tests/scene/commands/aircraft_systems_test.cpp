// The aircraft systems: the chance of a gear or flap jam once their parts
// are damaged, the flap speed limits, brakes, engines, auto-trim and the
// methanol boost.
#include <algorithm>
#include <cmath>

#include "flight/damage/damage_model.h"
#include "flight/ground/wheels.h"
#include "tests/scene/commands/commands_fixture.h"

using namespace commands_test;

namespace {

class AircraftSystemsTest : public CommandsTest {};

TEST_F(AircraftSystemsTest, TheFailureChanceStartsAtAQuarter) {
  EXPECT_FLOAT_EQ(MoveFailureChance(50, 50), 0.375f);
  EXPECT_FLOAT_EQ(MoveFailureChance(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(MoveFailureChance(57, 0), 0.0f);    // 0.244: below a quarter counts as none
  EXPECT_FLOAT_EQ(MoveFailureChance(40, 45), 0.27187499f);
}

// Legs or flaps at 50/50 jam about 3 moves in 8, and each move strains
// them first: 1..3.5 percent on each leg, 2..7 on each flap.
TEST_F(AircraftSystemsTest, DamagedGearAndFlapsJamAtTheirChanceAndTakeDamage) {
  AircraftEntity* a = MakePlayer();
  a->speed = 20;
  const int tries = 4000;
  int gearJams = 0, flapJams = 0;
  float gearLow = 100, gearHigh = 0, flapLow = 100, flapHigh = 0;
  for (int i = 0; i < tries; ++i) {
    a->componentDamage[DamageLeftGear] = a->componentDamage[DamageRightGear] = 50;
    const uint8_t lever = a->gearLever;
    ToggleGear();
    if (a->gearLever == lever) ++gearJams;
    for (int side : {DamageLeftGear, DamageRightGear}) {
      gearLow = std::fmin(gearLow, a->componentDamage[side] - 50);
      gearHigh = std::fmax(gearHigh, a->componentDamage[side] - 50);
    }
    a->componentDamage[DamageLeftFlap] = a->componentDamage[DamageRightFlap] = 50;
    a->flapSetting = 0;
    ExtendFlaps();
    if (a->flapSetting == 0) ++flapJams;
    for (int side : {DamageLeftFlap, DamageRightFlap}) {
      flapLow = std::fmin(flapLow, a->componentDamage[side] - 50);
      flapHigh = std::fmax(flapHigh, a->componentDamage[side] - 50);
    }
  }
  // Three standard deviations of 4000 draws at 0.375 are about 0.023.
  EXPECT_NEAR(gearJams / double(tries), 0.375, 0.023);
  EXPECT_NEAR(flapJams / double(tries), 0.375, 0.023);
  EXPECT_GE(gearLow, 1.0f);
  EXPECT_LE(gearHigh, 3.5f);
  EXPECT_GT(gearHigh - gearLow, 2.0f);
  EXPECT_GE(flapLow, 2.0f);
  EXPECT_LE(flapHigh, 7.0f);
  EXPECT_GT(flapHigh - flapLow, 4.0f);
  EXPECT_TRUE(a->lostPartMask & 0x8000);    // a jam with the gear up
  EXPECT_TRUE(a->lostPartMask & 0x1000000);
}

TEST_F(AircraftSystemsTest, WholeGearTogglesInTheAirAndNeverOnTheGround) {
  AircraftEntity* a = MakePlayer();
  for (int i = 0; i < 20; ++i) {
    const uint8_t lever = a->gearLever;
    ToggleGear();
    ASSERT_NE(a->gearLever, lever);
    ASSERT_FLOAT_EQ(StatusShown(a->gearLever == 1 ? 3 : 4), 3.0f);
  }
  EXPECT_EQ(std::count(Log.sounds.begin(), Log.sounds.end(), SoundCtrlLever), 20);
  // Collapsed gear comes up by the lever too.
  a->gearLever = 2;
  ToggleGear();
  EXPECT_EQ(a->gearLever, 0);

  a->motionModel = MotionOnWheels;
  a->gearLever = 1;
  Log.sounds.clear();
  ToggleGear();
  EXPECT_EQ(a->gearLever, 1);
  EXPECT_EQ(Log.sounds, std::vector<int>{SoundGearHit});
  a->componentDamage[DamageLeftGear] = a->componentDamage[DamageRightGear] = 100;
  a->motionModel = nullptr;  // a wreck without both legs: not even the sound
  ToggleGear();
  EXPECT_EQ(Log.sounds.size(), 1u);
}

TEST_F(AircraftSystemsTest, FlapsStepBySpeedAndRetractAllTheWay) {
  struct Case {
    uint8_t before;
    float speed;
    bool extend;
    uint8_t after;
    int text;
  } const cases[] = {
      {0, 26.9f, true, 20, 12},  {0, 27.0f, true, 7, 11},   {7, 73.8f, true, 20, 12},
      {7, 73.9f, true, 7, 16},   {20, 73.8f, true, 40, 13}, {20, 74.0f, true, 20, 16},
      {40, 10.0f, true, 40, 14}, {40, 200.f, false, 0, 10}, {7, 50.0f, false, 0, 10},
      {0, 50.0f, false, 0, 15},
  };
  AircraftEntity* a = MakePlayer();
  for (const Case& c : cases) {
    ClearStatusTexts();
    Log.sounds.clear();
    a->flapSetting = c.before;
    a->speed = c.speed;
    if (c.extend)
      ExtendFlaps();
    else
      RetractFlaps();
    EXPECT_EQ(a->flapSetting, c.after) << int(c.before) << " at " << c.speed;
    EXPECT_FLOAT_EQ(StatusShown(c.text), 3.0f) << int(c.before) << " at " << c.speed;
    const bool moved = c.after != c.before;
    EXPECT_EQ(Log.sounds.size(), moved ? 2u : 0u) << int(c.before) << " at " << c.speed;
  }
  // A setting no aircraft has is left alone and says nothing.
  a->flapSetting = 13;
  ClearStatusTexts();
  ExtendFlaps();
  EXPECT_EQ(a->flapSetting, 13);
  EXPECT_FALSE(AnyStatusTextShown());
}

TEST_F(AircraftSystemsTest, BrakesEnginesTrimAndMethanol) {
  AircraftEntity* a = MakePlayer(SubtypeP38);
  FlightState& f = *a->flightState;
  a->gearLever = 0;
  ToggleBrakes();
  EXPECT_EQ(f.leftBrakeOn, 0);
  a->gearLever = 2;  // collapsed gear still brakes
  ToggleBrakes();
  EXPECT_EQ(f.leftBrakeOn + f.rightBrakeOn, 2);
  EXPECT_FLOAT_EQ(StatusShown(27), 3.0f);
  f.leftBrakePressure = f.rightBrakePressure = 60;
  ToggleBrakes();
  EXPECT_EQ(f.leftBrakeOn + f.rightBrakeOn, 0);
  EXPECT_FLOAT_EQ(f.leftBrakePressure + f.rightBrakePressure, 0.0f);
  EXPECT_FLOAT_EQ(StatusShown(28), 3.0f);

  // Two engines in different states: each flips, the text follows the first.
  a->engineCount = 2;
  a->engines[0].running = 0;
  a->engines[1].running = 1;
  BuffetRecord buffet{};
  a->buffet = &buffet;
  TogglePlayerEngines();
  EXPECT_EQ(a->engines[0].running, 1);
  EXPECT_EQ(a->engines[1].running, 0);
  EXPECT_FLOAT_EQ(StatusShown(23), 3.0f);
  EXPECT_EQ(buffet.active[1], 1);
  a->buffet = nullptr;

  for (int32_t before : {1, 0, 2}) {
    AssistedControlsOn = before;
    ClearStatusTexts();
    ToggleStability();
    EXPECT_EQ(AssistedControlsOn, before == 2 ? 2 : 1 - before);
    EXPECT_EQ(AnyStatusTextShown() != 0, before != 2);
  }

  // Methanol: only the BF109, and only with boost left.
  ToggleMethanol();
  EXPECT_EQ(a->aeroModel->boostActive, 0);
  AircraftEntity* bf = MakePlayer(SubtypeBF109);
  ToggleMethanol();
  EXPECT_EQ(bf->aeroModel->boostActive, 1);
  EXPECT_FLOAT_EQ(StatusShown(25), 2.0f);
  bf->aeroModel->boostReserve = 0;
  ToggleMethanol();
  EXPECT_EQ(bf->aeroModel->boostActive, 1);
}

TEST_F(AircraftSystemsTest, AutopilotAndThrottlePresets) {
  MakePlayer();
  AutoPilotToggle();
  EXPECT_EQ(AutopilotOn, 1);
  EXPECT_FLOAT_EQ(StatusShown(29), 2.0f);
  AutoPilotToggle();
  EXPECT_EQ(AutopilotOn, 0);
  EXPECT_FLOAT_EQ(StatusShown(30), 2.0f);
  const int axis[5] = {256, 128, 0, -128, -256};
  for (int p = 0; p < 5; ++p) {
    SetThrottlePreset(p);
    EXPECT_EQ(GetJoystickState().throttle, axis[p]);
  }
}

}  // namespace
