// The mission file writer. It writes, in this order and with exactly
// these texts ("\t" a tab, "\n" a line feed):
//
//   ".Mission\t\t0.1\n\n"
//   [".CinemaIntro %s .EndString\n"] [".ForceUnlimitedGuns\n"]
//   ".TimeNDate\n" ".Hour\t" "%d\n" ".Minute\t" "%d\n" "\n\n"
//   ".Visibility  %d\n" ".Revives  %d\n" ".CDay  %d\n" "\n\n"
//   [".ZoomInfo\n" ".Centerx  %f\n" ".Centery  %f\n" ".ZoomLevel %d\n\n"]
//   the groups (".Aggregate" .. ".EndAggregate", members inside), then the
//   objects in no group (".Entity" .. ".EndEntity"),
//   "\n\n" the flight waypoints (".WayPoint" .. ".EndWayPoint"),
//   "\n\n" the vehicle path points (".WaypointVeh" .. ".EndWayPoint"),
//   the trigger blocks, ".MissionSummary\n" text "\n" "\n.EndMissionSummary\n",
//   ".EndMission\n".
//
// The lines of each block are given where they are written. Tags are the
// mission tags in a network game and the object ids otherwise. Angles are
// written in degrees, positions in world units.
#include "missions/files/mission_writer.h"

#include <cmath>
#include <cstring>

#include "core/base/strings.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/armament.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "missions/waypoints/waypoints.h"
#include "platform/win/files.h"

