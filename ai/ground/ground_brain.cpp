// The ground unit brain: driving, scanning, target choice, gun laying,
// bursts and the scatter under fire.
#include "ai/ground/ground_brain.h"

#include <cmath>
#include <initializer_list>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/strings.h"
#include "core/base/timer.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/vehicle_motion.h"
#include "flight/model/flight_records.h"
#include "flight/weapons/weapon_services.h"

// Runs one ground vehicle per frame: Think drives toward the destination, then a state switch
// looks for targets, follows a path or fights, and the resulting throttle and steer go to the
// mover through controls. Scanning refreshes the enemy lists and Select turns an entry into target
// and the engage state; the engage step looks that id up again, aims gun 0 and fires, and falls
// back to watching when nothing is left to shoot at. Hits come in from outside through the
// installed weapon hooks, which may move the destination and switch the target between frames.
// Damage of 60 or more ends all of it.
static bool IsGroundGunUnit(const SimEntity* vehicle);

static bool IsHeavyFlak(const SimEntity* vehicle);

static bool IsArtillery(const SimEntity* vehicle);

GroundBrainHookTable GroundBrainHooks = {};

namespace {

constexpr float Pi = 3.14159265f;
constexpr float HalfPi = 1.5707963f;
constexpr float GroupLeash2 = 36000000.0f;  // 6000 m from the division's position
constexpr float NearTarget = 600.0f;
constexpr float Spacing = 45.0f;
constexpr float ApproachBase = 500.0f;
constexpr float IdleSweep = 0.007f;
constexpr float HeavyFlakFrame = 0.1f;
constexpr int32_t ActionLoop = 6;
constexpr int32_t ActionStopHere = 9;

// Compares type names without regard to case; a null entity or one without a type matches nothing,
// so callers need no check of their own.
bool NamedOneOf(const SimEntity* e, std::initializer_list<const char*> names) {
  if (!e || !e->type) return false;
  for (const char* n : names)
    if (EqualNoCase(e->type->name, n)) return true;
  return false;
}

// Reflects a pitch about the vertical instead of wrapping it, which keeps its sine: 2.0 becomes
// about 1.14. It folds once, so the input should lie within pi of zero.
float Fold(float x) {
  if (x > HalfPi) return Pi - x;
  if (x < -HalfPi) return -Pi - x;
  return x;
}

float VehicleDamage(const SimEntity* e) {
  if (auto* v = dynamic_cast<const VehicleEntity*>(e)) return v->damage;
  return 0;
}

// Moves `angle` toward `wanted` by at most `rate`; the error left.
float Traverse(float* angle, float difference, float rate) {
  const float move = std::fabs(difference) < rate ? difference : std::copysign(rate, difference);
  *angle += move;
  // Zero once the step covers the whole difference: 0.5 to go at a rate of 0.2 moves 0.2 and
  // leaves 0.3. AimGun fires only when this remainder is small.
  return std::fabs(difference - move);
}

// One limit pair: above/below as the first limit's sign says.
float ClampPair(float value, float first, float second) {
  // A first limit of zero or more is the upper bound and the second the lower; a negative first
  // limit swaps the roles. With 0.5 and -0.5, 0.7 becomes 0.5; with -0.2 and 0.3, -0.4 becomes
  // -0.2.
  if (first >= 0) {
    if (value > first) return first;
    if (value < second) return second;
  } else {
    if (value < first) return first;
    if (value > second) return second;
  }
  return value;
}

bool HumanOrTower(const SimEntity* e) { return NamedOneOf(e, {"HUMANRUN", "HUMANGROUP", "FLAKTOWER"}); }

}  // namespace

bool IsGroundGunUnit(const SimEntity* v) {
  return NamedOneOf(v, {"KINGTIGER", "PANZER", "PANTHER", "SHERMANM4", "SHERMANM4A3", "M5", "M3", "SDKFZ", "M18",
                        "PZKV", "STUG3", "US105MM", "US150MM", "AXIS105MM", "AXIS150MM", "M40", "JAGPANZERIV",
                        "HUMANRUN", "W40"});
}

bool IsAntiAircraftUnit(const SimEntity* v) {
  return NamedOneOf(v, {"PZKB1", "ALLIEDFLAKGUN", "M16", "AXISFLAKGUN", "WHIRLWIND", "FLAKTOWER"});
}

