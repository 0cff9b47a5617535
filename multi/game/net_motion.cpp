// Motion prediction: extrapolation, the update record, the owner's send
// policy, the copy's policy and the application of received updates. The
// record layout is in net_motion.h.
#include "multi/game/net_motion.h"

#include <cmath>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/world_events.h"
#include "flight/model/flight_records.h"
#include "objects/render/articulation.h"

// In each table the first three values bound the position error per sample axis and the last three
// the error of each angle in radians. NetMotionErrorTest checks them one by one, so a single axis
// over its bound is enough.
const MotionErrorThresholds MotionThresholdsAircraftCoarse = {{5.0f, 5.0f, 5.0f, 0.01f, 0.01f, 0.01f}};
const MotionErrorThresholds MotionThresholdsAircraftFine = {{2.5f, 2.5f, 2.5f, 0.01f, 0.01f, 0.01f}};
const MotionErrorThresholds MotionThresholdsOther = {{2.0f, 2.0f, 2.0f, 0.05f, 0.05f, 0.05f}};

NetMotionPoliciesRecord NetMotionPolicies = {};

namespace {

// Slower turns count as no rotation in NetMotionExtrapolate. This also keeps the total rate it
// divides by, up to the fourth power, away from zero.
constexpr double MinimumRate = 0.0034906585;  // 0.2 degrees per second
constexpr double MinimumAcceleration = 0.1;
constexpr double Pi = 3.14159265358979323846;

// The algorithm number combines three choices, read by these tests: 2 is plain constant velocity,
// 4 adds rotation and acceleration, and 8 is the same as 4 with velocity and acceleration in body
// axes.
bool Rotating(int a) { return a == 3 || a == 4 || a == 7 || a == 8; }
bool Accelerating(int a) { return a == 4 || a == 5 || a == 8 || a == 9; }
bool BodyAxes(int a) { return a >= 6 && a <= 9; }

uint32_t LocalOwner() { return EntityIdBase() >> 24; }
bool OwnedHere(const SimEntity* e) { return (e->id >> 24) == LocalOwner(); }

AircraftEntity* Aircraft(SimEntity* e) {
  return e && e->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(e) : nullptr;
}

// World (x, y up, z) to sample axes (z, x, -y) and back.
void ToSample(const float world[3], double out[3]) {
  // World (10, 200, 30) becomes (30, 10, -200): the third sample axis points down. Positions go
  // through this before any prediction, because the rotation matrices work in sample axes.
  out[0] = world[2];
  out[1] = world[0];
  out[2] = -world[1];
}
void ToSampleF(const float world[3], float out[3]) {
  out[0] = world[2];
  out[1] = world[0];
  out[2] = -world[1];
}
template <typename T>
void ToWorld(const T sample[3], float out[3]) {
  out[0] = static_cast<float>(sample[1]);
  out[1] = static_cast<float>(-sample[2]);
  out[2] = static_cast<float>(sample[0]);
}

void PutF(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
float GetF(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Rounding can push a cosine ratio slightly past 1, where acos would return NaN and spoil the
// attitude for good.
double ClampedAcos(double x) {
  if (x >= 1.0) return 0.0;
  if (x <= -1.0) return Pi;
  return std::acos(x);
}

// Multiplies row-major 3x3 matrices: out = a * b.
void Multiply(const double a[9], const double b[9], double out[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// The angles of a world-to-body matrix.
void Angles(const double r[9], float attitude[3]) {
  // theta = -asin(R13), the argument clamped to [-1, 1].
  double theta = r[2] >= 1.0 ? -Pi / 2 : r[2] <= -1.0 ? Pi / 2 : -std::asin(r[2]);
  double c = std::cos(theta), psi, phi;
  if (c != 0.0) {
    // acos yields only 0 to Pi, so the sign comes from a sine term of the matrix: for a yaw of
    // -0.5 acos gives 0.5, and r[1], which is negative then, turns it back to -0.5.
    psi = ClampedAcos(r[0] / c);
    if (r[1] < 0) psi = -psi;
    phi = ClampedAcos(r[8] / c);
    if (r[5] < 0) phi = -phi;
  } else {
    phi = 0.0;
    psi = ClampedAcos(r[4]);
    if (r[3] > 0) psi = -psi;
  }
  attitude[0] = static_cast<float>(psi);
  attitude[1] = static_cast<float>(theta);
  attitude[2] = static_cast<float>(phi);
}

const MotionErrorThresholds& TableFor(const SimEntity* e) {
  if (e->Category() != CategoryAircraft) return MotionThresholdsOther;
  return Settings.HiFiDR >= 1 ? MotionThresholdsAircraftFine : MotionThresholdsAircraftCoarse;
}

// Aircraft in the air are predicted in body axes, so their velocity turns with them. Aircraft on
// the ground and everything else use algorithm 4, in world axes.
int AlgorithmFor(SimEntity* e) {
  AircraftEntity* a = Aircraft(e);
  return a && !a->onWheels && !a->grounded ? 8 : 4;
}

// The present of an entity as a sample: its position and angles.
void Present(const SimEntity* e, MotionSample* s) {
  // The algorithm stays 0, so this sample serves for comparison or as a base to fill in;
  // NetMotionExtrapolate refuses it as it stands.
  std::memset(s, 0, sizeof *s);
  ToSample(e->position, s->position);
  s->attitude[0] = e->yaw;
  s->attitude[1] = e->pitch;
  s->attitude[2] = e->roll;
}

void Display(NetMotionState* s) {
  ToWorld(s->current.position, s->displayedPosition);
  for (int i = 0; i < 3; ++i) s->displayedAttitude[i] = WrapAngle(s->current.attitude[i]);
}

// The world velocity a sample stands for, with the attitude given.
void WorldVelocity(const MotionSample& s, const float attitude[3], float out[3]) {
  double v[3] = {s.velocity[0], s.velocity[1], s.velocity[2]};
  // The matrix leads from world to body, so its transpose (read down the columns) brings a body
  // velocity back before the axes are swapped.
  if (BodyAxes(s.algorithm)) {
    double r[9];
    NetMotionRotation(attitude, r);
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = r[i] * v[0] + r[3 + i] * v[1] + r[6 + i] * v[2];
    ToWorld(w, out);
  } else {
    ToWorld(v, out);
  }
}

bool Finite(const uint8_t* payload) {
  // Offsets 4 to 68 hold 17 floats. The id before them and the algorithm byte at 72 are not floats
  // and are left out.
  for (int offset = 4; offset < 72; offset += 4)
    if (!std::isfinite(GetF(payload + offset))) return false;
  return true;
}

}  // namespace

void NetMotionRotation(const float attitude[3], double r[9]) {
  // The angles are yaw, pitch, roll, and the result leads from sample axes to body axes. With a
  // yaw of 90 degrees alone the first row is (0, 1, 0), so the first body axis lies along world x.
  // The inverse is the transpose, which callers use by reading columns.
  double cp = std::cos(attitude[0]), sp = std::sin(attitude[0]);
  double ct = std::cos(attitude[1]), st = std::sin(attitude[1]);
  double cf = std::cos(attitude[2]), sf = std::sin(attitude[2]);
  r[0] = ct * cp;
  r[1] = ct * sp;
  r[2] = -st;
  r[3] = sf * st * cp - cf * sp;
  r[4] = sf * st * sp + cf * cp;
  r[5] = sf * ct;
  r[6] = cf * st * cp + sf * sp;
  r[7] = cf * st * sp - sf * cp;
  r[8] = cf * ct;
}

void NetMotionBodyVector(const double r[9], const double origin[3], const double point[3], double out[3]) {
  double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
  for (int i = 0; i < 3; ++i) out[i] = r[3 * i] * d[0] + r[3 * i + 1] * d[1] + r[3 * i + 2] * d[2];
}

int NetMotionExtrapolate(MotionSample* s, double dt) {
  if (dt == 0.0) return 1;
  int algorithm = s->algorithm;
  // An algorithm outside 1 to 9 leaves the sample untouched, its time included. A zero step has
  // already returned 1 by then, whatever the algorithm.
  if (algorithm == 0 || algorithm >= 10) return 0;
  if (algorithm == 1) {
    s->time = static_cast<float>(s->time + dt);
    return 1;
  }
  const double p = s->rates[0], q = s->rates[1], r = s->rates[2];
  bool rotate = Rotating(algorithm) &&
                (std::fabs(p) >= MinimumRate || std::fabs(q) >= MinimumRate || std::fabs(r) >= MinimumRate);
  bool accelerate = Accelerating(algorithm) && (std::fabs(s->acceleration[0]) >= MinimumAcceleration ||
                                                std::fabs(s->acceleration[1]) >= MinimumAcceleration ||
                                                std::fabs(s->acceleration[2]) >= MinimumAcceleration);
  const double v[3] = {s->velocity[0], s->velocity[1], s->velocity[2]};
  const double a[3] = {s->acceleration[0], s->acceleration[1], s->acceleration[2]};
  const double w = std::sqrt(p * p + q * q + r * r);
  const double wt = w * dt;
  const double omega[3] = {p, q, r};
  // The skew-symmetric matrix of the rates (Omega x = omega cross x).
  const double skew[9] = {0, -r, q, r, 0, -p, -q, p, 0};
  if (!BodyAxes(algorithm)) {
    if (!accelerate) {
      for (int i = 0; i < 3; ++i) s->position[i] += v[i] * dt;
    } else {
      for (int i = 0; i < 3; ++i) {
        // The mean of the old and new velocity gives the exact path under constant acceleration:
        // with v 10, a 2 and dt 0.5 the new velocity is 11 and the move is 5.25. Storing the new
        // velocity lets the next frame continue from it.
        double nv = v[i] + a[i] * dt;
        s->position[i] += dt * (v[i] + nv) / 2;
        s->velocity[i] = static_cast<float>(nv);
      }
    }
  } else {
    double rot[9];
    // The matrix uses the attitude at the start of the step. The position must therefore be moved
    // before the rotation block below changes the attitude.
    NetMotionRotation(s->attitude, rot);
    double body[3];
    if (!rotate) {
      for (int i = 0; i < 3; ++i) body[i] = dt * v[i] + (accelerate ? 0.5 * dt * dt * a[i] : 0.0);
    } else {
      // Closed-form integrals of velocity and acceleration over the turn, in the body axes of the
      // step's start. With a yaw rate of 1, v (100, 0, 0) and a quarter turn, k2 and k3 are both 1
      // and the result is (100, 100, 0): a quarter circle of radius 100, where a straight step
      // would give 157 ahead.
      const double sn = std::sin(wt), cs = std::cos(wt);
      const double k1 = (wt - sn) / (w * w * w), k2 = sn / w, k3 = (1 - cs) / (w * w);
      const double j1 = (0.5 * wt * wt - cs - wt * sn + 1) / (w * w * w * w), j2 = (cs + wt * sn - 1) / (w * w),
                   j3 = (sn - wt * cs) / (w * w * w);
      for (int i = 0; i < 3; ++i) {
        double r1v = 0, r2a = 0;
        for (int j = 0; j < 3; ++j) {
          double outer = omega[i] * omega[j], identity = i == j ? 1.0 : 0.0;
          r1v += (k1 * outer + k2 * identity + k3 * skew[3 * i + j]) * v[j];
          r2a += (j1 * outer + j2 * identity + j3 * skew[3 * i + j]) * a[j];
        }
        body[i] = r1v + (accelerate ? r2a : 0.0);
      }
    }
    for (int i = 0; i < 3; ++i) s->position[i] += rot[i] * body[0] + rot[3 + i] * body[1] + rot[6 + i] * body[2];
    if (accelerate)
      for (int i = 0; i < 3; ++i) s->velocity[i] = static_cast<float>(v[i] + a[i] * dt);
  }
  if (rotate) {
    // The rates turn about body axes, so they can't simply be added to yaw, pitch and roll. The
    // step is built as a matrix, multiplied onto the old attitude from the left, and the angles
    // are read back from the product.
    const double sn = std::sin(wt), cs = std::cos(wt);
    double dr[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        dr[3 * i + j] = (1 - cs) / (w * w) * omega[i] * omega[j] + (i == j ? cs : 0.0) - sn / w * skew[3 * i + j];
    double rot[9], next[9];
    NetMotionRotation(s->attitude, rot);
    Multiply(dr, rot, next);
    Angles(next, s->attitude);
  }
  s->time = static_cast<float>(s->time + dt);
  return 1;
}

int NetMotionErrorTest(const MotionSample* actual, const MotionSample* predicted, const MotionErrorThresholds* t) {
  // An error equal to its threshold still passes. Position is tested first, so 2 means the
  // position was within bounds and an angle was not.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(actual->position[i] - predicted->position[i]) > t->values[i]) return 1;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(actual->attitude[i] - predicted->attitude[i]) > t->values[3 + i]) return 2;
  return 0;
}

void NetMotionBuildRecord(SimEntity* e, MotionUpdateRecord* out, NetMotionState* s) {
  uint8_t* p = out->bytes;
  std::memset(p, 0, sizeof out->bytes);
  std::memcpy(p, &e->id, 4);
  for (int i = 0; i < 3; ++i) PutF(p + 4 + 4 * i, e->position[i]);
  PutF(p + 40, e->yaw);
  PutF(p + 44, e->pitch);
  PutF(p + 48, e->roll);
  PutF(p + 64, GameTime + FrameStep);
  int algorithm = AlgorithmFor(e);
  AircraftEntity* a = Aircraft(e);
  // These values are in body axes, which is how NetMotionUnpackRecord reads a record with
  // algorithm 8.
  if (algorithm == 8 && a && a->flightState) {
    const FlightState* f = a->flightState;
    for (int i = 0; i < 3; ++i) {
      PutF(p + 16 + 4 * i, f->bodyVelocity[i]);
      PutF(p + 28 + 4 * i, f->aeroAccel[i]);
    }
    PutF(p + 52, f->yawRate);
    PutF(p + 56, f->pitchRate);
    PutF(p + 60, f->rollRate);
    PutF(p + 68, a->loadFactor);
  } else {
    // The estimates are in world axes and are converted on unpacking. NetMotionLocal refreshes
    // them just before it calls this, so the record carries the motion since the last send.
    for (int i = 0; i < 3; ++i) {
      PutF(p + 16 + 4 * i, s->velocityEstimate[i]);
      PutF(p + 28 + 4 * i, s->accelerationEstimate[i]);
    }
    PutF(p + 52, e->rates[0]);
    PutF(p + 56, e->rates[1]);
    PutF(p + 60, e->rates[2]);
    PutF(p + 68, algorithm == 8 && a ? a->loadFactor : 1.0f);
  }
  p[72] = static_cast<uint8_t>(algorithm);
}

void NetMotionUnpackRecord(NetMotionState* s, const MotionUpdateRecord* record) {
  const uint8_t* p = record->bytes;
  MotionSample& w = s->work;
  std::memset(&w, 0, sizeof w);
  float position[3] = {GetF(p + 4), GetF(p + 8), GetF(p + 12)};
  ToSample(position, w.position);
  float velocity[3] = {GetF(p + 16), GetF(p + 20), GetF(p + 24)};
  float acceleration[3] = {GetF(p + 28), GetF(p + 32), GetF(p + 36)};
  w.algorithm = p[72];
  // The algorithm byte decides the axes: body values are copied as they are, world values are
  // turned into sample axes like the position.
  if (w.algorithm == 8) {
    std::memcpy(w.velocity, velocity, sizeof velocity);
    std::memcpy(w.acceleration, acceleration, sizeof acceleration);
  } else {
    ToSampleF(velocity, w.velocity);
    ToSampleF(acceleration, w.acceleration);
  }
  // The record stores yaw, pitch, roll rates, while a sample holds them by body axis as roll,
  // pitch, yaw, hence the reversed offsets.
  w.rates[0] = GetF(p + 60);
  w.rates[1] = GetF(p + 56);
  w.rates[2] = GetF(p + 52);
  w.attitude[0] = GetF(p + 40);
  w.attitude[1] = GetF(p + 44);
  w.attitude[2] = GetF(p + 48);
  w.time = GetF(p + 64);
  // The owner measures the time since its last send from this, and a copy the gap since its last
  // update. Both must read the old value before they unpack.
  s->lastEventTime = GameTime;
  s->lastStamp = w.time;
}

NetMotionState* NetMotionStateReset(NetMotionState* s, SimEntity* e) {
  if (!s || !e) return s;
  s->remote = OwnedHere(e) ? 0 : 1;
  // -1 marks a clock that no update has set yet; NetMotionApplyUpdate then takes the first stamp
  // as the clock.
  s->remoteClock = -1.0f;
  s->windowCount = 0;
  s->minimumLag = 10000.0f;
  MotionSample& w = s->work;
  Present(e, &w);
  w.time = GameTime;
  for (int i = 0; i < 3; ++i) s->lastSentPosition[i] = s->displayedPosition[i] = e->position[i];
  s->pending = 0;
  if (AircraftEntity* a = Aircraft(e)) {
    w.algorithm = 8;
    a->groundCacheValid = 0;
    if (!s->remote && a->flightState) {
      const FlightState* f = a->flightState;
      for (int i = 0; i < 3; ++i) {
        w.velocity[i] = f->bodyVelocity[i];
        w.acceleration[i] = f->aeroAccel[i];
      }
      w.rates[0] = f->rollRate;
      w.rates[1] = f->pitchRate;
      w.rates[2] = f->yawRate;
    } else if (s->remote) {
      w.velocity[0] = e->velocity[2];
    }
  } else {
    w.algorithm = 4;
    ToSampleF(e->velocity, w.velocity);
  }
  s->current = w;
  s->lastStamp = 0.0f;
  s->lastEventTime = GameTime;
  return s;
}

NetMotionState* NetMotionStateInit(NetMotionState* s, SimEntity* e) {
  if (!s) return nullptr;
  NetMotionStateReset(s, e);
  // Set here and not in the reset, so a later NetMotionStateReset keeps both the owner and the
  // guns that are being held.
  s->owner = e;
  s->gunBits = 0;
  return s;
}

NetMotionState* NetMotionStateCreate(SimEntity* e) {
  if (!Pools::SimNoFree) return nullptr;
  auto* s = static_cast<NetMotionState*>(AllocBlock(Pools::SimNoFree, sizeof(NetMotionState), POOL_ZERO_INIT));
  return NetMotionStateInit(s, e);
}

int NetMotionUpdate(NetMotionState* s, SimEntity* e) {
  if (!s || !e) return 0;
  // The choice follows the id's owner byte at each call. Without an installed policy nothing moves
  // and the result is 0.
  auto policy = OwnedHere(e) ? NetMotionPolicies.local : NetMotionPolicies.remote;
  return policy ? policy(e, s) : 0;
}

int NetMotionLocal(SimEntity* e, NetMotionState* s) {
  if (!s || !e) return 0;
  float elapsed = GameTime - s->lastEventTime;
  MotionSample actual;
  Present(e, &actual);
  // The owner runs the prediction the copies run and compares it with the real position. While the
  // two agree within the thresholds, a copy needs no new record.
  NetMotionExtrapolate(&s->current, FrameStep);
  Display(s);
  int algorithm = AlgorithmFor(e);
  bool changed = algorithm != s->current.algorithm;
  bool offTrack = NetMotionErrorTest(&actual, &s->current, &TableFor(e)) != 0;
  bool send;
  // Aircraft also send at a fixed longest interval, even when the prediction holds: 1 second at
  // HiFiDR 0, half a second at 1. Other entities send only on an error or a change of algorithm,
  // so a parked vehicle stays silent. The shorter times limit how often errors may send: a vehicle
  // found off track after 0.1 seconds waits until 0.25 have passed.
  if (e->Category() != CategoryAircraft)
    send = elapsed > 0.25f && (changed || offTrack);
  else if (Settings.HiFiDR <= 0)
    send = elapsed >= 1.0f || (elapsed > 0.25f && (changed || offTrack));
  else if (Settings.HiFiDR == 1)
    send = elapsed >= 0.5f || (elapsed > 0.2f && (changed || offTrack));
  else
    send = elapsed > 0.1f || (elapsed > 0.2f && (changed || offTrack));
  if (!send) return 1;
  // Differences over the time since the last send: 12 units in 0.5 seconds give a velocity of 24,
  // and with 20 before it an acceleration of 8. Each previous value is replaced only after it has
  // been used.
  for (int i = 0; i < 3; ++i) {
    s->velocityEstimate[i] = elapsed > 0 ? (e->position[i] - s->lastSentPosition[i]) / elapsed : 0.0f;
    s->lastSentPosition[i] = e->position[i];
    s->accelerationEstimate[i] =
        elapsed > 0 ? (s->velocityEstimate[i] - s->previousVelocityEstimate[i]) / elapsed : 0.0f;
    s->previousVelocityEstimate[i] = s->velocityEstimate[i];
  }
  MotionUpdateRecord record;
  NetMotionBuildRecord(e, &record, s);
  // The owner reads back its own record, so its prediction restarts from the very values the peers
  // receive. This also restarts the send interval.
  NetMotionUnpackRecord(s, &record);
  s->current = s->work;
  PostWorldEvent(MotionUpdateRecordSize, EventMotionUpdate, record.bytes, WorldEventPeers);
  return 2;
}

int NetMotionRemote(SimEntity* e, NetMotionState* s) {
  if (!s || !e) return 0;
  NetMotionExtrapolate(&s->current, FrameStep);
  // The copy's running estimate of the owner's clock. NetMotionApplyUpdate compares it with the
  // stamps and corrects it.
  s->remoteClock += FrameStep;
  Display(s);
  for (int i = 0; i < 3; ++i) e->position[i] = s->displayedPosition[i];
  float ground = EntityTerrainHeight(e->position, nullptr, e->id);
  // Only the entity is lifted to the ground; the sample keeps its own height, so the prediction
  // goes on undisturbed.
  if (ground > e->position[1]) e->position[1] = ground;
  e->yaw = s->displayedAttitude[0];
  e->pitch = s->displayedAttitude[1];
  e->roll = s->displayedAttitude[2];
  for (float& r : e->rates) r = 0.0f;
  Armament* armament = nullptr;
  const float attitude[3] = {e->yaw, e->pitch, e->roll};
  if (AircraftEntity* a = Aircraft(e)) {
    WorldVelocity(s->current, attitude, e->velocity);
    UpdateLandingGear(e);
    armament = a->armament;
  } else if (e->Category() == CategoryVehicle) {
    WorldVelocity(s->current, attitude, e->velocity);
    armament = static_cast<VehicleEntity*>(e)->armament;
  }
  if (armament) {
    // Each bit of gunBits is one gun: 5 triggers guns 0 and 2 and stops the other 30. This is
    // repeated every frame, and FireGuns must follow it to act on the current triggers.
    for (int32_t gun = 0; gun < 32; ++gun) {
      if (s->gunBits & (1u << gun))
        armament->TriggerGun(gun);
      else
        armament->StopGun(gun);
    }
    armament->FireGuns();
  }
  return 1;
}

void NetMotionBlendPosition(const MotionSample* previous, MotionSample* s, float interval) {
  // Algorithm 1 does not move, so a correcting velocity would have no effect. It becomes 2,
  // starting from zero velocity.
  if (s->algorithm == 1) {
    s->algorithm = 2;
    for (float& v : s->velocity) v = 0.0f;
  }
  double d[3];
  for (int i = 0; i < 3; ++i) {
    // The sample goes back to the shown position, and the offset becomes extra velocity that makes
    // it up over one interval: 10 units off with an interval of 0.5 adds 20 per second, so the
    // copy glides instead of jumping.
    d[i] = (s->position[i] - previous->position[i]) / interval;
    s->position[i] = previous->position[i];
  }
  if (s->algorithm >= 1 && s->algorithm <= 5) {
    for (int i = 0; i < 3; ++i) s->velocity[i] = static_cast<float>(s->velocity[i] + d[i]);
  } else {
    double r[9], body[3];
    const double origin[3] = {0, 0, 0};
    // The offset is in sample axes and must be turned into body axes to be added to a body
    // velocity. The attitude used is the received one, so this has to run before
    // NetMotionBlendAttitude puts the shown one back.
    NetMotionRotation(s->attitude, r);
    NetMotionBodyVector(r, origin, d, body);
    for (int i = 0; i < 3; ++i) s->velocity[i] = static_cast<float>(s->velocity[i] + body[i]);
  }
}

void NetMotionBlendAttitude(const MotionSample* previous, MotionSample* s, float interval) {
  if (s->attitude[0] == previous->attitude[0] && s->attitude[1] == previous->attitude[1] &&
      s->attitude[2] == previous->attitude[2])
    return;
  // Algorithms that ignore the rates change to the one that differs only by rotating (2 to 3, 5 to
  // 4, 6 to 7, 9 to 8). Their rates were unused until now and are zeroed so that only the
  // correction counts.
  switch (s->algorithm) {
    case 1:
      for (float& v : s->velocity) v = 0.0f;
      [[fallthrough]];
    case 2:
      for (float& r : s->rates) r = 0.0f;
      s->algorithm = 3;
      break;
    case 5:
      for (float& r : s->rates) r = 0.0f;
      s->algorithm = 4;
      break;
    case 6:
      for (float& r : s->rates) r = 0.0f;
      s->algorithm = 7;
      break;
    case 9:
      for (float& r : s->rates) r = 0.0f;
      s->algorithm = 8;
      break;
    default: break;
  }
  double dpsi = (s->attitude[0] - previous->attitude[0]) / interval;
  double dtheta = (s->attitude[1] - previous->attitude[1]) / interval;
  double dphi = (s->attitude[2] - previous->attitude[2]) / interval;
  for (int i = 0; i < 3; ++i) s->attitude[i] = previous->attitude[i];
  double theta = previous->attitude[1], phi = previous->attitude[2];
  // Turns the changes of yaw, pitch and roll into rates about the body axes. In level flight each
  // goes to its own axis; rolled by 90 degrees, a change of heading becomes pitch rate instead.
  s->rates[0] = static_cast<float>(s->rates[0] + dphi - std::sin(theta) * dpsi);
  s->rates[1] = static_cast<float>(s->rates[1] + std::cos(phi) * dtheta + std::sin(phi) * std::cos(theta) * dpsi);
  s->rates[2] = static_cast<float>(s->rates[2] + std::cos(phi) * std::cos(theta) * dpsi - std::sin(phi) * dtheta);
}

void NetMotionApplyUpdate(NetMotionState* s, const MotionUpdateRecord* record, int32_t category) {
  if (!s || !record) return;
  float gap = GameTime - s->lastEventTime;
  // A second update in the same frame is dropped, since the blend divides by this gap.
  if (gap < 0.00001f) return;
  NetMotionUnpackRecord(s, record);
  float lag = s->remoteClock - s->lastStamp;
  // A stamp ahead of the clock means the clock runs late: it jumps to the stamp, and the measuring
  // of the lag starts over.
  if (s->remoteClock == -1.0f || lag < 0) {
    s->windowCount = 0;
    s->remoteClock = s->lastStamp;
    s->minimumLag = 10000.0f;
  }
  // Five updates collect the smallest lag, and the sixth takes it off the clock if it exceeds 0.1.
  // Lags of 0.3, 0.25, 0.4, 0.28 and 0.35 set the clock back by 0.25. The smallest is used because
  // it belongs to the update that was delayed least.
  if (s->windowCount < 5) {
    if (lag < s->minimumLag) s->minimumLag = lag;
    ++s->windowCount;
  } else {
    if (s->minimumLag > 0.1f) s->remoteClock -= s->minimumLag;
    s->windowCount = 0;
    s->minimumLag = 10000.0f;
  }
  // The record describes a moment already past on the estimated clock. With the clock at 50.3 and
  // a stamp of 50.1, the sample is carried forward 0.2 seconds before it is compared with what is
  // shown.
  float ahead = s->remoteClock - s->work.time;
  if (ahead > 0) NetMotionExtrapolate(&s->work, ahead);
  // Large errors are not smoothed: 50 units on an axis, an angle difference or a rate of Pi, or a
  // lag of a second make the copy jump to the new sample. Angles are compared unwrapped, so a step
  // from 3.1 to -3.1 counts as 6.2 and jumps too.
  bool blend = lag < 1.0f && gap > 0;
  for (int i = 0; i < 3 && blend; ++i) {
    if (std::fabs(s->work.position[i] - s->current.position[i]) >= 50.0) blend = false;
    if (std::fabs(s->work.attitude[i] - s->current.attitude[i]) >= Pi) blend = false;
    if (std::fabs(s->work.rates[i]) >= Pi) blend = false;
  }
  if (blend) {
    MotionSample previous = s->current;
    NetMotionBlendPosition(&previous, &s->work, gap);
    NetMotionBlendAttitude(&previous, &s->work, gap);
  }
  s->current = s->work;
  if (category == CategoryAircraft) {
    if (AircraftEntity* a = Aircraft(s->owner)) {
      a->loadFactor = GetF(record->bytes + 68);
      a->groundCacheValid = 0;
    }
  }
}

int NetMotionReceive(NetMotionState* s, const uint8_t* payload, int32_t length, int origin) {
  if (!s || !payload || length != MotionUpdateRecordSize || !s->remote) return 0;
  uint32_t id;
  std::memcpy(&id, payload, 4);
  // The id's owner byte must match the sending machine, so a peer can move only its own entities.
  // A NaN or infinity is refused here because every later prediction step would carry it on.
  if (origin < 0 || (id >> 24) != static_cast<uint32_t>(origin) || !Finite(payload)) return 0;
  if (s->owner && s->owner->id != id) return 0;
  // There is room for one record: a newer one arriving before NetMotionApplyPending runs replaces
  // the older.
  std::memcpy(s->pendingRecord.bytes, payload, MotionUpdateRecordSize);
  s->pending = 1;
  return 1;
}

int NetMotionApplyPending(NetMotionState* s, int32_t category) {
  if (!s || !s->pending) return 0;
  // The result is 1 once a record was waiting, even if NetMotionApplyUpdate drops it for coming
  // too soon after the last.
  s->pending = 0;
  NetMotionApplyUpdate(s, &s->pendingRecord, category);
  return 1;
}

void NetMotionInstallPolicies() {
  // Must run before the first NetMotionUpdate that is meant to move or send anything.
  NetMotionPolicies.local = NetMotionLocal;
  NetMotionPolicies.remote = NetMotionRemote;
}