namespace {

// Exact conversions, so that an angle read and written again keeps its digits.
constexpr double RadiansToDegrees = 180.0 / 3.14159265358979323846;
// The least number of characters, counting the blank itself, that a note line must have before
// WriteNotes ends it at a blank. Lines can come out longer, since a word is finished first.
constexpr int NoteLineBreak = 42;

// Both an object's own tag and the references to it go through here, so the two agree in one file
// whichever kind of number is in use. A null object gives 0, which is what a waypoint without a
// target writes.
uint32_t TagOf(const SimEntity* e) {
  if (!e) return 0;
  return MissionNetworkGame() ? static_cast<uint32_t>(e->missionTag) : e->id;
}

// Only 2 is Axis; every other value, 0 included, is written as Allied. The code that picks
// squadron, flight and division names tests for 2 in the same way, and must keep doing so for a
// name to match the side written beside it.
const char* SideName(int32_t side) { return side == 2 ? "Axis" : "Allied"; }

// Speed over the ground, from x and z only: a velocity of (3, 10, 4) gives 5, and the climb of 10
// is left out.
float HorizontalSpeed(const SimEntity* e) {
  return std::sqrt(e->velocity[0] * e->velocity[0] + e->velocity[2] * e->velocity[2]);
}

// Bounds-checked lookup for numbers taken from live records. Null leaves the choice to the caller:
// waypoint types and actions fall back to row 0, while a squadron or flight name has its line left
// out.
const char* TableName(const char* const* table, int count, int32_t index) {
  return index >= 0 && index < count ? table[index] : nullptr;
}

// Breaks the text at the first blank at or after NoteLineBreak characters and keeps that blank at
// the line's end. A 45-letter word followed by a space therefore makes a line of 46 characters. A
// line feed in the text counts as a blank, and before the limit it is copied like any other
// character.
void WriteNotes(FILE* f, const char* notes) {
  char line[300];
  int n = 0;
  for (const char* c = notes; *c; ++c) {
    line[n++] = *c;
    bool blank = *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
    // The second test cuts a run without blanks at 298 characters, so the terminating zero still
    // fits in the 300 bytes of the buffer.
    if ((blank && n >= NoteLineBreak) || n >= static_cast<int>(sizeof line) - 2) {
      line[n] = 0;
      std::fprintf(f, "%s\n", line);
      n = 0;
    }
  }
  // The remainder is written even when it is empty, so empty notes still give one blank line
  // between the notes tags.
  line[n] = 0;
  std::fprintf(f, "%s\n", line);
}

void WriteFlightWaypoint(FILE* f, const FlightWaypoint* p, int set, int point) {
  std::fprintf(f, ".WayPoint\n");
  // Sets and points count from 0 in the tables and from 1 in the file: set 0, point 4 is written
  // as set 1, ID 5.
  std::fprintf(f, ".Set  %d\n", set + 1);
  std::fprintf(f, ".ID  %d\n", point + 1);
  std::fprintf(f, ".Posx  %.0f\n", p->x);
  std::fprintf(f, ".Posy  %.0f\n", p->y);
  std::fprintf(f, ".Posz  %.0f\n", p->z);
  const char* type = TableName(WaypointTypeNames, 6, p->type);
  std::fprintf(f, ".Type \t%s\n", type ? type : WaypointTypeNames[0]);
  std::fprintf(f, ".TargetSpeed \t%.1f\n", p->targetSpeed);
  if (p->iconHidden) std::fprintf(f, ".ICONHIDDEN\n");
  // The record holds an object id, but the file needs the tag, which in a network game is a
  // different number. So the object is looked up first, and one that is not found is written as 0.
  SimEntity* target = p->target ? FindEntityOrInactive(static_cast<uint32_t>(p->target), 1) : nullptr;
  std::fprintf(f, ".TargetID   %d\n", static_cast<int32_t>(TagOf(target)));
  // WriteEntity writes no block for objects with this flag, so their tag matches no entity block
  // in the file. A bridge or an airbase is therefore also given by name.
  if (target && (target->flags & EntityFlagKeep)) {
    int32_t sub = target->Subtype();
    if (sub == 0x2000 || sub == 0x2002 || sub == 0x2004) {
      if (const char* name = GetBridgeName(target->id)) std::fprintf(f, ".BridgeName %s .EndString\n", name);
    } else if (sub == GroupAirbase) {
      // groupInfo holds a different record for each kind of group, so this cast is valid only
      // after the subtype test above.
      const auto* info = reinterpret_cast<const AirbaseInfo*>(static_cast<GroupEntity*>(target)->groupInfo);
      if (info && info->airbaseIndex >= 0 && info->airbaseIndex < AirbaseCount)
        std::fprintf(f, ".AirbaseName %s .EndString\n", AirbaseTable[info->airbaseIndex].name);
    }
  }
  const char* action = TableName(WaypointActionNames, 10, p->action);
  std::fprintf(f, ".Action \t%s\n", action ? action : WaypointActionNames[0]);
  std::fprintf(f, ".ActionInfo\n");
  // Only actions 1 and 5 carry these numbers. For the others the action info block is written
  // empty, but its two tags are still there.
  if (p->action == 1 || p->action == 5) {
    std::fprintf(f, ".Radius\t\t%.0f\n", p->radius);
    std::fprintf(f, ".Time\t\t\t%.0f\n", p->time);
    std::fprintf(f, ".Altitude\t\t%.0f\n", p->altitude);
  }
  if (p->action == 5) {
    const char* cls = TableName(TargetClassNames, 9, p->targetClass);
    std::fprintf(f, ".TargetClass\t%s\t.EndTargetClass\n", cls ? cls : "None");
  }
  std::fprintf(f, ".EndActionInfo\n");
  std::fprintf(f, ".Notes\n");
  WriteNotes(f, p->notes);
  std::fprintf(f, ".EndNotes\n");
  std::fprintf(f, ".EndWayPoint\n");
}

void WriteVehicleWaypoint(FILE* f, const VehicleWaypoint* p, int set, int point) {
  std::fprintf(f, ".WaypointVeh\n");
  // The tag is that of the point's marker object, or 0 when the point has none.
  std::fprintf(f, "\t.TagIdentifier %u\n", TagOf(reinterpret_cast<const SimEntity*>(p->marker)));
  std::fprintf(f, "\t.Set  %d\n", set + 1);
  std::fprintf(f, "\t.ID  %d\n", point + 1);
  std::fprintf(f, "\t.PosX  %.0f\n", p->x);
  std::fprintf(f, "\t.PosY  %.0f\n", p->y);
  std::fprintf(f, "\t.PosZ  %.0f\n", p->z);
  static const char* const names[4] = {"Continue", "Halfspeed", "Quarterspeed", "Stop"};
  // Actions 6 to 9 map to rows 0 to 3, so 7 gives "Halfspeed". Any other value is written as
  // "Stop".
  std::fprintf(f, "\t.Action \t%s\n", p->action >= 6 && p->action <= 9 ? names[p->action - 6] : "Stop");
  std::fprintf(f, ".EndWayPoint\n");
}

// The summary as stored, except that a carriage return without a line feed
// after it becomes a line feed.
void WriteSummary(FILE* f) {
  std::fprintf(f, ".MissionSummary\n");
  for (const char* c = MissionSummary; *c; ++c) {
    // A CR LF pair is copied unchanged. At the last character c[1] is the terminating zero, so a
    // carriage return at the very end is turned into a line feed too.
    if (*c == '\r' && c[1] != '\n')
      std::fputc('\n', f);
    else
      std::fputc(*c, f);
  }
  std::fprintf(f, "\n");
  std::fprintf(f, "\n.EndMissionSummary\n");
}

// Besides writing, this corrects the live settings: an hour, minute or visibility out of range is
// replaced in the session's own records, not just in the file.
void WriteHeader(FILE* f) {
  std::fprintf(f, ".Mission\t\t0.1\n\n");
  if (MissionHeader.cinemaIntro[0]) std::fprintf(f, ".CinemaIntro %s .EndString\n", MissionHeader.cinemaIntro);
  if (MissionHeader.forceUnlimitedGuns) std::fprintf(f, ".ForceUnlimitedGuns\n");
  // The unsigned cast turns a negative hour into a huge number, so one comparison catches both
  // ends: -1 and 30 both become 24. The minute below works the same way with 59.
  if (static_cast<uint32_t>(MissionSettings.startHour) > 24) MissionSettings.startHour = 24;
  if (static_cast<uint32_t>(MissionSettings.startMinute) > 59) MissionSettings.startMinute = 59;
  std::fprintf(f, ".TimeNDate\n");
  std::fprintf(f, ".Hour\t");
  std::fprintf(f, "%d\n", MissionSettings.startHour);
  std::fprintf(f, ".Minute\t");
  std::fprintf(f, "%d\n", MissionSettings.startMinute);
  std::fprintf(f, "\n\n");
  // Out of range here means the fixed value 1, not the nearest limit: 7 becomes 1, not 4.
  if (static_cast<uint32_t>(MissionHeader.visibility) > 4) MissionHeader.visibility = 1;
  std::fprintf(f, ".Visibility  %d\n", MissionHeader.visibility);
  std::fprintf(f, ".Revives  %d\n", MissionSettings.reviveAllowance);
  std::fprintf(f, ".CDay  %d\n", MissionSettings.cinemaDay);
  std::fprintf(f, "\n\n");
  if (MissionHeader.zoomPresent) {
    std::fprintf(f, ".ZoomInfo\n");
    std::fprintf(f, ".Centerx  %f\n", MissionHeader.zoomCenterX);
    std::fprintf(f, ".Centery  %f\n", MissionHeader.zoomCenterY);
    std::fprintf(f, ".ZoomLevel %d\n\n", MissionHeader.zoomLevel);
  }
}

// A group without an info record gets no info block at all, whereas WriteFlightAggregate writes
// the block's two tags even then.
void WriteArmyGroupInfo(FILE* f, const GroupEntity* g) {
  const auto* info = reinterpret_cast<const ArmyGroupInfo*>(g->groupInfo);
  if (!info) return;
  // One byte more than the stored field, which leaves room for a terminating zero when the name
  // fills the field completely.
  char name[sizeof info->name + 1];
  CopyField(name, sizeof name, info->name);
  std::fprintf(f, ".Info\n");
  std::fprintf(f, ".Name  %s .EndName\n", name);
  std::fprintf(f, "ID = %d\n", info->id);
  std::fprintf(f, "World Position X = %f, y = %f\n", info->worldX, info->worldY);
  std::fprintf(f, "Waypoint = %d\n", info->waypoint);
  std::fprintf(f, "Next Waypoint = %d\n", info->nextWaypoint);
  // The reader lets the last waypoint line win, so the last one carries
  // the waypoint again.
  std::fprintf(f, "Next Waypoint = %d\n", info->waypoint);
  std::fprintf(f, "Speed = %d\n", info->speed);
  std::fprintf(f, "Fuel = %d\n", info->fuel);
  static const char* const orders[4] = {"NONE", "ADVANCE", "HOLD POSITION", "RETREAT"};
  // Orders outside 1 to 3 use row 0, "NONE", so the index stays within the four names.
  std::fprintf(f, "Orders = %s\n", orders[info->orders >= 1 && info->orders <= 3 ? info->orders : 0]);
  std::fprintf(f, "objectiveID = %d\n", info->objectiveId);
  // This side comes from the info record; the side line of the aggregate itself comes from the
  // group.
  std::fprintf(f, "Side = %s\n", info->side == 2 ? "AXIS" : "ALLIED");
  std::fprintf(f, "Name = %s \n", name);
  std::fprintf(f, ".EndInfo\n");
}

void WriteDivisionInfo(FILE* f, const GroupEntity* g) {
  const auto* info = reinterpret_cast<const DivisionInfo*>(g->groupInfo);
  if (!info) return;
  // The table of the side written for the group (no side is written as
  // Allied), so the name reads back to the same row.
  const char* name = TableName(g->side != 2 ? AlliedDivisionNames : AxisDivisionNames, DivisionTableSize,
                               info->nameIndex);
  std::fprintf(f, ".Info\n");
  // An index outside the table leaves the name empty, but both name tags are still written.
  std::fprintf(f, ".Name %s \n.EndName \n", name ? name : "");
  std::fprintf(f, ".TotalHealth %f \n", info->health);
  std::fprintf(f, ".TotalSize %d \n", info->size);
  std::fprintf(f, ".Stance %d \n", info->stance);
  std::fprintf(f, ".EndInfo\n");
}

// A group's position and heading (those of `place`) and its speed.
void WriteGroupPlace(FILE* f, const SimEntity* place, const GroupEntity* g) {
  std::fprintf(f, ".PositionX %.2f\n", place->position[0]);
  std::fprintf(f, ".PositionY %.2f\n", place->position[1]);
  std::fprintf(f, ".PositionZ %.2f\n", place->position[2]);
  std::fprintf(f, ".Yaw %.5f\n", place->yaw * RadiansToDegrees);
  // The speed is taken from the group even when `place` is one of its members.
  std::fprintf(f, ".Speed %.4f\n", HorizontalSpeed(g));
}

// The hook is optional; without it the mission counts as not being edited.
bool EditModeActive() { return MissionFileHooks.editModeActive && MissionFileHooks.editModeActive(); }

// Picks the writer by the group's subtype; a group of any other subtype writes nothing.
void WriteGroup(FILE* f, SimEntity* e, bool resultsMemberTest) {
  auto* g = static_cast<GroupEntity*>(e);
  int32_t sub = g->Subtype();
  if (sub == GroupFlight) {
    // In results mode a flight with no members left is skipped, but only when the caller asks for
    // the test. WriteMissionFile asks for it with local groups and not with inactive ones, so an
    // empty inactive flight is still written.
    if (!resultsMemberTest || !MissionResultsMode || g->memberCount >= 1) WriteFlightAggregate(f, g);
  } else if (sub == GroupArmy || sub == GroupDivision) {
    WriteDivisionAggregate(f, g);
  }
}

// An object with an owning group is left out here because its place in the file is inside that
// group's aggregate; writing it here as well would put it in the file twice. Groups have their own
// pass, and the other categories listed get no entity block from this pass.
bool WrittenAsObject(const SimEntity* e) {
  int32_t c = e->Category();
  return !e->owningGroup && c != CategoryGroup && c != CategoryEffect && c != CategoryStore &&
         c != CategoryShell && c != CategoryMarker;
}

}  // namespace

