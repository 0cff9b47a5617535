// Ground contact of aircraft: after every motion step the aircraft's
// contact points (wing tips, nose, tail and the three wheels, from its
// shape row and model) are tested against the ground plane under it; the
// moment of impact is searched, an impulse applied at the contact point,
// the impact turned into damage events, and the motion model of the next
// frame chosen (on the wheels, sliding, bouncing in the air, or none for a
// wreck at rest). Bridges are tested as boxes.
//
// Model axes: x right, y up, z forward. Ground-frame angles are heading,
// pitch and roll of the ground plane along the track.
#pragma once

#include <cstdint>

#include "core/base/vector_math.h"
#include "core/world/entity.h"

constexpr int ContactPointCount = 11;  // 8 airframe points, then left, right, third wheel
constexpr int ContactLeftWheel = 8, ContactRightWheel = 9, ContactThirdWheel = 10;

// The contact points of the last test of each kind: model and world
// positions (the world ones without the height above ground), ground-frame
// heights, and flags (0 clear, 1 below the ground or wheel on open ground,
// 2 wheel inside an airfield).
struct ContactPoints {
  Vector3 model[ContactPointCount];
  Vector3 ground[ContactPointCount];
  Vector3 world[ContactPointCount];
  int32_t flags[ContactPointCount];
  float compression[3];  // wheel depth below the ground / ObjectScale, 0 for a clear wheel
  int count;  // points built: 8, or 11 with the wheels
};
extern ContactPoints LastContact;

// The wheel flags of the last frame in which an aircraft was put on its
// wheels (left, right, third).
extern int32_t WheelContactKinds[3];

int UpdateGroundContact(SimEntity* aircraft);
// Builds and tests the contact points: the number of airframe points below
// the ground, with the wheels below it in `wheelCount`.
int ComputeContactPoints(SimEntity* aircraft, const Attitude& groundAngles, ContactPoints* points,
                         float heightAboveGround, int* wheelCount);
// The ground-frame angles along the track (or the heading below speed 1)
// and a vector of `length` along the track in the ground plane.
void ComputeGroundFrame(SimEntity* aircraft, const float* normal, Vector3* along, Attitude* angles, float length);
// The same frame as the wheel and slide models read it.
void ComputeSlopeAttitude(SimEntity* aircraft, const float* normal, Attitude* angles, Vector3* along, float length);
int CheckPropellerStrike(SimEntity* aircraft, const Attitude& groundAngles, float heightAboveGround,
                         int* engineIndex);
void ApplyGroundImpulse(SimEntity* aircraft, const Vector3& worldOffset, const Vector3& modelPoint,
                        const Vector3& direction, float dt, float damageScale);
int ApplyGroundImpactDamage(SimEntity* aircraft, const Vector3& modelPoint, float amount);
void CheckBridgeCollisions(SimEntity* aircraft);
void CollideWithBridge(SimEntity* aircraft, SimEntity* bridge, int shapeRow, float groundHeight);
void ScaleEntityVelocity(SimEntity* entity, float factor);
// Number of contact points below the ground at that height (the slide
// model's test), leaving the flags in LastContact.
int TestContactPoints(SimEntity* aircraft, float heightAboveGround);

// A V1 touching the ground: its explosion (strength 1870) and its removal,
// both to the local queues.
void PostV1Explosion(SimEntity* v1);

// Shared helpers of the ground models.
int IsTailWheelType(const SimEntity* aircraft);
// Euler angle rates (heading, pitch, roll) from the body rates.
void SetEulerRatesFromBody(AircraftEntity* aircraft);
float HorizontalSpeed(const SimEntity* entity);
