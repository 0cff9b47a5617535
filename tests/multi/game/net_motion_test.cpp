// Motion prediction: the dead-reckoning algorithms against an integrator of
// our own, the update record, the owner's send timings on a stepped clock,
// the copy's clock window, blending and snapping, and what a copy takes.
#include "multi/game/net_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/model/flight_records.h"

namespace {

// ---- The reference: the motion the algorithms stand for, integrated in
// small steps (RK4 for the attitude matrix, midpoint for the position).
struct Reference {
  double r[9];  // world to body
  double position[3];
  double v[3], a[3], w[3];
  bool body;

  void Derivative(const double m[9], double out[9]) const {
    // dR/dt = -[w x] R
    const double s[9] = {0, -w[2], w[1], w[2], 0, -w[0], -w[1], w[0], 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[3 * i + j] = -(s[3 * i] * m[j] + s[3 * i + 1] * m[3 + j] + s[3 * i + 2] * m[6 + j]);
  }
  void Step(double h, double t) {
    // Velocity at the middle of the step, in world axes.
    double vm[3];
    for (int i = 0; i < 3; ++i) vm[i] = v[i] + a[i] * (t + h / 2);
    double half[9], k1[9], k2[9], k3[9], k4[9], tmp[9];
    Derivative(r, k1);
    for (int i = 0; i < 9; ++i) tmp[i] = r[i] + h / 2 * k1[i];
    Derivative(tmp, k2);
    for (int i = 0; i < 9; ++i) tmp[i] = r[i] + h / 2 * k2[i];
    Derivative(tmp, k3);
    for (int i = 0; i < 9; ++i) tmp[i] = r[i] + h * k3[i];
    Derivative(tmp, k4);
    for (int i = 0; i < 9; ++i) half[i] = r[i] + h / 4 * (k1[i] + k2[i]);  // about R(t + h/2)
    if (body) {
      for (int i = 0; i < 3; ++i) position[i] += h * (half[i] * vm[0] + half[3 + i] * vm[1] + half[6 + i] * vm[2]);
    } else {
      for (int i = 0; i < 3; ++i) position[i] += h * vm[i];
    }
    for (int i = 0; i < 9; ++i) r[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
};

struct Case {
  int algorithm;
  float rates[3];
  float acceleration[3];
};

class Extrapolation : public ::testing::TestWithParam<Case> {};

TEST_P(Extrapolation, FollowsTheReferenceMotion) {
  const Case& c = GetParam();
  MotionSample s{};
  s.algorithm = static_cast<uint8_t>(c.algorithm);
  const float v[3] = {120.0f, 4.0f, -3.0f};
  std::memcpy(s.velocity, v, sizeof v);
  std::memcpy(s.rates, c.rates, sizeof c.rates);
  std::memcpy(s.acceleration, c.acceleration, sizeof c.acceleration);
  s.position[0] = 100;
  s.position[1] = -50;
  s.position[2] = -800;
  s.attitude[0] = 0.7f;
  s.attitude[1] = 0.2f;
  s.attitude[2] = -0.4f;
  Reference ref{};
  NetMotionRotation(s.attitude, ref.r);
  for (int i = 0; i < 3; ++i) {
    ref.position[i] = s.position[i];
    ref.v[i] = v[i];
    bool rotating = c.algorithm == 3 || c.algorithm == 4 || c.algorithm == 7 || c.algorithm == 8;
    bool accelerating = c.algorithm == 4 || c.algorithm == 5 || c.algorithm == 8 || c.algorithm == 9;
    ref.w[i] = rotating ? c.rates[i] : 0;
    ref.a[i] = accelerating ? c.acceleration[i] : 0;
  }
  ref.body = c.algorithm >= 6;
  const double dt = 2.0;
  const int steps = 20000;
  for (int k = 0; k < steps; ++k) ref.Step(dt / steps, dt * k / steps);
  ASSERT_EQ(NetMotionExtrapolate(&s, dt), 1);
  EXPECT_FLOAT_EQ(s.time, 2.0f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.position[i], ref.position[i], 1e-3) << "axis " << i;
  // The attitude: the matrix of the extracted angles is the reference's.
  double got[9];
  NetMotionRotation(s.attitude, got);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], ref.r[i], 1e-5) << "term " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Algorithms, Extrapolation,
    ::testing::Values(Case{2, {0.3f, -0.2f, 0.5f}, {2, -1, 3}}, Case{3, {0.3f, -0.2f, 0.5f}, {0, 0, 0}},
                      Case{4, {0.3f, -0.2f, 0.5f}, {2, -1, 3}}, Case{5, {0, 0, 0}, {2, -1, 3}},
                      Case{6, {0.3f, -0.2f, 0.5f}, {2, -1, 3}}, Case{7, {0.3f, -0.2f, 0.5f}, {0, 0, 0}},
                      Case{8, {0.3f, -0.2f, 0.5f}, {2, -1, 3}}, Case{8, {0, 0, 1.2f}, {0, 0, 0}},
                      Case{9, {0.3f, -0.2f, 0.5f}, {2, -1, 3}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return "Algorithm" + std::to_string(info.param.algorithm) + "_" + std::to_string(info.index);
    });

TEST(ExtrapolationEdges, NoStepNoUnknownAlgorithmNoTinyRates) {
  MotionSample s{};
  s.algorithm = 8;
  s.velocity[0] = 100;
  s.rates[2] = 1.0f;
  s.time = 3.0f;
  MotionSample before = s;
  EXPECT_EQ(NetMotionExtrapolate(&s, 0.0), 1);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << "dt 0 changes nothing, not even the time";
  for (int algorithm : {0, 10, 200}) {
    s.algorithm = static_cast<uint8_t>(algorithm);
    EXPECT_EQ(NetMotionExtrapolate(&s, 0.5), 0);
    EXPECT_EQ(s.time, 3.0f);
  }
  // Static: only the time moves.
  s = before;
  s.algorithm = 1;
  EXPECT_EQ(NetMotionExtrapolate(&s, 0.5), 1);
  EXPECT_EQ(s.position[0], 0.0);
  EXPECT_FLOAT_EQ(s.time, 3.5f);
  // Rates below 0.2 degrees per second and accelerations below 0.1 are left out.
  s = before;
  s.attitude[0] = 0.5f;
  s.rates[0] = 0.003f;
  s.rates[1] = -0.003f;
  s.rates[2] = 0.0034f;
  s.acceleration[0] = 0.09f;
  EXPECT_EQ(NetMotionExtrapolate(&s, 1.0), 1);
  EXPECT_EQ(s.attitude[0], 0.5f);
  EXPECT_EQ(s.velocity[0], 100.0f);
  EXPECT_NEAR(s.position[0], 100.0 * std::cos(0.5), 1e-4);
}

// ---- Entities on a stepped clock.

EntityType AircraftType{};
EntityType VehicleType{};

class MotionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    AircraftType.category = CategoryAircraft;
    AircraftType.subtype = 0x1000;
    VehicleType.category = CategoryVehicle;
    VehicleType.subtype = 0x3005;
    SetEntityIdBase(0);
    GameTime = 0;
    FrameStep = 0.02f;
    Settings.HiFiDR = 0;
    NetMotionInstallPolicies();
    plane.type = &AircraftType;
    plane.id = 0x00000011;
    plane.flightState = &flight;
    plane.position[0] = 100;
    plane.position[1] = 1500;
    plane.position[2] = 200;
    // Heading 0 flies along world z (the first sample axis).
    flight = FlightState{};
    flight.bodyVelocity[0] = 150;
    plane.loadFactor = 1.0f;
    plane.onWheels = 0;
    NetMotionStateInit(&state, &plane);
  }
  void TearDown() override { plane.flightState = nullptr; }

