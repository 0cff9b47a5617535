// Released stores as world objects: bombs, rockets, drop tanks, pods and
// the spent cartridge cases of the guns.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

class StoreEntity;
using StoreUpdateFn = void (*)(StoreEntity* store, float dt);

class StoreEntity : public SimEntity {
 public:
  StoreEntity();
  void Update(float dt) override { if (update) update(this, dt); }

  int32_t armed = 0;         // 1 released armed: it explodes or hits
  int32_t motorBurning = 0;  // rockets, while the motor burns
  int32_t quiet = 0;         // no bombs-away call
  StoreUpdateFn update = nullptr;
  float lifetime = 0;
  uint32_t launcherId = 0;
};
static_assert(sizeof(StoreEntity) <= EntityBlockSize);

// 1 while the entity is a store whose rocket motor burns.
int RocketMotorBurning(SimEntity* entity);

// A store object of that subtype leaving the launcher; null when the
// catalogue has no such store type. side is the sound bearing.
StoreEntity* CreateOrdnance(int32_t storeType, const float* position, const float* velocity, const float* angles,
                            SimEntity* launcher, int remote, int armed, int quiet, float side);

void MoveBomb(StoreEntity* store, float dt);
void MoveRocket(StoreEntity* store, float dt);
void MoveRocket262(StoreEntity* store, float dt);
void MoveInertStore(StoreEntity* store, float dt);
void MoveShellCasing(StoreEntity* store, float dt);

// Explosion strength of an armed bomb by store type.
float BombStrength(int32_t storeType);

int TestStoreHit(StoreEntity* store, SimEntity* aircraft, float* outPoint);
int TestStoreVehicleHit(StoreEntity* store, SimEntity* vehicle, float* outPoint);
int TestStoreStructureHit(StoreEntity* store, SimEntity* structure, float* outPoint);
