// Figures drawn as whole frame models (running soldiers, troop groups, deer,
// parachutists), the UFO's creation, tree clumps, rockets and the node
// choice and animation of broken-off aircraft parts.
//
// A figure's frames are the root node of its shape and the root's following
// siblings, f0, f1, ... in sibling order; each frame carries one mesh.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
class VehicleEntity;
class CallbackObject;
struct ModelNode;
struct TroopMember;

extern const GXMaterial SoldierMaterial;
extern const GXMaterial TreeMaterial;

// Soldier states.
enum SoldierState : int {
  SoldierStill0 = 0, SoldierStill3 = 3, SoldierWalking = 4, SoldierRunning = 5,
  SoldierDying = 6, SoldierDying2 = 7, SoldierGettingUp = 8, SoldierAbsent = 9,
};

// The frame drawn for a state at a counter value.
int SoldierFrameIndex(int state, int counter);
// One animation step of a state's counter (on the 1/10 s tick): the new
// counter, and the new state (a figure getting up runs at the end).
void StepSoldierCounter(int* state, int* counter);

void HUMANRUNDrawModel(SimEntity* soldier, int pass);
void SetSoldierState(SimEntity* soldier, int state);
SimEntity* SpawnRunningSoldier(float x, float y, float z, int side);

void InitTroopGroupMembers(SimEntity* group, int count);
void HUMANGROUPDrawModel(SimEntity* group, int pass);
void SetTroopMemberState(SimEntity* group, int state, int member);

// One of the player's rounds hit a deer or a parachutist: its hit flag,
// which its draw and update callbacks end it by.
void MarkFigureHit(SimEntity* figure);

CallbackObject* SpawnDeer(float x, float y, float z, float lifetime, int extra);
void DEERDrawModel(SimEntity* deer, int pass);
void DeerMove(CallbackObject* deer, float dt);

CallbackObject* SpawnParachute(float x, float y, float z, float vx, float vy, float vz, float heading, float pitch,
                               float roll, float lifetime, uint32_t ownerId);
// The same from a position and a velocity of three floats each (the bail-out
// and the trigger drops).
void SpawnParachuteAt(const float* position, const float* velocity, float heading, float pitch, float roll,
                      float lifetime, uint32_t ownerId);
void PARACHUTEDrawModel(SimEntity* parachute, int pass);
void ParachuteMove(CallbackObject* parachute, float dt);
// The parachute's part of its creation record, after the 72-byte common
// part (32-bit little-endian words):
//   72 owner id, 76 hit flag, 80 lifetime (float), 84 frame index,
//   88 frame count, 92 hold counter, 96 landed flag.
// The writer fills those words; the reader builds the replica (frame values
// outside the 20-frame list start it at frame 0 of 20).
void WriteParachuteRecord(const SimEntity* parachute, uint8_t* record);
SimEntity* BuildParachuteReplica(struct EntityType* type, const uint8_t* record);

CallbackObject* SpawnUfo(SimEntity* near, int kind);
// The active UFO (null when none).
CallbackObject* ActiveUfo();
void MoveUfo(CallbackObject* ufo, float dt);

void LARGEPINEDrawModel(SimEntity* trees, int pass);

void RocketDrawModel(SimEntity* rocket, int pass);
int RocketChooseNode(void** out, SimEntity* rocket, ModelNode* node, int pass);
void RocketDamageEffects(SimEntity* rocket);

int FragmentChooseNode(void** out, SimEntity* fragment, ModelNode* node, int pass);
void FragmentAnimateNode(SimEntity* fragment, ModelNode* node);
void P47DamageEffects(SimEntity* entity);

// The flak burst: an effect object (type BOOM) that shows the pictures
// "flak00".. of its burst animation, one on every 1/12-second tick (every
// second one with less than 4 MB of texture memory), as a billboard in the
// translucent pass while it is larger than 2 pixels. Its frame counter and
// limit are the object's stage and stage limit.
void DrawFlakBurst(SimEntity* burst, int pass);
// One burst at a point with the frames 0 .. limit - 5; the object removes
// itself once its last picture has been shown. Null without the BOOM type
// or a free block.
constexpr int32_t FlakBurstFrameLimit = 20;
CallbackObject* SpawnFlakBurst(float x, float y, float z, int32_t frameLimit = FlakBurstFrameLimit);
void FlakBurstMove(CallbackObject* burst, float dt);

void RegisterFigureCallbacks();
