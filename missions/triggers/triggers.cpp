// Trigger records, the session's trigger list and the evaluation.
#include "missions/triggers/triggers.h"

#include <cmath>
#include <cstring>

#include "ai/brains/brains.h"
#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/session/results.h"
#include "missions/triggers/trigger_actions.h"

// Holds the session's triggers, ties them to objects in the world and runs them during the flight.
// CreateTriggerList must come first; triggers are then added, and ResolveTriggers turns names and
// tags into ids, counts the objectives and puts objects to sleep. After that
// UpdateTriggersForFrame starts passes in which Evaluate tests the conditions and fires the
// actions, and CheckObjectives gives the verdict at the end. The list, FlightTable, the cinema
// state and the pass timer are shared by all these steps and are reset with each new list.
TriggerList* Triggers = nullptr;
int32_t MissionHasObjectives = 0;
// Indexed by side less 1, squadron and flight; each entry is the id of a flight's group or -1.
// FillFlightTables writes it, and the squadron tests and IsObjectiveTarget read it.
int32_t FlightTable[2][10][4];
void (*TriggerMessageHandler)(const char* text) = nullptr;

namespace {

float DefaultClock() { return GameTime; }
float FrameTimeSincePass = 0;  // mission time since the last evaluation pass
float (*Clock)() = DefaultClock;

template <typename T>
void ClearParts(T* part, int count) {
  for (int i = 0; i < count; ++i) {
    // -1 marks a slot as not given; the reference code looks for exactly 1 before it uses a name.
    part->present[i] = -1;
    std::memset(part->slot[i], 0, TriggerSlotSize);
  }
  part->param1 = part->param2 = 0;
  part->waiting = 0;
}

}  // namespace

