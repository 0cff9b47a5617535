// The waypoint tables and their operations (layout in waypoints.h).
#include "missions/waypoints/waypoints.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "ai/brains/brains.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"

// The 0.1 is the editor altitude, which AppendWaypoint multiplies by 10000: appended points start
// at 1000 before the ground rule. The radio report starts null, so callers test it first.
WaypointServicesRecord WaypointServices = {0.1f, nullptr};

namespace {

// A null entry is a free slot, and a set counts as free when its point 0 is null. Points are
// expected without gaps from index 0, because searches and steps stop at the first null.
FlightWaypoint* FlightSets[WaypointSetCount][FlightPointsPerSet] = {};
FlightWaypoint* DefaultPoint = nullptr;
VehicleWaypoint* VehicleSets[WaypointSetCount][VehiclePointsPerSet] = {};

constexpr float GroundRuleLimit = 4990.0f;  // altitude x 3.275 below this: above the ground
constexpr float GroundRuleFactor = 3.275f;
constexpr float NewSetSpeed = 250.0f;
constexpr float AppendStep = 2000.0f;
constexpr float VehicleStep = 50.0f;
constexpr uint32_t LogColour = 0xFF00AF00;  // alpha 255, green 175

// The default set is tested before the range, and only its index 0 leads to DefaultPoint. Other
// pairs outside the table give null, so callers can ask for index + 1 past the last point and read
// the answer as "no such point".
FlightWaypoint** FlightSlot(int set, int index) {
  if (set == DefaultWaypointSet && index == 0) return &DefaultPoint;
  if (set < 0 || set >= WaypointSetCount || index < 0 || index >= FlightPointsPerSet) return nullptr;
  return &FlightSets[set][index];
}

VehicleWaypoint** VehicleSlot(int set, int index) {
  if (set < 0 || set >= WaypointSetCount || index < 0 || index >= VehiclePointsPerSet) return nullptr;
  return &VehicleSets[set][index];
}

// The point is built inside a pool block, so it is released with FreeBlock and not with delete.
// Null when the pool has no block.
template <typename T>
T* NewPoint() {
  void* block = AllocBlock(Pools::SimNoFree, sizeof(T), 0);
  return block ? new (block) T() : nullptr;
}

// The values every point this code creates starts with.
FlightWaypoint* NewFlightPoint(float speed) {
  FlightWaypoint* p = NewPoint<FlightWaypoint>();
  if (!p) return nullptr;
  p->pointNumber = 1;
  p->words[0] = 0;
  p->words[1] = 0xFFFF;
  p->type = 0;
  p->target = 0;
  p->targetSpeed = speed;
  p->condition = 0;
  p->action = ActionTransit;
  return p;
}

// A low y is taken as height above the ground and turned into an absolute height, a high one is
// left alone. The border is 4990 / 3.275, about 1523.7: y = 1000 gets the terrain height added, y
// = 1524 does not. Set x and z first, and apply it once per point, since a second pass could add
// the terrain again.
void GroundRule(FlightWaypoint* p) {
  if (p->y * GroundRuleFactor < GroundRuleLimit) {
    float at[3] = {p->x, p->y, p->z};
    p->y += EntityTerrainHeight(at, nullptr, 0);
  }
}

// Squared horizontal distance, to be compared with the squared reach constants; height plays no
// part in reaching a point.
float Distance2(const SimEntity* e, const RoutePoint* p) {
  float dx = e->position[0] - p->x;
  float dz = e->position[2] - p->z;
  return dx * dx + dz * dz;
}

// The corrected height is written into the point itself, so it holds for every aircraft that flies
// the set. Repeating the call changes nothing more.
void ApplyAltitudeRules(FlightWaypoint* p) {
  if (p->action == ActionStrike && p->y < LowestStrikeAltitude) p->y = LowestStrikeAltitude;
  if (p->action == ActionLand) p->y = LandingAltitude;
}

// Steps 1 and 2 of the route service: the current point, or the default
// with a message when it is missing.
FlightWaypoint* CurrentOrDefault(AircraftEntity* a) {
  FlightWaypoint* p = FlightPoint(a->waypointSet, a->currentWaypoint);
  if (p) return p;
  if (WorldEventHooks.addMessage) {
    char text[128];
    std::snprintf(text, sizeof text, "Error!  Waypoint for %s is not valid.", a->callSign);
    WorldEventHooks.addMessage(text, LogColour);
  }
  // Still null before CreateDefaultWaypoint or after ForgetAllWaypoints, so callers check the
  // result.
  return DefaultPoint;
}

// The advance of the route service when the aircraft is within reach of
// `current`: the next point, wrapping to point 0 after the last one; the
// radio reports a change for the player. Returns the new current point.
FlightWaypoint* AdvanceFrom(AircraftEntity* a, FlightWaypoint* current) {
  int index = a->currentWaypoint + 1;
  // In a set of three points, index 2 leads to 3, which is missing, and so back to 0.
  if (!FlightPoint(a->waypointSet, index)) index = 0;
  a->currentWaypoint = index;
  FlightWaypoint* next = FlightPoint(a->waypointSet, index);
  if (!next) next = current;  // the aircraft flies the default: stay on it
  // A set with a single point wraps onto itself, so next equals current and nothing is reported.
  // The time test keeps the radio quiet during the first second.
  if (next != current && a == PlayerEntity && GameTime > 1.0f && WaypointServices.radioReportWaypoint)
    WaypointServices.radioReportWaypoint(a, next, 0);
  return next;
}

PilotBrain* PilotOf(AircraftEntity* a) { return dynamic_cast<PilotBrain*>(a->controller); }

// Both links are cut before the marker is deleted, so neither object still points at the other
// while it goes away.
void DeleteMarkerOf(RoutePoint* p) {
  if (!p->marker) return;
  MarkerEntity* marker = p->marker;
  p->marker = nullptr;
  marker->routePoint = nullptr;
  DeleteMarkerEntity(marker);
}

// Marker hooks of the registry.
void SetPointPosition(RoutePoint* p, const float* position) {
  if (!p || !position) return;
  p->x = position[0];
  p->y = position[1];
  p->z = position[2];
}
// Only drops the pointer; the marker itself is left to whoever calls the hook.
void ClearPointMarker(RoutePoint* p) {
  if (p) p->marker = nullptr;
}

// The index is looked up in the entity's own set: aircraft in the flight table, vehicles in the
// vehicle table. Other entities have no slots and give 0.
int SlotOccupied(SimEntity* e, int index) {
  if (auto* a = dynamic_cast<AircraftEntity*>(e)) return FlightPoint(a->waypointSet, index) != nullptr;
  if (auto* v = dynamic_cast<VehicleEntity*>(e)) return VehiclePoint(v->waypointSet, index) != nullptr;
  return 0;
}

}  // namespace

