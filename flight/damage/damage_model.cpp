/*
 * Accumulates damage per component and turns the crossing of a limit into the loss of a part and
 * all that hangs on it. AddComponentDamage is the entry: it adds the amount, lets one of two
 * crossing tests name the part really lost, asks for a fragment, applies the consequences and
 * records the mask. ApplyPartLoss and ForcePartLoss then call each other down the structure, one
 * choosing the dependent parts, the other writing their components. The rest derives damage
 * figures from those values, repairs aircraft, and keeps linked lists of timed effects in pool
 * memory.
 */
#include "flight/damage/damage_model.h"

#include <algorithm>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/damage/gun_failures.h"
#include "flight/model/flight_model.h"

namespace {

bool IsTwinBoom(const AircraftEntity* a) { return a->Subtype() == SubtypeP38; }

// Codes of the parts that break off as a falling fragment whatever the type.
constexpr uint32_t FragmentGroups = 0x32c0b000;

bool LeavesFragment(const AircraftEntity* a, DamagePartCode code) {
  using namespace PartCode;
  // One shared bit is enough: 0x20000001 matches through its 0x20000000 bit, while 0x1000020
  // shares none and goes on to the tests below.
  if (code & FragmentGroups) return true;
  if (code == JetEngine || code == LeftBoomFront || code == RightBoomFront || code == LeftBoomAft ||
      code == RightBoomAft)
    return true;
  return IsFighterType(a) && !IsTwinBoom(a) &&
         (code == FrontFuselage || code == FrontFuselageAfterTop || code == CockpitTop);
}

// Takes separate indices for two- and four-engined types; other engine counts lose nothing here.
// An index of -1 means that no engine goes.
void DestroyWingEngines(AircraftEntity* a, int twin, int fourFirst, int fourSecond) {
  if (a->engineCount == 2) DestroyEngine(a, twin);
  if (a->engineCount == 4) {
    if (fourFirst >= 0) DestroyEngine(a, fourFirst);
    if (fourSecond >= 0) DestroyEngine(a, fourSecond);
  }
}

struct ModelPartRow {
  DamagePartCode code;
  int32_t part;
};
// Several codes share one model part, for instance 0x80000006 and 0x80000007, so the table cannot
// be read backwards to a unique code.
constexpr ModelPartRow ModelParts[] = {
    {0x20000000, 0x1016d}, {0x20000001, 0x10196}, {0x20000002, 0x1016f}, {0x10000003, 0x1016e},
    {0x10000004, 0x10199}, {0x10000005, 0x1018a}, {0x80000006, 0x1004b}, {0x80000007, 0x1004b},
    {8, 0x50},             {0x20000009, 0x100e1}, {0x1000000a, 0x100e2}, {0x8000000b, 0x10051},
    {0x8000000c, 0x10054}, {0x8000000d, 0x10053}, {0x8000000e, 0x10056}, {0x4000000f, 0x10047},
    {0x40000010, 0x10052}, {0x40000011, 0x10055}, {0x2012, 0x1016a},     {0x2013, 0x1016b},
    {0x2014, 0x1016c},     {0x1015, 0x1008d},     {0x1016, 0x1008e},     {0x1017, 0x1008f},
    {0x2000018, 1},        {0x2000019, 2},        {0x80001a, 0x10028},   {0x80001b, 0x10029},
    {0x80001c, 0x1002a},   {0x40001d, 0x100dd},   {0x40001e, 0x100de},   {0x40001f, 0x100df},
    {0x1000020, 0x10037},  {0x1000021, 0x1003b},  {0x4000022, 0x1002b},  {0x4000023, 0x1002b},
    {0x4000024, 0x1002b},  {0x4000025, 0x1002b},  {0x4000026, 0x1002b},  {0x4000027, 0x100a7},
    {0x8028, 0x10075},     {0x8029, 0x10076},     {0x802a, 0x10081},     {0x802b, 0x10087},
    {0x10002c, 0x1b},      {0x800002e, 0x100ad},  {0x33, 0x100ba},
};

}  // namespace