  // One frame: the world moves on, then the network step.
  int Frame() {
    plane.position[2] += flight.bodyVelocity[0] * FrameStep;
    int r = NetMotionUpdate(&state, &plane);
    GameTime += FrameStep;
    return r;
  }
  // The clock times (s) of the frames that sent, over frames until `seconds`.
  std::vector<float> Sends(float seconds) {
    std::vector<float> at;
    while (GameTime < seconds) {
      float now = GameTime;
      if (Frame() == 2) at.push_back(now);
    }
    return at;
  }

  AircraftEntity plane;
  FlightState flight{};
  NetMotionState state{};
};

TEST_F(MotionWorld, StraightAndLevelSendsByHiFiDR) {
  struct {
    int hiFi;
    float first, period;
  } rows[] = {{0, 1.0f, 1.0f}, {1, 0.5f, 0.5f}, {2, 0.12f, 0.12f}};
  for (const auto& row : rows) {
    SetUp();
    Settings.HiFiDR = row.hiFi;
    std::vector<float> at = Sends(3.05f);
    ASSERT_FALSE(at.empty()) << "HiFiDR " << row.hiFi;
    // On the first frame whose elapsed time reaches the limit (frames of
    // 20 ms; 0.1 s is passed only at 0.12 s).
    EXPECT_NEAR(at[0], row.first, 0.021f) << "HiFiDR " << row.hiFi;
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], row.period, 0.021f) << "HiFiDR " << row.hiFi;
  }
}