bool IsHeavyFlak(const SimEntity* v) { return NamedOneOf(v, {"ALLIEDFLAKGUN", "AXISFLAKGUN", "FLAKTOWER"}); }

bool IsArtillery(const SimEntity* v) { return NamedOneOf(v, {"US105MM", "US150MM", "AXIS105MM", "AXIS150MM", "M40"}); }

VehicleEntity* GroundBrain::Vehicle() const { return dynamic_cast<VehicleEntity*>(vehicle); }

int GroundBrain::IsCannonArmed() const {
  return NamedOneOf(vehicle, {"KINGTIGER", "PANZER", "PANTHER", "SHERMANM4", "SHERMANM4A3", "M5", "ALLIEDFLAKGUN",
                              "M18", "STUG3", "US105MM", "US150MM", "AXIS105MM", "AXIS150MM", "WESPE", "M40",
                              "JAGPANZERIV", "AXISFLAKGUN"});
}

int32_t GroundBrain::FollowPath() {
  VehicleEntity* v = Vehicle();
  // The fallback 11 is neither ActionLoop nor ActionStopHere, so without the hook callers go on
  // driving and never take the vehicle as having stopped at a waypoint.
  if (!v || !GroundBrainHooks.followVehiclePath) return 11;
  return GroundBrainHooks.followVehiclePath(v);
}

void GroundBrain::Think() {
  VehicleEntity* v = Vehicle();
  if (!v) return;
  if (v->damage >= 60.0f) {
    state = GroundOutOfAction;
    return;
  }
  if (!EntityHooks.mainViewSubject || EntityHooks.mainViewSubject() != v) sweepHeld = 0;
  // Heavy guns sit out frames longer than 0.1 s entirely: no scan, no aiming, and controls keep
  // their last values.
  if (FrameStep > HeavyFlakFrame && IsHeavyFlak(v)) return;

  DriveStep();
  if (IntervalTickFlags[kTickEightSeconds]) {
    // The eight-second tick also ends a scatter: formation goes from 1 to a value of 2 to 4, and
    // once that is copied to prevFormation the next hit can scatter the vehicle again.
    auxFlags &= ~GroundUnderFire;
    const int32_t r = RandomOneToN(3);
    formation = r >= 1 && r <= 3 ? r + 1 : 0;
  }
  switch (state) {
    case GroundOutOfAction:
      throttle = steer = 0;
      for (int i = 0; i < 3; ++i) destination[i] = prevDestination[i] = 0;
      sweepHeld = 0;
      auxFlags = 0;
      wanderYaw = wanderPitch = approachDistance = approachBearing = 0;
      target = -1;
      break;
    case GroundHold:
      throttle = steer = 0;
      Scan();
      break;
    case GroundMove:
      DriveStep();
      break;
    case GroundWatch:
      Scan();
      break;
    case GroundPath:
      // Without a waypoint set the vehicle simply runs straight ahead at full throttle.
      if (v->waypointSet < 0) {
        steer = 0;
        throttle = 255;
      } else if (FollowPath() != ActionLoop) {
        DriveAlongPath(true);
      }
      break;
    case GroundEngage:
      Scan();
      if (IsGroundGunUnit(v))
        EngageGround();
      else if (IsAntiAircraftUnit(v))
        EngageAir();
      FollowPath();
      if ((auxFlags & GroundApproachSet) && (flags & GroundFlagStarted)) DriveAlongPath(true);
      break;
    default:
      break;
  }
  // Saved last, so that the next frame's DriveStep can measure how far the destination has moved
  // since this one.
  for (int i = 0; i < 3; ++i) prevDestination[i] = destination[i];
  prevFormation = formation;
  // The vehicle mover's speed and turn words.
  controls[0] = throttle;
  controls[1] = steer;
}

