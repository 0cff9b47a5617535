// The per-frame ground contact: what is tested, the choice of the next
// motion model, impact damage events and the crash explosion.
#include <cmath>

#include "flight/ground/ground_contact.h"
#include "flight/ground/slide.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;
using ground_test::Posted;
using ground_test::PlaneHeight;

// Places an aircraft in a chosen pose over the test ground, then calls UpdateGroundContact and
// looks at the motion model it chose, or calls one of the contact helpers directly. This stub
// moves nothing. Tests give it to the aircraft as the starting model, so a pointer that still
// equals it shows that no ground model was chosen. Damage and explosions are read back as posted
// events, and since reading empties the queue, older events are dropped before the action under
// test.
int Airborne(SimEntity*, float) { return 0; }

class Contact : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    // Has to follow the base SetUp, which clears GroundHooks and would wipe the slot.
    GroundHooks.motionAirborne = Airborne;
  }
  // Level, gear up, its lowest airframe point `depth` into the ground.
  AircraftEntity* Belly(const char* type, float depth) {
    AircraftEntity* a = Make(type);
    for (float& g : a->gearRetraction) g = 100;
    const float* r = AircraftShapeRowOf(a->Subtype());
    // The fuselage centre offset less its half height is the belly's offset from the aircraft's
    // origin. With the ground at 0, a belly offset of -1 and a depth of 0.1, the origin goes to
    // 0.9 and the belly to -0.1.
    a->position[1] = PlaneHeight - (r[ShapeFuselageY] - r[ShapeFuselageHalfY]) - depth;
    return a;
  }
};

