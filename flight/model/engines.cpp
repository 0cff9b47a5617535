/*
 * Advances one engine by one sub-step. UpdateEngine picks the piston or jet path by engine kind;
 * each path first settles which tanks feed, then moves the rpm toward the throttle, burns fuel and
 * scales the output by engine damage. Results stay in the engine's record, while the tanks, the
 * boost state and the slipstream speed belong to the whole aircraft and are shared by its engines.
 * The slipstream speed is overwritten on each call, so the last engine updated decides it.
 */
#include "flight/model/engines.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/world_events.h"
#include "flight/model/controls.h"
#include "flight/model/flight_model_hooks.h"
#include "flight/model/fuel.h"
#include "flight/model/lookups.h"

const float JetThrustTable[4][7] = {
    {1980, 1810, 1720, 1660, 1650, 1660, 1710},
    {1500, 1390, 1330, 1300, 1310, 1340, 1390},
    {1050, 1000, 970, 970, 990, 1025, 1050},
    {720, 680, 640, 660, 680, 730, 790},
};

namespace {

constexpr float FeetPerUnit = 3.275f;
constexpr float JetFullSpool = 8740.0f;
constexpr float Pi = 3.14159265f;

// Status texts of the engines.
constexpr int32_t TextOverheating = 1, TextOilPressure = 2, TextRunningRough = 33, TextDamaged = 34,
                  TextSeriouslyDamaged = 35;
constexpr int32_t RadioLowFuel = 15;

void Status(int32_t id) {
  if (FlightModelHooks.setStatusText) FlightModelHooks.setStatusText(id, 0.5f);
}

void EngineDamage(SimEntity* a, int i, float amount) {
  if (WorldEventHooks.applyAircraftDamage) WorldEventHooks.applyAircraftDamage(a, 22 + i, amount);
}

// The same second-order step as the control lag: x approaches `target` at
// `rate` per second.
void Approach(float* x, float target, float rate, float dt) { *x = LagControl(*x, target, rate, dt); }

float FeedingFuel(const AircraftEntity* a) {
  float sum = 0;
  for (int t = 0; t < 6; ++t)
    if (a->fuelFeeding[t]) sum += a->fuelTank[t];
  return sum;
}

// Empty feeding tanks stop feeding; with nothing left and no tank to switch
// to, the engine stops.
void FeedFuel(AircraftEntity* a, EngineRecord& e) {
  for (int t = 0; t < 6; ++t)
    if (a->fuelFeeding[t] && a->fuelTank[t] <= 0) {
      a->fuelTank[t] = 0;
      a->fuelFeeding[t] = 0;
    }
  // SelectFuelTanks is asked only once the feeding tanks are empty, so a switch never happens
  // while fuel still flows. Only this engine's running flag is cleared.
  if (FeedingFuel(a) <= 0 && !SelectFuelTanks(a)) e.running = 0;
}

void BurnFuel(AircraftEntity* a, float amount) {
  // Returning here also skips the low-fuel call, since the content never falls.
  if (IsLocalPlayerAircraft(a) && Settings.UnlimitedFuel) return;
  int n = 0;
  for (int t = 0; t < 6; ++t) n += a->fuelFeeding[t] != 0;
  if (n == 0) return;
  const float before = FeedingFuel(a);
  // Each feeding tank gives an equal share: 0.3 from three tanks takes 0.1 from each. A nearly
  // empty tank may dip below zero here; FeedFuel sets it back to 0 at the next sub-step.
  for (int t = 0; t < 6; ++t)
    if (a->fuelFeeding[t]) a->fuelTank[t] -= amount / static_cast<float>(n);
  // Comparing the content before and after the burn makes the call once per crossing: 15.1 to 14.9
  // speaks, and the next sub-step starts at 14.9 and stays silent.
  if (before > LowFuelLevel && FeedingFuel(a) <= LowFuelLevel && FlightModelHooks.radioSay) {
    int32_t position = FlightModelHooks.playerFlightPosition ? FlightModelHooks.playerFlightPosition(a, 0) : 0;
    FlightModelHooks.radioSay(RadioLowFuel, position, 0, 0);
  }
}

// The player's engines give more at the easier flight-model levels.
float LevelBonus(const AircraftEntity* a) {
  if (!IsLocalPlayerAircraft(a)) return 1.0f;
  if (Settings.FlightModelLevel == 1) return 1.25f;
  if (Settings.FlightModelLevel == 2) return 1.1f;
  return 1.0f;
}

// Loss grows with the square of the damage: 50 leaves 0.75 of the output, 100 leaves none. The
// clamp keeps damage beyond 100 from turning the output negative.
float DamageFactor(float d) { return std::max(0.0f, 1.0f - (d / 100.0f) * (d / 100.0f)); }

void DamageShake(AircraftEntity* a, float d, float amplitude) {
  StartBuffet(a, 0.5f, amplitude, 8.0f + 5.0f * (1.0f - d / 100.0f), 1);
}

void PistonTemperature(AircraftEntity* a, EngineRecord& e, int i, float dt) {
  // The P47 ignores coolant damage, so such hits never raise its temperature.
  const float coolant = a->Subtype() == SubtypeP47 ? 0.0f : std::min(100.0f, e.coolantDamage);
  float target = e.running ? coolant + 200.0f * a->throttle : 0.0f;
  // Above 160 the target climbs 3.5 times as steeply: full throttle gives 200, which becomes 160 +
  // 40 x 3.5 = 300, while 0.8 throttle stays at 160.
  if (target > 160.0f) target = 160.0f + (target - 160.0f) * 3.5f;
  if (target > e.temperature && target <= 220.0f) {
    Approach(&e.temperature, target, 1.0f / 60.0f, dt);
  } else if (target > e.temperature) {
    // Boost replaces the target with 221 plus coolant damage, so an intact engine at full throttle
    // heads for 221 instead of 300 and stays under the 260 warning.
    if (a->aeroModel && a->aeroModel->boostActive) target = coolant + 221.0f;
    Approach(&e.temperature, target, 1.0f / 300.0f, dt);
    if (e.temperature > 260.0f && Settings.FlightModelLevel > 3) Status(TextOverheating);
    if (e.temperature > 275.0f) EngineDamage(a, i, (300.0f - e.temperature) * 0.013333334f * dt);
  } else if (target < e.temperature) {
    Approach(&e.temperature, target, 1.0f / 300.0f, dt);
  }
}

}  // namespace

