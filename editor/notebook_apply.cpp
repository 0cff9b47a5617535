/*
 * Writes the values of one notebook page back into the mission objects. EditorApplyNotebook clears
 * the note, turns away the game types that may not edit, and hands the page to the function for
 * the selected kind. The page functions look their fields up by id through Find, so a field
 * missing from the record leaves its value alone. They work in a fixed order because later fields
 * read what earlier ones stored: the heading directs the speed, and the final position decides the
 * ground height. A result of 0 undoes nothing already written.
 */
#include "editor/notebook_apply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "editor/notebook_fill.h"
#include "editor/notebook_tables.h"
#include "editor/trigger_pages.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/session/spawning.h"
#include "missions/waypoints/waypoints.h"
#include "multi/game/player_roster.h"
#include "gui/network/lobby_session.h"
#include "scene/world/terrain.h"

// Page 0 takes position and notes, page 1 the target, any other page the action. A new target type
// on page 1 ends the apply early, before the remaining fields are read.
static int ApplyWaypointPage(const NotebookPageValues& page, FlightWaypoint* point, int pageIndex, EditorChangeNote* note);

// Needs a group with its division info; without it nothing is written and the result is 0. A
// stance field with no chosen row counts as the second row.
static int ApplyDivisionPage(const NotebookPageValues& page, GroupEntity* division, EditorChangeNote* note);

// The callsign as stored: blanks and tabs become underscores, at most 28
// characters.
static void NotebookCallsign(char* out, int size, const char* typed);

// Refuses with 0 for a null flight, an aircraft name without a type, or a type outside the
// player's fighters while a member carries EntityFlagPlayerToo.
static int ApplyFlightPage(const NotebookPageValues& page, GroupEntity* flight, EditorChangeNote* note);

// The index must lead to an aircraft other than a V1, else the result is 0. In a network game fuel
// and loadout are taken only for the player's own plane, callsign and skill not at all, and the
// pilot choice goes through the roster.
static int ApplyPlanePage(const NotebookPageValues& page, GroupEntity* flight, int planeIndex);

namespace {

// Field ids of the flight, plane, waypoint, division and unit pages.
enum : int32_t {
  // Ids repeat between pages: 8 is the nationality of a flight but the fuel of a plane, and 49 is
  // a runway on one waypoint page and the action on another. An id has a meaning only together
  // with its page.
  FieldSquad = 2, FieldFlightName = 3, FieldAircraft = 4, FieldNationality = 8, FieldFuel = 8,
  FieldCallsign = 16, FieldPilot = 17, FieldRating = 18, FieldMeterY = 19, FieldMeterX = 20,
  FieldAltitude = 21, FieldSpeed = 23, FieldLoadout = 24, FieldWaySet = 25,
  FieldPointMeterX = 25, FieldPointMeterY = 32, FieldNotes = 35,
  FieldTargetType = 36, FieldTargetMeterX = 37, FieldTargetMeterY = 38, FieldTargetAltitude = 40,
  FieldTargetSpeed = 41, FieldTargetName = 39, FieldTargetRunway = 49, FieldTargetStructure = 50,
  FieldAction = 49, FieldActionAltitude = 52, FieldRadius = 53, FieldTargetClass = 55, FieldMinutes = 56,
  FieldDivision = 57, FieldDivMeterY = 65, FieldDivMeterX = 66, FieldDivNationality = 64, FieldDivStance = 67,
  FieldDivHeading = 71,
  FieldUnitMeterX = 146, FieldUnitMeterY = 147, FieldUnitHeading = 149, FieldUnitStance = 150,
};
// Stored as a waypoint's action when its type changes. FillWaypointPage then puts the type's
// fallback in its place if the new type does not offer it.
constexpr int32_t ActionTargetChanged = 11;
// Heading lists run in steps of 45 degrees, in radians: row 2 gives about 1.57, a quarter turn.
constexpr float EighthTurn = 3.14159f * 0.25f;

// A true result also proves the field is there, so callers read it without a null check of their
// own.
bool Selected(const NotebookFieldValue* f) { return f && f->selection >= 0; }

float Ground(const float* position) { return TerrainGetHeight(position, nullptr, 0); }

// A coordinate typed into a Meter field, clamped to the world; false when
// the text is not a number of digits and points.
bool Coordinate(const NotebookFieldValue* f, float limit, float* out) {
  // An empty text or one with a minus sign is refused and leaves the old coordinate in place. A
  // text with two points passes the check, and atof reads it up to the second one.
  if (!f || !f->text[0] || !IsNumericText(f->text)) return false;
  *out = std::clamp(static_cast<float>(std::atof(f->text)), 0.0f, limit);
  return true;
}

// The table ends at a row with a null or empty keyword. The result is the row's loadout number,
// not its index, and -1 when the subtype has no row.
int32_t FirstLoadOutOf(int32_t subtype) {
  for (const LoadOutRow* row = LoadOutTable; row->keyword && row->keyword[0]; ++row)
    if (row->subtype == subtype) return row->number;
  return -1;
}

// Gives null for an index out of range, an empty slot or a member that is no aircraft, so loops
// over a flight can simply skip such members.
AircraftEntity* Plane(GroupEntity* flight, int index) {
  if (!flight || index < 0 || index >= flight->memberCount || !flight->members) return nullptr;
  SimEntity* m = flight->members[index];
  return m && m->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(m) : nullptr;
}

void Note(EditorChangeNote* note, int32_t message, void* object) {
  if (note) *note = {message, object};
}

}  // namespace

