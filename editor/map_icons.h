// The map icons of the mission editor: one small window on the large map
// per flight, division or airbase, per single ground object and per flight
// waypoint, kept in three fixed tables; the icon bitmaps (each with a
// marked "hi" twin shown while selected); the lettering of the waypoints of
// a way set (its start icon, then "B" to "Z") and their renumbering when a
// point goes; placing a single object; moving an icon's object.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

class GUIWindow;
class GroupEntity;
class SimEntity;
struct FlightWaypoint;
struct MemberTemplate;

constexpr int FlightIconCapacity = 128;
constexpr int WaypointIconCapacity = 128;
constexpr int ObjectIconCapacity = 256;
constexpr int WaySetLimit = 19;
constexpr int SideFlightLimit = 40;

struct FlightIconEntry {
  GUIWindow* window;
  GroupEntity* group;  // a Flight, Division or Airbase
  int32_t filtered;    // 1 while the view filter hides it
  int32_t skin;
};
struct WaypointIconEntry {
  GUIWindow* window;
  FlightWaypoint* point;
  int32_t unused;
  int32_t filtered;
};
struct ObjectIconEntry {
  GUIWindow* window;
  SimEntity* object;  // a vehicle or structure
  int32_t filtered;
  int32_t skin;
};

extern FlightIconEntry FlightIconTable[FlightIconCapacity];
extern WaypointIconEntry WaypointIconTable[WaypointIconCapacity];
extern ObjectIconEntry ObjectIconTable[ObjectIconCapacity];
extern int32_t FlightIconCount, WaypointIconCount, ObjectIconCount;

// The waypoint icons' lettering, newest first.
struct WaypointIconLink {
  int32_t skin;      // index of the bitmap shown (odd: marked)
  int32_t lettered;  // 0 the start of a way set, 1 a lettered point
  int32_t entry;     // index in WaypointIconTable
  int32_t waySet;    // 1-based, in order of creation
  WaypointIconLink* next;
};
extern WaypointIconLink* WaypointIconLinks;
extern int32_t CurrentWaySetNumber, NextWaypointLetter, WaySetCount;

// Placed flights and divisions per side (limits 40, 40, 33, 28).
struct EditorGroupCountsRecord {
  int32_t alliedFlights, axisFlights, alliedDivisions, axisDivisions;
};
extern EditorGroupCountsRecord EditorGroupCounts;

// Skin indexes: 0-49 the letters B..Z (2L-2 plain, 2L-1 marked), 50-113
// the group and object icons, 114-119 airfields and bridges; the way-set
// starts have a table of their own (set s: 2s-2, 2s-1).
const char* MapIconSkinName(int32_t index);
const char* WaySetStartSkinName(int32_t index);
// The marked skin index of a group's or a single object's icon.
int32_t GroupIconSkin(const GroupEntity* group);

// What the icons tell the notebook when one is added (the object and its
// selection kind: 0 groups and objects, 3 waypoints). Filled by the screen.
struct MapIconServicesRecord {
  void (*noteSelection)(void* object, int32_t kind) = nullptr;
};
extern MapIconServicesRecord MapIconServices;

// Add the icon of the object already stored in the next entry.
void MapAddGroupIcon(GUIWindow* map, const gdi::Point& point);
void MapAddObjectIcon(GUIWindow* map, const gdi::Point& point);
void MapAddWaySetIcon(GUIWindow* map, const gdi::Point& point);
void MapAddWaypointLetterIcon(GUIWindow* map, const gdi::Point& point);
// A new single object of the template at the map point, registered, on the
// ground: its entry's index, 0 when the table is full or it cannot be made.
int MapPlaceObject(GUIWindow* map, const gdi::Point& point, const MemberTemplate& from);
// Registers a new single object (not yet registered), stands it on the
// ground at world (x, z), out of any group and at rest, and gives it the
// next entry with its icon at the map point: the entry's index, or -1 when
// the table is full or it cannot be registered (the object is then freed).
int MapAddNewObject(GUIWindow* map, SimEntity* object, float x, float z, const gdi::Point& point);
void MapSetIconSkin(GUIWindow* icon, int32_t* entrySkin, int32_t index);

void MapClearWaypointMarks();
void MapClearIconMarks();
void MapMarkIcon(GUIWindow* icon, int32_t* entrySkin);
void MapMarkWaypointIcon(int entry);
void MapSelectWaySetOfIcon(int entry);
// After the caller destroyed waypoint icon k's window, moved the table's
// last entry into slot k and lowered the count: unlinks its node and letters the rest of
// its way set again (and renumbers the later sets when it was the last).
void MapRemoveWaypointIcon(int entry);
// The whole removal of waypoint icon k, which must be the marked one: its
// window destroyed, the table's last entry moved into its slot, then the
// lettering as above.
void MapDeleteWaypointEntry(int entry);
void FreeWaypointIconLinks();
void ResetWaypointLetters();
// The link node of a waypoint entry, or null.
WaypointIconLink* WaypointLinkOf(int entry);

// Moves an icon's object to the map point at `height` above the ground (a
// group's members move with it) and re-centres the icon.
void MapMoveIconObject(GUIWindow* icon, const gdi::Point& point, float height);
// The height above the ground of a group's or waypoint's icon object, 0
// for a single object, -1 when the window is no icon.
float MapIconObjectHeight(GUIWindow* icon);
// Shifts a copy's position off the original by 6000 / zoom (flags 0) and
// steps it back inside the world.
void MapKeepInWorld(float position[3], int flags);

// Every icon placed again at its object's map point.
void MapPlaceAllIcons();
// Destroys every icon of the mission (the fixed world's stay).
void MapClearMissionIcons();
// Forgets the rows whose icon window is gone (a closed editor, or a flight
// table filled without a map): their objects belonged to an earlier session
// and are never read again. Rows of a live editor map stay.
void MapForgetDeadIcons();
// Empties the three tables and the counts (windows are the caller's).
void ClearMapIconTables();
// The entry of an icon window in each table, or -1.
int FindFlightIcon(const GUIWindow* icon);
int FindWaypointIcon(const GUIWindow* icon);
int FindObjectIcon(const GUIWindow* icon);
