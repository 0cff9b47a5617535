// The entity registry: ids, the 26 lists, look-up, iteration and the
// cursors that stay valid while a loop removes entities.
#include "core/world/entity_registry.h"

#include <cstring>
#include <initializer_list>

#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/base/memory_pools.h"

// Keeps every registered entity in several skip lists at once: the overall list, an ownership list
// and, for a known category, two category lists, while parked entities and markers have lists of
// their own. Registration settles the id first, because the lists are sorted and searched by it,
// then inserts, and rolls back if one insertion fails. Iteration runs through a few file-wide
// cursors, and each removal first steps any cursor, live or saved, off the node that is about to
// go. The registry must be created before entities can be registered.
SimEntity* PlayerEntity = nullptr;

namespace {

// Indexed by EntityListIndex and handed to SkipListInit in that order, so a change to the enum
// needs the same change here. Index 0 (all) gets 16, for instance, and the last three (groups) get
// 12.
constexpr int32_t LevelCaps[EntityListCount] = {16, 14, 14, 14, 14, 14, 14, 14, 16, 16, 16, 16, 14,
                                                14, 16, 14, 14, 16, 16, 16, 14, 14, 14, 12, 12, 12};
constexpr uint16_t IdWrapMark = 0xFFFF;
constexpr uint16_t IdRestart = 300;
constexpr unsigned EntitiesPerChunk = 300;
constexpr int32_t ParachuteSubtype = 0x4014;
constexpr int32_t CartridgeSubtype = 0x5006;

EntitySkipList Lists[EntityListCount];
// Set only while the registry is in normal use. Teardown clears it while the lists still exist,
// which is why some functions test this and others test a list's head.
int Live = 0;
uint16_t IdCounter = 1;
// Added to the counter to form an id. Creating the registry resets the counter but leaves this
// base as it was set.
uint32_t IdBase = 0;
WorldEventDispatcher Dispatcher = nullptr;

// A cursor remembers the list it walks, so that a removal can move it back
// within that same list.
struct Cursor {
  // -1 means the cursor has not been placed on a list yet, and matches no list in StepBack.
  int list = -1;
  SkipNode* node = nullptr;
};

struct CursorStack {
  Cursor saved[CursorStackDepth];
  // Index of the last saved cursor, -1 when empty. Entries above it are stale and are not read.
  int8_t top = -1;
};

// CurShared walks the all, local, remote and inactive lists. Each category cursor serves that
// category's three lists, so two loops over the same category disturb each other.
enum CursorIndex { CurShared, CurAircraft, CurShell, CurVehicle, CurStructure, CurEffect, CurStore, CurGroup, CurMarker, CursorCount };
Cursor Cursors[CursorCount];
CursorStack AircraftStack, VehicleStack;

// First of the three lists (all, local, remote) of a category, or -1.
int CategoryList(int32_t category) {
  switch (category) {
    case CategoryAircraft: return ListAircraft;
    case CategoryShell: return ListShells;
    case CategoryVehicle: return ListVehicles;
    case CategoryStructure: return ListStructures;
    case CategoryEffect: return ListEffects;
    case CategoryStore: return ListStores;
    case CategoryGroup: return ListGroups;
    // Callers take -1 to mean that the entity goes into no category list, only into the all and
    // ownership lists.
    default: return -1;
  }
}

// The head is a sentinel without an entity of its own, so the first entity hangs off its level 1
// link. A list that was not created has no head and gives null.
SkipNode* FirstNode(int list) { return Lists[list].head ? SkipNodeNext(Lists[list].head, 1) : nullptr; }

// The list is recorded even when it is empty, because StepBack compares it before touching the
// cursor.
SimEntity* First(Cursor& c, int list) {
  c.list = list;
  c.node = FirstNode(list);
  return SkipNodeEntity(c.node);
}

// Running off the end leaves the node null, so further calls keep returning null until the cursor
// is placed again.
SimEntity* Next(Cursor& c) {
  if (!c.node) return nullptr;
  c.node = SkipNodeNext(c.node, 1);
  return SkipNodeEntity(c.node);
}

// An empty cursor starts at the first node, so after the null that ends one pass, the next call
// begins a new pass.
SimEntity* NextOrFirst(Cursor& c, int list) { return c.node ? Next(c) : First(c, list); }

SimEntity* Prev(Cursor& c, int list) {
  if (!c.node || c.list < 0 || c.node == Lists[c.list].head) {
    c.node = nullptr;
    return nullptr;
  }
  c.node = SkipListPredecessor(&Lists[list], c.node);
  c.list = list;
  return SkipNodeEntity(c.node);
}

// Walks the whole of level 1 to reach the last node, so the cost grows with the length of the
// list. An empty list leaves the cursor empty.
SimEntity* Last(Cursor& c, int list) {
  c.list = list;
  c.node = nullptr;
  for (SkipNode* n = FirstNode(list); n; n = SkipNodeNext(n, 1)) c.node = n;
  return SkipNodeEntity(c.node);
}

// With ids 3, 7 and 9 in the list, 7 gives 9, while 9 (the last) and 5 (not present) both give 3.
SimEntity* After(Cursor& c, int list, uint32_t id) {
  SkipNode* n = SkipListFind(&Lists[list], &id, CompareEntityIdKey);
  SkipNode* next = n ? SkipNodeNext(n, 1) : nullptr;
  if (!next) return First(c, list);
  c.list = list;
  c.node = next;
  return SkipNodeEntity(next);
}

// Moves a cursor that stands on the entity's node of `list` back to the
// node before it (the head for the first), so its next Next returns the
// entity that followed.
void StepBack(Cursor& c, int list, const SimEntity* entity) {
  // An entity has a separate node in each list that holds it, so the list must match as well as
  // the entity. A cursor already on the head has nothing before it and stays.
  if (c.list != list || !c.node || c.node == Lists[list].head || SkipNodeEntity(c.node) != entity) return;
  SkipNode* before = SkipListPredecessor(&Lists[list], c.node);
  c.node = before ? before : Lists[list].head;
}

// Removes the entity from one list after moving every cursor, live or
// saved, off its node there.
void RemoveFromList(int list, SimEntity* entity) {
  if (!Lists[list].head) return;
  for (Cursor& c : Cursors) StepBack(c, list, entity);
  // Only the entries up to top are in use. Correcting them here is what lets a loop pop its cursor
  // after a nested loop has removed entities.
  for (CursorStack* s : {&AircraftStack, &VehicleStack})
    for (int i = 0; i <= s->top; ++i) StepBack(s->saved[i], list, entity);
  SkipListRemove(&Lists[list], entity);
}

int InsertInto(int list, SimEntity* entity) { return SkipListInsert(&Lists[list], entity) != nullptr; }

// Id in use by an entity of any list the registry keeps.
bool IdInUse(uint32_t id) {
  // These three lists are enough: an entity in an ownership or category list is also in the all
  // list.
  for (int list : {ListAll, ListInactive, ListMarkers})
    if (Lists[list].head && SkipListFind(&Lists[list], &id, CompareEntityIdKey)) return true;
  return false;
}

// Inserts into all, the ownership list and the category's all and
// ownership lists. The entity's id must not be held by another entity.
int InsertRegistered(SimEntity* entity, int ownership) {
  // The checks come before any insertion. An entity that is already registered counts as success,
  // and finding this same entity among the parked ones is not a conflict.
  SimEntity* held = FindEntity(entity->id);
  if (held == entity) return 1;
  if (!held) {
    SimEntity* parked = FindInactiveEntity(entity->id);
    if (parked != entity) held = parked;
  }
  if (held) {
    ReportEntityData("Entity id %08x is held by another entity; not registered", entity->id);
    return 0;
  }
  // The && stops at the first failed insertion, so an entity may be in only some of its lists when
  // the rollback below runs.
  int ok = InsertInto(ListAll, entity) && InsertInto(ownership, entity);
  int cat = CategoryList(entity->Category());
  // Each category's lists follow the order all, local, remote, so the ownership index doubles as
  // an offset: ListAircraft is 5 and ListLocal is 1, giving 6, ListLocalAircraft.
  if (ok && cat >= 0) ok = InsertInto(cat, entity) && InsertInto(cat + ownership, entity);
  if (!ok) {
    for (int list : {static_cast<int>(ListAll), ownership}) RemoveFromList(list, entity);
    if (cat >= 0)
      for (int list : {cat, cat + ownership}) RemoveFromList(list, entity);
  }
  return ok;
}

// Does nothing while the event slot is empty. Otherwise it only picks the destination; posting is
// left to the hook.
void Announce(SimEntity* entity, int editorForm) {
  if (!EntityHooks.postCreationEvent) return;
  int32_t category = entity->Category();
  int32_t subtype = entity->Subtype();
  int network = EntityHooks.isNetworkGame && EntityHooks.isNetworkGame();
  // Peers are told only in a network game, and not about editor creations, entities with the keep
  // flag, CartridgeSubtype, or effects other than ParachuteSubtype.
  int localOnly = editorForm || (category == CategoryEffect && subtype != ParachuteSubtype) ||
                  (entity->flags & EntityFlagKeep) || subtype == CartridgeSubtype || !network;
  EntityHooks.postCreationEvent(entity, localOnly ? EventDestinationLocal : EventDestinationAll, editorForm);
}

// Moves the views off an entity that is being removed.
void ReleaseViews(SimEntity* entity) {
  if (EntityHooks.mainViewSubject && EntityHooks.mainViewSubject() == entity) {
    // An empty lifetime slot counts as 0, so a store then takes the track view like any other
    // entity.
    float lifetime = EntityHooks.storeLifetimeLeft ? EntityHooks.storeLifetimeLeft(entity) : 0;
    if (entity->Category() == CategoryStore && lifetime > 0) {
      if (EntityHooks.setFixedPointView) EntityHooks.setFixedPointView(4.5f, entity->position);
    } else if (EntityHooks.setTrackView) {
      EntityHooks.setTrackView();
    }
    // Asked again because the view change above may have left the subject alone, or its slot may
    // be empty. The view falls back to the player's entity, or to none when that is the one being
    // removed.
    if (EntityHooks.mainViewSubject() == entity && EntityHooks.setMainViewSubject)
      EntityHooks.setMainViewSubject(PlayerEntity != entity ? PlayerEntity : nullptr);
  }
  if (EntityHooks.lockedTarget && EntityHooks.lockedTarget() == entity && EntityHooks.clearTargetLock) EntityHooks.clearTargetLock();
  // The hook toggles, so it is called only when the window is known to be open; otherwise it would
  // open it.
  if (EntityHooks.targetWindowSubject && EntityHooks.targetWindowSubject() == entity && EntityHooks.targetWindowOpen &&
      EntityHooks.targetWindowOpen() && EntityHooks.toggleTargetWindow)
    EntityHooks.toggleTargetWindow();
}

void ResetCursors() {
  for (Cursor& c : Cursors) c = Cursor{};
  AircraftStack.top = -1;
  VehicleStack.top = -1;
}

int Push(CursorStack& s, const Cursor& c) {
  // top is an index, so with a depth of 8 the stack is full at 7.
  if (s.top >= CursorStackDepth - 1) {
    ReportEntityData("Cursor stack full: %d saved cursors", CursorStackDepth);
    return 0;
  }
  s.saved[++s.top] = c;
  return 1;
}

int Pop(CursorStack& s, Cursor& c) {
  if (s.top < 0) return 0;
  c = s.saved[s.top--];
  return 1;
}

void FreeLists() {
  for (EntitySkipList& l : Lists) {
    SkipListClear(&l);
    // Back to the initial value, so that later calls testing the list's head find no registry.
    l = EntitySkipList{};
  }
}

}  // namespace