// The pointer leads into this record, so it lasts no longer than the record, and a later Set of
// the same id changes what it shows.
const NotebookFieldValue* NotebookPageValues::Find(int32_t id) const {
  for (int i = 0; i < count; ++i)
    if (fields[i].fieldId == id) return &fields[i];
  return nullptr;
}

NotebookPageValues& NotebookPageValues::Set(int32_t id, int32_t selection, const char* text, int32_t value) {
  NotebookFieldValue* f = const_cast<NotebookFieldValue*>(Find(id));
  if (!f) {
    // With all 15 slots taken a new id is dropped without a sign to the caller; replacing an id
    // already present still works.
    if (count >= kFields) return *this;
    f = &fields[count++];
  }
  f->fieldId = id;
  f->selection = selection;
  f->value = value;
  CopyField(f->text, sizeof f->text, text ? text : "");
  return *this;
}

bool IsNumericText(const char* text) {
  for (const char* c = text; c && *c; ++c)
    if ((*c < '0' || *c > '9') && *c != '.') return false;
  return true;
}

// The buffer size also limits the length, with one place kept for the closing zero, so size must
// be at least 1. "Red Baron" becomes "Red_Baron", and a null text gives an empty callsign.
void NotebookCallsign(char* out, int size, const char* typed) {
  const int limit = std::min(size - 1, 28);
  int n = 0;
  for (const char* c = typed; c && *c && n < limit; ++c) out[n++] = (*c == ' ' || *c == '\t') ? '_' : *c;
  out[n] = '\0';
}

// The buffer is emptied first, so a missing info record or an index outside its name table leaves
// an empty name. Callers must look at the text, since the result does not tell success from
// failure.
int GetAggregateDisplayName(char* buffer, int size, const SimEntity* group) {
  if (!buffer || size <= 0) return 1;
  buffer[0] = '\0';
  if (!group || group->Category() != CategoryGroup) return 1;
  const auto* g = static_cast<const GroupEntity*>(group);
  switch (group->Subtype()) {
    case GroupFlight: {
      // What groupInfo points to depends on the group's subtype, so the cast is valid only inside
      // the matching case.
      const auto* info = reinterpret_cast<const FlightInfo*>(g->groupInfo);
      if (!info || (g->side != 1 && g->side != 2)) break;
      if (info->squadronIndex < 0 || info->squadronIndex >= SquadronNameCount || info->flightIndex < 0 ||
          info->flightIndex >= FlightNameCount)
        break;
      const bool allied = g->side == 1;
      std::snprintf(buffer, size, "%s %s",
                    (allied ? AlliedSquadronNames : AxisSquadronNames)[info->squadronIndex],
                    (allied ? AlliedFlightNames : AxisFlightNames)[info->flightIndex]);
      break;
    }
    case GroupArmy:
      if (g->groupInfo) CopyField(buffer, size, reinterpret_cast<const ArmyGroupInfo*>(g->groupInfo)->name);
      break;
    case GroupDivision: {
      const auto* info = reinterpret_cast<const DivisionInfo*>(g->groupInfo);
      // For divisions a side other than 1 counts as Axis, while a flight needs side 1 or 2 to get
      // a name.
      const int n = g->side == 1 ? AlliedDivisionCount : AxisDivisionCount;
      if (info && info->nameIndex >= 0 && info->nameIndex < n)
        CopyField(buffer, size, (g->side == 1 ? AlliedDivisionNames : AxisDivisionNames)[info->nameIndex]);
      break;
    }
    case GroupAirbase: {
      const auto* info = reinterpret_cast<const AirbaseInfo*>(g->groupInfo);
      if (info && info->airbaseIndex >= 0 && info->airbaseIndex < AirbaseCount)
        CopyField(buffer, size, AirbaseTable[info->airbaseIndex].name);
      break;
    }
    default:
      break;
  }
  return 1;
}

