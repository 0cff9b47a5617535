/*
 * Creates, fills and frees the four flight records of an aircraft and applies the player's
 * flight-model level to them. InitFlightModel resets the state, controls, engines, damage and
 * fuel, then builds the aero model only if the type's data pass AircraftDataComplete. The level
 * comes last because it replaces damping rows inside that model. The world code reaches setup,
 * release and hit impulses through hooks set by InstallFlightModelServices. The air values and the
 * assisted-controls flag are globals, one set for all aircraft.
 */
#include "flight/model/flight_model.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/world/entity_data.h"
#include "core/world/entity_registry.h"
#include "core/input/force_feedback.h"
#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "core/world/world_events.h"
#include "flight/model/attitude.h"
#include "flight/model/fuel.h"

// The same for one aircraft taken as the player's.
static void ApplyFlightModelLevelTo(SimEntity* aircraft);

// Frees the four records (rebinding an aircraft in place makes new ones).
static void FreeFlightModel(SimEntity* aircraft);

// Adds a hit's turning impulse to the body rates p, q, r (rad/s) of an
// aircraft with a flight state; nothing for one without.
static void AddBodyRates(AircraftEntity* aircraft, float roll, float pitch, float yaw);

float AirDensity = 0, MachNumber = 0, DynamicPressure = 0, SlipstreamPressure = 0, SlipstreamRatio = 1.0f;
float TailAlpha = 0, TailBeta = 0;
int32_t DepartureState = 0;

void ResetAirborneValues() {
  AirDensity = MachNumber = DynamicPressure = SlipstreamPressure = 0;
  // The neutral value of a ratio is 1, not 0 like the rest.
  SlipstreamRatio = 1.0f;
  TailAlpha = TailBeta = 0;
  DepartureState = 0;
}
int32_t AssistedControlsOn = 0;

namespace BuiltInRateTables {
const float Cxq[12] = {-0.97f, -0.49f, 0, 0.49f, 0.97f, 1.44f, 1.91f, 2.36f, 2.79f, 3.2f, 3.59f, 4.18f};
const float Cyr[12] = {0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f,
                       0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f};
const float Cyp[12] = {-0.086f, -0.064f, -0.042f, -0.019f, 0.004f, 0.027f,
                       0.049f,  0.071f,  0.093f,  0.114f,  0.134f, 0.194f};
const float Czq[12] = {-5.49f, -5.55f, -5.57f, -5.55f, -5.49f, -5.38f, -5.24f, -5.05f, -4.83f, -4.57f, -4.46f, -3.99f};
const float Clr[12] = {-0.136f, -0.038f, 0.058f, 0.155f, 0.249f, 0.328f, 0.302f, 0.175f, 0.14f, 0.11f, 0.07f, 0.04f};
const float ClpStandard[12] = {-0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f,
                               -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f};
// Entries 6 and 7 are positive where the standard row stays at -0.375, so there a roll feeds
// itself instead of being damped.
const float ClpAlternative[12] = {-0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f,
                                  0.165f,  0.045f,  -0.175f, -0.225f, -0.275f, -0.275f};
const float CnrStandard[12] = {-0.124f, -0.124f, -0.128f, -0.131f, -0.132f, -0.162f,
                               -0.191f, -0.274f, -0.267f, -0.26f,  -0.253f, -0.253f};
// Entries 6 to 8 turn positive, which removes the yaw damping that the standard row keeps over its
// whole length.
const float CnrAlternative[12] = {-0.118f, -0.124f, -0.128f, -0.131f, -0.132f, -0.082f,
                                  0.001f,  0.064f,  0.007f,  -0.17f,  -0.253f, -0.253f};
const float CnpStandard[12] = {0.01f,   0.014f,  0.012f, -0.041f, -0.095f, -0.149f,
                               -0.204f, -0.184f, -0.21f, -0.218f, -0.218f, -0.218f};
const float CnpAlternative[12] = {0.064f, 0.064f, 0.012f, -0.041f, -0.095f, -0.149f,
                                  0,      -0.01f, -0.05f, -0.118f, -0.218f, -0.218f};
// One drag rise serves every type: nothing at Mach 0.65, 0.038 at 0.8 and 0.2 at Mach 1.
const float CompressibilityMach[CompressibilityCurvePoints] = {0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f};
const float CompressibilityDrag[CompressibilityCurvePoints] = {0, 0.002f, 0.012f, 0.038f, 0.064f, 0.09f, 0.2f};
}  // namespace BuiltInRateTables

