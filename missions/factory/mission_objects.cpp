/*
 * Creates, copies and names mission objects and ties them to groups and the world registry.
 * CreateMissionEntity and CopySingleObject return loose objects; SpawnFlightMembers,
 * AddPlaneToFlight and CopyGroup set side and owning group, register the object, and only then
 * store it in the member list, so one that fails to register is destroyed before a list points at
 * it. Two tables record the taken flight and division names by side, while each group's own record
 * holds the matching index. Both must change together, and a name has to be released while the
 * group still has the side it was reserved under.
 */
#include "missions/factory/mission_objects.h"

#include <cstring>

#include "ai/brains/brains.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/vehicle_motion.h"
#include "flight/weapons/armament_build.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/waypoints/waypoints.h"

// 1 for the fighter types a player may fly.
static int IsFighterSubtype(int32_t subtype);

MemberTemplate AlliedFlightMembers = {"P51", 1, {0, 0, 0}};
MemberTemplate AxisFlightMembers = {"BF109", 2, {0, 0, 0}};
MemberTemplate AlliedDivisionMembers = {"SHERMANM4", 1, {0, 0, 0}};
MemberTemplate AxisDivisionMembers = {"STUG3", 2, {0, 0, 0}};
GroupTemplateRecord AlliedFlightTemplate = {CategoryGroup, GroupFlight, {0, 0, 0}, 1, 1, 0};
GroupTemplateRecord AxisFlightTemplate = {CategoryGroup, GroupFlight, {0, 0, 0}, 2, 1, 0};
GroupTemplateRecord AlliedDivisionTemplate = {CategoryGroup, GroupDivision, {0, 0, 0}, 1, 8, 0};
GroupTemplateRecord AxisDivisionTemplate = {CategoryGroup, GroupDivision, {0, 0, 0}, 2, 8, 0};
// Points at one of the four records above, so a change made through it changes that shared
// template.
GroupTemplateRecord* GroupTemplate = &AlliedFlightTemplate;

const char* const PositionNames[4] = {"Leader", "Wing1", "Wing2", "Wing3"};

int32_t MissionHasPlayer = 0;

namespace {

constexpr uint32_t PlayerMarks = EntityFlagPlayer | EntityFlagPlayerToo;  // 0x120
constexpr int32_t TroopsSubtype = 0x3025;

// Taken flags per side (index 0 Allied, 1 Axis).
int32_t FlightNameTable[2][FlightNameSlots];
int32_t DivisionNameTable[2][DivisionNameSlots];

// Any side other than 2, 0 included, uses the Allied row.
int SideRow(int32_t side) { return side == 2 ? 1 : 0; }

// The cast is unchecked. It holds only for groups of subtype GroupFlight, for which
// NewGroupRecords allocates a FlightInfo; other groups keep a different record behind the same
// pointer.
FlightInfo* FlightInfoOf(GroupEntity* g) { return g ? reinterpret_cast<FlightInfo*>(g->groupInfo) : nullptr; }

// The first load-out of the aircraft type; -1 when the table has no row
// for it (no armament).
int32_t FirstLoadOut(int32_t subtype) {
  // A row with a null or empty keyword ends the table. The first matching row wins, so the row
  // order decides which load-out a new plane gets.
  for (const LoadOutRow* row = LoadOutTable; row->keyword && row->keyword[0]; ++row)
    if (row->subtype == subtype) return row->number;
  return LoadOutNone;
}

// Both callers set a->type before this call. Keep that order, since the model binding is handed
// nothing but the entity and a zero.
void AircraftCommon(AircraftEntity* a) {
  BindEntityModel(a, 0);
  a->motionModel = MissionFileHooks.motionAirborne;
  a->AttachBrain(0);
}

// A plane takes the name of its place in the flight ("Leader", "Wing1",
// ...): its name, which the mission file keeps as the network callsign,
// and the callsign it starts with.
void NamePlane(AircraftEntity* a, int position) {
  // A position outside 0..3 falls back to "Leader" instead of reading past the four names.
  const char* name = PositionNames[position >= 0 && position < 4 ? position : 0];
  CopyField(a->mpCallSign, MissionCallSignSize, name);
  CopyField(a->callSign, MissionCallSignSize, name);
}

}  // namespace

