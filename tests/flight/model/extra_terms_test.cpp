#include <cmath>

#include "flight/model/extra_terms.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::AutopilotFlag;
using flight_test::FlightTest;

// The test types: izz 2000, span 40, c3 0.0005, c9 0.0009, wing area 200,
// ixx 4000, iyy 6000, mass 300.
constexpr float RollDivisor = 2000 * 40 * 0.0005f * 2.72f;

float ShapeRow[16];
const float* TestShapeRow(int32_t) { return ShapeRow; }

class ExtraTermsTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    for (float& v : ShapeRow) v = 0;
    SetAircraftShapeRowSource(nullptr);
  }
  void TearDown() override {
    SetAircraftShapeRowSource(nullptr);
    FlightTest::TearDown();
  }
  struct Sums {
    float drag = 0, lift = 1, roll = 0, yaw = 0;
  };
  Sums Damage(AircraftEntity* a, float left, float right, float alpha = 0) {
    a->componentDamage[DamageLeftWing] = left;
    a->componentDamage[DamageRightWing] = right;
    a->flightState->alpha = alpha;
    Sums s;
    ApplyAirframeDamageToCoefficients(a, &s.drag, &s.lift, &s.roll, &s.yaw);
    return s;
  }
};

TEST_F(ExtraTermsTest, WingDamageLosesLiftAndRollsOffWhenUneven) {
  AircraftEntity* ai = Make("P51");
  Sums even = Damage(ai, 50, 50);
  EXPECT_FLOAT_EQ(even.lift, 0.75f * 0.75f);
  EXPECT_EQ(even.roll, 0.0f);
  EXPECT_EQ(even.yaw, 0.0f);

  Sums forty = Damage(ai, 40, 0);  // a computer pilot's aircraft: lift loss only
  EXPECT_FLOAT_EQ(forty.lift, 0.84f);
  EXPECT_EQ(forty.roll, 0.0f);

  Sums heavy = Damage(ai, 75, 0);
  EXPECT_FLOAT_EQ(heavy.lift, 1 - 0.5625f);
  EXPECT_NEAR(heavy.roll, 0.5625f * 3 / RollDivisor, 1e-6f);  // (fR - fL) rolls toward the damaged wing
  EXPECT_EQ(heavy.yaw, 0.0f);                                // no yaw at zero alpha

  EXPECT_LT(Damage(ai, 0, 75).roll, 0.0f);
  EXPECT_LT(Damage(ai, 10, 80).roll, 0.0f);  // more than 65 apart

  // The player gets the roll-off at any uneven damage; yaw with alpha.
  AircraftEntity* player = Make("P51", EntityFlagPlayer);
  Sums p = Damage(player, 40, 0, 10);
  const float k = std::cos(10 / 57.29578f);
  const float fL = 1 - 0.16f * k;
  const float h = (1 - fL) * 3 / RollDivisor * k * k;
  EXPECT_NEAR(p.lift, fL, 1e-6f);
  EXPECT_NEAR(p.roll, h, 1e-7f);
  EXPECT_NEAR(p.yaw, std::tan(10 / 57.29578f) * (1 + 1.57f) * h, 1e-7f);
  AutopilotFlag = 1;
  EXPECT_EQ(Damage(player, 40, 0, 10).roll, 0.0f);

  // With a shape row its contact radius scales the roll-off.
  ShapeRow[0] = 2;
  SetAircraftShapeRowSource(TestShapeRow);
  EXPECT_NEAR(Damage(ai, 75, 0).roll, 2 * 0.5625f * 3 / RollDivisor, 1e-6f);
}

