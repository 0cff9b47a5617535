// The ground slide and the search for the moment of contact.
#include <cmath>

#include "flight/ground/slide.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;

class Slide : public GroundTest {
 protected:
  // An aircraft lying on level ground with its gear up.
  AircraftEntity* Lying(float roll = 0) {
    AircraftEntity* a = Make("P51");
    for (float& g : a->gearRetraction) g = 100;
    a->gearLever = 0;
    SetAttitude(a, 0, 0, roll);
    a->position[1] = 0.85f * AircraftShapeRowOf(a->Subtype())[ShapeFuselageHalfY];
    return a;
  }
};

TEST_F(Slide, SpeedDecaysByFortyFivePercentPowerOfTime) {
  AircraftEntity* a = Lying();
  a->velocity[2] = 20;
  a->speed = 20;
  for (int i = 0; i < 20; ++i) MotionGroundSlide(a, 0.05f);
  EXPECT_NEAR(a->velocity[2], 20 * 0.45f, 0.01f);
  EXPECT_EQ(a->grounded, 1);
  EXPECT_EQ(a->onWheels, 0);
  for (int i = 0; i < 20; ++i) MotionGroundSlide(a, 0.05f);
  EXPECT_NEAR(a->velocity[2], 20 * 0.45f * 0.45f, 0.01f);
}

TEST_F(Slide, AnInvertedBodyRestsThreeDegreesNoseDownOfTheSlope) {
  // Settled a little into the ground, the body comes to rest inside a dead
  // band of 4 degrees around its wanted pitch: from 12 degrees above and
  // below, the two rests lie either side of level upright and either side
  // of 3 degrees nose-down on its back.
  struct Case {
    float roll, wanted;
  } cases[] = {{0, 0}, {3.14159f, -0.05235f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    float rest[2];
    for (int k = 0; k < 2; ++k) {
      AircraftEntity* a = Lying(c.roll);
      SetAttitude(a, 0, k ? -0.21f : 0.21f, c.roll);
      a->position[1] -= 0.1f;
      for (int i = 0; i < 400; ++i) MotionGroundSlide(a, 0.05f);
      rest[k] = a->pitch;
      EXPECT_NEAR(a->flightState->pitchRate, 0, 1e-3f);
      EXPECT_NEAR(a->pitch, c.wanted, 0.0698f);
      UnregisterEntity(a, 1, 1);
    }
    EXPECT_NEAR(0.5f * (rest[0] + rest[1]), c.wanted, 0.009f);
  }
}

TEST_F(Slide, ContactTimeIsFoundInTenthsOfTheStep) {
  AircraftEntity* a = Lying();
  const float lowest = -AircraftShapeRowOf(a->Subtype())[ShapeFuselageY] +
                       AircraftShapeRowOf(a->Subtype())[ShapeFuselageHalfY];  // nose bottom below the centre
  a->position[1] = lowest - 0.21f;  // 0.21 into the ground after the step
  a->velocity[1] = -10;
  a->speed = 10;
  Vector3 model{}, world{};
  const float left = FindContactTime(a, 0.05f, &model, &world);
  EXPECT_NEAR(left, 0.05f - 6 * 0.005f, 1e-5f);  // touches on the sixth tenth
  EXPECT_NEAR(model.y, -lowest, 1e-4f);            // the nose, bottom
  EXPECT_GT(model.z, 0);
  // No contact anywhere in the step: -1.
  a->position[1] = 50;
  EXPECT_EQ(FindContactTime(a, 0.05f, &model, &world), -1.0f);
}

TEST_F(Slide, ABuriedBodyIsPushedOutWithFiveHundredthsToSpare) {
  AircraftEntity* a = Lying();
  a->position[1] = -3;
  Vector3 model{}, world{};
  EXPECT_EQ(FindContactTime(a, 0.05f, &model, &world), 0.0f);
  // The deepest point now stands 0.05 above the ground.
  float deepest = 1e9f;
  for (int i = 0; i < 8; ++i) {
    Vector3 w;
    RotateOutOfFrame({a->yaw, a->pitch, a->roll}, LastContact.model[i], &w);
    deepest = std::min(deepest, a->position[1] + w.y);
  }
  EXPECT_NEAR(deepest, 0.05f, 1e-4f);
}

}  // namespace
