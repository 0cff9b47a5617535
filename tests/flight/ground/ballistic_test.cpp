// The tumbling body: air drag on the speed, gravity, and the coupling step
// that keeps the rotational energy.
#include <cmath>

#include "flight/ground/ballistic.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;

class Ballistic : public GroundTest {};

TEST_F(Ballistic, SpeedFallsByNinePercentASecondUnderGravity) {
  AircraftEntity* a = Make("P51", 0, 3000, 0);
  a->velocity[2] = 100;
  for (int i = 0; i < 20; ++i) MotionBallistic(a, 0.05f);
  EXPECT_NEAR(a->velocity[2], 100 * 0.91f, 0.01f);
  // Gravity over the second, less the drag on what it added.
  EXPECT_NEAR(a->velocity[1], -9.8f * 0.96f, 0.2f);
  EXPECT_NEAR(a->position[2], 95.4f, 0.3f);
  EXPECT_NEAR(a->speed, std::hypot(a->velocity[1], a->velocity[2]), 1e-3f);
}

TEST_F(Ballistic, ASlowBodyIsNotSlowedByTheAir) {
  AircraftEntity* a = Make("P51", 0, 3000, 0);
  a->velocity[0] = 4;
  MotionBallistic(a, 0.05f);
  EXPECT_FLOAT_EQ(a->velocity[0], 4);
  EXPECT_FLOAT_EQ(a->velocity[1], -0.49f);
}

TEST_F(Ballistic, TheCouplingStepKeepsTheRotationalEnergy) {
  AircraftEntity* a = Make("P51", 0, 3000, 0);
  FlightState* f = a->flightState;
  const AeroModel* m = a->aeroModel;
  struct Case {
    float p, q, r;
  } cases[] = {{2, 0, 0}, {1.5f, 0.7f, -0.4f}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    f->rollRate = c.p;
    f->pitchRate = c.q;
    f->yawRate = c.r;
    a->velocity[0] = a->velocity[1] = a->velocity[2] = 0;
    const float dt = 0.05f;
    const float before = 0.5f * (m->ixx * c.q * c.q + m->izz * c.p * c.p + m->iyy * c.r * c.r);
    MotionBallistic(a, dt);
    // Undo the damping of each rate; what is left is the coupled state.
    const float p = f->rollRate / std::pow(0.65f, dt), q = f->pitchRate / std::pow(0.53f, dt);
    const float r = f->yawRate / std::pow(0.53f, dt);
    ASSERT_TRUE(std::isfinite(p) && std::isfinite(q) && std::isfinite(r));
    if (std::fabs(c.r) >= 1 || c.r == 0) {
      // (|r| < 1 adds the sideslip yaw after the scale; beta is 0 here.)
      const float after = 0.5f * (m->ixx * q * q + m->izz * p * p + m->iyy * r * r);
      EXPECT_NEAR(after, before, 1e-3f * before + 1e-6f);
    }
  }
  // A pure roll decays by 0.65 a second.
  f->rollRate = 2;
  f->pitchRate = f->yawRate = 0;
  for (int i = 0; i < 20; ++i) MotionBallistic(a, 0.05f);
  EXPECT_NEAR(std::sqrt(f->rollRate * f->rollRate + f->pitchRate * f->pitchRate * m->ixx / m->izz), 2 * 0.65f, 0.05f);
}

}  // namespace