void GroundBrain::DriveStep() {
  VehicleEntity* v = Vehicle();
  if (!v) return;
  // A destination of exactly zero on all three axes means there is none. Steer is left as it was;
  // only the throttle is cut.
  if (destination[0] == 0 && destination[1] == 0 && destination[2] == 0) {
    throttle = 0;
    return;
  }
  const float dx = destination[0] - v->position[0], dz = destination[2] - v->position[2];
  const float d = std::hypot(dx, dz);
  // Headings are measured from +z toward +x, hence atan2(dx, dz). Steer is the wrapped heading
  // error in hundredths of a radian: 0.5 rad to turn gives 50.
  steer = static_cast<int32_t>(WrapPi(std::atan2(dx, dz) - v->yaw) * 100.0f);
  const float moved = std::sqrt((destination[0] - prevDestination[0]) * (destination[0] - prevDestination[0]) +
                                (destination[1] - prevDestination[1]) * (destination[1] - prevDestination[1]) +
                                (destination[2] - prevDestination[2]) * (destination[2] - prevDestination[2]));
  // The speed of the destination itself, so a vehicle close to a moving point matches its pace. A
  // point that moved 0.5 m in 0.05 s gives 10 m/s; with a scale of 2 the throttle is 5 within 5 m,
  // and 7 (7.5 truncated) between 5 and 10 m to catch up.
  const float speed = FrameStep > 0 ? moved / FrameStep : 0.0f;
  const float scale = v->motionParams && v->motionParams->gasScaleFactor > 0 ? v->motionParams->gasScaleFactor : 1.0f;
  if (d < 5) {
    throttle = static_cast<int32_t>(speed / scale);
  } else if (d < 10) {
    throttle = static_cast<int32_t>(speed / scale * 1.5f);
    driveMode = 1;
  } else {
    throttle = 255;
    driveMode = 1;
  }
  if (throttle > 255) throttle = 255;
}

// Unlike DriveStep, this ignores the destination's own motion. With stopNear it halts within 20 m
// and slows to 100 below 75 m; without it the throttle stays at 255 right up to the point.
void GroundBrain::DriveAlongPath(bool stopNear) {
  VehicleEntity* v = Vehicle();
  if (!v) return;
  if (destination[0] == 0 && destination[1] == 0 && destination[2] == 0) {
    throttle = 0;
    return;
  }
  const float dx = destination[0] - v->position[0], dz = destination[2] - v->position[2];
  const float d = std::hypot(dx, dz);
  if (stopNear && d < 20) {
    throttle = steer = 0;
    return;
  }
  throttle = d >= 75 || !stopNear ? 255 : 100;
  steer = static_cast<int32_t>(WrapPi(std::atan2(dx, dz) - v->yaw) * 100.0f);
  driveMode = 2;
}

void GroundBrain::Scan() {
  VehicleEntity* v = Vehicle();
  // Engaging is cleared before the lists are searched; TakeTarget sets it again if this scan picks
  // something.
  auxFlags &= ~GroundEngaging;
  auxFlags |= GroundScanned;
  if (IntervalTickFlags[kTickOneSecond]) {
    if (IsGroundGunUnit(v))
      ScanGround();
    else if (IsAntiAircraftUnit(v))
      ScanAir();
  }
  GunSweep();
  if ((auxFlags & GroundApproachSet) && (flags & GroundFlagStarted)) DriveAlongPath(true);
  auxFlags |= GroundSettled;
}

// Runs after each selection and does nothing while a target is held. Otherwise the unit goes back
// to watching, and one without a group holds for good measure only when its path says stop and the
// waypoint hook agrees.
void GroundBrain::ScanTail() {
  if (target != -1) return;
  state = GroundWatch;
  VehicleEntity* v = Vehicle();
  if (v && !v->owningGroup && FollowPath() == ActionStopHere && GroundBrainHooks.vehicleWaypointReached &&
      GroundBrainHooks.vehicleWaypointReached(v))
    state = GroundHold;
}

void GroundBrain::ScanGround() {
  // Staggers the costly work: about 10 percent of calls rescan, a further 27 percent (30 of the
  // remaining 90) only refresh bearings, and the rest select from the list as it stands.
  if (RandomOneToN(100) > 90) {
    ScanVehicles(this, GroundScanRadius, 0);
    RefreshBearings(this, &enemyVehicles);
  } else if (RandomOneToN(100) > 70) {
    RefreshBearings(this, &enemyVehicles);
  }
  Select(enemyVehicles);
  ScanTail();
}

void GroundBrain::ScanAir() {
  // Selection happens only after a fresh scan, on about 5 percent of calls for heavy flak and 30
  // percent for the others, so a current target is kept in between.
  if (RandomOneToN(100) > (IsHeavyFlak(vehicle) ? 95 : 70)) {
    ScanTargets(this, GroundAirScanRadius, 0);
    RefreshBearings(this, &enemyAircraft);
    Select(enemyAircraft);
  }
  ScanTail();
}

