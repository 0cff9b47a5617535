// Type groups and the damage assessment the pilot's states share.
#include "ai/pilot/aircraft_groups.h"

#include <cmath>

#include "core/world/entity.h"
#include "flight/model/flight_records.h"

namespace {

// Sorts aircraft into fighter and bomber groups by subtype, and grades the damage of an aircraft
// for the decisions built on it. The tests that take an entity read its subtype through one
// helper, which turns a null entity into subtype 0, and then ask the plain type tests. Nothing
// here keeps state, so the calls may come in any order.
int32_t SubtypeOf(const SimEntity* e) { return e ? e->Subtype() : 0; }

}  // namespace

bool IsFighterType(int32_t t) {
  return t == SubtypeP51 || t == SubtypeP38 || t == SubtypeP47 || t == SubtypeBF109 || t == SubtypeME262 ||
         t == SubtypeFW190 || t == SubtypeSPITFIRE;
}
bool IsHeavyBomberType(int32_t t) { return t == SubtypeB24 || t == SubtypeB17; }
bool IsMediumBomberType(int32_t t) {
  return t == SubtypeAR234 || t == SubtypeHE111 || t == SubtypeJU88 || t == SubtypeB26;
}
bool IsBomberType(int32_t t) { return IsHeavyBomberType(t) || IsMediumBomberType(t); }
bool IsHeavyBomber(const SimEntity* aircraft) { return IsHeavyBomberType(SubtypeOf(aircraft)); }
bool IsMediumBomber(const SimEntity* aircraft) { return IsMediumBomberType(SubtypeOf(aircraft)); }
int IsBomberAircraft(const SimEntity* aircraft) { return aircraft && IsBomberType(SubtypeOf(aircraft)) ? 1 : 0; }

// Doomed findings return at once, while lesser ones set a flag that is read at the end, so
// disabling damage found early can't hide a doomed part tested later. No aircraft counts as
// airworthy.
int AssessFlightDamage(const AircraftEntity* a) {
  if (!a) return FlightAirworthy;
  const float* d = a->componentDamage;
  bool disabled = false;
  for (int i = 0; i < a->engineCount && i < 4; ++i)
    if (a->engines[i].damage > 30.0f || a->engines[i].accumulators[0] > 30.0f) disabled = true;
  if (d[DamageLeftElevator] > 75.0f || d[DamageRightElevator] > 75.0f || d[DamageFin] > 95.0f) return FlightDoomed;
  if (d[DamageLeftTailplane] > 75.0f || d[DamageRightTailplane] > 75.0f || d[DamageLeftElevator] > 30.0f ||
      d[DamageRightElevator] > 30.0f)
    disabled = true;
  // Uneven wings doom an aircraft too: 70 on the left and 0 on the right differ by 70, although
  // neither wing is past 75.
  if (d[DamageLeftWing] > 75.0f || d[DamageRightWing] > 75.0f ||
      std::fabs(d[DamageLeftWing] - d[DamageRightWing]) > 65.0f)
    return FlightDoomed;
  if (d[DamageLeftAileron] > 75.0f || d[DamageRightAileron] > 75.0f) disabled = true;
  if (d[DamageFrontFuselage] > 120.0f) return FlightDoomed;
  return disabled ? FlightDisabled : FlightAirworthy;
}