namespace {

namespace R = BuiltInRateTables;

// While no source is set every shape lookup gives null, so callers have to cope without a row.
AircraftShapeRowFn ShapeRowSource = nullptr;

template <typename T>
T* NewRecord() {
  // The zero fill matters: pointers and flags in a new record start as null and off. Callers check
  // for a null result.
  return static_cast<T*>(AllocBlock(Pools::SimLiteUsage, sizeof(T), POOL_ZERO_INIT));
}

// Appends `name` to the list of missing keys.
void NoteMissing(char* out, int size, int* count, const char* name) {
  // Counted before the buffer is looked at, so the verdict is right even with no buffer or a full
  // one.
  ++*count;
  if (!out || size <= 0) return;
  // The text is appended, so the buffer must already hold a terminated string. A list that is too
  // long is cut off but stays terminated.
  size_t used = std::strlen(out);
  std::snprintf(out + used, static_cast<size_t>(size) - used, "%s%s", used ? ", " : "", name);
}

template <size_t N>
bool AllRows(AeroRow const (&rows)[N]) {
  // One null row is enough to make the whole curve count as missing.
  for (AeroRow r : rows)
    if (!r) return false;
  return true;
}

void FillAeroModel(AeroModel* m, const AircraftAeroData& d) {
  m->wingArea = d.S;
  m->span = d.b;
  m->meanChord = d.cBar;
  m->mass = d.weight;
  m->propDiameter = d.propD;
  m->propCurve[0] = d.prop[0];
  m->propCurve[1] = d.prop[1];
  m->boostActive = 0;
  m->boostReserve = 26.0f;
  m->boostHeat = 0;
  m->maxRPM = d.maxRPM;
  m->engineCurve[0] = d.engine[0];
  m->engineCurve[1] = d.engine[1];
  m->compressibilityCurve[0] = R::CompressibilityMach;
  m->compressibilityCurve[1] = R::CompressibilityDrag;
  // Only the row pointers are copied, not the numbers behind them, so the type's data must outlive
  // every model filled from it.
  auto copy = [](const float** to, AeroRow const* from, int n) {
    for (int i = 0; i < n; ++i) to[i] = from[i];
  };
  copy(m->cx, d.CX, 5);
  copy(m->cxFlap, d.CxFlap, 6);
  copy(m->cz, d.CZ, 5);
  copy(m->czFlap, d.CzFlap, 6);
  copy(m->cm, d.CM, 5);
  copy(m->clBeta, d.CLB, 7);
  copy(m->clAileron, d.CLda, 7);
  copy(m->clRudder, d.CLrdr, 7);
  copy(m->cnBeta, d.CNB, 7);
  copy(m->cnAileron, d.CNda, 7);
  copy(m->cnRudder, d.CNrdr, 7);
  m->finLift = d.VStabCL;
  m->finYaw = d.VStabCN;
  m->cxq = R::Cxq;
  m->cyr = R::Cyr;
  m->cyp = R::Cyp;
  m->czq = R::Czq;
  m->clr = R::Clr;
  // Every model starts with the standard damping rows; only the player's aircraft may get the
  // alternative ones, at level 5.
  m->clp = R::ClpStandard;
  m->cmq = d.CMq;
  m->cnr = R::CnrStandard;
  m->cnp = R::CnpStandard;
  m->inertiaCoeffs = d.Cdamp;
  m->ixx = d.Ixx;
  m->iyy = d.Iyy;
  m->izz = d.Izz;
  m->iprop = d.Iprop;
  for (int i = 0; i < 2; ++i) {
    m->elevatorSpeeds[i] = d.elevatorLimits[i];
    m->aileronSpeeds[i] = d.aileronLimits[i];
    m->rudderSpeeds[i] = d.rudderLimits[i];
  }
}

void ReportIncomplete(const EntityType* type, const char* missing) {
  ReportEntityData("%s: the aircraft data of %s lack %s; it cannot be flown", type->dataFile[0] ? type->dataFile : "?",
                   type->name, missing);
}

void InitFlightModelHook(AircraftEntity* aircraft) { InitFlightModel(aircraft); }
void FreeFlightModelHook(AircraftEntity* aircraft) { FreeFlightModel(aircraft); }
void AddBodyRatesHook(SimEntity* entity, float roll, float pitch, float yaw) {
  // An entity that is not an aircraft becomes null in the cast, and AddBodyRates ignores null.
  AddBodyRates(dynamic_cast<AircraftEntity*>(entity), roll, pitch, yaw);
}

bool InSubtypes(const SimEntity* e, std::initializer_list<int32_t> subtypes) {
  if (!e) return false;
  for (int32_t s : subtypes)
    if (e->Subtype() == s) return true;
  return false;
}

}  // namespace

