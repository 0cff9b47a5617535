/*
 * Moves an aircraft that lies on its airframe, and finds the moment it first touched the ground.
 * The slide advances the attitude, damps the horizontal velocity, holds the fuselage near the
 * terrain or lets it drop, and applies righting moments that turn pitch and roll toward the slope.
 * The contact search rewinds the aircraft with force-free kinematic steps and replays them,
 * testing the contact points after each. Both parts read the shared LastContact record, so its
 * flags must be used before another contact test.
 */
#include "flight/ground/slide.h"

#include <algorithm>
#include <cmath>

#include "core/text/settings.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/contact_points.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/engines.h"
#include "flight/model/flight_records.h"

namespace {

constexpr float Pi = 3.14159265f;

// A difference of angles folded into -pi/2..pi/2 by reflection.
float FoldAngle(float d) {
  // Lets an inverted aircraft count as nearly level: a difference of 3.0 rad folds to about 0.14,
  // and -3.0 to about -0.14.
  if (d > Pi / 2) return Pi - d;
  if (d < -Pi / 2) return -Pi - d;
  return d;
}

}  // namespace

int MotionGroundSlide(SimEntity* e, float dt) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState || !a->aeroModel) return 0;
  FlightState* f = a->flightState;
  const AeroModel* m = a->aeroModel;
  const float* row = AircraftShapeRowOf(a->Subtype());
  a->grounded = 1;
  a->onWheels = 0;
  SetEulerRatesFromBody(a);
  RotateAttitude(a, f->rollRate * dt, f->pitchRate * dt, f->yawRate * dt);
  a->speed = HorizontalSpeed(a);
  f->indicatedAirspeed = a->speed * std::sqrt(std::max(0.0f, FlightScratch.airDensity) / 0.002377f);
  // Raised to dt so the loss does not depend on the step length: 45% of the motion is left after
  // one second.
  const float fr = std::pow(0.45f, dt);
  float normal[3];
  const float terrain = EntityTerrainHeight(a->position, normal, a->id);
  Attitude slope;
  ComputeSlopeAttitude(a, normal, &slope, nullptr, 0.1f);
  const float cr = std::cos(a->roll), sr = std::sin(a->roll);
  const float wanted = cr < 0 ? slope.pitch - 0.05235f : slope.pitch;
  // The low wing, when it is the broken one, carries the aircraft.
  const bool onWing = (a->componentDamage[DamageLeftWing] > 95 && sr < 0) ||
                      (a->componentDamage[DamageRightWing] > 95 && sr > 0);
  float ground = terrain + 0.85f * row[ShapeFuselageHalfY];
  if (onWing) {
    ground = terrain + 0.85f * std::fabs(cr) * row[ShapeFuselageHalfY];
    if (a->Subtype() != SubtypeP38) ground += 0.85f * std::fabs(sr) * row[ShapeFuselageHalfX];
  }
  const float depth = ground - a->position[1];
  a->velocity[0] *= fr;
  a->velocity[2] *= fr;
  // In contact the vertical speed is dropped and only the fraction dt of the depth is closed per
  // step, so a deep aircraft rises gradually instead of jumping.
  if (depth >= 0) {
    a->velocity[1] = 0;
    a->position[1] += depth * dt;
  } else {
    a->velocity[1] -= 4.9f * dt;
    a->position[1] += a->velocity[1] * dt;
  }
  a->position[0] += a->velocity[0] * dt;
  a->position[2] += a->velocity[2] * dt;
  // Righting moments toward the slope.
  const float W = m->mass * 14.6f * 9.8f;
  const float arm = row[ShapeRadius] / ObjectScale;
  const float T = arm * W * std::fabs(cr) * std::fabs(std::cos(a->pitch)) * 0.25f;
  // With x to the right and z forward, ixx resists pitch and izz resists roll.
  float kq = T / m->ixx, kp = T / m->izz;
  const float dTheta = wanted - a->pitch;
  // The moment takes the sign of the remaining angle, reversed when the aircraft is on its back.
  if ((dTheta < 0 && cr > 0) || (dTheta > 0 && cr < 0)) kq = -kq;
  // Within 10 degrees of the slope and in contact, the rates are cut to a third, with a thud if
  // the pitch was still faster than 15 degrees per second.
  if (depth > 0 && std::fabs(dTheta) < 0.17453292f) {
    if (std::fabs(f->pitchRate) > 0.2618f) {
      PlayGroundSound(SoundGroundImpact, a);
      StartGroundBump(a, Settings.FFCollision);
    }
    f->pitchRate /= 3;
    f->yawRate /= 3;
  }
  const float dPhi = FoldAngle(slope.roll - a->roll);
  if ((dPhi < 0 && cr > 0) || (dPhi > 0 && cr < 0)) kp = -kp;
  if (depth > 0 && std::fabs(dPhi) < 0.17453292f) {
    if (std::fabs(f->rollRate) > 0.2618f) {
      PlayGroundSound(SoundGroundImpact, a);
      StartGroundBump(a, Settings.FFCollision);
    }
    f->rollRate /= 3;
  }
  f->rollRate *= fr;
  f->pitchRate *= fr;
  f->yawRate *= fr;
  // In contact and within 4 degrees of the target no moment is added, which keeps the aircraft
  // from rocking about its rest attitude.
  if (depth < 0 || std::fabs(dTheta) > 0.06981f) f->pitchRate += kq * dt;
  if ((depth < 0 || std::fabs(dPhi) > 0.06981f) && !onWing) f->rollRate += kp * dt;
  if (depth < 0 && std::fabs(dTheta) > 0.06981f)
    f->yawRate += W * std::fabs(sr) * std::fabs(std::cos(a->pitch)) * arm * 0.25f / m->ixx * dt;
  for (int i = 0; i < a->engineCount && i < 4; ++i) UpdateEngine(a, i, dt);
  if (TestContactPoints(a, a->position[1] - terrain) > 0)
    for (int i = 0; i < 3; ++i)
      if (LastContact.flags[ContactLeftWheel + i]) DamageAircraft(a, 14 + i, 200 * dt);
  return 0;
}