int ApplyPlanePage(const NotebookPageValues& page, GroupEntity* flight, int planeIndex) {
  AircraftEntity* plane = Plane(flight, planeIndex);
  if (!plane || plane->Subtype() == V1Subtype) return 0;
  const bool network = MissionNetworkGame() != 0;
  const bool own = plane == PlayerEntity;
  // Row 0 is a full tank and each further row a quarter less, so row 3 gives 0.25. No chosen row
  // fills the tank.
  if (const NotebookFieldValue* f = page.Find(FieldFuel); f && (!network || own))
    plane->fuelFactor = f->selection >= 0 ? 1.0f - 0.25f * static_cast<float>(f->selection) : 1.0f;
  if (const NotebookFieldValue* f = page.Find(FieldCallsign); f && !network && f->text[0]) {
    NotebookCallsign(plane->callSign, sizeof plane->callSign, f->text);
    NotebookCallsign(plane->mpCallSign, sizeof plane->mpCallSign, f->text);
  }
  // Row 0 hands the plane to the player. It is passed over for types outside the player's
  // fighters, for the plane already flown and for one that carries EntityFlagPlayerToo.
  if (const NotebookFieldValue* f = page.Find(FieldPilot);
      f && f->selection == 0 && IsPlayerFighterType(plane->Subtype()) && !own &&
      !(plane->flags & EntityFlagPlayerToo)) {
    if (!network) {
      // The flags come off the old plane before the new one is set, so that the old plane does not
      // stay marked as the player's.
      if (PlayerEntity) PlayerEntity->flags &= ~(EntityFlagPlayer | EntityFlagPlayerToo);
      SetPlayerPlane(flight, planeIndex);
    } else if (const int slot = MpRosterFindPlane(plane); slot >= 0) {
      // In a network game the plane is asked for through the network
      // briefing, which owns the roster.
      MpSelectPlane(slot);
    }
  }
  if (const NotebookFieldValue* f = page.Find(FieldRating); f && !network) {
    // The skill belongs to the pilot's brain; a plane with no controller or one of another class
    // has nowhere to store it.
    if (auto* pilot = dynamic_cast<PilotBrain*>(plane->controller))
      pilot->skill = f->selection >= 0 && f->selection < SkillOptionCount ? SkillOptions[f->selection].value : 0;
  }
  // The value is the loadout number from the table, which differs from the row in the list.
  if (const NotebookFieldValue* f = page.Find(FieldLoadout); Selected(f) && (!network || own))
    GiveMissionArmament(plane, f->value);
  return 1;
}

