// Every aircraft type of the generated game folder sets up a whole flight
// model, every lookup gives finite values across its envelope, and the
// airborne model flies them: trimmed level flight holds, a full pull
// stalls, idle throttle glides down. Headless, fixed step, no input but
// the scripted stick.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/resources/resource_manager.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/extra_terms.h"
#include "flight/model/fuel.h"
#include "flight/model/lookups.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;
using flight_test::Reports;

class SampleDataTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    SetEntityDataOpener(nullptr);  // the tables come from the archives
    std::string root = "C:" + std::string(VARNHOLD_GAME_DIR) + "\\*.sqi";
    for (char& c : root)
      if (c == '/') c = '\\';
    ASSERT_EQ(MountResources(root.c_str()), 1);
  }
  void TearDown() override {
    UnmountAllResources();
    FlightTest::TearDown();
  }
  // Names of the aircraft rows of VRNEntData.csv.
  std::vector<std::string> AircraftRows() {
    int32_t size = 0;
    void* data = LoadResource("VRNEntData.csv", &size, nullptr, 0);
    EXPECT_NE(data, nullptr);
    if (!data) return {};
    std::istringstream in(std::string(static_cast<char*>(data), static_cast<size_t>(size)));
    FreeBlock(data);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Type,", 0) != 0) continue;
      std::string name = line.substr(5, line.find(',', 5) - 5);
      int32_t category = 0, subtype = 0;
      if (LookupTypeCode(name.c_str(), &category, &subtype) && category == CategoryAircraft) names.push_back(name);
    }
    return names;
  }
};

TEST_F(SampleDataTest, EveryAircraftTypeInitialisesWithoutAMissingKey) {
  std::vector<std::string> names = AircraftRows();
  ASSERT_GE(names.size(), 9u);
  Settings.FlightModelLevel = 5;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    AircraftEntity* a = Make(name.c_str(), EntityFlagPlayer);
    ASSERT_NE(a->type, nullptr);
    ASSERT_NE(a->aeroModel, nullptr);
    EXPECT_TRUE(Reports.empty()) << Reports.front();
    // Every lookup stays finite over the envelope the tables cover and
    // beyond it.
    FlightState* f = a->flightState;
    f->indicatedAirspeed = 150;
    a->elevator = -20;
    for (float alpha = -30; alpha <= 95; alpha += 2.5f)
      for (float beta = -70; beta <= 70; beta += 17.5f) {
        f->alpha = alpha;
        f->beta = beta;
        TailAlpha = alpha;
        TailBeta = beta;
        float values[] = {LookupLiftWithElevator(a), LookupPitchMomentWithElevator(a), LookupFlapDrag(a, 40),
                          LookupFlapLift(a, 20),      LookupRollFromSideslip(a),        LookupRollFromAileron(a),
                          LookupRollFromRudder(a),    LookupYawFromSideslip(a),         LookupYawFromAileron(a),
                          LookupYawFromRudder(a),     ComputeCX(a),                     ComputeCMZeroElevator(a)};
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << alpha << " " << beta;
        RateDerivatives d{};
        LookupRateDerivatives(a, &d);
        ASSERT_TRUE(std::isfinite(d.clp) && std::isfinite(d.cmq)) << alpha;
        float roll = 0, yaw = 0;
        ApplyDepartureMoments(a, &roll, &yaw);
        ASSERT_TRUE(std::isfinite(roll) && std::isfinite(yaw)) << alpha;
      }
    // The engine curves come from the type.
    EXPECT_GT(LookupCurve(a, 1.5f, 1), 0.0f);
    EXPECT_GT(LookupCurve(a, 5000, 2), 0.0f);
  }
}

// Flight scenarios: the player's aircraft flown through the airborne model
// at a fixed sub-step with a scripted stick.
constexpr float Step = 1.0f / 30.0f;
constexpr float FeetPerUnit = 3.275f;
constexpr float UnitsPerMph = 1.0f / (0.6818f * FeetPerUnit);

std::vector<std::string> Prints;
SimEntity* MainSubject = nullptr;

class SampleFlightTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    FlightModelHooks = {};
    FlightModelHooks.printAt = [](const char* text, int32_t, int32_t, uint32_t) { Prints.emplace_back(text); };
    Prints.clear();
    EntityHooks = {};
    EntityHooks.mainViewSubject = [] { return MainSubject; };
    FrameStep = Step;
    TimeFactor = 1;
    Settings.Width = 640;
  }
  void TearDown() override {
    FlightModelHooks = {};
    EntityHooks = {};
    MainSubject = nullptr;
    SampleDataTest::TearDown();
  }

  AircraftEntity* Player(const char* name) {
    AircraftEntity* a = Make(name, EntityFlagPlayer);
    if (a && a->aeroModel) {
      a->controller = &pilot;
      a->motionModel = MotionAirborne;
      MainSubject = a;
    }
    return a;
  }

  // Wings level, heading north at `mph` and `feet`, at the angle of attack
  // whose lift carries the weight, the stick held at `stick` (pull
  // positive) and the throttle lever at `axis` (-256 full power .. 255
  // idle) with the engines turning and the elevator where the stick and
  // the air load hold it.
  void StartLevel(AircraftEntity* a, float mph, float feet, int32_t axis, int32_t stick = 0) {
    FlightState* f = a->flightState;
    a->speed = mph * UnitsPerMph;
    a->position[0] = a->position[2] = 0;
    a->position[1] = feet / FeetPerUnit;
    a->velocity[0] = a->velocity[1] = 0;
    a->velocity[2] = a->speed;
    a->yaw = a->roll = 0;
    f->beta = 0;
    f->rollRate = f->pitchRate = f->yawRate = 0;
    f->slipstreamSpeed = 0;
    a->aileron = a->rudder = a->elevator = 0;
    a->flapAngle = a->slatAngle = 0;
    a->throttle = ThrottleTarget(axis);
    GetJoystickState() = {};
    GetJoystickState().throttle = axis;
    GetJoystickState().y = stick;
    ComputeAtmosphere(a->speed * FeetPerUnit, feet);
    f->indicatedAirspeed = a->speed * std::sqrt(AirDensity / 0.002377f);
    const float weight = a->aeroModel->mass * 32.17f;
    const float qS = DynamicPressure * a->aeroModel->wingArea;
    float lo = -5, hi = 15;
    for (int i = 0; i < 40; ++i) {
      f->alpha = 0.5f * (lo + hi);
      (LookupLiftWithElevator(a) * qS + weight < 0 ? hi : lo) = f->alpha;
    }
    a->pitch = f->alpha * 0.0174533f;
    ResetAttitudeQuaternion(a);
    // The player's elevator settles where the air load balances the stick.
    const float target = -0.098039f * static_cast<float>(StickResponse(stick));
    a->elevator = target / (1 + 0.8f * DynamicPressure * 0.0174533f);
    for (int i = 0; i < a->engineCount; ++i) {
      a->engines[i].running = 1;
      a->engines[i].rpm = a->engineKind == 2 ? a->throttle * 8740 : (a->aeroModel->maxRPM - 800) * a->throttle + 800;
    }
  }

  void Fly(AircraftEntity* a, float seconds) {
    for (int n = static_cast<int>(seconds / Step + 0.5f); n > 0; --n) MotionAirborne(a, Step);
  }

  // Trims as a pilot does before letting go: the stick that holds the
  // height and the throttle that holds the speed over 10 s, each found by
  // bisection, three rounds in turn.
  void Trim(AircraftEntity* a, float mph, float feet, int32_t* axis, int32_t* stick) {
    *axis = 0;
    *stick = 0;
    for (int round = 0; round < 3; ++round) {
      int32_t lo = -256, hi = 256;  // push .. pull
      while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        StartLevel(a, mph, feet, *axis, mid);
        Fly(a, 10);
        (a->position[1] * FeetPerUnit > feet ? hi : lo) = mid;
      }
      *stick = lo;
      lo = -256;
      hi = 255;  // full power .. idle
      while (hi - lo > 1) {
        int32_t mid = (lo + hi) / 2;
        StartLevel(a, mph, feet, mid, *stick);
        Fly(a, 10);
        (a->speed > mph * UnitsPerMph ? lo : hi) = mid;
      }
      *axis = lo;
    }
  }

  bool Finite(const AircraftEntity* a) {
    const FlightState* f = a->flightState;
    for (float v : {a->position[0], a->position[1], a->position[2], a->velocity[0], a->velocity[1], a->velocity[2],
                    a->speed, a->yaw, a->pitch, a->roll, f->alpha, f->beta, f->rollRate, f->pitchRate, f->yawRate,
                    a->loadFactor, a->engines[0].thrust})
      if (!std::isfinite(v)) return false;
    return true;
  }

  PilotController pilot;
};

