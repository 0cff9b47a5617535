/*
 * Turns the player's radio orders into changes in the brains of the flight-mates. An order is
 * spoken through the radioSay hook, then walks the members of the player's group, passes over or
 * refuses for those that are unfit or busy, and writes the state, tactic, target or waypoint of
 * those that comply. Breaks and attacks end at the latest with the first member to accept, while
 * bugging out and following the player's waypoint address the whole flight. Hooks are tested
 * before use, so a step whose hook is null is left out.
 */
#include "ai/pilot/wingman_orders.h"

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/gunners.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"

WingmanOrderHookTable WingmanOrderHooks = {};

namespace {

constexpr int32_t SubtypeParachute = 0x4014;

// A waypoint set that never reaches a land waypoint or its end stops here.
constexpr int MaxWaypointSteps = 256;

// The hook gets the address of a parameter, so the pointer is good only during the call. The 1 is
// the number of values; the attack order passes 4.
void Say(SimEntity* speaker, int kind, int32_t subMessage) {
  if (WingmanOrderHooks.radioSay) WingmanOrderHooks.radioSay(speaker, kind, 1, &subMessage);
}

GroupEntity* FlightOf(PilotBrain* player) {
  SimEntity* own = player ? player->controlled : nullptr;
  auto* g = own ? dynamic_cast<GroupEntity*>(own->owningGroup) : nullptr;
  return g && g->members ? g : nullptr;
}

AircraftEntity* Member(GroupEntity* g, int i) { return AsAircraftEntity(g->members[i]); }

bool Healthy(const AircraftEntity* a) { return a && !(a->totalDamage > 80.0f); }

// Not the player's own aircraft, not a remote replica, damage at most 80.
bool Able(PilotBrain* player, AircraftEntity* a) {
  return Healthy(a) && a != player->controlled && !(a->flags & EntityFlagRemote) && PilotBrainOf(a);
}

bool HasTarget(PilotBrain* b) { return b && b->targetIds[0] != -1; }

void InterceptFromAbove(PilotBrain* member, SimEntity* target, TargetNode* node) {
  member->state = PilotEngage;
  member->tactic = 12;
  member->controlMode = ControlCorrecting;
  SetInterceptPoint(member, member->controlled, target, node, 0.03491f, 300.0f, 350.0f);
}

// The row is the canned manoeuvre for a member that is not engaging; tactic, angle (radians,
// negative to the left), heightOffset and speed steer one that is.
struct BreakOrder {
  int32_t subMessage, row, tactic;
  float angle, heightOffset, speed;
};

void OrderBreak(PilotBrain* player, const BreakOrder& order) {
  Say(player->controlled, RadioManeuverCommand, order.subMessage);
  GroupEntity* g = FlightOf(player);
  if (!g) return;
  for (int i = 0; i < g->memberCount; ++i) {
    AircraftEntity* a = Member(g, i);
    if (!Able(player, a)) continue;
    PilotBrain* b = PilotBrainOf(a);
    const int s = b->state;
    if (s == PilotPatrol || s == PilotTurnFight || s == PilotEnergyFight || s == PilotStrike ||
        s == PilotGroundAttack || s == PilotRocketAttack) {
      Say(a, RadioReplyOk, 2);
      b->StartCannedManeuver(order.row);
      return;
    }
    // An engaging member breaks relative to the player's target, looked up in the player's own
    // list. Without that node it refuses, and the next member is asked.
    TargetNode* node = s == PilotEngage ? FindTargetNode(player->enemyAircraft, player->targetIds[0]) : nullptr;
    if (node && node->object) {
      Say(a, RadioReplyOk, 2);
      b->tactic = order.tactic;
      b->controlMode = ControlCorrecting;
      SetInterceptPoint(b, a, node->object, node, order.angle, order.heightOffset, order.speed);
      return;
    }
    Say(a, RadioReplyNo, 3);
  }
}

}  // namespace

// Tests Healthy and not Able, so the player's own aircraft and remote replicas are moved on as
// well; the player's aircraft just gives no accepting reply.
void OrderWingmenBugOut(PilotBrain* player) {
  Say(player->controlled, RadioManeuverCommand, 5);
  GroupEntity* g = FlightOf(player);
  if (!g) return;
  for (int i = 0; i < g->memberCount; ++i) {
    AircraftEntity* a = Member(g, i);
    if (!Healthy(a)) continue;
    PilotBrain* b = PilotBrainOf(a);
    if (HasTarget(b)) {
      Say(a, RadioReplyNo, 2);
      continue;
    }
    if (WingmanOrderHooks.goToNextWaypoint) {
      // Skips along the route one waypoint at a time until the hook returns 3, the value of
      // WaypointLand, or 12.
      for (int step = 0; step < MaxWaypointSteps; ++step) {
        const int r = WingmanOrderHooks.goToNextWaypoint(a);
        if (r == 3 || r == 12) break;
      }
    }
    if (a != player->controlled) Say(a, RadioReplyOk, 4);
  }
}