// --- Life cycle ---

int CreateEntityRegistry() {
  // A second call while the registry is live succeeds without touching the entities in it.
  if (Live) return 1;
  Pools::SimSkipList = CreateMemoryPool(0);
  Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, EntitiesPerChunk, 0);
  // The pools come first, and the loop below stops at the first list that fails.
  int ok = Pools::SimSkipList && Pools::SimEntity;
  for (int i = 0; ok && i < EntityListCount; ++i)
    ok = SkipListInit(&Lists[i], LevelCaps[i], CompareEntityIds);
  if (!ok) {
    // The lists are released before the pools, the same order as in DestroyEntityRegistry.
    FreeLists();
    FreePool(Pools::SimEntity);
    FreePool(Pools::SimSkipList);
    return 0;
  }
  ResetCursors();
  IdCounter = 1;
  Live = 1;
  if (EntityHooks.terrainInitMission) EntityHooks.terrainInitMission();
  return 1;
}

void DestroyEntityRegistry() {
  // Without lists there is nothing to take down, so a repeated call is harmless.
  if (!Lists[ListAll].head) return;
  if (EntityHooks.terrainResetTiles) EntityHooks.terrainResetTiles();
  // Cleared before the loops so that UnregisterEntity skips the view hand-over and the check that
  // protects the player in a network game.
  Live = 0;
  Cursor& c = Cursors[CurShared];
  for (SimEntity* e = First(c, ListAll); e;) {
    // The cursor moves on before the entity is destroyed, because its node and its memory are gone
    // afterwards.
    SimEntity* next = Next(c);
    UnregisterEntity(e, 1, 1);
    e = next;
  }
  // Parked entities and markers are destroyed too, so that no sound voice or
  // owned record is left pointing at a freed block.
  for (SimEntity* e = First(c, ListInactive); e;) {
    SimEntity* next = Next(c);
    RemoveFromList(ListInactive, e);
    DestroyEntity(e, 1);
    e = next;
  }
  Cursor& m = Cursors[CurMarker];
  for (SimEntity* e = First(m, ListMarkers); e;) {
    SimEntity* next = Next(m);
    DeleteMarkerEntity(static_cast<MarkerEntity*>(e));
    e = next;
  }
  FreeLists();
  ResetCursors();
  FreePool(Pools::SimEntity);
  FreePool(Pools::SimSkipList);
  PlayerEntity = nullptr;
}