TEST_F(MotionWorld, TouchdownSendsTheSwitchToAlgorithmFour) {
  for (int hiFi : {0, 1}) {
    SetUp();
    Settings.HiFiDR = hiFi;
    // A send at 1 s (HiFiDR 0) or 0.5 s, then the wheels touch.
    std::vector<float> at = Sends(hiFi ? 0.53f : 1.03f);
    ASSERT_FALSE(at.empty());
    float sent = at.back();
    plane.onWheels = 1;
    at = Sends(GameTime + 0.4f);
    ASSERT_FALSE(at.empty());
    // The first frame after 0.2 s (0.25 s with HiFiDR 0) since the last send.
    EXPECT_NEAR(at[0] - sent, hiFi ? 0.22f : 0.26f, 0.011f) << "HiFiDR " << hiFi;
    EXPECT_EQ(state.current.algorithm, 4);
  }
}

TEST_F(MotionWorld, AVehicleOnItsTrackOrStandingStillNeverSends) {
  VehicleEntity tank;
  tank.type = &VehicleType;
  tank.id = 0x00000020;
  tank.position[0] = 50;
  NetMotionState s{};
  for (int hiFi : {0, 1, 2}) {
    Settings.HiFiDR = hiFi;
    GameTime = 0;
    // Standing still, then driving at a steady 10 units/s along x.
    tank.velocity[0] = 0;
    NetMotionStateInit(&s, &tank);
    for (int i = 0; i < 300; ++i, GameTime += FrameStep) EXPECT_NE(NetMotionUpdate(&s, &tank), 2);
    tank.velocity[0] = 10;
    NetMotionStateInit(&s, &tank);
    for (int i = 0; i < 300; ++i, GameTime += FrameStep) {
      tank.position[0] += 10 * FrameStep;
      EXPECT_NE(NetMotionUpdate(&s, &tank), 2) << "frame " << i;
    }
  }
}

TEST_F(MotionWorld, TheRecordGolden) {
  plane.yaw = 0.5f;
  plane.pitch = -0.25f;
  plane.roll = 1.0f;
  flight.bodyVelocity[1] = -2;
  flight.bodyVelocity[2] = 3;
  flight.aeroAccel[0] = 4;
  flight.aeroAccel[1] = 5;
  flight.aeroAccel[2] = 6;
  flight.rollRate = 0.125f;
  flight.pitchRate = 0.25f;
  flight.yawRate = 0.5f;
  plane.loadFactor = 2.0f;
  GameTime = 10.0f;
  FrameStep = 0.5f;
  MotionUpdateRecord r;
  NetMotionBuildRecord(&plane, &r, &state);
  auto hex = [](const uint8_t* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02x", p[i]);
      s += b;
    }
    return s;
  };
  EXPECT_EQ(hex(r.bytes, 76),
            "11000000"                   // id
            "0000c842" "0080bb44" "00004843"  // 100, 1500, 200
            "00001643" "000000c0" "00004040"  // body velocity 150, -2, 3
            "00008040" "0000a040" "0000c040"  // body acceleration 4, 5, 6
            "0000003f" "000080be" "0000803f"  // heading 0.5, pitch -0.25, roll 1
            "0000003f" "0000803e" "0000003e"  // r, q, p
            "00002841"                        // stamp 10.5
            "00000040"                        // load factor 2
            "08000000");                      // algorithm 8, padding
  // Unpacked: position (z, x, -y), body vectors straight, p q r in order.
  NetMotionUnpackRecord(&state, &r);
  EXPECT_EQ(state.work.position[0], 200.0);
  EXPECT_EQ(state.work.position[1], 100.0);
  EXPECT_EQ(state.work.position[2], -1500.0);
  EXPECT_EQ(state.work.velocity[1], -2.0f);
  EXPECT_EQ(state.work.rates[0], 0.125f);
  EXPECT_EQ(state.work.rates[2], 0.5f);
  EXPECT_EQ(state.lastStamp, 10.5f);
  EXPECT_EQ(state.lastEventTime, 10.0f);
  // Algorithm 4 maps world vectors: axis 1 takes z, axis 2 x, axis 3 -y.
  r.bytes[72] = 4;
  NetMotionUnpackRecord(&state, &r);
  EXPECT_EQ(state.work.velocity[0], 3.0f);
  EXPECT_EQ(state.work.velocity[1], 150.0f);
  EXPECT_EQ(state.work.velocity[2], 2.0f);
  EXPECT_EQ(state.work.acceleration[0], 6.0f);
  EXPECT_EQ(state.work.acceleration[1], 4.0f);
  EXPECT_EQ(state.work.acceleration[2], -5.0f);
}