void TriggerMessage(const char* text) {
  if (TriggerMessageHandler)
    TriggerMessageHandler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

float TriggerMissionTime() { return Clock(); }
// A null clock restores the default, so Clock can be called without a check.
void SetTriggerClock(float (*clock)()) { Clock = clock ? clock : DefaultClock; }

int32_t SlotInt(const char* slot) {
  int32_t v;
  // A slot is a plain character array, so the value is copied out byte by byte rather than read
  // through a cast pointer, which could break alignment and aliasing rules.
  std::memcpy(&v, slot, sizeof v);
  return v;
}
float SlotReal(const char* slot) {
  float v;
  std::memcpy(&v, slot, sizeof v);
  return v;
}
void SetSlotInt(char* slot, int32_t value) { std::memcpy(slot, &value, sizeof value); }
void SetSlotReal(char* slot, float value) { std::memcpy(slot, &value, sizeof value); }
void SetSlotText(char* slot, const char* text) { CopyField(slot, TriggerSlotSize, text ? text : ""); }

void TriggerCondition::Clear() {
  ClearParts(this, ConditionSlotCount);
  // met belongs to conditions alone, so the shared ClearParts cannot reset it.
  met = 0;
}
void TriggerAction::Clear() { ClearParts(this, ActionSlotCount); }

// Both conditions and both actions exist for the whole life of a trigger; unused ones have the
// kind "none". Other code relies on this and follows the four pointers without a null check.
Trigger::Trigger() {
  for (int i = 0; i < 2; ++i) {
    conditions[i] = new TriggerCondition;
    conditions[i]->Clear();
    conditions[i]->owner = this;
    SetConditionKind(conditions[i], CondNone);
    actions[i] = new TriggerAction;
    actions[i]->Clear();
    actions[i]->owner = this;
    SetActionKind(actions[i], ActNone);
  }
}

Trigger::~Trigger() {
  for (int i = 0; i < 2; ++i) {
    delete conditions[i];
    delete actions[i];
  }
}

void SetConditionKind(TriggerCondition* condition, int32_t kind) {
  // A kind out of range leaves the condition as it was, so kind and test keep matching. Set kinds
  // through this function, since writing the field alone would leave the old test in place.
  if (kind < 0 || kind > CondNone) return;
  condition->kind = kind;
  condition->test = ConditionFunction(kind);
}

void SetActionKind(TriggerAction* action, int32_t kind) {
  action->kind = kind;
  action->run = ActionFunction(kind);
}

void Trigger::FireActions() {
  for (TriggerAction* a : actions)
    if (a->kind != ActNone && a->run) a->run(a->slot[0], a->param1, a->param2, a);
  // Firing disarms the trigger, so it does not fire again in later passes. The flag is cleared
  // after the actions have run, so an action that arms this same trigger has no lasting effect.
  flags &= ~TriggerArmed;
}

namespace {
int Test(TriggerCondition* c) {
  int r = c->test ? c->test(c->slot[0], c->param1, c->param2, c) : 0;
  // met is sticky: it is set when the test holds and not cleared when it later fails. Evaluate
  // uses that to join conditions that held at different times, and CheckObjectives to find those
  // that never did.
  if (r) c->met = r;
  return r;
}
}  // namespace

bool Trigger::Evaluate() {
  // 0 means not started yet. The first evaluation sets the time from which TestTime counts, so a
  // trigger that sleeps or waits at first starts counting only once it is evaluated.
  if (startTime == 0) startTime = TriggerMissionTime();
  bool fired = false;
  TriggerCondition* c0 = conditions[0];
  TriggerCondition* c1 = conditions[1];
  switch (logic) {
    case 0:
      // Logic 0 looks at the first condition alone.
      if (Test(c0)) {
        FireActions();
        fired = true;
      }
      // Disarmed whether or not the roll succeeded. If it were rolled again on each pass, a 50 %
      // chance would reach about 94 % after four passes.
      if (c0->kind == CondRandom) flags &= ~TriggerArmed;  // one roll
      break;
    case 1:
      // Either condition is enough. When the first holds the second is not tested, so its met
      // stays as it was.
      if (Test(c0) || Test(c1)) {
        FireActions();
        fired = true;
      }
      break;
    case 2: {
      // Both are tested before anything is decided, so that each records its met even in a pass
      // where the other fails.
      int r0 = Test(c0);
      int r1 = Test(c1);
      // The roll that counts is the one made in the pass where the other condition holds; then the
      // trigger is spent either way. If the second condition first holds in pass 20, the rolls of
      // passes 1 to 19 have no effect.
      if (c0->kind == CondRandom && r1) {
        if (r0) {
          FireActions();
          fired = true;
        }
        flags &= ~TriggerArmed;
      } else if (c1->kind == CondRandom && r0) {
        if (r1) {
          FireActions();
          fired = true;
        }
        // The same rule with the random condition in second place.
        flags &= ~TriggerArmed;
      } else if (c0->met && c1->met) {
        // Uses met rather than this pass's results: a first condition that held in pass 3 and a
        // second that holds in pass 9 fire the trigger in pass 9.
        FireActions();
        fired = true;
      }
      break;
    }
    default:
      break;
  }
  // ResolveTriggers counted this objective once, and since firing also disarms, it is taken off
  // once.
  if (fired && (flags & TriggerObjective) && Triggers) --Triggers->unmetObjectives;
  return fired;
}

void CreateTriggerList() {
  // An earlier list is freed first, so creating twice in a row does not leak. The rest resets the
  // state that would otherwise carry over from the previous mission.
  DestroyTriggerList();
  Triggers = new TriggerList;
  FrameTimeSincePass = 0;
  TriggerCinema = CinemaStateOfTriggers{};
  ResetCameraSweeps();
  for (auto& side : FlightTable)
    for (auto& squad : side)
      for (int32_t& flight : squad) flight = -1;
  ResetKillTables();
  ResetMissionStatistics();
}

void DestroyTriggerList() {
  if (!Triggers) return;
  // Triggers go first, then the drop nodes, then the list. The pointer is set to null at the end
  // so that a second call, and the frame update, do nothing.
  FreeAllTriggers(Triggers);
  while (Triggers->drops) {
    DropNode* next = Triggers->drops->next;
    delete Triggers->drops;
    Triggers->drops = next;
  }
  delete Triggers;
  Triggers = nullptr;
}

// The list takes ownership of the trigger and frees it later. Adding at the front leaves the
// triggers in reverse order of arrival; ReverseTriggerList turns them round.
void AddTrigger(TriggerList* list, Trigger* trigger) {
  if (!list || !trigger) return;
  list->triggers = new TriggerNode{list->triggers, trigger};
}

void ReverseTriggerList(TriggerList* list) {
  if (!list) return;
  TriggerNode* reversed = nullptr;
  // Each node is taken off the front and put before those already moved, so A, B, C becomes C, B,
  // A without any allocation.
  while (list->triggers) {
    TriggerNode* n = list->triggers;
    list->triggers = n->next;
    n->next = reversed;
    reversed = n;
  }
  list->triggers = reversed;
}

// Frees the nodes and their triggers but keeps the list itself and its drop nodes, so new triggers
// can be added to it.
void FreeAllTriggers(TriggerList* list) {
  if (!list) return;
  while (list->triggers) {
    TriggerNode* n = list->triggers;
    list->triggers = n->next;
    delete n->trigger;
    delete n;
  }
}

// --- Name look-ups ----------------------------------------------------------

namespace {

// The cast is valid for flight groups alone; both users check the subtype before calling.
FlightInfo* InfoOf(GroupEntity* g) { return reinterpret_cast<FlightInfo*>(g->groupInfo); }

GroupEntity* MatchFlight(SimEntity* e, int32_t squad, int32_t flight, int32_t side) {
  if (!e || e->Subtype() != GroupFlight) return nullptr;
  auto* g = static_cast<GroupEntity*>(e);
  FlightInfo* info = InfoOf(g);
  if (!info || info->squadronIndex != squad || info->flightIndex != flight || g->side != side) return nullptr;
  // When the match has a linked group that one is returned, so the id stored in a reference may
  // differ from that of the group whose names were compared.
  return g->linkedGroup ? g->linkedGroup : g;
}

}  // namespace

GroupEntity* FindFlightByName(const char* squadName, const char* flightName) {
  if (!EntityRegistryLive()) return nullptr;
  FlightInfo info{};
  int32_t side = 0, flightSide = 0;
  // Both look-ups write into the same info, one the squadron index and the other the flight index.
  // The side comes from the squadron; the flight's own is not used.
  if (SquadIndexByName(squadName, &info, &side) < 0 || FlightIndexByName(flightName, &info, &flightSide) < 0)
    return nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (GroupEntity* g = MatchFlight(e, info.squadronIndex, info.flightIndex, side)) return g;
  // Inactive entities are searched after the active groups, so a flight that has been put to sleep
  // can still be named by a trigger.
  for (SimEntity* e = FirstInactiveEntity(); e; e = NextInactiveEntity())
    if (GroupEntity* g = MatchFlight(e, info.squadronIndex, info.flightIndex, side)) return g;
  return nullptr;
}

int32_t FindMemberIdInChain(GroupEntity* group, const char* memberName) {
  int guard = 0;
  for (GroupEntity* g = group; g && guard < 64; g = g->linkedGroup, ++guard)
    for (int i = 0; i < g->memberCount; ++i) {
      SimEntity* m = g->members[i];
      if (m && m->Category() == CategoryAircraft &&
          EqualNoCase(static_cast<AircraftEntity*>(m)->callSign, memberName ? memberName : ""))
        return static_cast<int32_t>(m->id);
    }
  // 0 says the flight has no such member, while FindFlightMemberId gives -1 when the flight itself
  // is missing. ResolveMember treats both as not found.
  return 0;
}

int32_t FindFlightMemberId(const char* squadName, const char* flightName, const char* memberName) {
  GroupEntity* g = FindFlightByName(squadName, flightName);
  return g ? FindMemberIdInChain(g, memberName) : -1;
}

GroupEntity* FindDivisionByName(const char* name) {
  if (!EntityRegistryLive()) return nullptr;
  int32_t index = -1, side = 0;
  // Row 0 is a name too (the first of each side's table).
  if (DivisionIndexAndSide(name, &index, &side) < 0) return nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    if (e->Subtype() != GroupDivision) continue;
    auto* g = static_cast<GroupEntity*>(e);
    DivisionInfo* info = DivisionInfoOf(g);
    // The name index is looked up per side, so index and side must both match: the same index on
    // the other side is another division.
    if (info && info->nameIndex == index && g->side == side) return g;
  }
  return nullptr;
}