// WriteEntity depends on the null result: an object whose type has no catalog row is not written.
// A row with an empty name ends the search before either limit does.
const char* TypeCodeName(const EntityType* type) {
  if (!type) return nullptr;
  for (int i = 0; i < EntityCatalogSearchLimit && i <= EntityCatalogRowCount; ++i) {
    const EntityCatalogRow& row = EntityTypeCatalog[i];
    if (!row.name[0]) break;
    if (row.category == type->category && row.subtype == type->subtype) return row.name;
  }
  return nullptr;
}

// Unlike TypeCodeName this compares the code alone, without the category, so if two categories
// share a code the earlier row wins. 0x5000 is answered before the catalog is searched.
const char* TypeNameForCode(int32_t code) {
  if (code == 0x5000) return "BOMB_250LBS";
  for (int i = 0; i < EntityCatalogSearchLimit && i <= EntityCatalogRowCount; ++i) {
    const EntityCatalogRow& row = EntityTypeCatalog[i];
    if (!row.name[0]) break;
    if (row.subtype == code) return row.name;
  }
  return nullptr;
}

// "raid" becomes "raid.mis" and "raid.v2" becomes "raid.v2.mis", while "raid.MIS" stays as it is.
// Only three letters are compared, so "raid.mission" also stays.
void MissionFileNameFor(const char* name, char* out, int size) {
  CopyField(out, size, name);
  const char* dot = std::strrchr(name, '.');
  // The comparisons stop at the first letter that differs, so an extension shorter than three
  // letters is not read past its terminating zero.
  bool hasMis = dot && UpperAscii(dot[1]) == 'M' && UpperAscii(dot[2]) == 'I' && UpperAscii(dot[3]) == 'S';
  if (!hasMis) {
    size_t n = std::strlen(out);
    // The suffix takes five bytes with its terminating zero. With a size of 260 it fits after at
    // most 255 characters; a longer name is left without it.
    if (n + 4 < static_cast<size_t>(size)) std::memcpy(out + n, ".mis", 5);
  }
}