// Empties a running registry except for entities with the keep flag. The lists, pools and id
// counter stay, so registration can go on straight away.
void PurgeEntities() {
  Cursor& c = Cursors[CurShared];
  for (SimEntity* e = First(c, ListAll); e;) {
    SimEntity* next = Next(c);
    // Forced, so the player's entity goes too, even in a network game.
    if (!(e->flags & EntityFlagKeep)) UnregisterEntity(e, 1, 1);
    e = next;
  }
  for (SimEntity* e = First(c, ListInactive); e;) {
    SimEntity* next = Next(c);
    if (!(e->flags & EntityFlagKeep)) {
      e->inactive = 0;
      // Taken out here and then unregistered as usual, so a parked entity gets the same view
      // release and destruction as an active one.
      RemoveFromList(ListInactive, e);
      UnregisterEntity(e, 1, 1);
    }
    e = next;
  }
  Cursor& m = Cursors[CurMarker];
  for (SimEntity* e = First(m, ListMarkers); e;) {
    SimEntity* next = Next(m);
    auto* marker = static_cast<MarkerEntity*>(e);
    if (!(e->flags & EntityFlagKeep)) DeleteMarkerEntity(marker);
    e = next;
  }
  PlayerEntity = nullptr;
}

int EntityRegistryLive() { return Live; }

