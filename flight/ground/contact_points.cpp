// The contact points of an aircraft and the helpers the ground models share:
// the airframe and wheel points of a shape row tested against the ground
// plane, the ground frame along the track, the Euler rates from the body
// rates, and the explosion of a V1 that touches the ground.
#include "flight/ground/contact_points.h"

#include <cmath>

#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/ground/callback_object.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/ground_services.h"
#include "flight/model/attitude.h"
#include "core/text/settings.h"
#include "flight/model/flight_records.h"

float VectorLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Attitude AttitudeOf(const SimEntity* e) { return {e->yaw, e->pitch, e->roll}; }
bool PlayerInvulnerable(const SimEntity* e) { return IsLocalPlayerAircraft(e) && Settings.Invulnerable == 2; }

namespace {

constexpr int32_t PartLeftTyre = 0x400077, PartRightTyre = 0x400078, PartTailTyre = 0x400086,
                  PartNoseTyre = 0x40007f;

void Report(const char* text) {
  if (GroundHooks.setStatusLine) GroundHooks.setStatusLine(text, 3.0f);
}

}  // namespace

// Each ComputeContactPoints call that finds an aircraft overwrites this, including those made
// through TestContactPoints, so a reader gets the result of whichever test ran last.
ContactPoints LastContact = {};
int32_t WheelContactKinds[3] = {0, 0, 0};

void GetWheelContactPoints(SimEntity* e, Vector3 out[3], int32_t* tailWheel) {
  const float* r = AircraftShapeRowOf(e->Subtype());
  const int tail = IsTailWheelType(e);
  if (tailWheel) *tailWheel = tail;
  // The table leaves gear height unscaled, unlike the wing and fuselage values read below, so
  // ObjectScale goes in here.
  const float gear = ObjectScale * r[ShapeGearHeight];
  // Stand-ins from the shape row for nodes the model lacks: the mains a
  // little ahead of (tail wheel) or behind (nose wheel) the wing centre,
  // the third wheel near the tail or the nose at the height that gives the
  // type's resting pitch on level ground.
  const float mainX = std::max(r[ShapeFuselageHalfX] * 1.5f, 0.3f * r[ShapeWingHalfX]);
  const float mainZ = r[ShapeWingZ] + (tail ? 0.5f : -0.5f) * r[ShapeWingHalfZ];
  const float thirdZ = tail ? r[ShapeFuselageZ] - 0.9f * r[ShapeFuselageHalfZ]
                            : r[ShapeFuselageZ] + 0.7f * r[ShapeFuselageHalfZ];
  // Tilts the line from the mains to the third wheel by the resting pitch. With gear 2, mains 5
  // ahead of the third wheel and pitch 0.2, the third stands at -2 + 5 * 0.203 = -0.99.
  const float thirdY = -gear + (mainZ - thirdZ) * std::tan(r[ShapeGroundPitch]);
  const Vector3 standIn[3] = {{-mainX, -gear, mainZ}, {mainX, -gear, mainZ}, {0, thirdY, thirdZ}};
  const int32_t parts[3] = {PartLeftTyre, PartRightTyre, tail ? PartTailTyre : PartNoseTyre};
  static const char* const missing[4] = {"Shape Left Wheel Invalid", "Shape Right Wheel Invalid",
                                         "Shape Tail Wheel Invalid", "Shape Nose Wheel Invalid"};
  for (int i = 0; i < 3; ++i) {
    float p[3];
    if (e->model && GroundHooks.modelNodePosition && GroundHooks.modelNodePosition(e->model, parts[i], p)) {
      out[i] = {p[0], p[1], p[2]};
    } else {
      out[i] = standIn[i];
      if (e->model && GroundHooks.modelNodePosition) Report(missing[i < 2 ? i : (tail ? 2 : 3)]);
    }
  }
  // The mains take only x and z from their nodes, their height being forced to the gear height.
  // The third wheel keeps its node's own height.
  out[0].y = -gear;
  out[1].y = -gear;
}

