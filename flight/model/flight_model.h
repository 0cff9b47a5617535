// Creation of an aircraft's flight-model records, the player's flight-model
// level and the small type predicates other code asks.
#pragma once

#include <cstdint>

#include "flight/model/flight_records.h"

// The built-in rate-derivative tables, 12 values over alpha -10..45 degrees.
namespace BuiltInRateTables {
extern const float Cxq[12];
extern const float Cyr[12];
extern const float Cyp[12];
extern const float Czq[12];
extern const float Clr[12];
extern const float ClpStandard[12];
extern const float ClpAlternative[12];
extern const float CnrStandard[12];
extern const float CnrAlternative[12];
extern const float CnpStandard[12];
extern const float CnpAlternative[12];
extern const float CompressibilityMach[CompressibilityCurvePoints];
extern const float CompressibilityDrag[CompressibilityCurvePoints];
}  // namespace BuiltInRateTables

// Sets up every record of a new aircraft from its type. Records that cannot
// be allocated stay null. A type whose data lack a table the flight model
// reads is reported and gets no AeroModel.
void InitFlightModel(SimEntity* aircraft);
// Applies the FlightModelLevel setting to the player's aircraft.
void ApplyFlightModelLevel();

// 1 when the type's data hold every table and size the flight model reads;
// otherwise 0, with the missing keys named in `missing` (when given).
int AircraftDataComplete(const EntityType* type, char* missing, int size);

// Clears total damage and every component damage accumulator; the engines
// are left alone.
void ResetAircraftDamage(SimEntity* aircraft);

int HasTailWheel(const SimEntity* aircraft);
int IsOnWheels(const SimEntity* aircraft);
int IsMetricInstrumentType(const SimEntity* entity);

// What the FlightModelLevel setting switches on for the player's aircraft.
bool FuelAndStoresLoadOn();  // level above 3
bool EngineTorqueOn();       // level above 3
bool StallWingDropOn();      // level 5

// Fills the core's flight-model slots (creation and release of the records).
void InstallFlightModelServices();
