#include <cmath>
#include <memory>
#include <set>

#include "flight/model/controls.h"
#include "flight/model/lookups.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::AutopilotFlag;
using flight_test::FlightTest;

constexpr float Dt = 1.0f / 30.03003f;

class ControlsTest : public FlightTest {
 protected:
  void TearDown() override {
    StopForceFeedback();
    SetForceDeviceOpener(nullptr);
    SetForceFeedbackProjectPath(nullptr);
    brains_.clear();
    FlightTest::TearDown();
  }
  PilotController* GiveBrain(AircraftEntity* a) {
    brains_.push_back(std::make_unique<PilotController>());
    a->controller = brains_.back().get();
    return brains_.back().get();
  }
  // Runs the control input for `seconds`, long enough for the lag to settle.
  void Settle(AircraftEntity* a, float seconds = 12.0f) {
    for (float t = 0; t < seconds; t += Dt) ApplyControlInputs(a, Dt);
  }
  static RecordingForceDevice* Device;
  static ForceDevice* OpenRecording() { return Device = new RecordingForceDevice; }
  void StartStick() {
    SetForceDeviceOpener(OpenRecording);
    SetForceFeedbackProjectPath(flight_test::DataPath("../input/forcefeedback.ifr").c_str());
    StartForceFeedback();
    StartForceFeedbackEffects();
    ASSERT_TRUE(ForceFeedbackReady());
    ASSERT_GE(Device->effects.size(), 5u);
    ASSERT_EQ(Device->effects[2].desc.type, ForceSpring);
    ASSERT_EQ(Device->effects[2].desc.axes, 1);
    ASSERT_EQ(Device->effects[3].desc.axes, 2);
  }

 private:
  std::vector<std::unique_ptr<PilotController>> brains_;
};
RecordingForceDevice* ControlsTest::Device = nullptr;

TEST_F(ControlsTest, ResponseCurveTruncates) {
  struct Case {
    int32_t axis, curved;
  } cases[] = {{0, 0},     {24, 0},    {-24, 0},   {25, 0},     {26, 0},   {28, 0},   {29, 1},
               {174, 44},  {-174, -44}, {175, 45}, {176, 47},  {256, 257}, {-256, -257}};
  for (const Case& c : cases) EXPECT_EQ(StickResponse(c.axis), c.curved) << c.axis;
  EXPECT_FLOAT_EQ(ThrottleTarget(256), -0.001953125f);
  EXPECT_FLOAT_EQ(ThrottleTarget(-256), 511 * 0.001953125f);
  // The two-stage lag step from 0 toward 10 at rate 4 for 0.1 s: halfway
  // point 0.333 x 0.1 x 4 x 10 = 1.332, then 0.1 x 4 x (10 - 1.332) = 3.4672.
  EXPECT_NEAR(LagControl(0, 10, 4, 0.1f), 3.4672f, 1e-5f);
  EXPECT_EQ(LagControl(3, 3, 4, 0.1f), 3.0f);
}

TEST_F(ControlsTest, WithoutBrainOrPlayerTheControlsSettleToNeutralAndQuarterThrottle) {
  AircraftEntity* a = Make("P51");
  a->flapSetting = 40;  // only the player's and the brains' flap settings count
  Settle(a);
  EXPECT_NEAR(a->throttle, 127.0f / 512.0f, 1e-4f);
  EXPECT_NEAR(a->elevator, 0.0f, 1e-4f);
  EXPECT_NEAR(a->flapAngle, 0.0f, 1e-4f);
}

