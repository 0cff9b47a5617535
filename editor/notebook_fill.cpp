/*
 * Builds the values the notebook shows for a page from the present state of the mission, along
 * with the choice lists filled at run time. Each fill function starts from an empty record and
 * returns it empty when its object is missing. Rows and values must match what the apply functions
 * expect, as those read them back by row or by value. Filling can also change the mission: a
 * flight is turned to its first waypoint, a division takes its template's strength, a vehicle is
 * set on the ground, and a waypoint's action may be replaced. NotebookObjectChanged links a change
 * of waypoint type to the next fill of the action page.
 */
#include "editor/notebook_fill.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/vehicle_motion.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/notebook_tables.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"

namespace {

// The choice of a field with that text, or none.
void Choice(NotebookPageValues& v, int32_t kind, int32_t page, int32_t id, const char* text) {
  const NotebookFieldSpec* field = NotebookFieldOf(NotebookPageOf(kind, page), id);
  const int index = NotebookChoiceIndex(field, text);
  // A text outside the field's items gives row -1, which must not be used to read the items, so
  // the text is left empty.
  v.Set(id, index, index >= 0 ? field->items[index] : "");
}

// The value is passed as a double, so the format must hold exactly one floating point conversion;
// "%.0f" turns 1234.6 into "1235". Row -1 marks the field as an edit.
void Text(NotebookPageValues& v, int32_t id, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  v.Set(id, -1, text);
}

// Looks the row up by value, not by text, and takes the first match. With no match the field is
// still set, with row -1, so it shows no choice.
void FromChoices(NotebookPageValues& v, int32_t id, const NotebookChoiceList& list, int32_t value) {
  for (int i = 0; i < list.count; ++i)
    if (list.choices[i].value == value) {
      v.Set(id, i, list.choices[i].text, value);
      return;
    }
  v.Set(id, -1, "");
}

// Passes over empty slots and members that are no aircraft, so the result need not be in slot 0.
// Null for a null or empty flight.
AircraftEntity* FirstPlane(GroupEntity* flight) {
  for (int i = 0; flight && flight->members && i < flight->memberCount; ++i)
    if (SimEntity* m = flight->members[i]; m && m->Category() == CategoryAircraft) return static_cast<AircraftEntity*>(m);
  return nullptr;
}

// The straight line in space, height difference included, in metres.
float Distance(const FlightWaypoint* a, const FlightWaypoint* b) {
  const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void NotebookChoiceList::Add(const char* text, int32_t value) {
  // Choices beyond the capacity are dropped silently.
  if (count >= kChoices) return;
  CopyField(choices[count].text, sizeof choices[count].text, text);
  choices[count++].value = value;
}

// None must stay in row 0, because ApplyFlightPage takes that row as no way set.
void WaySetChoices(NotebookChoiceList* list) {
  list->count = 0;
  list->Add("None", DefaultWaypointSet);
  // Each set shows its place among the sets with points and keeps its own
  // number as the value, so the choice names that set also before the
  // sets are packed.
  int k = 0;
  for (int s = 0; s < WaypointSetCount; ++s) {
    // A set with nothing in its first slot counts as empty. With only sets 0 and 3 filled, the
    // list reads "Set 1" with value 0 and "Set 2" with value 3.
    if (!FlightPoint(s, 0)) continue;
    char text[16];
    std::snprintf(text, sizeof text, "Set %d", ++k);
    list->Add(text, s);
  }
}

// The value is the loadout number that ApplyPlanePage hands on; a row without a label is shown by
// its keyword.
void LoadoutChoices(int32_t subtype, NotebookChoiceList* list) {
  list->count = 0;
  for (const LoadOutRow* row = LoadOutTable; row->keyword && row->keyword[0]; ++row)
    if (row->subtype == subtype) list->Add(row->label ? row->label : row->keyword, row->number);
}

NotebookPageValues FillFlightPage(GroupEntity* flight) {
  NotebookPageValues v;
  if (!flight) return v;
  const int32_t kind = flight->side == 1 ? NotebookAlliedFlight : NotebookAxisFlight;
  const bool allied = flight->side == 1;
  AircraftEntity* first = FirstPlane(flight);
  v.Set(1, -1, allied ? "Allied" : "AXIS");
  if (const auto* info = reinterpret_cast<const FlightInfo*>(flight->groupInfo)) {
    // An index outside the name table leaves the field out of the record altogether.
    if (info->squadronIndex >= 0 && info->squadronIndex < SquadronNameCount)
      Choice(v, kind, 0, 2, (allied ? AlliedSquadronNames : AxisSquadronNames)[info->squadronIndex]);
    if (info->flightIndex >= 0 && info->flightIndex < FlightNameCount)
      Choice(v, kind, 0, 3, (allied ? AlliedFlightNames : AxisFlightNames)[info->flightIndex]);
  }
  if (first) {
    const char* name = GetEntityDisplayName(first);
    Choice(v, kind, 0, 4, name ? name : "");
  }
  // The nationality is worked out from the side and the first plane's type; the nation stored in
  // the flight is not read.
  Choice(v, kind, 0, 8, allied ? (first && first->Subtype() == SpitfireSubtype ? "British" : "American") : "German");
  Text(v, 19, "%.0f", flight->position[2]);
  Text(v, 20, "%.0f", flight->position[0]);
  // The options are heights above ground, so the terrain is taken off here just as ApplyFlightPage
  // does before it writes.
  const float above = flight->position[1] - TerrainGetHeight(flight->position, nullptr, 0);
  const int altitude = NearestOption(AltitudeOptions, AltitudeOptionCount, FeetPerMetre * above);
  v.Set(21, altitude, AltitudeOptions[altitude].text);
  // Climb is left out: 3 along x and 4 along z give 5 metres per second, about 11 mph.
  const float horizontal = std::sqrt(flight->velocity[0] * flight->velocity[0] + flight->velocity[2] * flight->velocity[2]);
  const int speed = NearestOption(SpeedOptions, SpeedOptionCount, horizontal / MetresPerSecondPerMph);
  v.Set(23, speed, SpeedOptions[speed].text);
  if (first && first->waypointSet >= 0 && first->waypointSet < WaypointSetCount)
    if (const FlightWaypoint* p = FlightPoint(first->waypointSet, 0)) {
      float yaw = 0, pitch = 0, dist = 0;
      ComputeBearing(Vector3{flight->position[0], flight->position[1], flight->position[2]}, Vector3{p->x, p->y, p->z},
                     &yaw, &pitch, &dist);
      // Brings a negative bearing into the range from 0 to a full turn: -1.57 becomes 4.71.
      if (yaw < 0) yaw += 2 * 3.14159265f;
      flight->yaw = yaw;
    }
  // The heading of a flight is for display; ApplyFlightPage reads no field 22.
  const int sector = HeadingSector(flight->yaw);
  v.Set(22, sector, HeadingWords[sector]);
  NotebookChoiceList sets;
  WaySetChoices(&sets);
  // A flight without a plane, or a set number out of range, is shown as None.
  const int32_t set = first && first->waypointSet >= 0 && first->waypointSet < WaypointSetCount ? first->waypointSet
                                                                                               : DefaultWaypointSet;
  FromChoices(v, 25, sets, set);
  return v;
}

NotebookPageValues FillPlanePage(GroupEntity* flight, int index) {
  NotebookPageValues v;
  if (!flight || !flight->members || index < 0 || index >= flight->memberCount) return v;
  SimEntity* m = flight->members[index];
  if (!m || m->Category() != CategoryAircraft) return v;
  auto* plane = static_cast<AircraftEntity*>(m);
  int fuel = 0;
  // Picks the row whose quarter step lies nearest. A fuel factor of 0.6 is 0.15 from row 1 (0.75)
  // and 0.1 from row 2 (0.5), so row 2 wins; on a tie the fuller row stays.
  for (int k = 1; k < FuelOptionCount; ++k)
    if (std::fabs(1 - 0.25f * k - plane->fuelFactor) < std::fabs(1 - 0.25f * fuel - plane->fuelFactor)) fuel = k;
  v.Set(8, fuel, FuelOptions[fuel]);
  v.Set(16, -1, MissionNetworkGame() ? plane->mpCallSign : plane->callSign);
  // Row 0 is the player, the row ApplyPlanePage tests for.
  const int pilot = (plane->flags & EntityFlagPlayerToo) ? 0 : 1;
  v.Set(17, pilot, PilotOptions[pilot]);
  // Set first as no choice, for planes without a PilotBrain or with a skill outside the options; a
  // match below replaces it.
  v.Set(18, -1, "");
  if (auto* brain = dynamic_cast<PilotBrain*>(plane->controller))
    for (int k = 0; k < SkillOptionCount; ++k)
      if (SkillOptions[k].value == brain->skill) v.Set(18, k, SkillOptions[k].text);
  NotebookChoiceList loads;
  LoadoutChoices(plane->Subtype(), &loads);
  const Armament* arm = plane->armament;
  // INT32_MIN stands for no loadout and is there to match no row, so the list shows no choice.
  FromChoices(v, 24, loads, arm && arm->loadOut != -1 ? arm->loadOut : INT32_MIN);
  return v;
}

NotebookPageValues FillDivisionPage(GroupEntity* division) {
  NotebookPageValues v;
  auto* info = division ? reinterpret_cast<DivisionInfo*>(division->groupInfo) : nullptr;
  if (!info) return v;
  const bool allied = division->side == 1;
  // The health shown is the mean strength of the division's template,
  // written into the division first; a division without a template keeps
  // its own.
  if (const int strength = DivisionTemplateStrength(division->side, info->nameIndex); strength >= 0)
    info->health = float(strength);
  const int32_t kind = allied ? NotebookAlliedDivision : NotebookAxisDivision;
  const int n = allied ? AlliedDivisionCount : AxisDivisionCount;
  // The name's index serves as the list row too, so the list must keep the order of the name
  // table.
  if (info->nameIndex >= 0 && info->nameIndex < n)
    v.Set(57, info->nameIndex, (allied ? AlliedDivisionNames : AxisDivisionNames)[info->nameIndex]);
  else
    v.Set(57, -1, "");
  bool british = false;
  // The name indexes of the British divisions. They matter for the Allied side only, as the Axis
  // is shown as German in any case.
  for (int b : {0, 4, 5, 6, 23, 24, 25}) british |= info->nameIndex == b;
  Choice(v, kind, 0, 64, allied ? (british ? "British" : "American") : "German");
  Text(v, 65, "%.0f", division->position[2]);
  Text(v, 66, "%.0f", division->position[0]);
  v.Set(67, info->stance == 1 ? 0 : 1, info->stance == 1 ? "Advance" : "Hold");
  char health[16];
  // Integer division rounds down to full tens, the steps the list is searched for: a health of
  // 87.5 reads "80%".
  std::snprintf(health, sizeof health, "%d%%", static_cast<int>(info->health) / 10 * 10);
  Choice(v, kind, 0, 69, health);
  const int sector = HeadingSector(division->yaw);
  v.Set(71, sector, HeadingWords[sector]);
  return v;
}

// The ids come in the order of the rows on the page. Vehicles have two more than other objects,
// the stance (150) and the side (148). The result is the number written, at most the capacity.
int UnitPageRows(const SimEntity* object, int32_t* ids, int capacity) {
  static const int32_t vehicle[] = {145, 146, 147, 150, 149, 148};
  static const int32_t other[] = {145, 146, 147, 149};
  const bool isVehicle = object && object->Category() == CategoryVehicle;
  const int32_t* list = isVehicle ? vehicle : other;
  const int n = std::min(capacity, isVehicle ? int(std::size(vehicle)) : int(std::size(other)));
  for (int i = 0; i < n; ++i) ids[i] = list[i];
  return n;
}

NotebookPageValues FillUnitPage(SimEntity* object) {
  NotebookPageValues v;
  if (!object) return v;
  // An airbase by its name in the airbase table, anything else by its
  // type's name.
  char name[64] = {};
  if (object->Category() == CategoryGroup)
    GetAggregateDisplayName(name, sizeof name, object);
  else if (const char* type = GetEntityDisplayName(object))
    CopyField(name, sizeof name, type);
  v.Set(145, -1, name);
  Text(v, 146, "%.0f", object->position[0]);
  Text(v, 147, "%.0f", object->position[2]);
  v.Set(148, -1, object->side == 1 ? "Allied" : "AXIS");
  // Half a sector (22.5 degrees) is added so that each heading word covers the angles on both
  // sides of it. A yaw of 0.5 becomes 0.89 and falls in sector 1, while -0.5 wraps to 6.18 and
  // falls in sector 7.
  double a = std::fmod(static_cast<double>(object->yaw) + 0.39269876, 6.28318);
  if (a < 0) a += 6.28318;
  // The small addition can carry an angle just under a full turn past the last sector; the
  // remainder keeps the index within the heading words.
  const int sector = static_cast<int>((a + 0.01) / 0.7853975) % HeadingWordCount;
  v.Set(149, sector, HeadingWords[sector]);
  // A unit stores no stance here: any speed over the ground reads as Advance.
  const bool moving = object->velocity[0] != 0 || object->velocity[2] != 0;
  v.Set(150, moving ? 0 : 1, moving ? "Advance" : "Hold");
  // A vehicle moved on the page stands on the ground where it now is.
  if (object->Category() == CategoryVehicle) SnapVehicleToGround(object);
  return v;
}

// Set to 1 by ApplyWaypointPage when a waypoint's type changes, and cleared by FillWaypointPage
// when it next fills the action page.
int32_t NotebookObjectChanged = 0;

// Returns the action to fall back on for the type, or -1 with an empty list for a type outside the
// table.
int32_t WaypointActionChoices(int32_t type, NotebookChoiceList* list) {
  list->count = 0;
  struct Offer {
    std::initializer_list<int32_t> actions;
    int32_t fallback;
  };
  // The waypoint type is the index into this table, so the order of the entries must not change.
  static const Offer offers[] = {{{ActionTransit, ActionCap, ActionArmedRecon}, ActionTransit},
                                 {{ActionEscort}, ActionEscort},
                                 {{ActionArmedRecon}, ActionArmedRecon},
                                 {{ActionStrike, ActionLand}, ActionStrike},
                                 {{ActionArmedRecon}, ActionArmedRecon},
                                 {{ActionStrike}, ActionStrike}};
  if (type < 0 || type >= int32_t(std::size(offers))) return -1;
  for (int32_t a : offers[type].actions) list->Add(WaypointActionNames[a], a);
  return offers[type].fallback;
}

// Lists the rows that depend on the waypoint's type or action, in display order. Page 0 has none,
// and rows beyond the capacity are left out.
int WaypointPageRows(const FlightWaypoint* p, int pageIndex, int32_t* ids, int capacity) {
  int n = 0;
  auto row = [&](int32_t id, bool shown) {
    if (shown && n < capacity) ids[n++] = id;
  };
  if (!p) return 0;
  const int32_t t = p->type;
  if (pageIndex == 1) {
    row(49, t == 3);                       // Runway
    row(39, t == 1 || t == 2 || t == 4);   // Name
    row(41, true);                         // Speed
    row(40, t == 0 || t == 3 || t == 5);   // Altitude
    row(50, t == 5);                       // Structure
  } else if (pageIndex == 2) {
    // The same two actions for which ApplyWaypointPage takes a radius.
    const bool patrol = p->action == ActionCap || p->action == ActionArmedRecon;
    row(53, patrol);                       // Patrol Radius
    row(55, p->action == ActionArmedRecon);  // Target Class
  }
  return n;
}

NotebookPageValues FillWaypointPage(int set, int slot, int pageIndex) {
  NotebookPageValues v;
  FlightWaypoint* p = FlightPoint(set, slot);
  if (!p) return v;
  char title[32];
  // Sets count from 1 and slots from A: set 2, slot 1 is "WayPoint 3B".
  std::snprintf(title, sizeof title, "WayPoint %d%c", set + 1, 'A' + slot);
  v.Set(pageIndex == 1 ? 48 : 24, -1, title);
  if (pageIndex == 0) {
    Text(v, 25, "%.0f", p->x);
    Text(v, 32, "%.0f", p->z);
    // The last slot has no following point to measure to.
    if (slot >= FlightPointsPerSet - 1) {
      v.Set(33, -1, "NA");
    } else {
      const FlightWaypoint* next = FlightPoint(set, slot + 1);
      // Metres become feet and then miles of 5280 feet, so 1609 metres show as "1.0 mi". Without a
      // next point the distance is 0.
      Text(v, 33, "%.1f mi", next ? Distance(p, next) * FeetPerMetre / 5280.0f : 0.0);
    }
    double seconds = 0;
    for (int i = 1; i <= slot; ++i) {
      const FlightWaypoint* a = FlightPoint(set, i - 1);
      // Each leg is flown at the speed of the point it leads to: 10 miles at 200 mph add 3
      // minutes. A leg with no speed is skipped, which avoids dividing by zero, and slot 0 has no
      // leg and shows "NA".
      const FlightWaypoint* b = FlightPoint(set, i);
      if (a && b && b->targetSpeed > 0) seconds += Distance(a, b) / (b->targetSpeed * MetresPerSecondPerMph);
    }
    if (seconds == 0)
      v.Set(34, -1, "NA");
    else
      Text(v, 34, "%.0f min", seconds / 60);
    v.Set(35, -1, p->notes);
  } else if (pageIndex == 1) {
    Choice(v, NotebookWaypoint, 1, 36, p->type >= 0 && p->type < 6 ? WaypointTypeNames[p->type] : "");
    const int speed = NearestOption(SpeedOptions, SpeedOptionCount, p->targetSpeed);
    v.Set(41, speed, SpeedOptions[speed].text);
    float at[3] = {p->x, p->y, p->z};
    // A stored height below the ground rule has the terrain under the point taken off before the
    // nearest option is sought; from the rule upwards it is used as stored.
    const float feet = p->y >= GroundRuleFeet / FeetPerMetre ? FeetPerMetre * p->y
                                                             : FeetPerMetre * (p->y - TerrainGetHeight(at, nullptr, 0));
    const int altitude = NearestOption(AltitudeOptions, AltitudeOptionCount, feet);
    // The text comes from the page's sixth field by position, so that field must stay the altitude
    // list, with its items in the order of AltitudeOptions.
    v.Set(40, altitude, NotebookPageOf(NotebookWaypoint, 1)->fields[5].items[altitude]);
    // The target in the list of its kind.
    for (int32_t id : {39, 49, 50}) {
      NotebookChoiceList list;
      WaypointTargetChoices(p, id, &list);
      int row = -1;
      // A target of 0 means none and is kept from matching, because the Select From Map row also
      // has the value 0.
      for (int i = 0; i < list.count && row < 0; ++i)
        if (p->target && list.choices[i].value == p->target) row = i;
      if (row >= 0) v.Set(id, row, list.choices[row].text, list.choices[row].value);
    }
  } else {
    NotebookChoiceList actions;
    const int32_t fallback = WaypointActionChoices(p->type, &actions);
    auto rowOf = [&actions](int32_t action) {
      for (int i = 0; i < actions.count; ++i)
        if (actions.choices[i].value == action) return i;
      return -1;
    };
    if (NotebookObjectChanged) {
      NotebookObjectChanged = 0;
      // The action is replaced only after a change of type, and only if the new type does not
      // offer it. Otherwise an action that is not offered stays stored and shows as no choice.
      if (rowOf(p->action) < 0 && fallback >= 0) p->action = fallback;
    }
    const int row = rowOf(p->action);
    v.Set(49, row, row >= 0 ? actions.choices[row].text : "", p->action);
    const int altitude = NearestOption(AltitudeOptions, AltitudeOptionCount, FeetPerMetre * p->altitude);
    v.Set(52, altitude, AltitudeOptions[altitude].text);
    Text(v, 53, "%.0f", p->radius);
    Text(v, 56, "%.0f", p->time);
    // The class is checked only for the lookup of its name; row and value carry the stored number
    // unchanged.
    v.Set(55, p->targetClass, TargetClassNames[p->targetClass >= 0 && p->targetClass < 9 ? p->targetClass : 0],
          p->targetClass);
  }
  return v;
}

// The value is the entity's id, by which ApplyWaypointPage finds the target again. A bridge's own
// name goes before the name of its type.
void AddObjectChoice(SimEntity* e, NotebookChoiceList* list) {
  if (!e) return;
  char name[64] = {};
  if (e->Category() == CategoryGroup) {
    GetAggregateDisplayName(name, sizeof name, e);
  } else {
    const char* bridge = GetBridgeName(e->id);
    const char* type = GetEntityDisplayName(e);
    CopyField(name, sizeof name, bridge && bridge[0] ? bridge : type ? type : "");
  }
  list->Add(name, static_cast<int32_t>(e->id));
}

void WaypointTargetChoices(const FlightWaypoint* p, int32_t id, NotebookChoiceList* list) {
  list->count = 0;
  if (!p) return;
  SimEntity* target = p->target ? FindEntity(uint32_t(p->target)) : nullptr;
  if (id == 39 && (p->type == 1 || p->type == 2)) {
    // Flights and divisions are listed by GroupChoices alone, without the two fixed rows below.
    GroupChoices(p->type == 1 ? GroupFlight : GroupDivision, list);
    return;
  }
  list->Add("None", WaypointNoTarget);
  list->Add("Select From Map", 0);
  if (id == 49) {
    // Airbases are gathered from the flight icon table, so one without an entry there is not
    // offered as a runway.
    for (int i = 0; i < FlightIconCount; ++i)
      if (FlightIconTable[i].group && FlightIconTable[i].group->Subtype() == GroupAirbase)
        AddObjectChoice(FlightIconTable[i].group, list);
    return;
  }
  // Types 4 and 5 list just the target already set, not the candidates on the map, and leave it
  // out if it is a group or no longer found.
  const bool shown = (id == 39 && p->type == 4) || (id == 50 && p->type == 5);
  if (shown && target && target->Category() != CategoryGroup) AddObjectChoice(target, list);
}