bool GroundBrain::Engageable(TargetNode* node) {
  SimEntity* own = vehicle;
  SimEntity* e = node ? FindEntity(static_cast<uint32_t>(node->objectId)) : nullptr;
  if (!e || !own) return false;
  // A grouped vehicle measures the leash from its group's position, not its own, so a chase cannot
  // pull it away from the division.
  if (SimEntity* group = own->owningGroup) {
    const float dx = e->position[0] - group->position[0], dz = e->position[2] - group->position[2];
    if (dx * dx + dz * dz > GroupLeash2) return false;
  }
  // Must come before the checks below, which read the node's aim and distance.
  if (!BearingToTarget(this, node)) return false;
  // The same 60 damage at which Think puts a vehicle out of action, so knocked-out vehicles are no
  // longer shot at. Aircraft must be above the gun (aim[1] > 0) and below 100 damage.
  if (e->Category() == CategoryVehicle) return VehicleDamage(e) < 60.0f && node->distance <= GroundVehicleRange;
  if (auto* a = AsAircraftEntity(e)) return node->aim[1] > 0 && a->totalDamage < 100.0f && node->distance <= GroundAirRange;
  return false;
}

void GroundBrain::TakeTarget(int32_t id) {
  target = id;
  state = GroundEngage;
  auxFlags |= GroundEngaging;
}

// Takes the first match in list order, not the nearest by comparison. The first pass wants a
// target within 600 m on the ground plane that is no human or tower; the second accepts whatever
// is engageable, those included.
void GroundBrain::Select(TargetNode* list) {
  target = -1;
  for (TargetNode* n = list; n; n = n->next) {
    if (!Engageable(n)) continue;
    if (std::hypot(n->aim[0], n->aim[2]) > NearTarget) continue;
    if (HumanOrTower(FindEntity(static_cast<uint32_t>(n->objectId)))) continue;
    TakeTarget(n->objectId);
    return;
  }
  for (TargetNode* n = list; n; n = n->next) {
    if (Engageable(n)) {
      TakeTarget(n->objectId);
      return;
    }
  }
}

void GroundBrain::EngageGround() {
  TargetNode* n = FindTargetNode(enemyVehicles, target);
  if (n && Engageable(n)) {
    // Only about a quarter of the calls reconsider the approach; firing goes on in either case.
    if (IsMobileVehicle(vehicle) && RandomOneToN(100) > 75) Approach(n);
    FireAtGround(n);
    return;
  }
  target = -1;
  state = GroundWatch;
  auxFlags |= GroundScanned;
  auxFlags &= ~(GroundEngaging | GroundApproachSet);
}

void GroundBrain::Approach(TargetNode* n) {
  SimEntity* t = FindEntity(static_cast<uint32_t>(n->objectId));
  VehicleEntity* v = Vehicle();
  if (!t || !v || t->Category() != CategoryVehicle) {
    auxFlags &= ~GroundApproachSet;
    return;
  }
  const float toDestination = std::hypot(destination[0] - v->position[0], destination[2] - v->position[2]);
  // A new stopping point is chosen when none is set, the target is beyond 1.3 gun ranges, the old
  // point is more than 1.1 times as far as the target, or on a rare roll. Otherwise the old one
  // stands, so the vehicle does not weave.
  if (!(auxFlags & GroundApproachSet) || n->distance > 1.3f * GroundGunRange || toDestination > 1.1f * n->distance ||
      RandomOneToN(500) == 5) {
    auxFlags |= GroundApproachSet;
    // Two rolls of up to 167 m plus 60 give about 60 to 393 m, with middle values likeliest. The
    // factor makes that 24 to 157 m for the listed types and 120 to 787 m for artillery.
    const float m = RandomFloat(ApproachBase / 3) + RandomFloat(ApproachBase / 3) + 60.0f;
    float factor = 1.0f;
    if (NamedOneOf(v, {"JEEP", "PZKB1", "GMCTRUCK", "M16", "M3", "SDKFZ", "M18", "PZKV", "AXISMOTO", "WESPE",
                       "WRECKER", "KUBEL", "JAGPANZERIV", "OPEL", "GMCSMALL", "HUMANRUN", "WHIRLWIND", "W40",
                       "KETTEN", "HORSEWAGON", "HUMANGROUP"}))
      factor = 0.4f;
    else if (IsArtillery(v))
      factor = 2.0f;
    // Capped at the present distance so that the point never lies behind the vehicle. For a target
    // 1000 m along +z and a distance of 200, the destination is 800 m along +z.
    approachDistance = std::fmin(m * factor, n->distance);
    approachBearing = WrapPi(std::atan2(t->position[0] - v->position[0], t->position[2] - v->position[2]));
    destination[0] = t->position[0] - approachDistance * std::sin(approachBearing);
    destination[1] = t->position[1];
    destination[2] = t->position[2] - approachDistance * std::cos(approachBearing);
  }
  DriveAlongPath(true);
}

