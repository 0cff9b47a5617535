// Filling the property notebook's pages from the selection: what each
// field of the flight, plane, waypoint, division and unit pages shows, as
// a NotebookPageValues record (a list's row, its text and value, an edit's
// text). The run-time choices of the Way Set and Loadout lists come with
// it.
#pragma once

#include <cstdint>

#include "editor/notebook_apply.h"

class GroupEntity;
class SimEntity;
struct FlightWaypoint;

// The choices of a list filled at run time.
struct NotebookChoiceList {
  static constexpr int kChoices = 160;
  int32_t count = 0;
  struct Choice {
    char text[40];
    int32_t value;
  } choices[kChoices] = {};
  void Add(const char* text, int32_t value);
};

// The Way Set list: "None" (48), then "Set k" for the k-th set with
// points, its value the set number.
void WaySetChoices(NotebookChoiceList* list);
// The load-outs of an aircraft type, each with its id.
void LoadoutChoices(int32_t subtype, NotebookChoiceList* list);

NotebookPageValues FillFlightPage(GroupEntity* flight);
NotebookPageValues FillPlanePage(GroupEntity* flight, int planeIndex);
NotebookPageValues FillDivisionPage(GroupEntity* division);
NotebookPageValues FillUnitPage(SimEntity* object);
// The fields of the unit page, row after row: a vehicle's name, position,
// stance, heading and side; a structure's or an airbase's name, position
// and heading. The number.
int UnitPageRows(const SimEntity* object, int32_t* ids, int capacity);
// Page 0 WayPoint, 1 Target, 2 Action of a point at `slot` of `set`.
// The Action page offers the actions of the point's target type; while
// NotebookObjectChanged is set (by every change of the selection and of a
// point's target type) its fill clears the flag and puts a point whose
// action is not among them on the type's default.
NotebookPageValues FillWaypointPage(int set, int slot, int pageIndex);
extern int32_t NotebookObjectChanged;
// The actions a point of a target type can take, each with its value: the
// type's default action, -1 for a type without actions.
int32_t WaypointActionChoices(int32_t targetType, NotebookChoiceList* list);
// The fields of the Target (page 1) and Action (page 2) pages shown from
// the third row on, in row order, by what the point holds: the number.
int WaypointPageRows(const FlightWaypoint* point, int pageIndex, int32_t* ids, int capacity);

// The flights (or divisions) of the map's icon table by display name, each
// with its object id: after "None" and "Select From Map" unless appending.
void GroupChoices(int32_t subtype, NotebookChoiceList* list, int append = 0);

// The trigger pages (Info, Check and Action, by the selection's page and
// tab): the field ids of their rows in order (0 a gap), the choices of a
// list field (false for a field without run-time choices), and what each
// field shows. Showing a check or action writes the defaults of its empty
// argument slots into the trigger.
int TriggerPageRows(const NotebookSelection& selection, int32_t* ids, int capacity);
bool TriggerFieldChoices(const NotebookSelection& selection, int32_t id, NotebookChoiceList* list);
NotebookPageValues FillTriggerPage(const NotebookSelection& selection);

// An object as a list's choice: a group by its display name, a bridge by
// its name, anything else by its type's name; the value is its id.
void AddObjectChoice(SimEntity* object, NotebookChoiceList* list);
// The Target page's Name (39), Runway (49) and Structure (50) lists of a
// point: the flights or divisions for a flight or division target; else
// "None", "Select From Map" and the airbases (Runway) or the point's own
// target (Name for a vehicle, Structure for a structure).
constexpr int32_t WaypointNoTarget = 1000000;
void WaypointTargetChoices(const FlightWaypoint* point, int32_t id, NotebookChoiceList* list);