int ApplyFlightPage(const NotebookPageValues& page, GroupEntity* flight, EditorChangeNote* note) {
  if (!flight) return 0;
  auto* info = reinterpret_cast<FlightInfo*>(flight->groupInfo);
  // Heights are worked on above the ground. The flight is put at its start
  // only once its height is absolute again (the start reads absolute
  // heights), also when a later field is refused.
  flight->position[1] -= Ground(flight->position);
  // The destructor runs on each way out of the function, early refusals included. It adds the
  // ground under the position as it is then, so a flight keeps its height above ground when it
  // moves: at 170 over ground of 120 it is worked on as 50, and over ground of 200 it ends at 250.
  struct Absolute {
    GroupEntity* f;
    bool place = false;
    ~Absolute() {
      f->position[1] += Ground(f->position);
      if (place) PlaceFlightAtStart(f);
    }
  } absolute{flight};
  // Set once the flight has a parking place. Speed and typed coordinates are then ignored, as they
  // would drag it off the airbase.
  bool parked = false;
  // Choosing a squadron asks for its first flight name. The name field comes after it and uses the
  // squadron index the info record holds by then.
  if (const NotebookFieldValue* f = page.Find(FieldSquad); Selected(f)) ReserveFlightName(flight, f->selection, 0);
  if (const NotebookFieldValue* f = page.Find(FieldFlightName); Selected(f))
    ReserveFlightName(flight, info ? info->squadronIndex : 0, f->selection);
  if (const NotebookFieldValue* f = page.Find(FieldNationality); Selected(f)) {
    CopyField(GroupNationText(flight), MissionNationSize, f->text);
    flight->nation = NationByName(f->text);
  }
  if (const NotebookFieldValue* f = page.Find(FieldAircraft); Selected(f)) {
    EntityType* type = GetTypeByDisplayName(f->text);
    if (!type) return 0;
    // The whole flight is checked before a single plane is changed, so a refusal here does not
    // leave the aircraft types mixed.
    if (!IsPlayerFighterType(type->subtype))
      for (int i = 0; i < flight->memberCount; ++i)
        if (AircraftEntity* p = Plane(flight, i); p && (p->flags & EntityFlagPlayerToo)) return 0;
    for (int i = 0; i < flight->memberCount; ++i) {
      AircraftEntity* p = Plane(flight, i);
      if (!p) continue;
      // Meeting a plane that already has the type ends the loop, so applying an unchanged page
      // keeps the models and loadouts as they are.
      if (p->type == type) break;
      p->type = type;
      // The model is bound after the type is set, and the loadout is the first one listed for the
      // new subtype.
      BindEntityModel(p, 1);
      GiveMissionArmament(p, FirstLoadOutOf(type->subtype));
    }
  }
  // The field's presence is enough to run the parking test and the placing at the start; a chosen
  // row is needed only to change the height.
  if (const NotebookFieldValue* f = page.Find(FieldAltitude)) {
    if (Selected(f) && f->selection < AltitudeOptionCount) {
      // The options are in feet above ground: 1000 feet are stored as about 305 metres.
      flight->position[1] = static_cast<float>(AltitudeOptions[f->selection].value) / FeetPerMetre;
      // The old place is given back before the test below may reserve another, so the flight does
      // not hold two.
      if (flight->reservedAirbase != -1) ReleaseAirbaseParking(flight);
    }
    // Less than one metre above ground counts as standing on it, which needs a parking place. If
    // none is free the flight is put in the air at 50 metres.
    if (flight->position[1] < 1.0f) {
      float offset = 0;
      int row = ReserveAirbaseParking(flight, flight->position, 1, &offset);
      if (row < 0) {
        flight->position[1] = 50.0f;
      } else {
        flight->reservedAirbase = row;
        flight->position[0] = AirbaseTable[row].x;
        flight->position[2] = AirbaseTable[row].z + offset;
        flight->velocity[0] = flight->velocity[1] = flight->velocity[2] = 0;
        parked = true;
      }
    }
    absolute.place = true;
  }
  if (const NotebookFieldValue* f = page.Find(FieldSpeed); !parked && Selected(f) && f->selection < SpeedOptionCount) {
    int mph = SpeedOptions[f->selection].value;
    // A zero speed in row 0 stays zero, because there is no row before it to take.
    if (mph == 0 && f->selection > 0) mph = SpeedOptions[f->selection - 1].value;  // a flight in the air flies
    const float v = static_cast<float>(mph) * MetresPerSecondPerMph;
    // Yaw 0 points along positive z: at a quarter turn the whole speed lies on x.
    flight->velocity[0] = std::sin(flight->yaw) * v;
    flight->velocity[1] = 0;
    flight->velocity[2] = std::cos(flight->yaw) * v;
  }
  if (!parked) {
    Coordinate(page.Find(FieldMeterX), WorldLimitX, &flight->position[0]);
    Coordinate(page.Find(FieldMeterY), WorldLimitZ, &flight->position[2]);
  }
  if (const NotebookFieldValue* f = page.Find(FieldWaySet); Selected(f)) {
    if (f->selection == 0) {
      if (AircraftEntity* p = Plane(flight, 0)) p->waypointSet = DefaultWaypointSet;
    } else {
      for (int i = 0; i < flight->memberCount; ++i)
        if (AircraftEntity* p = Plane(flight, i)) {
          // The value is the set's own number, not the row. The waypoint index starts again at 0
          // because the old one counted points of the former set.
          p->waypointSet = f->value;
          p->currentWaypoint = 0;
        }
    }
  }
  Note(note, EditorGroupChanged, flight);
  return 1;
}

