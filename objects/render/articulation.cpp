// Node articulation, gear and bomb-bay motion, node-point helpers.
#include "objects/render/articulation.h"

#include <algorithm>
#include <cmath>

#include "core/world/entity.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "gx/GX.h"
#include "flight/model/flight_records.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/object_sounds.h"
#include "objects/render/render_services.h"

// Rotates by `degrees` about an axis kind.
static void RotateAboutAxis(int kind, float degrees);

const float FlapTable[FlapTableRows][3] = {
    {1, 0, -2},     {2, -1, -5},    {4, -2, -12},   {8, -3, -22},   {14, -4, -36},  {20, -5, -54},
    {26, -7, -62},  {32, -8, -65},  {38, -10, -65}, {43, -12, -65}, {48, -15, -65}, {52, -20, -63},
    {55, -22, -60}, {56, -23, -55}, {56, -24, -48}, {56, -25, -41}, {56, -25, -28}, {53, -23, -15},
    {46, -18, -5},  {30, -10, 2},   {10, 0, 8},     {-10, 12, 12},  {-30, 24, 14},  {-49, 33, 14},
    {-65, 39, 13},  {-77, 42, 12},  {-85, 43, 9},   {-88, 44, 2},   {-89, 45, -5},  {-89, 45, -12},
    {-89, 45, -14}, {-89, 43, -16}, {-87, 37, -16}, {-82, 27, -14}, {-74, 19, -10}, {-62, 14, -7},
    {-48, 12, -5},  {-36, 10, -3},  {-26, 8, -1},   {-18, 6, 0},    {-11, 4, 0.5f}, {-7, 3, 1},
    {-3, 2, 0},     {-1, 1, -1},    {0, 0, 0},
};

namespace {

float Radians(float degrees) { return degrees * DegToRad; }

float Rudder(SimEntity* e) {
  AircraftEntity* a = AsAircraftEntity(e);
  return a ? a->rudder : 0.0f;
}

// Turns the time since the cycle began into a table row: 0.5 at a rate of 30 gives row 15. Past
// the end it gives the last row, and with restart the following call begins again near row 0. Wing
// and tip share flapStart, which keeps them on one cycle.
int FlapRow(AircraftModelState* s, float rate, bool restart) {
  // A negative start means no cycle has begun yet.
  if (s->flapStart < 0) s->flapStart = GameTime;
  int row = int((GameTime - s->flapStart) * rate);
  if (row > FlapTableRows - 1) {
    row = FlapTableRows - 1;
    if (restart) s->flapStart = GameTime;
  }
  // The row is negative if the clock has gone back behind the start.
  return row < 0 ? 0 : row;
}

}  // namespace

void RotateAboutAxis(int kind, float degrees) {
  const float a = Radians(degrees);
  switch (kind) {
    case 0: GXRotateZ(a); break;
    case 1: GXRotateZ(-a); break;
    case 2: GXRotateX(a); break;
    case 3: GXRotateX(-a); break;
    default: break;
  }
}

// At c = 95, f is 60 and the door stands at 70 - 42 = 28 degrees. The jump of f at 50, from 200 to
// 600, never shows, because the min cuts both to 1.
float MovingGearDoorAngle(float c) {
  const float f = c > 50.0f ? (100.0f - c) * 12.0f : c * 4.0f;
  return 70.0f - 70.0f * std::min(f / 100.0f, 1.0f);
}

// Damage 70 gives (70 - 40) / 60 = 0.5, half the full droop.
float GearDroop(float d) { return d > 40.0f ? std::min(1.0f, (d - 40.0f) / 60.0f) : 0.0f; }