float JetTableThrust(float speed, float altitude) {
  // Units per second become feet per second, then mph, then hundreds of mph, which is the column
  // position: 100 units/s is 327.5 ft/s or 223 mph, so 2.23.
  const AxisStep column = StepOnAxis(FeetPerUnit * speed * 0.6818f * 0.01f, 1, 5);
  const AxisStep row = StepOnAxis(FeetPerUnit * altitude * 0.0001f, 1, 2);
  const float v0 = Interpolate(JetThrustTable[row.k], column, 0);
  const float v1 = Interpolate(JetThrustTable[row.neighbour], column, 0);
  return v0 + (v1 - v0) * row.weight;
}

void UpdateEngine(SimEntity* aircraft, int i, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  if (a->engineKind == 1 || a->engineKind == 3)
    UpdatePistonEngine(a, i, dt);
  else if (a->engineKind == 2)
    UpdateJetEngine(a, i, dt);
}

float UpdateMethanolBoost(SimEntity* aircraft, int i, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  AeroModel* m = a ? a->aeroModel : nullptr;
  if (!m || i < 0 || i > 3) return 0;
  float extra = 0;
  if (m->boostActive) {
    // Heat creeps toward 1.5 but harms the engine only above 1.0, so short use costs nothing. At
    // 1.4 the engine gains 0.4 damage per second.
    Approach(&m->boostHeat, 1.5f, 1.0f / 600.0f, dt);
    extra = LookupCurve(a, a->position[1] * FeetPerUnit, 9) * a->throttle;
    // The reserve belongs to the aircraft, so every running engine drains it. From 26, one engine
    // lasts about 3120 seconds and two last half as long.
    m->boostReserve -= 0.00833f * dt;
    if (m->boostReserve < 0) {
      m->boostReserve = 0;
      m->boostActive = 0;
    }
  } else {
    Approach(&m->boostHeat, 0, 1.0f / 600.0f, dt);
  }
  if (m->boostHeat > 1.0f) a->engines[i].damage += (m->boostHeat - 1.0f) * dt;
  return extra;
}

