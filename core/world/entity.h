// The entity classes: every simulated thing of a flight is a SimEntity in
// one fixed-size block of the SimEntity pool, owned by the entity registry.
//
// Nine virtual operations, in slot order: destroy (the destructor; see
// DestroyEntity), Think, Update(step), SetArmament, GetArmament,
// GroundHeight, IsDestroyed, IsAlive and StateWord. What else differs by
// type is carried by the callback fields that the model binding installs.
// Units are metres, seconds and radians, y up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"

struct Armament;
struct Shape;
struct AttitudeRecord;
struct FlightState;
struct AeroModel;
struct BuffetRecord;
struct NetMotionState;
struct VehicleMotionParams;
struct VehicleMotionState;

// Entity flags.
constexpr uint32_t EntityFlagPlayer = 0x20;
constexpr uint32_t EntityFlagRemote = 0x80;
constexpr uint32_t EntityFlagPlayerToo = 0x100;
constexpr uint32_t EntityFlagKeep = 0x400;
constexpr uint32_t EntityFlagNotSaved = 0x800;

// Size of a SimEntity pool block: room for the largest class.
constexpr size_t EntityBlockSize = 1024;

// The effects clock of the objects pass, seconds; new entities start from it.
extern float EffectsClock;

// One node of an entity's list of timed damage effects. The damage model
// takes the nodes with AllocBlock; FreeNodeList returns a whole list.
struct TimedEffect {
  TimedEffect* next;
  int32_t node;  // model node
  float secondsLeft;
  float intensity;
  int32_t kind;  // 1..4
};
void FreeNodeList(TimedEffect* head);

// The empty callbacks, one per callback type.
void NoOp(SimEntity* entity, int pass);
void NoOp(SimEntity* entity);
void NoOp(SimEntity* entity, ModelNode* node);
int NoOp(void** postDraw, SimEntity* entity, ModelNode* node, int pass);
// The constructor's damage-effects callback: brings the entity's effects
// clock to the global one.
void SyncEffectsClock(SimEntity* entity);
int AlwaysTrue();

class SimEntity {
 public:
  SimEntity();
  virtual ~SimEntity();                        // slot 0
  virtual void Think() {}                      // slot 1
  virtual void Update(float /*dt*/) {}         // slot 2
  virtual void SetArmament(Armament*) {}       // slot 3
  virtual Armament* GetArmament() { return nullptr; }  // slot 4
  virtual float GroundHeight(float* normal);   // slot 5
  virtual int IsDestroyed() { return 0; }      // slot 6
  virtual int IsAlive() { return 1; }          // slot 7
  virtual int StateWord() { return 0; }        // slot 8

  int32_t Category() const { return type ? type->category : 0; }
  int32_t Subtype() const { return type ? type->subtype : 0; }

  uint32_t id = 0;
  int32_t missionTag = -1;
  int32_t soundsAttached = 0;
  EntityType* type = nullptr;
  DrawModelFn drawModel;
  DamageEffectsFn damageEffects;
  float effectsClock;
  float hitMarker = -1.0f;
  int32_t effectsWhenCulled = 0;
  int32_t translucent = 0;
  AnimateNodeFn animateNode;
  ChooseNodeFn chooseNode;
  Shape* model = nullptr;
  Shape* damagedModel = nullptr;
  Shape* shadowModel = nullptr;
  Shape* shadowModel2 = nullptr;
  TimedEffect* timedEffects = nullptr;
  int32_t side = 0;
  float position[3] = {0, 0, 0};
  float motionScratch[2][3] = {{0, 0, 0}, {0, 0, 0}};
  float yaw = 0, pitch = 0, roll = 0;
  float velocity[3] = {0, 0, 0};
  float speed = 0;
  float rates[3] = {0, 0, 0};
  int32_t motionWords[4] = {0, 0, 0, 0};
  uint32_t flags = 0;
  int32_t groupNumber = 0;
  NetMotionState* netMotion = nullptr;
  SimEntity* owningGroup = nullptr;
  int32_t iconHidden = 0;
  int32_t inactive = 0;
  int32_t stateWord = 0;
};

// Flights, army groups, divisions and airbases (0x6000).
class GroupEntity : public SimEntity {
 public:
  GroupEntity();
  void Think() override;
  void Update(float dt) override;
  // Brain::Attach of the group's controller with the group.
  void AttachController();