// Poses a leg on the current matrix in a fixed order: steering, retraction, then droop from
// damage. The turns do not commute, so changing their order changes the pose.
void AnimateGearLeg(SimEntity* aircraft, int leg, int kind, float sweep) {
  if (!aircraft) return;
  const float r = GearRetraction(aircraft, leg);
  // The factors make 1.62 degrees for each unit of rudder.
  if (leg == 3 || leg == 4) GXRotateY(Rudder(aircraft) * 1.8f * DegToRad * 0.9f);
  // Leg 4 slides up and forward along its offsets in place of swinging, and takes no droop.
  if (leg == 4) {
    const float f = ObjectScale;
    GXTranslate(0, f * r * sweep * 0.6060606f, f * r * sweep * 0.24242425f);
    return;
  }
  // Full retraction with a sweep of 100 turns the leg by 100 x 100 x 0.0085 = 85 degrees.
  RotateAboutAxis(kind, r * sweep * 0.0085f);
  const float m = GearDroop(GearLegDamage(aircraft, leg));
  if (m <= 0.0f || leg == 3) return;
  // On this subtype the main legs do not droop; leg 2 still does.
  const bool me262 = aircraft->Subtype() == SubtypeME262;
  if (leg == 0 && !me262) {
    GXRotateZ(Radians(-15 * m));
    GXRotateY(Radians(-15 * m));
  } else if (leg == 1 && !me262) {
    GXRotateZ(Radians(10 * m));
    GXRotateX(Radians(22 * m));
  } else if (leg == 2) {
    GXRotateZ(Radians(-10 * m));
    GXRotateX(Radians(25 * m));
  }
}

// The angle is the full sweep with the leg down and 0 with it up, or the reverse with invert. A
// larger scale ends the door's travel sooner: with r = 90, scale 4 and sweep 90 it is 0.4 x 90 =
// 36 degrees, inverted 54.
float GearDoorAngle(float r, float scale, float sweep, int invert) {
  float a = std::min(1.0f, (100.0f - r) * scale / 100.0f) * sweep;
  return invert ? sweep - a : a;
}

void AnimateGearDoor(SimEntity* aircraft, int leg, int kind, float scale, float sweep, int invert) {
  if (aircraft) RotateAboutAxis(kind, GearDoorAngle(GearRetraction(aircraft, leg), scale, sweep, invert));
}

float WrapWheelAngle(float angle) {
  // The whole-number remainder keeps the sign and drops the fraction: 725.5 becomes 5, -370.5
  // becomes -10.
  if (std::fabs(angle) >= 360.0f) return float(int(angle) % 360);
  return angle;
}

void SpinGearWheel(SimEntity* aircraft, int leg, float rate, float size, float tilt) {
  AircraftModelState* s = ModelStateOf(aircraft);
  if (!s) return;
  // Legs 2 to 4 share one stamp and angle, so the first of them posed in a frame sets the step for
  // all three.
  const int g = LegGroup(leg);
  // The wheel turns by the frame's step once per frame, however many passes
  // and views pose it.
  if (s->wheelStamp[g] != GameTime) {
    s->wheelStamp[g] = GameTime;
    const float r = GearRetraction(aircraft, leg);
    float step = 0.0f;
    // On the ground the step is the speed over the wheel's circumference, with size as the
    // diameter, at half the true rate. In the air, or with the hook empty, the wheel turns at the
    // given rate, slowing as the leg comes up and stopping at 90 per cent: at 45 the factor is
    // 1.2.
    if (ObjectHooks.isOnWheels && ObjectHooks.isOnWheels(aircraft))
      step = aircraft->speed / (size * ObjectScale * 3.14159f) * 360.0f * 0.5f * FrameStep;
    else if (r < 90.0f)
      step = rate * FrameStep * (90.0f - r) * (2.4f / 90.0f);
    s->wheelAngle[g] = WrapWheelAngle(s->wheelAngle[g] + step);
  }
  GXRotateX(Radians(s->wheelAngle[g]));
  // A wheel leans from the same damage of 40 at which GearDroop starts.
  if (GearLegDamage(aircraft, leg) >= 40.0f) GXRotateY(Radians(tilt));
}

void SteerGearStrut(SimEntity* aircraft, int leg) {
  if (aircraft && leg == 2) GXRotateY(-Radians(Rudder(aircraft) * 1.8f));
}

