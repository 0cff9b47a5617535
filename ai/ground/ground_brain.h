// The brain of a computer-driven ground vehicle, gun or flak site.
//
// Each frame it drives along the vehicle's path or to a point it chose,
// holds or watches, scans for enemies once a second (gun units for
// vehicles within 3800 m, anti-aircraft units for aircraft within 11286 m),
// picks a target, traverses gun 0 toward it at 1.2 rad/s and fires in the
// bursts of the three blink toggles, closes in on enemy vehicles and
// scatters when shot at. Its outputs are the throttle (0..255), the steer
// (heading error in hundredths of a radian) and the drive mode, which
// Think copies into the speed and turn words the vehicle mover reads, and
// the triggers of the vehicle's armament.
//
// States: 0 out of action (for good, from damage 60), 1 hold, 2 move,
// 3 watch, 4 path, 5 engage.
#pragma once

#include <cstdint>

#include "core/world/entity_services.h"

class SimEntity;
class VehicleEntity;
class GroupBrain;
struct GunNode;
struct TargetNode;

// Group bits of a ground brain's base flags.
constexpr uint32_t GroundFlagStarted = 0x20000;      // set by GroupBrain::StartMembers
constexpr uint32_t GroundFlagStartedToo = 0x40000;   // set with it
constexpr uint32_t GroundFlagGroupMember = 0x80000;  // set by GroupBrain::AddMember

// Order bits in the base auxFlags.
constexpr uint32_t GroundSettled = 0x10000;
constexpr uint32_t GroundScanned = 0x20000;
constexpr uint32_t GroundEngaging = 0x80000;
constexpr uint32_t GroundApproachSet = 0x100000;
constexpr uint32_t GroundUnderFire = 0x200000;

enum GroundState : int32_t {
  GroundOutOfAction = 0,
  GroundHold = 1,
  GroundMove = 2,
  GroundWatch = 3,
  GroundPath = 4,
  GroundEngage = 5,
};

// Figures of the ground AI.
constexpr float GroundGunRange = 800.0f;
constexpr float GroundScanRadius = 3800.0f;
constexpr float GroundAirScanRadius = 11286.0f;
constexpr float GroundAirRange = 1100.0f;
constexpr float GroundVehicleRange = 800.0f * 3.3f;  // 2640
constexpr float GroundTraverseRate = 1.2f;           // rad/s
constexpr float GroundAimTolerance = 0.5f;

// What the ground brain uses of the waypoint paths (a room above it);
// empty slots: no path.
struct GroundBrainHookTable {
  // Sets the brain's destination to the current path point (advancing
  // within 20 m, looping when the last point says so): the point's action,
  // 11 when there is none.
  int32_t (*followVehiclePath)(VehicleEntity* vehicle);
  // Nonzero when the vehicle stands at its current path point.
  int (*vehicleWaypointReached)(VehicleEntity* vehicle);
};
extern GroundBrainHookTable GroundBrainHooks;

class GroundBrain : public VehicleController {
 public:
  GroundBrain() = default;
  void Think() override;
  // Remembers the vehicle.
  void Attach(SimEntity* entity) override { vehicle = entity; }
  // Clamps gun mount angles to their limits and wraps them: 1 when either
  // correction exceeded 0.5 rad.
  void ClampGunAngles(GunNode* gun) override { ClampGun(gun); }
  static int ClampGun(GunNode* gun);
  // A projectile from `shooter` reached the vehicle: scatter, and perhaps
  // turn on the shooter.
  void ReactToHit(SimEntity* shooter);
  int IsCannonArmed() const;
  // Nonzero when the vehicle was added to a division.
  int IsGroupMember() const { return (flags & GroundFlagGroupMember) != 0; }

  // Parts of Think, callable on their own.
  void DriveStep();
  void DriveAlongPath(bool stopNear);
  void Scan();
  // True when the node's target may be fought now (refreshes its bearing).
  bool Engageable(TargetNode* node);
  // Picks the target from a list: a near one first, then any.
  void Select(TargetNode* list);
  // Traverses gun 0 toward the node's aim and sets or stops its trigger.
  void AimGun(TargetNode* node, GunNode* gun);

  float wanderYaw = 0, wanderPitch = 0;
  float approachDistance = 0, approachBearing = 0;
  int32_t driveMode = 2;
  SimEntity* vehicle = nullptr;
  int32_t sequence = -1;
  int32_t formationIndex = -1;
  int32_t formation = 0;
  GroupBrain* groupBrain = nullptr;
  float destination[3] = {0, 0, 0};
  float prevDestination[3] = {0, 0, 0};
  int32_t prevFormation = 0;
  int32_t throttle = 0;
  int32_t steer = 0;
  int32_t target = -1;
  int32_t sweepHeld = 0;

 private:
  VehicleEntity* Vehicle() const;
  int32_t FollowPath();
  void ScanGround();
  void ScanAir();
  void ScanTail();
  void EngageGround();
  void EngageAir();
  void Approach(TargetNode* node);
  void FireAtGround(TargetNode* node);
  void FireAtAir(TargetNode* node);
  void GunSweep();
  void Scatter();
  void TakeTarget(int32_t id);
};

// Vehicle classes by the type's catalog name.
bool IsAntiAircraftUnit(const SimEntity* vehicle);

// Fills the weapons' slots that reach the ground brains (hit reaction,
// cannon test).
void InstallGroundBrains();