TEST_F(ControlsTest, ManualLawFullDeflectionsFollowTheTruncatedCurve) {
  AircraftEntity* a = Make("P51");
  for (float t = 0; t < 12; t += Dt) ManualControls(a, 256, 256, 256, -256, 20, 5, Dt);
  // 257 steps (257.6 truncated): -25.196 degrees, not -25.26.
  EXPECT_NEAR(a->elevator, -0.098039f * 257, 1e-3f);
  EXPECT_NEAR(a->aileron, -0.084313f * 257, 1e-3f);
  EXPECT_NEAR(a->rudder, 0.098039f * 257, 1e-3f);
  EXPECT_NEAR(a->throttle, -0.001953125f, 1e-5f);
  EXPECT_NEAR(a->flapAngle, 20.0f, 1e-2f);
  EXPECT_NEAR(a->slatAngle, 5.0f, 1e-3f);
  // Flaps lag slower than the surfaces.
  AircraftEntity* b = Make("P51");
  ManualControls(b, 0, 256, 128, 0, 40, 0, Dt);
  EXPECT_GT(b->elevator / -25.196f, b->flapAngle / 40.0f * 5.0f);
}

TEST_F(ControlsTest, LoadReliefOfThePlayersSurfaces) {
  AircraftEntity* a = Make("P51", EntityFlagPlayer);
  DynamicPressure = 50;
  // Full pull: -0.098039 x 257 = -25.196 degrees. At 10 degrees and q 50
  // the relief is sin(10 deg) x 50 x 0.8 = 0.173648 x 40 = 6.9459. One
  // step of 1 / 30.03003 s at rate 4 moves a surface 4 dt (1 - 0.333 x
  // 4 dt) = 0.133200 x 0.955644 = 0.127292 of the way to its target.
  struct Case {
    float position;
    int32_t pitch;
    float q, moved;
  } cases[] = {
      // Against its target: -25.196 - 6.946 = -32.142; 10 - 0.127292 x 42.142.
      {10, 256, 50, 4.63567f},
      // With it, relieved: -25.196 + 6.946 = -18.250; -10 - 0.127292 x 8.250.
      {-10, 256, 50, -11.05017f},
      // r at most 20: -45.196; 10 - 0.127292 x 55.196.
      {10, 256, 1000, 2.97400f},
      // r never carries a target past 0: 40 - 0.127292 x 40.
      {40, -30, 50, 34.90833f},
      {-40, 30, 50, -34.90833f},
  };
  for (const Case& c : cases) {
    DynamicPressure = c.q;
    a->elevator = c.position;
    a->rudder = -c.position;  // the rudder mirrors the elevator
    ManualControls(a, 0, c.pitch, 128, -c.pitch, 0, 0, Dt);
    EXPECT_NEAR(a->elevator, c.moved, 1e-3f) << c.position << " " << c.pitch;
    EXPECT_NEAR(a->rudder, -c.moved, 1e-3f) << c.position << " " << c.pitch;
  }
  // Not for the autopilot, nor for computer-flown aircraft: toward the
  // bare -25.196, 10 - 0.127292 x 35.196.
  AutopilotFlag = 1;
  DynamicPressure = 50;
  a->elevator = 10;
  ManualControls(a, 0, 256, 128, 0, 0, 0, Dt);
  EXPECT_NEAR(a->elevator, 5.51983f, 1e-3f);
}

TEST_F(ControlsTest, AssistedLawTurnsPitchIntoARateDemand) {
  struct Case {
    const char* type;
    float wantedPitch;
    float elevator;
  } cases[] = {
      // At rest with alpha 1.4324: gains 0.5, -0.7, -0.58 (curves 3, 4, 5 at 0
      // mph); N = 0.58 x 1.4324; the lower limit -11.5 + 0.05 x 1.4324.
      {"B17", 0, 0.58f * 1.4324f},
      {"P51", 0, 1.17f * 0.58f * 1.4324f},     // altitude factor 1.17 (curve 8 at 0 ft)
      {"B17", 256, -11.5f + 0.05f * 1.4324f},  // limited to the lower limit
      {"P51", 256, 1.17f * (-11.5f + 0.05f * 1.4324f)},
  };
  for (const Case& c : cases) {
    AircraftEntity* a = Make(c.type);
    PilotController* brain = GiveBrain(a);
    brain->wantedPitch = c.wantedPitch;
    brain->wantedThrottle = -256;
    brain->wantedFlap = 20;
    Settle(a);
    EXPECT_NEAR(a->elevator, c.elevator, 2e-3f) << c.type << " " << c.wantedPitch;
    EXPECT_NEAR(a->throttle, 511.0f / 512.0f, 1e-4f) << c.type;
    EXPECT_NEAR(a->flapAngle, 20.0f, 1e-2f) << c.type;
  }
  // A pitch rate already at the demand leaves only the alpha and rate terms.
  AircraftEntity* a = Make("B17");
  GiveBrain(a)->wantedPitch = 100;  // 22 steps of the curve
  a->flightState->pitchRate = 22 * 0.1176f / 57.29578f;
  const float q = 22 * 0.1176f;
  Settle(a);
  EXPECT_NEAR(a->elevator, -(-0.58f * 1.4324f + -0.7f * q), 2e-3f);
}