void DropMissionArmament(SimEntity* e) {
  if (!e) return;
  if (Armament* old = e->GetArmament()) {
    // The pointer is cleared before the block is freed, so the object never refers to freed
    // armament.
    e->SetArmament(nullptr);
    FreeArmament(old);
  }
}

void GiveMissionArmament(SimEntity* e, int32_t loadOut) {
  if (!e) return;
  DropMissionArmament(e);
  // The builder from the hook takes precedence over BuildArmament. As the old armament is already
  // gone here, a build that returns null leaves the object unarmed.
  auto build = MissionFileHooks.buildArmament ? MissionFileHooks.buildArmament : BuildArmament;
  if (Armament* arm = build(loadOut, e->Subtype(), e)) {
    e->SetArmament(arm);
    arm->owner = e;
  }
}

MemberTemplate MakeMemberTemplate(const char* typeName, int32_t side) {
  // Zeroes the three words as well; a name longer than the field is cut by CopyField.
  MemberTemplate t{};
  CopyField(t.typeName, sizeof t.typeName, typeName ? typeName : "");
  t.side = side;
  return t;
}

SimEntity* CreateMissionEntity(const MemberTemplate& from) {
  EntityType* type = GetEntityType(from.typeName);
  if (!type) return nullptr;
  SimEntity* e = nullptr;
  if (type->category == CategoryAircraft) {
    auto* a = NewEntity<AircraftEntity>();
    if (!a) return nullptr;
    a->type = type;
    AircraftCommon(a);
    NamePlane(a, 0);
    // A type without a row in the load-out table passes LoadOutNone here.
    GiveMissionArmament(a, FirstLoadOut(type->subtype));
    e = a;
  } else if (type->category == CategoryStructure) {
    auto* s = NewEntity<StructureEntity>();
    if (!s) return nullptr;
    s->type = type;
    BindEntityModel(s, 0);
    s->tileX = s->tileZ = 0;
    // The extents come from the type's subtype, whereas CopySingleObject takes them from the
    // source object.
    GetTypeExtents(type->subtype, s->extents);
    s->scale = 1.0f;
    e = s;
  } else if (type->category == CategoryVehicle) {
    auto* v = NewEntity<VehicleEntity>();
    if (!v) return nullptr;
    v->type = type;
    BindEntityModel(v, 0);
    v->AttachBrain(1);
    GiveMissionArmament(v, LoadOutTank);
    e = v;
  } else {
    return nullptr;
  }
  e->side = from.side;
  // Motion is set up after type, model and brain are in place. A structure matches neither cast
  // and gets none.
  if (auto* a = dynamic_cast<AircraftEntity*>(e)) {
    if (MissionFileHooks.initFlightModel) MissionFileHooks.initFlightModel(a);
  } else if (auto* v = dynamic_cast<VehicleEntity*>(e)) {
    InitVehicleMotion(v);
  }
  return e;
}

AircraftEntity* AddPlaneToFlight(GroupEntity* flight) {
  if (!flight || !flight->members || flight->memberCount <= 0) return nullptr;
  // The first plane serves as the pattern for type, attitude, motion, route and current point, so
  // the new plane joins the flight wherever it is on its route. Without an aircraft in slot 0
  // there is nothing to copy.
  auto* first = dynamic_cast<AircraftEntity*>(flight->members[0]);
  const int n = flight->memberCount;
  if (!first || n >= flight->memberCapacity || n >= FlightMemberSlots) return nullptr;
  auto* a = NewEntity<AircraftEntity>();
  if (!a) return nullptr;
  a->type = first->type;
  AircraftCommon(a);
  for (int k = 0; k < 3; ++k) {
    a->position[k] = first->position[k];
    a->velocity[k] = first->velocity[k];
    a->rates[k] = first->rates[k];
  }
  // The offset counts from the first plane: with two planes present n is 2, so a first plane at x
  // 1000 puts the new one at x 1100, and z moves by the same 100.
  a->position[0] += PlaneSpacing * static_cast<float>(n);
  a->position[2] += PlaneSpacing * static_cast<float>(n);
  a->yaw = first->yaw;
  a->pitch = first->pitch;
  a->roll = first->roll;
  NamePlane(a, n);
  a->waypointSet = first->waypointSet;
  a->currentWaypoint = first->currentWaypoint;
  a->side = flight->side;
  a->owningGroup = flight;
  if (MissionFileHooks.initFlightModel) MissionFileHooks.initFlightModel(a);
  GiveMissionArmament(a, FirstLoadOut(a->Subtype()));
  // A plane that cannot be registered is destroyed here, while the member list and count are still
  // unchanged.
  if (!RegisterEntity(a, 1, -1)) {
    DestroyEntity(a, 1);
    return nullptr;
  }
  flight->members[n] = a;
  flight->memberCount = n + 1;
  return a;
}