FlightWaypoint* FlightPoint(int set, int index) {
  FlightWaypoint** slot = FlightSlot(set, index);
  return slot ? *slot : nullptr;
}

VehicleWaypoint* VehiclePoint(int set, int index) {
  VehicleWaypoint** slot = VehicleSlot(set, index);
  return slot ? *slot : nullptr;
}

FlightWaypoint* DefaultWaypoint() { return DefaultPoint; }

void FlightWaypoint::RemoveMarker() { DeleteMarkerOf(this); }

// The point has only its constructor's values and is in no table until StoreFlightWaypoint puts it
// there.
FlightWaypoint* NewFlightWaypoint() { return NewPoint<FlightWaypoint>(); }

// On 0 (the default set, or a pair outside the table) the point stays with the caller; on 1 the
// table holds it and FreeFlightWaypoints releases it.
int StoreFlightWaypoint(int set, int index, FlightWaypoint* point) {
  if (set == DefaultWaypointSet) return 0;
  FlightWaypoint** slot = FlightSlot(set, index);
  if (!slot) return 0;
  *slot = point;
  return 1;
}

// The fallback for aircraft whose own point is missing. If the allocation fails, DefaultPoint
// keeps its earlier value.
void CreateDefaultWaypoint() {
  FlightWaypoint* p = NewFlightPoint(300.0f);
  if (!p) return;
  p->x = 100000.0f;
  p->y = 3000.0f;
  p->z = 80000.0f;
  DefaultPoint = p;
}

