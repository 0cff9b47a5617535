// Mission triggers: a trigger holds up to two checks and two actions and a
// logic mode that says how the checks combine. The mission reader builds
// them from ".Trigger" blocks; ResolveTriggers binds them at the start of a
// flight; UpdateTriggers evaluates the armed ones and fires their actions.
// Triggers flagged as objectives decide the mission's outcome.
//
// Operand slots are 128 bytes: either zero-terminated text or a 32-bit
// integer or float in the first four bytes, by kind (see
// trigger_conditions.cpp and trigger_actions.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

class SimEntity;
class GroupEntity;
class TextReader;
struct HitRecord;

constexpr int TriggerNameSize = 64;
constexpr int TriggerSlotSize = 128;
constexpr int ConditionSlotCount = 6;
constexpr int ActionSlotCount = 5;

enum TriggerFlag : int32_t {
  TriggerArmed = 1,
  TriggerObjective = 2,
  TriggerSleeping = 4,
  TriggerDeleteAfterFiring = 0x10,
  TriggerWaiting = 0x20,
};

// Check kinds 0..30; 31 none.
enum ConditionKind : int32_t {
  CondTime = 0, CondPlaneReached, CondFlightReached, CondReachedMinAlt, CondReachedMaxAlt,
  CondReachedMinSpeed, CondReachedMaxSpeed, CondPlaneDamaged, CondTankDamaged, CondObjectDamaged,
  CondObjectNotDamaged, CondPlaneNotDamaged, CondTankNotDamaged, CondPlanesRemaining, CondPlanesAliveMo,
  CondPlanesRemainingInSquad, CondPlanesAliveInSquadMo, CondDivisionHealthGreater, CondDivisionHealthLess,
  CondAlliedVehiclesDestroyed, CondAxisVehiclesDestroyed, CondDivisionVehiclesDestroyed, CondAllMoComplete,
  CondUnitsDestroyed, CondFuelLevel, CondRandom, CondCloseToFlight, CondFlightCloseToFlight,
  CondCloseToTarget, CondFlightCloseToTarget, CondFlightCloseToDivision, CondNone = 31,
};

// Action kinds 0..24; 25 none.
enum ActionKind : int32_t {
  ActChangeWaypoint = 0, ActChangeFlightWaypoint, ActChangeWayset, ActPlaySound, ActPlayEffect,
  ActDisplayText, ActDisplayScrollingText, ActDisplayFadingText, ActDisplayLogo, ActEndSim, ActDamageObj,
  ActChangeCam, ActRotateCamYaw, ActRotateCamPitch, ActMoveCamDist, ActStartCinema, ActEndCinema,
  ActLoadNextMission, ActChangeSide, ActParachuteDrop, ActTriggerATrigger, ActAwakeObj, ActDamageObjAlias,
  ActDamagePlane, ActBrainSet, ActNone = 25,
};

// Slot helpers: a number in the first four bytes, or bounded text.
int32_t SlotInt(const char* slot);
float SlotReal(const char* slot);
void SetSlotInt(char* slot, int32_t value);
void SetSlotReal(char* slot, float value);
void SetSlotText(char* slot, const char* text);

struct Trigger;
struct TriggerCondition;
struct TriggerAction;
using ConditionTest = int (*)(char* slot0, int32_t param1, int32_t param2, TriggerCondition* condition);
using ActionRun = void (*)(char* slot0, int32_t param1, int32_t param2, TriggerAction* action);

struct TriggerCondition {
  int32_t present[ConditionSlotCount];  // -1 empty, 1 filled by the reader
  char slot[ConditionSlotCount][TriggerSlotSize];
  int32_t kind = CondNone;
  int32_t param1 = 0, param2 = 0;
  Trigger* owner = nullptr;
  int32_t met = 0;      // the test has held once; never goes back to 0
  int32_t waiting = 0;  // bit 1: param1 unresolved, bit 2: param2
  ConditionTest test = nullptr;
  void Clear();
};

struct TriggerAction {
  int32_t present[ActionSlotCount];
  char slot[ActionSlotCount][TriggerSlotSize];
  int32_t kind = ActNone;
  int32_t param1 = 0, param2 = 0;
  Trigger* owner = nullptr;
  int32_t waiting = 0;
  ActionRun run = nullptr;
  void Clear();
};

struct Trigger {
  Trigger();
  ~Trigger();
  Trigger(const Trigger&) = delete;
  Trigger& operator=(const Trigger&) = delete;
  void SetLogic(int32_t value) { logic = value; }
  // Evaluates the checks by the logic and fires the actions: true when it fired.
  bool Evaluate();
  // Runs both actions whose kind is not none, then disarms the trigger.
  void FireActions();