// With no hook installed the autopilot counts as off.
bool PlayerAutopilotOn() { return WorldEventHooks.playerAutopilot && WorldEventHooks.playerAutopilot() != 0; }

PilotController* PilotOf(const AircraftEntity* aircraft) {
  // Gives null for a missing aircraft and also for one whose controller is of another kind.
  return aircraft ? dynamic_cast<PilotController*>(aircraft->controller) : nullptr;
}

void SetAircraftShapeRowSource(AircraftShapeRowFn source) { ShapeRowSource = source; }

const float* FindAircraftShapeRow(int32_t subtype) { return ShapeRowSource ? ShapeRowSource(subtype) : nullptr; }

int AircraftDataComplete(const EntityType* type, char* missing, int size) {
  // Emptied first because NoteMissing appends to whatever is there.
  if (missing && size > 0) missing[0] = 0;
  if (!type || type->category != CategoryAircraft) {
    int n = 0;
    NoteMissing(missing, size, &n, "an aircraft type");
    return 0;
  }
  const AircraftAeroData& d = type->aero;
  int count = 0;
  // Sizes, weight and inertias must be above zero, so a zero or negative number is treated like an
  // absent key. The propeller diameter is demanded only of engine kinds 1 and 3.
  struct Check {
    const char* key;
    bool present;
  } checks[] = {
      {".S", d.S > 0},
      {".b", d.b > 0},
      {".cBar", d.cBar > 0},
      {".weight", d.weight > 0},
      {".prop", AllRows(d.prop)},
      {".engine", AllRows(d.engine)},
      {".CX", AllRows(d.CX)},
      {".CxFlap", AllRows(d.CxFlap)},
      {".CZ", AllRows(d.CZ)},
      {".CzFlap", AllRows(d.CzFlap)},
      {".CM", AllRows(d.CM)},
      {".CLB", AllRows(d.CLB)},
      {".CLda", AllRows(d.CLda)},
      {".CLrdr", AllRows(d.CLrdr)},
      {".CNB", AllRows(d.CNB)},
      {".CNda", AllRows(d.CNda)},
      {".CNrdr", AllRows(d.CNrdr)},
      {".CMq", d.CMq != nullptr},
      {".Cdamp", d.Cdamp != nullptr},
      {".Ixx", d.Ixx > 0},
      {".Iyy", d.Iyy > 0},
      {".Izz", d.Izz > 0},
      // A propeller engine divides by the propeller's diameter.
      {".propD", (type->engineKind != 1 && type->engineKind != 3) || d.propD > 0},
  };
  // The loop goes on after the first gap, so one report names everything, such as ".S, .CMq".
  for (const Check& c : checks)
    if (!c.present) NoteMissing(missing, size, &count, c.key);
  return count == 0;
}

void ResetAircraftDamage(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  a->totalDamage = 0;
  for (float& d : a->componentDamage) d = 0;
}

// May run again on the same aircraft. Existing attitude, flight state and buffet records are kept
// and reset in place, while the aero model is freed and rebuilt because the type may have changed.
void InitFlightModel(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  if (!a->attitude) a->attitude = NewRecord<AttitudeRecord>();
  if (a->attitude) ResetAttitudeQuaternion(a);

  if (!a->flightState) a->flightState = NewRecord<FlightState>();
  if (FlightState* f = a->flightState) {
    // Every word is cleared, the airspeed, speed change and slipstream
    // words included: gauges and the wheel model read them at once.
    std::memset(f, 0, sizeof *f);
    // Alpha is held in degrees: 0.025 radian is about 1.43.
    f->alpha = 0.025f * 57.29578f;
  }

  a->ResetControlState();

  const EntityType* type = a->type;
  if (type && type->category == CategoryAircraft) {
    a->engineCount = static_cast<uint8_t>(type->engineCount);
    a->engineKind = static_cast<uint8_t>(type->engineKind);
  }
  // An aircraft has four engine records, so a higher count in the data must not run past them.
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    EngineRecord& e = a->engines[i];
    e.thrust = 0;
    e.rpm = 0;
    e.damage = 0;
    for (float& acc : e.accumulators) acc = 0;
    e.value4 = 75.0f;
    e.value5 = 130.0f;
  }

  ResetAircraftDamage(a);
  InitInternalFuel(a, a->Subtype());
  InitDropTankFuel(a);

  char missing[256];
  // Cleared before the data check, so incomplete data leave the aircraft with no aero model rather
  // than the previous type's. The piston engine update then returns at once.
  if (a->aeroModel) {
    FreeBlock(a->aeroModel);
    a->aeroModel = nullptr;
  }
  if (!AircraftDataComplete(type, missing, sizeof missing)) {
    // A missing or non-aircraft type is passed over quietly, as there is no aircraft data to
    // report on.
    if (type && type->category == CategoryAircraft) ReportIncomplete(type, missing);
  } else if ((a->aeroModel = NewRecord<AeroModel>())) {
    FillAeroModel(a->aeroModel, type->aero);
  }

  if (!a->buffet) a->buffet = NewRecord<BuffetRecord>();
  if (a->buffet)
    for (int32_t& active : a->buffet->active) active = 0;

  // This has to follow the building of the model: done earlier, its damping rows would be
  // overwritten by the standard ones.
  if (a == PlayerEntity || IsLocalPlayerAircraft(a)) ApplyFlightModelLevelTo(a);
}