TEST_F(ControlsTest, InputSources) {
  // The player's stick, with the pilot active (manual law at level 3).
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  GiveBrain(player);
  GetJoystickState() = {256, 0, -256, 0, 0, 0};
  Settle(player);
  EXPECT_NEAR(player->aileron, -0.084313f * 257, 1e-3f);
  EXPECT_NEAR(player->throttle, 511.0f / 512.0f, 1e-4f);

  // The autopilot flies it through the brain.
  AutopilotFlag = 1;
  PilotController* brain = PilotOf(player);
  brain->wantedRoll = -175.9f;  // truncated to -175
  brain->wantedThrottle = 255;
  Settle(player);
  EXPECT_NEAR(player->aileron, 0.084313f * 45, 1e-3f);
  EXPECT_NEAR(player->throttle, 0.0f, 1e-4f);

  // Assisted law for the player at the easy levels.
  AutopilotFlag = 0;
  AssistedControlsOn = 1;
  GetJoystickState() = {0, 0, 0, 0, 0, 0};
  Settle(player);
  EXPECT_NEAR(player->elevator, 1.17f * 0.58f * 1.4324f, 2e-3f);
}

TEST_F(ControlsTest, FrozenStickOfAnIncapacitatedPilot) {
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  PilotController* brain = GiveBrain(player);
  brain->pilotStatus = 2;  // dead
  brain->activityTimer = 4;
  StickInput s{1, 2, 3, 4, 0, 0};
  FreezeStickOfIncapacitatedPilot(&s, player);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.throttle, 0);
  EXPECT_EQ(s.rudder, 0);

  brain->activityTimer = 0;
  StickInput first{};
  FreezeStickOfIncapacitatedPilot(&first, player);
  StickInput again{};
  FreezeStickOfIncapacitatedPilot(&again, player);  // latched
  EXPECT_EQ(again.x, first.x);
  EXPECT_EQ(again.y, first.y);
  EXPECT_EQ(again.throttle, first.throttle);
  EXPECT_EQ(again.rudder, first.rudder);

  // Every draw lies in the intended ranges; the throttle in -256..-1.
  std::set<int> signs;
  for (int i = 0; i < 400; ++i) {
    ResetFrozenStick();
    FreezeStickOfIncapacitatedPilot(&s, player);
    EXPECT_LE(s.y, -25);
    EXPECT_GE(s.y, -256);
    EXPECT_GE(std::abs(s.x), 51);
    EXPECT_LE(std::abs(s.x), 256);
    EXPECT_GE(std::abs(s.rudder), 1);
    EXPECT_LE(std::abs(s.rudder), 256);
    EXPECT_GE(s.throttle, -256);
    EXPECT_LE(s.throttle, -1);
    signs.insert(s.x > 0 ? 1 : -1);
  }
  EXPECT_EQ(signs.size(), 2u);

  // The control input uses it: the player's aircraft ends where one flown
  // by that stick ends. A stunned pilot's centred stick clears the latch.
  ResetFrozenStick();
  RuntimeSrand(7);
  StickInput expected{};
  FreezeStickOfIncapacitatedPilot(&expected, player);
  ResetFrozenStick();
  RuntimeSrand(7);
  Settle(player);
  AircraftEntity* held = Make("P51");
  for (float t = 0; t < 12; t += Dt)
    ManualControls(held, expected.x, expected.y, expected.throttle, expected.rudder, 0, 0, Dt);
  EXPECT_NE(player->aileron, 0.0f);
  EXPECT_EQ(player->aileron > 0, expected.x < 0);  // stick right, aileron negative
  EXPECT_NEAR(player->aileron, held->aileron, 1e-3f);
  EXPECT_NEAR(player->throttle, held->throttle, 1e-4f);
  EXPECT_LT(player->throttle, 1.0f);  // throttle -256..-1: not past full
  brain->activityTimer = 1;
  Settle(player, 2);
  brain->activityTimer = 0;
  StickInput fresh{};
  FreezeStickOfIncapacitatedPilot(&fresh, player);
  EXPECT_FALSE(fresh.x == expected.x && fresh.y == expected.y && fresh.rudder == expected.rudder);
}

