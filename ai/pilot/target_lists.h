// The target lists every brain keeps and the aiming arithmetic on them.
//
// A brain lists the friendly and enemy aircraft and ground vehicles around
// it (Brain::friendAircraft ... enemyVehicles). A scan of the entity
// registry rebuilds the lists; each entry carries this frame's aiming
// results in the shooter's own frame (x lateral, y up, z forward). Nodes
// come from the session's SimHeavyUsage pool and are freed when unlinked.
//
// The scans walk the registry's aircraft and vehicle cursors, so whoever
// runs a brain's Think saves and restores those cursors around it.
#pragma once

#include <cstdint>

#include "core/world/entity_services.h"

class SimEntity;
struct GunNode;

struct TargetNode {
  int32_t objectId;
  SimEntity* object;  // aircraft nodes: refreshed by every scan; vehicle nodes keep null
  uint32_t flags;
  float aim[3];        // aim vector in the shooter's frame
  float targetCourse;  // course of the target's velocity seen from the shooter
  float targetClimb;   // climb angle of the target's velocity in the shooter's frame
  float bearing;       // atan2(aim x, aim z) in [-pi, pi], 0 dead ahead
  float elevation;     // above the shooter's horizontal plane
  float closingSpeed;  // target's speed along the shooter's nose minus the shooter's speed
  float distance;      // metres
  TargetNode* next;
};

// TargetNode::flags.
constexpr uint32_t TargetStale = 0x04;         // not yet confirmed by the running scan
constexpr uint32_t TargetCrippledMate = 0x08;  // flight-mate with damage over 80 or doomed
constexpr uint32_t TargetSeen = 0x10;          // seen by the last scan
constexpr uint32_t TargetBearingDone = 0x20;   // bearing computed this frame
constexpr uint32_t TargetLeadDone = 0x40;      // lead computed this frame
constexpr uint32_t TargetSolutionDone = 0x80;  // gun solution computed this frame
constexpr uint32_t TargetAimedThisFrame = 0xe0;

// Objects farther than this along x or z get the far distance.
constexpr float TargetAxisCutoff = 11286.0f;
constexpr float TargetFarDistance = 99999.0f;

// Rebuilds enemyAircraft (and friendAircraft with withFriends) from every
// registered aircraft within the radius; a pilot's skill widens or narrows
// the radius (x0.95 .. x1.1).
void ScanTargets(Brain* brain, float radius, int withFriends);
// The ground-vehicle twin: enemyVehicles (and friendVehicles).
void ScanVehicles(Brain* brain, float radius, int withFriends);

// A node {id of entity, no pointer, flags 0, next}; null when the pool has no block.
TargetNode* NewTargetNode(SimEntity* entity, TargetNode* next);
// Unlinks the node from the list and frees it: 1, or 0 when it is not there.
int RemoveTargetNode(TargetNode* node, TargetNode** list);
// The node of that object id, or null.
TargetNode* FindTargetNode(TargetNode* list, int32_t objectId);
// Frees every node of the list.
void ClearTargetList(TargetNode** list);
// Clears `bits` of every node of the list.
void ClearTargetFlags(TargetNode* list, uint32_t bits);

// Aim, bearing, elevation and distance for the fixed guns (700 m/s rounds).
// 0 when the node has no aircraft or it is gone.
int LeadTarget(Brain* brain, TargetNode* node);
// Aim and distance with 750 m/s rounds added to the shooter's velocity
// (bomber defence at range); 0 when the target is gone.
int LeadTargetWithOwnSpeed(Brain* brain, TargetNode* node);
// Full solution for one gun mount at `mountOffset` (shooter's frame) firing
// at `muzzleSpeed`: aim, course, climb, closing speed, bearing and
// elevation of the intercept point, searched over at most 1 s of flight.
int GunSolution(Brain* brain, TargetNode* node, const float mountOffset[3], float muzzleSpeed);
// Aim, bearing, elevation and distance without lead; 0 when the target is gone.
int BearingToTarget(Brain* brain, TargetNode* node);
// Aim vector to where the target will be in 2 s; 0 when the target is gone.
int PursuitPoint(Brain* brain, TargetNode* node);
// Miss distance of a bomb released now. A bomb that cannot come down to the
// target's height (the shooter is below it and not climbing enough) misses
// by the far distance.
float BombMissDistance(Brain* brain, SimEntity* target);
// The first listed target inside the fixed guns' cone within range, or -1.
int32_t FirstTargetInGunCone(Brain* brain, float range, TargetNode* list);
// The first listed target inside the gun mount's cone within range, or -1
// (also without a gun).
int32_t FirstTargetInTurretCone(Brain* brain, const GunNode* gun, float range, TargetNode* list);
// BearingToTarget on every node; nodes whose target is gone are removed.
void RefreshBearings(Brain* brain, TargetNode** list);

// Angle wrapped into [-pi, pi].
float WrapPi(float angle);
