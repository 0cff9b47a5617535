/*
 * Turns edits on the notebook's trigger pages into changes to Trigger objects, and carries out the
 * create, edit and delete commands of the trigger menu. The commands work on the list behind the
 * global Triggers and point the selection at a trigger; ApplyTriggerPage then follows the
 * selection's page and tab to the info, a condition or an action. For conditions and actions,
 * DynamicFieldList supplies the field ids of the current kind, and the applier walks them in table
 * order while it fills the argument slots. That order therefore decides which slot a value lands
 * in.
 */
#include "editor/trigger_pages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/world/entity.h"
#include "editor/mission_ops.h"
#include "editor/notebook_apply.h"
#include "editor/notebook_tables.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/triggers/triggers.h"

// Time (sec) as stored: at most 3600.
static float TriggerTimeValue(float seconds);

namespace {

// The ids find a field on a page, but several also serve as tags in the present arrays, where the
// appliers write them as bare numbers, such as 99 for CheckPlane or 113 for ActWaypoint.
// Renumbering one means changing those literals and the page bases 96, 112 and 128 too.
enum : int32_t {
  InfoName = 128, InfoCheck1 = 129, InfoCheck2 = 130, InfoAction1 = 131, InfoAction2 = 132, InfoLogic = 133,
  InfoObjective = 135,
  CheckKind = 96, CheckFlight = 97, CheckFlight2 = 98, CheckPlane = 99, CheckWaypoint = 100, CheckAmount = 101,
  CheckDivision = 102, CheckTime = 103, CheckName = 104, CheckNumber = 105, CheckRemaining = 106, CheckChance = 107,
  CheckDistance = 108, CheckSquad = 109, CheckTargetClass = 110,
  ActKind = 112, ActWaypoint = 113, ActFlight = 114, ActSound = 115, ActMessage = 116, ActAmount = 117,
  ActName = 118, ActPlane = 119, ActDivision = 120, ActTrigger = 121,
};
// Item values that stand for no object. Flight and the name and division cases refuse both, so
// such a pick leaves the stored text and object id as they were.
constexpr int32_t NoneSelected = 1000000;
constexpr int32_t SelectFromMap = 0;

// One row per page and kind. Unused places in ids are zero, which DynamicFieldList skips.
struct KindFields {
  int32_t page, kind;
  int32_t ids[6];
};
// Each row starts with the kind field itself, which is why the appliers begin at index 1. The
// order of the others sets both the page layout and the slot numbering, so reordering a row
// changes where its arguments are stored.
const KindFields KindTable[] = {
    {96, 0, {CheckKind, CheckTime}},
    {96, 2, {CheckKind, CheckFlight, CheckWaypoint}},
    {96, 7, {CheckKind, CheckFlight, CheckPlane, CheckAmount}},
    {96, 8, {CheckKind}},
    {96, 31, {CheckKind}},
    {96, 9, {CheckKind, CheckName, CheckAmount}},
    {96, 15, {CheckKind, CheckSquad, CheckNumber}},
    {96, 16, {CheckKind, CheckSquad, CheckNumber}},
    {96, 17, {CheckKind, CheckDivision, CheckAmount}},
    {96, 18, {CheckKind, CheckDivision, CheckAmount}},
    {96, 19, {CheckKind, CheckNumber, CheckTargetClass}},
    {96, 20, {CheckKind, CheckNumber, CheckTargetClass}},
    {96, 24, {CheckKind, CheckFlight, CheckPlane, CheckRemaining}},
    {96, 25, {CheckKind, CheckChance}},
    {96, 27, {CheckKind, CheckFlight, CheckFlight2, CheckDistance}},
    {96, 29, {CheckKind, CheckFlight, CheckName, CheckDistance}},
    {96, 30, {CheckKind, CheckFlight, CheckDivision, CheckDistance}},
    {112, 1, {ActKind, ActFlight, ActWaypoint}},
    {112, 3, {ActKind, ActSound}},
    {112, 5, {ActKind, ActMessage}},
    {112, 9, {ActKind}},
    {112, 25, {ActKind}},
    {112, 10, {ActKind, ActName, ActAmount}},
    {112, 19, {ActKind, ActFlight}},
    {112, 20, {ActKind, ActTrigger}},
    {112, 21, {ActKind, ActName}},
    {112, 22, {ActKind, ActDivision, ActAmount}},
    {112, 23, {ActKind, ActFlight, ActPlane, ActAmount}},
};
// The zeros here are kept as gaps between rows, unlike the zero padding in KindTable.
const int32_t InfoFields[] = {InfoName, InfoCheck1, InfoLogic, InfoCheck2, 0, InfoAction1, InfoAction2, 0, InfoObjective};

const char* const TargetClassWords[4] = {"Armor", "Artillery", "Flak", "Other"};
const char* const PlaneWords[4] = {"Leader", "Wing1", "Wing2", "Wing3"};

Trigger* NewTrigger() { return new (std::nothrow) Trigger(); }

int TriggerCount() {
  int n = 0;
  for (TriggerNode* node = Triggers ? Triggers->triggers : nullptr; node; node = node->next) ++n;
  return n;
}

bool NameTaken(const char* name) {
  for (TriggerNode* node = Triggers ? Triggers->triggers : nullptr; node; node = node->next)
    if (node->trigger && std::strcmp(node->trigger->name, name) == 0) return true;
  return false;
}

// Goes back to page 0 and tab 0, so a page or tab left from the previous selection is not applied
// to the new trigger. A null trigger selects nothing.
void ShowTrigger(NotebookSelection& s, Trigger* t) {
  s.kind = t ? NotebookTrigger : NotebookNothing;
  s.trigger = t;
  s.page = 0;
  s.tab = 0;
}

// Accepts text only if the number reaches its end: "12" passes, "12a" and empty text fail and
// leave the output untouched. Values beyond 32 bits are clamped, so 5000000000 becomes 2147483647.
bool ReadInt(const char* text, int32_t* out) {
  if (!text || !text[0]) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end) return false;
  *out = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
  return true;
}

