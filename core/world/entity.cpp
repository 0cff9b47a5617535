// Constructors, destructors and virtual operations of the entity classes.
#include "core/world/entity.h"

#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/world/vehicle_motion.h"

// Builds, steps and tears down the simulated objects, and keeps the effects clock and the hook
// table they share. Constructors install harmless default callbacks, so an entity can be called
// before its model is bound. Think passes to the controller and Update to the motion function, and
// a group passes Update on to its members. Destruction goes through DestroyEntity, where the
// derived destructor frees its own blocks before the base one frees the effects list and stops
// sounds.
float EffectsClock = 0.0f;
// All hooks start null, so each use in this code tests the pointer first.
EntityServices EntityHooks = {};

namespace {

// Aircraft sub-steps: the motion models run at about 30 steps a second.
constexpr float SubStepsPerSecond = 30.03003f;
// Total damage at which an aircraft without a pilot controller is lost.
constexpr float AircraftWreckDamage = 150.0f;

}  // namespace

// Without a terrain hook the ground is flat at height 0 with the normal straight up. normal may be
// null.
float EntityTerrainHeight(const float* position, float* normal, uint32_t entityId) {
  if (EntityHooks.terrainGetHeight) return EntityHooks.terrainGetHeight(position, normal, entityId);
  if (normal) {
    normal[0] = 0;
    normal[1] = 1;
    normal[2] = 0;
  }
  return 0.0f;
}

void FreeNodeList(TimedEffect* head) {
  while (head) {
    // The link is read before the block is freed, as the node may not be touched afterwards.
    TimedEffect* next = head->next;
    FreeBlock(head);
    head = next;
  }
}

void NoOp(SimEntity*, int) {}
void NoOp(SimEntity*) {}
void NoOp(SimEntity*, ModelNode*) {}
int NoOp(void**, SimEntity*, ModelNode*, int) { return 0; }
void SyncEffectsClock(SimEntity* entity) {
  if (entity) entity->effectsClock = EffectsClock;
}
int AlwaysTrue() { return 1; }

// --- SimEntity ---

SimEntity::SimEntity() : effectsClock(EffectsClock) {
  // The type of each callback field selects the matching NoOp overload. These fields have no
  // initialisers in the class, so they must be set here.
  drawModel = NoOp;
  damageEffects = SyncEffectsClock;
  animateNode = NoOp;
  chooseNode = NoOp;
}

SimEntity::~SimEntity() {
  FreeNodeList(timedEffects);
  timedEffects = nullptr;
  if (soundsAttached && EntityHooks.stopEntitySounds) EntityHooks.stopEntitySounds(this);
}

float SimEntity::GroundHeight(float* normal) { return EntityTerrainHeight(position, normal, id); }

// Entities are built by placement new in pool blocks, so the destructor is called directly; being
// virtual, it runs the derived part first. Without bit 0 the storage stays with the caller.
void DestroyEntity(SimEntity* entity, int flags) {
  if (!entity) return;
  entity->~SimEntity();
  if (flags & 1) FreeFixedBlock(entity);
}

// --- GroupEntity ---

GroupEntity::GroupEntity() = default;

void GroupEntity::Think() {
  // Only groups of this subtype let their controller think.
  if (type && type->subtype == 0x6002 && controller) controller->Think();
}

void GroupEntity::Update(float dt) {
  // The count is read again after each member: an update may remove members.
  for (int32_t i = 0; i < memberCount; ++i)
    if (members && members[i]) members[i]->Update(dt);
}

void GroupEntity::AttachController() {
  // The qualified name bypasses any override and runs the base attach alone.
  if (controller) controller->Brain::Attach(this);
}

// --- StructureEntity ---

StructureEntity::StructureEntity() = default;

// --- VehicleEntity ---

VehicleEntity::VehicleEntity() { motion = VehicleMove; }

// Each block goes back the way it was taken: the troop records came from AllocFixedBlock, so
// FreeBlock would be the wrong release for them.
VehicleEntity::~VehicleEntity() {
  if (motionState) FreeBlock(motionState);
  if (motionParams) FreeBlock(motionParams);
  // The troop records come from the SimEntity pool; return them with the
  // group rather than leave them to the end of the session.
  if (troopMembers) FreeFixedBlock(troopMembers);
  motionState = nullptr;
  motionParams = nullptr;
  troopMembers = nullptr;
}

void VehicleEntity::Think() {
  if (controller) controller->Think();
}

void VehicleEntity::Update(float dt) {
  if (motion) motion(this, dt);
}

// If there is no factory or it returns null, the present controller stays. The new one is stored
// before the attach calls, so a hook can already find it on the vehicle.
void VehicleEntity::AttachBrain(int kind) {
  if (!EntityHooks.createBrain) return;
  Brain* brain = EntityHooks.createBrain(kind);
  if (!brain) return;
  controller = brain;
  brain->Attach(this);         // the class's own hook
  brain->Brain::Attach(this);  // and the base, whatever the hook did
}

// Null when there is no controller or it is of another kind, so callers must test the result.
VehicleController* VehicleEntity::Ground() const { return dynamic_cast<VehicleController*>(controller); }

HumanEntity::HumanEntity() {
  waypointSet = -1;
  nationCode = -1;
  currentWaypoint = 0;
  vehicleFlag = 0;
  frameCounter = 1;
  frameCount = 4;
}

// --- MarkerEntity ---

MarkerEntity::MarkerEntity() {
  iconHidden = 1;
  moved = MarkerCopyPositionToRoutePoint;
}