int SpawnFlightMembers(GroupEntity* flight, const MemberTemplate& from, int count) {
  if (!flight || !flight->members) return 0;
  int made = 0;
  // `i` limits one call to four planes and the capacity limits the flight, so a flight that
  // already has members may receive fewer than `count`.
  for (int i = 0; i < count && flight->memberCount < flight->memberCapacity && i < FlightMemberSlots; ++i) {
    auto* a = dynamic_cast<AircraftEntity*>(CreateMissionEntity(from));
    if (!a) {
      // Not an aircraft type (or no room): nothing of it stays.
      break;
    }
    // The place comes from the members already present, not from `i`. In an empty flight the first
    // plane stands at the flight's own position, the second 50 m on, the third 100 m on.
    const int n = flight->memberCount;
    for (int k = 0; k < 3; ++k) {
      a->position[k] = flight->position[k];
      a->velocity[k] = flight->velocity[k];
    }
    a->position[0] += PlaneSpacing * static_cast<float>(n);
    a->position[2] += PlaneSpacing * static_cast<float>(n);
    a->yaw = flight->yaw;
    a->side = flight->side;
    a->owningGroup = flight;
    a->waypointSet = DefaultWaypointSet;
    a->currentWaypoint = 0;
    NamePlane(a, n);
    // Planes made before a failure stay in the flight, and the returned number counts only those.
    if (!RegisterEntity(a, 1, -1)) {
      DestroyEntity(a, 1);
      break;
    }
    flight->members[n] = a;
    flight->memberCount = n + 1;
    ++made;
  }
  return made;
}

// A run of six numbers and one separate one: 0x1005 passes, 0x1006 does not. A type missing here
// is refused by SetPlayerPlane with index -1, though an explicit index can still choose it.
int IsFighterSubtype(int32_t s) { return (s >= 0x1000 && s <= 0x1005) || s == 0x100C; }

// Marks the new plane only. The marks on an earlier player plane and the value of MissionHasPlayer
// are left to the caller.
AircraftEntity* SetPlayerPlane(GroupEntity* flight, int index) {
  if (!flight || !flight->members) return nullptr;
  AircraftEntity* chosen = nullptr;
  if (index < 0) {
    if (flight->Subtype() != GroupFlight) return nullptr;
    // Testing the first member stands for the whole flight, as AddPlaneToFlight gives further
    // planes the first one's type. An empty flight passes this test and then finds no plane in the
    // loop.
    if (flight->memberCount > 0 && flight->members[0] && !IsFighterSubtype(flight->members[0]->Subtype()))
      return nullptr;
    // Runs over the capacity, not the count. NewGroupRecords sets unused slots to null, and the
    // cast of a null pointer gives null, so they are passed over.
    for (int i = 0; i < flight->memberCapacity && !chosen; ++i) {
      auto* a = dynamic_cast<AircraftEntity*>(flight->members[i]);
      if (a && !(a->flags & EntityFlagPlayerToo)) chosen = a;
    }
  } else {
    if (index >= flight->memberCount) return nullptr;
    auto* a = dynamic_cast<AircraftEntity*>(flight->members[index]);
    if (!a || (a->flags & EntityFlagPlayerToo)) return nullptr;
    chosen = a;
  }
  if (!chosen) return nullptr;
  chosen->flags |= PlayerMarks;
  PlayerEntity = chosen;
  return chosen;
}