const EntitySkipList* GetEntityList(int index) {
  return (index >= 0 && index < EntityListCount) ? &Lists[index] : nullptr;
}

// --- Ids ---

void SetEntityIdBase(uint32_t base) { IdBase = base; }
uint32_t EntityIdBase() { return IdBase; }
uint16_t EntityIdCounter() { return IdCounter; }
void SetEntityIdCounter(uint16_t counter) { IdCounter = counter; }

uint32_t NewEntityId() {
  // After the counter wraps, ids of entities still alive are skipped: a new
  // entity must never share an id with a live one.
  for (int tries = 0; tries < 0x10000; ++tries) {
    uint32_t id = IdBase + IdCounter;
    IdCounter = static_cast<uint16_t>(IdCounter + 1);
    // After id part 65534 the counter would be 65535 and goes to 300 instead, so a wrapped counter
    // does not return to 1 to 299.
    if (IdCounter == IdWrapMark) IdCounter = IdRestart;
    if (!IdInUse(id)) return id;
  }
  ReportEntityData("No free entity id is left");
  return 0;
}

// --- Registration ---

int RegisterEntity(SimEntity* entity, int announce, int32_t id) {
  // An id other than -1 is used as given. With -1, an announced entity gets a fresh id and an
  // unannounced one keeps the id it already carries, which ReactivateEntity relies on.
  if (!entity || !Lists[ListAll].head) return 0;
  if (id != -1) {
    entity->id = static_cast<uint32_t>(id);
  } else if (announce) {
    uint32_t fresh = NewEntityId();
    if (!fresh) return 0;
    entity->id = fresh;
  }
  if (!InsertRegistered(entity, ListLocal)) return 0;
  Cursor& shared = Cursors[CurShared];
  // Only an empty shared cursor is placed, on the first node of the all list; one that is in the
  // middle of a walk is left where it is.
  if (!shared.node) {
    shared.list = ListAll;
    shared.node = FirstNode(ListAll);
  }
  // Shells are registered without a creation event here, whatever the caller asked for.
  if (announce && entity->Category() != CategoryShell) Announce(entity, 0);
  return 1;
}

