/*
 * Decides what an aircraft touching the ground does next, and works out the shock of hitting the
 * ground or a bridge. UpdateGroundContact tests the airframe and wheel points, then hands the
 * aircraft to the wheel model, to the slide model or to a loop of impacts: find the moment of
 * contact, apply the impulse, test again. The impulse changes velocity and body rates and turns
 * impact energy into a damage amount, which is posted as hits and may set off an explosion or
 * shake stores loose. Bridges use a box test that posts hits without an impulse.
 */
#include "flight/ground/ground_contact.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/bridges.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/callback_object.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/ground_services.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_model.h"
#include "flight/model/flight_records.h"

namespace {

constexpr float Pi = 3.1415925f;
constexpr float HalfPi = 1.570796f;

Vector3 Scaled(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// The motion word of an aircraft that says its crash explosion went off.
constexpr int CrashExplodedWord = 0;

// The contact direction: the ground normal, leaning along the track at speed.
Vector3 ContactDirection(const float* normal, const Vector3& along, float speed, float passes) {
  Vector3 n{normal[0], normal[1], normal[2]};
  // The normal counts in full only from speed 93.5, the lean from speed 11 and not at all below 1.
  // At speed 55 on level ground in the first pass, 0.65 up meets 0.1 along, about 9 degrees of
  // lean; later passes lean less.
  const float ns = 0.15f + speed / 110.0f;
  if (ns < 1) n = Scaled(n, ns);
  Vector3 b = along;
  const float bs = 0.1f * speed - 0.1f;
  if (bs < 1) b = Scaled(b, std::max(0.0f, bs));
  b = Scaled(b, 1.0f / passes);
  Vector3 d{n.x + b.x, n.y + b.y, n.z + b.z};
  const float l = VectorLength(d);
  return l > 0 ? Scaled(d, 1.0f / l) : Vector3{0, 1, 0};
}

void PostHit(uint32_t source, SimEntity* target, int zone, int kind, float amount, float extra, float bearing) {
  // The extra value travels as the first impulse word.
  HitRecord h{static_cast<int32_t>(source), static_cast<int32_t>(target->id), zone, kind, amount, {0, extra, 0},
              bearing};
  uint8_t payload[36];
  HitRecordToPayload(h, payload);
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

// Predicts whether a hit carries the damage over a stage, counting four times the amount. From 60
// towards 75, an amount of 4 gives 76 and crosses, while 3 gives 72 and does not. Damage already
// at the limit does not cross again.
bool Crosses(float value, float limit, float amount) { return value < limit && value + 4 * amount >= limit; }

}  // namespace

// One disc at the front end of the fuselage stands for the propeller whatever the engine count, so
// the engine index stays 0. Four rim points go through the same ground-plane test as in
// ComputeContactPoints, and the first one below settles it.
int CheckPropellerStrike(SimEntity* e, const Attitude& g, float h, int* engineIndex) {
  AircraftEntity* a = AsAircraftEntity(e);
  *engineIndex = 0;
  if (!a || !a->aeroModel || a->engineKind == 2) return 0;
  const float* r = AircraftShapeRowOf(a->Subtype());
  const Vector3 c{r[7], r[8], r[9] + r[12]};
  const float rho = ObjectScale * a->aeroModel->propDiameter * 0.12957318f;
  const Vector3 rim[4] = {{c.x + rho, c.y, c.z}, {c.x - rho, c.y, c.z}, {c.x, c.y + rho, c.z}, {c.x, c.y - rho, c.z}};
  const Attitude att = AttitudeOf(a);
  for (const Vector3& p : rim) {
    Vector3 w, gp;
    RotateOutOfFrame(att, p, &w);
    w.y += h;
    RotateIntoFrame(g, w, &gp);
    if (gp.y < 0) return 1;
  }
  return 0;
}

// The model point picks the zone: more than 2 to the side is a wing, otherwise more than 2 ahead
// or behind is the front or aft fuselage. Returns 1 when a damage stage is about to be crossed,
// which ApplyGroundImpulse uses to weaken its push.
int ApplyGroundImpactDamage(SimEntity* e, const Vector3& p, float amount) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a) return 0;
  const float* d = a->componentDamage;
  const bool p38 = a->Subtype() == SubtypeP38;
  struct Event {
    int zone;
    float bearing;
  } events[3];
  int count = 0;
  bool crossed = false;
  auto limit = [&](int value, float t) { crossed |= Crosses(d[value], t, amount); };
  if (std::fabs(p.x) > 2) {
    const bool left = p.x <= 0;
    const int wing = left ? DamageLeftWing : DamageRightWing;
    const float side = left ? 1.0f : -1.0f;
    // A point at x = -5 with left wing damage 60 and amount 4 posts zone 2 with bearing +HalfPi
    // and crosses 75. From 75 on, zone 1 takes the hit and the next stage is 95.
    if (d[wing] < 75) {
      events[count++] = {left ? 2 : 4, side * HalfPi};
      limit(wing, 75);
    } else {
      events[count++] = {left ? 1 : 3, side * HalfPi / 2};
      limit(wing, 95);
      if (p38) {
        events[count++] = {left ? 5 : 7, side * HalfPi / 2};
        limit(left ? 6 : 7, 120);
        limit(left ? 4 : 5, 95);
      }
    }
  } else if (p.z > 2) {
    if (p38) {
      events[count++] = {7, 0};
      events[count++] = {5, 0};
      limit(6, 120);
      limit(7, 120);
    } else {
      events[count++] = {5, 0};
      limit(DamageFrontFuselage, 120);
    }
  } else if (p.z < -2) {
    if (p38) {
      events[count++] = {8, Pi};
      events[count++] = {6, Pi};
      limit(8, 120);
      limit(9, 120);
    } else {
      events[count++] = {6, Pi};
      limit(DamageAftFuselage, 120);
    }
  } else {
    // A contact under the centre: the belly, counted to the front fuselage.
    events[count++] = {5, 0};
    limit(DamageFrontFuselage, 120);
  }
  const Armament* arm = a->armament;
  const bool bombs = arm && GroundHooks.hasBombs && GroundHooks.hasBombs(a->armament);
  const bool rockets = arm && GroundHooks.hasRockets && GroundHooks.hasRockets(a->armament);
  if (amount > 6) {
    const float size = std::min(300.0f, 5 * amount + 30);
    if (amount > 20 && !a->motionWords[CrashExplodedWord]) {
      // The crash explosion, once per aircraft.
      a->motionWords[CrashExplodedWord] = 1;
      float strength = std::min(450.0f, 4 * amount);
      // Applied after the cap, so bombs can raise the strength to 1260; amount 50 gives 200
      // without them and 560 with them.
      if (bombs) strength *= 2.8f;
      if (WorldEventHooks.spawnImpactEffect) WorldEventHooks.spawnImpactEffect(a->position, a->velocity, size, 6);
      PostExplosion(a, 0x5000, strength);
    }
    if (RandomOneToN(3) == 2 && WorldEventHooks.spawnImpactEffect)
      WorldEventHooks.spawnImpactEffect(a->position, a->velocity, size, 2);
  }
  for (int i = 0; i < count; ++i) PostHit(0xFFFFFFFFu, a, events[i].zone, 4, amount, 0, events[i].bearing);
  // Stores shaken loose.
  const int32_t s = a->Subtype();
  const bool bomber = s == SubtypeB24 || s == SubtypeB17 || s == SubtypeAR234 || s == SubtypeHE111 ||
                      s == SubtypeJU88 || s == SubtypeB26;
  if (!bomber && !PlayerInvulnerable(a) && (bombs || rockets) && a->armament) {
    for (StoreNode* st = a->armament->stores; st; st = st->next) {
      const int k = st->kind;
      const bool fixed = k == 1 || k == 2 || k == 6 || k == 7 || (k >= 36 && k <= 39) || k == 56;
      if (fixed || st->storeType == 0x5008 || st->count <= 0) continue;
      // The draw has to fall below the amount, so harder impacts shake loose more. The loop only
      // sets marks; releaseStores is called once, after all of them are set.
      if (!(RandomFloat(25) < amount)) continue;
      st->releaseMark = amount > RandomFloat(70) ? 5 : 6;
    }
    if (GroundHooks.releaseStores) GroundHooks.releaseStores(a, a->armament);
  }
  return crossed ? 1 : 0;
}

