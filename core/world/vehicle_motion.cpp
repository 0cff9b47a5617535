// The kinematic mover of ground vehicles, soldiers and troop groups.
#include "core/world/vehicle_motion.h"

#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "core/base/random.h"
#include "core/world/armament.h"

namespace {

constexpr float DefaultStep = 0.1f;        // used when a frame gives no step
constexpr float StillSpeed = 2.0f;         // slower components count as standing
constexpr float SpeedScale = 0.66f;        // command units to metres per second
constexpr float GunStickScale = 0.0005f;   // stick units to radians per frame
constexpr float QuarterTurn = 1.5708f;
constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 6.2831853f;
constexpr float TroopFootHeight = 0.2f;
constexpr uint32_t TroopGroupSubtype = 0x3025;

// Pitch and roll of a vehicle heading `yaw` on ground of normal n.
void SlopeAngles(float yaw, const float n[3], float* slopePitch, float* slopeRoll) {
  // The heading is (sin yaw, cos yaw) in x and z, as in VehicleMove. On level ground, n = (0, 1,
  // 0), the pitch is -atan2(0, 1) = 0 and the roll atan2(1, 0) - QuarterTurn, about 0. At yaw 0,
  // ground rising toward +z has a negative n[2], so its pitch comes out positive.
  float s = std::sin(yaw);
  float c = std::cos(yaw);
  *slopePitch = -std::atan2(s * n[0] + c * n[2], n[1]);
  *slopeRoll = std::atan2(n[1], s * n[2] - c * n[0]) - QuarterTurn;
}

// Reads the player's stick into the vehicle's controls; aims and fires
// gun 0 when the vehicle has one.
void ReadPlayerControls(VehicleEntity* v, VehicleController* brain) {
  DriveInput in = {};
  // A failed read may have filled part of the record, so it is cleared again and counts as a
  // centred stick.
  if (!EntityHooks.readDriveInput || !EntityHooks.readDriveInput(&in)) std::memset(&in, 0, sizeof in);
  // The sign is turned because VehicleMove acts on positive commands only: a throttle of -80
  // becomes the speed command 80.
  v->controls[0] = -in.throttle;
  v->controls[1] = in.x;
  Armament* armament = v->armament;
  GunNode* gun = armament && armament->guns ? armament->FindGun(0) : nullptr;
  // Without gun 0 the control words 2 to 4 keep what they held.
  if (!gun) return;
  v->controls[2] = in.rudder;
  v->controls[3] = in.y;
  v->controls[4] = in.button1;
  // Added once per call, whatever the time step: a stick value of 100 turns the mount by 0.05
  // radians. The clamp has to follow both additions.
  gun->mountPitch += static_cast<float>(in.y) * GunStickScale;
  gun->mountYaw += static_cast<float>(in.rudder) * GunStickScale;
  brain->ClampGunAngles(gun);
  if (in.button1) {
    armament->TriggerGun(0);
    if (EntityHooks.fireGuns) EntityHooks.fireGuns(v);
  }
}

// A filled hook replaces the direct write. The index is not checked here; TroopGroupMove keeps it
// below TroopMemberCount.
void SetMemberState(VehicleEntity* group, int member, int state) {
  if (EntityHooks.setTroopMemberState)
    EntityHooks.setTroopMemberState(group, member, state);
  else
    group->troopMembers[member].state = state;
}

}  // namespace

