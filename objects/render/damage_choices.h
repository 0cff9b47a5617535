// Damage-state node choices of the aircraft types (gear legs, markings, the
// centre fuselage), the hardpoint stores, the render-state records pushed
// for special parts, the engine-intact test, and the damage-effects
// callbacks every object keeps (the effects clock, the timed-effect list).
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
struct ModelNode;
struct StoreNode;

extern const GXMaterial VehicleMaterial;
extern const GXMaterial NoLightMaterial;

// Marking part ids (squadron markings and kill marks).
constexpr int32_t MarkingFirst = 0x100000F2;
constexpr int32_t MarkingLast = 0x10000169;

int ChooseGearNodeMain(SimEntity* aircraft, int leg);
int ChooseGearNodeDamage(SimEntity* aircraft, int leg);
int IsMarkingShown(SimEntity* aircraft, ModelNode* node);
int ChooseMarkingNodeMain(SimEntity* aircraft, ModelNode* node);
int ChooseMarkingNodeDamage(SimEntity* aircraft, ModelNode* node);
int ChooseCenterFuselageMain(SimEntity* aircraft);
int ChooseCenterFuselageDamage(SimEntity* aircraft);

// Draws the store hung at a hardpoint pivot when the camera is near; 1.
int DrawStoreAtPivot(SimEntity* aircraft, int32_t pivotId);
// The store's offset below its pivot by store kind, in model units.
void HardpointStoreOffset(int32_t kind, float out[3]);
void DrawHardpointStore(StoreNode* store);
// The distance within which hung stores are drawn at the screen width.
float StoreDrawDistance(int screenWidth);

// During daytime mission hours (7 to 15) pushes VehicleMaterial.
void PushDaylightRenderState(void** out);
int IsDaylightHour(int hour);
void PushNoLightRenderState(void** out);

int IsEngineIntact(SimEntity* aircraft, int engine);

// The default damage effects: the entity's effects clock := the game clock.
// (SyncEffectsClock itself is the core's.)
// Runs the timed-effect list and counts each node down by the frame step.
void RunTimedEffects(SimEntity* entity);