// Failure is -1, which counts as true in a plain condition, so callers have to test the sign.
int32_t DivisionExists(const char* name) { return FindDivisionByName(name) ? 1 : -1; }

int32_t DivisionVehicle(const char* division, const char* typeName) {
  GroupEntity* g = FindDivisionByName(division);
  if (!g) return 0;
  int32_t category = 0, subtype = -1;
  // An unknown type name is not an error: the search then falls back to the first vehicle of the
  // division.
  if (!LookupTypeCode(typeName, &category, &subtype)) subtype = -1;
  SimEntity* first = nullptr;
  for (int i = 0; i < g->memberCount; ++i) {
    SimEntity* m = g->members[i];
    if (!m || m->Category() != CategoryVehicle) continue;
    // A vehicle of the wanted type ends the search at once; the first vehicle of another type is
    // remembered in case none matches. 0 means there is no such division or it has no vehicle.
    if (m->Subtype() == subtype) return static_cast<int32_t>(m->id);
    if (!first) first = m;
  }
  return first ? static_cast<int32_t>(first->id) : 0;
}

int32_t CountLiveMembers(GroupEntity* group) {
  // -1 for no group at all is kept apart from 0, a group whose members are all destroyed.
  if (!group) return -1;
  int32_t n = 0;
  int guard = 0;
  for (GroupEntity* g = group; g && guard < 64; g = g->linkedGroup, ++guard)
    for (int i = 0; i < g->memberCount; ++i) {
      SimEntity* m = g->members[i];
      if (m && !m->IsDestroyed()) ++n;
    }
  return n;
}

namespace {
// The position of a word is its class number, which also indexes the ground kill tables, so the
// order must not change.
const char* const GroundClassWords[4] = {"ARMOR", "ARTILLERY", "FLAK", "OTHER"};
}

int32_t GroundClassFromWord(const char* word) {
  for (int i = 0; i < 4; ++i)
    if (EqualNoCase(word, GroundClassWords[i])) return i;
  return -1;
}