// Does nothing for a marker without a route point or when the hook is not installed.
void MarkerCopyPositionToRoutePoint(MarkerEntity* marker) {
  if (marker && marker->routePoint && EntityHooks.routePointSetPosition)
    EntityHooks.routePointSetPosition(marker->routePoint, marker->position);
}

// --- AircraftEntity ---

AircraftEntity::AircraftEntity() {
  // AircraftEngine has no default values, so all four slots are cleared here, whatever engineCount
  // later says.
  for (AircraftEngine& e : engines) {
    std::memset(&e, 0, sizeof e);
    e.running = 1;
    e.rpm = 3000.0f;
    e.value4 = 75.0f;
    e.value5 = 130.0f;
  }
  // Victories of this pilot: a geometric count, at most 20.
  while (killCount < 20 && RandomFloat(1.0f) < 0.45f) ++killCount;
}

AircraftEntity::~AircraftEntity() {
  // netMotion is declared in SimEntity but freed here, since the base destructor does not release
  // it.
  void* owned[] = {netMotion, attitude, flightState, aeroModel, buffet};
  for (void* p : owned)
    if (p) FreeBlock(p);
  netMotion = nullptr;
  attitude = nullptr;
  flightState = nullptr;
  aeroModel = nullptr;
  buffet = nullptr;
}

void AircraftEntity::Think() {
  if (controller) controller->Think();
}

void AircraftEntity::Update(float dt) {
  // Rounds up so that no sub-step exceeds about 1/30 second: a dt of 0.1 gives 3.003, hence 4
  // steps of 0.025. A zero or negative dt gives no steps.
  int steps = dt > 0 ? static_cast<int>(std::ceil(dt * SubStepsPerSecond)) : 0;
  if (steps > 0 && motionModel) {
    float step = dt / static_cast<float>(steps);
    // The model is tested before each step because a step may clear it.
    for (int i = 0; i < steps && motionModel; ++i) motionModel(this, step);
  }
  // The aircraft may have moved, so the next GroundHeight call must ask the terrain again. This
  // happens even when no step ran.
  groundCacheValid = 0;
}

// The normal is always fetched and cached, even if this caller passes null, because a later one
// may want it. Code that moves the aircraft outside Update must clear groundCacheValid or it gets
// the old height.
float AircraftEntity::GroundHeight(float* normal) {
  if (!groundCacheValid) {
    groundHeight = EntityTerrainHeight(position, groundNormal, id);
    groundCacheValid = 1;
  }
  if (normal) std::memcpy(normal, groundNormal, sizeof groundNormal);
  return groundHeight;
}

// A pilot status of 0 or 2 means lost, and any other non-negative status means not lost, whatever
// the damage. Only a negative status, or no controller, falls back to damage: 149 survives, 150
// does not.
int AircraftEntity::IsDestroyed() {
  int status = controller ? controller->PilotStatus() : -1;
  if (status >= 0) return status == 0 || status == 2;
  return totalDamage >= AircraftWreckDamage;
}

void AircraftEntity::AttachBrain(int kind) {
  if (!EntityHooks.createBrain) return;
  Brain* brain = EntityHooks.createBrain(kind);
  if (!brain) return;
  controller = brain;
  brain->Attach(this);         // the class's own hook
  brain->Brain::Attach(this);  // and the base, whatever the hook did
}

// --- Free functions ---

int IsMobileVehicle(const SimEntity* entity) {
  if (!entity || !entity->type) return 0;
  int32_t s = entity->type->subtype;
  if (s < 0x3000 || s > 0x3025) return 0;
  // The exceptions are listed, so any other subtype from 0x3000 to 0x3025 counts as mobile,
  // including one added later.
  switch (s) {
    case 0x3003:  // runway
    case 0x3009:  // fixed guns
    case 0x3011:
    case 0x3012:
    case 0x3013:
    case 0x3014:
    case 0x301F:
    case 0x3024:  // flak tower
      return 0;
    default:
      return 1;
  }
}

namespace {

// The motion function and brain are in place before InitVehicleMotion runs, and the velocity is
// set after it so that the starting 6 m/s along z stands.
void InitSoldierCommon(VehicleEntity* entity, VehicleMotionFn motion, int32_t frameDraw) {
  entity->motion = motion;
  entity->soldierState = 5;  // running
  if (EntityHooks.defaultChooseNode) entity->chooseNode = EntityHooks.defaultChooseNode;
  entity->frameCounter = RandomOneToN(frameDraw);
  entity->frameCount = 10;
  entity->AttachBrain(1);
  InitVehicleMotion(entity);
  entity->velocity[0] = 0;
  entity->velocity[1] = 0;
  entity->velocity[2] = 6.0f;
}

}  // namespace

void InitRunningSoldier(VehicleEntity* entity) {
  if (entity) InitSoldierCommon(entity, VehicleMove, 3);
}

void InitTroopGroup(VehicleEntity* entity) {
  if (!entity) return;
  InitSoldierCommon(entity, TroopGroupMove, 9);
  // Eight records of 20 bytes take 160 of the block's 1024; this guards the allocation below if
  // the record grows.
  static_assert(sizeof(TroopMember) * TroopMemberCount <= EntityBlockSize);
  // The pool may have no block, which leaves the pointer null, so users of the records must test
  // it.
  entity->troopMembers = static_cast<TroopMember*>(AllocFixedBlock(Pools::SimEntity, 0));
  if (entity->troopMembers) std::memset(entity->troopMembers, 0, sizeof(TroopMember) * TroopMemberCount);
}
