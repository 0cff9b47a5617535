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
#include "flight/ground/contact_points.h"

int UpdateGroundContact(SimEntity* aircraft);
int CheckPropellerStrike(SimEntity* aircraft, const Attitude& groundAngles, float heightAboveGround,
                         int* engineIndex);
void ApplyGroundImpulse(SimEntity* aircraft, const Vector3& worldOffset, const Vector3& modelPoint,
                        const Vector3& direction, float dt, float damageScale);
int ApplyGroundImpactDamage(SimEntity* aircraft, const Vector3& modelPoint, float amount);
void CheckBridgeCollisions(SimEntity* aircraft);
void CollideWithBridge(SimEntity* aircraft, SimEntity* bridge, int shapeRow, float groundHeight);

// Fills the flight model's and the world events' slots this room serves
// (the shape rows, the ballistic hand-over, the velocity scale) and the
// airborne model slot above.
void InstallGroundServices();
