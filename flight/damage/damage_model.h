// The aircraft damage model: the component limits and the rules by which an
// addition loses a part, the consequences of a lost part, the overall
// damage, the cockpit test, kill shares, clearing and repair, and the
// timed-effect list (the part codes are in damage_services.h).
//
// The aircraft's lostPartMask is the OR of the codes of the parts lost to
// hits, so only their group bits mean anything.
#pragma once

#include <cstdint>

#include "flight/damage/damage_services.h"
#include "flight/model/flight_records.h"

// What an addition did: nothing (lost 0), or a lost part with the code of
// the part actually lost and the fragment that broke off (null when the
// part leaves none or no fragment could be made).
struct PartLoss {
  int lost = 0;
  DamagePartCode code = 0;
  SimEntity* fragment = nullptr;
  explicit operator bool() const { return lost != 0; }
};

// The component of that index, or of engine i's accumulators.
inline float* Component(AircraftEntity* a, int index) { return &a->componentDamage[index]; }

float PartDamageLimit(DamagePartCode code);
// Crossing tests; they may replace *code by the part actually lost.
int PartLimitCrossed(DamagePartCode* code, float before, float after);
int P38PartLimitCrossed(const AircraftEntity* a, DamagePartCode* code, float before, float after);

// The one way hits damage a part: adds `amount` to the component and, when
// that carries it across its limit, loses the part.
PartLoss AddComponentDamage(float* component, float amount, AircraftEntity* a, DamagePartCode code);
// Marks a part lost without a hit (no fragment, the mask unchanged).
void ForcePartLoss(AircraftEntity* a, DamagePartCode code);
void ApplyPartLoss(AircraftEntity* a, DamagePartCode code);
void DestroyEngine(AircraftEntity* a, int engine);

int32_t PartCodeToModelPart(DamagePartCode code);
int IsLeftSidePart(DamagePartCode code);
int IsRightSidePart(DamagePartCode code);
int IsUpperPart(DamagePartCode code);
int IsFrontFuselagePart(DamagePartCode code);
int IsGearPart(DamagePartCode code);

float ComputeOverallDamage(AircraftEntity* a);
int CheckCockpitDamage(AircraftEntity* a, float extra);
float GetKillCreditShare(const SimEntity* victim, int32_t attacker);

// At creation: total damage and every component to 0.
void ClearAircraftDamage(AircraftEntity* a);
// At a revival: components, engines, guns, total damage and the masks. An
// aircraft without an armament is repaired all the same.
void RepairAircraft(AircraftEntity* a);

void SetTimedEffect(TimedEffect** head, int32_t node, int32_t kind, float seconds, float intensity);
void CopyTimedEffects(SimEntity* from, SimEntity* to, int32_t node);
void MoveTimedEffects(SimEntity* from, SimEntity* to, int32_t node);
// Frees every node and empties the list; a null pointer is ignored.
void FreeTimedEffects(TimedEffect** head);

// 1 for the player's aircraft while invulnerability is fully on.
bool DamageSuppressed(const AircraftEntity* a);