// Moves the doors by the clock time since the last stamp, 35 per cent for each unit of GameTime. A
// second call in the same frame therefore moves nothing. The limits also absorb the long first
// interval of a fresh record, whose stamp is 0.
void UpdateBombBayDoors(SimEntity* aircraft) {
  AircraftModelState* s = ModelStateOf(aircraft);
  if (!s) return;
  const float moved = 35.0f * (GameTime - s->bombBayStamp);
  if (s->bombBayOpen)
    s->bombBayClosed = std::max(0.0f, s->bombBayClosed - moved);
  else
    s->bombBayClosed = std::min(100.0f, s->bombBayClosed + moved);
  s->bombBayStamp = GameTime;
}

void OpenBombBayDoors(SimEntity* aircraft) {
  if (AircraftModelState* s = ModelStateOf(aircraft)) {
    s->bombBayOpen = 1;
    // Restarting the interval here keeps time that passed before the order from counting as
    // opening travel; otherwise the doors could jump at the next update.
    s->bombBayStamp = GameTime;
  }
}

void CloseBombBayDoors(SimEntity* aircraft) {
  if (AircraftModelState* s = ModelStateOf(aircraft)) {
    s->bombBayOpen = 0;
    // The same restart as on opening, for the closing direction.
    s->bombBayStamp = GameTime;
  }
}

void RotateBombBayDoor(SimEntity* aircraft, int kind, float sweep) {
  AircraftModelState* s = ModelStateOf(aircraft);
  // The sweep is the turn of the shut door and 0 the open one: at 25 per cent closed, a quarter of
  // the sweep is left.
  if (s) RotateAboutAxis(kind, sweep - sweep * std::min(1.0f, (100.0f - s->bombBayClosed) / 100.0f));
}

// Limits the head to 90 degrees either side and 54 degrees up or down. The angles are compared as
// 0..2 pi, so a forbidden one goes to the nearer limit: 135 degrees of yaw becomes 90, and a point
// 80 degrees up gives a pitch of 280, which becomes 306, that is -54.
void PilotHeadAngles(float x, float y, float z, float* yaw, float* pitch) {
  float a = WrapAngle(std::atan2(x, z));
  if (a > kHalfPi && a < 1.5f * kPi) a = a < kPi ? kHalfPi : 1.5f * kPi;
  float p = WrapAngle(-std::atan2(y, std::sqrt(x * x + z * z)));
  if (p > 0.3f * kPi && p < 1.7f * kPi) p = p < kPi ? 0.3f * kPi : 1.7f * kPi;
  *yaw = a;
  *pitch = p;
}

void TurnPilotHead(SimEntity* aircraft, ModelNode*) {
  float point[3];
  // Without an aircraft or a point to look at, the head follows the view hooks, which give
  // radians; an empty hook counts as 0.
  if (!aircraft || !ObjectHooks.steeringPoint || !ObjectHooks.steeringPoint(aircraft, point)) {
    GXRotateY(ObjectHooks.headYaw ? ObjectHooks.headYaw() : 0.0f);
    GXRotateX(ObjectHooks.headPitch ? ObjectHooks.headPitch() : 0.0f);
    return;
  }
  Vector3 d{point[0] - aircraft->position[0], point[1] - aircraft->position[1], point[2] - aircraft->position[2]};
  Vector3 local;
  // The offset is in world axes; the head angles need it in the aircraft's own.
  RotateIntoFrame(Attitude{aircraft->yaw, aircraft->pitch, aircraft->roll}, d, &local);
  float yaw, pitch;
  PilotHeadAngles(local.x, local.y, local.z, &yaw, &pitch);
  GXRotateY(yaw);
  GXRotateX(pitch);
}

// Above 95 the nose bends further with each point of damage, while the shake keeps a fixed swing
// of about 3 degrees. At 100 the bend is 2.5 degrees of yaw and 1 of pitch.
void ShakeDamagedFrontFuselage(SimEntity* aircraft) {
  const float front = AircraftDamage(aircraft, DamageFrontFuselage);
  if (front <= 95.0f) return;
  const float x = front - 95.0f;
  GXRotateY(x * 0.008726f);
  GXRotateX(x * 0.003491f);
  GXRotateZ(std::sin(100.0f * GameTime) * 0.05235f);
}

