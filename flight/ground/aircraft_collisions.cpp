/*
 * Turns contacts between aircraft into hit events. CheckAircraftCollisions picks the pairs, and
 * CollideAircraftPair does the geometry in the first aircraft's own axes: it drops distant pairs,
 * then carries the second one's wing and side quads through the frame in sub-steps and tests them
 * against the first one's propeller, wing and sides. The first contact found ends the call, so an
 * earlier sub-step wins over a later one. The call mainly settles damage to its first aircraft,
 * which is why a local pair is run again with the roles swapped.
 */
#include "flight/ground/aircraft_collisions.h"

#include <algorithm>
#include <cmath>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/ground_services.h"
#include "flight/model/flight_records.h"

namespace {

constexpr float Pi = 3.1415925f;
constexpr float HalfPi = 1.570796f;

// A flat face of constant coordinate `c` on axis `axis`, bounded on the two
// other axes.
struct Face {
  int axis;
  float c;
  // The entries at index `axis` are never read; callers fill them with 0.
  float lo[3], hi[3];
};

struct Contact {
  float coordinate;  // lateral (x) or, on a fuselage side, longitudinal (z)
  // The corner the crossed edge runs to: 1 is the edge from corner 0 to 1, and 0 is the closing
  // edge from corner 3.
  int endCorner;
  // Way along that edge, 0 at its start and 1 at endCorner.
  float fraction;
};

bool Inside(const Face& f, const Vector3& p) {
  const float v[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; ++k)
    if (k != f.axis && (v[k] < f.lo[k] || v[k] > f.hi[k])) return false;
  return true;
}

float Axis(const Vector3& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

// The first quad edge that crosses the face inside its bounds.
bool FaceMeetsQuad(const Face& f, const Vector3 q[4], int coordinateAxis, Contact* out) {
  for (int i = 0; i < 4; ++i) {
    const Vector3& p = q[i];
    const Vector3& r = q[(i + 1) % 4];
    const float a = Axis(p, f.axis) - f.c, b = Axis(r, f.axis) - f.c;
    // Skips edges wholly on one side of the plane. a == b also catches an edge lying in the plane,
    // which would divide by zero below.
    if ((a > 0 && b > 0) || (a < 0 && b < 0) || a == b) continue;
    // With a = -1 and b = 3 the crossing lies at t = -1 / -4 = 0.25.
    const float t = a / (a - b);
    const Vector3 x{p.x + t * (r.x - p.x), p.y + t * (r.y - p.y), p.z + t * (r.z - p.z)};
    if (!Inside(f, x)) continue;
    *out = {Axis(x, coordinateAxis), (i + 1) % 4, t};
    return true;
  }
  return false;
}

// Wing tips of an aircraft (x <= 0 side first), shortened by lost wing parts.
void WingTips(const AircraftEntity* a, const float* r, float* left, float* right) {
  // The damage limits are strict. With centre 0 and half span 5.6, left damage of 80 puts the left
  // tip at -2.8 and 96 puts it at 0, while exactly 75 leaves the full wing.
  const float* d = a->componentDamage;
  *left = r[ShapeWingX] - r[ShapeWingHalfX];
  *right = r[ShapeWingX] + r[ShapeWingHalfX];
  if (d[DamageLeftWing] > 95) *left = r[ShapeWingX];
  else if (d[DamageLeftWing] > 75) *left = r[ShapeWingX] - 0.5f * r[ShapeWingHalfX];
  if (d[DamageRightWing] > 95) *right = r[ShapeWingX];
  else if (d[DamageRightWing] > 75) *right = r[ShapeWingX] + 0.5f * r[ShapeWingHalfX];
}

// `target` is the one that takes the damage; `shooter` is the aircraft it met.
void Post(SimEntity* shooter, SimEntity* target, int zone, float amount, float roll, float first, float second,
          float bearing) {
  HitRecord h{static_cast<int32_t>(shooter->id), static_cast<int32_t>(target->id), zone, 3, amount,
              {roll, first, second}, bearing};
  // Nine four-byte values: four integers, the amount, three impulse terms and the bearing. The
  // size must agree with the count given to PostWorldEvent.
  uint8_t payload[36];
  HitRecordToPayload(h, payload);
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

// The other aircraft's event from where its wing quad was met.
void PostWingEventOfB(SimEntity* a, SimEntity* b, const Contact& c, float amount) {
  const int e = c.endCorner;
  const float f = c.fraction;
  if (e == 1 || (e == 0 && f > 0.75f) || (e == 2 && f < 0.25f)) Post(a, b, 4, amount * 0.4f, 0, 0, 0, -HalfPi);
  else if ((e == 0 && f > 0.5f) || (e == 2 && f < 0.5f)) Post(a, b, 3, amount * 0.85f, 0, 0, 0, -HalfPi / 2);
  else if ((e == 0 && f > 0.25f) || (e == 2 && f < 0.75f)) Post(a, b, 1, amount * 0.85f, 0, 0, 0, HalfPi / 2);
  else Post(a, b, 2, amount * 0.4f, 0, 0, 0, HalfPi);
}

// The side quads run top front, bottom front, bottom rear, top rear. The rear half is therefore
// the bottom edge past 0.5, the top edge before 0.5, or the rear edge; it gives zone 6, and the
// rest zone 5.
void PostFuselageEventOfB(SimEntity* a, SimEntity* b, const Contact& c, float amount) {
  const int e = c.endCorner;
  const float f = c.fraction;
  if ((e == 2 && f > 0.5f) || (e == 0 && f < 0.5f) || e == 3) Post(a, b, 6, amount * 0.6f, 0, 0, 0, Pi);
  else Post(a, b, 5, amount * 0.6f, 0, 0, 0, 0);
}

float PropellerDamage(const AircraftEntity* a, int engine) { return a->engines[engine].propellerDamage; }

}  // namespace

int CollideAircraftPair(SimEntity* ea, SimEntity* eb, int bIsRemote, int32_t* touched) {
  AircraftEntity* a = AsAircraftEntity(ea);
  AircraftEntity* b = AsAircraftEntity(eb);
  // Only `a` needs an aero model, because inertia and propeller size are read from `a` alone.
  if (!a || !b || !a->aeroModel) return 0;
  const float dt = FrameStep, u = ObjectScale;
  float d[3];
  for (int k = 0; k < 3; ++k) {
    d[k] = b->position[k] - a->position[k];
    // Leaves `touched` unwritten, as does the return above, so the caller has to clear it first.
    if (std::fabs(d[k]) > 130) return 0;
  }
  *touched = 0;
  const float* ra = AircraftShapeRowOf(a->Subtype());
  const float* rb = AircraftShapeRowOf(b->Subtype());
  for (int k = 0; k < 3; ++k) {
    const float gap = std::fabs(d[k]) - ra[ShapeRadius] - rb[ShapeRadius];
    // A gap on one axis is enough to part the two, unless this frame's relative travel on that
    // axis could have closed it.
    if (gap > 0 && gap > std::fabs(b->velocity[k] - a->velocity[k]) * dt) return 0;
  }
  *touched = 1;
  const Attitude attA{a->yaw, a->pitch, a->roll}, attB{b->yaw, b->pitch, b->roll};
  Vector3 rel;
  RotateIntoFrame(attA, {b->velocity[0], b->velocity[1], b->velocity[2]}, &rel);
  // Takes a's own motion to be straight along its nose, the z axis.
  rel.z -= a->speed;
  const float L = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z) * dt;
  // At least one step, since travel under one unit truncates to 0 and the loop would test nothing.
  // A relative speed of 200 with a FrameStep of 0.05 gives L = 10, so at scale 1 there are 10
  // steps and `closing` is 100.
  const int n = std::max(1, static_cast<int>(L / u));
  const float closing = 10 * L;
  float aLeft, aRight, bLeft, bRight;
  WingTips(a, ra, &aLeft, &aRight);
  WingTips(b, rb, &bLeft, &bRight);
  const AeroModel* m = a->aeroModel;
  const float R = ra[ShapeRadius];

  // `c` is the lateral contact point. The weight falls with distance from the centre while the arm
  // c / u grows: at c = R / 2 the zone is 3 and w is 0.75. Dividing by u keeps the arm in model
  // units whatever the object scale.
  auto wingEventA = [&](float c) {
    int zone;
    float bearing;
    if (c > R / 2) zone = 4, bearing = -HalfPi;
    else if (c > 0) zone = 3, bearing = -HalfPi / 2;
    else if (c >= -R / 2) zone = 1, bearing = HalfPi / 2;
    else zone = 2, bearing = HalfPi;
    const float w = 1.25f - std::fabs(c / R);
    Post(b, a, zone, w * closing, (c / u) * w * rel.y * dt * 1230 / m->izz, 0,
         (c / u) * w * rel.z * dt * 3690 / m->iyy, bearing);
  };
  // Here `c` runs along the fuselage, so its sign tells front from rear.
  auto fuselageEventA = [&](float c) {
    const float w = 1.75f - std::fabs(c / R);
    Post(b, a, c > 0 ? 5 : 6, w * closing, 0, (c / u) * w * rel.y * dt * 3690 / m->ixx,
         (c / u) * w * rel.x * dt * 3690 / m->iyy, c > 0 ? 0 : Pi);
  };

  for (int i = 0; i < n; ++i) {
    // Counts back from the present: with n = 4 the times are -0.75, -0.5, -0.25 and 0 of dt, so
    // the last step tests the current positions. Both attitudes stay as they are now throughout.
    const float t = ((static_cast<float>(i) + 1) / static_cast<float>(n) - 1) * dt;
    // From b's model axes to a's: turned out of b's attitude, shifted by the separation at time t,
    // then turned into a's attitude.
    auto place = [&](const Vector3& p) {
      Vector3 w, out;
      RotateOutOfFrame(attB, p, &w);
      const Vector3 v{w.x + b->position[0] + t * b->velocity[0] - a->position[0] - t * a->velocity[0],
                      w.y + b->position[1] + t * b->velocity[1] - a->position[1] - t * a->velocity[1],
                      w.z + b->position[2] + t * b->velocity[2] - a->position[2] - t * a->velocity[2]};
      RotateIntoFrame(attA, v, &out);
      return out;
    };
    const float wy = rb[ShapeWingY], wz = rb[ShapeWingZ], whz = rb[ShapeWingHalfZ];
    const Vector3 wing[4] = {place({bRight, wy, wz + whz}), place({bRight, wy, wz - whz}),
                             place({bLeft, wy, wz - whz}), place({bLeft, wy, wz + whz})};
    const float fx = rb[ShapeFuselageX], fy = rb[ShapeFuselageY], fz = rb[ShapeFuselageZ];
    const float hx = rb[ShapeFuselageHalfX], hy = rb[ShapeFuselageHalfY], hz = rb[ShapeFuselageHalfZ];
    // Past 120 damage the box loses its rear part: with fz = -1 and hz = 4.3 it starts at about
    // 0.43 instead of -5.3.
    const float rear = b->componentDamage[DamageFrontFuselage] > 120 ? fz + hz / 3 : fz - hz;
    Vector3 sides[2][4];
    for (int s = 0; s < 2; ++s) {
      const float x = s == 0 ? fx + 0.75f * hx : fx - 0.75f * hx;
      sides[s][0] = place({x, fy + hy, fz + hz});
      sides[s][1] = place({x, fy - hy, fz + hz});
      sides[s][2] = place({x, fy - hy, rear});
      sides[s][3] = place({x, fy + hy, rear});
    }
    // Against b's sides, then b's wing: 1 for a side, 2 for the wing.
    auto meet = [&](const Face& f, int axis, Contact* c) {
      for (auto& side : sides)
        if (FaceMeetsQuad(f, side, axis, c)) return 1;
      return FaceMeetsQuad(f, wing, axis, c) ? 2 : 0;
    };
    const float afx = ra[ShapeFuselageX], afy = ra[ShapeFuselageY], afz = ra[ShapeFuselageZ];
    const float ahx = ra[ShapeFuselageHalfX], ahy = ra[ShapeFuselageHalfY], ahz = ra[ShapeFuselageHalfZ];
    // The propeller disc.
    const float pr = m->propDiameter * 0.15243903f * u;
    // lo above hi means no disc to test, which stays so for engine kind 2, for stopped propellers,
    // and for aircraft with several engines other than the P38.
    float lo = 1, hi = 0;
    if (a->engineKind != 2) {
      if (a->Subtype() == SubtypeP38) {
        const bool leftOn = PropellerDamage(a, 0) < 100, rightOn = PropellerDamage(a, 1) < 100;
        if (leftOn || rightOn) {
          // One span covers both P38 propellers. With only one left it ends at the fuselage
          // centre, so that side alone can strike.
          lo = leftOn ? afx - ahx - pr : afx;
          hi = rightOn ? afx + ahx + pr : afx;
        }
      } else if (a->engineCount == 1 && PropellerDamage(a, 0) < 100) {
        lo = afx - pr;
        hi = afx + pr;
      }
    }
    Contact c{};
    if (lo <= hi) {
      const float py = afy + ahy / 4;
      const Face disc{2, afz + ahz - 0.5f * u, {lo, py - pr, 0}, {hi, py + pr, 0}};
      if (const int where = meet(disc, 0, &c)) {
        int engine = 0;
        if (a->Subtype() == SubtypeP38) {
          const bool leftOn = PropellerDamage(a, 0) < 100, rightOn = PropellerDamage(a, 1) < 100;
          // With both propellers working the side of the contact picks the engine; otherwise it is
          // the one that still works.
          engine = leftOn && rightOn ? (c.coordinate > 0 ? 1 : 0) : (rightOn ? 1 : 0);
        }
        const float spin = m->propDiameter * 0.30487806f * a->engines[engine].rpm * dt * 0.5233334f;
        if (PropellerDamage(a, engine) < 100) {
          Post(b, a, 10 + engine, std::min(closing + spin, 100.0f), 0, (c.coordinate / u) * rel.y * dt * 3690 / m->ixx,
               (c.coordinate / u) * rel.x * dt * 3690 / m->iyy, 0);
          // b's event is posted here even for a local b, because the swapped call tests b's
          // propeller and not this one. The cap applies before the zone factor: closing 100 and
          // spin 30 give 70, of which an outer wing takes 28.
          const float amount = std::min(closing + spin, 70.0f);
          if (where == 1) PostFuselageEventOfB(a, b, c, amount);
          else PostWingEventOfB(a, b, c, amount);
        }
        return 1;
      }
    }
    // a's own face against b's wing, then b's sides: a's event, and b's
    // when b is another machine's.
    auto faceHit = [&](const Face& face, int axis, bool wingFace) {
      Contact hit{};
      int where = FaceMeetsQuad(face, wing, axis, &hit) ? 2 : 0;
      for (int s = 0; s < 2 && !where; ++s)
        if (FaceMeetsQuad(face, sides[s], axis, &hit)) where = 1;
      if (!where) return false;
      if (wingFace) wingEventA(hit.coordinate);
      else fuselageEventA(hit.coordinate);
      // A remote b gets no swapped call, so its share is posted now; a local b gets its own from
      // that call.
      if (bIsRemote) {
        if (where == 2) PostWingEventOfB(a, b, hit, closing);
        else PostFuselageEventOfB(a, b, hit, closing);
      }
      return true;
    };
    const Face aWing{1, ra[ShapeWingY], {aLeft, 0, ra[ShapeWingZ] - ra[ShapeWingHalfZ]},
                     {aRight, 0, ra[ShapeWingZ] + ra[ShapeWingHalfZ]}};
    if (faceHit(aWing, 0, true)) return 1;
    for (float x : {afx + 0.75f * ahx, afx - 0.75f * ahx})
      if (faceHit(Face{0, x, {0, afy - ahy, afz - ahz}, {0, afy + ahy, afz + ahz}}, 2, false)) return 1;
  }
  return 0;
}

void CheckAircraftCollisions(SimEntity* aircraft) {
  if (!Settings.MidAirCollision || !aircraft) return;
  if (GroundHooks.cinemaRunning && GroundHooks.cinemaRunning()) return;
  const bool enemyOnly = Settings.EnemyCollisionOnly != 0;
  const bool isPlayer = aircraft == PlayerEntity || IsLocalPlayerAircraft(aircraft);
  int32_t touched = 0;
  // Each exit after this push must pass the pop at the end; the early returns come before it.
  PushAircraftCursor();
  for (SimEntity* o = FirstRemoteAircraft(); o; o = NextRemoteAircraft()) {
    if (o == aircraft) continue;
    if (!enemyOnly || isPlayer || o->side != aircraft->side) CollideAircraftPair(aircraft, o, 1, &touched);
  }
  for (SimEntity* o = FirstLocalAircraft(); o; o = NextLocalAircraft()) {
    // Local pairs are handled from the lower id: 7 against 9 is done in 7's call and skipped in
    // 9's. Without this both would be damaged twice.
    if (o == aircraft || o->id <= aircraft->id) continue;
    const bool otherPlayer = o == PlayerEntity || IsLocalPlayerAircraft(o);
    if (enemyOnly && o->side == aircraft->side && !isPlayer && !otherPlayer) continue;
    touched = 0;
    const int r = CollideAircraftPair(aircraft, o, 0, &touched);
    // The swapped call also runs when the fine test found nothing, since b's faces may meet a's
    // quads where a's faces missed b's.
    if (r == 0 && !touched) continue;
    CollideAircraftPair(o, aircraft, 0, &touched);
  }
  PopAircraftCursor();
}