// Only the value 2 blocks damage, and only for the player; with any other setting damage is
// applied as usual.
bool DamageSuppressed(const AircraftEntity* a) { return a == PlayerEntity && Settings.Invulnerable == 2; }

float PartDamageLimit(DamagePartCode code) {
  // Group bits are tested before exact codes, so the order matters: a code carrying one of these
  // bits never reaches the comparisons further down.
  if (code & (0x02000000 | 0x01000000 | 0x00800000 | 0x00400000 | 0x00200000 | 0x2000 | 0x1000)) return 95;
  if (code & 0x8000) return 100;
  if (code & 0x04000000) return 100;
  if (code & 0x00080000) return 60;
  if (code & 0x4000) return 100;
  if (code == PartCode::CockpitTop) return 50;
  if (code == PartCode::Propeller) return 100;
  // For wing codes this is the first stage, the loss of the tip; PartLimitCrossed handles the
  // second stage at 95 itself.
  if ((code >= 0x10000003 && code <= 0x10000005) || (code >= 0x20000000 && code <= 0x20000002)) return 75;
  if (code == 0x4000000f || code == 0x80000006 || code == 0x80000007) return 120;
  return 95;
}

// Wing tip, root and whole wing share one component, so the value before and after the hit decides
// which piece goes. On a nonzero return *code names that piece, which need not be the one that was
// hit.
int PartLimitCrossed(DamagePartCode* code, float before, float after) {
  using namespace PartCode;
  const DamagePartCode c = *code;
  const bool left = c == LeftWingTip || c == LeftWingRoot || c == LeftWing;
  const DamagePartCode whole = left ? LeftWing : RightWing;
  if (c == LeftWingTip || c == RightWingTip) {
    // A hit from 60 to 80 takes the tip; one from 60 to 97 takes the whole wing at once.
    if (after >= 95) *code = whole;
    return after >= 75;
  }
  if (c == LeftWingRoot || c == RightWingRoot) {
    // From 75 on the tip is already gone, so a rise from 80 to 96 loses the root alone and leaves
    // *code unchanged.
    if (before >= 75) return after >= 95;  // the stump goes
    // With the tip still on, 60 to 96 takes the whole wing, and 60 to 80 takes only the tip
    // although the root was hit.
    if (after >= 95) *code = whole;
    else if (after >= 75) *code = left ? LeftWingTip : RightWingTip;
    return after >= 75;
  }
  if (c == LeftWing || c == RightWing) return after >= 95;
  if (c & 0x30000000) return 0;  // other wing-group codes are never lost to hits
  if (c == FrontFuselage) {
    // The front fuselage goes in two stages, the cockpit top at 50 and the rest at 120. A hit from
    // 30 to 60 takes the top, 60 to 125 the rest after it, and 30 to 130 everything under the
    // original code.
    if (before >= 50) {
      if (after < 120) return 0;
      *code = FrontFuselageAfterTop;
      return 1;
    }
    if (after >= 120) return 1;
    if (after >= 50) {
      *code = CockpitTop;
      return 1;
    }
    return 0;
  }
  const float limit = PartDamageLimit(c);
  // Requiring the old value below the limit and the new one at or above it reports a loss once,
  // not again on later hits.
  return before < limit && limit <= after;
}

// On this type the wing root and the booms have components of their own, so what breaks off
// depends on which neighbours are still attached.
int P38PartLimitCrossed(const AircraftEntity* a, DamagePartCode* code, float before, float after) {
  using namespace PartCode;
  const float* d = a->componentDamage;
  const DamagePartCode c = *code;
  if (c == LeftWingRoot || c == RightWingRoot) {
    if (!(before < 95 && 95 <= after)) return 0;
    const float boom = d[c == LeftWingRoot ? DamageLeftBoomFront : DamageRightBoomFront];
    // While the front boom holds, the code widens to the whole wing, whose loss also takes the
    // boom; otherwise the root goes alone.
    if (boom < 120) *code = c == LeftWingRoot ? LeftWing : RightWing;
    return 1;
  }
  if (c == LeftBoomFront || c == RightBoomFront) {
    if (!(before < 120 && 120 <= after)) return 0;
    const bool left = c == LeftBoomFront;
    // The largest piece still attached is chosen: boom with outer wing while that wing is below
    // 75, else the boom with its aft part, else only the front section.
    if (d[left ? DamageLeftWing : DamageRightWing] < 75) *code = left ? LeftBoomWithWing : RightBoomWithWing;
    else if (d[left ? DamageLeftBoomAft : DamageRightBoomAft] < 120) *code = left ? LeftBoom : RightBoom;
    return 1;
  }
  if (c == LeftBoomAft || c == RightBoomAft) return before < 120 && 120 <= after;
  const float limit = PartDamageLimit(c);
  return before < limit && limit <= after;
}

