// Small decisions the pilot's combat states, the wingman orders and the
// other subsystems share (the type groups and the damage assessment are in
// aircraft_groups.h): the choice of dogfight style, the intercept point, the
// check for a threat behind, flight-mates close by, the engage-state checks
// and the aim-vector stretchings of pursuit. None keeps state of its own.
#pragma once

#include <cstdint>

#include "ai/pilot/aircraft_groups.h"
#include "flight/model/flight_records.h"

class SimEntity;
class AircraftEntity;
class PilotBrain;
struct TargetNode;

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