void UpdatePistonEngine(SimEntity* aircraft, int i, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || !a->aeroModel || i < 0 || i > 3) return;
  AeroModel* m = a->aeroModel;
  EngineRecord& e = a->engines[i];
  const bool player = IsLocalPlayerAircraft(a);
  // This must come first: it may clear the running flag that decides the branch below.
  FeedFuel(a, e);

  if (e.oilDamage > 40.0f) {
    const float x = std::max(0.0f, 100.0f - e.oilDamage);
    // The worse the oil damage, the lower the final pressure and the faster it gets there: damage
    // 50 heads for 50 at 1/520 per second, damage 100 for 0 at 1/120.
    Approach(&e.oilPressure, x, 1.0f / (120.0f + 8.0f * x), dt);
  }
  if (player && e.oilPressure < 55.0f && a->totalDamage < 100.0f) Status(TextOilPressure);
  // Temperature is followed for the player alone, so other aircraft never overheat.
  if (player) PistonTemperature(a, e, i, dt);

  float power = 0;
  if (e.running) {
    power = LookupCurve(a, a->position[1] * FeetPerUnit, 2) * a->throttle * LevelBonus(a);
    if (e.propellerDamage > 75.0f && e.rpm > 50.0f)
      EngineDamage(a, i, (RandomFloat(50.0f) + 50.0f) * e.rpm * 0.00066666666f * (e.propellerDamage - 75.0f) * 0.04f * dt);
    if (e.oilPressure < 20.0f)
      EngineDamage(a, i, RandomFloat((20.0f - e.oilPressure) * 0.05f) * e.rpm * 0.0004f * dt);
    // A running engine idles at 800 rpm, and below that it spins up at the slower rate. With a
    // maximum of 3000, half throttle aims at 1900.
    Approach(&e.rpm, (m->maxRPM - 800.0f) * a->throttle + 800.0f, e.rpm < 800.0f ? 0.25f : 2.0f / 3.0f, dt);
    BurnFuel(a, 0.0223f * dt * TimeFactor * std::max(a->throttle, 0.25f));
    // Leftover heat keeps the call going after the boost ends, because that call is also what
    // cools it.
    if (m->boostActive || m->boostHeat != 0) power += UpdateMethanolBoost(a, i, dt);
  } else {
    Approach(&e.rpm, 0, 2.0f / 3.0f, dt);
    m->boostActive = 0;
  }

  const float d = e.damage;
  if (d != 0) {
    power *= DamageFactor(d);
    if (d > 100.0f) e.running = 0;
    if (player) {
      // The amplitude stays zero up to damage 60 and reaches 0.004 at 100.
      DamageShake(a, d, std::max(0.0f, 0.0005f + 0.01f * (d / 100.0f - 0.65f)));
      if (a->totalDamage < 95.0f) {
        if (d > 75.0f)
          Status(TextSeriouslyDamaged);
        else if (d > 35.0f)
          Status(TextDamaged);
        else if (d > 15.0f)
          Status(TextRunningRough);
      }
    }
  }

  FlightState* f = a->flightState;
  const float V = a->speed;
  if (e.rpm >= 60.0f || power >= 50.0f) {
    // A propeller standing still reads its curve at an advance ratio of 0.
    const float turning = m->propDiameter * e.rpm;
    const float J = turning > 0 ? FeetPerUnit * V * 60.0f / turning : 0.0f;
    float eta = LookupCurve(a, J, 1);
    if (e.propellerDamage > 100.0f) e.propellerDamage = 100.0f;
    eta *= (100.0f - e.propellerDamage) * 0.01f;
    // Thrust is power over speed, which has no value at rest; there the factor 5490 acts as a
    // speed of 0.1 ft/s.
    float thrust = V > 0 ? power * eta * 549.0f / (FeetPerUnit * V) : power * eta * 5490.0f;
    const int count = std::max<int>(1, a->engineCount);
    // The cap holds the huge quotients near standstill to this engine's share of mass x 32.2.
    e.thrust = std::min(thrust, m->mass * 32.2f / static_cast<float>(count));
    const float flow = (V > 0 && V < 45.0f) ? 45.0f : V;
    const float disc = FeetPerUnit * AirDensity * Pi * m->propDiameter * m->propDiameter * flow / 4.0f;
    if (f) f->slipstreamSpeed = V > 0 && disc > 0 ? e.thrust / FeetPerUnit / disc : 0.0f;
  } else {
    e.thrust = 0;
    if (f) f->slipstreamSpeed = 0;
  }
  e.power = power;
}

void UpdateJetEngine(SimEntity* aircraft, int i, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || i < 0 || i > 3) return;
  EngineRecord& e = a->engines[i];
  FeedFuel(a, e);
  e.power = 0;
  const float table = JetTableThrust(a->speed, a->position[1]);
  if (e.running) {
    Approach(&e.rpm, a->throttle * JetFullSpool, 1.0f / 3.0f, dt);
    const float spool = e.rpm / JetFullSpool;
    // Thrust follows the cube of the spool, so 80 percent rpm gives only about half the table
    // thrust.
    e.thrust = spool * spool * spool * table;
    // Fuel is burnt for the thrust before the level bonus and damage factor, so neither changes
    // consumption.
    BurnFuel(a, e.thrust * TimeFactor * dt * 8.328e-05f);
  } else {
    Approach(&e.rpm, 0, 1.0f / 3.0f, dt);
    const float spool = e.rpm / JetFullSpool;
    // A stopped jet still pushes while it winds down.
    e.thrust = spool * spool * spool * table;
  }
  e.thrust *= LevelBonus(a);
  if (a->flightState) a->flightState->slipstreamSpeed = 0;
  const float d = e.damage;
  if (d != 0) {
    e.thrust *= DamageFactor(d);
    DamageShake(a, d, 0.0005f + 0.01f * (d / 100.0f - 0.65f));
  }
}