TEST_F(ExtraTermsTest, SmashedNoseRollsByTheParityOfTheId) {
  AircraftEntity* a = Make("P51");
  a->componentDamage[DamageFrontFuselage] = 121;
  for (uint32_t id : {7u, 8u}) {
    a->id = id;
    Sums s = Damage(a, 0, 0);
    EXPECT_FLOAT_EQ(s.roll, id & 1 ? 0.05f : -0.05f) << id;
    EXPECT_EQ(s.drag, 0.0f);  // no shape row: no area to add
  }
  // A wing beyond 75 percent takes the nose's roll away.
  float wingOnly = Damage(a, 80, 0).roll;
  a->componentDamage[DamageFrontFuselage] = 0;
  EXPECT_EQ(Damage(a, 80, 0).roll, wingOnly);
  a->componentDamage[DamageFrontFuselage] = 120;
  EXPECT_EQ(Damage(a, 0, 0).roll, 0.0f);

  // The broken nose's area from the shape row adds drag and lift.
  a->componentDamage[DamageFrontFuselage] = 150;
  ShapeRow[10] = 0.5f;
  ShapeRow[11] = 0.4f;
  SetAircraftShapeRowSource(TestShapeRow);
  Sums s = Damage(a, 0, 0, 30);
  const float al = 30 * 0.017452f;
  const float area = 0.5f * 0.4f * 4 * 3.275f * 3.275f * std::cos(al) * 0.7f;
  EXPECT_NEAR(s.drag, -area / 200 * 0.48f * std::cos(al), 1e-6f);
  EXPECT_NEAR(s.lift, 1 - area / 200 * 0.48f * std::sin(al), 1e-6f);
}

TEST_F(ExtraTermsTest, TorqueOfTheSingleEngineFighters) {
  struct Case {
    const char* type;
    int32_t subtype;  // 0: the type's own
    float yaw, roll;
  } cases[] = {
      {"P51", 0, 0.002328f, 0.0000378f},     {"P51", SubtypeP47, 0.00312f, 0.00005f},
      {"P51", SubtypeBF109, 0.00138f, 0.000025f}, {"P51", SubtypeSPITFIRE, 0.00138f, 0.000025f},
      {"P51", SubtypeFW190, 0.00192f, 0.000025f}, {"P51", 0x1020, 0.002328f, 0.0000378f},
      {"P38", 0, 0, 0},                      {"ME262", 0, 0, 0},
      {"B17", 0, 0, 0},                      {"P51", SubtypeHE111, 0, 0},
  };
  for (const Case& c : cases) {
    AircraftEntity* a = Make(c.type);
    EntityType other{};
    if (c.subtype) {
      other = *a->type;
      other.subtype = c.subtype;
      a->type = &other;
    }
    float yaw = 1, roll = 1;
    ApplyPropellerTorque(a, &yaw, &roll);
    EXPECT_FLOAT_EQ(yaw, 1 + c.yaw) << c.type << " " << std::hex << c.subtype;
    EXPECT_FLOAT_EQ(roll, 1 - c.roll) << c.type << " " << std::hex << c.subtype;
    a->type = GetEntityType(c.type);
  }
  // With the propeller turning, the P-factor by advance ratio.
  AircraftEntity* a = Make("P51");
  a->speed = 100;
  a->engines[0].rpm = 2000;
  a->engines[0].thrust = 1000;
  DynamicPressure = 50;
  const float j = 100 * 3.275f * 60 / (2000 * 10.0f);
  float yaw = 0.5f, roll = 0;
  ApplyPropellerTorque(a, &yaw, &roll);
  EXPECT_NEAR(yaw, 0.5f + 0.002328f - j * 5000 * 0.000026865f / (50 * 40 * 0.0009f * 200), 1e-7f);
  DynamicPressure = 0;
  yaw = 0.5f;
  ApplyPropellerTorque(a, &yaw, &roll);
  EXPECT_NEAR(yaw, 0.5f + 0.002328f - j * 5000 * 0.000026865f / (40 * 0.0009f * 200 * 0.1f), 1e-6f);
}