// Returns 1 when a block was written and 0 when the object was skipped. Each reason to skip is
// tested before the first line is printed, so a skipped object leaves no half-written block
// behind.
int WriteEntity(FILE* f, SimEntity* e) {
  if (!e || (e->flags & (EntityFlagKeep | EntityFlagNotSaved))) return 0;
  const char* code = TypeCodeName(e->type);
  if (!code) return 0;
  int32_t category = e->Category();
  // The category decides which class the object is cast to. At most one of these two pointers is
  // set, and each guards the keys of its own kind below.
  auto* aircraft = category == CategoryAircraft ? static_cast<AircraftEntity*>(e) : nullptr;
  auto* vehicle = category == CategoryVehicle ? static_cast<VehicleEntity*>(e) : nullptr;
  std::fprintf(f, ".Entity\n");
  std::fprintf(f, "\t.TypeName %s\n", code);
  std::fprintf(f, "\t.TagIdentifier %u\n", TagOf(e));
  if (aircraft) {
    // Results mode writes the damage and the kill flag for every aircraft, zero or not. A saved
    // mission writes no damage and has the flag only when it is set.
    if (MissionResultsMode) {
      std::fprintf(f, "\t.Damage %f\n", aircraft->totalDamage);
      std::fprintf(f, "\t.KillCounted %d\n", aircraft->killCounted);
    } else if (aircraft->killCounted) {
      // A saved mission keeps its counted losses, so a reload counts none again.
      std::fprintf(f, "\t.KillCounted %d\n", aircraft->killCounted);
    }
    if (e == PlayerEntity)
      std::fprintf(f, "\t.IsPlayer\n");
    else
      std::fprintf(f, "\t.PlaneAI  0\n");
    // 0 is no route; an aircraft on no set (48, or any number outside the
    // sets) writes it so, as the reader takes only 1..48 as a set.
    const bool route = aircraft->waypointSet >= 0 && aircraft->waypointSet < WaypointSetCount;
    // Set 0 is written as 1, which leaves 0 free to mean no route.
    std::fprintf(f, "\t.PlaneWayPoints\t%d\n", route ? aircraft->waypointSet + 1 : 0);
    std::fprintf(f, "\t.Callsign  %s\n", aircraft->callSign);
    std::fprintf(f, "\t.MPCallsign  %s\n", aircraft->mpCallSign);
    // The factor is a fraction and the file holds percent: 0.5 is written as 50.
    std::fprintf(f, "\t.FuelPercent \t %f\n", aircraft->fuelFactor * 100.0f);
    if (!MissionResultsMode && aircraft->controller && MissionFileHooks.pilotSkill) {
      int32_t skill = MissionFileHooks.pilotSkill(aircraft->controller);
      // The first row whose value is not above the skill wins, so the result depends on the order
      // of SkillTable: higher values have to come first. A skill below every row writes no line.
      for (const MissionNameValue& row : SkillTable)
        if (row.value <= skill) {
          std::fprintf(f, "\t.Skill\t%s\n", row.name);
          break;
        }
    }
  }
  if (vehicle) {
    if (MissionResultsMode) std::fprintf(f, "\t.Damage %f", vehicle->damage);
    std::fprintf(f, "\t.VehicleAI  1\n");
    // A vehicle on no set leaves the key out, where an aircraft writes 0.
    if (vehicle->waypointSet >= 0) std::fprintf(f, "\t.VehicleWayPoints\t%d\n", vehicle->waypointSet + 1);
  }
  std::fprintf(f, "\t.PositionX %.2f\n", e->position[0]);
  std::fprintf(f, "\t.PositionY %.2f\n", e->position[1]);
  std::fprintf(f, "\t.PositionZ %.2f\n", e->position[2]);
  std::fprintf(f, "\t.Yaw %.5f\n", e->yaw * RadiansToDegrees);
  std::fprintf(f, "\t.Pitch %.5f\n", e->pitch * RadiansToDegrees);
  std::fprintf(f, "\t.Roll %.5f\n", e->roll * RadiansToDegrees);
  std::fprintf(f, "\t.Speed %.3f\n", HorizontalSpeed(e));
  std::fprintf(f, "\t.Side = %s\n", SideName(e->side));
  if (e->iconHidden) std::fprintf(f, "\t.ICONHIDDEN\n");
  Armament* armament = e->GetArmament();
  // An object without armament, and a load-out number without a keyword, are both written as
  // "NONE".
  const char* loadOut = armament ? LoadOutKeyword(armament->loadOut) : nullptr;
  std::fprintf(f, "\t.WeaponLoadOut  %s\n", loadOut ? loadOut : "NONE");
  std::fprintf(f, ".EndEntity\n");
  return 1;
}