// The eight airframe points of a shape row, shortened by lost wing parts and
// a smashed nose.
void AirframePoints(const AircraftEntity* a, const float* r, Vector3 out[8]) {
  const float* d = a->componentDamage;
  // The tip moves in by stages of wing damage: with centre 0 and half span 6 it lies at 6 up to
  // damage 75, at 3 above 75 and at 1 from 95 on.
  float right = r[1] + r[4], left = r[1] - r[4];
  if (d[DamageRightWing] >= 95) right = r[1] + 1;
  else if (d[DamageRightWing] > 75) right = r[1] + 0.5f * r[4];
  if (d[DamageLeftWing] >= 95) left = r[1] - 1;
  else if (d[DamageLeftWing] > 75) left = r[1] - 0.5f * r[4];
  const float nose = d[DamageFrontFuselage] > 120 ? r[9] + 0.5f * r[12] : r[9] + r[12];
  // The order is fixed, since callers go by index: 0 and 1 right wing, 2 and 3 left wing, 4 and 5
  // nose, 6 and 7 tail. UpdateGroundContact singles out point 6, the lower tail point.
  out[0] = {right, r[2], r[3] + r[6]};
  out[1] = {right, r[2], r[3] - 0.6f * r[6]};
  out[2] = {left, r[2], r[3] - 0.6f * r[6]};
  out[3] = {left, r[2], r[3] + r[6]};
  out[4] = {r[7], r[8] + r[11], nose};
  out[5] = {r[7], r[8] - r[11], nose};
  out[6] = {r[7], r[8] - 0.5f * r[11], r[9] - r[12]};
  out[7] = {r[7], r[8] + r[11], r[9] - r[12]};
}

// 1 when that wheel cannot touch: its wing or its leg is gone.
bool WheelGone(const AircraftEntity* a, int wheel) {
  const float* d = a->componentDamage;
  switch (wheel) {
    case 0: return d[DamageLeftWing] > 95 || d[DamageLeftGear] >= GearBreakingDamage;
    case 1: return d[DamageRightWing] > 95 || d[DamageRightGear] >= GearBreakingDamage;
    default: return d[DamageThirdGear] >= GearBreakingDamage;
  }
}

void PostExplosion(const SimEntity* e, int32_t kind, float strength) {
  // Nine 4-byte words: id, kind, strength, then the position in words 3 to 5 and the velocity in 6
  // to 8.
  uint8_t payload[36];
  SetEventWord(payload, 0, static_cast<int32_t>(e->id));
  SetEventWord(payload, 1, kind);
  SetEventFloat(payload, 2, strength);
  for (int k = 0; k < 3; ++k) {
    SetEventFloat(payload, 3 + k, e->position[k]);
    SetEventFloat(payload, 6 + k, e->velocity[k]);
  }
  PostWorldEvent(36, EventExplosion, payload, WorldEventLocal);
}

void PostV1Explosion(SimEntity* v1) {
  PostExplosion(v1, v1->Subtype(), 1870.0f);
  PostRemoveEntity(v1);
}

int IsTailWheelType(const SimEntity* aircraft) {
  switch (aircraft ? aircraft->Subtype() : 0) {
    case SubtypeP38:
    case SubtypeME262:
    case SubtypeB24:
    case SubtypeAR234:
    case SubtypeB26: return 0;
    // A null aircraft reads as subtype 0 and ends here too, as does a type not listed above.
    default: return 1;
  }
}

void SetEulerRatesFromBody(AircraftEntity* a) {
  FlightState* f = a->flightState;
  if (!f) return;
  const float sr = std::sin(a->roll), cr = std::cos(a->roll);
  float cp = std::cos(a->pitch);
  // The heading rate divides by this cosine, so near the vertical it is held at 1e-4 with its sign
  // kept; at zero the division would fail.
  if (std::fabs(cp) < 1e-4f) cp = cp < 0 ? -1e-4f : 1e-4f;
  // The share of the body rates that turns the heading: banked 90 degrees, sr is 1 and cr is 0, so
  // the whole pitch rate goes into it.
  const float qr = f->pitchRate * sr + f->yawRate * cr;
  a->rates[0] = qr / cp;
  a->rates[1] = f->pitchRate * cr - f->yawRate * sr;
  a->rates[2] = f->rollRate + std::tan(a->pitch) * qr;
}

float HorizontalSpeed(const SimEntity* e) { return std::sqrt(e->velocity[0] * e->velocity[0] + e->velocity[2] * e->velocity[2]); }