// Always takes a fresh id and posts the editor form of the event, which stays local. Unlike
// RegisterEntity it makes no exception for shells.
int RegisterEntityNotifyLocal(SimEntity* entity) {
  if (!entity || !Lists[ListAll].head) return 0;
  uint32_t fresh = NewEntityId();
  if (!fresh) return 0;
  entity->id = fresh;
  if (!InsertRegistered(entity, ListLocal)) return 0;
  Cursor& shared = Cursors[CurShared];
  if (!shared.node) {
    shared.list = ListAll;
    shared.node = FirstNode(ListAll);
  }
  Announce(entity, 1);
  return 1;
}

int RegisterRemoteEntity(SimEntity* entity) {
  if (!entity || !Lists[ListAll].head) return 0;
  int32_t category = entity->Category();
  // Shells and stores are numbered by this machine; other replicas must arrive with their owner's
  // id already set. No creation event is posted for remote entities.
  if (category == CategoryShell || category == CategoryStore) {
    uint32_t fresh = NewEntityId();
    if (!fresh) return 0;
    entity->id = fresh;
  }
  return InsertRegistered(entity, ListRemote);
}

// Markers go into their own list only, so FindEntity does not see them, yet their ids count as in
// use when new ones are drawn.
int RegisterMarkerEntity(MarkerEntity* marker) {
  if (!marker || !Lists[ListMarkers].head) return 0;
  uint32_t fresh = NewEntityId();
  if (!fresh) return 0;
  marker->id = fresh;
  return InsertInto(ListMarkers, marker);
}

void DeleteMarkerEntity(MarkerEntity* marker) {
  if (!marker) return;
  // However the marker goes (purge, the registry's end, its owner), the
  // route point it stands for must not keep pointing at it.
  if (marker->linkFlag == 0 && marker->routePoint && EntityHooks.routePointClearMarker)
    EntityHooks.routePointClearMarker(marker->routePoint);
  RemoveFromList(ListMarkers, marker);
  DestroyEntity(marker, 1);
}

// With destroy 0 the entity only leaves the active lists and stays allocated, with its id
// unchanged; the caller then has to keep track of it.
void UnregisterEntity(SimEntity* entity, int destroy, int force) {
  if (!entity) return;
  if (Live) {
    int network = EntityHooks.isNetworkGame && EntityHooks.isNetworkGame();
    // In a network game the player's own entity is left fully registered unless the caller forces
    // the removal.
    if (network && entity == PlayerEntity && !force) return;
    ReleaseViews(entity);
  }
  // Both ownership lists are tried, so the caller need not know whether the entity is local or
  // remote.
  for (int list : {ListAll, ListLocal, ListRemote}) RemoveFromList(list, entity);
  int cat = CategoryList(entity->Category());
  if (cat >= 0)
    for (int list : {cat, cat + 1, cat + 2}) RemoveFromList(list, entity);
  if (destroy) {
    // A destroyed entity leaves no node behind in any list.
    RemoveFromList(ListInactive, entity);
    RemoveFromList(ListMarkers, entity);
    // Cleared before the block is freed, so the global does not outlive the entity.
    if (entity == PlayerEntity) PlayerEntity = nullptr;
    DestroyEntity(entity, 1);
  }
}

// Parks the entity under its current id, which stays reserved because NewEntityId also looks in
// the inactive list. The player's entity is refused.
void DeactivateEntity(SimEntity* entity) {
  if (!entity || entity == PlayerEntity) return;
  entity->inactive = 1;
  UnregisterEntity(entity, 0, 0);
  InsertInto(ListInactive, entity);
}