void StepKinematic(SimEntity* e, float dt, float* height, Attitude* slope) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState) return;
  FlightState* f = a->flightState;
  SetEulerRatesFromBody(a);
  for (int i = 0; i < 3; ++i) a->position[i] += a->velocity[i] * dt;
  RotateAttitude(a, f->rollRate * dt, f->pitchRate * dt, f->yawRate * dt);
  float n[3];
  const float terrain = EntityTerrainHeight(a->position, n, a->id);
  const float h = std::atan2(a->velocity[0], a->velocity[2]);
  if (slope) {
    slope->yaw = h;
    slope->pitch = -std::atan2(n[2] * std::cos(h) + n[0] * std::sin(h), n[1]);
    slope->roll = -(1.5708f - std::atan2(n[1], n[2] * std::sin(h) - n[0] * std::cos(h)));
  }
  if (height) *height = a->position[1] - terrain;
}

namespace {

// Tests the contact points at the aircraft's place (after a kinematic step
// has given the slope under it): the number touching.
int Touching(AircraftEntity* a, float height, const Attitude& slope) {
  ContactPoints pts;
  int w = 0;
  int n = ComputeContactPoints(a, slope, &pts, height, &w);
  return n + w;
}

// The first flagged point, airframe points first: its index, or -1.
int FirstFlagged() {
  for (int i = 0; i < ContactPointCount; ++i)
    if (LastContact.flags[i]) return i;
  return -1;
}

}  // namespace

// Splits dt into ten steps. With dt 0.1 and first contact after the fourth forward step, it leaves
// the aircraft there and returns 0.1 - 4 * 0.01 = 0.06. The output points are written only when
// contact is found.
float FindContactTime(SimEntity* e, float dt, Vector3* contactModel, Vector3* contactWorld) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState) return -1;
  const float s = 0.1f * dt;
  float height = 0;
  Attitude slope{};
  // The rewind (the attitude runs back with the negative step).
  for (int i = 0; i < 10; ++i) StepKinematic(a, -s, &height, &slope);
  int touching = Touching(a, height, slope);
  int k = 0;
  auto found = [&](int steps) {
    const int i = FirstFlagged();
    if (i < 0) return -1.0f;
    *contactModel = LastContact.model[i];
    *contactWorld = LastContact.world[i];
    return dt - static_cast<float>(steps) * s;
  };
  if (!touching) {
    while (k < 10 && !touching) {
      StepKinematic(a, s, &height, &slope);
      ++k;
      touching = Touching(a, height, slope);
    }
    return touching ? found(k) : -1.0f;
  }
  // Already touching after the rewind: first step until clear, then go on to the next touch. Both
  // loops share k, so the replay never exceeds the ten steps rewound.
  while (k < 10 && touching) {
    StepKinematic(a, s, &height, &slope);
    ++k;
    touching = Touching(a, height, slope);
  }
  if (touching) {
    // Still in the ground: push out along the normal past the deepest point.
    int deepest = -1;
    for (int i = 0; i < ContactPointCount; ++i)
      if (LastContact.flags[i] && (deepest < 0 || LastContact.ground[i].y < LastContact.ground[deepest].y))
        deepest = i;
    if (deepest < 0) return -1;
    float n[3];
    EntityTerrainHeight(a->position, n, a->id);
    const float depth = -LastContact.ground[deepest].y;
    // Dividing by the normal's vertical part makes the rise equal depth + 0.05; the floor of 0.01
    // bounds the push on a near-vertical slope.
    const float distance = (depth + 0.05f) / (n[1] > 0.01f ? n[1] : 0.01f);
    for (int i = 0; i < 3; ++i) a->position[i] += n[i] * distance;
    *contactModel = LastContact.model[deepest];
    *contactWorld = LastContact.world[deepest];
    return 0;
  }
  while (k < 10 && !touching) {
    StepKinematic(a, s, &height, &slope);
    ++k;
    touching = Touching(a, height, slope);
  }
  return touching ? found(k) : -1.0f;
}