int InitVehicleMotion(VehicleEntity* v) {
  if (!v) return 0;
  // Both blocks are taken before the old ones are freed, so a failed allocation leaves the vehicle
  // with the state and parameters it had.
  auto* state = static_cast<VehicleMotionState*>(AllocBlock(Pools::SimNoFree, sizeof(VehicleMotionState), POOL_ZERO_INIT));
  auto* params = static_cast<VehicleMotionParams*>(AllocBlock(Pools::SimNoFree, sizeof(VehicleMotionParams), POOL_ZERO_INIT));
  if (!state || !params) {
    if (state) FreeBlock(state);
    if (params) FreeBlock(params);
    return 0;
  }
  state->one = 1.0f;
  if (v->motionState) FreeBlock(v->motionState);
  if (v->motionParams) FreeBlock(v->motionParams);
  v->motionState = state;
  if (!(v->flags & EntityFlagRemote)) {
    // Both values are nonzero, which VehicleMove requires before it reads the stick of a
    // player-driven vehicle.
    if (VehicleController* brain = v->Ground()) brain->state = (v->velocity[0] != 0 || v->velocity[2] != 0) ? 4 : 1;
  }
  std::memset(v->controls, 0, sizeof v->controls);
  if (v->type && v->type->category == CategoryVehicle) {
    // Filled by position, so this list must follow the declaration order of VehicleMotionParams;
    // the fields are all floats, and a swap would compile unnoticed. In other categories the block
    // stays zero, and a gas scale of 0 makes every speed 0.
    const VehicleMotionData& d = v->type->vehicle;
    *params = {d.gasScaleFactor, d.maxTurnRate, d.maxAccel, d.turnTightness, d.mass, d.momentOfInertia, d.bumpyFactor};
  }
  v->motionParams = params;
  return 1;
}

void VehicleMove(SimEntity* entity, float dt) {
  auto* v = dynamic_cast<VehicleEntity*>(entity);
  if (!v) return;
  if (dt == 0) dt = DefaultStep;
  if (v->damage >= ImmobileDamage) return;
  VehicleMotionState* ms = v->motionState;
  const VehicleMotionParams* mp = v->motionParams;
  if (!ms || !mp) return;  // not set up: nothing to move with

  VehicleController* brain = v->Ground();
  if (brain) {
    if (!brain->playerDriven) {
      std::memcpy(v->controls, brain->controls, sizeof v->controls);
    } else if (brain->state != 0) {
      ReadPlayerControls(v, brain);
    } else {
      // With controller state 0 the stick is not read, and the zero speed command skips the whole
      // step below.
      v->controls[0] = 0;
      v->controls[1] = 0;
    }
  }

  int32_t speedCommand = v->controls[0];
  if (speedCommand > 0) {
    // At 50 or less no new jolt is drawn and the last one stays in force.
    if (speedCommand > JoltSpeedCommand) {
      float r1 = RandomFloat(1.0f) - 0.5f;
      float r2 = RandomFloat(1.0f) - 0.5f;
      // The jolt grows with the command against the one the controller holds.
      float held = brain ? static_cast<float>(brain->controls[0]) * 0.5f : 0.0f;
      // An AI vehicle has just copied its command from the controller, so 60 / 30 = 2 is clamped
      // to 1. A player command can differ from the held one: 60 against a held 200 gives 60 / 100
      // = 0.6. With nothing held, k is 1.
      float k = held != 0 ? static_cast<float>(speedCommand) / held : 1.0f;
      if (k > 1) k = 1;
      if (k < -1) k = -1;
      float e = mp->bumpyFactor * k;
      ms->joltRoll = r1 * e * v->joltScale;
      ms->joltPitch = r2 * e * v->joltScale;
    }
    v->rates[0] = static_cast<float>(v->controls[1]) * mp->turnTightness;
    // VehicleStep integrates torque into the rates, so zero torque keeps the turn rate just set.
    ms->torque[0] = ms->torque[1] = ms->torque[2] = 0;
    // The heading VehicleStep will reach at the end of this step, so the velocity already points
    // along the new yaw. A command of 100 with a gas scale of 0.2 gives a speed of 100 * 0.2 *
    // 0.66 = 13.2.
    float angle = v->yaw + dt * v->rates[0];
    float speed = static_cast<float>(speedCommand) * mp->gasScaleFactor * SpeedScale;
    v->velocity[0] = std::sin(angle) * speed;
    v->velocity[2] = std::cos(angle) * speed;
    VehicleStep(v, dt);
  }
  // Taken after the step, so it holds the position this call ended on.
  std::memcpy(ms->lastPosition, v->position, sizeof ms->lastPosition);
}