TEST_F(ControlsTest, BuffetChannels) {
  AircraftEntity* a = Make("P51");
  EXPECT_EQ(StartBuffet(a, 0.1f, 0.002f, 5, 1), 1);
  EXPECT_EQ(StartBuffet(a, 9, 9, 9, 1), 0);  // running: unchanged
  EXPECT_FLOAT_EQ(a->buffet->timeLeft[1], 0.1f);
  EXPECT_FLOAT_EQ(a->buffet->amplitude[1], 0.002f);
  EXPECT_EQ(StartBuffet(a, 1, 1, 1, 3), 0);
  EXPECT_EQ(StartBuffet(a, 1, 1, 1, -1), 0);
  BuffetTick(a, 0.05f);
  BuffetTick(a, 0.05f);
  EXPECT_EQ(a->buffet->active[1], 1);  // at 0 it still runs
  BuffetTick(a, 0.01f);
  EXPECT_EQ(a->buffet->active[1], 0);
  EXPECT_EQ(BuffetShake(a), 0.0f) << "an ended channel shakes nothing";
  // The view shakes by channel 1 alone: amplitude x sin(2 pi f t), t the
  // time left.
  EXPECT_EQ(StartBuffet(a, 1, 1, 1, 0), 1);
  EXPECT_EQ(BuffetShake(a), 0.0f);
  // 2 Hz with 0.3 s left: sin(2 pi x 2 x 0.3) = sin(1.2 pi) = -sin(0.2 pi)
  // = -0.587785, x 0.002; 0.1 s later sin(0.8 pi) = +0.587785.
  EXPECT_EQ(StartBuffet(a, 0.3f, 0.002f, 2, 1), 1);
  EXPECT_NEAR(BuffetShake(a), -0.00117557f, 1e-8f);
  BuffetTick(a, 0.1f);
  EXPECT_NEAR(BuffetShake(a), 0.00117557f, 1e-8f);
  AircraftEntity bare;
  EXPECT_EQ(BuffetShake(&bare), 0.0f);
  EXPECT_EQ(BuffetShake(nullptr), 0.0f);
  EXPECT_EQ(StartBuffet(&bare, 1, 1, 1, 0), 0);
  BuffetTick(&bare, 1);
}