int ApplyDivisionPage(const NotebookPageValues& page, GroupEntity* division, EditorChangeNote* note) {
  auto* info = division ? reinterpret_cast<DivisionInfo*>(division->groupInfo) : nullptr;
  if (!info) return 0;
  if (const NotebookFieldValue* f = page.Find(FieldDivision); Selected(f)) ReserveDivisionName(division, f->selection);
  if (const NotebookFieldValue* f = page.Find(FieldDivNationality); Selected(f))
    CopyField(GroupNationText(division), MissionNationSize, f->text);
  Coordinate(page.Find(FieldDivMeterY), WorldLimitZ, &division->position[2]);
  Coordinate(page.Find(FieldDivMeterX), WorldLimitX, &division->position[0]);
  // Row 0 stores 1 (advance) and anything else 2 (hold), the reverse of what FillDivisionPage
  // shows.
  if (const NotebookFieldValue* f = page.Find(FieldDivStance)) info->stance = f->selection == 0 ? 1 : 2;
  if (const NotebookFieldValue* f = page.Find(FieldDivHeading); Selected(f))
    division->yaw = static_cast<float>(f->selection) * EighthTurn;
  Note(note, EditorGroupChanged, division);
  return 1;
}

int ApplyUnitPage(const NotebookPageValues& page, SimEntity* object, EditorChangeNote* note) {
  // Objects with the keep flag belong to the fixed world and are not edited. The game type is
  // tested here too because the function can be called without EditorApplyNotebook.
  if (!object || GameType == GameSingleMission || GameType == GameCampaign || (object->flags & EntityFlagKeep))
    return 0;
  Coordinate(page.Find(FieldUnitMeterX), WorldLimitX, &object->position[0]);
  Coordinate(page.Find(FieldUnitMeterY), WorldLimitZ, &object->position[2]);
  // The heading must be stored before the stance, which points the velocity along the yaw.
  if (const NotebookFieldValue* f = page.Find(FieldUnitHeading); Selected(f))
    object->yaw = static_cast<float>(f->selection) * EighthTurn;
  if (const NotebookFieldValue* f = page.Find(FieldUnitStance)) {
    // A flak tower stays still whatever stance is chosen.
    if (object->Subtype() == FlakTowerSubtype) {
      object->velocity[0] = object->velocity[1] = object->velocity[2] = 0;
    } else if (Selected(f) && f->selection < StanceOptionCount) {
      const float v = static_cast<float>(StanceOptions[f->selection].value);
      object->velocity[0] = std::sin(object->yaw) * v;
      object->velocity[2] = std::cos(object->yaw) * v;
    }
  }
  Note(note, EditorUnitChanged, object);
  return 1;
}

