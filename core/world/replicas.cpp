// Replicas built from creation records.
#include "core/world/replicas.h"

#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/world/vehicle_motion.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"

namespace {

// Turns a creation record from another machine into a local entity. CreateRemoteEntity checks the
// record's length, lets the builder for its category make the object, then adds position, velocity
// and angles through ReadCommon and registers it. ReadCommon has to follow the builders, because
// they reset the flags to 0 and it adds the remote flag. Stores take a shorter path: a hook
// creates them and they are returned without the later steps. A replica that cannot be registered
// is unlinked from its group and destroyed.
void ReadCommon(SimEntity* e, const uint8_t* r) {
  for (int i = 0; i < 3; ++i) {
    e->position[i] = EventFloat(r, 5 + i);
    e->velocity[i] = EventFloat(r, 8 + i);
  }
  e->yaw = EventFloat(r, 11);
  e->pitch = EventFloat(r, 12);
  e->roll = EventFloat(r, 13);
  e->flags |= EntityFlagRemote;
}

// A 30-byte text field of the record, always terminated.
void CopyCallSign(char* out, const uint8_t* field) {
  // All 30 bytes are copied, so the whole field must lie inside the record; at most 29 characters
  // survive. In an aircraft record the two fields take bytes 84 to 113 and 114 to 143.
  std::memcpy(out, field, 30);
  out[29] = 0;
}

// Armament is optional: without the hook, or when it builds nothing, the entity stays unarmed and
// the replica is still made.
void AttachArmament(SimEntity* e, int32_t loadOut, int32_t subtype) {
  if (!WorldEventHooks.buildArmament) return;
  Armament* a = WorldEventHooks.buildArmament(loadOut, subtype, e);
  if (!a) return;
  e->SetArmament(a);
  a->owner = e;
}

// Sets identity, group, side, names and engines. Position, velocity and angles are still unset on
// return; ReadCommon fills them.
SimEntity* BuildAircraft(EntityType* type, const uint8_t* r) {
  auto* a = NewEntity<AircraftEntity>();
  if (!a) return nullptr;
  a->motionModel = nullptr;
  a->flags = 0;
  a->type = type;
  BindEntityModel(a, 0);
  a->id = static_cast<uint32_t>(EventWord(r, 0));
  a->missionTag = EventWord(r, 1);
  // The group is looked up by id. If no group is found, the aircraft is still built but enters no
  // member table.
  a->owningGroup = FindEntity(static_cast<uint32_t>(EventWord(r, 2)));
  a->pilotAboard = 1;
  if (auto* g = dynamic_cast<GroupEntity*>(a->owningGroup); g && g->members) {
    for (int32_t i = 0; i < g->memberCapacity; ++i) {
      // The first empty slot is taken, and the count rises only when a slot was filled.
      if (!g->members[i]) {
        g->members[i] = a;
        g->memberCount += 1;
        break;
      }
    }
  }
  a->side = EventWord(r, 17);
  CopyCallSign(a->mpCallSign, r + 84);
  CopyCallSign(a->callSign, r + 114);
  AttachArmament(a, EventWord(r, 18), type->subtype);
  a->waypointSet = EventWord(r, 19);
  a->currentWaypoint = EventWord(r, 20);
  a->engineCount = static_cast<uint8_t>(type->engineCount);
  a->engineKind = static_cast<uint8_t>(type->engineKind);
  // At most four engines are set up, even if the type's count is higher.
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    AircraftEngine& engine = a->engines[i];
    std::memset(&engine, 0, sizeof engine);
    engine.running = 1;
    engine.rpm = 3000.0f;
    engine.value4 = 75.0f;
    engine.value5 = 130.0f;
  }
  return a;
}

SimEntity* BuildVehicle(EntityType* type, const uint8_t* r) {
  // Both kinds are handled through one vehicle pointer, so only the allocation differs for 0x301D.
  auto* v = type->subtype == 0x301D ? NewEntity<HumanEntity>() : NewEntity<VehicleEntity>();
  if (!v) return nullptr;
  v->flags = 0;
  v->id = static_cast<uint32_t>(EventWord(r, 0));
  v->missionTag = EventWord(r, 1);
  v->type = type;
  BindEntityModel(v, 0);
  v->side = EventWord(r, 17);
  AttachArmament(v, EventWord(r, 18), type->subtype);
  // Set before the motion set-up and the troop hook, so both already see a remote entity.
  v->flags |= EntityFlagRemote;
  InitVehicleMotion(v);
  if (type->subtype == 0x3025 && WorldEventHooks.initTroopGroupMembers) WorldEventHooks.initTroopGroupMembers(v, 8);
  return v;
}