// Takes the first set without a point 0 and returns its number, or -1 when there is no position,
// no free set or no memory.
int CreateWaypointSet(const float* position) {
  if (!position) return -1;
  for (int set = 0; set < WaypointSetCount; ++set) {
    if (FlightSets[set][0]) continue;
    FlightWaypoint* p = NewFlightPoint(NewSetSpeed);
    if (!p) return -1;
    p->x = position[0];
    p->y = position[1];
    p->z = position[2];
    GroundRule(p);
    p->set = set;
    FlightSets[set][0] = p;
    return set;
  }
  return -1;
}

int AppendWaypoint(int set, int refuse) {
  // FlightPoint proves the set is in range, but it also accepts the default set; the last test
  // keeps that one from indexing FlightSets below.
  if (refuse || !FlightPoint(set, 0) || set == DefaultWaypointSet) return -1;
  int index = 1;
  while (index < FlightPointsPerSet && FlightSets[set][index]) ++index;
  if (index >= FlightPointsPerSet) return -1;
  FlightWaypoint* p = NewFlightPoint(NewSetSpeed);
  if (!p) return -1;
  const FlightWaypoint* last = FlightSets[set][index - 1];
  // One point gives no direction, so the second is put 2000 further along both x and z. Later
  // points continue the last leg: x of 3000 then 5000 gives 7000.
  if (index == 1) {
    p->x = last->x + AppendStep;
    p->z = last->z + AppendStep;
  } else {
    const FlightWaypoint* before = FlightSets[set][index - 2];
    p->x = 2 * last->x - before->x;
    p->z = 2 * last->z - before->z;
  }
  p->y = WaypointServices.editorAltitude * 10000.0f;
  GroundRule(p);
  p->set = set;
  FlightSets[set][index] = p;
  return index;
}

// Steers the pilot at the current point, advances when it is reached, and returns the action of
// the point that is current afterwards. A missing point falls back to the default one.
int32_t TrackWaypoint(AircraftEntity* a, WaypointInfo* info, float* distance) {
  if (!a) return ActionTransit;
  FlightWaypoint* current = CurrentOrDefault(a);
  if (!current) return ActionTransit;  // no session: not even the default
  ApplyAltitudeRules(current);
  if (PilotBrain* pilot = PilotOf(a)) {
    pilot->steerPoint[0] = current->x;
    pilot->steerPoint[1] = current->y;
    pilot->steerPoint[2] = current->z;
    pilot->targetSpeed = current->targetSpeed;
  }
  float d2 = Distance2(a, current);
  // The steer point and the distance given out belong to the point before this advance, while info
  // and the returned action belong to the one after it. The pilot gets the new steer point on the
  // next call.
  if (d2 < FlightReachDistance2) current = AdvanceFrom(a, current);
  if (distance) *distance = std::sqrt(d2);
  if (info) {
    *info = WaypointInfo{-1, 0, {-1.0f, -1.0f, -1.0f}};
    // Fields that the action does not use keep their starting values, so a reals[2] of -1 means
    // that the point has no radius to offer.
    switch (current->action) {
      case ActionStrike: info->target = current->target; break;
      case ActionArmedRecon:
        info->targetClass = current->targetClass;
        info->reals[2] = current->radius;
        break;
      case ActionCap:
      case ActionEscort: info->reals[2] = current->radius; break;
      default: break;
    }
  }
  return current->action;
}

// The advance of TrackWaypoint alone: no steering and no altitude rules.
void AdvanceWaypointIfReached(AircraftEntity* a) {
  if (!a) return;
  FlightWaypoint* current = CurrentOrDefault(a);
  if (current && Distance2(a, current) < FlightReachDistance2) AdvanceFrom(a, current);
}

void GetWaypointTarget(AircraftEntity* a, float* position, float* speed) {
  if (!a || !position || !speed) return;
  // A negative set or index gives a fixed target, height 10000 at the origin with speed 200.
  if (a->waypointSet < 0 || a->currentWaypoint < 0) {
    position[0] = 0;
    position[1] = 10000.0f;
    position[2] = 0;
    *speed = 200.0f;
    return;
  }
  FlightWaypoint* p = FlightPoint(a->waypointSet, a->currentWaypoint);
  // The outputs are left untouched here, so the caller should fill them beforehand.
  if (!p) return;
  ApplyAltitudeRules(p);
  position[0] = p->x;
  position[1] = p->y;
  position[2] = p->z;
  *speed = p->targetSpeed;
}