bool ReadReal(const char* text, float* out) {
  if (!text || !text[0]) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (*end) return false;
  *out = static_cast<float>(v);
  return true;
}

// Ignores an index outside the array, so a caller can pass a running slot number unchecked.
template <int N>
void Tag(int32_t (&present)[N], int k, int32_t tag) {
  if (k >= 0 && k < N) present[k] = tag;
}

// Slots k and k + 1 take a flight's squadron and flight names.
void FlightSlots(int32_t* present, char (*slot)[TriggerSlotSize], int slots, int k, int32_t tag, SimEntity* flight) {
  // The name is split at its first blank: "Red 2" gives "Red" and "2", and a name without a blank
  // leaves the second slot empty. Each half has its own bounds check, so a flight starting in the
  // last slot stores just its first half.
  char name[64];
  GetAggregateDisplayName(name, sizeof name, flight);
  char* blank = std::strchr(name, ' ');
  if (k < slots) {
    present[k] = tag;
    if (blank) *blank = '\0';
    SetSlotText(slot[k], name);
  }
  if (k + 1 < slots) {
    present[k + 1] = tag;
    SetSlotText(slot[k + 1], blank ? blank + 1 : "");
  }
}

SimEntity* Flight(const NotebookFieldValue* f) {
  if (!f || f->selection < 0 || f->value == NoneSelected || f->value == SelectFromMap) return nullptr;
  return TriggerObject(f->value);
}

// A field that is not on the page leaves its part of the trigger unchanged. An objective text
// other than exactly "Yes" clears the flag.
void ApplyInfo(const NotebookPageValues& page, Trigger* t) {
  if (const NotebookFieldValue* f = page.Find(InfoName)) CopyField(t->name, TriggerNameSize, f->text);
  if (const NotebookFieldValue* f = page.Find(InfoLogic)) t->logic = f->selection >= 0 ? f->selection : 0;
  if (const NotebookFieldValue* f = page.Find(InfoObjective)) {
    if (std::strcmp(f->text, "Yes") == 0)
      t->flags |= TriggerObjective;
    else
      t->flags &= ~TriggerObjective;
  }
}