void VehicleStep(VehicleEntity* v, float dt) {
  VehicleMotionState* ms = v->motionState;
  const VehicleMotionParams* mp = v->motionParams;
  if (!ms || !mp) return;
  // Each component is tested by itself: (1.5, 0, 9.9) becomes (0, 0, 9.9), and the vehicle slides
  // exactly along the axis.
  for (float& c : v->velocity)
    if (std::fabs(c) < StillSpeed) c = 0;
  float n[3];
  float h = EntityTerrainHeight(v->position, n, v->id);
  v->position[0] += dt * v->velocity[0];
  v->position[2] += dt * v->velocity[2];
  v->position[1] = h;
  if (v->Subtype() == static_cast<int32_t>(TroopGroupSubtype) && v->troopMembers) {
    // Fallen soldiers stay where they fell while the group moves on.
    for (int i = 0; i < TroopMemberCount; ++i) {
      TroopMember& m = v->troopMembers[i];
      if (m.state == 6 || m.state == 7) {
        // Offsets are relative to the group, so taking off its displacement keeps the sum: when
        // the group moves 0.5 in x, an offset of 3 becomes 2.5.
        m.xOffset -= dt * v->velocity[0];
        m.zOffset -= dt * v->velocity[2];
      }
    }
  }
  // The wrap to -Pi..Pi comes after SlopeAngles, which uses only the sine and cosine of yaw: 3.2
  // becomes about -3.083.
  v->yaw += dt * v->rates[0];
  SlopeAngles(v->yaw, n, &ms->slopePitch, &ms->slopeRoll);
  while (v->yaw > Pi) v->yaw -= TwoPi;
  while (v->yaw < -Pi) v->yaw += TwoPi;
  v->roll = ms->slopeRoll + ms->joltRoll;
  v->pitch = ms->joltPitch + ms->slopePitch;
  // A data file without a moment of inertia leaves the rates alone rather
  // than turning them into not-a-number.
  if (mp->momentOfInertia != 0) {
    // The torque order is the reverse of the rates: torque[2] drives rates[0], the yaw rate.
    v->rates[2] += dt * ms->torque[0] / mp->momentOfInertia;
    v->rates[1] += dt * ms->torque[1] / mp->momentOfInertia;
    v->rates[0] += dt * ms->torque[2] / mp->momentOfInertia;
  }
}

void TroopGroupMove(SimEntity* entity, float dt) {
  auto* v = dynamic_cast<VehicleEntity*>(entity);
  if (!v) return;
  if (dt == 0) dt = DefaultStep;
  // Runs first because the member heights below need the group's final position. Its early returns
  // do not end this function, so an immobile group still updates its members.
  VehicleMove(v, dt);
  if (!v->troopMembers) return;
  VehicleController* brain = v->Ground();
  // Without a controller -1 matches none of the branches below, and the member states stay as they
  // are.
  int32_t m = brain ? brain->controls[0] : -1;
  for (int i = 0; i < TroopMemberCount; ++i) {
    TroopMember& member = v->troopMembers[i];
    if (member.state == 9) break;  // gone, and so are the ones after it
    bool dying = member.state == 6 || member.state == 7;
    if (m == 0) {
      if (!dying) SetMemberState(v, i, 0);
    } else if (m >= 1 && m <= 4) {
      SetMemberState(v, i, 4);
    } else if (m >= 5) {
      SetMemberState(v, i, 5);
    }
    // Tests the state after the change above, so a member just set to 4 or 5 gets its height in
    // the same call. Other states keep their last y.
    if (member.state == 4 || member.state == 5 || member.state == 8) {
      float at[3] = {v->position[0] + member.xOffset, 0, v->position[2] + member.zOffset};
      member.y = EntityTerrainHeight(at, nullptr, v->id) + TroopFootHeight;
    }
  }
  // Replaces the height VehicleStep gave: the group stands at member 0's height, updated above or
  // not.
  v->position[1] = v->troopMembers[0].y;
}

// Uses no motion state, so it also works before InitVehicleMotion has run.
void SnapVehicleToGround(SimEntity* v) {
  if (!v) return;
  float n[3];
  v->position[1] = EntityTerrainHeight(v->position, n, v->id);
  SlopeAngles(v->yaw, n, &v->pitch, &v->roll);
}
