// The tests of the check kinds. Every test gets (slot 0, param1, param2,
// the condition) and returns non-zero when the check holds; an object that
// cannot be found makes it fail.
//
// Slot layout by kind (t text, i integer, r real):
//   0 TIME r0 seconds              1 PLANEREACHED t0-2 names, i3 waypoint
//   2 FLIGHTREACHED t0,t1, i2       3-6 ALT/SPEED i3       7, 11 r3 damage
//   8, 12 TANK t0 division, t1 name, i2 damage   9, 10 r1 damage, t2 form
//   13, 14 i2 count   15, 16 i1 count   17, 18 r1 health
//   19, 20 t0 class, i1 count, i2 class number   21 i0 division, i1 side,
//   i2 class, i3 count   23 t0 type, i1 count, i2 subtype   24 i3 fuel
//   25 i0 percent   26 i5 distance²   27 i4 distance²
//   28 r4 distance²   29, 30 r3 distance²
#include <cmath>
#include <cstdio>

#include "ai/brains/brains.h"
#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/waypoints/waypoints.h"

namespace {

// Decides whether a trigger's condition holds right now, and words the failure line when an
// objective was missed. ConditionFunction picks a test from a table indexed by kind; the trigger
// code stores that pointer in the condition and calls it during evaluation. The tests look their
// objects up by id again on each call and compare them, or the shared kill tables, with numbers
// decoded from the slots. Names and tags must therefore have been turned into ids, indexes and
// class numbers before the first test. At mission end AddConditionFailureText reads the same slots
// and counts again to choose its text.
AircraftEntity* LiveAircraft(int32_t id) {
  SimEntity* e = TriggerObject(id);
  return e && e->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(e) : nullptr;
}

// Calls `f` for every live member of a group's chain until it returns true.
template <typename F>
bool AnyLiveMember(GroupEntity* group, F f) {
  // Groups are chained through linkedGroup; the walk stops after 64 groups so that a chain that
  // loops back on itself still ends. A null group gives false.
  int guard = 0;
  for (GroupEntity* g = group; g && guard < 64; g = g->linkedGroup, ++guard)
    for (int i = 0; i < g->memberCount; ++i) {
      SimEntity* m = g->members[i];
      // Inactive members are passed over, so a sleeping plane can satisfy neither a waypoint nor a
      // distance check.
      if (m && !m->inactive && f(m)) return true;
    }
  return false;
}

// Unlike AnyLiveMember this counts inactive aircraft too: a plane drops out only once killCounted
// is set. A null group yields 0, which is why callers that must tell "no group" from "none left"
// test the pointer first.
int32_t SurvivingMembers(GroupEntity* group) {
  int32_t n = 0;
  int guard = 0;
  for (GroupEntity* g = group; g && guard < 64; g = g->linkedGroup, ++guard)
    for (int i = 0; i < g->memberCount; ++i) {
      SimEntity* m = g->members[i];
      if (m && m->Category() == CategoryAircraft && !static_cast<AircraftEntity*>(m)->killCounted) ++n;
    }
  return n;
}

// Index 1 of a position is the height. Without an installed groundHeight service the ground is
// taken as 0, so the result is then plain altitude.
float HeightAboveGround(const SimEntity* e) {
  float ground = TriggerServices.groundHeight ? TriggerServices.groundHeight(e->position[0], e->position[2]) : 0;
  return e->position[1] - ground;
}

// The result stays squared to spare a root, so limits in the slots must be squared as well:
// offsets of 300 and 400 give 250000, which is to be compared with 500 squared.
float Horizontal2(const SimEntity* a, const SimEntity* b) {
  float dx = a->position[0] - b->position[0], dz = a->position[2] - b->position[2];
  return dx * dx + dz * dz;
}
float Distance2(const SimEntity* a, const SimEntity* b) {
  float dy = a->position[1] - b->position[1];
  return Horizontal2(a, b) + dy * dy;
}

// The damage value of kinds 9 and 10 (-1: no such value).
float ObjectDamage(SimEntity* e) {
  // The -1 for other categories has to be caught by the caller with d >= 0; otherwise it would
  // pass a "not damaged" test, being below any normal limit.
  switch (e->Category()) {
    case CategoryAircraft: return static_cast<AircraftEntity*>(e)->totalDamage;
    case CategoryVehicle: return static_cast<VehicleEntity*>(e)->damage;
    case CategoryStructure: return static_cast<StructureEntity*>(e)->damage;
    default: return -1;
  }
}

bool ReachedWaypoint(SimEntity* e, int32_t n) {
  // Waypoint numbers in the slots count from 1 and 0 means none, while IsWaypointReached is given
  // an index from 0: number 3 asks for index 2.
  if (n == 0 || !e || e->Category() != CategoryAircraft) return false;
  return IsWaypointReached(static_cast<AircraftEntity*>(e), n - 1) != 0;
}

// For the squad kinds param1 is a squadron index from 0 to 9 and param2 a side, 1 or 2, not object
// ids. A pair outside those ranges returns -1, which stays distinct from 0, a squadron with nobody
// left.
int32_t SquadSurvivors(const TriggerCondition* c) {
  if (c->param2 < 1 || c->param2 > 2 || c->param1 < 0 || c->param1 >= 10) return -1;
  int32_t sum = 0;
  // Each entry is the id of one flight's group, with -1 for an empty place. The look-up includes
  // inactive objects so that a flight still asleep counts as surviving; a group that is gone adds
  // 0.
  for (int32_t id : FlightTable[c->param2 - 1][c->param1])
    if (id != -1) sum += SurvivingMembers(TriggerGroup(TriggerObjectOrInactive(id)));
  return sum;
}

// Returns -1 when the division or its info is not found. Both health tests check for h >= 0 first,
// so a missing division does not pass as one with low health.
float DivisionHealth(int32_t id) {
  GroupEntity* g = TriggerGroup(TriggerObjectOrInactive(id));
  DivisionInfo* info = g ? DivisionInfoOf(g) : nullptr;
  return info ? info->health : -1;
}

// A target of kinds 28-30: a live object, else a waypoint marker.
SimEntity* Target(int32_t id) {
  // A live object wins over a marker. The id > 0 check keeps an unset reference, which is 0, out
  // of the marker search.
  SimEntity* e = TriggerObject(id);
  if (!e && EntityRegistryLive() && id > 0) e = FindMarkerEntity(static_cast<uint32_t>(id));
  return e;
}

int Never(char*, int32_t, int32_t, TriggerCondition*) { return 0; }

int TestTime(char* s, int32_t, int32_t, TriggerCondition* c) {
  // The time runs from the owner's first evaluation, not from the mission start. The comparison is
  // strict: with a start at 12 and 5 seconds in the slot, the test fails at 17.0 and holds just
  // after.
  return TriggerMissionTime() - c->owner->startTime > SlotReal(s);
}
int TestPlaneReached(char*, int32_t p1, int32_t, TriggerCondition* c) {
  return ReachedWaypoint(TriggerObject(p1), SlotInt(c->slot[3]));
}
int TestFlightReached(char*, int32_t p1, int32_t, TriggerCondition* c) {
  int32_t n = SlotInt(c->slot[2]);
  // One live member at the waypoint is enough for the whole flight.
  return AnyLiveMember(TriggerGroup(TriggerObject(p1)), [n](SimEntity* m) { return ReachedWaypoint(m, n); });
}
int TestMinAlt(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  // Holds at or below the limit, so the check fires when the object comes down to that height;
  // TestMaxAlt is the mirror image, at or above. The limit is a whole number stored as an integer.
  return e && HeightAboveGround(e) <= static_cast<float>(SlotInt(c->slot[3]));
}
int TestMaxAlt(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  return e && HeightAboveGround(e) >= static_cast<float>(SlotInt(c->slot[3]));
}
int TestMinSpeed(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  // Same direction as the altitude pair: this one holds when the speed has fallen to the limit,
  // TestMaxSpeed when it has risen to it.
  return e && e->speed <= static_cast<float>(SlotInt(c->slot[3]));
}
int TestMaxSpeed(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  return e && e->speed >= static_cast<float>(SlotInt(c->slot[3]));
}
int TestPlaneDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  // An inactive plane is still looked up here, whereas TestPlaneNotDamaged wants a live one, so a
  // plane that is gone does not count as undamaged.
  SimEntity* e = TriggerObjectOrInactive(p1);
  return e && e->Category() == CategoryAircraft &&
         static_cast<AircraftEntity*>(e)->totalDamage >= SlotReal(c->slot[3]);
}
int TestPlaneNotDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  AircraftEntity* a = LiveAircraft(p1);
  return a && a->totalDamage <= SlotReal(c->slot[3]);
}
// The tank checks test the vehicle their reference names (the reader keeps
// the tagged vehicle there).
int TestTankDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  // The limit for vehicles is an integer in slot 2, unlike the real in slot 3 used for planes;
  // reading it with SlotReal would give a meaningless number.
  SimEntity* e = TriggerObjectOrInactive(p1);
  return e && e->Category() == CategoryVehicle &&
         static_cast<VehicleEntity*>(e)->damage >= static_cast<float>(SlotInt(c->slot[2]));
}
int TestTankNotDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  return e && e->Category() == CategoryVehicle &&
         static_cast<VehicleEntity*>(e)->damage <= static_cast<float>(SlotInt(c->slot[2]));
}
int TestObjectDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  float d = e ? ObjectDamage(e) : -1;
  // d >= 0 rejects both a missing object and a category without a damage value.
  return d >= 0 && d >= SlotReal(c->slot[1]);
}
int TestObjectNotDamaged(char*, int32_t p1, int32_t, TriggerCondition* c) {
  SimEntity* e = TriggerObject(p1);
  float d = e ? ObjectDamage(e) : -1;
  return d >= 0 && d <= SlotReal(c->slot[1]);
}
int TestPlanesRemaining(char*, int32_t p1, int32_t, TriggerCondition* c) {
  GroupEntity* g = TriggerGroup(TriggerObjectOrInactive(p1));
  // Without the check on g a missing group would count 0 survivors and satisfy every "at most"
  // limit from 0 up.
  return g && SurvivingMembers(g) <= SlotInt(c->slot[2]);
}
int TestPlanesAlive(char*, int32_t p1, int32_t, TriggerCondition* c) {
  GroupEntity* g = TriggerGroup(TriggerObjectOrInactive(p1));
  return g && SurvivingMembers(g) >= SlotInt(c->slot[2]);
}
int TestSquadRemaining(char*, int32_t, int32_t, TriggerCondition* c) {
  int32_t n = SquadSurvivors(c);
  // Here n >= 0 matters: the -1 of an unusable squadron would otherwise pass as "few enough left".
  return n >= 0 && n <= SlotInt(c->slot[1]);
}
int TestSquadAlive(char*, int32_t, int32_t, TriggerCondition* c) {
  int32_t n = SquadSurvivors(c);
  return n >= 0 && n >= SlotInt(c->slot[1]);
}
int TestHealthGreater(char*, int32_t p1, int32_t, TriggerCondition* c) {
  float h = DivisionHealth(p1);
  return h >= 0 && h >= SlotReal(c->slot[1]);
}
int TestHealthLess(char*, int32_t p1, int32_t, TriggerCondition* c) {
  float h = DivisionHealth(p1);
  return h >= 0 && h <= SlotReal(c->slot[1]);
}
int TestSideDestroyed(int side, TriggerCondition* c) {
  int32_t k = SlotInt(c->slot[2]);
  // Slot 2 holds the class number that ResolveTriggers wrote from the class word; an unknown word
  // became -1 and fails here before it can index the table.
  return k >= 0 && k < 4 && GroundKills[side][k].count >= SlotInt(c->slot[1]);
}
int TestAlliedDestroyed(char*, int32_t, int32_t, TriggerCondition* c) { return TestSideDestroyed(0, c); }
int TestAxisDestroyed(char*, int32_t, int32_t, TriggerCondition* c) { return TestSideDestroyed(1, c); }
int TestDivisionDestroyed(char*, int32_t, int32_t, TriggerCondition* c) {
  int32_t index = SlotInt(c->slot[0]), side = SlotInt(c->slot[1]), k = SlotInt(c->slot[2]);
  // The side counts from 1 in the slot and from 0 in the table, so side 2 reads row 1. The limits
  // must match the dimensions of DivisionLosses.
  if (side < 1 || side > 2 || index < 0 || index >= 35 || k < 0 || k >= 4) return 0;
  return DivisionLosses[side - 1][index][k] >= SlotInt(c->slot[3]);
}
int TestAllObjectives(char*, int32_t, int32_t, TriggerCondition*) {
  // The count of unmet objectives is also 0 when a mission has none, so MissionHasObjectives is
  // needed to keep such a mission from passing at once.
  return MissionHasObjectives && Triggers && Triggers->unmetObjectives == 0;
}
int TestUnitsDestroyed(char*, int32_t, int32_t, TriggerCondition* c) {
  int32_t s = SlotInt(c->slot[2]);
  // The subtype less 0x1000 is the table row, so 0x1003 reads row 3. 0x100D is excluded although
  // it lies within the range.
  if (s < 0x1000 || s > 0x100F || s == 0x100D) return 0;
  return AircraftTypeKills[s - 0x1000].count >= SlotInt(c->slot[1]);
}
int TestFuel(char*, int32_t p1, int32_t, TriggerCondition* c) {
  AircraftEntity* a = LiveAircraft(p1);
  if (!a) return 0;
  float sum = 0;
  // All tanks are added together and the test is strict: fuel exactly at the limit does not hold
  // yet.
  for (float t : a->fuelTank) sum += t;
  return sum < static_cast<float>(SlotInt(c->slot[3]));
}
// Each call draws anew. With 25 in the slot, draws from 1 to 25 pass. Trigger::Evaluate takes care
// that a lone random condition is rolled just once.
int TestRandom(char* s, int32_t, int32_t, TriggerCondition*) { return RandomOneToN(100) <= SlotInt(s); }
int TestCloseToFlight(char*, int32_t p1, int32_t p2, TriggerCondition* c) {
  SimEntity* a = TriggerObject(p1);
  if (!a) return 0;
  float limit = static_cast<float>(SlotInt(c->slot[5]));
  // Height counts in this distance, while the target checks further down use the horizontal
  // distance alone.
  return AnyLiveMember(TriggerGroup(TriggerObject(p2)), [a, limit](SimEntity* m) { return Distance2(a, m) < limit; });
}
int TestFlightCloseToFlight(char*, int32_t p1, int32_t p2, TriggerCondition* c) {
  GroupEntity* other = TriggerGroup(TriggerObject(p2));
  float limit = static_cast<float>(SlotInt(c->slot[4]));
  // Every live member of the first flight is tried against the live members of the second until
  // one pair is close enough; if either flight is missing the result is false.
  return AnyLiveMember(TriggerGroup(TriggerObject(p1)), [other, limit](SimEntity* a) {
    return AnyLiveMember(other, [a, limit](SimEntity* b) { return Distance2(a, b) < limit; });
  });
}
int TestCloseToTarget(char*, int32_t p1, int32_t p2, TriggerCondition* c) {
  SimEntity* a = TriggerObject(p1);
  SimEntity* t = Target(p2);
  return a && t && Horizontal2(a, t) < SlotReal(c->slot[4]);
}
int TestFlightCloseToTarget(char*, int32_t p1, int32_t p2, TriggerCondition* c) {
  SimEntity* t = Target(p2);
  if (!t) return 0;
  // For a division the constant, 4000 squared, is taken off the squared distance, not off the
  // distance itself. A plane 5000 away gives 25000000 - 16000000 = 9000000, which must be below
  // the limit; inside 4000 the value is negative and passes any limit from 0 up.
  float reduce = t->Subtype() == GroupDivision ? 16000000.0f : 0.0f;
  float limit = SlotReal(c->slot[3]);
  return AnyLiveMember(TriggerGroup(TriggerObject(p1)),
                       [t, reduce, limit](SimEntity* m) { return Horizontal2(m, t) - reduce < limit; });
}

