// Armament flag sync: guns fire on the machine that owns the aircraft or
// vehicle, and the copies elsewhere must fire the same guns and run or stop
// the same sounds. One list holds every armed entity of the flight; after
// each flight pass the flag word of every locally owned entity whose word
// changed goes out as EventEntityFlags {u32 id, u32 flag word}, and every
// word is cleared for the next frame.
#pragma once

#include <cstdint>

struct Armament;

struct ArmamentSyncNode {
  int32_t remote;        // 1 when the id's owner byte is not this machine's
  uint32_t id;
  int32_t firedLastFrame;
  uint32_t lastFlags;    // the flag word at the previous send
  int32_t firedThisFrame;
  Armament* armament;
  ArmamentSyncNode* next;
};

struct ArmamentSyncList {
  ArmamentSyncNode* first;
};

// The list of the current flight session (null outside one).
extern ArmamentSyncList* TheArmamentSync;

// Allocates an empty list from the session pool and makes it current
// (null when the pool has no block).
void ArmamentSyncCreate();
void ArmamentSyncFree();
// Adds a node for an active or inactive entity; an unknown id adds nothing.
void ArmamentSyncAdd(ArmamentSyncList* list, uint32_t id);
// Reads the entity's armament again: 1, or 0 when no node has the id.
int ArmamentSyncRebind(ArmamentSyncList* list, uint32_t id);
void ArmamentSyncMark(ArmamentSyncList* list, uint32_t id, uint32_t flags);
void ArmamentSyncClearMarks(ArmamentSyncList* list);
void ArmamentSyncSend(ArmamentSyncList* list);
// The main loop's forms, on the current list.
void ArmamentSyncClearMarks();
void ArmamentSyncSend();
