// One airborne sub-step (the six-degree-of-freedom step with its engine,
// controls and every coefficient lookup) of a piston fighter in level
// flight: microseconds per aircraft sub-step for one aircraft and for 100
// aircraft stepped in turn (whose records no longer share the cache), with
// their ratio, over five interleaved rounds.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/rounds.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"

namespace {

// Smooth synthetic tables over alpha -10 .. 45 degrees.
struct Tables {
  float cx[12], cz[12], cm[12], flap[12], lateral[12], small[12], damp[12], zero[12];
  float propX[PropCurvePoints], propY[PropCurvePoints];
  float engineX[EngineCurvePoints], engineY[EngineCurvePoints];
  float inertia[9];
  Tables() {
    for (int i = 0; i < 12; ++i) {
      // Entry i stands for alpha 5i - 10 degrees: i 4 is 10 degrees, where cz is -0.1 - 0.8 = -0.9
      // and cm is 0.02 - 0.1 = -0.08.
      float a = static_cast<float>(i) * 5 - 10;
      cx[i] = -0.02f - 0.0004f * a * a;
      cz[i] = -0.1f - 0.08f * a;
      cm[i] = 0.02f - 0.01f * a;
      flap[i] = -0.01f;
      lateral[i] = -0.001f;
      small[i] = 0.0001f;
      damp[i] = -0.5f;
      zero[i] = 0;
    }
    for (int i = 0; i < PropCurvePoints; ++i) {
      propX[i] = 0.3f * static_cast<float>(i);
      propY[i] = 0.3f + 0.05f * static_cast<float>(i);
    }
    for (int i = 0; i < EngineCurvePoints; ++i) {
      engineX[i] = 6000.0f * static_cast<float>(i);
      engineY[i] = 1400.0f - 150.0f * static_cast<float>(i);
    }
    const float c[9] = {-0.5f, 0, 1.0e-4f, 0, 0.2f, 0, 1.0e-4f, -0.3f, 6.0e-5f};
    for (int i = 0; i < 9; ++i) inertia[i] = c[i];
  }
};

template <typename T>
T* Record() {
  // No constructor runs on the zeroed block, so T must be usable as plain zeros, and fields
  // MakeAircraft does not set stay 0.
  return static_cast<T*>(AllocBlock(Pools::SimLiteUsage, sizeof(T), POOL_ZERO_INIT));
}

// Stores pointers into t, so the tables must outlive the aircraft. The aircraft share these
// tables; what each has to itself is the entity and its records.
AircraftEntity* MakeAircraft(const Tables& t) {
  AircraftEntity* a = NewEntity<AircraftEntity>();
  AeroModel* m = Record<AeroModel>();
  a->aeroModel = m;
  a->flightState = Record<FlightState>();
  a->attitude = Record<AttitudeRecord>();
  a->buffet = Record<BuffetRecord>();
  m->wingArea = 233;
  m->span = 37;
  m->meanChord = 6.6f;
  m->mass = 286;
  m->propDiameter = 11.2f;
  m->maxRPM = 3000;
  m->propCurve[0] = t.propX;
  m->propCurve[1] = t.propY;
  m->engineCurve[0] = t.engineX;
  m->engineCurve[1] = t.engineY;
  for (auto& p : m->cx) p = t.cx;
  for (auto& p : m->cz) p = t.cz;
  for (auto& p : m->cm) p = t.cm;
  for (auto& p : m->cxFlap) p = t.flap;
  for (auto& p : m->czFlap) p = t.flap;
  // The braces hold pointers to the model's own arrays, so writing family[i] fills the model and
  // not a copy.
  for (auto* family : {m->clBeta, m->clAileron, m->clRudder, m->cnBeta, m->cnAileron, m->cnRudder})
    for (int i = 0; i < 7; ++i) family[i] = t.lateral;
  m->cxq = m->cyr = m->cyp = m->czq = m->clr = t.small;
  m->clp = m->cmq = m->cnr = m->cnp = t.damp;
  m->compressibilityCurve[0] = t.propX;
  m->compressibilityCurve[1] = t.zero;
  m->inertiaCoeffs = t.inertia;
  m->ixx = 9000;
  m->iyy = 14000;
  m->izz = 6000;
  for (float* s : {m->elevatorSpeeds, m->aileronSpeeds, m->rudderSpeeds}) {
    s[0] = 150;
    s[1] = 300;
  }
  a->engineCount = 1;
  a->engineKind = 1;
  // StartLevel does not refill the tanks, so this has to last through the rounds.
  for (float& tank : a->fuelTank) tank = 1.0e6f;
  a->fuelFeeding[0] = 1;
  return a;
}

// Puts an aircraft back to the same state before each timed run, so no round inherits the flight
// of the one before. Speed and velocity must agree: 110 along z, with yaw, pitch and roll at 0.
void StartLevel(AircraftEntity* a, int index) {
  a->position[0] = 100.0f * static_cast<float>(index);
  a->position[1] = 3000;
  a->position[2] = 0;
  a->speed = 110;
  a->velocity[0] = a->velocity[1] = 0;
  a->velocity[2] = 110;
  a->yaw = a->pitch = a->roll = 0;
  a->flightState->alpha = 2;
  a->flightState->beta = 0;
  a->flightState->rollRate = a->flightState->pitchRate = a->flightState->yawRate = 0;
  ResetAttitudeQuaternion(a);
}

// Places the fleet before the clock starts, then steps each aircraft once per pass, so with a
// larger fleet successive calls work on different records. Neither steps nor the fleet size may be
// 0, as their product divides the time.
double MicrosecondsPerSubStep(std::vector<AircraftEntity*>& fleet, int steps) {
  for (size_t i = 0; i < fleet.size(); ++i) StartLevel(fleet[i], static_cast<int>(i));
  const float dt = 1.0f / 30.03003f;
  auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s)
    for (AircraftEntity* a : fleet) MotionAirborne(a, dt);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / (static_cast<double>(steps) * fleet.size());
}

}  // namespace