PartLoss AddComponentDamage(float* component, float amount, AircraftEntity* a, DamagePartCode code) {
  PartLoss result;
  // Suppressed damage is not stored either, so switching invulnerability off later brings no
  // delayed loss.
  if (!component || !a || DamageSuppressed(a)) return result;
  const float before = *component;
  *component = before + amount;
  DamagePartCode lost = code;
  const int crossed = IsTwinBoom(a) ? P38PartLimitCrossed(a, &lost, before, *component)
                                    : PartLimitCrossed(&lost, before, *component);
  if (!crossed) return result;
  result.lost = 1;
  result.code = lost;
  // The fragment is requested before ApplyPartLoss, so the hook sees the aircraft while its
  // dependent parts and guns are still untouched.
  if (LeavesFragment(a, lost) && DamageHooks.spawnPartFragment)
    result.fragment = DamageHooks.spawnPartFragment(a, lost, 23.0f);
  ApplyPartLoss(a, lost);
  // Only the piece named by the crossing test enters the mask; a flap that goes with its wing does
  // not add its own code.
  a->lostPartMask |= lost;
  return result;
}

// Writes a fixed value instead of adding. An aft boom set to 120, for example, no longer passes
// the test for a value below 120, so later hits cannot lose it again.
void ForcePartLoss(AircraftEntity* a, DamagePartCode code) {
  using namespace PartCode;
  float* d = a->componentDamage;
  const bool boom = IsTwinBoom(a);
  switch (code) {
    case FrontFuselage: case FrontFuselageAfterTop: d[DamageFrontFuselage] = 120; break;
    case LeftBoomFront: d[DamageLeftBoomFront] = 120; break;
    case RightBoomFront: d[DamageRightBoomFront] = 120; break;
    case LeftBoomAft: d[DamageLeftBoomAft] = 120; break;
    case RightBoomAft: d[DamageRightBoomAft] = 120; break;
    case LeftTailplane: d[DamageLeftTailplane] = 100; break;
    case RightTailplane: d[DamageRightTailplane] = 100; break;
    case Fin: case LeftFin: d[DamageFin] = 100; break;
    case RightFin: d[DamageRightFin] = 100; break;
    case LeftMainGear: d[DamageLeftGear] = 100; break;
    case RightMainGear: d[DamageRightGear] = 100; break;
    case NoseGear: case TailGear: d[DamageThirdGear] = 100; break;
    case Rudder: case LeftRudder: d[DamageRudder] = 100; break;
    case RightRudder: d[DamageRightRudder] = 100; break;
    case LeftElevator: d[DamageLeftElevator] = 100; break;
    case RightElevator: d[DamageRightElevator] = 100; break;
    case LeftFlap: d[DamageLeftFlap] = 100; break;
    case RightFlap: d[DamageRightFlap] = 100; break;
    case LeftAileron: d[DamageLeftAileron] = 100; break;
    case RightAileron: d[DamageRightAileron] = 100; break;
    // Only the twin-boom type keeps the root in a component of its own; elsewhere root and whole
    // wing write the shared wing value.
    case LeftWing: case LeftWingRoot: d[boom ? DamageLeftWingRoot : DamageLeftWing] = 95; break;
    case RightWing: case RightWingRoot: d[boom ? DamageRightWingRoot : DamageRightWing] = 95; break;
    case LeftWingTip: d[DamageLeftWing] = 75; break;
    case RightWingTip: d[DamageRightWing] = 75; break;
    // Combined codes such as LeftBoom have no component here; the call below breaks them down into
    // parts that do.
    default: break;
  }
  ApplyPartLoss(a, code);
}