// The buffer must hold at least 10 characters, for ARTILLERY and its end mark. A number outside 0
// to 3 gives an empty text.
void GroundClassToWord(char* text, int32_t groundClass) {
  std::strcpy(text, groundClass >= 0 && groundClass < 4 ? GroundClassWords[groundClass] : "");
}

bool HasCameraAction(const Trigger* t) {
  for (const TriggerAction* a : t->actions)
    if (a->kind >= ActChangeCam && a->kind <= ActEndCinema) return true;
  return false;
}

SimEntity* TriggerObject(int32_t id) {
  // An unset reference is 0, so it and negative values are turned away before the conversion to an
  // unsigned id.
  if (!EntityRegistryLive() || id <= 0) return nullptr;
  return FindEntity(static_cast<uint32_t>(id));
}
SimEntity* TriggerObjectOrInactive(int32_t id) {
  if (!EntityRegistryLive() || id <= 0) return nullptr;
  return FindEntityOrInactive(static_cast<uint32_t>(id), 1);
}
// Takes null and passes it on, so look-ups can be nested without a check in between.
GroupEntity* TriggerGroup(SimEntity* e) {
  return e && e->Category() == CategoryGroup ? static_cast<GroupEntity*>(e) : nullptr;
}

uint32_t IdOfMissionTag(int32_t tag) {
  // -1 is no tag: every untagged object carries it.
  if (!EntityRegistryLive() || tag == -1) return 0;
  SimEntity* e = FindEntityByMissionTag(tag);
  return e ? e->id : 0;
}

// --- References ---------------------------------------------------------------

namespace {

// Member by names in slots 0-2, else the mission tag in `*param`.
bool ResolveMember(char (*slot)[TriggerSlotSize], const int32_t* present, int32_t* param, int32_t* waiting,
                   int bit) {
  // A cleared bit means that *param already holds an id. Without this return a later call would
  // take that id for a mission tag and look up the wrong object.
  if (!(*waiting & bit)) return true;
  // Names are used when all three are present; otherwise *param still holds the mission tag from
  // the file.
  if (present[0] == 1 && present[1] == 1 && present[2] == 1) {
    int32_t id = FindFlightMemberId(slot[0], slot[1], slot[2]);
    if (id <= 0) return false;
    *param = id;
  } else {
    uint32_t id = IdOfMissionTag(*param);
    if (!id) return false;
    *param = static_cast<int32_t>(id);
  }
  *waiting &= ~bit;
  return true;
}

bool ResolveFlight(const char* squad, const char* flight, int32_t* param, int32_t* waiting, int bit) {
  if (!(*waiting & bit)) return true;
  GroupEntity* g = FindFlightByName(squad, flight);
  if (!g) return false;
  *param = static_cast<int32_t>(g->id);
  *waiting &= ~bit;
  return true;
}

// On success the tag in *param is replaced by the object's id and the bit is cleared. On failure
// both stay as they are, so the call can be repeated later.
bool ResolveTag(int32_t* param, int32_t* waiting, int bit) {
  if (!(*waiting & bit)) return true;
  uint32_t id = IdOfMissionTag(*param);
  if (!id) return false;
  *param = static_cast<int32_t>(id);
  *waiting &= ~bit;
  return true;
}

}  // namespace

// Bit 1 of waiting stands for param1 and bit 2 for param2. The two are resolved independently, so
// one found now stays found while the other is tried again. Returns non-zero when nothing is
// waiting any more.
int ResolveConditionReferences(TriggerCondition* c) {
  int32_t* w = &c->waiting;
  switch (c->kind) {
    case CondPlaneReached: case CondReachedMinAlt: case CondReachedMaxAlt: case CondReachedMinSpeed:
    case CondReachedMaxSpeed: case CondPlaneDamaged: case CondPlaneNotDamaged: case CondFuelLevel:
      ResolveMember(c->slot, c->present, &c->param1, w, 1);
      break;
    case CondFlightReached: case CondPlanesRemaining: case CondPlanesAliveMo:
      // A given name in slot 0 selects the look-up by squadron and flight, otherwise the mission
      // tag is used.
      if (c->present[0] == 1)
        ResolveFlight(c->slot[0], c->slot[1], &c->param1, w, 1);
      else
        ResolveTag(&c->param1, w, 1);
      break;
    case CondTankDamaged: case CondTankNotDamaged:
      if (*w & 1)
        if (int32_t id = DivisionVehicle(c->slot[0], c->slot[1])) {
          c->param1 = id;
          *w &= ~1;
        }
      break;
    case CondObjectDamaged: case CondObjectNotDamaged:
      // Slot 2 tells in which form the object was given. With another word there the reference is
      // left untouched.
      if (EqualNoCase(c->slot[2], "TagIdentifier")) ResolveTag(&c->param1, w, 1);
      break;
    case CondPlanesRemainingInSquad: case CondPlanesAliveInSquadMo: {
      FlightInfo info{};
      int32_t side = 0;
      // This kind stores a squadron index and a side instead of object ids, and needs the name
      // tables rather than a living object.
      if ((*w & 1) && SquadIndexByName(c->slot[0], &info, &side) >= 0) {
        c->param1 = info.squadronIndex;
        c->param2 = side;
        *w &= ~1;
      }
      break;
    }
    case CondDivisionHealthGreater: case CondDivisionHealthLess:
      if (*w & 1)
        if (GroupEntity* g = FindDivisionByName(c->slot[0])) {
          c->param1 = static_cast<int32_t>(g->id);
          *w &= ~1;
        }
      break;
    case CondCloseToFlight:
      ResolveMember(c->slot, c->present, &c->param1, w, 1);
      if (c->present[3] == 1)
        ResolveFlight(c->slot[3], c->slot[4], &c->param2, w, 2);
      else
        ResolveTag(&c->param2, w, 2);
      break;
    case CondFlightCloseToFlight:
      ResolveFlight(c->slot[0], c->slot[1], &c->param1, w, 1);
      ResolveFlight(c->slot[2], c->slot[3], &c->param2, w, 2);
      break;
    case CondCloseToTarget:
      ResolveMember(c->slot, c->present, &c->param1, w, 1);
      if (EqualNoCase(c->slot[5], "TagIdentifier")) ResolveTag(&c->param2, w, 2);
      break;
    case CondFlightCloseToTarget: case CondFlightCloseToDivision:
      ResolveFlight(c->slot[0], c->slot[1], &c->param1, w, 1);
      ResolveTag(&c->param2, w, 2);
      break;
    default:
      break;
  }
  return *w == 0;
}