int ReserveFlightName(GroupEntity* flight, int32_t squadron, int32_t flightIndex) {
  FlightInfo* info = FlightInfoOf(flight);
  if (!info) return -1;
  int32_t* table = FlightNameTable[SideRow(flight->side)];
  if (squadron >= 0) {
    if (squadron >= SquadronNameCount || flightIndex < 0 || flightIndex >= FlightNameCount) return -1;
    // Squadron 3, flight 2 is slot 3 * 4 + 2 = 14.
    const int slot = squadron * FlightNameCount + flightIndex;
    // The slot the flight holds now, or -1 when either index is out of range, as in a record that
    // has no name yet.
    const int old = info->squadronIndex >= 0 && info->squadronIndex < SquadronNameCount && info->flightIndex >= 0 &&
                            info->flightIndex < FlightNameCount
                        ? info->squadronIndex * FlightNameCount + info->flightIndex
                        : -1;
    if (table[slot] && slot != old) return -1;  // taken: the flight keeps the name it holds
    // From here nothing can fail, so the new slot is marked, the old one freed and the record
    // updated together. A refused request returns earlier and changes nothing.
    table[slot] = 1;
    if (old >= 0 && old != slot) table[old] = 0;
    info->squadronIndex = squadron;
    info->flightIndex = flightIndex;
    return slot;
  }
  // For a flight that holds no name, as when CopyGroup calls with both indexes at -1: a slot held
  // before is not freed on this path.
  for (int i = 0; i < FlightNameSlots; ++i) {
    if (table[i]) continue;
    table[i] = 1;
    // The reverse of the slot formula: 14 / 4 = 3 is the squadron and 14 % 4 = 2 the flight.
    info->squadronIndex = i / FlightNameCount;
    info->flightIndex = i % FlightNameCount;
    return i;
  }
  return -1;
}

int DivisionNameCount(int32_t side) { return side == 2 ? AxisDivisionCount : AlliedDivisionCount; }

int ReserveDivisionName(GroupEntity* division, int32_t index) {
  auto* info = division ? reinterpret_cast<DivisionInfo*>(division->groupInfo) : nullptr;
  if (!info) return -1;
  int32_t* table = DivisionNameTable[SideRow(division->side)];
  const int n = DivisionNameCount(division->side);
  // The name the division holds counts as free for it, but is given up only
  // once another is held.
  const int old = info->nameIndex >= 0 && info->nameIndex < n ? info->nameIndex : -1;
  // An index out of range, -1 included, starts the search at 0.
  const int start = index >= 0 && index < n ? index : 0;
  for (int k = 0; k < n; ++k) {
    // Visits each name once, wrapping at the side's count: with 33 names and start 32, k = 1 gives
    // 33 % 33 = 0.
    const int i = (start + k) % n;
    // A division that holds 5 and asks for 5 keeps it. If it asks for 3 while 3 and 4 are taken,
    // it also ends at 5.
    if (table[i] && i != old) continue;
    if (old >= 0 && old != i) table[old] = 0;
    table[i] = 1;
    info->nameIndex = i;
    return i;
  }
  return -1;
}

// The flight's record keeps its indexes, so call this once for a flight that is going away. A
// second call would free the slot even if another flight had taken it in between.
void ReleaseFlightName(GroupEntity* flight) {
  FlightInfo* info = FlightInfoOf(flight);
  if (!info || info->squadronIndex < 0 || info->squadronIndex >= SquadronNameCount || info->flightIndex < 0 ||
      info->flightIndex >= FlightNameCount)
    return;
  FlightNameTable[SideRow(flight->side)][info->squadronIndex * FlightNameCount + info->flightIndex] = 0;
}

void ReleaseDivisionName(GroupEntity* division) {
  auto* info = division ? reinterpret_cast<DivisionInfo*>(division->groupInfo) : nullptr;
  if (!info || info->nameIndex < 0 || info->nameIndex >= DivisionNameSlots) return;
  DivisionNameTable[SideRow(division->side)][info->nameIndex] = 0;
}