// A group without a nation writes no ".Nation" key: the key with nothing
// after it would make a reader take the next key as the nation.
static void WriteGroupNation(FILE* f, const GroupEntity* g) {
  const char* nation = GroupNationText(g);
  if (nation[0]) std::fprintf(f, ".Nation\t %s\n", nation);
}

// Called for a flight on its own and, from WriteDivisionAggregate, for one nested in a larger
// group. The members' entity blocks are written before the closing tag, which is how the file
// shows that they belong to the flight.
int WriteFlightAggregate(FILE* f, GroupEntity* g) {
  if (!g || (g->flags & EntityFlagNotSaved)) return 0;
  const SimEntity* place = g;
  // While the mission is being edited, position and heading are those of the first member. A
  // flight without members uses its own.
  if (EditModeActive() && g->memberCount > 0 && g->members && g->members[0]) place = g->members[0];
  std::fprintf(f, ".Aggregate\n");
  std::fprintf(f, ".Type Flight\n");
  std::fprintf(f, ".TagIdentifier %u\n", TagOf(g));
  if (g->brainSwitch == 0) std::fprintf(f, ".BrainOff\n");
  WriteGroupPlace(f, place, g);
  std::fprintf(f, ".Side = %s\n", SideName(g->side));
  WriteGroupNation(f, g);
  if (g->iconHidden) std::fprintf(f, ".ICONHIDDEN\n");
  // -1 stands for no reserved airbase; index 0 is a real one and is written.
  if (g->reservedAirbase != -1) std::fprintf(f, ".AirBaseIndex   %d\n", g->reservedAirbase);
  std::fprintf(f, ".Info\n");
  if (const auto* info = reinterpret_cast<const FlightInfo*>(g->groupInfo)) {
    // The names of the side written above (a group of no side is written
    // as Allied), so that they read back to the same rows.
    bool allied = g->side != 2;
    // The closing name tags end in a space for Allied flights and have none for Axis ones.
    const char* tail = allied ? " " : "";
    if (const char* squad = TableName(allied ? AlliedSquadronNames : AxisSquadronNames, SquadronNameCount,
                                      info->squadronIndex))
      std::fprintf(f, ".SquadName %s \n.EndSquadName%s\n", squad, tail);
    if (const char* name = TableName(allied ? AlliedFlightNames : AxisFlightNames, FlightNameCount,
                                     info->flightIndex))
      std::fprintf(f, ".FlightName %s \n.EndFlightName%s\n", name, tail);
    // A formation that matches no row writes no spread line.
    for (const MissionNameValue& row : SpreadTable)
      if (row.value == info->formation) std::fprintf(f, ".Spread\t%s \n.EndSpreadType\n", row.name);
  }
  std::fprintf(f, ".EndInfo\n");
  // The first empty slot ends the list, so the members must be packed from slot 0. A member that
  // WriteEntity skips does not stop the loop.
  for (int i = 0; g->members && i < g->memberCount && i < g->memberCapacity && g->members[i]; ++i)
    WriteEntity(f, g->members[i]);
  std::fprintf(f, ".EndAggregate\n");
  return 1;
}