namespace {

// Works as for conditions, with the same two bits; kinds without a case keep their waiting value.
int ResolveActionReferences(TriggerAction* a) {
  int32_t* w = &a->waiting;
  switch (a->kind) {
    case ActChangeWaypoint: case ActDamagePlane:
      ResolveMember(a->slot, a->present, &a->param1, w, 1);
      break;
    case ActChangeFlightWaypoint:
      ResolveFlight(a->slot[0], a->slot[1], &a->param1, w, 1);
      break;
    case ActChangeWayset: case ActDamageObj: case ActChangeSide: case ActParachuteDrop:
      ResolveTag(&a->param1, w, 1);
      break;
    // The one action here with two tagged objects, so both bits have to clear.
    case ActAwakeObj:
      ResolveTag(&a->param1, w, 1);
      ResolveTag(&a->param2, w, 2);
      break;
    default:
      break;
  }
  return *w == 0;
}

bool AnyWaiting(const Trigger* t) {
  for (int i = 0; i < 2; ++i)
    if (t->conditions[i]->waiting || t->actions[i]->waiting) return true;
  return false;
}

}  // namespace

int TriggerReferencesValid(Trigger* t) {
  // A reference still waiting at the start of a flight names nothing that
  // exists; the trigger would test a missing object forever.
  for (int i = 0; i < 2; ++i) {
    TriggerCondition* c = t->conditions[i];
    // One last attempt is made before the trigger is given up.
    if (c->kind != CondNone && c->waiting) ResolveConditionReferences(c);
    if (c->kind != CondNone && c->waiting) return 0;
    TriggerAction* a = t->actions[i];
    if (a->kind != ActNone && a->waiting) ResolveActionReferences(a);
    // A camera or cinema trigger is kept even when an action's object is missing; a missing object
    // in a condition still rejects it.
    if (a->kind != ActNone && a->waiting && !HasCameraAction(t)) return 0;
  }
  return 1;
}

// The entity passed in is not looked at: every waiting trigger tries all its open references
// again.
void ReleaseWaitingTriggers(SimEntity*, TriggerList* list) {
  if (!list) return;
  for (TriggerNode* n = list->triggers; n; n = n->next) {
    Trigger* t = n->trigger;
    if (!(t->flags & TriggerWaiting)) continue;
    for (int i = 0; i < 2; ++i) {
      if (t->conditions[i]->waiting) ResolveConditionReferences(t->conditions[i]);
      if (t->actions[i]->waiting) ResolveActionReferences(t->actions[i]);
    }
    // The flag goes when the last of the four parts is resolved, and until then UpdateTriggers
    // skips the trigger.
    if (!AnyWaiting(t)) {
      t->flags &= ~TriggerWaiting;
      char text[64];
      std::snprintf(text, sizeof text, "Trigger %08lx no longer waiting.", static_cast<unsigned long>(
                                                                              reinterpret_cast<uintptr_t>(t)));
      std::fprintf(stderr, "%s\n", text);
    }
  }
}

// --- Resolution ------------------------------------------------------------------

