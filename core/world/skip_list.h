// Id-sorted skip lists of entities, the registry's own.
//
// A node of level L is a block of L + 1 pointer slots from the SimSkipList
// pool: slot 0 holds the entity (null in the head node), slots 1..L the next
// node at levels 1..L. Level 1 links every node in ascending order. Node
// levels come from one 32-bit shift register shared by all lists, so the
// shapes of the lists repeat from run to run.
#pragma once

#include <cstdint>

class SimEntity;

using SkipNode = void*;  // a node is an array of SkipNode slots

// Negative, 0 or positive, as entity a orders before, with or after key b.
using SkipCompare = int (*)(const SimEntity* a, const void* key);
// a->id - b->id as signed 32-bit (key: a SimEntity*).
int CompareEntityIds(const SimEntity* a, const void* key);
// a->id - key as signed 32-bit (key: a pointer to a uint32_t id).
int CompareEntityIdKey(const SimEntity* a, const void* key);

struct EntitySkipList {
  SkipCompare compare;
  int32_t levelCap;
  int32_t count;
  int32_t bytesUsed;  // header (level cap + 6 words) plus (L + 1) words a node
  SkipNode* head;     // level cap + 1 slots
};

inline SimEntity* SkipNodeEntity(const SkipNode* node) { return node ? static_cast<SimEntity*>(node[0]) : nullptr; }
inline SkipNode* SkipNodeNext(const SkipNode* node, int level) { return static_cast<SkipNode*>(node[level]); }

constexpr uint32_t SkipListLevelSeed = 0xA041C5E9u;
// Sets the level generator's state (SkipListLevelSeed at start).
void SeedSkipListLevels(uint32_t state);
uint32_t SkipListLevelState();
// One advance of the level generator.
uint32_t AdvanceSkipListLevels(uint32_t s);

// 1, or 0 when the head node could not be allocated.
int SkipListInit(EntitySkipList* list, int32_t levelCap, SkipCompare compare);
// Frees every node along level 1 and the head node; the count stays.
void SkipListClear(EntitySkipList* list);
SkipNode* SkipListFind(const EntitySkipList* list, const void* key, SkipCompare compare);
// The node before `node` (not the head), or null.
SkipNode* SkipListPredecessor(const EntitySkipList* list, const SkipNode* node);
// The new node, or the node already holding an entity of that id (nothing
// inserted); null when no block was left.
SkipNode* SkipListInsert(EntitySkipList* list, SimEntity* entity);
// Unlinks the node of that entity; no-op when absent or when the node of
// that id holds another entity.
void SkipListRemove(EntitySkipList* list, SimEntity* entity);
// The level of a node (number of levels it is linked on).
int SkipListNodeLevel(const EntitySkipList* list, const SkipNode* node);