TEST_F(ControlsTest, ForceFeedbackOfTheFlightModel) {
  StartStick();
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  PlayerEntity = player;
  Settings.FFFlightModel = 1;
  Settings.UseForceFeedback = 1;
  player->flightState->indicatedAirspeed = 300 / (3.275f * 0.6818f);  // 300 mph
  ManualControls(player, 0, 0, 0, 0, 0, 0, Dt);
  EXPECT_EQ(Device->effects[2].updates, 0);  // only on the one-second tick
  IntervalTickFlags[kTickOneSecond] = 1;
  ManualControls(player, 0, 0, 0, 0, 0, 0, Dt);
  EXPECT_EQ(Device->effects[2].desc.gain, 3900);  // (300 - 150) x 0.263, truncated
  EXPECT_EQ(Device->effects[3].desc.gain, 3900);
  player->flightState->indicatedAirspeed = 1000;
  ManualControls(player, 0, 0, 0, 0, 0, 0, Dt);
  EXPECT_EQ(Device->effects[2].desc.gain, 10000);

  // Under the autopilot the springs follow the computer pilot's stick.
  AutopilotFlag = 1;
  PilotController* brain = GiveBrain(player);
  brain->wantedRoll = 100;
  brain->wantedPitch = -50;
  IntervalTickFlags[kTickEighthSecond] = 1;
  ApplyControlInputs(player, Dt);
  const ForceTypeParams& x = Device->effects[2].desc.params;
  EXPECT_EQ(x.offset, 3800);
  EXPECT_EQ(x.coefficient, 7000);
  EXPECT_EQ(x.saturation, 7000);
  EXPECT_EQ(x.deadband, 500);
  EXPECT_EQ(Device->effects[3].desc.params.offset, -1900);

  // The stall effect stops when the player's buffet channel ends.
  ASSERT_EQ(TheForceEffects->StartSlot(Device, FFSlotStall), 1);
  ASSERT_TRUE(Device->effects[4].playing);
  StartBuffet(player, 0.01f, 0.001f, 4, 1);
  BuffetTick(player, 0.02f);
  EXPECT_FALSE(Device->effects[4].playing);
}

TEST_F(ControlsTest, WheelBrakes) {
  AircraftEntity* a = Make("P51");
  FlightState* f = a->flightState;
  float left = 0, right = 0;
  // Nose up: pressures build at 33.33 %/s, the rudder moving them apart.
  a->pitch = 0.2f;
  f->leftBrakeOn = f->rightBrakeOn = 1;
  ComputeWheelBrakes(a, 1.0f, &left, &right, 0);
  EXPECT_FLOAT_EQ(f->leftBrakePressure, 33.33f);
  EXPECT_NEAR(left, 0.254059f, 1e-6f);  // 0.006125 + 0.3333 x (0.75 - 0.006125) = 0.006125 + 0.247934
  ComputeWheelBrakes(a, 1.0f, &left, &right, 0.2f);  // e = -5
  EXPECT_FLOAT_EQ(f->leftBrakePressure, 33.33f + 28.33f);
  EXPECT_FLOAT_EQ(f->rightBrakePressure, 33.33f + 38.33f);
  ComputeWheelBrakes(a, 2.0f, &left, &right, 0.2f);
  EXPECT_FLOAT_EQ(f->leftBrakePressure, 95.0f);  // capped at 100 + e
  EXPECT_FLOAT_EQ(f->rightBrakePressure, 100.0f);
  f->rightBrakeOn = 0;
  ComputeWheelBrakes(a, 0.1f, &left, &right, 0);
  EXPECT_EQ(f->rightBrakePressure, 0.0f);
  EXPECT_FLOAT_EQ(right, 0.006125f);
  EXPECT_NEAR(f->leftBrakePressure, 95.0f + 3.333f, 1e-3f);
  // Nose level and not rising: applied brakes release at 55.55 %/s.
  a->pitch = 0;
  f->pitchRate = 0;
  f->rightBrakeOn = 1;
  f->rightBrakePressure = 50;
  ComputeWheelBrakes(a, 0.5f, &left, &right, 0);
  EXPECT_NEAR(f->leftBrakePressure, 95.0f + 3.333f - 27.775f, 1e-3f);
  EXPECT_FLOAT_EQ(f->rightBrakePressure, 50.0f - 27.775f);
  ComputeWheelBrakes(a, 5.0f, &left, &right, 0);
  EXPECT_EQ(f->leftBrakePressure, 0.0f);
  EXPECT_FLOAT_EQ(left, 0.006125f);
}

}  // namespace