namespace {

void FillFlightTables(SimEntity* e) {
  if (!e || e->Subtype() != GroupFlight) return;
  auto* g = static_cast<GroupEntity*>(e);
  FlightInfo* info = InfoOf(g);
  // The bounds match the dimensions of FlightTable; flights outside them are not recorded.
  if (!info || info->squadronIndex < 0 || info->squadronIndex >= 10 || info->flightIndex < 0 ||
      info->flightIndex >= 4)
    return;
  // Side 2 goes to row 1, any other side to row 0. A second group with the same numbers replaces
  // the first.
  FlightTable[g->side == 2 ? 1 : 0][info->squadronIndex][info->flightIndex] = static_cast<int32_t>(g->id);
}

void AddDropNode(TriggerList* list, SimEntity* aircraft) {
  // One node per aircraft, even if several actions name it. A new node has no jumpers left to
  // drop, so ReleaseJumpers passes over it for now.
  for (DropNode* d = list->drops; d; d = d->next)
    if (d->aircraft == aircraft) return;
  list->drops = new DropNode{list->drops, aircraft, 0, 0};
}

// Compares without regard to case; when names are repeated the first in list order is taken.
Trigger* FindTriggerNamed(TriggerList* list, const char* name) {
  for (TriggerNode* n = list->triggers; n; n = n->next)
    if (EqualNoCase(n->trigger->name, name)) return n->trigger;
  return nullptr;
}

bool CannotSleep(SimEntity* e) { return (e->flags & 0x100) || (e->flags & 0x20); }

void PutToSleep(Trigger* t, TriggerAction* a) {
  SimEntity* e = TriggerObjectOrInactive(a->param1);
  if (!e) {
    // With nothing to put to sleep there is nothing to wake later, so the trigger is disarmed.
    t->flags &= ~TriggerArmed;
    return;
  }
  if (e->inactive) return;
  bool isGroup = e->Category() == CategoryGroup;
  if (isGroup) {
    auto* g = static_cast<GroupEntity*>(e);
    // All members are checked before any is put to sleep, so a refusal never leaves a group half
    // asleep.
    for (int i = 0; i < g->memberCount; ++i)
      if (g->members[i] && CannotSleep(g->members[i])) {
        t->flags &= ~TriggerArmed;
        return;
      }
  } else if (CannotSleep(e)) {
    t->flags &= ~TriggerArmed;
    return;
  }
  auto sleep = [](SimEntity* x) {
    uint8_t payload[4];
    // The event carries nothing but the object's id, in 4 bytes, and tells the peers of the same
    // change.
    SetEventWord(payload, 0, static_cast<int32_t>(x->id));
    DeactivateEntity(x);
    PostWorldEvent(4, EventDeactivateEntity, payload, WorldEventPeers);
  };
  if (isGroup) {
    // Members are put to sleep before the group itself, each with its own event.
    auto* g = static_cast<GroupEntity*>(e);
    for (int i = 0; i < g->memberCount; ++i)
      if (g->members[i]) sleep(g->members[i]);
  }
  sleep(e);
}

}  // namespace

void ResolveTriggers(TriggerList* list) {
  if (!list) return;
  if (EntityRegistryLive()) {
    // The flight tables cover active and inactive groups, so squadron checks also see flights that
    // have not been woken yet.
    for (SimEntity* e = FirstGroup(); e; e = NextGroup()) FillFlightTables(e);
    for (SimEntity* e = FirstInactiveEntity(); e; e = NextInactiveEntity()) FillFlightTables(e);
  }
  for (TriggerNode* n = list->triggers; n; n = n->next) {
    Trigger* t = n->trigger;
    if (!TriggerReferencesValid(t)) {
      // The trigger leaves the loop before the objectives are counted, so one that can never fire
      // does not keep the mission from being completed.
      t->flags &= ~TriggerArmed;
      char text[160];
      std::snprintf(text, sizeof text, "Trigger \"%.63s\" names an object that does not exist: disarmed.", t->name);
      TriggerMessage(text);
      continue;
    }
    if (t->flags & TriggerObjective) {
      list->objectiveState = 1;
      ++list->unmetObjectives;
    }
    for (TriggerAction* a : t->actions) {
      switch (a->kind) {
        case ActTriggerATrigger: {
          Trigger* target = FindTriggerNamed(list, a->slot[0]);
          // The target's address is kept in the bytes of slot 1, null if no trigger has that name.
          // It holds good only as long as the target exists.
          std::memcpy(a->slot[1], &target, sizeof target);
          // A trigger named by another one sleeps and is left out of the passes while this flag is
          // set.
          if (target) target->flags |= TriggerSleeping;
          break;
        }
        case ActParachuteDrop: {
          SimEntity* e = TriggerObjectOrInactive(a->param1);
          if (!e) break;
          if (e->Category() == CategoryGroup) {
            auto* g = static_cast<GroupEntity*>(e);
            for (int i = 0; i < g->memberCount; ++i)
              if (g->members[i]) AddDropNode(list, g->members[i]);
          } else {
            AddDropNode(list, e);
          }
          break;
        }
        case ActAwakeObj:
          PutToSleep(t, a);
          break;
        case ActStartCinema:
          for (TriggerCondition* c : t->conditions)
            if (c->kind == CondTime && SlotReal(c->slot[0]) == 0.0f) {
              t->flags &= ~TriggerArmed;
              if (!MissionNetworkGame()) StartCinema(a);
            }
          break;
        default:
          break;
      }
    }
    for (TriggerCondition* c : t->conditions) {
      c->owner = t;
      // TestSideDestroyed reads a class number from slot 2, so the word in slot 0 has to be
      // converted before the first pass.
      if (c->kind == CondAlliedVehiclesDestroyed || c->kind == CondAxisVehiclesDestroyed)
        SetSlotInt(c->slot[2], GroundClassFromWord(c->slot[0]));
      if (c->kind == CondPlanesRemainingInSquad || c->kind == CondPlanesAliveInSquadMo) {
        FlightInfo info{};
        int32_t side = 0;
        if (SquadIndexByName(c->slot[0], &info, &side) >= 0) {
          c->param1 = info.squadronIndex;
          c->param2 = side;
        }
      }
    }
    for (TriggerAction* a : t->actions) a->owner = t;
  }
}