void OrderWingmenFollowPlayerWaypoint(PilotBrain* player) {
  Say(player->controlled, RadioManeuverCommand, 1);
  GroupEntity* g = FlightOf(player);
  auto* own = player->Aircraft();
  if (!g || !own) return;
  for (int i = 0; i < g->memberCount; ++i) {
    AircraftEntity* a = Member(g, i);
    if (!Healthy(a) || a == own) continue;
    if (HasTarget(PilotBrainOf(a))) {
      Say(a, RadioReplyNo, 2);
      continue;
    }
    Say(a, RadioReplyOk, 4);
    a->currentWaypoint = own->currentWaypoint;
  }
}

void OrderWingmenEngagePlayerTarget(PilotBrain* player) {
  Say(player->controlled, RadioManeuverCommand, 4);
  CheckSixThreat(player, nullptr);
  if (!HasTarget(player)) return;
  GroupEntity* g = FlightOf(player);
  if (!g) return;
  const int32_t target = player->targetIds[0];
  // Runs from the last member down, so the last one in the group is asked first, unlike in the
  // other orders.
  for (int i = g->memberCount - 1; i >= 0; --i) {
    AircraftEntity* a = Member(g, i);
    if (!Able(player, a)) continue;
    PilotBrain* b = PilotBrainOf(a);
    if (CheckSixThreat(b, nullptr)) {
      Say(a, RadioReplyNo, 2);
      continue;
    }
    TargetNode* node = FindTargetNode(b->enemyAircraft, target);
    if (!node) {
      Say(a, RadioReplyNo, 4);
      continue;
    }
    b->targetIds[0] = target;
    PickTarget(b, 0);
    // PickTarget may replace the id just written, so the order is accepted only if it is still
    // there. Either way the order ends with this member; only the refusals above pass it on.
    if (b->targetIds[0] == target && node->object) {
      Say(a, RadioReplyOk, 2);
      InterceptFromAbove(b, node->object, node);
    } else {
      Say(a, RadioReplyNo, 2);
    }
    return;
  }
}

void OrderWingmenAttackTarget(PilotBrain* player) {
  SimEntity* own = player->controlled;
  SimEntity* t = WingmanOrderHooks.selectedTarget ? WingmanOrderHooks.selectedTarget() : nullptr;
  if (!t) {
    SimEntity* w = WingmanOrderHooks.pickRandomWingman ? WingmanOrderHooks.pickRandomWingman(own) : nullptr;
    if (w) Say(w, RadioReplyNo, 4);
    return;
  }
  int32_t args[4] = {0, 0, 0, 0};
  if (WingmanOrderHooks.wingAttackArguments) WingmanOrderHooks.wingAttackArguments(own, t, args);
  if (WingmanOrderHooks.radioSay) WingmanOrderHooks.radioSay(own, RadioWingAttack, 4, args);
  GroupEntity* g = FlightOf(player);
  if (!g) return;
  const bool aircraft = AsAircraftEntity(t) != nullptr;
  const int32_t id = static_cast<int32_t>(t->id);
  bool first = true;
  for (int i = 0; i < g->memberCount; ++i) {
    AircraftEntity* a = Member(g, i);
    if (!Able(player, a)) continue;
    PilotBrain* b = PilotBrainOf(a);
    // The first able member answers for the whole flight: a target of the player's own side, a
    // ground target while that member is not in ground attack, or a parachute under MildLanguage
    // ends the order.
    if (first) {
      first = false;
      const bool parachute = WingmanOrderHooks.isParachute && WingmanOrderHooks.isParachute(t);
      if (t->side == own->side || (!aircraft && b->state != PilotGroundAttack) ||
          (Settings.MildLanguage && parachute)) {
        Say(a, RadioReplyNo, 1);
        return;
      }
    }
    TargetNode* node = FindTargetNode(aircraft ? b->enemyAircraft : b->enemyVehicles, id);
    if (!node && aircraft) {
      Say(a, RadioReplyNo, 9);
      continue;
    }
    if (!aircraft) {
      if (!node) {
        const int cls = WingmanOrderHooks.targetClassOf ? WingmanOrderHooks.targetClassOf(t->Subtype()) : 0;
        // A member already hunting this class has not listed the vehicle, so the same scan is not
        // repeated and the next member is asked. Class 0 is let through to the scan.
        if (b->groundTargetClass == cls && cls != 0) {
          Say(a, RadioReplyNo, 9);
          continue;
        }
        b->groundTargetClass = cls;
        if (WingmanOrderHooks.scanGroundTargetsOfClass) WingmanOrderHooks.scanGroundTargetsOfClass(b, cls, 8.0f);
        b->step = 1;
      }
      b->targetIds[11] = id;
      Say(a, RadioReplyOk, 2);
      return;
    }
    if (b->state == PilotTurnFight || b->state == PilotEnergyFight) {
      b->targetIds[0] = id;
      PickTarget(b, 0);
      // A member in a turn or energy fight takes the target only if PickTarget leaves it in place
      // and CheckSixThreat finds nothing; a refusal here ends the order with no further member
      // asked.
      if (b->targetIds[0] != id || CheckSixThreat(b, nullptr)) {
        Say(a, RadioReplyNo, 2);
        return;
      }
      Say(a, RadioReplyOk, 2);
      InterceptFromAbove(b, t, node);
      return;
    }
    b->targetIds[0] = id;
    if (b->state == PilotEngage) {
      InterceptFromAbove(b, t, node);
    } else {
      b->state = PilotEngage;
      b->step = 0;
      b->tactic = 0;
      if (!b->PlayerFlies() && !CarriesJetRockets(a) && PilotHooks.jettisonStores) PilotHooks.jettisonStores(a);
    }
    Say(a, RadioReplyOk, 2);
    return;
  }
}

