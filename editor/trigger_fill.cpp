// What the notebook's trigger pages show: the rows of the Info, Check and
// Action pages for the kind of the check or action shown, the run-time
// choices of their lists and the value of each field. A check or action
// field whose argument slot is still empty gets its default written into
// the slot as it is shown (a new Time check waits 30 s), so the trigger
// holds what the page shows.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "editor/editor_screen.h"
#include "editor/mission_ops.h"
#include "editor/notebook_apply.h"
#include "editor/notebook_fill.h"
#include "editor/notebook_tables.h"
#include "editor/trigger_pages.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"

namespace {

// Stands for no choice in a list. Zero cannot serve here, because it is a real value in these
// lists: the sound "Start Bombing" and the row "Select From Map" both carry 0.
constexpr int32_t NoneSelected = 1000000;

// A row's value is one less than its row number because "None Selected" comes first: "Steady Boys"
// is row 5 with value 4. Slots are therefore matched by value and not used as rows.
const NotebookOption Sounds[] = {
    {"None Selected", NoneSelected}, {"Start Bombing", 0},     {"Start Airdrop", 1},     {"Nearing Bomb Site", 2},
    {"Nearing Drop Site", 3},        {"Steady Boys", 4},       {"Make it Count", 5},     {"Run Complete", 6},
    {"Drop Complete", 7},            {"End: 1 Minute", 8},     {"End: 30 Seconds", 9},   {"End: 10 Seconds", 10},
    {"End: 5 Seconds", 11},          {"Mission Failed", 12},   {"Mission Succeeded", 13}, {"Speed Up", 14},
    {"Slow Down", 15},               {"This guy's good", 16},  {"Return to Base", 17},   {"Stay Close", 18},
    {"Search for Targets", 19},      {"Free to Engage", 20},   {"Watch My Back", 21},    {"Break Left", 22},
    {"Break Right", 23},             {"Break High", 24},       {"Break Low", 25},        {"Close Formation", 26},
    {"Loose Formation", 27},
};
const char* const PlaneWords[4] = {"Leader", "Wing1", "Wing2", "Wing3"};
const char* const TargetClassWords[4] = {"Armor", "Artillery", "Flak", "Other"};

// Tab 2 gives the second check and any other tab the first, so this also answers while an action
// or the Info page is shown. Null when the trigger has no check in that place.
TriggerCondition* ShownCheck(const NotebookSelection& s) {
  return s.trigger ? s.trigger->conditions[s.tab == 2 ? 1 : 0] : nullptr;
}
// Tab 4 gives the second action, any other tab the first.
TriggerAction* ShownAction(const NotebookSelection& s) {
  return s.trigger ? s.trigger->actions[s.tab == 4 ? 1 : 0] : nullptr;
}

// Accepts the id of a flight or of one of its planes, a plane being traced to its owning group. Id
// 0, an id that finds no object and any other group, such as a division, give null.
GroupEntity* FlightOf(int32_t id) {
  SimEntity* e = id ? TriggerObject(id) : nullptr;
  if (e && e->Category() == CategoryAircraft) e = e->owningGroup;
  return e && e->Category() == CategoryGroup && e->Subtype() == GroupFlight ? static_cast<GroupEntity*>(e) : nullptr;
}

// The waypoint set of the flight's first member. DefaultWaypointSet is also the answer for a null
// flight, an empty one and a set number out of range, so a caller that must tell these apart has
// to test the flight itself.
int32_t FirstPlaneSet(const GroupEntity* flight) {
  const auto* lead = flight && flight->memberCount > 0 ? dynamic_cast<const AircraftEntity*>(flight->members[0]) : nullptr;
  return lead && lead->waypointSet >= 0 && lead->waypointSet < WaypointSetCount ? lead->waypointSet
                                                                               : DefaultWaypointSet;
}

// Values count the set's places from 1 and places without a point get no row. With points only at
// places 0 and 2 of set 2, the rows are "3A" (value 1) and "3C" (value 3), so row and value drift
// apart.
void WaypointLetters(int32_t set, NotebookChoiceList* list) {
  if (set == DefaultWaypointSet) {
    list->Add("No Wayset", 0);
    return;
  }
  for (int i = 0; i < FlightPointsPerSet; ++i) {
    if (!FlightPoint(set, i)) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d%c", set + 1, 'A' + i);
    list->Add(text, i + 1);
  }
}

int RowOfValue(const NotebookChoiceList& list, int32_t value) {
  for (int i = 0; i < list.count; ++i)
    if (list.choices[i].value == value) return i;
  return -1;
}
int RowOfText(const NotebookChoiceList& list, const char* text) {
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.choices[i].text, text) == 0) return i;
  return -1;
}