void ComputeGroundFrame(SimEntity* e, const float* n, Vector3* along, Attitude* g, float length) {
  const float v = VectorLength({e->velocity[0], e->velocity[1], e->velocity[2]});
  const float track = v >= 1 ? std::atan2(e->velocity[0], e->velocity[2]) : e->yaw;
  const float s = std::sin(track), c = std::cos(track);
  g->yaw = track;
  // Level ground, normal (0, 1, 0), gives pitch and roll 0. Heading along +z onto ground that
  // rises ahead, normal (0, 0.995, -0.1), the pitch comes to +0.1.
  g->pitch = -std::atan2(n[2] * c + n[0] * s, n[1]);
  g->roll = -(1.5708f - std::atan2(n[1], n[2] * s - n[0] * c));
  if (along) RotateOutOfFrame(*g, {0, 0, -length}, along);
}

void ComputeSlopeAttitude(SimEntity* e, const float* n, Attitude* angles, Vector3* along, float length) {
  ComputeGroundFrame(e, n, along, angles, length);
}

int ComputeContactPoints(SimEntity* e, const Attitude& g, ContactPoints* pts, float h, int* wheelCount) {
  AircraftEntity* a = AsAircraftEntity(e);
  *wheelCount = 0;
  if (!a) return 0;
  const float* r = AircraftShapeRowOf(a->Subtype());
  AirframePoints(a, r, pts->model);
  pts->count = 8;
  for (float& c : pts->compression) c = 0;
  // Either of the first two retraction values below 95 brings in all three wheels. The first one
  // sets how far they hang: at 40 each wheel keeps 0.6 of its height.
  if (a->gearRetraction[0] < 95 || a->gearRetraction[1] < 95) {
    Vector3 wheels[3];
    GetWheelContactPoints(a, wheels, nullptr);
    const float down = 1 - a->gearRetraction[0] / 100;
    for (int i = 0; i < 3; ++i) {
      wheels[i].y *= down;
      pts->model[8 + i] = wheels[i];
    }
    pts->count = ContactPointCount;
  }
  const Attitude att = AttitudeOf(a);
  const bool airfield = GroundHooks.insideAnyAirfield && GroundHooks.insideAnyAirfield(a->position);
  int n = 0;
  for (int i = 0; i < ContactPointCount; ++i) {
    pts->flags[i] = 0;
    // Wheels that were not built still get a cleared flag, but their positions are not filled in.
    if (i >= pts->count) continue;
    Vector3 w;
    RotateOutOfFrame(att, pts->model[i], &w);
    pts->world[i] = w;
    // Adding the height after pts->world is stored puts the origin on the ground under the
    // aircraft, so after the rotation y is the distance from the ground plane, negative below it.
    w.y += h;
    RotateIntoFrame(g, w, &pts->ground[i]);
    const bool wheel = i >= 8;
    const float depth = pts->ground[i].y;
    if (wheel) pts->compression[i - 8] = 0;
    if (wheel && WheelGone(a, i - 8)) continue;
    if (depth >= 0) continue;
    if (!wheel) {
      pts->flags[i] = 1;
      ++n;
    } else {
      pts->flags[i] = airfield ? 2 : 1;
      ++*wheelCount;
      // Back to unscaled units: 0.3 deep at ObjectScale 1.5 gives 0.2.
      pts->compression[i - 8] = -depth / ObjectScale;
    }
  }
  // The nose in the ground takes the propeller with it.
  if ((pts->flags[4] || pts->flags[5]) && !PlayerInvulnerable(a)) {
    if (a->Subtype() == SubtypeP38) {
      a->engines[0].propellerDamage = 100;
      a->engines[1].propellerDamage = 100;
    } else if (a->engineCount == 1) {
      a->engines[0].propellerDamage = 100;
    }
  }
  LastContact = *pts;
  return n;
}

int TestContactPoints(SimEntity* e, float h) {
  float normal[3];
  // Only the normal is used; the height comes from the caller, who can so test a height other than
  // the current one.
  EntityTerrainHeight(e->position, normal, e->id);
  Attitude g;
  ComputeGroundFrame(e, normal, nullptr, &g, 0.1f);
  ContactPoints pts;
  int w = 0;
  int n = ComputeContactPoints(e, g, &pts, h, &w);
  return n + w;
}