// Builds a flight with room for four members and four info words, taken from record words 18 to
// 21.
SimEntity* BuildFlight(EntityType* type, const uint8_t* r) {
  auto* g = NewEntity<GroupEntity>();
  if (!g) return nullptr;
  g->flags = 0;
  g->groupInfo = static_cast<int32_t*>(AllocBlock(Pools::SimNoFree, 16, 0));
  g->members = static_cast<SimEntity**>(AllocBlock(Pools::SimNoFree, 4 * sizeof(SimEntity*), 0));
  // Gives up before the id and any links are set, so no other group points at this one yet.
  if (!g->groupInfo || !g->members) {
    DestroyEntity(g, 1);
    return nullptr;
  }
  // BuildAircraft takes a null slot as free, so the table must start out cleared.
  std::memset(g->members, 0, 4 * sizeof(SimEntity*));
  g->memberCapacity = 4;
  g->memberCount = 0;
  g->type = type;
  BindEntityModel(g, 0);
  g->id = static_cast<uint32_t>(EventWord(r, 0));
  g->missionTag = EventWord(r, 1);
  // A group already known under the same mission tag is pointed at this replica.
  // CreateRemoteEntity takes that link back if registration fails.
  if (SimEntity* tagged = FindEntityByMissionTag(g->missionTag))
    if (auto* tg = dynamic_cast<GroupEntity*>(tagged)) tg->linkedGroup = g;
  g->owningGroup = FindEntity(static_cast<uint32_t>(EventWord(r, 2)));
  g->side = EventWord(r, 17);
  for (int i = 0; i < 4; ++i) g->groupInfo[i] = EventWord(r, 18 + i);
  return g;
}

// A store needs its releasing entity to exist here; otherwise nothing is built.
SimEntity* BuildStore(EntityType* type, const uint8_t* r) {
  SimEntity* releaser = FindEntity(static_cast<uint32_t>(EventWord(r, 2)));
  if (!releaser || !WorldEventHooks.createOrdnance) return nullptr;
  float position[3], velocity[3], angles[3];
  for (int i = 0; i < 3; ++i) {
    position[i] = EventFloat(r, 5 + i);
    velocity[i] = EventFloat(r, 8 + i);
    angles[i] = EventFloat(r, 11 + i);
  }
  SimEntity* store = WorldEventHooks.createOrdnance(type->subtype, position, velocity, angles, releaser, 1,
                                                    EventWord(r, 18), EventWord(r, 19), 0);
  if (!store) return nullptr;
  // Velocity is written again after creation, so the record's value stands whatever the hook
  // stored; the rates are not passed to the hook at all.
  for (int i = 0; i < 3; ++i) {
    store->velocity[i] = velocity[i];
    store->rates[i] = EventFloat(r, 14 + i);
  }
  store->flags |= EntityFlagRemote;
  return store;
}

}  // namespace

SimEntity* CreateRemoteEntity(const uint8_t* r, int32_t length) {
  // The common length is checked before the category and subtype words are read, and each case
  // checks its own length before its builder reads further.
  if (!r || length < CreationRecordCommon) return nullptr;
  int32_t category = EventWord(r, 3);
  int32_t subtype = EventWord(r, 4);
  EntityType* type = GetTypeByCode(category, subtype);
  if (!type) return nullptr;
  SimEntity* e = nullptr;
  switch (category) {
    case CategoryAircraft:
      if (length < CreationRecordAircraft) return nullptr;
      e = BuildAircraft(type, r);
      break;
    case CategoryVehicle:
      if (length < CreationRecordVehicle) return nullptr;
      e = BuildVehicle(type, r);
      break;
    case CategoryStore:
      if (length < CreationRecordStore) return nullptr;
      return BuildStore(type, r);
    case CategoryGroup:
      if (subtype != 0x6000 || length < CreationRecordFlight) return nullptr;
      e = BuildFlight(type, r);
      break;
    case CategoryEffect:
      // Parachutes are built by the object code; other effects are not
      // replicated.
      if (subtype != 0x4014 || length < CreationRecordParachute || !WorldEventHooks.buildParachuteReplica)
        return nullptr;
      e = WorldEventHooks.buildParachuteReplica(type, r);
      break;
    default:
      return nullptr;
  }
  if (!e) return nullptr;
  ReadCommon(e, r);
  if (category == CategoryAircraft) {
    // Speed is the length of the velocity vector: 3, 4, 0 gives 5. The floor of 0.00001 keeps it
    // above zero for a motionless aircraft.
    float v2 = e->velocity[0] * e->velocity[0] + e->velocity[1] * e->velocity[1] + e->velocity[2] * e->velocity[2];
    e->speed = std::sqrt(v2);
    if (e->speed < 0.00001f) e->speed = 0.00001f;
  }
  // Created after ReadCommon and the speed, so the hook sees the replica's motion values filled
  // in.
  if ((category == CategoryAircraft || category == CategoryVehicle) && WorldEventHooks.netMotionStateCreate)
    e->netMotion = WorldEventHooks.netMotionStateCreate(e);
  if (!RegisterRemoteEntity(e)) {
    // Take a replica aircraft back out of its group, and a replica flight
    // off the group it was linked to, before it goes.
    LeaveOwningGroup(e);
    // The link is cleared only if it still points at this replica, so a link to another group
    // survives.
    if (category == CategoryGroup)
      if (auto* tagged = dynamic_cast<GroupEntity*>(FindEntityByMissionTag(e->missionTag)); tagged && tagged->linkedGroup == e)
        tagged->linkedGroup = nullptr;
    DestroyEntity(e, 1);
    return nullptr;
  }
  // Reached only after registration succeeded, so a failed replica releases no triggers.
  if (WorldEventHooks.releaseWaitingTriggers) WorldEventHooks.releaseWaitingTriggers(e);
  return e;
}