void DroopDamagedAftFuselage(SimEntity* aircraft) {
  const float aft = AircraftDamage(aircraft, DamageAftFuselage);
  if (aft <= 75.0f) return;
  // The cap holds the droop at its value for damage 90: about 7.5 degrees about X and 3 about Y.
  const float c = std::min(15.0f, aft - 75.0f);
  GXRotateY(c * 0.003491f);
  GXRotateZ(c * 0.001745f);
  GXRotateX(c * 0.008726f);
}

// Rolls and yaws the wing by the current row, with both signs turned for the mirrored side. This
// call restarts the shared cycle.
void FlapWing(SimEntity* aircraft, int mirror, float rate) {
  AircraftModelState* s = ModelStateOf(aircraft);
  if (!s) return;
  const int row = FlapRow(s, rate, true);
  const float sign = mirror ? -1.0f : 1.0f;
  GXRotateZ(Radians(sign * FlapTable[row][0]));
  GXRotateY(Radians(sign * FlapTable[row][1]));
}

void FlapWingTip(SimEntity* aircraft, int mirror, float rate) {
  AircraftModelState* s = ModelStateOf(aircraft);
  if (!s) return;
  // No restart here: a tip posed before its wing would otherwise take the last row from it.
  const int row = FlapRow(s, rate, false);
  GXRotateZ(Radians((mirror ? -1.0f : 1.0f) * FlapTable[row][2]));
}

// Moves one leg group toward the end the lever asks for. Retraction falls while the lever is set,
// so retractRate, despite its name, is the speed of extending, and extendRate that of retracting.
void MoveGearLeg(SimEntity* aircraft, int leg, float retractRate, float extendRate) {
  AircraftEntity* s = AsAircraftEntity(aircraft);
  if (!s) return;
  // A reference into the entity. Legs 2 to 4 share the value, so a second call for the same group
  // in one frame would move it twice.
  float& r = s->gearRetraction[LegGroup(leg)];
  const bool player = aircraft == PlayerAircraft();
  if (s->gearLever && r > 0.0f) {
    // Start sounds play only when leaving an end stop; a lever reversed in mid-travel starts none.
    if (r >= 100.0f) {
      PlayObjectSound(SoundGearMove, aircraft, 1);
      PlayObjectSound(SoundGearOpen, aircraft, 0);
      if (player) {
        if (ObjectHooks.startForceSlot) ObjectHooks.startForceSlot(4);
      } else {
        PlayObjectSound(SoundGearWind, aircraft, 1);
      }
    }
    r -= retractRate * FrameStep * 0.87f;
    if (r <= 0.0f) {
      StopObjectSound(SoundGearMove, aircraft);
      PlayObjectSound(SoundGearLock, aircraft, 0);
      // The exact end value makes the outer test fail from the next frame on, so the lock sound
      // plays once.
      r = 0.0f;
    }
  } else if (!s->gearLever && r < 100.0f) {
    if (r <= 0.0f) {
      PlayObjectSound(SoundGearUnlock, aircraft, 0);
      PlayObjectSound(SoundGearMove, aircraft, 1);
    }
    r += extendRate * FrameStep * 0.87f;
    if (r >= 100.0f) {
      r = 100.0f;
      StopObjectSound(SoundGearMove, aircraft);
      PlayObjectSound(SoundGearShut, aircraft, 0);
      // This sound began when the leg left the shut position, and stops only here, when it is shut
      // again.
      if (!player) StopObjectSound(SoundGearWind, aircraft);
    }
  }
}