// The position in the table is the kind number, so entries must stay in that order, and a new one
// also needs the array size and the bound in ConditionFunction raised. Kinds 29 and 30 share one
// test.
const ConditionTest Tests[31] = {
    TestTime, TestPlaneReached, TestFlightReached, TestMinAlt, TestMaxAlt, TestMinSpeed, TestMaxSpeed,
    TestPlaneDamaged, TestTankDamaged, TestObjectDamaged, TestObjectNotDamaged, TestPlaneNotDamaged,
    TestTankNotDamaged, TestPlanesRemaining, TestPlanesAlive, TestSquadRemaining, TestSquadAlive,
    TestHealthGreater, TestHealthLess, TestAlliedDestroyed, TestAxisDestroyed, TestDivisionDestroyed,
    TestAllObjectives, TestUnitsDestroyed, TestFuel, TestRandom, TestCloseToFlight, TestFlightCloseToFlight,
    TestCloseToTarget, TestFlightCloseToTarget, TestFlightCloseToTarget,
};

int32_t Counted(const ClassTally& t) { return t.count; }

}  // namespace

// CheckObjectives calls this for conditions of open objectives that never held. Several cases
// compare again with the present state and pass a null text when the shortfall is no longer there.
void AddConditionFailureText(TriggerCondition* c) {
  const int32_t kind = c->kind;
  char line[ObjectiveLineSize];
  switch (kind) {
    case CondPlaneReached:
    case CondFlightReached: {
      // PlayerEntity is checked first because a missing object is null too, and two nulls would
      // compare equal and be taken for the player.
      const bool player = PlayerEntity && TriggerObjectOrInactive(c->param1) == PlayerEntity;
      AddObjectiveLine(kind, player ? "You failed to reach your destination." : "Failed to reached destination.", true);
      return;
    }
    case CondPlaneDamaged: {
      SimEntity* e = TriggerObject(c->param1);
      auto* a = e && e->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(e) : nullptr;
      if (!a) {
        AddObjectiveLine(kind, "You didn't shoot down enough planes.", true);
        return;
      }
      std::snprintf(line, sizeof line, "You didn't shoot down %s.", a->callSign);
      AddObjectiveLine(kind, a->totalDamage < SlotReal(c->slot[3]) ? line : nullptr, false);
      return;
    }
    case CondTankNotDamaged: {
      SimEntity* e = TriggerObject(c->param1);
      const bool low = e && e->Category() == CategoryVehicle &&
                       static_cast<VehicleEntity*>(e)->damage <= static_cast<float>(SlotInt(c->slot[2]));
      AddObjectiveLine(kind, "You failed to cause enough tank damage", !low);
      return;
    }
    case CondPlanesAliveMo: {
      GroupEntity* g = TriggerGroup(TriggerObjectOrInactive(c->param1));
      if (!g) {
        AddObjectiveLine(kind, "Not enough friendly planes left alive.", true);
        return;
      }
      // The strict comparison is the exact opposite of TestPlanesAlive: with 3 wanted, 2 survivors
      // give the text and 3 do not.
      const bool few = SurvivingMembers(g) < SlotInt(c->slot[2]);
      AddObjectiveLine(kind, few ? "Not enough friendly planes left alive." : nullptr, false);
      return;
    }
    case CondPlanesRemainingInSquad: {
      const int32_t sum = SquadSurvivors(c), count = SlotInt(c->slot[1]);
      // param2 is the squadron's side, so the wording depends on whose squadron it is: too few
      // survivors on the player's side, or too many on the other.
      const bool ownSide = PlayerEntity && PlayerEntity->side == c->param2;
      const char* text = nullptr;
      if (ownSide && sum < count) text = "Not enough planes on your side survived.";
      if (!ownSide && sum >= count) text = "You failed to destroy enough enemy planes.";
      AddObjectiveLine(kind, text, true);
      return;
    }
    case CondPlanesAliveInSquadMo:
      AddObjectiveLine(kind, SquadSurvivors(c) < SlotInt(c->slot[1]) ? ObjectiveFailureText(kind) : nullptr, true);
      return;
    case CondAlliedVehiclesDestroyed:
    case CondAxisVehiclesDestroyed: {
      const int32_t k = SlotInt(c->slot[2]), need = SlotInt(c->slot[1]);
      // The comparison serves as the table row: false is 0 for Allied, true is 1 for Axis. A class
      // outside the table is reported as 0 destroyed.
      const int32_t got = k >= 0 && k < 4 ? Counted(GroundKills[kind == CondAxisVehiclesDestroyed][k]) : 0;
      std::snprintf(line, sizeof line,
                    "Not enough %s vehicles destroyed. You took out %d, but you need to destroy %d.",
                    kind == CondAxisVehiclesDestroyed ? "Axis" : "Allied", got, need);
      AddObjectiveLine(kind, got < need ? line : nullptr, true);
      return;
    }
    case CondDivisionVehiclesDestroyed:
      // The test reads nothing but the condition, so its other arguments can be left empty.
      AddObjectiveLine(kind, TestDivisionDestroyed(nullptr, 0, 0, c) ? nullptr : ObjectiveFailureText(kind), true);
      return;
    case CondUnitsDestroyed: {
      const int32_t s = SlotInt(c->slot[2]), need = SlotInt(c->slot[1]);
      const int32_t got = s >= 0x1000 && s <= 0x100F && s != 0x100D ? Counted(AircraftTypeKills[s - 0x1000]) : 0;
      std::snprintf(line, sizeof line, "Not enough units destroyed. You took out %d, but you need to destroy %d.",
                    got, need);
      AddObjectiveLine(kind, got < need ? line : nullptr, true);
      return;
    }
    default:
      AddObjectiveFailureText(kind);
  }
}

// An unknown kind gets Never, so the returned pointer is not null for any kind.
ConditionTest ConditionFunction(int32_t kind) { return kind >= 0 && kind < 31 ? Tests[kind] : Never; }
