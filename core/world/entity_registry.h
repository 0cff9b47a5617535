// The entity registry: owns every entity of a flight session, gives each a
// network-wide id, keeps them in 26 id-sorted skip lists (all, local,
// remote, inactive, markers, and all/local/remote per category 0x1000 to
// 0x7000), finds and iterates them, and keeps iteration safe while the loop
// removes entities.
//
// Ids: the owning machine's player slot in the top byte, a 16-bit counter
// below. Replicas keep their owner's id.
#pragma once

#include <cstdint>

#include "core/world/skip_list.h"

class SimEntity;
class MarkerEntity;

// The lists, in the order they are created.
enum EntityListIndex {
  ListAll, ListLocal, ListRemote, ListInactive, ListMarkers,
  ListAircraft, ListLocalAircraft, ListRemoteAircraft,
  ListShells, ListLocalShells, ListRemoteShells,
  ListVehicles, ListLocalVehicles, ListRemoteVehicles,
  ListStructures, ListLocalStructures, ListRemoteStructures,
  ListEffects, ListLocalEffects, ListRemoteEffects,
  ListStores, ListLocalStores, ListRemoteStores,
  ListGroups, ListLocalGroups, ListRemoteGroups,
  EntityListCount
};

constexpr int CursorStackDepth = 8;
// Destinations of the creation event.
constexpr int EventDestinationLocal = 256;
constexpr int EventDestinationAll = 512;

// The player's own entity (set by the mission reader), or null.
extern SimEntity* PlayerEntity;

// Life cycle. Create: the SimSkipList and SimEntity pools, the lists, id
// counter 1, then the terrain's mission set-up. 1, or 0 when a pool or list
// could not be made (nothing is left half-made).
int CreateEntityRegistry();
void DestroyEntityRegistry();
void PurgeEntities();
int EntityRegistryLive();
const EntitySkipList* GetEntityList(int index);

// Machine part of new ids (player slot << 24).
void SetEntityIdBase(uint32_t base);
uint32_t EntityIdBase();
// The counter part of the next id (tests and the save code).
uint16_t EntityIdCounter();
void SetEntityIdCounter(uint16_t counter);
// A new id that no registered entity holds; 0 when every id is in use.
uint32_t NewEntityId();

// Registration: 1, or 0 when the entity could not be registered (another
// entity holds its id, or no id is free).
int RegisterEntity(SimEntity* entity, int announce, int32_t id);
int RegisterEntityNotifyLocal(SimEntity* entity);
int RegisterRemoteEntity(SimEntity* entity);
int RegisterMarkerEntity(MarkerEntity* marker);
void DeleteMarkerEntity(MarkerEntity* marker);
void UnregisterEntity(SimEntity* entity, int destroy, int force);
void DeactivateEntity(SimEntity* entity);
void ReactivateEntity(SimEntity* entity);

// Look-up.
SimEntity* FindEntity(uint32_t id);
SimEntity* FindEntityOrInactive(uint32_t id, int alsoInactive);
SimEntity* FindMarkerEntity(uint32_t id);
SimEntity* FindInactiveEntity(uint32_t id);
SimEntity* FindEntityByMissionTag(int32_t tag);

// Iteration: First places the cursor on the first node of the list, Next
// moves it along level 1; both return the entity or null at the end.
SimEntity* FirstEntity();
SimEntity* NextEntity();
SimEntity* FirstLocalEntity();
SimEntity* NextLocalEntity();
SimEntity* FirstRemoteEntity();
SimEntity* NextRemoteEntity();
SimEntity* FirstInactiveEntity();
SimEntity* NextInactiveEntity();
SimEntity* FirstMarkerEntity();
SimEntity* NextMarkerEntity();
SimEntity* FirstAircraft();
SimEntity* NextAircraft();
SimEntity* PrevAircraft();
SimEntity* LastAircraft();
SimEntity* FirstLocalAircraft();
SimEntity* NextLocalAircraft();
SimEntity* FirstRemoteAircraft();
SimEntity* NextRemoteAircraft();  // starts at the first when the cursor is empty
SimEntity* FirstShell();
SimEntity* NextShell();           // the same start rule for the shells
SimEntity* FirstLocalShell();
SimEntity* NextLocalShell();
SimEntity* FirstRemoteShell();
SimEntity* NextRemoteShell();
SimEntity* FirstVehicle();
SimEntity* NextVehicle();
SimEntity* PrevVehicle();
SimEntity* LastVehicle();
SimEntity* FirstLocalVehicle();
SimEntity* NextLocalVehicle();
SimEntity* FirstStructure();
SimEntity* NextStructure();
SimEntity* PrevStructure();
SimEntity* LastStructure();
SimEntity* FirstEffect();
SimEntity* NextEffect();
SimEntity* FirstLocalEffect();
SimEntity* NextLocalEffect();
SimEntity* FirstRemoteEffect();
SimEntity* NextRemoteEffect();
SimEntity* FirstStore();
SimEntity* NextStore();
SimEntity* FirstLocalStore();
SimEntity* NextLocalStore();
SimEntity* FirstRemoteStore();
SimEntity* NextRemoteStore();
SimEntity* FirstGroup();
SimEntity* NextGroup();
SimEntity* FirstLocalGroup();
SimEntity* NextLocalGroup();

// The entity after the one with that id, or the first when the id is
// unknown or the last (the list's cursor is left on the result).
SimEntity* EntityAfter(uint32_t id);
SimEntity* AircraftAfter(uint32_t id);
SimEntity* VehicleAfter(uint32_t id);
SimEntity* MarkerEntityAfter(uint32_t id);

// Save and restore the aircraft and vehicle cursors: 1, or 0 when the stack
// is full (push) or empty (pop; the cursor is left as it is).
int PushAircraftCursor();
int PopAircraftCursor();
int PushVehicleCursor();
int PopVehicleCursor();

// Runs the world event dispatcher (installed by the event queues).
using WorldEventDispatcher = void (*)();
void SetWorldEventDispatcher(WorldEventDispatcher dispatcher);
void RunWorldEvents();
