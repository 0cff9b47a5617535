// The slots through which the world events reach the subsystems built on
// top of the core (network, weapons, damage, missions, scene, sound, objects
// and AI, force feedback), and the damage record the missions schedule. The
// higher rooms fill them at start-up; the entity code reads them too.
#pragma once

#include <cstdint>

class SimEntity;
class AircraftEntity;
struct Armament;
struct NetMotionState;
struct EntityType;

// A damage to schedule: posted as an EventEntityHit when its time comes.
struct HitRecord {
  int32_t source;
  int32_t target;
  int32_t zone;
  int32_t kind;
  float amount;
  float impulse[3];
  float bearing;
};
// What the dispatcher uses of the subsystems built on top of the core. An
// empty slot does nothing (or reports the neutral answer).
struct WorldEventServices {
  // Network layer.
  int (*briefingHoldsEvents)();
  void (*netSendAll)(const uint8_t* frame, int size);
  void (*netSendTo)(int slot, const uint8_t* frame, int size);
  uint32_t (*netWaitingMask)();
  int (*netPeek)(int slot);  // >= 0 while a message is waiting
  int (*netReceive)(int slot, uint8_t* buffer, int capacity);  // bytes taken, 0 none
  void (*armamentSyncAdd)(uint32_t id);
  NetMotionState* (*netMotionStateCreate)(SimEntity* entity);
  void (*netMotionStateReset)(SimEntity* entity);
  void (*netMotionStoreFlags)(SimEntity* entity, int32_t flags);
  // Weapons.
  Armament* (*buildArmament)(int32_t loadOut, int32_t subtype, SimEntity* owner);
  void (*reloadGuns)(Armament* armament);
  void (*resetStores)(Armament* armament);
  int (*storeCount)(Armament* armament);  // number of store stations
  void (*setStoreCount)(Armament* armament, int index, int count);
  // A released store's words of the creation record: the launcher's id
  // (word 2), armed (18) and quiet (19), which the replica is built from.
  void (*writeStoreRecord)(const SimEntity* store, uint8_t* record);
  SimEntity* (*createOrdnance)(int32_t subtype, const float* position, const float* velocity, const float* angles,
                               SimEntity* owner, int remote, int32_t word72, int32_t word76, int flags);
  void (*initFlightModel)(AircraftEntity* aircraft);
  void (*freeFlightModel)(AircraftEntity* aircraft);
  // Damage and flight.
  void (*emitDamageSmoke)(SimEntity* entity);
  void (*applyAircraftDamage)(SimEntity* target, int kind, float amount);
  float (*killCreditShare)(SimEntity* target, uint32_t playerId);
  void (*scaleEntityVelocity)(SimEntity* entity, float factor);
  void (*addBodyRates)(SimEntity* entity, float first, float second, float third);
  void (*repairAircraft)(SimEntity* aircraft);
  // Missions.
  void (*tallyKill)(int32_t subtype, float share);
  void (*countDivisionLoss)(SimEntity* vehicle);
  void (*scheduleDamage)(const HitRecord* hit, float time);
  int (*waypointSlotOccupied)(SimEntity* entity, int index);
  void (*releaseWaitingTriggers)(SimEntity* entity);
  int (*missionForceUnlimitedGuns)();
  // Scene.
  int (*spawnImpactEffect)(const float* position, const float* direction, float size, int kind);  // surface class
  void (*addCrater)(const float* position, const float* direction, float size);
  void (*addMessage)(const char* text, uint32_t colour);
  int (*playerAutopilot)();
  void (*modelBakeRootOffset)(SimEntity* entity);
  // Sound.
  void (*playEffect)(int effect, SimEntity* entity, int loop, int flags);
  void (*playEffectAt)(int effect, const float* position, int loop, int flags);
  void (*stopEffect)(int effect, SimEntity* entity);
  void (*radioSayFromEvent)(int32_t kind, int32_t channel, uint32_t speaker, int32_t count, const int32_t* args);
  void (*playDamageEventSounds)(SimEntity* target, const uint8_t* payload, float previous);
  // Objects and AI.
  void (*setSoldierState)(SimEntity* soldier, int state);
  void (*setTroopMemberState)(SimEntity* troopGroup, int member, int state);
  void (*spawnRunningSoldier)(const float* position);
  int (*isGroupMember)(SimEntity* vehicle);
  void (*updateGroupStrength)(SimEntity* vehicle, float amount);
  void (*spawnUfo)(SimEntity* player, int kind);
  void (*initTroopGroupMembers)(SimEntity* troopGroup, int count);
  // Parachutes: the object words of the creation record (the seven words
  // after the common part), and the replica built from a record.
  void (*writeParachuteRecord)(const SimEntity* parachute, uint8_t* record);
  SimEntity* (*buildParachuteReplica)(struct EntityType* type, const uint8_t* record);
  // Force feedback.
  int (*forceFeedbackActive)();
  void (*stopForceSlot)(int slot);
};
extern WorldEventServices WorldEventHooks;