TEST_F(ExtraTermsTest, StoresOffTheCentreTurnTheAircraft) {
  StoreNode station{};
  station.count = 2;
  station.mass = 10;
  station.hardpoint[0] = 1;  // out on the right wing
  Armament armament{};
  armament.stores = &station;
  AircraftEntity* a = Make("P51", 0, &armament);
  const float dt = 0.1f;
  const float g = dt * 32.17f * 10 * 3.275f / 1.65f;
  ApplyStoreMoments(a, dt);
  EXPECT_NEAR(a->flightState->rollRate, 2 * g / 2000, 1e-6f);
  EXPECT_NEAR(a->flightState->pitchRate, 0.0f, 1e-7f);
  EXPECT_NEAR(a->flightState->yawRate, 0.0f, 1e-7f);

  // Banked, a store ahead of the centre yaws the aircraft; below it pitches.
  a->flightState->rollRate = 0;
  station.hardpoint[0] = 0;
  station.hardpoint[2] = 2;
  station.count = 1;
  a->roll = 0.5f;
  ApplyStoreMoments(a, dt);
  EXPECT_NEAR(a->flightState->yawRate, g * 2 * std::sin(0.5f) / 6000, 1e-6f);
  EXPECT_NEAR(a->flightState->pitchRate, -g * std::cos(0.5f) * 2 / 4000, 1e-6f);
  a->armament = nullptr;

  // A broken nose pulls it down when the shape row gives its length.
  AircraftEntity* b = Make("P51");
  b->componentDamage[DamageFrontFuselage] = 130;
  ApplyStoreMoments(b, dt);
  EXPECT_EQ(b->flightState->pitchRate, 0.0f);  // no shape row
  ShapeRow[9] = 1;
  ShapeRow[12] = 2;
  SetAircraftShapeRowSource(TestShapeRow);
  ApplyStoreMoments(b, dt);
  const float n = 300 * 32.17f * 0.25f * (3.275f / 1.65f) * 2;
  EXPECT_NEAR(b->flightState->pitchRate, dt * n / (4000 * 0.737f), 1e-5f);
}

TEST_F(ExtraTermsTest, StallWingDrop) {
  AircraftEntity* a = Make("P51");  // stall offset 0.7
  FlightState* f = a->flightState;
  auto run = [&](float alpha, float beta, float p, float r, float* roll, float* yaw) {
    f->alpha = alpha;
    f->beta = beta;
    f->rollRate = p;
    f->yawRate = r;
    *roll = *yaw = 0;
    ApplyDepartureMoments(a, roll, yaw);
  };
  float roll, yaw;
  run(20, 10, 0, 0, &roll, &yaw);
  EXPECT_NEAR(roll, -0.028f * 0.635f, 1e-6f);
  EXPECT_NEAR(yaw, (-0.022f + 0.008f * 0.3f) * 2.55f, 1e-5f);
  run(20, -10, 0, 0, &roll, &yaw);
  EXPECT_NEAR(roll, 0.028f * 0.635f, 1e-6f);
  run(20, 12.5f, 0.75f, 0, &roll, &yaw);  // fade 0.5, rows 2 and 3
  const float row2 = -0.028f, row3 = -0.042f + (-0.043f + 0.042f) * 0.05f;
  EXPECT_NEAR(roll, (row2 + (row3 - row2) * 0.5f) * 0.5f * 0.635f, 1e-6f);
  // Beyond the yaw columns t reads column 0.
  run(22, 10, 0, 0, &roll, &yaw);
  EXPECT_NEAR(yaw, -0.004f * 2.55f, 1e-6f);
  EXPECT_NEAR(roll, (-0.028f + 0.01f * 0.05f) * 0.635f, 1e-5f);
  // Outside 14..42.25 degrees nothing; below the first yaw column no yaw.
  for (float alpha : {13.9f, 42.3f, 14.5f}) {
    run(alpha, 10, 0, 0, &roll, &yaw);
    EXPECT_EQ(roll, 0.0f) << alpha;
    EXPECT_EQ(yaw, 0.0f) << alpha;
  }
  // Rolling fast fades it out, except for the yaw of a departure: the roll
  // rate's yaw exceeds the yaw rate, which opposes the sideslip.
  run(20, 10, 2, 0.1f, &roll, &yaw);
  EXPECT_EQ(roll, 0.0f);
  EXPECT_EQ(yaw, 0.0f);
  run(20, 10, 2, -0.1f, &roll, &yaw);
  EXPECT_EQ(roll, 0.0f);
  EXPECT_NEAR(yaw, (-0.022f + 0.008f * 0.3f) * 2.55f, 1e-5f);
  EXPECT_FLOAT_EQ(StallOffset(SubtypeFW190), 0.5f);
  EXPECT_FLOAT_EQ(StallOffset(SubtypeB17), 2.5f);
}

}  // namespace