// Recursion through ForcePartLoss ends because each case names only parts further out or smaller,
// as in LeftWing, LeftBoomWithWing, LeftBoom, LeftBoomAft, LeftFin, LeftRudder. A new case must
// not point back up such a chain.
void ApplyPartLoss(AircraftEntity* a, DamagePartCode code) {
  using namespace PartCode;
  // Runs at every level of the recursion, so armament tied to a dependent part is handled as well.
  LoseArmamentWithPart(a, code);
  const bool boom = IsTwinBoom(a);
  switch (code) {
    case FrontFuselage:
    case FrontFuselageAfterTop:
      if (IsFighterType(a) && a->engineCount == 1) DestroyEngine(a, 0);
      break;
    case JetEngine: DestroyEngine(a, 0); break;
    case LeftWing:
      ForcePartLoss(a, boom ? LeftBoomWithWing : LeftMainGear);
      ForcePartLoss(a, LeftFlap);
      ForcePartLoss(a, LeftAileron);
      // A lost left wing stops engine 0 of two, or engines 1 and 0 of four.
      DestroyWingEngines(a, 0, 1, 0);
      break;
    case LeftWingTip:
      // Any excess from the hit is dropped: a wing taken from 60 to 90 loses its tip and returns
      // to 75, so the stump withstands another 20 before it goes at 95.
      a->componentDamage[DamageLeftWing] = 75;
      ForcePartLoss(a, LeftAileron);
      // Only a four-engined aircraft loses an engine with the tip, engine 0; the root case below
      // takes engine 1.
      DestroyWingEngines(a, -1, 0, -1);
      break;
    case LeftWingRoot:
      ForcePartLoss(a, LeftMainGear);
      ForcePartLoss(a, LeftFlap);
      DestroyWingEngines(a, 0, 1, -1);
      break;
    case RightWing:
      ForcePartLoss(a, boom ? RightBoomWithWing : RightMainGear);
      ForcePartLoss(a, RightFlap);
      ForcePartLoss(a, RightAileron);
      DestroyWingEngines(a, 1, 2, 3);
      break;
    case RightWingTip:
      a->componentDamage[DamageRightWing] = 75;
      ForcePartLoss(a, RightAileron);
      DestroyWingEngines(a, -1, 3, -1);
      break;
    case RightWingRoot:
      ForcePartLoss(a, RightMainGear);
      ForcePartLoss(a, RightFlap);
      DestroyWingEngines(a, 1, 2, -1);
      break;
    case LeftBoomWithWing: ForcePartLoss(a, LeftBoom); ForcePartLoss(a, LeftWingTip); break;
    case RightBoomWithWing: ForcePartLoss(a, RightBoom); ForcePartLoss(a, RightWingTip); break;
    case LeftBoom: ForcePartLoss(a, LeftBoomAft); ForcePartLoss(a, LeftBoomFront); break;
    case RightBoom: ForcePartLoss(a, RightBoomAft); ForcePartLoss(a, RightBoomFront); break;
    case LeftBoomFront: ForcePartLoss(a, LeftMainGear); DestroyEngine(a, 0); break;
    case RightBoomFront: ForcePartLoss(a, RightMainGear); DestroyEngine(a, 1); break;
    case LeftBoomAft: ForcePartLoss(a, LeftFin); ForcePartLoss(a, LeftTailplane); break;
    case RightBoomAft: ForcePartLoss(a, RightFin); ForcePartLoss(a, RightTailplane); break;
    case LeftTailplane: ForcePartLoss(a, LeftElevator); break;
    case RightTailplane: ForcePartLoss(a, RightElevator); break;
    case Fin: ForcePartLoss(a, Rudder); break;
    case LeftFin: ForcePartLoss(a, LeftRudder); break;
    case RightFin: ForcePartLoss(a, RightRudder); break;
    default: break;
  }
}