void ReactivateEntity(SimEntity* entity) {
  if (!entity) return;
  // Guards against an entity that is not parked, or whose id now belongs to a different parked
  // one.
  if (FindInactiveEntity(entity->id) != entity) return;
  // Out of the inactive list while it still has its id: a remote store or
  // shell takes a new one as it comes back.
  RemoveFromList(ListInactive, entity);
  // A local entity returns with its old id and without a creation event, since it is not new.
  int ok = (entity->flags & EntityFlagRemote) ? RegisterRemoteEntity(entity) : RegisterEntity(entity, 0, -1);
  if (!ok) {
    // An entity that cannot come back stays parked rather than drop out of
    // every list.
    InsertInto(ListInactive, entity);
    return;
  }
  // Cleared only on success, so an entity put back in the inactive list still carries the flag.
  entity->inactive = 0;
}

// --- Look-up ---

namespace {
SimEntity* FindIn(int list, uint32_t id) { return SkipNodeEntity(SkipListFind(&Lists[list], &id, CompareEntityIdKey)); }
}  // namespace

SimEntity* FindEntity(uint32_t id) { return FindIn(ListAll, id); }

SimEntity* FindEntityOrInactive(uint32_t id, int alsoInactive) {
  SimEntity* e = FindIn(ListAll, id);
  if (!e && alsoInactive) e = FindIn(ListInactive, id);
  return e;
}

SimEntity* FindMarkerEntity(uint32_t id) { return FindIn(ListMarkers, id); }
SimEntity* FindInactiveEntity(uint32_t id) { return FindIn(ListInactive, id); }

// Searches active entities, then markers, then parked ones, and returns the first match. It moves
// the shared and marker cursors, so calling it inside a loop that uses either one disturbs that
// loop.
SimEntity* FindEntityByMissionTag(int32_t tag) {
  Cursor& c = Cursors[CurShared];
  for (SimEntity* e = First(c, ListAll); e; e = Next(c))
    if (e->missionTag == tag) return e;
  Cursor& m = Cursors[CurMarker];
  for (SimEntity* e = First(m, ListMarkers); e; e = Next(m))
    if (e->missionTag == tag) return e;
  for (SimEntity* e = First(c, ListInactive); e; e = Next(c))
    if (e->missionTag == tag) return e;
  return nullptr;
}

// --- Iteration ---

SimEntity* FirstEntity() { return First(Cursors[CurShared], ListAll); }
SimEntity* NextEntity() { return Next(Cursors[CurShared]); }
SimEntity* FirstLocalEntity() { return First(Cursors[CurShared], ListLocal); }
// The node's links decide which list is walked, so this follows whichever list the shared cursor
// was last placed on. Nested loops over the all, local, remote or inactive lists therefore
// interfere.
SimEntity* NextLocalEntity() { return Next(Cursors[CurShared]); }
SimEntity* FirstRemoteEntity() { return First(Cursors[CurShared], ListRemote); }
SimEntity* NextRemoteEntity() { return Next(Cursors[CurShared]); }
SimEntity* FirstInactiveEntity() { return First(Cursors[CurShared], ListInactive); }
SimEntity* NextInactiveEntity() { return Next(Cursors[CurShared]); }
SimEntity* FirstMarkerEntity() { return First(Cursors[CurMarker], ListMarkers); }
SimEntity* NextMarkerEntity() { return Next(Cursors[CurMarker]); }

SimEntity* FirstAircraft() { return First(Cursors[CurAircraft], ListAircraft); }
SimEntity* NextAircraft() { return Next(Cursors[CurAircraft]); }
SimEntity* PrevAircraft() { return Prev(Cursors[CurAircraft], ListAircraft); }
SimEntity* LastAircraft() { return Last(Cursors[CurAircraft], ListAircraft); }
SimEntity* FirstLocalAircraft() { return First(Cursors[CurAircraft], ListLocalAircraft); }
SimEntity* NextLocalAircraft() { return Next(Cursors[CurAircraft]); }
SimEntity* FirstRemoteAircraft() { return First(Cursors[CurAircraft], ListRemoteAircraft); }
SimEntity* NextRemoteAircraft() { return NextOrFirst(Cursors[CurAircraft], ListRemoteAircraft); }