// ---- A copy receiving updates.

class CopyWorld : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    copy.type = &AircraftType;
    copy.id = 0x02000011;  // flown by player 2
    copy.position[1] = 1500;
    NetMotionStateInit(&copyState, &copy);
    ASSERT_EQ(copyState.remote, 1);
  }
  // An update from player 2 at `stamp`, the aircraft at (x, 1500, z), flying
  // along z at 150.
  MotionUpdateRecord Update(float stamp, float x, float z) {
    AircraftEntity sender;
    sender.type = &AircraftType;
    sender.id = copy.id;
    sender.flightState = &flight;
    sender.position[0] = x;
    sender.position[1] = 1500;
    sender.position[2] = z;
    sender.loadFactor = 1.0f;
    NetMotionState scratch{};
    MotionUpdateRecord r;
    float savedTime = GameTime, savedStep = FrameStep;
    GameTime = stamp;
    FrameStep = 0;
    NetMotionBuildRecord(&sender, &r, &scratch);
    GameTime = savedTime;
    FrameStep = savedStep;
    sender.flightState = nullptr;
    return r;
  }
  void Apply(const MotionUpdateRecord& r) {
    ASSERT_EQ(NetMotionReceive(&copyState, r.bytes, 76, 2), 1);
    NetMotionApplyPending(&copyState, CategoryAircraft);
  }
  AircraftEntity copy;
  NetMotionState copyState{};
};

TEST_F(CopyWorld, TheClockWindowResetsAheadAndPullsBackASteadyLag) {
  GameTime = 5.0f;
  Apply(Update(5.0f, 0, 0));
  EXPECT_EQ(copyState.remoteClock, 5.0f) << "set from the first stamp";
  EXPECT_EQ(copyState.windowCount, 1u);
  // Stamped ahead of the clock: a new window from that stamp.
  GameTime = 5.5f;
  Apply(Update(7.0f, 0, 0));
  EXPECT_EQ(copyState.remoteClock, 7.0f);
  EXPECT_EQ(copyState.windowCount, 1u);
  // The update that reset the clock opened the window with its negative
  // lag: that window (five updates on time, then one more) corrects nothing.
  auto next = [&](float lag) {
    GameTime += 0.5f;
    copyState.remoteClock += 0.5f;  // as the frames in between move it on
    float clock = copyState.remoteClock;
    Apply(Update(clock - lag, 0, 0));
    return clock;
  };
  for (int i = 0; i < 5; ++i) {
    float clock = next(0.0f);
    EXPECT_EQ(copyState.remoteClock, clock);
  }
  EXPECT_EQ(copyState.windowCount, 0u);
  // A steady lag above 0.1 s over a window of five: the next update pulls
  // the clock back by the smallest lag seen.
  for (float lag : {0.3f, 0.25f, 0.2f, 0.3f, 0.4f}) {
    float clock = next(lag);
    EXPECT_EQ(copyState.remoteClock, clock);
  }
  EXPECT_EQ(copyState.windowCount, 5u);
  float clock = next(0.3f);
  EXPECT_NEAR(copyState.remoteClock, clock - 0.2f, 1e-4f);
  EXPECT_EQ(copyState.windowCount, 0u);
}