TEST_F(SampleFlightTest, TrimmedLevelFlightHoldsHeightAndSpeed) {
  for (const char* name : {"P51", "ME262"}) {
    SCOPED_TRACE(name);
    AircraftEntity* a = Player(name);
    ASSERT_NE(a->aeroModel, nullptr);
    int32_t axis = 0, stick = 0;
    Trim(a, 250, 10000, &axis, &stick);
    EXPECT_GT(axis, -256) << "not enough power for 250 mph";
    StartLevel(a, 250, 10000, axis, stick);
    float lowest = 1e9f, highest = -1e9f, slowest = 1e9f, fastest = -1e9f;
    for (int n = 0; n < 60 * 30; ++n) {
      MotionAirborne(a, Step);
      ASSERT_TRUE(Finite(a)) << n;
      lowest = std::min(lowest, a->position[1] * FeetPerUnit);
      highest = std::max(highest, a->position[1] * FeetPerUnit);
      slowest = std::min(slowest, a->speed / UnitsPerMph);
      fastest = std::max(fastest, a->speed / UnitsPerMph);
    }
    EXPECT_GT(lowest, 10000 - 300.0f);
    EXPECT_LT(highest, 10000 + 300.0f);
    EXPECT_GT(slowest, 250 - 15.0f);
    EXPECT_LT(fastest, 250 + 15.0f);
    EXPECT_TRUE(Prints.empty());
  }
}

TEST_F(SampleFlightTest, FullPullStallsWithTheWarning) {
  AircraftEntity* a = Player("P51");
  ASSERT_NE(a->aeroModel, nullptr);
  StartLevel(a, 250, 10000, 0);
  GetJoystickState().y = 256;
  float highest = 0;
  // The full elevator holds 11 to 14 degrees while the fighter loops up
  // from 250 mph; the stall comes as the speed bleeds off near the top, about
  // 10 s in for the P-51 at its table weight. 15 s leave room for that.
  for (int n = 0; n < 15 * 30 && Prints.empty(); ++n) {
    MotionAirborne(a, Step);
    ASSERT_TRUE(Finite(a)) << n;
    highest = std::max(highest, a->flightState->alpha);
  }
  EXPECT_GT(highest, 15.5f);
  ASSERT_FALSE(Prints.empty());
  EXPECT_EQ(Prints[0], "STALL");
  EXPECT_TRUE(a->buffet->active[1]);
}

TEST_F(SampleFlightTest, IdleThrottleDescends) {
  AircraftEntity* a = Player("P51");
  ASSERT_NE(a->aeroModel, nullptr);
  StartLevel(a, 250, 10000, 255);
  Fly(a, 60);
  ASSERT_TRUE(Finite(a));
  EXPECT_LT(a->position[1] * FeetPerUnit, 10000 - 1000.0f);
  EXPECT_LT(a->engines[0].rpm, 900.0f);
  EXPECT_EQ(a->engines[0].thrust, 0.0f);
}