// A row outside the list leaves the field with nothing chosen, so callers may pass a -1 from a
// failed search or a row computed from a slot without checking it first.
void SetRow(NotebookPageValues& v, int32_t id, const NotebookChoiceList& list, int row) {
  if (row >= 0 && row < list.count)
    v.Set(id, row, list.choices[row].text, list.choices[row].value);
  else
    v.Set(id, -1);
}
void SetNumber(NotebookPageValues& v, int32_t id, int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  v.Set(id, -1, text);
}

// The slot k of a field and the slots it takes, as the apply of the page
// counts them: a filled flight takes two.
template <int N>
bool Filled(const int32_t (&present)[N], int k) {
  // A negative entry in present marks an empty slot. The bounds test lets callers ask about a k
  // that has already run past the last slot.
  return k >= 0 && k < N && present[k] >= 0;
}

void FillInfo(const Trigger* t, NotebookPageValues& v, const NotebookSelection& s) {
  v.Set(128, -1, t->name);
  for (int i = 0; i < 2; ++i) {
    NotebookChoiceList checks, actions;
    TriggerFieldChoices(s, 129 + i, &checks);
    TriggerFieldChoices(s, 131 + i, &actions);
    const TriggerCondition* c = t->conditions[i];
    const TriggerAction* a = t->actions[i];
    int row = c ? RowOfValue(checks, c->kind) : -1;
    // A kind missing from the offered list is shown as the None row. Only the display falls back;
    // the trigger keeps its kind.
    SetRow(v, 129 + i, checks, row >= 0 ? row : RowOfValue(checks, CondNone));
    row = a ? RowOfValue(actions, a->kind) : -1;
    SetRow(v, 131 + i, actions, row >= 0 ? row : RowOfValue(actions, ActNone));
  }
  const int logic = t->logic == 0 || t->logic == 1 ? t->logic : 2;
  v.Set(133, logic, LogicOptions[logic]);
  const bool objective = (t->flags & TriggerObjective) != 0;
  v.Set(135, objective ? 1 : 0, objective ? "Yes" : "No");
}

