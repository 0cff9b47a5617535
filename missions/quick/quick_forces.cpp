/*
 * Turns the choices of a quick mission into live entities: flights with their aircraft and routes,
 * a tank division, and rings of flak guns. BuildQuickMission settles the target first, because
 * CreateQuickFlight takes its place, altitude base and waypoints from the target and from
 * choices.targetKind. A flight is built as a group, given its route, registered, then filled with
 * planes that share its side and waypoint set. State outside the entities is shared too: the
 * nation templates are rewritten by each flight, PlayerEntity goes to the first leader registered
 * while it is null, and pendingSquadronObjective lets one enemy flight make the objective.
 */
#include "missions/quick/quick_forces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/net_interface.h"
#include "core/text/command_line.h"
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
#include "missions/files/mission_writer.h"
#include "missions/factory/mission_objects.h"
#include "missions/quick/quick_target.h"
#include "missions/session/spawning.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"

namespace {

constexpr uint32_t GroupPlayersFlight = 0x100;

// The mission editor's templates as the quick mission uses them: the
// aircraft and flight templates of both nations take the last flight's
// type and size, the vehicle templates stay.
MemberTemplate& AlliedAircraftTemplate = AlliedFlightMembers;
// These are references, not copies: a type name written through them changes the shared flight
// templates themselves.
MemberTemplate& AxisAircraftTemplate = AxisFlightMembers;
const MemberTemplate& AlliedTankTemplate = AlliedDivisionMembers;
const MemberTemplate& AxisTankTemplate = AxisDivisionMembers;

float Ground(float x, float z) {
  const float p[3] = {x, 0.0f, z};
  return TerrainGetHeight(p, nullptr, 0);
}

bool StartsWithAf(const char* name) { return name && name[0] == 'a' && name[1] == 'f'; }

const char* StructureName(const SimEntity* e) {
  auto* s = dynamic_cast<const StructureEntity*>(e);
  return s ? s->cityName : "";
}

// The nearest "af" structure farther than 8050 m and nearer than 150000 m.
const SimEntity* HomeAirfield(float x, float z) {
  // Both distance limits are exclusive, and of two equally near airfields the first in structure
  // order wins. Null when none is in range, which MakeWaypoints accepts.
  const SimEntity* best = nullptr;
  float bestDistance = 0;
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
    if (!StartsWithAf(StructureName(e))) continue;
    const float d = std::hypot(e->position[0] - x, e->position[2] - z);
    if (d <= QuickHomeNearest || d >= QuickHomeFarthest) continue;
    if (!best || d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

// Code 0x100D and the -1 of an unknown name are neither fighter nor bomber, so for them
// MakeWaypoints leaves the second waypoint as AppendWaypoint made it.
bool IsFighterCode(int32_t code) { return (code >= 0x1000 && code <= 0x1005) || code == 0x100C; }
bool IsBomberCode(int32_t code) { return (code >= 0x1006 && code <= 0x100B) || code == 0x100E || code == 0x100F; }
bool SlowsOnFriendSide(const char* name) {
  for (const char* n : {"B17", "B24", "B26", "C47", "Ar234", "Ju88", "He111"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// The catalog type of an aircraft name of the screen (by its code, so that
// "V-1" finds the catalog's "V1").
const char* CatalogAircraftName(const char* name) {
  // Falls back to the screen's own word when the code has no catalog name.
  const char* byCode = TypeNameForCode(QuickTypeCode(name));
  return byCode ? byCode : name;
}

// Writes the nation's text and its table number from one word, so the two agree. Any side other
// than 2 becomes American.
void SetNation(GroupEntity* g, int32_t side) {
  const char* nation = side == 2 ? "German" : "American";
  CopyField(GroupNationText(g), MissionNationSize, nation);
  g->nation = NationByName(nation);
}

void LocalNetworkName(char* out, int size) {
  // Emptied first, so the caller can tell a missing player list or an own slot out of range by the
  // empty name and use the call sign instead.
  out[0] = 0;
  NetPlayerList players{};
  if (NetGetPlayerList(&players) && players.ownSlot >= 0 && players.ownSlot < NetMaxPlayers)
    CopyField(out, size, players.names[players.ownSlot]);
}

// Steps 6 and 7: the flight's two waypoints.
void MakeWaypoints(GroupEntity* g, int side, int32_t kind, const QuickTarget& target, int32_t code, int* setOut) {
  // Reads the group's yaw and position, so both must be set before this is called.
  const float heading = g->yaw;
  int set;
  if (kind == QuickTargetNone) {
    const float ahead[3] = {g->position[0] + 50.0f * std::sin(heading), g->position[1], g->position[2]};
    set = CreateWaypointSet(ahead);
  } else {
    const float at[3] = {target.x, target.y, target.z};
    set = CreateWaypointSet(at);
    // The first waypoint already stands at the target; this only adds what each side does there.
    // Friends attack, while enemies escort over a division or simply pass 2000 m above a building
    // or bridge.
    if (FlightWaypoint* p = set >= 0 ? FlightPoint(set, 0) : nullptr) {
      if (kind == QuickTargetDivision) {
        p->type = 0;
        if (side == 0) {
          p->action = 5;  // armed reconnaissance over the division
          p->targetSpeed = 220.0f;
          p->target = 0;
          p->radius = 20.0f;
          p->time = 0.0f;
          p->targetClass = 0;
        } else {
          p->action = 2;  // escort
        }
      } else if (side == 0) {
        p->y += 5000.0f;
        p->type = 5;
        p->action = 4;  // strike the target
        p->target = target.objectId;
        p->targetSpeed = 220.0f;
      } else {
        p->y += 2000.0f;
      }
    }
  }
  *setOut = set;
  if (set < 0) return;
  const int index = AppendWaypoint(set, 0);
  FlightWaypoint* p = index >= 0 ? FlightPoint(set, index) : nullptr;
  if (!p) return;
  if (IsFighterCode(code)) {
    // Home: the nearest airfield in reach. Without one the point stays
    // where the route's line put it.
    if (const SimEntity* home = HomeAirfield(g->position[0], g->position[2])) {
      p->x = home->position[0];
      p->z = home->position[2];
      p->y = home->position[1] + 5000.0f;
      p->targetSpeed = 220.0f;
      p->type = 0;
      p->action = 0;
      p->target = 0;
    }
  } else if (IsBomberCode(code)) {
    // The clamps keep the point inside 0..236236 by 0..152152, which is 59 by 38 tiles of 4004 m.
    // With heading 4.72 the sine is about -1, so a start at x = 100000 ends at x = 0, while z
    // moves only some 1158 m.
    p->x = std::clamp(g->position[0] + 236236.0f * std::sin(heading), 0.0f, 236236.0f);
    p->z = std::clamp(g->position[2] + 152152.0f * std::cos(heading), 0.0f, 152152.0f);
    p->y = 5000.0f;
    p->targetSpeed = 170.0f;
    p->type = 0;
    p->action = 0;
    p->target = 0;
  }
}

}  // namespace

float QuickFlightSpeedMph(float a) {
  // At 5000 ft this gives about 356.3 mph. In the upper branch the speed dips first: 397 at 25000
  // ft, 402 again at 30000 ft, then it climbs, to 442 at 40000 ft.
  if (a < 20000.0f) return a / 348.83722f + 342.0f;
  const float t = a - 20000.0f;
  return 402.0f + 0.002f * t * (0.0001f * t - 1.0f);
}

float QuickFlightHeading(int side, const char* situation) {
  // 4.72 points towards -x and 1.572 towards +x. Friends start on the +x side of the target, so
  // the default headings face each other; when a situation changes one of them, both sides fly the
  // same way, one behind the other.
  if (side == 0) return std::strcmp(situation, "Disadvantage") == 0 ? 1.572f : 4.72f;
  return std::strcmp(situation, "Advantage") == 0 ? 4.72f : 1.572f;
}

int CreateQuickFlight(QuickMissionChoicesRecord& choices, int side, int flight, int networkFlag,
                      const QuickTarget& target) {
  // A return of 0 does not prove that the flight exists: a group that could not be made or
  // registered is destroyed and also gives 0.
  const QuickFlightChoice& choice = choices.flights[side][flight];
  const int32_t kind = choices.targetKind;
  // 1. The flight group.
  auto* g = NewEntity<GroupEntity>();
  if (!g) return 0;
  g->type = GetEntityType("Flight");
  g->flags = 0;
  g->id = 0;
  GroupNationText(g)[0] = 0;
  BindEntityModel(g, 0);
  if (!g->type || !NewGroupRecords(g)) {
    DestroyEntity(g, 1);
    return 0;
  }
  // 2, 3. Over the target at the chosen altitude; the friends the
  // separation away towards +x.
  float x = target.x, z = target.z + 1000.0f * static_cast<float>(flight);
  const float targetPoint[3] = {target.x, target.y, target.z};
  // The altitude counts from the ground at the target, not under the flight: 5000 ft is about 1527
  // m above it.
  float y = choices.altitude * QuickFeetToMetres + TerrainGetHeight(targetPoint, nullptr, 0);
  if (side == 0) {
    // 2 miles become 2 * 5280 * 0.30534351, about 3224 m.
    x += choices.separation * 5280.0f * QuickFeetToMetres;
    // The tenth is added to the whole height, ground included. Friends gain it with "Advantage",
    // enemies with "Disadvantage".
    if (std::strcmp(choices.situation, "Advantage") == 0) y *= 1.1f;
  } else if (std::strcmp(choices.situation, "Disadvantage") == 0) {
    y *= 1.1f;
  }
  g->position[0] = x;
  g->position[1] = y;
  g->position[2] = z;
  // 4. The speed of the altitude, towards the other side.
  float v = QuickFlightSpeedMph(y / QuickFeetToMetres) * QuickMphToMetresPerSecond;
  if (side != 0) v = -v;
  // Comes after the sign flip and the conversion, so the 100 is in metres a second and must follow
  // the side's sign to make the jet faster.
  if (std::strcmp(choice.typeName, "Me262") == 0) v += side == 0 ? 100.0f : -100.0f;
  if (side == 0 && SlowsOnFriendSide(choice.typeName)) v *= 0.75f;
  g->velocity[0] = 0;
  g->velocity[1] = 0;
  g->velocity[2] = v;
  // 5. Heading.
  const float heading = QuickFlightHeading(side, choices.situation);
  g->yaw = heading;
  g->pitch = g->roll = 0;
  // 6, 7. Waypoints.
  const int32_t code = QuickTypeCode(choice.typeName);
  int set = -1;
  // Needs the position and yaw set above. The set stays -1 if no route could be made.
  MakeWaypoints(g, side, kind, target, code, &set);
  // 8. Side and nation.
  g->side = side == 0 ? 1 : 2;
  SetNation(g, g->side);
  if (!networkFlag && side == 0 && flight == 0) g->flags |= GroupPlayersFlight;
  // 9. Name and registration.
  ReserveFlightName(g, -1, -1);
  if (!RegisterEntityNotifyLocal(g)) {
    DestroyEntity(g, 1);
    return 0;
  }
  // 10. The aircraft from the nation's templates.
  const bool german = IsGermanAircraftName(choice.typeName);
  // The template follows the aircraft's nation, not the flight's side: a friend flight of Bf109s
  // uses the Axis template but keeps side 1. Its type name must be written before the planes are
  // created from it.
  MemberTemplate& aircraftTemplate = german ? AxisAircraftTemplate : AlliedAircraftTemplate;
  CopyField(aircraftTemplate.typeName, sizeof aircraftTemplate.typeName, CatalogAircraftName(choice.typeName));
  (german ? AxisFlightTemplate : AlliedFlightTemplate).memberCount = choice.planes;
  char networkName[MissionCallSignSize] = {};
  if (networkFlag) LocalNetworkName(networkName, sizeof networkName);
  for (int i = 0; i < choice.planes && i < g->memberCapacity; ++i) {
    auto* a = dynamic_cast<AircraftEntity*>(CreateMissionEntity(aircraftTemplate));
    if (!a) break;
    // The flight is placed unarmed; its planes get the chosen load-out after.
    DropMissionArmament(a);
    g->members[i] = a;
    // Slot and count grow together, so the group never counts an empty slot when it is passed to
    // PlaceFlightAtStart below.
    g->memberCount = i + 1;
    a->owningGroup = g;
    a->side = g->side;
    a->position[0] = g->position[0] - 50.0f * static_cast<float>(i);
    a->position[1] = g->position[1];
    a->position[2] = g->position[2] - 50.0f * static_cast<float>(i);
    a->waypointSet = set;
    a->currentWaypoint = 0;
    const float ground = TerrainGetHeight(g->position, nullptr, 0);
    // The altitude was measured at the target, so higher ground under the flight could leave it
    // too low or buried. The group is lifted to 100 m clear before the flight is placed.
    if (g->position[1] - ground < 100.0f) g->position[1] = ground + 100.0f;
    PlaceFlightAtStart(g);
    if (PilotBrain* brain = PilotBrainOf(a)) brain->skill = choice.skill;
    // Skills 25 and 0 keep the fuel factor the plane was created with.
    if (choice.skill == 75) a->fuelFactor = 0.6f;
    if (choice.skill == 50) a->fuelFactor = 0.8f;
    GiveMissionArmament(a, choice.loadOut);
    if (i == 0) {
      const char* call = (g->flags & GroupPlayersFlight) ? "Player" : "Leader";
      CopyField(a->callSign, MissionCallSignSize, call);
      CopyField(a->mpCallSign, MissionCallSignSize, networkFlag && networkName[0] ? networkName : call);
    } else {
      char wing[MissionCallSignSize];
      std::snprintf(wing, sizeof wing, "Wing%d", i);
      CopyField(a->callSign, MissionCallSignSize, wing);
      CopyField(a->mpCallSign, MissionCallSignSize, wing);
    }
  }
  // 11. Without a target the flights keep their head-on headings.
  if (kind == QuickTargetNone) {
    // Written again because PlaceFlightAtStart has run since the heading was first set.
    g->yaw = heading;
    for (int i = 0; i < g->memberCount; ++i) g->members[i]->yaw = heading;
  }
  // 12. Registered in slot order; the first becomes the player's aircraft
  // when there is none yet.
  for (int i = 0; i < g->memberCount; ++i) {
    SimEntity* member = g->members[i];
    if (!RegisterEntityNotifyLocal(member)) continue;
    // NewSession clears PlayerEntity, so the first leader registered takes it. In a network game
    // that leader was named "Leader" above and becomes "Player" here, while mpCallSign keeps the
    // network name.
    if (i == 0 && !PlayerEntity) {
      auto* a = static_cast<AircraftEntity*>(member);
      PlayerEntity = a;
      CopyField(a->callSign, MissionCallSignSize, "Player");
      a->currentWaypoint = 0;
      a->flags |= EntityFlagPlayer;
    }
  }
  // 13. Without a target the first enemy flight is the objective.
  if (kind == QuickTargetNone && side == 1 && choices.pendingSquadronObjective) {
    auto* found = dynamic_cast<GroupEntity*>(FindEntity(g->id));
    if (!found) return -1;
    CreateSquadronObjective(reinterpret_cast<const FlightInfo*>(found->groupInfo)->squadronIndex);
    // BuildQuickMission sets this to 1 before the flights; clearing it keeps later enemy flights
    // from adding a second objective.
    choices.pendingSquadronObjective = 0;
  }
  return 0;
}

int32_t CreateQuickDivision(int32_t side, float x, float y, float z) {
  auto* g = NewEntity<GroupEntity>();
  if (!g) return 0;
  g->type = GetEntityType("Division");
  g->flags = 0;
  g->id = 0;
  GroupNationText(g)[0] = 0;
  BindEntityModel(g, 0);
  g->position[0] = x;
  g->position[1] = y;
  g->position[2] = z;
  g->side = side;
  // The records must exist before the name is reserved and the division's info is written below.
  if (!g->type || !NewGroupRecords(g)) {
    DestroyEntity(g, 1);
    return 0;
  }
  ReserveDivisionName(g, -1);
  auto* info = reinterpret_cast<DivisionInfo*>(g->groupInfo);
  info->stance = 1;
  info->health = 100.0f;
  info->size = 1;
  if (g->controller) g->controller->flags = 1;  // the stance's brain flag, as the reader sets it
  g->velocity[0] = g->velocity[1] = g->velocity[2] = 0;
  SetNation(g, side == 2 ? 2 : 1);
  if (!RegisterEntity(g, 1, -1)) {
    DestroyEntity(g, 1);
    return 0;
  }
  const MemberTemplate& tanks = side == 1 ? AlliedTankTemplate : AxisTankTemplate;
  SpawnGroupMembers(g, GetEntityType(tanks.typeName), 1, true);
  // Read after registration, since the id was set to 0 above. BuildQuickMission makes a division
  // objective only for an id above 0.
  return static_cast<int32_t>(g->id);
}

int PlaceTargetDefenses(const QuickMissionChoicesRecord& choices, const QuickTarget& target) {
  // The first friend flight's type alone decides the guns' nation; their side is 2 either way.
  const bool germanPlayer = IsGermanFighterName(choices.flights[0][0].typeName);
  int32_t gun = 0;
  float radius = 0;
  if (std::strcmp(choices.defense, "Heavy AA") == 0) {
    gun = germanPlayer ? 0x3009 : 0x301F;  // ALLIEDFLAKGUN, AXISFLAKGUN
    radius = 3282.0f;
  } else if (std::strcmp(choices.defense, "Light AA") == 0) {
    gun = germanPlayer ? 0x300B : 0x3020;  // M16, WHIRLWIND
    radius = 1094.0f;
  } else {
    return 0;
  }
  const char* name = TypeNameForCode(gun);
  if (!name) return 0;
  const MemberTemplate from = MakeMemberTemplate(name, 2);
  int made = 0;
  for (int i = 0; i < 3; ++i) {
    // The batteries stand about 120 degrees apart, and the six guns of each about 60 degrees apart
    // on a circle of 38.29 m. For "Heavy AA", battery 1 is centred some 2843 m towards +x and 1640
    // m towards -z from the target.
    const float a = static_cast<float>(i) * 2.094f;
    for (int j = 0; j < 6; ++j) {
      const float b = static_cast<float>(j) * 1.047f;
      SimEntity* e = CreateMissionEntity(from);
      // A gun that cannot be created ends the work with the count so far, while one that cannot be
      // registered is destroyed and skipped, so the result may be below 18.
      if (!e) return made;
      e->position[0] = target.x + radius * std::sin(a) + 38.29f * std::sin(b);
      e->position[2] = target.z + radius * std::cos(a) + 38.29f * std::cos(b);
      // Taken at the gun's own x and z, so these must be set first; each gun then stands on its
      // own ground.
      e->position[1] = Ground(e->position[0], e->position[2]);
      // 3.1459, as the batteries were always turned: back towards the target.
      e->yaw = a + 3.1459f;
      e->pitch = e->roll = 0;
      e->side = 2;
      if (auto* v = dynamic_cast<VehicleEntity*>(e)) InitVehicleMotion(v);
      if (!RegisterEntity(e, 1, -1)) {
        DestroyEntity(e, 1);
        continue;
      }
      ++made;
    }
  }
  return made;
}