TEST_F(SampleFlightTest, EveryTypeFliesAMinuteWithoutNaN) {
  std::vector<std::string> names = AircraftRows();
  ASSERT_GE(names.size(), 9u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    AircraftEntity* a = Player(name.c_str());
    ASSERT_NE(a->aeroModel, nullptr);
    // The flying bomb is flown at its cruise; the rest at 200 mph.
    const float mph = name == "V1" ? 350.0f : 200.0f;
    int32_t axis = 0, stick = 0;
    Trim(a, mph, 8000, &axis, &stick);
    StartLevel(a, mph, 8000, axis, stick);
    for (int n = 0; n < 60 * 30; ++n) {
      MotionAirborne(a, Step);
      ASSERT_TRUE(Finite(a)) << n;
    }
    EXPECT_NEAR(a->position[1] * FeetPerUnit, 8000.0f, 500.0f);
    EXPECT_NEAR(a->speed / UnitsPerMph, mph, 25.0f);
  }
}

// The published performance of a flyable type, as the performance table
// of the data folder cites it: top speed at sea level and at a height, the
// initial climb rate at the best-climb speed and the clean, power-off stall
// speed.
struct Published {
  std::string name;
  float seaLevelMph = 0, topMph = 0, topFeet = 0, climbFpm = 0, stallMph = 0, climbMph = 0;
};

std::vector<Published> PublishedFigures() {
  std::ifstream in(std::string(VARNHOLD_DATA_DIR) + "/tables/performance.txt");
  std::vector<Published> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    Published p;
    if (row >> p.name >> p.seaLevelMph >> p.topMph >> p.topFeet >> p.climbFpm >> p.stallMph >> p.climbMph)
      out.push_back(p);
  }
  return out;
}

// Sustained flight as a pilot flies it, through the stick alone: the
// wings held level, and either the speed (a climb at full power) or the
// height (a level run, a slow deceleration) held by the elevator.
class PerformanceTest : public SampleFlightTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, int>> {
 protected:
  void SetUp() override {
    SampleFlightTest::SetUp();
    Settings.FlightModelLevel = std::get<1>(GetParam());
  }
  float Mph(const AircraftEntity* a) { return a->speed / UnitsPerMph; }
  float Feet(const AircraftEntity* a) { return a->position[1] * FeetPerUnit; }
  // One step with the stick at `pull` (clamped) and the ailerons holding
  // the wings level.
  void Step(AircraftEntity* a, float pull) {
    const float roll = std::remainder(a->roll, 6.2831853f) * 57.29578f;
    GetJoystickState().x = static_cast<int32_t>(std::clamp(-8.0f * roll - 40.0f * a->flightState->rollRate, -256.0f, 256.0f));
    GetJoystickState().y = static_cast<int32_t>(std::clamp(pull, -256.0f, 256.0f));
    MotionAirborne(a, FlightStep);
  }
  // The stick that flies the nose to `pitchDeg`, the pitch rate damped.
  float PitchTo(const AircraftEntity* a, float pitchDeg) {
    const float pitch = std::remainder(a->pitch, 6.2831853f) * 57.29578f;
    return 12.0f * (pitchDeg - pitch) - 6.0f * a->flightState->pitchRate * 57.29578f;
  }
  // Climb at full power holding `mph` with the elevator: climb rate in
  // ft/min over a minute after a quarter of a minute to settle.
  float SustainedClimb(AircraftEntity* a, float mph) {
    StartLevel(a, mph, 1000, -256);
    float attitude = a->pitch * 57.29578f, before = 0, last = Mph(a);
    for (int n = 0; n < 75 * 30; ++n) {
      const float error = Mph(a) - mph, rate = (Mph(a) - last) * 30;
      last = Mph(a);
      attitude = std::clamp(attitude + 0.001f * error, -10.0f, 40.0f);
      Step(a, PitchTo(a, attitude + 1.0f * error + 3.0f * rate));
      if (n == 15 * 30) before = Feet(a);
    }
    EXPECT_NEAR(Mph(a), mph, 10.0f) << "the climb speed was not held";
    return Feet(a) - before;
  }
  // Holds `feet` with the elevator, `axis` on the throttle, for `seconds`;
  // `stop` ends the run early.
  template <typename Stop>
  void HoldHeight(AircraftEntity* a, float feet, float seconds, Stop stop, float stiffness = 1) {
    float attitude = a->pitch * 57.29578f;
    for (int n = 0; n < static_cast<int>(seconds * 30); ++n) {
      const float error = feet - Feet(a), climb = a->velocity[1] * FeetPerUnit;
      attitude = std::clamp(attitude + 0.0002f * stiffness * error, -10.0f, 30.0f);
      Step(a, PitchTo(a, attitude + stiffness * (0.01f * error - 0.1f * climb)));
      if (stop()) return;
    }
  }
  // Level run at full power from the published top speed: the speed the
  // aircraft holds after a minute at that height.
  float LevelTopSpeed(AircraftEntity* a, float mph, float feet) {
    StartLevel(a, mph, feet, -256);
    HoldHeight(a, feet, 60, [] { return false; }, 2);
    EXPECT_NEAR(Feet(a), feet, 500.0f) << "the height was not held";
    return Mph(a);
  }
  // Engines stopped, the height held while the speed bleeds off: the speed
  // at which the aircraft can no longer hold it.
  float PowerOffStall(AircraftEntity* a, float startMph) {
    StartLevel(a, startMph, 3000, 255);
    for (int e = 0; e < a->engineCount; ++e) a->engines[e].running = 0, a->engines[e].rpm = 0;
    Prints.clear();
    float stall = 0;
    HoldHeight(a, 3000, 90, [&] {
      if (Feet(a) < 3000 - 150) stall = Mph(a);
      return stall > 0;
    }, 5);
    return stall;
  }
  static constexpr float FlightStep = 1.0f / 30.0f;
};

