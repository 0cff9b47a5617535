// Every aircraft type of the generated game folder sets up a whole flight
// model, every lookup gives finite values across its envelope, and the
// airborne model flies them: trimmed level flight holds, a full pull
// stalls, idle throttle glides down. Headless, fixed step, no input but
// the scripted stick.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/resources/resource_manager.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/extra_terms.h"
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
  for (int n = 0; n < 8 * 30 && Prints.empty(); ++n) {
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
// initial climb rate and the clean, power-off stall speed.
struct Published {
  std::string name;
  float seaLevelMph = 0, topMph = 0, topFeet = 0, climbFpm = 0, stallMph = 0;
};

std::vector<Published> PublishedFigures() {
  std::ifstream in(std::string(VARNHOLD_DATA_DIR) + "/tables/performance.txt");
  std::vector<Published> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    Published p;
    if (row >> p.name >> p.seaLevelMph >> p.topMph >> p.topFeet >> p.climbFpm >> p.stallMph) out.push_back(p);
  }
  return out;
}

class PerformanceTest : public SampleFlightTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Energy height in feet: height plus the height the speed is worth.
  float EnergyFeet(const AircraftEntity* a) {
    const float v = a->speed * FeetPerUnit;
    return a->position[1] * FeetPerUnit + v * v / (2 * 32.17f);
  }
  // Climb rate (ft/min) the aircraft's excess power gives at full throttle,
  // `mph` and `feet`: the stick trimmed to hold the height over 2 s, then
  // the gain of energy height over 3 s.
  float ExcessClimb(AircraftEntity* a, float mph, float feet) {
    int32_t lo = -256, hi = 256;
    while (hi - lo > 1) {
      int32_t mid = (lo + hi) / 2;
      StartLevel(a, mph, feet, -256, mid);
      Fly(a, 2);
      (a->position[1] * FeetPerUnit > feet ? hi : lo) = mid;
    }
    StartLevel(a, mph, feet, -256, lo);
    const float before = EnergyFeet(a);
    Fly(a, 3);
    return (EnergyFeet(a) - before) * 20.0f;
  }
  // Level top speed at full throttle: where the excess power is spent.
  float TopSpeed(AircraftEntity* a, float feet) {
    float lo = 150, hi = 750;
    for (int i = 0; i < 10; ++i) {
      const float mid = 0.5f * (lo + hi);
      (ExcessClimb(a, mid, feet) > 0 ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
  }
  // Best climb rate near sea level over the climbing speeds.
  float BestClimb(AircraftEntity* a, float stallMph, float topMph) {
    float best = -1e9f;
    for (float mph = stallMph * 1.2f; mph <= topMph * 0.75f; mph += 10) best = std::max(best, ExcessClimb(a, mph, 1000));
    return best;
  }
  // Stall speed, power off: the lowest speed at which some angle of attack
  // still carries the weight, flown for a fifth of a second from level
  // flight at that angle with the engines stopped.
  float StallSpeed(AircraftEntity* a) {
    float lo = 40, hi = 250;
    for (int i = 0; i < 10; ++i) {
      const float mid = 0.5f * (lo + hi);
      bool holds = false;
      for (float alpha = 0; alpha <= 30 && !holds; alpha += 0.5f) {
        StartLevel(a, mid, 500, 255);
        for (int e = 0; e < a->engineCount; ++e) a->engines[e].running = 0, a->engines[e].rpm = 0;
        a->flightState->alpha = alpha;
        a->pitch = alpha * 0.0174533f;
        ResetAttitudeQuaternion(a);
        Fly(a, 0.2f);
        holds = a->position[1] * FeetPerUnit >= 500;
      }
      (holds ? hi : lo) = mid;
    }
    return 0.5f * (lo + hi);
  }
};

TEST_P(PerformanceTest, FliesWithinTenPercentOfThePublishedFigures) {
  Published want;
  for (const Published& p : PublishedFigures())
    if (p.name == GetParam()) want = p;
  ASSERT_EQ(want.name, GetParam()) << "no published figures in the aircraft table";
  AircraftEntity* a = Player(GetParam());
  ASSERT_NE(a->aeroModel, nullptr);
  const float seaLevel = TopSpeed(a, 500), top = TopSpeed(a, want.topFeet);
  const float stall = StallSpeed(a), climb = BestClimb(a, want.stallMph, want.seaLevelMph);
  EXPECT_NEAR(seaLevel, want.seaLevelMph, 0.1f * want.seaLevelMph) << "top speed at sea level";
  EXPECT_NEAR(top, want.topMph, 0.1f * want.topMph) << "top speed at " << want.topFeet << " ft";
  EXPECT_NEAR(climb, want.climbFpm, 0.1f * want.climbFpm) << "climb rate";
  EXPECT_NEAR(stall, want.stallMph, 0.1f * want.stallMph) << "stall speed";
  std::printf("%-9s sea level %5.1f mph, %5.1f mph at %5.0f ft, climb %5.0f ft/min, stall %5.1f mph\n", GetParam(),
              seaLevel, top, want.topFeet, climb, stall);
}

INSTANTIATE_TEST_SUITE_P(FlyableTypes, PerformanceTest,
                         ::testing::Values("P51", "P47", "P38", "SPITFIRE", "BF109", "FW190", "ME262"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