// Calls itself for an army group or division among the members, so aggregates nest in the file as
// the groups do in the world. The recursion has no depth limit and ends only because a group is
// never inside itself.
int WriteDivisionAggregate(FILE* f, GroupEntity* g) {
  if (!g || (g->flags & EntityFlagNotSaved)) return 0;
  bool army = g->Subtype() == GroupArmy;
  std::fprintf(f, ".Aggregate\n");
  std::fprintf(f, army ? ".Type ArmyGroup\n" : ".Type Division\n");
  std::fprintf(f, ".TagIdentifier %u\n", TagOf(g));
  WriteGroupPlace(f, g, g);
  // The key is in capitals here, while the flight's is ".Side".
  std::fprintf(f, ".SIDE = %s\n", SideName(g->side));
  WriteGroupNation(f, g);
  if (g->iconHidden) std::fprintf(f, ".ICONHIDDEN\n");
  if (army)
    WriteArmyGroupInfo(f, g);
  else
    WriteDivisionInfo(f, g);
  int slots = army ? 8 : DivisionMemberSlots;
  // Goes by slots, not by the member count, and stops at the first empty one.
  for (int i = 0; g->members && i < slots && i < g->memberCapacity && g->members[i]; ++i) {
    SimEntity* member = g->members[i];
    // Members that are not groups are passed over without ending the loop.
    if (member->Category() != CategoryGroup) continue;
    auto* nested = static_cast<GroupEntity*>(member);
    if (nested->Subtype() == GroupFlight)
      WriteFlightAggregate(f, nested);
    else if (nested->Subtype() == GroupArmy || nested->Subtype() == GroupDivision)
      WriteDivisionAggregate(f, nested);
  }
  std::fprintf(f, ".EndAggregate\n");
  return 1;
}

