// Fuel tanks and carried load: the internal tanks by type, the drop-tank
// slots the store stations fill, the order in which tanks feed the engines,
// and the mass and drag that fuel and stores add to a motion step.
#pragma once

#include <cstdint>

#include "flight/model/flight_records.h"

// Fuel mass per unit of tank content: 6 lb per US gallon.
constexpr float FuelSlugsPerGallon = 0.18633f;

// Empties the six slots and feed flags, then fills the internal tanks of
// the type (gallons times the fuel factor) and sets the starting feeds.
void InitInternalFuel(SimEntity* aircraft, int32_t typeCode);
// Fills the drop-tank slots from the aircraft's store stations.
void InitDropTankFuel(SimEntity* aircraft);
// Empties the slot a station kind fills, and its feed flag.
void ClearDropTankFuel(SimEntity* aircraft, int32_t stationKind);
// Flags the next group of tanks holding fuel in the type's order: 1, or 0
// when every slot of that order is empty.
int32_t SelectFuelTanks(SimEntity* aircraft);
// Adds fuel and store mass to `mass` and the stores' drag to the drag and
// lift sums.
void AddFuelAndStoresLoad(SimEntity* aircraft, float* dragTerm, float* liftTerm, float* mass);