TEST_F(CopyWorld, FarOrLateUpdatesSnapNearOnesBlendWithoutAJump) {
  GameTime = 1.0f;
  Apply(Update(1.0f, 0, 0));
  // Shown frames move the copy along its track.
  for (int i = 0; i < 10; ++i, GameTime += FrameStep) NetMotionUpdate(&copyState, &copy);
  float shownZ = copy.position[2];
  // 10 units off the track: blended, the copy stays where it is shown.
  Apply(Update(copyState.remoteClock, 10, shownZ));
  EXPECT_NEAR(copyState.current.position[1], 0.0, 1e-3) << "no jump in the frame";
  EXPECT_GT(copyState.current.velocity[1], 0.0f);
  EXPECT_EQ(copyState.current.algorithm, 8);
  // Blending brings it onto the owner's track over one update interval.
  for (int i = 0; i < 10; ++i, GameTime += FrameStep) NetMotionUpdate(&copyState, &copy);
  EXPECT_NEAR(copy.position[0], 10.0f, 0.5f);
  // 60 units away: snapped to the new track.
  GameTime += 0.5f;
  Apply(Update(copyState.remoteClock, 70, copy.position[2]));
  EXPECT_NEAR(copyState.current.position[1], 70.0, 1e-3);
  // A lag of 1 s or more: snapped as well, even when near.
  GameTime += 0.5f;
  float clock = copyState.remoteClock;
  float z = copy.position[2];
  Apply(Update(clock - 1.5f, 75, z));
  EXPECT_NEAR(copyState.current.position[1], 75.0, 1e-3);
  EXPECT_NEAR(copyState.current.position[0], z + 150.0 * 1.5, 0.1) << "brought to the sender's present";
}

TEST_F(CopyWorld, OnlyTheOwnersFiniteUpdatesAreTakenTheLastOneWins) {
  MotionUpdateRecord r = Update(1.0f, 60, 0);
  EXPECT_EQ(NetMotionReceive(&copyState, r.bytes, 76, 1), 0) << "player 1 does not own it";
  EXPECT_EQ(NetMotionReceive(&copyState, r.bytes, 75, 2), 0);
  MotionUpdateRecord bad = r;
  float nan = std::nanf("");
  std::memcpy(bad.bytes + 8, &nan, 4);
  EXPECT_EQ(NetMotionReceive(&copyState, bad.bytes, 76, 2), 0);
  float inf = INFINITY;
  bad = r;
  std::memcpy(bad.bytes + 60, &inf, 4);
  EXPECT_EQ(NetMotionReceive(&copyState, bad.bytes, 76, 2), 0);
  EXPECT_EQ(copyState.pending, 0);
  // Another entity's id in a record kept for this one.
  MotionUpdateRecord other = r;
  other.bytes[0] = 0x12;
  EXPECT_EQ(NetMotionReceive(&copyState, other.bytes, 76, 2), 0);
  // Two in one frame: the second replaces the first.
  EXPECT_EQ(NetMotionReceive(&copyState, r.bytes, 76, 2), 1);
  MotionUpdateRecord later = Update(1.0f, 70, 0);
  EXPECT_EQ(NetMotionReceive(&copyState, later.bytes, 76, 2), 1);
  GameTime = 1.0f;
  EXPECT_EQ(NetMotionApplyPending(&copyState, CategoryAircraft), 1);
  EXPECT_NEAR(copyState.current.position[1], 70.0, 1e-4);
  EXPECT_EQ(NetMotionApplyPending(&copyState, CategoryAircraft), 0);
  // A copy is never shown under the ground (flat at 0 here).
  copy.position[1] = -20;
  copyState.current.position[2] = 20;  // 20 below
  NetMotionUpdate(&copyState, &copy);
  EXPECT_EQ(copy.position[1], 0.0f);
}

}  // namespace