TEST_F(Contact, NothingIsTestedAbove1600) {
  // Ground at 1598: an aircraft at 1600 is within its contact radius and
  // stands on the ground with its wheels; at 1600.1 nothing is tested.
  ground_test::PlaneHeight = 1598;
  for (float y : {1600.0f, 1600.1f}) {
    AircraftEntity* a = Make("P51", 0, y, 0);
    a->speed = 5;
    a->velocity[2] = 5;
    a->motionModel = Airborne;
    for (float& g : a->gearRetraction) g = 0;
    UpdateGroundContact(a);
    if (y == 1600.0f) {
      EXPECT_EQ(a->motionModel, MotionOnWheels);
    } else {
      EXPECT_EQ(a->motionModel, Airborne);
    }
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Contact, AnAircraftBarelyMovingStopsDead) {
  struct Case {
    float speed, rate;
    bool stops;
  } cases[] = {{0.005f, 0.005f, true}, {0.02f, 0.005f, false}, {0.005f, 0.02f, false}};
  // The height of 500 rules out ground contact, so only the motion decides. Speed and turn rates
  // must both be small: either one at 0.02 keeps the aircraft moving, and then neither the
  // velocity nor the rates are cleared.
  for (const Case& c : cases) {
    AircraftEntity* a = Make("P51", 0, 500, 0);
    a->speed = c.speed;
    a->velocity[2] = c.speed;
    a->flightState->pitchRate = a->flightState->rollRate = a->flightState->yawRate = c.rate;
    UpdateGroundContact(a);
    EXPECT_EQ(a->velocity[2] == 0, c.stops) << c.speed << " " << c.rate;
    EXPECT_EQ(a->flightState->pitchRate == 0, c.stops) << c.speed << " " << c.rate;
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Contact, WheelsAndATailPointGoOnTheWheelsOnlyForATailWheelType) {
  // Nose-up beyond its resting attitude, the first pitch at which the
  // tail-bottom point touches together with wheels and no other airframe
  // point does.
  for (const char* type : {"P51", "P38"}) {
    SCOPED_TRACE(type);
    AircraftEntity* a = Make(type);
    StandOnWheels(a);
    // Sinking it 0.05 below its resting height presses the wheels in from the start. The height is
    // then held while the pitch grows, so the tail comes down to the ground.
    const float y = a->position[1] - 0.05f;
    bool found = false;
    for (float pitch = 0; pitch < 0.8f && !found; pitch += 0.005f) {
      SetAttitude(a, 0, pitch, 0);
      a->position[1] = y;
      ContactPoints pts;
      int wheels = 0;
      const int airframe = ContactsHere(a, &pts, &wheels);
      // The pitch is applied only inside the loop body, so the aircraft leaves the loop in the
      // very attitude that matched.
      found = airframe == 1 && pts.flags[6] && wheels > 0;
    }
    ASSERT_TRUE(found);
    a->speed = 3;
    a->velocity[2] = 3;
    a->motionModel = Airborne;
    UpdateGroundContact(a);
    // The same contact, wheels plus the tail bottom, gives different models: the P51 carries on
    // rolling, the P38 slides.
    EXPECT_EQ(a->motionModel, std::string(type) == "P51" ? MotionOnWheels : MotionGroundSlide);
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Contact, BelowSevenAndAHalfItSlidesAboveItBounces) {
  // 7.5 itself already belongs to the bounce.
  for (float v : {7.4f, 7.5f}) {
    AircraftEntity* a = Belly("P51", 0.1f);
    a->velocity[2] = v;
    a->speed = v;
    a->motionModel = Airborne;
    UpdateGroundContact(a);
    if (v < 7.5f) {
      EXPECT_EQ(a->motionModel, MotionGroundSlide);
    } else {
      // The bounce: the contact search ran and the impulse lifted it.
      EXPECT_NE(a->motionModel, MotionGroundSlide);
      EXPECT_GE(a->velocity[1], 0);
    }
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Contact, AV1TouchingTheGroundExplodesAndIsRemoved) {
  AircraftEntity* v1 = Belly("V1", 0.1f);
  v1->velocity[2] = 150;
  v1->speed = 150;
  Events();
  UpdateGroundContact(v1);
  // Read once into a list, because a second call to Events would find the queue empty and miss the
  // removal.
  std::vector<Posted> all = Events();
  ASSERT_EQ(OfCode(all, EventExplosion).size(), 1u);
  EXPECT_FLOAT_EQ(OfCode(all, EventExplosion)[0].Float(2), 1870.0f);
  EXPECT_EQ(OfCode(all, EventEntityRemoved).size(), 1u);
}

TEST_F(Contact, ImpactDamageZonesAndTheCrashExplosionOnce) {
  AircraftEntity* a = Make("P51", 0, 100, 0);
  // The left wing's state changes the zone of one and the same point: x -5 gives zone 2 at bearing
  // +pi/2 on a whole wing, but zone 1 at +pi/4 once its damage is 80. Bearings are positive to the
  // left, 0 ahead and pi behind.
  struct Case {
    Vector3 p;
    float leftWing;
    int zone;
    float bearing;
  } cases[] = {
      {{-5, 0, 0}, 0, 2, 1.570796f},   {{-5, 0, 0}, 80, 1, 0.785398f}, {{5, 0, 0}, 0, 4, -1.570796f},
      {{0, 0, 4}, 0, 5, 0},            {{0, 0, -4}, 0, 6, 3.1415925f},
      {{1, -1, 1}, 0, 5, 0},  // under the centre: counted to the front fuselage
  };
  Events();
  for (const Case& c : cases) {
    a->componentDamage[DamageLeftWing] = c.leftWing;
    ApplyGroundImpactDamage(a, c.p, 3);
    std::vector<Posted> hits = OfCode(Events(), EventEntityHit);
    ASSERT_EQ(hits.size(), 1u) << c.p.x << " " << c.p.z;
    // The source is -1, where a collision with another entity carries that entity's id.
    EXPECT_EQ(hits[0].Word(0), -1);
    EXPECT_EQ(static_cast<uint32_t>(hits[0].Word(1)), a->id);
    EXPECT_EQ(hits[0].Word(2), c.zone) << c.p.x << " " << c.p.z;
    EXPECT_EQ(hits[0].Word(3), 4);
    EXPECT_FLOAT_EQ(hits[0].Float(4), 3);
    EXPECT_NEAR(hits[0].Float(8), c.bearing, 1e-5f);
  }
  a->componentDamage[DamageLeftWing] = 0;
  // A threshold crossed: 70 + 4 x 3 passes 75.
  a->componentDamage[DamageLeftWing] = 70;
  EXPECT_EQ(ApplyGroundImpactDamage(a, {-5, 0, 0}, 3), 1);
  a->componentDamage[DamageLeftWing] = 60;
  // 60 + 4 x 3 is 72, still under 75, so no threshold is reported.
  EXPECT_EQ(ApplyGroundImpactDamage(a, {-5, 0, 0}, 3), 0);
  Events();
  // Amount 6 gives no effect; 21 explodes, once.
  int effects = 0;
  // A lambda without captures cannot reach the local count but can use a static, so the static
  // pointer leads it there.
  static int* counter = nullptr;
  counter = &effects;
  WorldEventHooks.spawnImpactEffect = [](const float*, const float*, float, int) {
    ++*counter;
    return 0;
  };
  // 6 is the last amount without an effect; 6.1 further down can already produce one.
  ApplyGroundImpactDamage(a, {0, 0, 4}, 6);
  EXPECT_EQ(effects, 0);
  EXPECT_TRUE(OfCode(Events(), EventExplosion).empty());
  // The second, equal impact on the same aircraft must post no blast. The size of the first, 84,
  // is 4 x 21.
  for (int i = 0; i < 2; ++i) {
    ApplyGroundImpactDamage(a, {0, 0, 4}, 21);
    std::vector<Posted> blasts = OfCode(Events(), EventExplosion);
    ASSERT_EQ(blasts.size(), i == 0 ? 1u : 0u);
    if (i == 0) {
      EXPECT_EQ(blasts[0].Word(1), 0x5000);
      EXPECT_FLOAT_EQ(blasts[0].Float(2), 84);
    }
  }
  // 6.1 rolls for the second effect: over many draws some come out.
  effects = 0;
  // The effect is a matter of chance, so the count is held to a wide band, 6 to 39 out of 60.
  // SetUp seeds the generators, which keeps the run repeatable.
  for (int i = 0; i < 60; ++i) ApplyGroundImpactDamage(a, {0, 0, 4}, 6.1f);
  EXPECT_GT(effects, 5);
  EXPECT_LT(effects, 40);
}

TEST_F(Contact, ABrokenLegsWheelNeverTouches) {
  for (float leg : {100.0f, 99.9f}) {
    AircraftEntity* a = Make("P51");
    StandOnWheels(a);
    // Pressed 0.1 into the ground, all three wheels would touch, so a missing one can only be due
    // to its leg. The limit is exactly 100: at 99.9 the wheel still counts.
    a->position[1] -= 0.1f;
    a->componentDamage[DamageThirdGear] = leg;
    ContactPoints pts;
    int wheels = 0;
    ContactsHere(a, &pts, &wheels);
    EXPECT_EQ(pts.flags[ContactThirdWheel] != 0, leg < 100) << leg;
    EXPECT_EQ(wheels, leg < 100 ? 3 : 2) << leg;
    EXPECT_NE(pts.flags[ContactLeftWheel], 0);
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Contact, ScaleEntityVelocityScalesSpeedToo) {
  AircraftEntity* a = Make("P51", 0, 100, 0);
  a->velocity[0] = 10;
  a->velocity[2] = -20;
  a->speed = 22.36f;
  WorldEventHooks.scaleEntityVelocity(a, 0.5f);
  EXPECT_FLOAT_EQ(a->velocity[0], 5);
  EXPECT_FLOAT_EQ(a->velocity[2], -10);
  // Speed is multiplied, not worked out again from the velocity: 22.36 x 0.5 is 11.18, while the
  // root of 5² + 10² is 11.1803, too far off for this comparison.
  EXPECT_FLOAT_EQ(a->speed, 11.18f);
}

}  // namespace

namespace {

using ground_test::GroundTest;

// The strike check is called directly and picks no motion model, so the plain fixture is enough.
class PropellerStrike : public GroundTest {};

TEST_F(PropellerStrike, ANoseDownPropellerTypeStrikesAJetNever) {
  struct Case {
    const char* type;
    float pitch;
    int strikes;
  } cases[] = {{"P51", 0.24f, 0}, {"P51", -0.3f, 1}, {"ME262", -0.3f, 0}};
  for (const Case& c : cases) {
    AircraftEntity* a = Make(c.type);
    Vector3 w[3];
    GetWheelContactPoints(a, w, nullptr);
    SetAttitude(a, 0, c.pitch, 0);
    // Pitch turns a wheel point's height into y cos + z sin, and h is its negative, which puts the
    // main wheel at ground level. At -0.3 that is about -0.955 y + 0.296 z, so a wheel ahead of
    // the origin raises the aircraft.
    const float h = -w[0].y * std::cos(c.pitch) - w[0].z * std::sin(c.pitch);  // on its main wheels
    int engine = -1;
    EXPECT_EQ(CheckPropellerStrike(a, Attitude{0, 0, 0}, h, &engine), c.strikes) << c.type << " " << c.pitch;
    // The engine index becomes 0 even when nothing strikes, so only the return value tells whether
    // there was a strike.
    EXPECT_EQ(engine, 0);
    UnregisterEntity(a, 1, 1);
  }
}

}  // namespace
