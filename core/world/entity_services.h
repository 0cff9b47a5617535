// What the entity classes, the vehicle mover and the registry use of the
// subsystems built on top of the core: the terrain, the views, the world
// event queue, the network, sound, the troop drawing code and the AI.
//
// The core cannot link those subsystems (they link the core), so each
// service is a slot that its owner fills when it starts; an empty slot is a
// safe default (flat ground at height 0, no views, no events, no network).
#pragma once

#include <cstdint>

// The side of a map tile in world units: the terrain's grid and the
// placements that count tiles (bridges, structures) share it.
constexpr float TerrainTileSize = 4004.0f;

class SimEntity;
struct GunNode;
struct ModelNode;
struct RoutePoint;

// The per-type callbacks of an entity, installed by the model binding.
// Draw: pass 0 main, 1 damaged, 2 translucent.
using DrawModelFn = void (*)(SimEntity* entity, int pass);
using DamageEffectsFn = void (*)(SimEntity* entity);
using AnimateNodeFn = void (*)(SimEntity* entity, ModelNode* node);
// Returns 0 inherit, 1 skip subtree, 2 hide own meshes and subtree, 3 show;
// may hand back a function to run after the node is drawn.
using ChooseNodeFn = int (*)(void** postDraw, SimEntity* entity, ModelNode* node, int pass);

struct TargetNode;

// The AI controller of an aircraft, vehicle or group. The AI derives its
// pilot, ground and group brains from this and makes them through the
// createBrain slot; the entity code only needs what is declared here.
// Brains live in the session's SimNoFree pool and are never destroyed one
// by one (the pool goes whole), so there is no virtual destructor.
class Brain {
 public:
  virtual void Think() {}  // slot 0: once per frame
  // Slot 1: the derived class's hook; the base stores the entity.
  virtual void Attach(SimEntity* entity) { controlled = entity; }
  // The pilot's condition when this brain flies an aircraft (3 flying,
  // 2 dead, 0 bailed out), -1 for every other brain.
  virtual int PilotStatus() const { return -1; }

  SimEntity* controlled = nullptr;
  uint32_t auxFlags = 0;
  TargetNode* friendAircraft = nullptr;
  TargetNode* enemyAircraft = nullptr;
  TargetNode* friendVehicles = nullptr;
  TargetNode* enemyVehicles = nullptr;
  int32_t state = 4;
  int32_t step = 0;
  uint32_t flags = 0;
  float timer = 0;

 protected:
  Brain() = default;
  ~Brain() = default;
};

// What the flight model reads of the brain that flies an aircraft: the
// pilot's condition (3 flying, 2 dead, 0 bailed out), the activity timer
// (seconds, above 0 while the pilot is stunned) and the stick, throttle and
// rudder the pilot wants (-256..256 each) with the wanted flap setting. The
// AI's pilot brain derives from this.
class PilotController : public Brain {
 public:
  int PilotStatus() const override { return pilotStatus; }
  bool IsActive() const { return pilotStatus != 0 && pilotStatus != 2; }

  int32_t pilotStatus = 3;
  float activityTimer = 0;
  float wantedRoll = 0, wantedPitch = 0, wantedThrottle = 0, wantedRudder = 0;
  float wantedFlap = 0;
};

// What the vehicle mover reads of the brain that drives a ground vehicle:
// the five control words, the player-driven flag and the state word of the
// base (4 moving, 1 still, set by InitVehicleMotion).
class VehicleController : public Brain {
 public:
  // Clamps the gun mount's yaw and pitch to its limits and wraps them.
  virtual void ClampGunAngles(GunNode*) {}

  int32_t controls[5] = {0, 0, 0, 0, 0};  // speed, turn, gun yaw, gun pitch, fire
  int32_t playerDriven = 0;

 protected:
  VehicleController() = default;
  ~VehicleController() = default;
};

// What the player's stick reads when the player drives a vehicle: axes in
// the joystick layer's range, button 1 state.
struct DriveInput {
  int32_t x, y, throttle, rudder;
  int32_t button1;
};

struct EntityServices {
  // Scene: ground height (0 or more) under position x, z; fills the unit
  // normal when `normal` is not null.
  float (*terrainGetHeight)(const float* position, float* normal, uint32_t entityId);
  void (*terrainInitMission)();
  void (*terrainResetTiles)();

  // Views: the subjects the registry must move off an entity it removes.
  SimEntity* (*mainViewSubject)();
  void (*setMainViewSubject)(SimEntity* entity);
  void (*setFixedPointView)(float distance, const float* point);
  void (*setTrackView)();
  SimEntity* (*lockedTarget)();
  void (*clearTargetLock)();
  SimEntity* (*targetWindowSubject)();
  int (*targetWindowOpen)();
  void (*toggleTargetWindow)();
  // Lifetime left of a released store (seconds), for the view hand-over.
  float (*storeLifetimeLeft)(SimEntity* store);

  // Network and events.
  int (*isNetworkGame)();
  // Posts the creation event of a new local entity: destination 256 local
  // queue only, 512 local queue and all peers; `editorForm` set for the
  // editor's creation, which carries only the aircraft and vehicle extras.
  void (*postCreationEvent)(SimEntity* entity, int destination, int editorForm);

  // Sound: stop the voices playing on the entity.
  void (*stopEntitySounds)(SimEntity* entity);

  // AI: kind 1 gives a ground brain (a VehicleController), any other a
  // pilot brain; null when the session pool has no block.
  Brain* (*createBrain)(int kind);

  // Player input for a player-driven vehicle; 0 when none is available.
  int (*readDriveInput)(DriveInput* input);
  // Armament: fire every triggered gun.
  void (*fireGuns)(SimEntity* owner);

  // Soldiers and troops.
  void (*setTroopMemberState)(SimEntity* troopGroup, int member, int state);
  ChooseNodeFn defaultChooseNode;

  // Missions: the route point a waypoint marker stands for.
  void (*routePointSetPosition)(RoutePoint* point, const float* position);
  void (*routePointClearMarker)(RoutePoint* point);
};

// The process-wide slots, all empty at start.
extern EntityServices EntityHooks;

// Ground height through the terrain slot: flat ground at 0 without one.
float EntityTerrainHeight(const float* position, float* normal, uint32_t entityId);
