// Ground vehicle movement: the controller (AI, or the player's stick when
// the player drives) gives a speed and a turn command; the vehicle turns at
// a rate set by its type, moves along its heading on the terrain and takes
// pitch and roll from the ground normal, with a small random jolt at speed.
#pragma once

#include <cstdint>

class SimEntity;
class VehicleEntity;

// Copied from the vehicle's type at set-up.
struct VehicleMotionParams {
  float gasScaleFactor;   // speed per command unit
  float maxTurnRate;
  float maxAccel;
  float turnTightness;    // turn rate per command unit
  float mass;
  float momentOfInertia;  // divisor of the torque integration
  float bumpyFactor;      // size of the jolts
};

// 28 words, owned by the vehicle.
struct VehicleMotionState {
  int32_t word0;
  // How hard and how fast the last round's hit shakes the vehicle.
  float shakeAmount, shakeRate;
  float floats[9];
  int32_t words[2];
  float one;  // 1.0 at set-up
  float joltRoll, joltPitch;
  float word17;
  float slopeRoll, slopePitch;
  float word20;
  float torque[3];
  float lastPosition[3];
  int32_t trailing;
};
static_assert(sizeof(VehicleMotionState) == 28 * 4);

// Speed commands above this draw a new jolt at every step.
constexpr int32_t JoltSpeedCommand = 50;
// Damage from which a vehicle no longer moves.
constexpr float ImmobileDamage = 60.0f;

// Creates the motion state and parameters of a bound vehicle (from
// SimNoFree), sets a local vehicle's controller state (4 moving, 1 still)
// and clears the control words. 0 when the vehicle has no type or no block
// was left.
int InitVehicleMotion(VehicleEntity* vehicle);
// The motion callback of vehicles and running soldiers.
void VehicleMove(SimEntity* vehicle, float dt);
// One integration step (called by VehicleMove).
void VehicleStep(VehicleEntity* vehicle, float dt);
// The motion callback of troop groups.
void TroopGroupMove(SimEntity* vehicle, float dt);
// Puts a placed vehicle on the ground: height and slope, no jolt.
void SnapVehicleToGround(SimEntity* vehicle);