// Without a hook there is nothing to write, and that counts as success.
int WriteTriggers(FILE* f) { return MissionFileHooks.writeTriggers ? MissionFileHooks.writeTriggers(f) : 1; }

int WriteMissionFile(const char* name) {
  if (!name) return 0;
  char path[260];
  if (MissionResultsMode)
    CopyField(path, sizeof path, name);
  else
    MissionFileNameFor(name, path, sizeof path);
  // Results mode adds to the end of an existing file; a normal save replaces its contents.
  FILE* f = WinOpenFile(path, MissionResultsMode ? "a" : "w");
  if (!f) return 0;
  WriteHeader(f);
  // Groups inside another group are written inside it.
  for (SimEntity* e = FirstLocalGroup(); e; e = NextLocalGroup())
    if (!e->owningGroup) WriteGroup(f, e, true);
  // The Next functions take no argument, so the position of a walk is kept outside this loop. Code
  // called from the loop body must not start the same walk again.
  for (SimEntity* e = FirstInactiveEntity(); e; e = NextInactiveEntity())
    if (e->Category() == CategoryGroup && !e->owningGroup) WriteGroup(f, e, false);
  for (SimEntity* e = FirstLocalEntity(); e; e = NextLocalEntity())
    if (WrittenAsObject(e)) WriteEntity(f, e);
  // Of the inactive objects outside groups, only vehicles are written.
  for (SimEntity* e = FirstInactiveEntity(); e; e = NextInactiveEntity())
    if (e->Category() == CategoryVehicle && !e->owningGroup) WriteEntity(f, e);
  std::fprintf(f, "\n\n");
  for (int s = 0; s < WaypointSetCount; ++s) {
    // Point 0 decides whether a set is in use: without it the whole set is skipped. A gap further
    // on skips just that point, and the later ones keep their numbers.
    if (!FlightPoint(s, 0)) continue;
    for (int i = 0; i < FlightPointsPerSet; ++i)
      if (const FlightWaypoint* p = FlightPoint(s, i)) WriteFlightWaypoint(f, p, s, i);
  }
  std::fprintf(f, "\n\n");
  for (int s = 0; s < WaypointSetCount; ++s) {
    if (!VehiclePoint(s, 0)) continue;
    for (int i = 0; i < VehiclePointsPerSet; ++i)
      if (const VehicleWaypoint* p = VehiclePoint(s, i)) WriteVehicleWaypoint(f, p, s, i);
  }
  // A client in a network game writes no trigger blocks. A network game without the isHost hook
  // counts as a client.
  bool client = MissionNetworkGame() && !(MissionFileHooks.isHost && MissionFileHooks.isHost());
  if (!client) WriteTriggers(f);
  WriteSummary(f);
  std::fprintf(f, ".EndMission\n");
  std::fclose(f);
  // This comes after fclose, so that buffered text has reached the file before its path is handed
  // on.
  if (ResourcesMounted()) MountResourceFolder(path);
  return 1;
}