SimEntity* FirstShell() { return First(Cursors[CurShell], ListShells); }
SimEntity* NextShell() { return NextOrFirst(Cursors[CurShell], ListShells); }
SimEntity* FirstLocalShell() { return First(Cursors[CurShell], ListLocalShells); }
SimEntity* NextLocalShell() { return NextOrFirst(Cursors[CurShell], ListLocalShells); }
SimEntity* FirstRemoteShell() { return First(Cursors[CurShell], ListRemoteShells); }
SimEntity* NextRemoteShell() { return NextOrFirst(Cursors[CurShell], ListRemoteShells); }

SimEntity* FirstVehicle() { return First(Cursors[CurVehicle], ListVehicles); }
SimEntity* NextVehicle() { return Next(Cursors[CurVehicle]); }
SimEntity* PrevVehicle() { return Prev(Cursors[CurVehicle], ListVehicles); }
SimEntity* LastVehicle() { return Last(Cursors[CurVehicle], ListVehicles); }
SimEntity* FirstLocalVehicle() { return First(Cursors[CurVehicle], ListLocalVehicles); }
SimEntity* NextLocalVehicle() { return Next(Cursors[CurVehicle]); }

SimEntity* FirstStructure() { return First(Cursors[CurStructure], ListStructures); }
SimEntity* NextStructure() { return Next(Cursors[CurStructure]); }
SimEntity* PrevStructure() { return Prev(Cursors[CurStructure], ListStructures); }
SimEntity* LastStructure() { return Last(Cursors[CurStructure], ListStructures); }

SimEntity* FirstEffect() { return First(Cursors[CurEffect], ListEffects); }
SimEntity* NextEffect() { return Next(Cursors[CurEffect]); }
SimEntity* FirstLocalEffect() { return First(Cursors[CurEffect], ListLocalEffects); }
SimEntity* NextLocalEffect() { return Next(Cursors[CurEffect]); }
SimEntity* FirstRemoteEffect() { return First(Cursors[CurEffect], ListRemoteEffects); }
SimEntity* NextRemoteEffect() { return Next(Cursors[CurEffect]); }

SimEntity* FirstStore() { return First(Cursors[CurStore], ListStores); }
SimEntity* NextStore() { return Next(Cursors[CurStore]); }
SimEntity* FirstLocalStore() { return First(Cursors[CurStore], ListLocalStores); }
SimEntity* NextLocalStore() { return Next(Cursors[CurStore]); }
SimEntity* FirstRemoteStore() { return First(Cursors[CurStore], ListRemoteStores); }
SimEntity* NextRemoteStore() { return Next(Cursors[CurStore]); }

SimEntity* FirstGroup() { return First(Cursors[CurGroup], ListGroups); }
SimEntity* NextGroup() { return Next(Cursors[CurGroup]); }
SimEntity* FirstLocalGroup() { return First(Cursors[CurGroup], ListLocalGroups); }
SimEntity* NextLocalGroup() { return Next(Cursors[CurGroup]); }

SimEntity* EntityAfter(uint32_t id) { return After(Cursors[CurShared], ListAll, id); }
SimEntity* AircraftAfter(uint32_t id) { return After(Cursors[CurAircraft], ListAircraft, id); }
SimEntity* VehicleAfter(uint32_t id) { return After(Cursors[CurVehicle], ListVehicles, id); }
SimEntity* MarkerEntityAfter(uint32_t id) { return After(Cursors[CurMarker], ListMarkers, id); }

// Saves the cursor with its list, so a nested aircraft loop can run on any of the three aircraft
// lists before PopAircraftCursor restores the outer position. Each successful push needs its own
// pop.
int PushAircraftCursor() { return Push(AircraftStack, Cursors[CurAircraft]); }
int PopAircraftCursor() { return Pop(AircraftStack, Cursors[CurAircraft]); }
int PushVehicleCursor() { return Push(VehicleStack, Cursors[CurVehicle]); }
int PopVehicleCursor() { return Pop(VehicleStack, Cursors[CurVehicle]); }

void SetWorldEventDispatcher(WorldEventDispatcher dispatcher) { Dispatcher = dispatcher; }

// Without an installed dispatcher this does nothing.
void RunWorldEvents() {
  if (Dispatcher) Dispatcher();
}