void FreeFlightModel(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  // The pointers are cleared after the release, so a second call frees nothing and a later
  // InitFlightModel allocates new records.
  void* records[] = {a->attitude, a->flightState, a->aeroModel, a->buffet};
  for (void* r : records)
    if (r) FreeBlock(r);
  a->attitude = nullptr;
  a->flightState = nullptr;
  a->aeroModel = nullptr;
  a->buffet = nullptr;
}

void ApplyFlightModelLevelTo(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  AeroModel* m = a ? a->aeroModel : nullptr;
  // Levels 1 and 2 fly with assisted controls, 3 to 5 with manual ones; a value outside 1 to 5
  // leaves the flag alone. The flag is set even when the aircraft has no aero model, in which case
  // only the damping rows are skipped.
  switch (Settings.FlightModelLevel) {
    case 1:
      if (m) {
        m->clp = R::ClpStandard;
        m->cnr = R::CnrStandard;
        m->cnp = R::CnpStandard;
      }
      AssistedControlsOn = 1;
      break;
    case 2: AssistedControlsOn = 1; break;
    case 3:
    case 4: AssistedControlsOn = 0; break;
    case 5:
      if (m) {
        m->clp = R::ClpAlternative;
        m->cnr = R::CnrAlternative;
        m->cnp = R::CnpAlternative;
      }
      AssistedControlsOn = 0;
      break;
    default: break;
  }
}

void ApplyFlightModelLevel() {
  // Without a player aircraft nothing happens here; InitFlightModel applies the level once the
  // player's aircraft is set up.
  if (PlayerEntity) ApplyFlightModelLevelTo(PlayerEntity);
}

int HasTailWheel(const SimEntity* aircraft) {
  // The list names the types without a tail wheel. Everything else counts as having one, including
  // a null entity.
  return InSubtypes(aircraft, {SubtypeP38, SubtypeME262, SubtypeB24, SubtypeAR234, SubtypeB26}) ? 0 : 1;
}

int IsOnWheels(const SimEntity* aircraft) {
  auto* a = dynamic_cast<const AircraftEntity*>(aircraft);
  // Anything that is not an aircraft is reported as off its wheels.
  return a ? a->onWheels : 0;
}

int IsMetricInstrumentType(const SimEntity* entity) {
  return InSubtypes(entity, {SubtypeBF109, SubtypeME262, SubtypeFW190}) ? 1 : 0;
}

bool FuelAndStoresLoadOn() { return Settings.FlightModelLevel > 3; }
bool EngineTorqueOn() { return Settings.FlightModelLevel > 3; }
// The wing drop comes with level 5 alone, the same level that selects the alternative damping
// rows. Stores, fuel load and torque already count from level 4.
bool StallWingDropOn() { return Settings.FlightModelLevel == 5; }

void AddBodyRates(AircraftEntity* aircraft, float roll, float pitch, float yaw) {
  if (!aircraft || !aircraft->flightState) return;
  // Added rather than assigned, so several hits in one step build up on top of the present
  // rotation.
  aircraft->flightState->rollRate += roll;
  aircraft->flightState->pitchRate += pitch;
  aircraft->flightState->yawRate += yaw;
}

void InstallFlightModelServices() {
  // An aircraft set up before these hooks are in place gets no flight records through them, so
  // this belongs ahead of the first one.
  WorldEventHooks.initFlightModel = InitFlightModelHook;
  WorldEventHooks.freeFlightModel = FreeFlightModelHook;
  WorldEventHooks.addBodyRates = AddBodyRatesHook;
}