  int32_t memberCapacity = 0;
  int32_t memberCount = 0;
  SimEntity** members = nullptr;
  Brain* controller = nullptr;
  int32_t* groupInfo = nullptr;  // four words
  GroupEntity* linkedGroup = nullptr;
  int32_t nation = -1;           // from the mission's nation key
  int32_t reservedAirbase = -1;  // airbase row whose parking this flight holds, -1 none
  int32_t brainSwitch = 1;       // 0 after the mission switched its brains off
  uint8_t groupFlag = 0;
};

// Buildings and bridges (0x2000).
class StructureEntity : public SimEntity {
 public:
  StructureEntity();
  int IsDestroyed() override { return damage >= 100.0f; }
  int IsAlive() override { return damage < 100.0f; }
  int StateWord() override { return damage >= 80.0f; }

  float damage = 0;
  int32_t damageWords[4] = {0, 0, 0, 0};
  float scale = 1.0f;
  float extents[3] = {0, 0, 0};
  uint8_t tileX = 0, tileZ = 0;
  char cityName[32] = "No City\n";
};

// Position, state and frame words of one member of a troop group.
struct TroopMember {
  float xOffset, y, zOffset;
  int32_t state;
  int32_t frame;
};
constexpr int TroopMemberCount = 8;

using VehicleMotionFn = void (*)(SimEntity* vehicle, float dt);

// Tanks, trucks, guns, soldiers and troop groups (0x3000).
class VehicleEntity : public SimEntity {
 public:
  VehicleEntity();
  ~VehicleEntity() override;
  void Think() override;
  void Update(float dt) override;
  void SetArmament(Armament* a) override { armament = a; }
  Armament* GetArmament() override { return armament; }
  int IsDestroyed() override { return damage >= 100.0f; }
  int IsAlive() override { return damage < 100.0f; }
  int StateWord() override { return stateWord; }
  // Creates the controller (kind 1: ground), attaches it and stores it.
  void AttachBrain(int kind);
  // The controller when it drives the vehicle (a ground brain).
  VehicleController* Ground() const;

  Brain* controller = nullptr;
  int32_t controls[5] = {0, 0, 0, 0, 0};  // speed, turn, gun yaw, gun pitch, fire
  VehicleMotionParams* motionParams = nullptr;
  VehicleMotionState* motionState = nullptr;
  float joltScale = 0.02f;
  Armament* armament = nullptr;
  float damage = 0;
  int32_t vehicleWord = 0;
  uint8_t vehicleFlag = 0;
  int32_t nationCode = -1;
  VehicleMotionFn motion;
  int32_t waypointSet = -1;
  int32_t currentWaypoint = 0;
  int32_t frameCounter = 0;
  int32_t frameCount = 0;
  int32_t soldierState = 0;
  TroopMember* troopMembers = nullptr;  // troop groups: 8 records
};

// A soldier on foot.
class HumanEntity : public VehicleEntity {
 public:
  HumanEntity();
};

// Waypoint markers of the editor and briefing map (0x8000).
class MarkerEntity : public SimEntity {
 public:
  MarkerEntity();

  int32_t linkFlag = 0;  // 0: the route point links back to this marker
  RoutePoint* routePoint = nullptr;
  void (*moved)(MarkerEntity* marker);
};
// The marker's moved callback: copies its position into the route point.
void MarkerCopyPositionToRoutePoint(MarkerEntity* marker);

using AircraftMotionFn = int (*)(SimEntity* aircraft, float dt);

// One engine of an aircraft (the flight model's EngineRecord); the engine
// model owns the words not named here.
struct AircraftEngine {
  int32_t running;
  float thrust;  // lbf
  float rpm;
  float word3;
  float value4;  // 75.0 at creation and on repair
  float value5;  // 130.0 at creation and on repair
  float damage;  // percent
  float accumulators[3];  // propeller, coolant and oil damage (percent)
};
using EngineRecord = AircraftEngine;

// Number of component damage accumulators of an aircraft (percent each).
constexpr int AircraftDamageComponents = 42;