// Fills the fields in the order of DynamicFieldList while k walks the argument slots beside them.
// Each case must move k exactly as the apply does, or the later fields read and default the wrong
// slots.
void FillCheck(const NotebookSelection& s, TriggerCondition* c, NotebookPageValues& v) {
  int32_t ids[8];
  const int n = DynamicFieldList(96, c->kind, ids, 8);
  // Counts slots, not fields. Field 96 takes none, and after a flight field k stands at 2 when the
  // flight was found but at 1 when it was not.
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const int32_t id = ids[i];
    NotebookChoiceList list;
    TriggerFieldChoices(s, id, &list);
    switch (id) {
      case 96:
        SetRow(v, id, list, RowOfValue(list, c->kind));
        break;
      case 97: case 98: {
        // The slot only tells whether a flight was given; the flight itself comes from param1 for
        // field 97 and param2 for field 98, wherever k stands.
        const GroupEntity* f = Filled(c->present, k) ? FlightOf(id == 97 ? c->param1 : c->param2) : nullptr;
        SetRow(v, id, list, f ? RowOfValue(list, int32_t(f->id)) : -1);
        k += f ? 2 : 1;
        break;
      }
      case 99:
        SetRow(v, id, list, Filled(c->present, k) ? RowOfText(list, c->slot[k]) : -1);
        if (Filled(c->present, k)) ++k;
        break;
      case 100: {
        int row = -1;
        if (Filled(c->present, k)) {
          const int32_t value = SlotInt(c->slot[k]);
          row = value >= 1 && value <= 21 ? value - 1 : -1;
        }
        // A flight without a waypoint set has the single row "No Wayset", which is chosen whatever
        // the slot holds. The second test is needed because a missing flight also yields
        // DefaultWaypointSet.
        if (FirstPlaneSet(FlightOf(c->param1)) == DefaultWaypointSet && FlightOf(c->param1)) row = 0;
        SetRow(v, id, list, row);
        ++k;
        break;
      }
      case 101: {
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 101;
          SetSlotReal(c->slot[k], 50.0f);
        }
        // The slot holds the percentage as a real, rounded to the nearest ten: 50 gives 5 and so
        // row 4, "50 Percent". Below 5 the row becomes -1 and nothing is chosen.
        const int row = k < ConditionSlotCount ? int(std::lround(SlotReal(c->slot[k]) / 10.0f)) - 1 : 4;
        SetRow(v, id, list, row);
        ++k;
        break;
      }
      case 102: case 104: {
        // The object is in param1 when it takes the first slot, otherwise in param2, after
        // whatever argument came before it.
        const int32_t object = k == 0 ? c->param1 : c->param2;
        SimEntity* e = Filled(c->present, k) && object ? TriggerObject(object) : nullptr;
        SetRow(v, id, list, e ? RowOfValue(list, int32_t(e->id)) : -1);
        if (Filled(c->present, k)) ++k;
        break;
      }
      case 103:
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 103;
          SetSlotReal(c->slot[k], 30.0f);
        }
        // The fraction is cut off, not rounded: 12.9 shows as 12.
        SetNumber(v, id, k < ConditionSlotCount ? int32_t(SlotReal(c->slot[k])) : 30);
        ++k;
        break;
      case 105: {
        const bool destroyed = c->kind == CondAlliedVehiclesDestroyed || c->kind == CondAxisVehiclesDestroyed;
        // For these two kinds the number lies one slot further on. From k = 0 it lands in slot 1,
        // between slots 0 and 2, which field 110 uses.
        if (destroyed) ++k;
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 105;
          SetSlotInt(c->slot[k], destroyed ? 10 : 4);
        }
        SetNumber(v, id, k < ConditionSlotCount ? SlotInt(c->slot[k]) : 4);
        ++k;
        break;
      }
      case 106:
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 106;
          SetSlotInt(c->slot[k], 15);
        }
        SetNumber(v, id, k < ConditionSlotCount ? SlotInt(c->slot[k]) : 15);
        ++k;
        break;
      case 107:
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 107;
          SetSlotInt(c->slot[k], 50);
        }
        // Whole division drops the units: 50 and 59 both give row 4, "50%".
        SetRow(v, id, list, k < ConditionSlotCount ? SlotInt(c->slot[k]) / 10 - 1 : 4);
        ++k;
        break;
      case 108:
        if (!Filled(c->present, k) && k < ConditionSlotCount) {
          c->present[k] = 108;
          StoreTriggerDistance(c, k, 2000);
        }
        // Distances are read and written through ShownTriggerDistance and StoreTriggerDistance
        // instead of straight from the slot, so the two must stay each other's inverse.
        SetNumber(v, id, k < ConditionSlotCount ? ShownTriggerDistance(c, k) : 2000);
        ++k;
        break;
      case 109:
        SetRow(v, id, list, Filled(c->present, k) ? RowOfText(list, c->slot[k]) : 0);
        ++k;
        break;
      case 110:
        // The target class ignores k and uses fixed slots: its number in slot 2 and its word in
        // slot 0. The default writes both, so that they name the same class.
        if (c->present[2] < 0) {
          c->present[2] = 110;
          SetSlotInt(c->slot[2], 0);
          SetSlotText(c->slot[0], TargetClassWords[0]);
        }
        SetRow(v, id, list, RowOfValue(list, SlotInt(c->slot[2])));
        break;
      default:
        break;
    }
  }
}