int ApplyWaypointPage(const NotebookPageValues& page, FlightWaypoint* p, int pageIndex, EditorChangeNote* note) {
  if (!p) return 0;
  if (pageIndex == 0) {
    Coordinate(page.Find(FieldPointMeterX), WorldLimitX, &p->x);
    Coordinate(page.Find(FieldPointMeterY), WorldLimitZ, &p->z);
    if (const NotebookFieldValue* f = page.Find(FieldNotes)) CopyField(p->notes, sizeof p->notes, f->text);
    Note(note, EditorWaypointChanged, p);
    return 1;
  }
  if (pageIndex == 1) {
    if (const NotebookFieldValue* f = page.Find(FieldTargetType); Selected(f) && f->selection != p->type) {
      // The other fields on the page were laid out for the old type, so they are not read. The old
      // target goes, and the flag tells the next fill of the action page to check the action.
      p->type = f->selection;
      p->action = ActionTargetChanged;
      p->target = 0;
      NotebookObjectChanged = 1;
      return 1;
    }
    float at[3] = {p->x, p->y, p->z};
    // These are the types for which WaypointPageRows shows the altitude row.
    if (p->type == 0 || p->type == 3 || p->type == 5)
      if (const NotebookFieldValue* f = page.Find(FieldTargetAltitude); Selected(f) && f->selection < AltitudeOptionCount)
        p->y = static_cast<float>(AltitudeOptions[f->selection].value) / FeetPerMetre;
    // Without a chosen row the speed becomes 250 mph.
    if (const NotebookFieldValue* f = page.Find(FieldTargetSpeed))
      p->targetSpeed = Selected(f) && f->selection < SpeedOptionCount ? static_cast<float>(SpeedOptions[f->selection].value)
                                                                      : 250.0f;
    // The target chosen in its list: the point moves onto it.
    auto target = [&](int32_t field, bool wanted) {
      const NotebookFieldValue* f = page.Find(field);
      // The rows None and Select From Map carry WaypointNoTarget and 0; neither moves the point
      // here.
      if (!wanted || !Selected(f) || f->value == WaypointNoTarget || f->value == 0) return;
      if (SimEntity* e = FindEntity(uint32_t(f->value))) {
        p->target = f->value;
        p->x = e->position[0];
        p->z = e->position[2];
      }
    };
    target(FieldTargetName, p->type == 1 || p->type == 2 || p->type == 4);
    target(FieldTargetRunway, p->type == 3);
    target(FieldTargetStructure, p->type == 5);
    // Only a type 0 point takes typed coordinates; the other types get their place from the
    // target.
    if (p->type == 0) {
      Coordinate(page.Find(FieldTargetMeterX), WorldLimitX, &p->x);
      Coordinate(page.Find(FieldTargetMeterY), WorldLimitZ, &p->z);
    }
    if (FeetPerMetre * p->y < GroundRuleFeet) {
      // The ground is read at the final x and z, since a target or typed coordinates may have
      // moved the point after the copy was made.
      at[0] = p->x;
      at[2] = p->z;
      p->y += Ground(at);
    }
    Note(note, EditorWaypointChanged, p);
    return 1;
  }
  // The action is stored first because the tests below decide by the new action which fields
  // count.
  if (const NotebookFieldValue* f = page.Find(FieldAction); Selected(f)) p->action = f->value;
  // Row 0 of the altitude list leaves the patrol height as it was.
  if (p->action == ActionCap)
    if (const NotebookFieldValue* f = page.Find(FieldActionAltitude); f && f->selection > 0 && f->selection < AltitudeOptionCount)
      p->altitude = static_cast<float>(AltitudeOptions[f->selection].value) / FeetPerMetre;
  if (p->action == ActionCap || p->action == ActionArmedRecon) {
    if (const NotebookFieldValue* f = page.Find(FieldRadius); f && f->text[0]) p->radius = static_cast<float>(std::atof(f->text));
    if (const NotebookFieldValue* f = page.Find(FieldMinutes); f && f->text[0]) p->time = static_cast<float>(std::atof(f->text));
  }
  if (p->action == ActionArmedRecon)
    if (const NotebookFieldValue* f = page.Find(FieldTargetClass)) p->targetClass = f->selection > 0 ? f->value : 0;
  return 1;
}

int EditorApplyNotebook(const NotebookPageValues& page, NotebookSelection& s, EditorChangeNote* note) {
  // Cleared before the first refusal, so a caller never reads a note left from an earlier apply.
  if (note) *note = {EditorNoChange, nullptr};
  if (GameType == GameSingleMission || GameType == GameCampaign) return 0;
  const bool flight = s.kind == NotebookAlliedFlight || s.kind == NotebookAxisFlight;
  // Page 1 of a flight is the plane page, the one page network games may change.
  if ((GameType == GameMultiplayer || GameType == GameNetworkCommand) && !(flight && s.page == 1)) return 0;
  switch (s.kind) {
    case NotebookAlliedFlight: case NotebookAxisFlight: {
      // The category is checked before the cast; anything but a group becomes null, which both
      // page functions answer with 0.
      auto* g = s.object && s.object->Category() == CategoryGroup ? static_cast<GroupEntity*>(s.object) : nullptr;
      return s.page == 1 ? ApplyPlanePage(page, g, s.itemIndex) : ApplyFlightPage(page, g, note);
    }
    case NotebookWaypoint:
      return ApplyWaypointPage(page, s.point, s.page, note);
    case NotebookAlliedDivision: case NotebookAxisDivision:
      if (s.page != 0 || !s.object || s.object->Category() != CategoryGroup) return 0;
      return ApplyDivisionPage(page, static_cast<GroupEntity*>(s.object), note);
    case NotebookTrigger:
      ApplyTriggerPage(page, s);
      return 1;
    case NotebookUnit:
      // The unit page's own result is dropped, so 1 comes back even when the unit was refused.
      if (s.page == 0) ApplyUnitPage(page, s.object, note);
      return 1;
    default:
      return 1;
  }
}
