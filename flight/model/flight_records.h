// The flight-model records of an aircraft: its copy of the type's
// aerodynamic data (AeroModel), the live aerodynamic state (FlightState), the
// attitude quaternion (AttitudeRecord) and the three-channel buffet record,
// plus the values one motion sub-step shares between its services
// (the airborne module values). The aircraft entity owns the records; the tables the
// AeroModel points at belong to the type record or to the built-in set.
//
// Units: angle of attack, sideslip, surfaces and flaps in degrees; body
// rates in rad/s; speeds in world units/s unless named otherwise; the
// coefficient data and the forces built from them in feet, slugs and lbf.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

// Aircraft subtypes the flight model tells apart.
enum AircraftSubtype : int32_t {
  SubtypeP51 = 0x1000,
  SubtypeP38 = 0x1001,
  SubtypeP47 = 0x1002,
  SubtypeBF109 = 0x1003,
  SubtypeME262 = 0x1004,
  SubtypeFW190 = 0x1005,
  SubtypeB24 = 0x1006,
  SubtypeAR234 = 0x1007,
  SubtypeHE111 = 0x1008,
  SubtypeJU88 = 0x1009,
  SubtypeB17 = 0x100a,
  SubtypeB26 = 0x100b,
  SubtypeSPITFIRE = 0x100c,
  SubtypeC47 = 0x100e,
  SubtypeV1 = 0x100f,
};

// Component damage accumulators of AircraftEntity::componentDamage, in the
// order of the aircraft record. The twin-boom type keeps its outer-wing
// damage in the wing fields and its inner-wing damage in the wing roots; its
// Fin and Rudder are the left ones.
enum AircraftDamageComponent : int {
  DamageLeftWing = 0,
  DamageRightWing = 1,
  DamageFrontFuselage = 2,
  DamageAftFuselage = 3,
  DamageLeftWingRoot = 4,
  DamageRightWingRoot = 5,
  DamageLeftBoomFront = 6,
  DamageLeftBoomAft = 7,
  DamageRightBoomFront = 8,
  DamageRightBoomAft = 9,
  DamageRightFin = 10,
  DamageRightRudder = 11,
  DamageFin = 12,
  DamageLeftTailplane = 13,
  DamageRightTailplane = 14,
  DamageLeftFlap = 15,
  DamageRightFlap = 16,
  DamageLeftElevator = 17,
  DamageRightElevator = 18,
  DamageRudder = 19,
  DamageLeftAileron = 20,
  DamageRightAileron = 21,
  DamageCanopyFront = 22,
  DamageCanopyLeft = 23,
  DamageCanopyRight = 24,
  DamageFuelTank1 = 25,  // four tanks, 25..28
  DamageLeftGear = 29,
  DamageRightGear = 30,
  DamageThirdGear = 31,  // the nose or the tail leg by type
  DamageGunnerStation0 = 32,  // seven gun stations, 32..38 (station k mans gun k)
  DamagePilot = 41,          // 39 and 40 are spare words
};
static_assert(DamagePilot < AircraftDamageComponents);

// The engine record's damage accumulators (AircraftEngine::accumulators);
// the engine's own damage is AircraftEngine::damage.
enum EngineDamageAccumulator : int {
  EnginePropellerDamage = 0,
  EngineCoolantDamage = 1,
  EngineOilDamage = 2,
};

// Breakpoints of the three curves an AeroModel carries.
constexpr int PropCurvePoints = 11;
constexpr int EngineCurvePoints = 6;
constexpr int CompressibilityCurvePoints = 7;

struct AeroModel {
  float wingArea, span, meanChord, mass, propDiameter;  // ft², ft, ft, slugs, ft
  const float* propCurve[2];  // breakpoints, values
  int32_t boostActive;  // methanol boost switched on
  float boostReserve;   // methanol supply left, 26.0 at creation
  float boostHeat;      // boost level, 0..1.5; above 1 it wears the engine
  float maxRPM;
  const float* engineCurve[2];
  const float* compressibilityCurve[2];
  const float* cx[5];
  const float* cxFlap[6];
  const float* cz[5];
  const float* czFlap[6];
  const float* cm[5];
  const float* clBeta[7];
  const float* clAileron[7];
  const float* clRudder[7];
  const float* cnBeta[7];
  const float* cnAileron[7];
  const float* cnRudder[7];
  float finLift, finYaw;
  const float *cxq, *cyr, *cyp, *czq, *clr, *clp;
  const float* cmq;
  const float *cnr, *cnp;
  const float* inertiaCoeffs;  // c1..c9
  float ixx, iyy, izz, iprop;  // slug ft²: x lateral (pitch), y vertical (yaw), z longitudinal (roll)
  float elevatorSpeeds[2], aileronSpeeds[2], rudderSpeeds[2];  // units/s
};

struct FlightState {
  float indicatedAirspeed;  // units/s
  float speedChange;        // path acceleration (airborne, units/s²) or speed change of the last wheel sub-step
  float slipstreamSpeed;    // units/s of propeller wash at the tail, 0 without slipstream
  float alpha;              // degrees
  float beta;               // degrees
  float rollRate, pitchRate, yawRate;  // body rates p, q, r
  float bodyVelocity[3];  // u, v, w: body axes x forward, y right, z down, units/s
  int32_t leftBrakeOn;
  float leftBrakePressure;  // percent
  int32_t rightBrakeOn;
  float rightBrakePressure;
  float thrustAccel[3];  // body axes, units/s²
  float aeroAccel[3];    // du/dt, dv/dt, dw/dt of the airborne model, units/s²
};

struct AttitudeRecord {
  float increments[3];  // roll, pitch, yaw angles of the last sub-step
  float q[4];           // scalar first, body to world
  float previous[4];
};

struct BuffetRecord {
  int32_t active[3];
  float timeLeft[3];   // seconds
  float amplitude[3];  // radians of view shake
  float frequency[3];  // Hz
};

// The module values of the airborne model: written by whichever aircraft is
// being integrated and read by the lookups, the engines, the wheel model and
// the gauges of that same sub-step.
extern float AirDensity;          // slug/ft³
extern float MachNumber;          // V / speed of sound
extern float DynamicPressure;     // ½ ρ V², lbf/ft²
extern float SlipstreamPressure;  // lbf/ft²
extern float SlipstreamRatio;     // slipstream over free-stream pressure, 1..10
extern float TailAlpha, TailBeta;  // flow angles at the tail, degrees
extern int32_t DepartureState;
// All of them back to their values before any sub-step (ratio 1, the rest 0).
void ResetAirborneValues();

// 1 while the player's aircraft flies with the assisted control law.
extern int32_t AssistedControlsOn;

// The aircraft entity of an entity, or null.
inline AircraftEntity* AsAircraftEntity(SimEntity* entity) { return dynamic_cast<AircraftEntity*>(entity); }

// Flown by the local player (entity flag 0x20).
inline bool IsLocalPlayerAircraft(const SimEntity* entity) {
  return entity && (entity->flags & EntityFlagPlayer) != 0;
}
// The player's autopilot, through the core's slot (off without one).
bool PlayerAutopilotOn();
// The pilot brain of an aircraft, or null.
PilotController* PilotOf(const AircraftEntity* aircraft);

// The 16 values of an aircraft type's collision shape row (contact radius,
// contact-point offsets, ground pitch, gear height, type code); the
// collision code installs the source. Null without a source or a row.
using AircraftShapeRowFn = const float* (*)(int32_t subtype);
void SetAircraftShapeRowSource(AircraftShapeRowFn source);
const float* FindAircraftShapeRow(int32_t subtype);