// Aircraft (0x1000). The flight and damage models own the words not named
// here; the constructor zeroes them.
class AircraftEntity : public SimEntity {
 public:
  AircraftEntity();
  ~AircraftEntity() override;
  void Think() override;
  void Update(float dt) override;
  void SetArmament(Armament* a) override { armament = a; }
  Armament* GetArmament() override { return armament; }
  float GroundHeight(float* normal) override;
  int IsDestroyed() override;
  int IsAlive() override { return !IsDestroyed(); }
  int StateWord() override { return stateWord; }
  void AttachBrain(int kind);
  // The pilot back aboard under a closed canopy, gear and flaps up, the
  // surfaces neutral and the throttle at 0.9: the state of a new or
  // revived aircraft.
  void ResetControlState();

  int32_t lastAttacker = -1;
  int32_t previousAttacker = -1;
  AttitudeRecord* attitude = nullptr;
  Brain* controller = nullptr;
  AircraftMotionFn motionModel = nullptr;
  void* hitHandler = nullptr;
  uint8_t engineCount = 0;
  uint8_t engineKind = 0;
  AircraftEngine engines[4];
  // Control positions: throttle lever (0.9 at creation and revival),
  // surfaces, flaps and slats in degrees.
  float throttle = 0;
  float aileron = 0, rudder = 0, elevator = 0;
  float flapAngle = 0;
  float slatAngle = 0;
  AeroModel* aeroModel = nullptr;
  FlightState* flightState = nullptr;
  uint8_t gearLever = 0;  // 1 down, 0 up, 2 collapsed
  float gearRetraction[3] = {100.0f, 100.0f, 100.0f};  // percent up: left, right, third leg
  uint8_t canopyState = 1;  // 1 closed, 2 gone
  float canopyTravel = 0;
  int32_t pilotAboard = 0;
  uint8_t flapSetting = 0;  // 0, 7, 20 or 40 degrees
  float slatTarget = 0;     // 0 or 5 degrees
  float airborneWords[2] = {0, 100.0f};  // read by the airborne model
  int32_t onWheels = 0;
  int32_t grounded = 0;
  // Body-axis accelerations in g and the normal load factor.
  float longitudinalG = 0, lateralG = 0, loadFactor = 0;
  // Component damage accumulators (percent), laid out by the damage model.
  float componentDamage[AircraftDamageComponents] = {};
  BuffetRecord* buffet = nullptr;
  Armament* armament = nullptr;
  // Fuel: six tank slots (US gallons times the fuel factor), which of them
  // feed the engines, and the mission's fuel factor (1.0 when bound).
  float fuelTank[6] = {};
  int32_t fuelFeeding[6] = {};
  float fuelFactor = 0;
  float totalDamage = 0;
  // Codes of the parts lost to hits (OR of their part codes), and the part
  // of it the radio has announced.
  uint32_t lostPartMask = 0;
  uint32_t radioReportedMask = 0;
  int32_t killCounted = 0;
  char mpCallSign[30] = {};
  char callSign[30] = "none";
  char nationName[32] = {};
  int32_t nationCode = -1;
  int32_t waypointSet = -1;
  int32_t currentWaypoint = 0;
  int32_t killCount = 0;
  int32_t groundCacheValid = 0;
  float groundHeight = 0;
  float groundNormal[3] = {0, 1, 0};
};

static_assert(sizeof(AircraftEntity) <= EntityBlockSize);
static_assert(sizeof(VehicleEntity) <= EntityBlockSize);
static_assert(sizeof(StructureEntity) <= EntityBlockSize);
static_assert(sizeof(GroupEntity) <= EntityBlockSize);
static_assert(sizeof(MarkerEntity) <= EntityBlockSize);

// Constructs an entity of class T in a new SimEntity pool block; null when
// the pool has no block.
template <typename T>
T* NewEntity() {
  void* block = AllocFixedBlock(Pools::SimEntity, 0);
  return block ? new (block) T() : nullptr;
}

// Takes `member` out of its owning group's member array (the last member
// moves into its place, the last slot is cleared) and clears its link. The
// members stay packed at the front of the array.
void LeaveOwningGroup(SimEntity* member);

// Slot 0: runs the class's destructor; with bit 0 of `flags` set the block
// goes back to the SimEntity pool.
void DestroyEntity(SimEntity* entity, int flags);

// 1 for the vehicle subtypes that move (not the runway, the fixed guns and
// the flak tower), 0 otherwise and for null.
int IsMobileVehicle(const SimEntity* entity);

// Set-ups of the running soldier (0x301D) and the troop group (0x3025),
// called by the model binding.
void InitRunningSoldier(VehicleEntity* entity);
void InitTroopGroup(VehicleEntity* entity);