SimEntity* RandomFlightMate(SimEntity* player) {
  auto* g = player ? dynamic_cast<GroupEntity*>(player->owningGroup) : nullptr;
  if (!g || !g->members) return nullptr;
  SimEntity* mates[64];
  int count = 0;
  for (int i = 0; i < g->memberCount && count < 64; ++i)
    if (g->members[i] && g->members[i] != player && AsAircraftEntity(g->members[i])) mates[count++] = g->members[i];
  // RandomOneToN counts from 1, hence the -1: with three mates the index runs from 0 to 2. An
  // empty list is tested first and gives null.
  return count ? mates[RandomOneToN(count) - 1] : nullptr;
}

int IsParachuteObject(SimEntity* entity) { return entity && entity->Subtype() == SubtypeParachute; }

// Values follow the fields of BreakOrder. High and low keep 2 degrees and offset the height by 300
// and -200; left and right use 15 degrees to either side and a height offset of -50.
void OrderWingmenBreakHigh(PilotBrain* p) { OrderBreak(p, {8, 2, 12, 0.03491f, 300, 300}); }
void OrderWingmenBreakLow(PilotBrain* p) { OrderBreak(p, {9, 9, 13, 0.03491f, -200, 350}); }
void OrderWingmenBreakLeft(PilotBrain* p) { OrderBreak(p, {6, 4, 10, -0.2618f, -50, 300}); }
void OrderWingmenBreakRight(PilotBrain* p) { OrderBreak(p, {7, 3, 11, 0.2618f, -50, 300}); }

namespace {

struct NumberedOrder {
  int number;
  void (*give)(PilotBrain*);
};
// Each number equals the sub message its order speaks, so the two must stay in step. Numbers 2 and
// 3 have no entry and make OrderFlightOf return 0.
const NumberedOrder NumberedOrders[] = {
    {1, OrderWingmenFollowPlayerWaypoint}, {4, OrderWingmenEngagePlayerTarget}, {5, OrderWingmenBugOut},
    {6, OrderWingmenBreakLeft},           {7, OrderWingmenBreakRight},         {8, OrderWingmenBreakHigh},
    {9, OrderWingmenBreakLow},
};

}  // namespace

// A result of 1 means the order was given, not that a member accepted it.
int OrderFlightOf(SimEntity* player, int orderNumber) {
  PilotBrain* brain = PilotBrainOf(player);
  if (!brain) return 0;
  for (const NumberedOrder& order : NumberedOrders) {
    if (order.number != orderNumber) continue;
    order.give(brain);
    return 1;
  }
  return 0;
}

// Returns 1 even when no target is selected or the flight refuses.
int OrderFlightOfToAttackTarget(SimEntity* player) {
  PilotBrain* brain = PilotBrainOf(player);
  if (!brain) return 0;
  OrderWingmenAttackTarget(brain);
  return 1;
}