int IsWaypointReached(AircraftEntity* a, int index) {
  if (!a || index < 0) return 0;
  FlightWaypoint* p = FlightPoint(a->waypointSet, index);
  return p && Distance2(a, p) < FlightReachDistance2;
}

// Unlike AdvanceFrom this does not wrap: at the last point the index stays as it is, which is how
// StepWaypoint notices that there is no next point.
int32_t GoToNextWaypoint(AircraftEntity* a) {
  if (!a) return ActionNoNextPoint;
  FlightWaypoint* next = FlightPoint(a->waypointSet, a->currentWaypoint + 1);
  if (!next) return ActionNoNextPoint;
  ++a->currentWaypoint;
  return next->action;
}

int32_t NextWaypointOrDefault(AircraftEntity* a) {
  if (!a) return ActionTransit;
  if (FlightWaypoint* next = FlightPoint(a->waypointSet, a->currentWaypoint + 1)) {
    ++a->currentWaypoint;
    return next->action;
  }
  FlightWaypoint* last = FlightPoint(a->waypointSet, a->currentWaypoint);
  // An aircraft at a final landing point stays on it; after any other last point it leaves its set
  // for the default one, and its old set number is lost.
  if (last && last->action == ActionLand) return ActionLand;
  a->waypointSet = DefaultWaypointSet;
  a->currentWaypoint = 0;
  return DefaultPoint ? DefaultPoint->action : ActionTransit;
}

int32_t GoToPreviousWaypoint(AircraftEntity* a) {
  if (!a) return ActionTransit;
  int index = a->currentWaypoint - 1;
  if (index < 0) index = 0;
  FlightWaypoint* p = FlightPoint(a->waypointSet, index);
  // The index before the current one may be empty when the current index lies beyond the set's
  // points; point 0 is then the way back in.
  if (!p) {
    index = 0;
    p = FlightPoint(a->waypointSet, 0);
  }
  a->currentWaypoint = index;
  return p ? p->action : ActionTransit;
}

// The path's first point has nothing to extrapolate from, so a null position ends in -1 and the
// set stays free.
int CreateVehiclePath(const float* position) {
  for (int set = 0; set < WaypointSetCount; ++set)
    if (!VehicleSets[set][0]) return AddVehicleWaypoint(set, position, -1, -1) == 0 ? set : -1;
  return -1;
}

// A negative index appends at the first empty slot; a given index writes there, replacing what it
// holds. Returns the index used or -1. Without a position the point continues the line of the two
// before it, or lies 50 further along x and z when there is only one.
int AddVehicleWaypoint(int set, const float* position, int index, int32_t tag) {
  if (set < 0 || set >= WaypointSetCount) return -1;
  if (index < 0) {
    index = 0;
    while (index < VehiclePointsPerSet && VehicleSets[set][index]) ++index;
  }
  if (index >= VehiclePointsPerSet) return -1;

  float x, z;
  if (position) {
    x = position[0];
    z = position[2];
  } else {
    // On the line of the points before it; the first point needs a position.
    const VehicleWaypoint* last = index >= 1 ? VehicleSets[set][index - 1] : nullptr;
    const VehicleWaypoint* before = index >= 2 ? VehicleSets[set][index - 2] : nullptr;
    if (!last || (index >= 2 && !before)) return -1;
    x = index == 1 ? last->x + VehicleStep : 2 * last->x - before->x;
    z = index == 1 ? last->z + VehicleStep : 2 * last->z - before->z;
  }

  VehicleWaypoint* p = NewPoint<VehicleWaypoint>();
  if (!p) return -1;
  p->pointNumber = index + 1;
  p->set = set;
  // A new point starts as the end of the path; the end of this function turns its predecessor into
  // a point to pass through.
  p->action = ActionStop;
  p->x = x;
  p->z = z;
  // Vehicle points lie on the terrain: the height in the given position is ignored.
  float at[3] = {x, 0, z};
  p->y = EntityTerrainHeight(at, nullptr, 0);

  // A point given twice replaces the earlier one.
  if (VehicleWaypoint* old = VehicleSets[set][index]) {
    // The marker goes first, because it points back to the block being freed.
    DeleteMarkerOf(old);
    FreeBlock(old);
  }
  VehicleSets[set][index] = p;

  // Even sets get the friendly marker and odd ones the enemy marker. The marker is optional: if
  // its type, memory or registration fails, the point stays in the path without one.
  if (EntityType* type = GetEntityType(set % 2 ? "WPMARKENEMY" : "WPMARKFRIEND")) {
    if (MarkerEntity* marker = NewEntity<MarkerEntity>()) {
      marker->type = type;
      marker->missionTag = tag;
      marker->routePoint = p;
      p->marker = marker;
      BindEntityModel(marker, 0);
      marker->position[0] = p->x;
      marker->position[1] = p->y;
      marker->position[2] = p->z;
      marker->iconHidden = 0;
      if (!RegisterMarkerEntity(marker)) {
        // The link is cleared before the marker is destroyed, so the point does not keep a
        // dangling pointer.
        p->marker = nullptr;
        DestroyEntity(marker, 1);
      }
    }
  }
  if (index >= 1)
    if (VehicleWaypoint* previous = VehicleSets[set][index - 1]) previous->action = ActionContinue;
  return index;
}

