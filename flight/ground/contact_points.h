// The contact points of an aircraft and the helpers every ground model
// shares: the eight airframe points and three wheels of its shape row
// tested against the ground plane, the ground frame along the track, the
// Euler rates from the body rates, and the explosion of a V1 that touches
// the ground. Ground contact, the wheels, the slide and the ballistic
// model all build on these.
//
// Model axes: x right, y up, z forward.
#pragma once

#include <cstdint>

#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "flight/model/attitude.h"

// Damage at which a gear leg is broken.
constexpr float GearBreakingDamage = 100.0f;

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

// Builds and tests the contact points: the number of airframe points below
// the ground, with the wheels below it in `wheelCount`.
int ComputeContactPoints(SimEntity* aircraft, const Attitude& groundAngles, ContactPoints* points,
                         float heightAboveGround, int* wheelCount);
// The ground-frame angles along the track (or the heading below speed 1)
// and a vector of `length` along the track in the ground plane.
void ComputeGroundFrame(SimEntity* aircraft, const float* normal, Vector3* along, Attitude* angles, float length);
// The same frame as the wheel and slide models read it.
void ComputeSlopeAttitude(SimEntity* aircraft, const float* normal, Attitude* angles, Vector3* along, float length);

// The left main, right main and third wheel in model space; the main
// wheels stand at the type's gear height below the centre. A wheel node
// missing from the model is reported on the status line and stood in for
// by a point from the shape row. `tailWheel` (when given) is 1 for a tail
// wheel, 0 for a nose wheel.
void GetWheelContactPoints(SimEntity* aircraft, Vector3 out[3], int32_t* tailWheel);

// The eight airframe points of a shape row, shortened by lost wing parts and
// a smashed nose; 1 when a wheel cannot touch (its wing or its leg is gone).
void AirframePoints(const AircraftEntity* aircraft, const float* row, Vector3 out[8]);
bool WheelGone(const AircraftEntity* aircraft, int wheel);
// An explosion of that kind and strength at the entity, to the local queues.
void PostExplosion(const SimEntity* entity, int32_t kind, float strength);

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
float VectorLength(const Vector3& v);
// The entity's heading, pitch and roll as an attitude.
Attitude AttitudeOf(const SimEntity* entity);
// 1 for the local player's aircraft while invulnerability is fully on.
bool PlayerInvulnerable(const SimEntity* entity);