// rw is the contact point's offset in world axes, rm the same point in model axes, dt the time to
// the impact and s the damage scale, where 0 means no damage.
void ApplyGroundImpulse(SimEntity* e, const Vector3& rw, const Vector3& rm, const Vector3& D, float dt, float s) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->aeroModel || !a->flightState) return;
  const AeroModel* m = a->aeroModel;
  FlightState* f = a->flightState;
  const float M = 14.6f * m->mass;
  const float Ixx = m->ixx, Iyy = m->iyy, Izz = m->izz;
  const Vector3 r = Scaled(rw, 1.0f / ObjectScale), n = D;
  float* v = a->velocity;
  const float vlen = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Linear part, world axes.
  const float kx = r.z * n.y - r.y * n.z, ky = r.z * n.x - r.x * n.z, kz = r.y * n.x - r.x * n.y;
  // Each term cancels the approach speed within one plane. The lever arm in the divisor shrinks
  // it, as an off-centre contact spends part of the impulse on turning; with no arm it is mass
  // times approach speed.
  const float Jx = -(n.y * v[1] + n.z * v[2]) / (kx * kx / Ixx + 1 / M);
  const float Jy = -(n.x * v[0] + n.z * v[2]) / (ky * ky / Iyy + 1 / M);
  const float Jz = -(n.x * v[0] + n.y * v[1]) / (kz * kz / Izz + 1 / M);
  // Jx and Jz both hold the vertical share, so the heading weighs them. At yaw 0, falling at 5
  // onto level ground with no arm, only Jz counts and dv.y is 5, just enough to stop the fall.
  Vector3 dv{(Jz + Jy) * n.x / M, (std::fabs(std::cos(a->yaw)) * Jz + std::fabs(std::sin(a->yaw)) * Jx) * n.y / M,
             (Jy + Jx) * n.z / M};
  int hit = 0;
  // A velocity change up to about 3.9 does no damage, since 7.5 * M is half of M times 15. With M
  // = 5000 a change of 5 leaves 25000; its root, 158, with vn 0.1 and s 1 makes an amount near 1.
  const float E = 0.5f * M * (dv.x * dv.x + dv.y * dv.y + dv.z * dv.z) - 7.5f * M;
  if (s != 0 && E > 0) {
    const float vn = vlen > 0 ? std::fabs(v[0] * n.x + v[1] * n.y + v[2] * n.z) / vlen : 0;
    hit = ApplyGroundImpactDamage(a, rm, std::sqrt(E) * (vn + 0.9f) * s * 0.00625f);
  }
  // When a stage is crossed or the energy is above the threshold, only a third of the velocity
  // change is applied, so the aircraft keeps more of its motion.
  const float k = hit || E > 45 ? 0.33f : 1.0f;
  // Pitch within about 4 degrees. The halving comes after E is taken, so it does not lessen the
  // damage.
  const bool level = std::fabs(std::sin(a->pitch)) < 0.06981f;
  if (level) dv.y *= 0.5f;
  // Body velocity before the impulse.
  Vector3 u;
  // Has to come before v changes: the angular part needs the approach velocity.
  RotateIntoFrame(AttitudeOf(a), {v[0], v[1], v[2]}, &u);
  v[0] += k * dv.x;
  v[1] += k * dv.y;
  v[2] += k * dv.z;
  const float p = f->rollRate, q = f->pitchRate, rr = f->yawRate;
  // Turns the aircraft to its attitude at the impact with the rates it still has; p, q and rr keep
  // them for the angular part.
  RotateAttitude(a, p * dt, q * dt, rr * dt);
  // Angular part, model axes.
  const Vector3 qm = Scaled(rm, 1.0f / ObjectScale);
  Vector3 nb;
  RotateIntoFrame(AttitudeOf(a), n, &nb);
  const float e2 = std::fabs(qm.x) > 4 ? 0.25f : 0.55f;
  const float ax = qm.z * nb.y - qm.y * nb.z;
  const float jx = (nb.y * nb.y + nb.z * nb.z) * -(q * ax + u.y * nb.y + u.z * nb.z) * (1 + e2) / (ax * ax / Ixx + 1 / M);
  float dq = jx * ax / Ixx;
  const float ay = qm.z * nb.x - qm.x * nb.z;
  const float jy = (nb.x * nb.x + nb.z * nb.z) * -(rr * ay + u.x * nb.x + u.z * nb.z) * (1 + e2) / (ay * ay / Iyy + 1 / M);
  const float dr = jy * ay / Iyy;
  const float az = qm.y * nb.x - qm.x * nb.y;
  const float jz = (nb.x * nb.x + nb.y * nb.y) * -(p * az + u.x * nb.x + u.y * nb.y) * (1 + e2) / (az * az / Izz + 1 / M);
  const float dp = jz * az / Izz;
  SetEulerRatesFromBody(a);
  // Only the roll and yaw changes count towards this second damage; pitch is left out.
  const float Er = 0.5f * (dp * dp * Izz + dr * dr * Iyy) - 7.5f * M;
  if (s != 0 && Er > 0) hit |= ApplyGroundImpactDamage(a, rm, std::sqrt(Er) * s * 0.00625f);
  // A crossed stage lets hardly any of the turn through. Below speed 67 the gain also falls in
  // proportion: 33.5 halves 0.25 to 0.125.
  float gain = hit ? 1.0f / 60.0f : 0.25f;
  if (vlen < 67) gain *= vlen / 67;
  if (level) dq *= 1 - 0.66f * std::fabs(std::cos(a->roll));
  // A power of dt, so the damping does not depend on how the time is split into passes: 0.5 keeps
  // 0.866 of the rates.
  const float damp = std::pow(0.75f, dt);
  f->rollRate = (p + gain * dp) * damp;
  f->pitchRate = (q + gain * dq) * damp;
  f->yawRate = (rr + gain * dr) * damp;
  for (int i = 0; i < 3; ++i) a->position[i] += v[i] * dt;
  const float V = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // UpdateGroundContact reads the speed on its next pass, so it has to match the new velocity.
  a->speed = V;
  Vector3 ub;
  RotateIntoFrame(AttitudeOf(a), {v[0], v[1], v[2]}, &ub);
  f->alpha = std::atan2(-ub.y, ub.z) * 57.3f;
  f->beta = V > 0.001f ? std::asin(std::clamp(ub.x / V, -1.0f, 1.0f)) * 57.3f : 0;
}