// Only the tables are emptied; groups that still exist keep the indexes in their records.
void ClearMissionNames() {
  std::memset(FlightNameTable, 0, sizeof FlightNameTable);
  std::memset(DivisionNameTable, 0, sizeof DivisionNameTable);
}

// A slot outside the table also gives 0, so 0 alone does not show that the name can be reserved.
int FlightNameTaken(int32_t side, int slot) {
  return slot >= 0 && slot < FlightNameSlots ? FlightNameTable[SideRow(side)][slot] : 0;
}
int DivisionNameTaken(int32_t side, int index) {
  return index >= 0 && index < DivisionNameSlots ? DivisionNameTable[SideRow(side)][index] : 0;
}

// The part up to netMotion applies to every kind. Kind 0, used for groups, and structures stop
// there; aircraft and vehicles go on to their own branch, which returns early if either object is
// not of that class.
void CopyEntity(SimEntity* copy, const SimEntity* source, int32_t kind) {
  if (!copy || !source) return;
  copy->type = source->type;
  // The binding comes first so that the source's draw model, effects and node functions, copied
  // next, have the last word.
  BindEntityModel(copy, 0);
  copy->drawModel = source->drawModel;
  copy->damageEffects = source->damageEffects;
  copy->animateNode = source->animateNode;
  copy->chooseNode = source->chooseNode;
  copy->side = source->side;
  for (int k = 0; k < 3; ++k) {
    copy->position[k] = source->position[k];
    copy->velocity[k] = source->velocity[k];
    copy->rates[k] = source->rates[k];
  }
  std::memcpy(copy->motionScratch, source->motionScratch, sizeof copy->motionScratch);
  copy->yaw = source->yaw;
  copy->pitch = source->pitch;
  copy->roll = source->roll;
  // Without the mask, duplicating the player's plane would leave two planes marked as the
  // player's.
  copy->flags = source->flags & ~PlayerMarks;
  copy->groupNumber = source->groupNumber;
  // A copy's network motion state is made by the flight frame when it
  // first runs the copy; it never shares the source's.
  copy->netMotion = nullptr;
  if (kind == CategoryAircraft) {
    auto* a = dynamic_cast<AircraftEntity*>(copy);
    auto* s = dynamic_cast<const AircraftEntity*>(source);
    if (!a || !s) return;
    const Armament* arm = s->armament;
    // The copy gets armament of its own, built from the load-out number. Sharing the pointer would
    // not do, because DropMissionArmament frees what its object holds.
    if (arm) GiveMissionArmament(a, arm->loadOut);
    if (MissionFileHooks.initFlightModel) MissionFileHooks.initFlightModel(a);
    a->AttachBrain(0);
    a->waypointSet = s->waypointSet;
    a->currentWaypoint = s->currentWaypoint;
    std::memcpy(a->callSign, s->callSign, sizeof a->callSign);
    // Set after the hook and the brain, so the source's motion model is the one that stays.
    a->motionModel = s->motionModel;
  } else if (kind == CategoryVehicle) {
    auto* v = dynamic_cast<VehicleEntity*>(copy);
    auto* s = dynamic_cast<const VehicleEntity*>(source);
    if (!v || !s) return;
    v->AttachBrain(1);
    if (s->armament) GiveMissionArmament(v, s->armament->loadOut);
    v->joltScale = s->joltScale;
    v->motion = s->motion;
    InitVehicleMotion(v);
    if (v->Subtype() == TroopsSubtype && MissionFileHooks.initTroopGroupMembers)
      MissionFileHooks.initTroopGroupMembers(v, TroopMemberCount);
  }
}

