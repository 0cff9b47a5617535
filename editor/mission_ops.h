// The editor's operations on the whole mission: the reset before a mission
// is read, the packing of the flight way sets after a deletion, the hidden
// flag of the selection, the briefing text and the trigger menus.
#pragma once

#include <cstdint>

#include "editor/editor_tables.h"

class GUIWindow;
class SimEntity;
struct FlightWaypoint;
struct Trigger;

// ClearMissionWorld (editor_tables.h) empties the mission world in a fixed
// order: routes, triggers, vehicle paths and the map's waypoint icons,
// statistics, terrain caches, the mission's icons and every object without
// the keep flag, every flight and division name and count; then the
// mission time 12:00, the clock at zero, visibility 1 and no player. The
// fixed world (objects with the keep flag) stays with its icons.

// Forgets what a mission left behind for after it: the next mission a
// trigger asked for and a cinema it started. Leaving the screen and loading
// another mission onto it both start from none.
void ForgetMissionFollowUps();

// Packs the non-empty flight way sets at the front in their old order and
// renumbers every aircraft's way set with them; an aircraft on no set, or
// on a set that ends up empty, gets set 48 (none).
void CompactWaySets();

// Flips the hidden flag of the selection (a group or single object, or a
// waypoint for kind 3): 1 when the flag is now set, 0 when cleared, -1 for
// a kind without one.
int EditorToggleHidden(int32_t notebookKind, SimEntity* object, FlightWaypoint* point);

// Takes the briefing dialog's text into the mission summary: an empty text
// is stored as one blank; a text longer than the summary keeps its head.
void StoreBriefingText(const char* text);

// Opens the briefing dialog over the screen's root: the mission summary,
// editable in the mission editor, read-only elsewhere; OK (or Enter) takes
// an edited text back (at most BriefingTextLimit characters) and closes
// it. The dialog is modal and runs in the screen's own frames. Null when
// no screen is open.
constexpr int32_t BriefingOkId = 1;
constexpr int BriefingTextLimit = 0x1FFF;
GUIWindow* ShowMissionBriefing();

// The trigger menus: one row per editable trigger in list order. Every
// trigger of the list takes its display number (1, 2, ...) whether it is
// listed or not.
struct TriggerMenuRow {
  Trigger* trigger;
  int32_t displayNumber;
  int32_t editId, deleteId;
};
constexpr int TriggerMenuCapacity = 256;
struct TriggerMenuRecord {
  int32_t count;
  TriggerMenuRow rows[TriggerMenuCapacity];
};
extern TriggerMenuRecord TriggerMenus;
// Editable: not hidden, and its checks and actions are of the kinds the
// editor offers (none counts as offered).
bool IsEditableTrigger(const Trigger* trigger);
// Rebuilds TriggerMenus from the session's trigger list.
void EditorRefreshTriggerLists();
// The trigger of a display number (null when none has it).
Trigger* TriggerByDisplayNumber(int32_t number);