void FillAction(const NotebookSelection& s, TriggerAction* a, NotebookPageValues& v) {
  int32_t ids[8];
  const int n = DynamicFieldList(112, a->kind, ids, 8);
  int k = 0;
  // Stopping once the slots run out is what lets the cases below write a default at k without a
  // bounds test of their own, as FillCheck needs.
  for (int i = 0; i < n && k < ActionSlotCount; ++i) {
    const int32_t id = ids[i];
    NotebookChoiceList list;
    TriggerFieldChoices(s, id, &list);
    switch (id) {
      case 112: {
        const int row = RowOfValue(list, a->kind);
        SetRow(v, id, list, row >= 0 ? row : RowOfValue(list, ActNone));
        break;
      }
      case 114: {
        const GroupEntity* f = Filled(a->present, k) ? FlightOf(a->param1) : nullptr;
        SetRow(v, id, list, f ? RowOfValue(list, int32_t(f->id)) : -1);
        k += f ? 2 : 1;
        break;
      }
      case 113:
        // Looked up by value, since the list leaves out missing points: value 3 may well stand in
        // row 1.
        SetRow(v, id, list, Filled(a->present, k) ? RowOfValue(list, SlotInt(a->slot[k])) : -1);
        ++k;
        break;
      case 115:
        SetRow(v, id, list, Filled(a->present, k) ? RowOfValue(list, SlotInt(a->slot[k])) : 0);
        ++k;
        break;
      case 116:
        v.Set(id, -1, Filled(a->present, k) ? a->slot[k] : "");
        ++k;
        break;
      case 117: {
        if (!Filled(a->present, k)) {
          a->present[k] = 117;
          SetSlotReal(a->slot[k], 50.0f);
        }
        const int row = int(std::lround(SlotReal(a->slot[k]) / 10.0f)) - 1;
        // Unlike the percentage of a check, a row out of range falls back to the first: 3 rounds
        // to row -1 and 120 to row 11, and both show "10 Percent".
        SetRow(v, id, list, row >= 0 && row < 10 ? row : 0);
        ++k;
        break;
      }
      case 118: case 120: {
        SimEntity* e = Filled(a->present, k) && a->param1 ? TriggerObject(a->param1) : nullptr;
        SetRow(v, id, list, e ? RowOfValue(list, int32_t(e->id)) : -1);
        if (Filled(a->present, k)) ++k;
        break;
      }
      case 119:
        SetRow(v, id, list, Filled(a->present, k) ? RowOfText(list, a->slot[k]) : -1);
        if (Filled(a->present, k)) ++k;
        break;
      case 121:
        SetRow(v, id, list, Filled(a->present, k) ? RowOfText(list, a->slot[k]) : 0);
        // A filled menu choice takes two slots, an empty one none.
        if (Filled(a->present, k)) k += 2;
        break;
      default:
        break;
    }
  }
}

}  // namespace

// The ids must come from the same start field and kind as in FillCheck and FillAction, so that the
// fields placed are those that get values. With 0 rows the notebook makes no fields for a trigger
// page.
int TriggerPageRows(const NotebookSelection& s, int32_t* ids, int capacity) {
  if (!s.trigger) return 0;
  if (s.page == 0) return DynamicFieldList(128, 0, ids, capacity);
  if (s.page == 1) {
    const TriggerCondition* c = ShownCheck(s);
    return c ? DynamicFieldList(96, c->kind, ids, capacity) : 0;
  }
  const TriggerAction* a = ShownAction(s);
  return a ? DynamicFieldList(112, a->kind, ids, capacity) : 0;
}