int CopyGroup(GroupEntity* copy, GroupEntity* source) {
  if (!copy || !source) return 0;
  CopyEntity(copy, source, 0);
  CopyField(GroupNationText(copy), MissionNationSize, GroupNationText(source));
  copy->nation = source->nation;
  // Must follow CopyEntity: it picks the record layout and capacity by the subtype, which the copy
  // has only once its type is set. It also empties the member list that the loops below fill.
  if (!NewGroupRecords(copy)) return 0;
  if (source->Subtype() == GroupFlight) {
    if (auto* info = FlightInfoOf(copy)) {
      if (const FlightInfo* from = FlightInfoOf(source)) *info = *from;
      // The record just copied names the source's slot. Clearing it keeps the copy from claiming
      // that name, and the copy stays nameless if no slot is free.
      info->squadronIndex = info->flightIndex = -1;
    }
    for (int j = 0; j < source->memberCount && j < copy->memberCapacity; ++j) {
      auto* from = dynamic_cast<AircraftEntity*>(source->members[j]);
      if (!from) continue;
      auto* a = NewEntity<AircraftEntity>();
      if (!a) break;
      CopyEntity(a, from, CategoryAircraft);
      for (int k = 0; k < 3; ++k) a->position[k] += copy->position[k] - source->position[k];
      a->owningGroup = copy;
      // Replaces the callsign CopyEntity brought over. Places are counted in the copy, so gaps
      // close: source planes in slots 0 and 2 become "Leader" and "Wing1".
      NamePlane(a, copy->memberCount);
      if (!RegisterEntity(a, 1, -1)) {
        DestroyEntity(a, 1);
        break;
      }
      copy->members[copy->memberCount++] = a;
    }
    ReserveFlightName(copy, -1, -1);
  } else if (source->Subtype() == GroupDivision) {
    auto* info = reinterpret_cast<DivisionInfo*>(copy->groupInfo);
    const auto* from = reinterpret_cast<const DivisionInfo*>(source->groupInfo);
    if (info && from) *info = *from;
    // ReserveDivisionName treats the index in the record as the division's own name and would
    // grant it although taken; with the source's index left in, both divisions would share one
    // name.
    if (info) info->nameIndex = -1;
    ReserveDivisionName(copy, -1);
    auto* brain = dynamic_cast<GroupBrain*>(copy->controller);
    for (int j = 0; j < source->memberCount && copy->memberCount < copy->memberCapacity; ++j) {
      auto* fromVehicle = dynamic_cast<VehicleEntity*>(source->members[j]);
      if (!fromVehicle) continue;
      auto* v = NewEntity<VehicleEntity>();
      if (!v) break;
      CopyEntity(v, fromVehicle, CategoryVehicle);
      v->owningGroup = copy;
      if (!RegisterEntity(v, 1, -1)) {
        DestroyEntity(v, 1);
        break;
      }
      // A division's vehicles are kept twice, in the brain and in the member list, so both are
      // updated for each vehicle, and only after it is registered.
      if (brain) brain->AddMember(v);
      copy->members[copy->memberCount++] = v;
    }
  }
  // Also reached when a loop stopped early or the group is of another subtype, so 1 does not
  // promise as many members as the source has.
  return 1;
}

SimEntity* CopySingleObject(const SimEntity* source) {
  SimEntity* copy = nullptr;
  // A null source fails both casts and ends in the null return, as an aircraft does.
  if (auto* s = dynamic_cast<const StructureEntity*>(source)) {
    auto* c = NewEntity<StructureEntity>();
    if (!c) return nullptr;
    CopyEntity(c, s, CategoryStructure);
    c->scale = s->scale;
    for (int k = 0; k < 3; ++k) c->extents[k] = s->extents[k];
    CopyField(c->cityName, int(sizeof c->cityName), s->cityName);
    copy = c;
  } else if (dynamic_cast<const VehicleEntity*>(source)) {
    auto* c = NewEntity<VehicleEntity>();
    if (!c) return nullptr;
    CopyEntity(c, source, CategoryVehicle);
    copy = c;
  } else {
    return nullptr;
  }
  copy->owningGroup = nullptr;
  return copy;
}

int IsBridge(const SimEntity* s) {
  // A null pointer gives type 0, which is no bridge.
  const int32_t t = s ? s->Subtype() : 0;
  return t == 0x2000 || t == 0x2002 || t == 0x2004;
}