int UpdateGroundContact(SimEntity* e) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState) return 0;
  FlightState* f = a->flightState;
  if (std::fabs(a->speed) < 0.01f && std::fabs(f->rollRate) < 0.01f && std::fabs(f->pitchRate) < 0.01f &&
      std::fabs(f->yawRate) < 0.01f) {
    for (float& v : a->velocity) v = 0;
    f->rollRate = f->pitchRate = f->yawRate = 0;
    return 0;
  }
  if (a->position[1] > 1600.0f) return 0;
  const float* row = AircraftShapeRowOf(a->Subtype());
  float normal[3];
  float h = a->position[1] - EntityTerrainHeight(a->position, normal, a->id);
  if (h > row[ShapeRadius]) return 0;
  Vector3 along;
  Attitude g;
  ComputeGroundFrame(a, normal, &along, &g, 0.1f);
  Vector3 D = ContactDirection(normal, along, a->speed, 1);
  int engine = 0;
  if (CheckPropellerStrike(a, g, h, &engine) && a->aeroModel) {
    const float amount = std::min(100.0f, 0.5f * a->speed + a->aeroModel->propDiameter * 0.30487806f *
                                                                 a->engines[engine].rpm * FrameStep * 0.5233334f);
    DamageAircraft(a, 10 + engine, amount);
  }
  ContactPoints pts;
  int w = 0;
  int n = ComputeContactPoints(a, g, &pts, h, &w);
  // Wheels alone do not set it off, as n counts airframe points only.
  if (a->Subtype() == SubtypeV1 && n > 0) {
    PostV1Explosion(a);
    return 0;
  }
  float t = FrameStep;
  int pass = 1;
  // Each pass takes energy out; the bound keeps a pathological case from
  // spinning (it then slides).
  for (int guard = 0; guard < 32; ++guard) {
    if (n == 0 && w == 0) return 0;
    // On a tail-wheel type the lower tail point may touch along with the wheels and the aircraft
    // still counts as standing. Other airframe contacts go on to an impact or the slide.
    if (w > 0 && (n == 0 || (n == 1 && pts.flags[6] && IsTailWheelType(a)))) {
      for (int i = 0; i < 3; ++i) WheelContactKinds[i] = pts.flags[8 + i];
      a->motionModel = MotionOnWheels;
      return 0;
    }
    if (a->speed < 7.5f) break;
    a->motionModel = GroundHooks.motionAirborne;
    Vector3 worldOffset{0, 0, 0}, modelPoint{0, 0, 0};
    t = FindContactTime(a, t, &modelPoint, &worldOffset);
    ++pass;
    if (t < -0.1f) {
      // No moment of impact: the wreck lies still.
      a->motionModel = nullptr;
      // With both counts cleared the next turn of the loop returns at its first test, so the empty
      // motion model stays and the slide below is not set.
      n = w = 0;
      continue;
    }
    ApplyGroundImpulse(a, worldOffset, modelPoint, D, t, 1.0f);
    if (GroundHooks.spawnGroundDust) {
      const float at[3] = {a->position[0] + worldOffset.x, a->position[1] + worldOffset.y,
                           a->position[2] + worldOffset.z};
      GroundHooks.spawnGroundDust(at);
    }
    // The impulse has moved the aircraft, so height, ground frame and points are all renewed
    // before the next test.
    h = a->position[1] - EntityTerrainHeight(a->position, normal, a->id);
    if (h > row[ShapeRadius]) return 0;
    ComputeGroundFrame(a, normal, &along, &g, 0.1f);
    n = ComputeContactPoints(a, g, &pts, h, &w);
    D = ContactDirection(normal, along, a->speed, static_cast<float>(pass));
  }
  a->motionModel = MotionGroundSlide;
  return 0;
}

