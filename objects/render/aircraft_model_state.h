// The per-aircraft values the model code animates and chooses from: gear
// legs, bomb bay, the component damage it reads, the markings' squad index
// and kill tally, and the animation state that advances once per frame.
//
// The flight and damage models write these; until they keep them in the
// aircraft record, each aircraft's values live in a side table of the model
// code, found by the entity (a record whose entity id changed starts fresh).
#pragma once

#include <cstdint>

class SimEntity;

// Leg groups: 0 the left main leg (leg 1), 1 the right main leg (leg 0),
// 2 the legs 2 to 4 (nose and tail wheels).
inline int LegGroup(int leg) { return leg == 1 ? 0 : leg == 0 ? 1 : 2; }

struct AircraftModelState {
  uint32_t entityId = 0;
  uint8_t gearLever = 1;                // 1 down, 0 up
  float retraction[3] = {0, 0, 0};      // per cent: 0 extended, 100 retracted
  float legDamage[3] = {0, 0, 0};       // per cent
  float wheelAngle[3] = {0, 0, 0};      // degrees
  float wheelStamp[3] = {-1, -1, -1};   // game clock of the last advance
  float rudder = 0;                     // -1..1
  float leftWingDamage = 0, rightWingDamage = 0;
  float frontFuselageDamage = 0, aftFuselageDamage = 0;
  float leftBoomFrontDamage = 0, rightBoomFrontDamage = 0;
  uint8_t bombBayOpen = 0;
  float bombBayClosed = 100.0f;  // per cent, 100 closed
  float bombBayStamp = 0;
  float flapStart = -1.0f;       // wing-flap cycle start, per aircraft
  int32_t killTally = 0;         // 0..20
  int32_t squadIndex = -1;       // 0..9 of the flight, -1 without a flight
  float figureStamp = -1.0f;     // game clock of a figure's last frame step
};

// The record of an entity (created on first use), null for null.
AircraftModelState* ModelStateOf(SimEntity* entity);
// Forgets every record (mission end, tests).
void ResetModelStates();