// --- Evaluation ------------------------------------------------------------------

namespace {

void ReleaseJumpers(TriggerList* list) {
  float now = TriggerMissionTime();
  for (DropNode* d = list->drops; d; d = d->next) {
    // Skips aircraft that have nobody left to jump or whose next jump is not yet due.
    if (d->jumpersLeft <= 0 || !(d->nextJumpTime < now)) continue;
    SimEntity* a = d->aircraft;
    Attitude att{a->yaw, a->pitch, a->roll};
    Vector3 offset, velocity;
    // The offset and the extra velocity are given in the aircraft's own frame and turned into the
    // world frame, so jumpers leave at the same place whatever its heading and bank.
    RotateOutOfFrame(att, Vector3{-2.8f, 0.0f, -4.8f}, &offset);
    RotateOutOfFrame(att, Vector3{-1.65f, 0.0f, -0.825f}, &velocity);
    float p[3] = {a->position[0] + offset.x, a->position[1] + offset.y, a->position[2] + offset.z};
    float v[3] = {a->velocity[0] + velocity.x, a->velocity[1] + velocity.y, a->velocity[2] + velocity.z};
    if (TriggerServices.spawnParachute)
      TriggerServices.spawnParachute(p, v, a->yaw - 1.571f, a->pitch, a->roll, 50.0f, a->id);
    // The next jump follows after one second plus two random parts. When the last jumper is out
    // pendingDrops goes down by one, and at 0 UpdateTriggers no longer calls this.
    if (--d->jumpersLeft > 0)
      d->nextJumpTime = now + 1.0f + RandomFloat(0.5f) + RandomFloat(0.5f);
    else
      --list->pendingDrops;
  }
}

void RunCameraSweeps() {
  if (!TriggerCinema.running || !TriggerServices.setCameraAngles) return;
  float now = TriggerMissionTime();
  for (int i = 0; i < 3; ++i) {
    const CameraSweep& s = TriggerCinema.sweeps[i];
    float span = s.endTime - s.startTime;
    // A sweep past its end is left alone, and the lower bound on span avoids a division by zero.
    // Values move linearly: from 10 to 30 between times 4 and 8, time 5 gives 10 + 20 * 1 / 4 =
    // 15.
    if (s.endTime >= now && span >= 0.00001f)
      TriggerServices.setCameraAngles(i, s.fromValue + (s.toValue - s.fromValue) * (now - s.startTime) / span);
  }
}

}  // namespace

void UpdateTriggers(TriggerList* list) {
  if (!list) return;
  // link points at the pointer that leads to the current node, so a node can be unhooked without a
  // special case for the first.
  TriggerNode** link = &list->triggers;
  while (*link) {
    TriggerNode* n = *link;
    Trigger* t = n->trigger;
    // Evaluate clears the armed flag when it fires, so the decision to delete uses the flags as
    // they were before.
    int32_t before = t->flags;
    if ((before & TriggerArmed) && !(before & (TriggerSleeping | TriggerWaiting)) && t->Evaluate() &&
        (before & TriggerDeleteAfterFiring)) {
      *link = n->next;
      delete t;
      delete n;
      continue;
    }
    link = &n->next;
  }
  if (list->pendingDrops > 0) ReleaseJumpers(list);
  RunCameraSweeps();
  // State 0 means no objectives, 1 open and 2 complete. Moving to 2 makes sure that the event is
  // posted once and not on every later pass.
  if (list->objectiveState == 1 && list->unmetObjectives == 0) {
    list->objectiveState = 2;
    uint8_t payload[4] = {0, 0, 0, 0};
    PostWorldEvent(4, EventObjectivesComplete, payload, WorldEventAll);
  }
}