int main() {
  InitMemoryPools();
  // Room for 128 entities covers the 1 + 100 aircraft made below. Both pools must exist before
  // MakeAircraft draws on them.
  Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 128, 0);
  Pools::SimLiteUsage = CreateMemoryPool(0);
  FrameStep = 1.0f / 30.0f;
  Tables tables;
  std::vector<AircraftEntity*> one, hundred;
  one.push_back(MakeAircraft(tables));
  for (int i = 0; i < 100; ++i) hundred.push_back(MakeAircraft(tables));
  std::printf("airborne sub-step (microseconds per aircraft sub-step)\n");
  std::printf("round   1 aircraft   100 aircraft   100/1\n");
  bench_rounds::Rounds rounds;
  int round = 0;
  // Both sides make 30000 calls per run, 30000 steps of 1 aircraft against 300 steps of 100, so
  // their times average over equal work.
  rounds.Run(
      5, [&] { return MicrosecondsPerSubStep(one, 30000); }, [&] { return MicrosecondsPerSubStep(hundred, 300); });
  for (double a : rounds.a) {
    // The index is read before the increment and printed after it, so rounds count from 1. A last
    // column above 1 means the large fleet costs more per step.
    double b = rounds.b[static_cast<size_t>(round++)];
    std::printf("%5d %12.3f %14.3f %7.2f\n", round, a, b, b / a);
  }
  std::printf("median: 1 aircraft %.3f us, 100 aircraft %.3f us per aircraft sub-step\n",
              bench_rounds::Median(rounds.a), bench_rounds::Median(rounds.b));
  rounds.PrintRatio("1 aircraft / 100 aircraft");
  // The figures mean something only while the aircraft stayed inside the
  // envelope (outside it the step hands over and returns at once).
  const FlightState* f = one[0]->flightState;
  // Shows the lone aircraft at the end of its last run, as each run starts it afresh; 30000 / 30
  // prints 1000 s.
  std::printf("after %d s: alpha %.2f, beta %.2f, %.1f units/s, %s\n", 30000 / 30, f->alpha, f->beta, one[0]->speed,
              OutsideFlightEnvelope(f->alpha, f->beta, f->rollRate, f->pitchRate, f->yawRate) ? "departed" : "flying");
  // Entities are destroyed while the pools that hold them still exist.
  for (AircraftEntity* a : one) DestroyEntity(a, 1);
  for (AircraftEntity* a : hundred) DestroyEntity(a, 1);
  ShutdownMemoryPools();
  return 0;
}