// Called once by the fill to find a row number and again by the notebook to build the control,
// which is then set to that row. Both calls must therefore give the same rows in the same order.
// False sends the notebook to the field's fixed items; true with an empty list leaves the control
// empty.
bool TriggerFieldChoices(const NotebookSelection& s, int32_t id, NotebookChoiceList* list) {
  list->count = 0;
  auto options = [&](const NotebookOption* o, int n) {
    for (int i = 0; i < n; ++i) list->Add(o[i].text, o[i].value);
  };
  const TriggerCondition* c = ShownCheck(s);
  const TriggerAction* a = ShownAction(s);
  switch (id) {
    case 96: case 129: case 130:
      options(OfferedChecks, OfferedCheckCount);
      return true;
    case 112: case 131: case 132:
      options(OfferedActions, OfferedActionCount);
      return true;
    case 97: case 98: case 114:
      GroupChoices(GroupFlight, list);
      return true;
    case 102: case 120:
      GroupChoices(GroupDivision, list);
      return true;
    case 104: case 118: {
      list->Add("None", NoneSelected);
      // NotebookApplyShownPage compares this exact text to start a pick on the map, so the wording
      // must change in both places.
      list->Add("Select From Map", 0);
      // For a check, the kind of the first slot tells which parameter is the object: param1 if
      // that slot belongs to field 104, else param2.
      const int32_t object = id == 104 ? (c ? (c->present[0] == 104 ? c->param1 : c->param2) : 0) : (a ? a->param1 : 0);
      if (object) AddObjectChoice(TriggerObject(object), list);
      return true;
    }
    case 99: case 119: {
      const GroupEntity* f = FlightOf(id == 99 ? (c ? c->param1 : 0) : (a ? a->param1 : 0));
      for (int i = 0; f && i < f->memberCount && i < 4; ++i) list->Add(PlaneWords[i], i);
      return true;
    }
    case 100: case 113: {
      const GroupEntity* f = FlightOf(id == 100 ? (c ? c->param1 : 0) : (a ? a->param1 : 0));
      if (f) WaypointLetters(FirstPlaneSet(f), list);
      return true;
    }
    case 101: case 117:
      // The value is the row, not the percentage: value 4 reads "50 Percent".
      for (int i = 0; i < 10; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d Percent", (i + 1) * 10);
        list->Add(text, i);
      }
      return true;
    case 109:
      list->Add("None Selected", NoneSelected);
      for (int i = 0; i < SquadronNameCount; ++i) list->Add(AlliedSquadronNames[i], i);
      // Axis squadrons are numbered from 10, so index 2 has value 12. The two sides stay distinct
      // only while SquadronNameCount is at most 10.
      for (int i = 0; i < SquadronNameCount; ++i) list->Add(AxisSquadronNames[i], 10 + i);
      return true;
    case 110:
      for (int i = 0; i < 4; ++i) list->Add(TargetClassWords[i], i);
      return true;
    case 107:
      for (int i = 0; i < 10; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d%%", (i + 1) * 10);
        list->Add(text, i);
      }
      return true;
    case 115:
      options(Sounds, int(sizeof Sounds / sizeof Sounds[0]));
      return true;
    case 121: {
      list->Add("None Selected", NoneSelected);
      for (int i = 0; i < TriggerMenus.count; ++i)
        list->Add(TriggerMenus.rows[i].trigger->name, TriggerMenus.rows[i].displayNumber);
      return true;
    }
    default:
      return false;
  }
}

// Though the selection is const, showing a Check or Action page can write defaults into the
// trigger it points to. A missing trigger, check or action gives an empty set of values.
NotebookPageValues FillTriggerPage(const NotebookSelection& s) {
  NotebookPageValues v;
  if (!s.trigger) return v;
  if (s.page == 0) {
    FillInfo(s.trigger, v, s);
  } else if (s.page == 1) {
    if (TriggerCondition* c = ShownCheck(s)) FillCheck(s, c, v);
  } else if (TriggerAction* a = ShownAction(s)) {
    FillAction(s, a, v);
  }
  return v;
}
