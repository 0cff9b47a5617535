// Building and releasing armaments, and the start-up that fills the
// core's weapon slots.
#pragma once

#include <cstdint>

class SimEntity;
struct Armament;
struct StoreNode;

// The armament of a load-out for an owner type, from the per-mission
// SimNoFree pool; null for load-out -1 (or when the pool has no room).
// Stations end up in reverse table order; the selection list is built.
Armament* BuildArmament(int32_t loadOut, int32_t ownerType, SimEntity* owner);
// Returns the lists and the record to their pool (the editor's rebuilds).
void FreeArmament(Armament* armament);

// Releases one marked station (index i in list order): the store leaves
// the hardpoint, the mark clears and the count falls.
void ReleaseStation(Armament* armament, StoreNode* station, int index);

// Fills the world-event, entity and mission slots that the weapons serve.
void InstallWeaponServices();