void UpdateTriggersForFrame(float step) {
  float& accumulated = FrameTimeSincePass;
  if (!Triggers) return;
  // A cinema (its fade-out too) is scripted frame by frame: its triggers
  // are evaluated every frame, the rest of a flight four times a second.
  if (TriggerCinema.running) {
    UpdateTriggers(Triggers);
    return;
  }
  accumulated += step;
  if (accumulated < 0.25f) return;
  // The remainder is kept so that passes do not drift: steps of 0.1 reach 0.3, run a pass and
  // leave 0.05. A long step of 0.6 runs one pass, not two, and leaves 0.1.
  accumulated = std::fmod(accumulated, 0.25f);
  UpdateTriggers(Triggers);
}

bool CheckObjectives(TriggerList* list) {
  if (!list) return true;
  bool all = true;
  for (TriggerNode* n = list->triggers; n; n = n->next) {
    Trigger* t = n->trigger;
    // An objective is open while it is armed or asleep. One that fired has lost its armed flag, as
    // has one disarmed for a missing object, so neither counts as a failure.
    if (!(t->flags & TriggerObjective) || !(t->flags & (TriggerArmed | TriggerSleeping))) continue;
    // Only the conditions that never held are explained, so a trigger needing both names just the
    // missing half.
    for (TriggerCondition* c : t->conditions)
      if (c->kind != CondNone && !c->met) AddConditionFailureText(c);
    all = false;
  }
  return all;
}

bool IsObjectiveTarget(TriggerList* list, SimEntity* e) {
  if (!list || !e) return false;
  for (TriggerNode* n = list->triggers; n; n = n->next) {
    Trigger* t = n->trigger;
    // Both flags must be set, so the targets of an objective already reached are no longer
    // reported.
    if ((t->flags & (TriggerObjective | TriggerArmed)) != (TriggerObjective | TriggerArmed)) continue;
    for (TriggerCondition* c : t->conditions) {
      if (c->kind == CondNone) continue;
      const bool vehicle = e->Category() == CategoryVehicle;
      int32_t typeSide = 0;
      // Other categories get class -1, and the vehicle comparisons below are guarded by the same
      // flag.
      const int32_t groundClass = vehicle ? GroundUnitClass(e->Subtype(), &typeSide) : -1;
      if (c->kind == CondDivisionVehiclesDestroyed && vehicle && e->side == SlotInt(c->slot[1]) &&
          groundClass == SlotInt(c->slot[2]) && e->owningGroup &&
          static_cast<int32_t>(e->owningGroup->id) == c->param1) {
        GroundBrain* brain = GroundBrainOf(e);
        if (brain && brain->IsGroupMember()) return true;
      }
      // The side's own types of the class, on that side.
      if (c->kind == CondAlliedVehiclesDestroyed && vehicle && e->side == 1 && typeSide == 1 &&
          groundClass == SlotInt(c->slot[2]))
        return true;
      if (c->kind == CondAxisVehiclesDestroyed && vehicle && e->side == 2 && typeSide == 2 &&
          groundClass == SlotInt(c->slot[2]))
        return true;
      if (c->param1 == static_cast<int32_t>(e->id)) return true;
      SimEntity* group = e->owningGroup;
      // The condition names the flight's group, so a member counts as a target through its owning
      // group.
      if (c->kind == CondPlanesRemaining && group && c->param1 == static_cast<int32_t>(group->id)) return true;
      if (c->kind == CondPlanesRemainingInSquad && e->Category() == CategoryAircraft && group && c->param2 >= 1 &&
          c->param2 <= 2 && c->param1 >= 0 && c->param1 < 10)
        for (int32_t id : FlightTable[c->param2 - 1][c->param1])
          if (id == static_cast<int32_t>(group->id)) return true;
    }
  }
  return false;
}

// A delayed hit becomes a small trigger of its own: a time condition and a damage action. The
// delay counts from its first evaluation. The target is already an id, so the trigger needs no
// resolving even though it is added in mid-flight.
void ScheduleDamage(float delay, const HitRecord& damage) {
  if (!Triggers) return;
  auto* t = new Trigger;
  std::strcpy(t->name, "DAMAGEME");
  TriggerCondition* c = t->conditions[0];
  SetSlotReal(c->slot[0], delay);
  c->present[0] = 1;
  SetConditionKind(c, CondTime);
  TriggerAction* a = t->actions[0];
  a->param1 = damage.target;
  SetSlotReal(a->slot[1], damage.amount);
  SetSlotInt(a->slot[2], damage.source);
  // The hit's third and fourth payload words, in payload order.
  SetSlotInt(a->slot[3], damage.zone);
  SetSlotInt(a->slot[4], damage.kind);
  SetActionKind(a, ActDamageObj);
  // Lets UpdateTriggers free the trigger after the hit, so they do not pile up during a long
  // flight.
  t->flags |= TriggerDeleteAfterFiring;
  AddTrigger(Triggers, t);
}
