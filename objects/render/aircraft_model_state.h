// The per-aircraft values the model code animates and chooses from. The
// gear lever and legs, the rudder and the component damage are the aircraft
// entity's own (the flight and damage models write them); what nothing else
// keeps yet (the bomb bay, the markings' squad index and kill tally, and the
// animation state that advances once per frame) lives in a side table of the
// model code, found by the entity (a record whose entity id changed starts
// fresh).
#pragma once

#include <cstdint>

class SimEntity;

// Leg groups: 0 the left main leg (leg 1), 1 the right main leg (leg 0),
// 2 the legs 2 to 4 (nose and tail wheels).
inline int LegGroup(int leg) { return leg == 1 ? 0 : leg == 0 ? 1 : 2; }

struct AircraftModelState {
  uint32_t entityId = 0;
  float wheelAngle[3] = {0, 0, 0};      // degrees
  float wheelStamp[3] = {-1, -1, -1};   // game clock of the last advance
  uint8_t bombBayOpen = 0;
  float bombBayClosed = 100.0f;  // per cent, 100 closed
  float bombBayStamp = 0;
  float flapStart = -1.0f;       // wing-flap cycle start, per aircraft
  int32_t killTally = 0;         // 0..20
  int32_t squadIndex = -1;       // 0..9 of the flight, -1 without a flight
  float figureStamp = -1.0f;     // game clock of a figure's last frame step
  // Propellers, one set per engine: blade and disc angles (degrees) and the
  // game clock of their last advance.
  float bladeAngle[4] = {0, 0, 0, 0};
  float discAngle[4] = {0, 0, 0, 0};
  float bladeStamp[4] = {-1, -1, -1, -1};
  float discStamp[4] = {-1, -1, -1, -1};
};

// A component damage accumulator of an aircraft (the damage model's layout,
// flight/model/flight_records.h), 0 for other entities.
float AircraftDamage(SimEntity* entity, int component);
// Retraction (per cent, 0 extended) and damage of a leg's group; 0 for an
// entity that is not an aircraft.
float GearRetraction(SimEntity* entity, int leg);
float GearLegDamage(SimEntity* entity, int leg);

// Where a fresh record takes the markings of its aircraft from: the squad
// index of the aircraft's flight (0..9, -1 none) and its kill tally (0..20).
// The mission data lives above the model code: the spine fills these at
// start-up; while empty, no marking shows.
struct AircraftMarkingSlotsRecord {
  int32_t (*squadIndex)(SimEntity* aircraft) = nullptr;
  int32_t (*killTally)(SimEntity* aircraft) = nullptr;
};
extern AircraftMarkingSlotsRecord AircraftMarkingSlots;

// The record of an entity (created on first use), null for null.
AircraftModelState* ModelStateOf(SimEntity* entity);
// Forgets every record (mission end, tests).
void ResetModelStates();
