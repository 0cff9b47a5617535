// Mid-air collisions of two aircraft: the far reject, the enemy-only rule,
// and the zones, amounts and bearings of a propeller and a wing contact.
#include <cmath>

#include "flight/ground/aircraft_collisions.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;
using ground_test::Posted;

class Collisions : public GroundTest {
 protected:
  // b crossing in front of a's right wing at right angles, 4 to the right.
  void Crossing(AircraftEntity** a, AircraftEntity** b, int sideB = 1, float z = 0) {
    *a = Make("P51", 0, 500, 0);
    *b = Make("P51", 4, 500, z, sideB);
    SetAttitude(*b, 1.5707963f, 0, 0);
  }
  std::vector<Posted> Hits() { return OfCode(Events(), EventEntityHit); }
};

TEST_F(Collisions, AircraftFarApartOnAnyAxisNeverCollide) {
  for (int axis = 0; axis < 3; ++axis) {
    AircraftEntity* a = Make("P51", 0, 500, 0);
    AircraftEntity* b = Make("P51", 0, 500, 0);
    b->position[axis] += 131;
    b->velocity[axis] = -5000;  // whatever the speed
    int32_t touched = 7;
    EXPECT_EQ(CollideAircraftPair(a, b, 1, &touched), 0);
    EXPECT_EQ(touched, 7);  // not even looked at
    b->position[axis] -= 2;  // 129 apart: close enough to be swept
    EXPECT_EQ(CollideAircraftPair(a, b, 1, &touched), 0);
    EXPECT_EQ(touched, 1);
    UnregisterEntity(a, 1, 1);
    UnregisterEntity(b, 1, 1);
  }
  EXPECT_TRUE(Hits().empty());
}

TEST_F(Collisions, APropellerStrikeDamagesBothAircraft) {
  AircraftEntity *a, *b;
  Crossing(&a, &b, 1, 2);
  a->engines[0].rpm = 3000;  // the spin makes the whole amount: neither moves
  Events();
  int32_t touched = 0;
  ASSERT_EQ(CollideAircraftPair(a, b, 0, &touched), 1);
  std::vector<Posted> hits = Hits();
  ASSERT_EQ(hits.size(), 2u);
  // a: its propeller (zone 10), amount capped at 100, from b, kind 3.
  EXPECT_EQ(static_cast<uint32_t>(hits[0].Word(0)), b->id);
  EXPECT_EQ(static_cast<uint32_t>(hits[0].Word(1)), a->id);
  EXPECT_EQ(hits[0].Word(2), 10);
  EXPECT_EQ(hits[0].Word(3), 3);
  EXPECT_FLOAT_EQ(hits[0].Float(4), 100);
  // b: its wing met 0.64 along its rear edge from the right tip: zone 1 at
  // 0.85 of the capped 70, bearing +pi/4.
  EXPECT_EQ(static_cast<uint32_t>(hits[1].Word(1)), b->id);
  EXPECT_EQ(hits[1].Word(2), 1);
  EXPECT_NEAR(hits[1].Float(4), 59.5f, 1e-3f);
  EXPECT_NEAR(hits[1].Float(8), 0.785398f, 1e-5f);
  // With the propeller already gone there is no propeller event.
  a->engines[0].accumulators[0] = 100;
  b->velocity[0] = 0;
  ASSERT_EQ(CollideAircraftPair(a, b, 0, &touched), 1);
  for (const Posted& p : Hits()) EXPECT_NE(p.Word(2), 10);
}

TEST_F(Collisions, AWingContactGivesZoneAmountBearingAndImpulses) {
  AircraftEntity *a, *b;
  Crossing(&a, &b);
  a->engines[0].accumulators[0] = 100;  // no propeller
  a->velocity[2] = 20;
  a->speed = 20;
  Events();
  int32_t touched = 0;
  ASSERT_EQ(CollideAircraftPair(a, b, 0, &touched), 1);
  std::vector<Posted> hits = Hits();
  ASSERT_EQ(hits.size(), 1u);  // b is local: it decides its own damage
  // b's fuselage side crosses a's wing plane at its tail end, x = 4 - 8.745,
  // past half of a's radius on the x <= 0 side: zone 2, bearing +pi/2.
  const float R = 5.6f * 1.65f, c = 4 - 8.745f, w = 1.25f - std::fabs(c / R);
  const float closing = 10 * 20 * FrameStep;
  EXPECT_EQ(hits[0].Word(2), 2);
  EXPECT_NEAR(hits[0].Float(4), w * closing, 1e-3f);
  EXPECT_NEAR(hits[0].Float(8), 1.570796f, 1e-5f);
  EXPECT_FLOAT_EQ(hits[0].Float(5), 0);  // no vertical closing: no roll impulse
  EXPECT_NEAR(hits[0].Float(7), (c / 1.65f) * w * -20 * FrameStep * 3690 / a->aeroModel->iyy, 1e-4f);
  // A remote b gets its own fuselage event too.
  ASSERT_EQ(CollideAircraftPair(a, b, 1, &touched), 1);
  hits = Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(static_cast<uint32_t>(hits[1].Word(1)), b->id);
  EXPECT_EQ(hits[1].Word(2), 6);  // met at its rear edge
  EXPECT_NEAR(hits[1].Float(4), 0.6f * closing, 1e-4f);
}

TEST_F(Collisions, EnemyCollisionOnlyLetsFriendsPassExceptThePlayer) {
  struct Case {
    int enemyOnly, sideB;
    bool player;
    bool collide;
  } cases[] = {{1, 1, false, false}, {1, 2, false, true}, {1, 1, true, true}, {0, 1, false, true}};
  for (const Case& c : cases) {
    Settings.EnemyCollisionOnly = c.enemyOnly;
    AircraftEntity *a, *b;
    Crossing(&a, &b, c.sideB);
    a->engines[0].rpm = 3000;
    b->engines[0].accumulators[0] = 100;
    if (c.player) a->flags |= EntityFlagPlayer;
    Events();
    CheckAircraftCollisions(a->id < b->id ? a : b);
    EXPECT_EQ(!Hits().empty(), c.collide) << c.enemyOnly << c.sideB << c.player;
    UnregisterEntity(a, 1, 1);
    UnregisterEntity(b, 1, 1);
  }
  Settings.EnemyCollisionOnly = 0;
  Settings.MidAirCollision = 0;
  AircraftEntity *a, *b;
  Crossing(&a, &b);
  a->engines[0].rpm = 3000;
  Events();
  CheckAircraftCollisions(a);
  EXPECT_TRUE(Hits().empty());
}

}  // namespace