void UpdateLandingGear(SimEntity* aircraft) {
  if (!aircraft) return;
  // Each type moves a leg group once, and the main legs at different speeds: from shut to down
  // takes 100 / (13 x 0.87) = 8.8 of frame time for leg 1 and 7.2 for leg 0.
  switch (aircraft->Subtype()) {
    case 0x1000:
    case 0x1002:
    case 0x1003:
    case 0x1005:
      MoveGearLeg(aircraft, 1, 13, 12);
      MoveGearLeg(aircraft, 0, 16, 15.5f);
      MoveGearLeg(aircraft, 3, 18, 17);
      break;
    case 0x1001:
    case 0x1004:
      MoveGearLeg(aircraft, 1, 13, 12);
      MoveGearLeg(aircraft, 0, 16, 15.5f);
      MoveGearLeg(aircraft, 2, 15, 14);
      break;
    case 0x100C:
      MoveGearLeg(aircraft, 1, 13, 12);
      MoveGearLeg(aircraft, 0, 16, 15.5f);
      break;
    default: break;
  }
}

// Gives the first node with the id, as a pointer into the shape's own array, or null.
ModelNode* FindModelNode(Shape* shape, int32_t id) {
  if (!shape || !shape->nodes) return nullptr;
  for (int i = 0; i < shape->nodeCount; ++i)
    if (shape->nodes[i].partId == id) return &shape->nodes[i];
  return nullptr;
}

// Adds the offsets from the node up to the root. Node rotations are not counted, so this is the
// place in the unposed model. If the part is not found, out keeps its old contents.
int ModelGetNodePosition(Shape* shape, int32_t partId, float out[3]) {
  ModelNode* n = FindModelNode(shape, partId);
  if (!n) return 0;
  out[0] = out[1] = out[2] = 0.0f;
  for (; n; n = n->parent) {
    out[0] += n->offsetX;
    out[1] += n->offsetY;
    out[2] += n->offsetZ;
  }
  return 1;
}

TerrainMesh* ModelBakeRootOffset(Shape* shape) {
  if (!shape || !shape->root) return nullptr;
  ModelNode* root = shape->root;
  TerrainMesh* m = root->meshes;
  if (m) {
    for (int i = 0; i < m->vertexCount; ++i) {
      m->vertices[i].x += root->offsetX;
      m->vertices[i].y += root->offsetY;
      m->vertices[i].z += root->offsetZ;
    }
    // Clearing the offset keeps a second call from shifting the vertices again. A root without a
    // mesh keeps its offset.
    root->offsetX = root->offsetY = root->offsetZ = 0.0f;
  }
  return m;
}

// Walks up from the node, then poses from the root down, since each pose builds on its parent's.
// It changes the current matrix without saving it, so callers that need the old one must push
// first. The chain holds 64 nodes.
void ApplyNodeChainPose(SimEntity* entity, ModelNode* node, int skipRoot) {
  if (!node) return;
  ModelNode* chain[64];
  int n = 0;
  for (ModelNode* p = node; p && n < 64; p = p->parent) chain[n++] = p;
  for (int i = n - 1; i >= 0; --i) {
    ModelNode* p = chain[i];
    if (skipRoot && !p->parent && (p->partId == PartModelRoot || p->partId == PartCockpitRoot)) continue;
    ApplyNodePose(entity, p);
  }
}

// Carries a point from the node's frame through the current matrix, which the caller must have set
// for the entity. An unknown part gives the point under that matrix alone. The push and pop leave
// the caller's matrix as it was.
void GetNodeWorldPoint(float out[4], const float in[4], SimEntity* entity, Shape* shape, int32_t partId) {
  GXPushMatrix();
  if (ModelNode* n = FindModelNode(shape, partId)) ApplyNodeChainPose(entity, n, 0);
  GXVec4 a{in[0], in[1], in[2], in[3]}, b{};
  GXTransformVec4(&b, &a, GXCurrent->currentMatrix);
  out[0] = b.x;
  out[1] = b.y;
  out[2] = b.z;
  out[3] = b.w;
  GXPopMatrix();
}

void LoadBillboardMatrix() {
  GXLoadViewRotationInverse();
  GXRotateY(3.141f);
}
