/*
 * Keeps a linked list of armed entities by id, in blocks from the session pool, and turns changes
 * in their firing bits into world events. Nodes go in at the front and are found again by a linear
 * walk. Marks set during a frame are moved to the last-frame field by the send pass and stay until
 * the clear pass, so clearing before the send would lose them. Apart from creating and freeing,
 * the functions take a null list as empty, so the main loop's forms also run outside a session.
 */
#include "multi/game/armament_sync.h"

#include "core/base/memory_pools.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"

ArmamentSyncList* TheArmamentSync = nullptr;

namespace {

uint32_t LocalOwner() { return EntityIdBase() >> 24; }

SimEntity* Find(uint32_t id) {
  SimEntity* e = FindEntity(id);
  return e ? e : FindInactiveEntity(id);
}

Armament* ArmamentOf(SimEntity* e) {
  if (!e) return nullptr;
  if (e->Category() == CategoryAircraft) return static_cast<AircraftEntity*>(e)->armament;
  if (e->Category() == CategoryVehicle) return static_cast<VehicleEntity*>(e)->armament;
  return nullptr;
}

ArmamentSyncNode* Node(ArmamentSyncList* list, uint32_t id) {
  for (ArmamentSyncNode* n = list ? list->first : nullptr; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

}  // namespace

void ArmamentSyncCreate() {
  TheArmamentSync = Pools::SimNoFree ? static_cast<ArmamentSyncList*>(
                                           AllocBlock(Pools::SimNoFree, sizeof(ArmamentSyncList), POOL_ZERO_INIT))
                                     : nullptr;
}

void ArmamentSyncFree() {
  // The nodes go with the session pool.
  if (TheArmamentSync) FreeBlock(TheArmamentSync);
  TheArmamentSync = nullptr;
}

void ArmamentSyncAdd(ArmamentSyncList* list, uint32_t id) {
  SimEntity* e = Find(id);
  if (!list || !e || !Pools::SimNoFree) return;
  auto* n = static_cast<ArmamentSyncNode*>(AllocBlock(Pools::SimNoFree, sizeof(ArmamentSyncNode), POOL_ZERO_INIT));
  if (!n) return;  // a failed allocation leaves the entity out of the sync
  n->id = id;
  n->armament = ArmamentOf(e);
  n->remote = (id >> 24) != LocalOwner();
  n->next = list->first;
  list->first = n;
}

int ArmamentSyncRebind(ArmamentSyncList* list, uint32_t id) {
  ArmamentSyncNode* n = Node(list, id);
  if (!n) return 0;
  SimEntity* e = Find(id);
  n->armament = e ? e->GetArmament() : nullptr;
  return 1;
}

void ArmamentSyncMark(ArmamentSyncList* list, uint32_t id, uint32_t) {
  if (ArmamentSyncNode* n = Node(list, id)) n->firedThisFrame = 1;
}

void ArmamentSyncClearMarks(ArmamentSyncList* list) {
  for (ArmamentSyncNode* n = list ? list->first : nullptr; n; n = n->next) n->firedThisFrame = 0;
}

void ArmamentSyncSend(ArmamentSyncList* list) {
  for (ArmamentSyncNode* n = list ? list->first : nullptr; n; n = n->next) {
    // The armament is read through the entity each time: an entity that
    // has gone (or never had one) has none, and is skipped.
    n->armament = ArmamentOf(Find(n->id));
    n->firedLastFrame = n->firedThisFrame;
    Armament* a = n->armament;
    if (!a) continue;
    // The words are compared by value, so a release is sent too: bits 0, 5, 5, 0 over four passes
    // post 5 on the second and 0 on the fourth.
    if (a->firingBits != n->lastFlags && (n->id >> 24) == LocalOwner()) {
      uint8_t payload[8];
      SetEventWord(payload, 0, static_cast<int32_t>(n->id));
      SetEventWord(payload, 1, static_cast<int32_t>(a->firingBits));
      PostWorldEvent(8, EventEntityFlags, payload, WorldEventAll);
    }
    n->lastFlags = a->firingBits;
    // Copies are cleared as well. A gun that keeps firing must set its bit again before the next
    // pass, or that pass reads it as released.
    a->firingBits = 0;
  }
}

void ArmamentSyncClearMarks() { ArmamentSyncClearMarks(TheArmamentSync); }
void ArmamentSyncSend() { ArmamentSyncSend(TheArmamentSync); }