void GroundBrain::FireAtGround(TargetNode* n) {
  if (n->distance > GroundGunRange) return;
  VehicleEntity* v = Vehicle();
  Armament* arm = v ? v->armament : nullptr;
  GunNode* gun = arm ? arm->FindGun(0) : nullptr;
  if (!gun) return;
  if (RandomOneToN(5) == 1)
    GunSolution(this, n, gun->muzzle, gun->muzzleSpeed);
  else
    LeadTargetWithOwnSpeed(this, n);
  AimGun(n, gun);
  // Artillery keeps laying its gun while driving but fires only with the throttle at zero.
  if (IsArtillery(v) && throttle != 0) return;
  // The id picks the toggle, so vehicles with different remainders follow different toggles and
  // their bursts need not coincide.
  if (BlinkToggles[v->id % kBlinkToggleCount]) arm->FireGuns();
}

void GroundBrain::EngageAir() {
  TargetNode* n = FindTargetNode(enemyAircraft, target);
  // The walk starts at the current target and goes on down the list, so a lost aircraft is
  // replaced by a later entry; a target no longer listed ends the engagement.
  for (; n; n = n->next) {
    if (!Engageable(n)) continue;
    target = n->objectId;
    FireAtAir(n);
    return;
  }
  target = -1;
  state = GroundWatch;
  auxFlags |= GroundScanned;
  auxFlags &= ~GroundEngaging;
}

void GroundBrain::FireAtAir(TargetNode* n) {
  VehicleEntity* v = Vehicle();
  Armament* arm = v ? v->armament : nullptr;
  GunNode* gun = arm ? arm->FindGun(0) : nullptr;
  if (!gun) return;
  const bool heavy = IsHeavyFlak(v);
  if (n->distance >= 230.0f || heavy)
    LeadTargetWithOwnSpeed(this, n);
  else
    GunSolution(this, n, gun->muzzle, gun->muzzleSpeed);
  AimGun(n, gun);
  if (heavy) return;  // the flak zones fire the heavy guns
  if (!BlinkToggles[v->id % kBlinkToggleCount]) return;
  arm->FireGuns();
  SimEntity* t = FindEntity(static_cast<uint32_t>(n->objectId));
  // Tells the pilot who is shooting at it, but only for aircraft without the remote flag.
  if (t && !(t->flags & EntityFlagRemote))
    if (PilotBrain* pilot = PilotBrainOf(t)) pilot->flakAttackerId = static_cast<int32_t>(v->id);
}

void GroundBrain::AimGun(TargetNode* n, GunNode* gun) {
  Armament* arm = vehicle ? vehicle->GetArmament() : nullptr;
  if (!gun || !arm) return;
  float yaw = 0, pitch = 0;
  // Without a target the wanted angles stay zero, and the gun swings back to its centre.
  if (target != -1 && n) {
    yaw = std::atan2(n->aim[0], n->aim[2]);
    pitch = std::atan2(n->aim[1], std::hypot(n->aim[0], n->aim[2]));
  }
  float error = 0;
  // One error goes into both yaw and pitch, up to 0.002 rad for these two types and 0.0015 for
  // units that are not anti-aircraft, about 1.5 m at 1000 m. Other flak gets none.
  if (NamedOneOf(vehicle, {"M16", "WHIRLWIND"}))
    error = (RandomFloat(0.4f) - 0.2f) * 0.01f;
  else if (!IsAntiAircraftUnit(vehicle))
    error = (RandomFloat(0.3f) - 0.15f) * 0.01f;
  yaw += error;
  pitch += error;
  const float rate = GroundTraverseRate * FrameStep;
  gun->mountYaw = WrapPi(gun->mountYaw);
  const float yawLeft = Traverse(&gun->mountYaw, WrapPi(yaw - gun->mountYaw), rate);
  const float pitchLeft = Traverse(&gun->mountPitch, Fold(pitch - gun->mountPitch), rate);
  // Clamping follows the traverse because the trigger depends on it: a gun stopped by its mount
  // limits must not fire, even if the remaining error is small.
  const int clamped = ClampGun(gun);
  if (!clamped && yawLeft <= GroundAimTolerance && pitchLeft <= GroundAimTolerance)
    arm->TriggerGun(0);
  else
    arm->StopGun(0);
}