void DestroyEngine(AircraftEntity* a, int engine) {
  // Callers pass -1 for no engine, which ends here. The upper bound is the size of the array, not
  // the aircraft's engine count.
  if (engine < 0 || engine >= 4) return;
  AircraftEngine& e = a->engines[engine];
  e.damage = 100;
  e.accumulators[EngineOilDamage] = 0;
  e.rpm = 0;
  e.value4 = 0;  // oil pressure
  e.running = 0;
}

int32_t PartCodeToModelPart(DamagePartCode code) {
  for (const ModelPartRow& row : ModelParts)
    if (row.code == code) return row.part;
  // Zero tells the caller that the code has no model part.
  return 0;
}

int IsLeftSidePart(DamagePartCode c) {
  return c == PartCode::LeftTailplane || c == PartCode::LeftFlap || (c >= 0x20000000 && c <= 0x20000002);
}
int IsRightSidePart(DamagePartCode c) {
  return c == PartCode::RightTailplane || c == PartCode::RightFlap || (c >= 0x10000003 && c <= 0x10000005);
}
int IsUpperPart(DamagePartCode c) { return c == PartCode::Canopy || c == PartCode::CockpitTop || (c & 0x2000) != 0; }
int IsFrontFuselagePart(DamagePartCode c) { return c == PartCode::FrontFuselage || c == PartCode::FrontFuselageAfterTop; }
int IsGearPart(DamagePartCode c) { return (c & 0x8000) != 0; }

float ComputeOverallDamage(AircraftEntity* a) {
  const float* d = a->componentDamage;
  // Since the sum is halved at the end, 100 on the front fuselage alone counts 50, and 100 on the
  // fin alone counts 25.
  float s = d[DamageFrontFuselage] + d[DamageAftFuselage] + d[DamageLeftWing] + d[DamageRightWing] +
            0.5f * (d[DamageFin] + d[DamageLeftTailplane] + d[DamageRightTailplane]) + d[DamagePilot] +
            a->engines[0].damage;
  if (a->engineCount > 1) s += a->engines[1].damage;
  if (a->engineCount == 4) s += a->engines[2].damage + a->engines[3].damage;
  // The smaller factor offsets the six extra components that enter the sum for this type.
  if (IsTwinBoom(a))
    s = 0.6f * (s + d[DamageLeftWingRoot] + d[DamageRightWingRoot] + d[DamageLeftBoomFront] + d[DamageLeftBoomAft] +
                d[DamageRightBoomFront] + d[DamageRightBoomAft]);
  float r = 0.5f * s;
  const bool wingsOn = d[DamageLeftWing] < 75 && d[DamageRightWing] < 75;
  // With both wings below 75 the formula cannot bring a moving aircraft to 100. At a speed of 2 or
  // less the result instead creeps up from the stored total by a random amount of up to 3 per
  // call.
  if (r >= 100 && wingsOn) r = a->speed > 2 ? 99.99f : a->totalDamage + RandomFloat(3.0f);
  // A wing that has lost at least its tip puts the result at 81 or higher.
  if (!wingsOn) r = std::max(r, 81.0f);
  return r;
}

// The extra amount is counted on top of the stored values, so ask before adding it to them, or it
// counts twice.
int CheckCockpitDamage(AircraftEntity* a, float extra) {
  const float* d = a->componentDamage;
  const float c = d[DamageCanopyRight] + d[DamageCanopyFront] + d[DamageCanopyLeft] + d[DamageFrontFuselage];
  const float t = a->totalDamage;
  // The effect plays only on the hit that passes a threshold, such as 25 plus 10 over 30, while
  // the return value stays nonzero for later hits.
  if ((c < 30 && 30 <= c + extra) || (t < 75 && 75 <= t + extra)) PlayDamageEffect(EffectHitCockpit, a, 0);
  return c + extra >= 30 || t + extra >= 75;
}