int32_t FollowVehiclePath(VehicleEntity* v) {
  if (!v) return ActionNoPath;
  VehicleWaypoint* p = VehiclePoint(v->waypointSet, v->currentWaypoint);
  if (!p) return ActionNoPath;
  if (Distance2(v, p) <= VehicleReachDistance2) {
    int index = v->currentWaypoint + 1;
    // A following point is taken whatever the action says. Only at the last point does it matter:
    // Continue goes round to point 0, Stop keeps the vehicle there.
    if (!VehiclePoint(v->waypointSet, index)) index = p->action == ActionContinue ? 0 : v->currentWaypoint;
    v->currentWaypoint = index;
    p = VehiclePoint(v->waypointSet, index);
  }
  // The destination is set after the advance, so a vehicle heads for its new point in the same
  // call, unlike the pilot in TrackWaypoint.
  if (GroundBrain* brain = GroundBrainOf(v)) {
    brain->destination[0] = p->x;
    brain->destination[1] = p->y;
    brain->destination[2] = p->z;
  }
  return p->action;
}

// Tests the current point without advancing. A vehicle exactly at the reach distance counts as
// there, while an aircraft must be closer than its own limit.
int VehicleWaypointReached(VehicleEntity* v) {
  if (!v) return 0;
  VehicleWaypoint* p = VehiclePoint(v->waypointSet, v->currentWaypoint);
  return p && Distance2(v, p) <= VehicleReachDistance2;
}

// Markers are deleted before their points, and each slot is nulled so that it reads as free again.
void FreeVehicleWaypoints() {
  for (auto& set : VehicleSets)
    for (VehicleWaypoint*& p : set) {
      if (!p) continue;
      DeleteMarkerOf(p);
      FreeBlock(p);
      p = nullptr;
    }
}

// The default point is not in this table, so it survives.
void FreeFlightWaypoints() {
  for (auto& set : FlightSets)
    for (FlightWaypoint*& p : set) {
      if (!p) continue;
      p->RemoveMarker();
      FreeBlock(p);
      p = nullptr;
    }
}

// Only clears the pointers: no block is freed and no marker deleted. Where that is wanted, the two
// Free functions must run first, as the points cannot be found afterwards.
void EmptyWaypointTables() {
  for (auto& set : FlightSets)
    for (FlightWaypoint*& p : set) p = nullptr;
  for (auto& set : VehicleSets)
    for (VehicleWaypoint*& p : set) p = nullptr;
}

// Drops the default point as well, so DefaultWaypoint gives null until CreateDefaultWaypoint runs
// again.
void ForgetAllWaypoints() {
  EmptyWaypointTables();
  DefaultPoint = nullptr;
}

// Through these hooks the entity and event code reaches the points and markers without including
// the tables.
void InstallWaypointServices() {
  EntityHooks.routePointSetPosition = SetPointPosition;
  EntityHooks.routePointClearMarker = ClearPointMarker;
  WorldEventHooks.waypointSlotOccupied = SlotOccupied;
}