void ApplyCheck(const NotebookPageValues& page, TriggerCondition* c) {
  // A new kind is handled alone, because the other fields on the page still describe the old one.
  // Clear runs first so that no old arguments survive, and the object ids are zeroed after
  // SetConditionKind so the new kind starts without a chosen object.
  if (const NotebookFieldValue* f = page.Find(CheckKind); f && f->selection >= 0 && f->value != c->kind) {
    const int32_t kind = f->value;
    c->Clear();
    c->kind = kind;
    if (kind != CondNone) SetConditionKind(c, kind);
    c->param1 = c->param2 = 0;
    return;  // the page is laid out anew for the kind
  }
  int32_t ids[8];
  const int n = DynamicFieldList(96, c->kind, ids, 8);
  // k counts slots while i counts fields, and they drift apart because a flight fills two slots.
  // For kind 7 the flight takes slots 0 and 1, the plane slot 2 and the amount slot 3.
  int k = 0;
  for (int i = 1; i < n; ++i) {
    const NotebookFieldValue* f = page.Find(ids[i]);
    if (!f) continue;
    switch (ids[i]) {
      case CheckFlight: case CheckFlight2:
        if (SimEntity* flight = Flight(f)) {
          FlightSlots(c->present, c->slot, ConditionSlotCount, k, ids[i], flight);
          (ids[i] == CheckFlight ? c->param1 : c->param2) = static_cast<int32_t>(flight->id);
          k += 2;
        } else {
          ++k;
        }
        break;
      case CheckPlane:
        if (f->selection >= 0 && f->selection < 4 && k < ConditionSlotCount) {
          SetSlotText(c->slot[k], PlaneWords[f->selection]);
          c->present[k++] = 99;
        }
        break;
      case CheckWaypoint:
        if (k < ConditionSlotCount) {
          SetSlotInt(c->slot[k], f->selection + 1);
          c->present[k++] = 100;
        }
        break;
      case CheckAmount:
        if (k < ConditionSlotCount) {
          // The list runs in steps of ten: row 0 stores 10.0 and row 4 stores 50.0. CheckChance
          // uses the same steps but stores an integer.
          SetSlotReal(c->slot[k], static_cast<float>(f->selection + 1) * 10.0f);
          c->present[k++] = 101;
        }
        break;
      case CheckChance:
        if (k < ConditionSlotCount) {
          SetSlotInt(c->slot[k], (f->selection + 1) * 10);
          c->present[k++] = 107;
        }
        break;
      case CheckDivision: case CheckName:
        if (f->selection >= 0 && f->value != NoneSelected && f->value != SelectFromMap && k < ConditionSlotCount) {
          (k == 0 ? c->param1 : c->param2) = f->value;
          if (ids[i] == CheckName) SetSlotText(c->slot[k], f->text);
          c->present[k++] = ids[i] == CheckName ? 104 : 102;
        }
        break;
      case CheckTime: {
        float seconds;
        if (k < ConditionSlotCount && ReadReal(f->text, &seconds)) {
          SetSlotReal(c->slot[k], TriggerTimeValue(seconds));
          c->present[k] = 103;
        }
        // The slot number advances even when the text was refused, so the old value stays and
        // later fields keep their places. The number, remaining, distance and squad cases do the
        // same.
        ++k;
        break;
      }
      case CheckNumber: {
        // These kinds keep the target class word in slot 0, so that slot is tagged and skipped
        // here and the number goes to slot 1.
        if (c->kind == CondAlliedVehiclesDestroyed || c->kind == CondAxisVehiclesDestroyed) Tag(c->present, k++, 1);
        int32_t v;
        if (k < ConditionSlotCount && ReadInt(f->text, &v)) {
          SetSlotInt(c->slot[k], v);
          c->present[k] = 105;
        }
        ++k;
        break;
      }
      case CheckRemaining: {
        int32_t v;
        if (k < ConditionSlotCount && IsNumericText(f->text) && ReadInt(f->text, &v)) {
          SetSlotInt(c->slot[k], v);
          c->present[k] = 106;
        }
        ++k;
        break;
      }
      case CheckDistance: {
        int32_t v;
        if (k < ConditionSlotCount && ReadInt(f->text, &v) && v >= 0) {
          StoreTriggerDistance(c, k, v);
          c->present[k] = 108;
        }
        ++k;
        break;
      }
      case CheckSquad:
        // Row 0 is not stored as a squadron; the slot keeps what it had.
        if (f->selection > 0 && k < ConditionSlotCount) {
          SetSlotText(c->slot[k], f->text);
          c->present[k] = 1;
        }
        ++k;
        break;
      case CheckTargetClass:
        if (f->selection >= 0 && f->selection < 4) {
          // The class uses fixed slots around the number: its word in slot 0 and its row in slot
          // 2. Row 1 stores "Artillery" and 1. It does not depend on k, which has already moved
          // past the number.
          SetSlotText(c->slot[0], TargetClassWords[f->selection]);
          SetSlotInt(c->slot[2], f->selection);
        }
        break;
      default:
        break;
    }
  }
}