void CheckBridgeCollisions(SimEntity* e) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->motionModel) return;
  const float ground = EntityTerrainHeight(a->position, nullptr, a->id);
  if (a->position[1] > ground + 75.0f) return;
  const int tx = StructureTile(a->position[0]), tz = StructureTile(a->position[2]);
  const int row = FindAircraftShapeIndex(a->Subtype());
  for (SimEntity* s = FirstStructure(); s; s = NextStructure()) {
    const int32_t sub = s->Subtype();
    if (sub != 0x2000 && sub != 0x2002 && sub != 0x2004) continue;
    // Only structures standing in the aircraft's own tile go on to the box test.
    if (StructureTile(s->position[0]) != tx || StructureTile(s->position[2]) != tz) continue;
    CollideWithBridge(a, s, row, ground);
  }
}

void CollideWithBridge(SimEntity* e, SimEntity* bridgeEntity, int rowIndex, float groundHeight) {
  AircraftEntity* a = AsAircraftEntity(e);
  auto* bridge = dynamic_cast<StructureEntity*>(bridgeEntity);
  if (!a || !bridge || !a->aeroModel) return;
  const float* r = AircraftShapeRow(rowIndex);
  const float radius = r[ShapeRadius];
  const float sc = bridge->scale;
  const float Lb = bridge->extents[0] * sc, Hb = bridge->extents[1] * sc, Wb = bridge->extents[2] * sc;
  const float R = std::max({0.0f, Lb, Wb});
  if (a->position[1] - radius > groundHeight + bridge->extents[1]) return;
  for (int k : {0, 2}) {
    // The space left between the two along one axis; the bridge is skipped when the aircraft
    // cannot close it this frame. Distance 60, radius 10 and R 30 leave 20, against a travel of
    // 100 * 0.05 = 5.
    const float gap = std::fabs(a->position[k] - bridge->position[k]) - radius - R;
    if (gap > 0 && gap > std::fabs(a->velocity[k]) * FrameStep) return;
  }
  Vector3 model[ContactPointCount];
  AirframePoints(a, r, model);
  int count = 8;
  if (a->gearLever == 1) {
    GetWheelContactPoints(a, model + 8, nullptr);
    count = ContactPointCount;
  }
  const Attitude att = AttitudeOf(a);
  const Attitude frame{-bridge->yaw, bridge->pitch, bridge->roll};
  const float V = a->speed;
  const AeroModel* m = a->aeroModel;
  bool noseTouched = false;
  for (int i = 0; i < count; ++i) {
    if (i >= 8 && WheelGone(a, i - 8)) continue;
    if ((i == 0 || i == 1) && a->componentDamage[DamageRightWing] >= 95) continue;
    if ((i == 2 || i == 3) && a->componentDamage[DamageLeftWing] >= 95) continue;
    Vector3 w, b;
    RotateOutOfFrame(att, model[i], &w);
    const Vector3 rel{a->position[0] + w.x - bridge->position[0], a->position[1] + w.y - bridge->position[1],
                      a->position[2] + w.z - bridge->position[2]};
    RotateIntoFrame(frame, rel, &b);
    // The box has a top but no floor: a point under the bridge within its length and width counts
    // as inside.
    if (!(std::fabs(b.x) < Lb && std::fabs(b.z) < Wb && b.y < Hb)) continue;
    float d = std::max(1.0f, R - (b.x * b.x + b.z * b.z));
    const float A = V * FrameStep * 20;
    // This is all that a wheel point can bring about; only airframe points post hits below.
    if (V < 1) a->motionModel = nullptr;
    if (i < 4) {
      const bool left = i >= 2;
      int zone = left ? 2 : 4;
      float bearing = left ? HalfPi : -HalfPi;
      // With radius 10, d = 4 stays in zone 2 or 4 with weight 0.85, while d = 5 goes to zone 1 or
      // 3 with weight 0.75. The cap at the radius keeps the weight from falling under 0.25.
      if (d >= 0.5f * radius) {
        zone = left ? 1 : 3;
        bearing *= 0.5f;
      }
      d = std::min(d, radius);
      if (left) d = -d;
      const float w2 = 1.25f - std::fabs(d / radius);
      const float extra = (d / ObjectScale) * w2 * FrameStep * V * 36000.0f / m->iyy;
      PostHit(bridge->id, a, zone, 6, A * w2, extra, bearing);
    } else if (i < 8) {
      const bool nose = i < 6;
      d = std::min(d, radius);
      if (!nose) d = -d;
      const float amount = A * (1.25f - std::fabs(d / radius));
      const float extra = amount * FrameStep * 0.9f * std::cos(a->roll) * std::sin(a->pitch) / m->ixx;
      PostHit(bridge->id, a, nose ? 5 : 6, 8, amount, extra, nose ? 0 : Pi);
      noseTouched |= nose;
    }
  }
  // Posted after the loop, so two touching nose points still cost the single engine one hit.
  if (noseTouched && a->engineCount == 1) PostHit(0xFFFFFFFFu, a, 10, 4, 100, 0, 0);
}

// Has to run before UpdateGroundContact, which takes a motion model from
// GroundHooks.motionAirborne.
void InstallGroundServices() {
  SetAircraftShapeRowSource(AircraftShapeRowOf);
  WorldEventHooks.scaleEntityVelocity = ScaleEntityVelocity;
  FlightModelHooks.motionBallistic = MotionBallistic;
  GroundHooks.motionAirborne = MotionAirborne;
}
