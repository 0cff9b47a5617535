// Small decisions the pilot's combat states, the wingman orders and the
// other subsystems share: type groups, the damage assessment of an
// aircraft, the choice of dogfight style, the intercept point, the check
// for a threat behind, flight-mates close by, the engage-state checks and
// the aim-vector stretchings of pursuit. None keeps state of its own.
#pragma once

#include <cstdint>

#include "flight/model/flight_records.h"

class SimEntity;
class AircraftEntity;
class PilotBrain;
struct TargetNode;

// Type groups by aircraft subtype.
bool IsFighterType(int32_t subtype);        // P51, P38, P47, BF109, ME262, FW190, SPITFIRE
bool IsHeavyBomberType(int32_t subtype);    // B24, B17
bool IsMediumBomberType(int32_t subtype);   // AR234, HE111, JU88, B26
bool IsBomberType(int32_t subtype);         // heavy or medium
bool IsHeavyBomber(const SimEntity* aircraft);
bool IsMediumBomber(const SimEntity* aircraft);

enum FlightDamageLevel : int { FlightAirworthy = 0, FlightDisabled = 1, FlightDoomed = 2 };
// 0 airworthy, 1 disabled, 2 doomed.
int AssessFlightDamage(const AircraftEntity* aircraft);

// The state (7 turn fight, 8 energy fight or 16 rocket attack) in which
// this pilot fights a target of that type.
int ChooseCombatState(PilotBrain* brain, int32_t targetType);

// Plans the steering point ahead of the target, turned by `angle` about
// the own aircraft and raised by heightOffset, and the target speed (mph).
void SetInterceptPoint(PilotBrain* brain, SimEntity* own, SimEntity* target, TargetNode* node, float angle,
                       float heightOffset, float speed);
// An enemy close behind that flies the own way: its id in *outId, true.
// A target that stands still is no threat.
bool CheckSixThreat(PilotBrain* brain, int32_t* outId);
// Lists the flight-mates in friendAircraft with their lead; true when one
// is nearer than range.
bool FlightMateWithin(PilotBrain* brain, float range);
// The engage state's per-frame checks against its target's node.
void EngageChecks(PilotBrain* brain, TargetNode* node);
// Stretch the node's aim vector for pursuit (both axes, or lateral only);
// both set step 5.
void StretchAimVector(PilotBrain* brain, TargetNode* node);
void StretchAimLateral(PilotBrain* brain, TargetNode* node);