void ApplyAction(const NotebookPageValues& page, TriggerAction* a) {
  // As in ApplyCheck, a changed kind resets the action and ends the apply, and param1 is cleared
  // after the kind is set up.
  if (const NotebookFieldValue* f = page.Find(ActKind); f && f->selection >= 0 && f->value != a->kind) {
    const int32_t kind = f->value;
    a->Clear();
    a->kind = kind;
    if (kind == ActNone)
      a->present[0] = 0;
    else
      SetActionKind(a, kind);
    a->param1 = 0;
    return;
  }
  int32_t ids[8];
  const int n = DynamicFieldList(112, a->kind, ids, 8);
  int k = 0;
  // Stopping once k reaches ActionSlotCount is what lets the one-slot cases below write slot k
  // without a check of their own.
  for (int i = 1; i < n && k < ActionSlotCount; ++i) {
    const NotebookFieldValue* f = page.Find(ids[i]);
    if (!f) continue;
    switch (ids[i]) {
      case ActFlight:
        if (SimEntity* flight = Flight(f)) {
          FlightSlots(a->present, a->slot, ActionSlotCount, k, 114, flight);
          a->param1 = static_cast<int32_t>(flight->id);
          k += 2;
        }
        break;
      case ActWaypoint:
        SetSlotInt(a->slot[k], f->value);
        a->present[k++] = 113;
        break;
      case ActSound:
        SetSlotInt(a->slot[k], f->value);
        a->present[k++] = 115;
        break;
      case ActMessage: {
        // The message is limited by this 127-byte buffer before it is put in the slot.
        char text[127];
        CopyField(text, sizeof text, f->text);
        SetSlotText(a->slot[k], text);
        a->present[k++] = 1;
        break;
      }
      case ActAmount:
        SetSlotReal(a->slot[k], static_cast<float>(f->selection + 1) * 10.0f);
        a->present[k++] = 117;
        break;
      case ActName: case ActDivision:
        if (f->selection >= 0 && f->value != NoneSelected && f->value != SelectFromMap) {
          SetSlotText(a->slot[k], f->text);
          a->present[k++] = ids[i] == ActName ? 118 : 120;
          a->param1 = f->value;
        }
        break;
      case ActPlane:
        if (f->selection >= 0 && f->selection < 4) {
          SetSlotText(a->slot[k], PlaneWords[f->selection]);
          a->present[k++] = 119;
        }
        break;
      case ActTrigger:
        // The target takes two slots, hence the test on k + 1: its name goes in the first and the
        // raw bytes of its pointer in the second. The second slot must be read back with memcpy,
        // not as text, and it does not own the trigger.
        if (Trigger* t = TriggerByDisplayNumber(f->value); t && k + 1 < ActionSlotCount) {
          SetSlotText(a->slot[k], t->name);
          a->present[k++] = 1;
          std::memcpy(a->slot[k], &t, sizeof t);
          a->present[k++] = 1;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Caps the time at one hour: 7200 is stored as 3600, 90 stays 90.
float TriggerTimeValue(float seconds) { return std::min(seconds, 3600.0f); }

void StoreTriggerDistance(TriggerCondition* c, int slot, int32_t metres) {
  if (!c || slot < 0 || slot >= ConditionSlotCount) return;
  // Squaring as double avoids integer overflow. 50000 metres gives 2500000000, which the integer
  // form stores as 2147483647 and ShownTriggerDistance shows as 46341.
  const double square = static_cast<double>(metres) * metres;
  if (c->kind == CondFlightCloseToTarget || c->kind == CondFlightCloseToDivision || c->kind == CondCloseToTarget)
    SetSlotReal(c->slot[slot], static_cast<float>(square));
  else
    SetSlotInt(c->slot[slot], static_cast<int32_t>(std::min(square, static_cast<double>(INT32_MAX))));
}

int32_t ShownTriggerDistance(const TriggerCondition* c, int slot) {
  if (!c || slot < 0 || slot >= ConditionSlotCount) return 0;
  double square;
  // This test must name the same kinds as the one in StoreTriggerDistance, or a slot would be read
  // in the wrong form.
  if (c->kind == CondFlightCloseToTarget || c->kind == CondFlightCloseToDivision || c->kind == CondCloseToTarget)
    square = SlotReal(c->slot[slot]);
  else
    square = SlotInt(c->slot[slot]);
  // Rounding recovers whole metres after the square was narrowed to float, and the floor at zero
  // keeps a negative slot value out of the square root.
  return static_cast<int32_t>(std::lround(std::sqrt(std::max(square, 0.0))));
}

int DynamicFieldList(int32_t pageBase, int32_t kind, int32_t* ids, int capacity) {
  int n = 0;
  if (pageBase == 128) {
    for (int32_t id : InfoFields)
      if (n < capacity) ids[n++] = id;
    return n;
  }
  for (const KindFields& row : KindTable) {
    if (row.page != pageBase || row.kind != kind) continue;
    for (int32_t id : row.ids)
      if (id && n < capacity) ids[n++] = id;
    // The first matching row ends the search, so a second row for the same page and kind would
    // never be used.
    return n;
  }
  return 0;
}

void ApplyTriggerPage(const NotebookPageValues& page, NotebookSelection& s) {
  Trigger* t = s.trigger;
  if (!t) return;
  if (s.page == 0) {
    ApplyInfo(page, t);
  } else if (s.page == 1) {
    // Tab 2 means the second condition and any other tab the first; on page 2, tab 4 picks the
    // second action in the same way. An empty place in the trigger is skipped.
    if (TriggerCondition* c = t->conditions[s.tab == 2 ? 1 : 0]) ApplyCheck(page, c);
  } else if (s.page == 2) {
    if (TriggerAction* a = t->actions[s.tab == 4 ? 1 : 0]) ApplyAction(page, a);
  }
}

int TriggerMenuCommand(NotebookSelection& s, int32_t message, int32_t itemId) {
  if (!Triggers) return 0;
  switch (message) {
    case TriggerCreate: {
      if (TriggerCount() >= MaxEditorTriggers) return 0;
      Trigger* t = NewTrigger();
      if (!t) return 0;
      t->hidden = 0;
      for (TriggerCondition* c : t->conditions)
        if (c) c->kind = CondNone;
      AddTrigger(Triggers, t);
      t->flags |= TriggerArmed;
      char name[TriggerNameSize];
      // With "Trigger 1" and "Trigger 3" in use this settles on "Trigger 2". The limit on the
      // number of triggers also bounds the search.
      for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "Trigger %d", n);
        if (!NameTaken(name)) break;
      }
      CopyField(t->name, TriggerNameSize, name);
      ShowTrigger(s, t);
      EditorRefreshTriggerLists();
      return 1;
    }
    case TriggerEdit: {
      // The menu number is turned into a trigger before the lists are refreshed. The refresh
      // happens even if no trigger matches.
      Trigger* t = TriggerByDisplayNumber(TriggerMenuNumber(TriggerEditMenuBase, itemId));
      EditorRefreshTriggerLists();
      if (!t) return 0;
      ShowTrigger(s, t);
      return 1;
    }
    case TriggerDelete: {
      Trigger* t = TriggerByDisplayNumber(TriggerMenuNumber(TriggerDeleteMenuBase, itemId));
      if (!t) return 0;
      // Walking the links rather than the nodes lets the head be removed like any other node. The
      // break is needed because, after the last node is unlinked, *at is null and the loop step
      // would go through it.
      for (TriggerNode** at = &Triggers->triggers; *at; at = &(*at)->next) {
        if ((*at)->trigger != t) continue;
        TriggerNode* node = *at;
        *at = node->next;
        delete node;
        break;
      }
      delete t;
      // The selection may still point at the deleted trigger, so it moves to the first remaining
      // one, or to nothing, before the lists are refreshed.
      ShowTrigger(s, Triggers->triggers ? Triggers->triggers->trigger : nullptr);
      EditorRefreshTriggerLists();
      return 1;
    }
    default:
      return 0;
  }
}