  int32_t flags = TriggerArmed;
  int32_t hidden = 0;
  char name[TriggerNameSize] = {};
  float startTime = 0;  // mission time of the first evaluation
  int32_t logic = 0;    // 0 first check only, 1 OR, 2 AND
  TriggerCondition* conditions[2];
  TriggerAction* actions[2];
};

struct TriggerNode {
  TriggerNode* next;
  Trigger* trigger;
};
struct DropNode {
  DropNode* next;
  SimEntity* aircraft;
  int32_t jumpersLeft;
  float nextJumpTime;
};
struct TriggerList {
  TriggerNode* triggers = nullptr;  // newest first: reverse file order
  int32_t pendingDrops = 0;
  DropNode* drops = nullptr;
  int32_t unmetObjectives = 0;
  int32_t objectiveState = 0;  // 0 no objectives, 1 pending, 2 all met
};
// The session's list (null outside a session).
extern TriggerList* Triggers;
// Set at the start of a flight: the mission has objective triggers.
extern int32_t MissionHasObjectives;

void CreateTriggerList();
// Frees the list with every trigger and drop still on it.
void DestroyTriggerList();
void AddTrigger(TriggerList* list, Trigger* trigger);
void ReverseTriggerList(TriggerList* list);
void FreeAllTriggers(TriggerList* list);
void SetConditionKind(TriggerCondition* condition, int32_t kind);
void SetActionKind(TriggerAction* action, int32_t kind);

void ResolveTriggers(TriggerList* list);
// One evaluation pass: triggers, parachute drops, camera sweeps, objectives.
void UpdateTriggers(TriggerList* list);
bool CheckObjectives(TriggerList* list);
// The debrief line of an unmet objective check: its kind's text, with the
// aircraft's call sign or the counts where the text names them.
void AddConditionFailureText(TriggerCondition* condition);
bool IsObjectiveTarget(TriggerList* list, SimEntity* entity);
void ReleaseWaitingTriggers(SimEntity* entity, TriggerList* list);
void ScheduleDamage(float delay, const HitRecord& damage);

// The current mission time that the triggers measure against (s).
float TriggerMissionTime();
void SetTriggerClock(float (*clock)());

// The flight frame's entry: runs the evaluation four times a second of
// mission time, not during a cinema fade.
void UpdateTriggersForFrame(float step);

// Per-side flight tables: [side 0 Allied, 1 Axis][squad][flight] = group id or -1.
extern int32_t FlightTable[2][10][4];

// Reference helpers.
GroupEntity* FindFlightByName(const char* squadName, const char* flightName);
int32_t FindFlightMemberId(const char* squadName, const char* flightName, const char* memberName);
int32_t FindMemberIdInChain(GroupEntity* group, const char* memberName);
GroupEntity* FindDivisionByName(const char* name);
int32_t DivisionExists(const char* name);
// The vehicle a tank check watches: the member of the named division of
// that type, else its first vehicle; 0 when there is none (yet).
int32_t DivisionVehicle(const char* division, const char* typeName);
int32_t CountLiveMembers(GroupEntity* group);
int32_t GroundClassFromWord(const char* word);
void GroundClassToWord(char* text, int32_t groundClass);
bool HasCameraAction(const Trigger* trigger);
// 1 when every reference of the trigger names something that exists.
int TriggerReferencesValid(Trigger* trigger);
// The live object of an id (null for none, or outside a session), the same
// among the inactive ones too, and an object as a group (null when not one).
SimEntity* TriggerObject(int32_t id);
SimEntity* TriggerObjectOrInactive(int32_t id);
GroupEntity* TriggerGroup(SimEntity* entity);
// The object of a mission tag, by id (0 when none).
uint32_t IdOfMissionTag(int32_t tag);
// Retries the references of a check: 1 when none is waiting any more.
int ResolveConditionReferences(TriggerCondition* condition);

// Trigger blocks of mission files.
void ReadTriggerBlock(TextReader& reader);
int WriteTriggerBlocks(FILE* file);

// Where the trigger code's messages go (the message log of the flight);
// null: the error stream.
extern void (*TriggerMessageHandler)(const char* text);
void TriggerMessage(const char* text);

// Fills the slots of the mission reader, the session, the world events and
// the flight frame with the trigger code.
void InstallTriggerServices();

// The outcome of the last mission: 1 when every objective was met.
extern int32_t MissionSucceeded;