float GetKillCreditShare(const SimEntity* victim, int32_t attacker) {
  auto* a = dynamic_cast<const AircraftEntity*>(victim);
  // No one (-1, as when there is no player) matches the empty slots.
  if (!a || attacker < 0) return 0;
  const int32_t last = a->lastAttacker, previous = a->previousAttacker;
  if (attacker != last && attacker != previous) return 0;
  // A sole attacker gets the full share. Otherwise each matching slot is worth a half, so two
  // different attackers get 0.5 each and one who fills both slots gets 1.
  if (previous == -1) return 1.0f;
  return (last == attacker ? 0.5f : 0.0f) + (previous == attacker ? 0.5f : 0.0f);
}

void ClearAircraftDamage(AircraftEntity* a) { ResetAircraftDamage(a); }

void RepairAircraft(AircraftEntity* a) {
  if (!a) return;
  for (float& d : a->componentDamage) d = 0;
  // The second bound keeps the loop inside the four engine slots whatever the engine count says.
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    AircraftEngine& e = a->engines[i];
    e.running = 1;
    e.damage = 0;
    for (float& acc : e.accumulators) acc = 0;
    e.value4 = 75.0f;   // oil pressure
    e.value5 = 130.0f;  // temperature
    e.rpm = 3000.0f;
  }
  // A revival may meet an aircraft whose armament was never built: the
  // rest of the repair goes ahead without it.
  if (a->armament)
    for (GunNode* g = a->armament->guns; g; g = g->next) g->damage = 0;
  a->totalDamage = 0;
  a->lostPartMask = 0;
  a->radioReportedMask = 0;
}

// Keeps at most one entry per pair of node and kind, so repeated calls do not lengthen the list.
void SetTimedEffect(TimedEffect** head, int32_t node, int32_t kind, float seconds, float intensity) {
  if (!head) return;
  for (TimedEffect* e = *head; e; e = e->next)
    if (e->node == node && e->kind == kind) {
      // An effect already running keeps its remaining time; the seconds passed in count only for a
      // new entry.
      e->intensity = intensity;
      return;
    }
  auto* e = static_cast<TimedEffect*>(AllocBlock(Pools::SimLiteUsage, sizeof(TimedEffect), 0));
  // When the pool has no block the list stays as it was and the effect is dropped.
  if (!e) return;
  *e = {*head, node, seconds, intensity, kind};
  *head = e;
}

namespace {
// Gives `to` the effect of `from` (its intensity on an existing node of the
// same id and kind, else a copy of the node).
void HandOver(const TimedEffect* from, SimEntity* to) {
  // The target keeps its own remaining time when it already has this effect; only a new node takes
  // over the time left in the source.
  for (TimedEffect* e = to->timedEffects; e; e = e->next)
    if (e->node == from->node && e->kind == from->kind) {
      e->intensity = from->intensity;
      return;
    }
  auto* e = static_cast<TimedEffect*>(AllocBlock(Pools::SimLiteUsage, sizeof(TimedEffect), 0));
  if (!e) return;
  *e = {to->timedEffects, from->node, from->secondsLeft, from->intensity, from->kind};
  to->timedEffects = e;
}
}  // namespace

void CopyTimedEffects(SimEntity* from, SimEntity* to, int32_t node) {
  if (!from || !to) return;
  for (TimedEffect* e = from->timedEffects; e; e = e->next)
    if (e->node == node) HandOver(e, to);
}

// The two objects must be different: with the same one, HandOver would find the very node that is
// then unlinked and freed.
void MoveTimedEffects(SimEntity* from, SimEntity* to, int32_t node) {
  if (!from || !to) return;
  // Pointing at the link instead of the node lets the head be removed like any other entry. After
  // a removal the link already holds the next node, so it advances only past entries that stay.
  TimedEffect** link = &from->timedEffects;
  while (*link) {
    TimedEffect* e = *link;
    if (e->node != node) {
      link = &e->next;
      continue;
    }
    // The order matters: the effect is copied and its successor read before the block is freed.
    HandOver(e, to);
    *link = e->next;
    FreeBlock(e);
  }
}

void FreeTimedEffects(TimedEffect** head) {
  if (!head) return;
  // The head is cleared after the nodes are freed, so the owner never walks released memory.
  FreeNodeList(*head);
  *head = nullptr;
}