TEST_P(PerformanceTest, SustainedFiguresWithinTenPercentOfThePublished) {
  const char* name = std::get<0>(GetParam());
  Published want;
  for (const Published& p : PublishedFigures())
    if (p.name == name) want = p;
  ASSERT_EQ(want.name, name) << "no published figures in the aircraft table";
  AircraftEntity* a = Player(name);
  ASSERT_NE(a->aeroModel, nullptr);
  const float climb = SustainedClimb(a, want.climbMph);
  const float seaLevel = LevelTopSpeed(a, want.seaLevelMph, 1000);
  const float top = LevelTopSpeed(a, want.topMph, want.topFeet);
  const float stall = PowerOffStall(a, want.stallMph * 1.5f);
  std::printf("%-9s level %d: climb %5.0f ft/min at %3.0f mph, %5.1f mph at 1000 ft, %5.1f mph at %5.0f ft, "
              "stall %5.1f mph\n",
              name, Settings.FlightModelLevel, climb, want.climbMph, seaLevel, top, want.topFeet, stall);
  // The figures are for the loaded aircraft, its tanks full, as it flies
  // above level 3. At level 3 and below it flies without its fuel and may
  // climb better by the weight it sheds.
  float fuel = 0;
  for (float t : a->fuelTank) fuel += t;
  const float dry = a->aeroModel->mass, loaded = dry + FuelSlugsPerGallon * fuel;
  const float lighter = Settings.FlightModelLevel > 3 ? 1.0f : loaded / dry;
  EXPECT_GE(climb, 0.9f * want.climbFpm) << "sustained climb";
  EXPECT_LE(climb, 1.1f * want.climbFpm * lighter) << "sustained climb";
  EXPECT_NEAR(seaLevel, want.seaLevelMph, 0.1f * want.seaLevelMph) << "top speed near sea level";
  EXPECT_NEAR(top, want.topMph, 0.1f * want.topMph) << "top speed at " << want.topFeet << " ft";
  // Lift holds the weight at the stall, so the stall speed goes with the
  // square root of the weight: the lighter aircraft stalls slower.
  const float stallWant = want.stallMph / std::sqrt(lighter);
  EXPECT_NEAR(stall, stallWant, 0.1f * stallWant) << "stall speed";
}

INSTANTIATE_TEST_SUITE_P(FlyableTypes, PerformanceTest,
                         ::testing::Combine(::testing::Values("P51", "P47", "P38", "SPITFIRE", "BF109", "FW190", "ME262"),
                                            ::testing::Values(3, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                           return std::string(std::get<0>(info.param)) + "_Level" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