int GroundBrain::ClampGun(GunNode* g) {
  if (!g) return 0;
  const float yaw = ClampPair(g->mountYaw, g->yawMax, g->yawMin);
  const float pitch = ClampPair(g->mountPitch, g->pitchMax, g->pitchMin);
  // Trimming by no more than the aim tolerance does not count as clamped, so a gun resting at its
  // limit can still fire.
  const bool big = std::fabs(yaw - g->mountYaw) > GroundAimTolerance || std::fabs(pitch - g->mountPitch) > GroundAimTolerance;
  g->mountYaw = WrapPi(yaw);
  g->mountPitch = Fold(pitch);
  return big ? 1 : 0;
}

void GroundBrain::GunSweep() {
  Armament* arm = vehicle ? vehicle->GetArmament() : nullptr;
  GunNode* gun = arm && arm->guns ? arm->FindGun(0) : nullptr;
  if (!gun || sweepHeld) return;
  // The drift is drawn anew only on the ten and twelve second ticks and added on each call in
  // between, giving a slow, steady sweep with pitch at half the yaw rate.
  if (IntervalTickFlags[kTickTenSeconds]) wanderYaw = RandomFloat(IdleSweep) * (RandomOneToN(2) == 1 ? -1.0f : 1.0f);
  if (IntervalTickFlags[kTickTwelveSeconds])
    wanderPitch = RandomFloat(IdleSweep / 2) * (RandomOneToN(2) == 1 ? -1.0f : 1.0f);
  gun->mountYaw += wanderYaw;
  gun->mountPitch += wanderPitch;
  ClampGun(gun);
}

// Only vehicles in a group react. Against aircraft only anti-aircraft units change target, on
// about half the hits; a vehicle that shoots back is taken at once unless it is the target
// already.
void GroundBrain::ReactToHit(SimEntity* shooter) {
  if (state == GroundOutOfAction || !vehicle || !vehicle->owningGroup || !shooter || HumanOrTower(shooter)) return;
  formation = 1;
  auxFlags |= GroundUnderFire;
  Scatter();
  if (AsAircraftEntity(shooter)) {
    if (IsAntiAircraftUnit(vehicle) && RandomFloat(4.0f) > 2.0f) TakeTarget(static_cast<int32_t>(shooter->id));
  } else if (shooter->Category() == CategoryVehicle && target != static_cast<int32_t>(shooter->id)) {
    TakeTarget(static_cast<int32_t>(shooter->id));
  }
}

void GroundBrain::Scatter() {
  // Tests the previous frame's formation because ReactToHit has just set the current one to 1.
  // Further hits therefore do not pick new points until the eight-second tick has changed it.
  if (prevFormation == 1 || !vehicle) return;
  // The dash goes up to 45 degrees to one side of the present heading and at least 45 m; rolls
  // below that are raised to it, so about half of them end at exactly 45.
  const float angle = WrapPi(RandomFloat(0.7854f) + vehicle->yaw);
  const float distance = std::fmax(Spacing, RandomFloat(90.0f));
  destination[0] = vehicle->position[0] + distance * std::sin(angle);
  destination[1] = vehicle->position[1];
  destination[2] = vehicle->position[2] + distance * std::cos(angle);
}

// Must run before weapons can reach the brains. Entities that are no vehicle, or whose controller
// is no GroundBrain, are ignored by the first hook and count as not cannon-armed in the second.
void InstallGroundBrains() {
  WeaponHooks.reactToHit = [](SimEntity* vehicle, SimEntity* shooter) {
    auto* v = dynamic_cast<VehicleEntity*>(vehicle);
    if (auto* brain = v ? dynamic_cast<GroundBrain*>(v->controller) : nullptr) brain->ReactToHit(shooter);
  };
  WeaponHooks.isCannonArmed = [](SimEntity* vehicle) {
    auto* v = dynamic_cast<VehicleEntity*>(vehicle);
    auto* brain = v ? dynamic_cast<GroundBrain*>(v->controller) : nullptr;
    return brain ? brain->IsCannonArmed() : 0;
  };
}
