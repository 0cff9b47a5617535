// Applying the property notebook's edits to the mission: the flight,
// plane, waypoint, division and unit pages. The notebook reads its page's
// controls into a NotebookPageValues record (a list's selected row and its
// text and value, an edit's text) and hands it here with its selection.
#pragma once

#include <cstdint>

class GroupEntity;
class SimEntity;
struct FlightWaypoint;
struct Trigger;

// Notes to the editor screen after an apply: the object whose icon moves.
enum EditorChangeMessage : int32_t {
  EditorNoChange = 0,
  EditorWaypointChanged = 0x5100,
  EditorGroupChanged = 0x5101,
  EditorUnitChanged = 0x5102,
};
struct EditorChangeNote {
  int32_t message;
  void* object;
};

// One field of a page as its control shows it.
struct NotebookFieldValue {
  int32_t fieldId;
  int32_t selection;  // list row, -1 none
  int32_t value;      // the row's value (lists filled at run time)
  char text[256];     // the row's text, or the edit's text
};
struct NotebookPageValues {
  static constexpr int kFields = 15;
  int32_t count = 0;
  NotebookFieldValue fields[kFields] = {};
  // The field of an id, null when the page has no control for it.
  const NotebookFieldValue* Find(int32_t id) const;
  // Adds (or replaces) a field: a list row, or an edit's text with row -1.
  NotebookPageValues& Set(int32_t id, int32_t selection, const char* text = "", int32_t value = 0);
};

// What the notebook shows.
struct NotebookSelection {
  int32_t kind = 0;       // NotebookObjectKind
  int32_t page = 0;       // 0..2
  int32_t itemIndex = 0;  // plane of the flight, or slot of the waypoint
  int32_t tab = 0;        // trigger pages: 1, 2 checks, 3, 4 actions
  SimEntity* object = nullptr;
  FlightWaypoint* point = nullptr;
  Trigger* trigger = nullptr;
};

// Writes the page back. Game types 1 and 2 (briefings) take nothing, 4 and
// 8 (network games) only the plane page. 1 when the page was handled, 0
// when nothing was applied or the edit was refused (the fields before the
// refused one stay written). `note` (may be null) gets the change note.
int EditorApplyNotebook(const NotebookPageValues& page, NotebookSelection& selection, EditorChangeNote* note);

int ApplyUnitPage(const NotebookPageValues& page, SimEntity* object, EditorChangeNote* note);

// The display name of a group: a flight's squadron and flight name ("Baddog
// Red"), an army group's own name, a division's name, an airbase's name;
// nothing for another type. Always 1.
int GetAggregateDisplayName(char* buffer, int size, const SimEntity* group);
// True when every character is a digit or a point (an empty text too).
bool IsNumericText(const char* text);
