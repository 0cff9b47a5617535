// Skip lists of entities ordered by id.
#include "core/world/skip_list.h"

#include "core/world/entity.h"
#include "core/base/memory_pools.h"

namespace {

// Keeps entities in order in linked lists stacked in levels, so that a search can skip ahead on
// the upper ones. A node is an array of pointers: slot 0 holds the entity and slots 1 up to its
// level hold the next nodes. Insert, remove and the level query share Descend, which collects the
// predecessor at each level. All lists draw node levels from one shared generator state, so the
// order of insertions across lists shapes them. SkipListInit must succeed before a list can be
// used.
constexpr int MaxLevel = 16;
uint32_t LevelState = SkipListLevelSeed;

// One slot more than the level, for the entity. Zeroing matters because a null next pointer ends a
// level.
SkipNode* NewNode(int level) {
  return static_cast<SkipNode*>(
      AllocBlock(Pools::SimSkipList, static_cast<size_t>(level + 1) * sizeof(SkipNode), POOL_ZERO_INIT));
}

// Each set low bit raises the level by one until a clear bit or the cap: bits 1, 1, 0 give level 3
// under a cap of 4.
int DrawLevel(int cap) {
  int level = 1;
  LevelState = AdvanceSkipListLevels(LevelState);
  while ((LevelState & 1) && level < cap) {
    ++level;
    LevelState = AdvanceSkipListLevels(LevelState);
  }
  return level;
}

// Descends towards `key`, recording at each level the last node before it;
// returns the node at level 1 after the last recorded one (the candidate).
SkipNode* Descend(const EntitySkipList* list, const void* key, SkipCompare compare, SkipNode** update) {
  SkipNode* node = list->head;
  for (int level = list->levelCap; level > 0; --level) {
    SkipNode* n = SkipNodeNext(node, level);
    while (n && compare(SkipNodeEntity(n), key) < 0) {
      node = n;
      n = SkipNodeNext(node, level);
    }
    // Where no node comes before the key this is the head, so relinking needs no special case.
    if (update) update[level] = node;
  }
  return SkipNodeNext(node, 1);
}

}  // namespace

// The unsigned difference is read as signed, so ids order correctly while less than 2^31 apart,
// even across the wrap: 0xFFFFFFFF against 1 gives -2 and sorts first.
int CompareEntityIds(const SimEntity* a, const void* key) {
  const auto* b = static_cast<const SimEntity*>(key);
  return static_cast<int32_t>(a->id - b->id);
}

// Here the key points at a bare id, so a lookup needs no entity.
int CompareEntityIdKey(const SimEntity* a, const void* key) {
  return static_cast<int32_t>(a->id - *static_cast<const uint32_t*>(key));
}

void SeedSkipListLevels(uint32_t state) { LevelState = state; }
uint32_t SkipListLevelState() { return LevelState; }

// Shifts the state right by one and feeds the exclusive or of bits 0, 1, 2, 4, 6 and 31 into the
// top bit. State 1 becomes 0x80000000; state 0 stays 0, which would give every new node level 1.
uint32_t AdvanceSkipListLevels(uint32_t s) {
  uint32_t t = (2u * s) ^ (s & ~1u);
  t = (2u * t) ^ (s & ~3u);
  t = (4u * t) ^ (s & ~15u);
  t = (4u * t) ^ (s & ~63u);
  t = (t << 25) ^ (s & 0x80000000u);
  return t | (s >> 1);
}

int SkipListInit(EntitySkipList* list, int32_t levelCap, SkipCompare compare) {
  // The cap may not exceed MaxLevel, because the predecessor arrays on the stack have MaxLevel + 1
  // slots.
  if (!list || levelCap < 1 || levelCap > MaxLevel) return 0;
  list->compare = compare;
  list->levelCap = levelCap;
  list->count = 0;
  list->bytesUsed = (levelCap + 6) * 4;
  list->head = NewNode(levelCap);
  return list->head ? 1 : 0;
}

// Frees the nodes and the head but not the entities. Level 1 links every node, so walking it is
// enough.
void SkipListClear(EntitySkipList* list) {
  if (!list || !list->head) return;
  SkipNode* node = SkipNodeNext(list->head, 1);
  while (node) {
    SkipNode* next = SkipNodeNext(node, 1);
    FreeBlock(node);
    node = next;
  }
  FreeBlock(list->head);
  list->head = nullptr;
}

// May stop on an upper level as soon as a node matches. The compare passed in must agree with the
// list's order and fit the key's type.
SkipNode* SkipListFind(const EntitySkipList* list, const void* key, SkipCompare compare) {
  if (!list || !list->head) return nullptr;
  SkipNode* node = list->head;
  int level = list->levelCap;
  while (level > 0) {
    SkipNode* n = SkipNodeNext(node, level);
    int c = n ? compare(SkipNodeEntity(n), key) : 1;
    if (n && c < 0)
      node = n;
    else if (n && c == 0)
      return n;
    else
      --level;
  }
  return nullptr;
}

// Compares by id, whatever the list's own compare is. The result is null for the first node and
// for an id not in the list.
SkipNode* SkipListPredecessor(const EntitySkipList* list, const SkipNode* target) {
  if (!list || !list->head || !target || target == list->head) return nullptr;
  const SimEntity* key = SkipNodeEntity(target);
  SkipNode* node = list->head;
  bool seen = false;
  for (int level = list->levelCap; level > 0; --level) {
    SkipNode* n = SkipNodeNext(node, level);
    while (n && CompareEntityIds(SkipNodeEntity(n), key) < 0) {
      node = n;
      n = SkipNodeNext(node, level);
    }
    if (n && CompareEntityIds(SkipNodeEntity(n), key) == 0) seen = true;
  }
  return (seen && node != list->head) ? node : nullptr;
}

SkipNode* SkipListInsert(EntitySkipList* list, SimEntity* entity) {
  if (!list || !list->head || !entity) return nullptr;
  SkipNode* update[MaxLevel + 1];
  SkipNode* at = Descend(list, entity, list->compare, update);
  // A duplicate returns the existing node, which may hold a different entity, and draws no level.
  if (at && list->compare(SkipNodeEntity(at), entity) == 0) return at;
  int level = DrawLevel(list->levelCap);
  SkipNode* node = NewNode(level);
  if (!node) return nullptr;
  node[0] = entity;
  for (int l = 1; l <= level; ++l) {
    node[l] = update[l][l];
    update[l][l] = node;
  }
  list->count += 1;
  list->bytesUsed += level * 4 + 4;
  return node;
}

void SkipListRemove(EntitySkipList* list, SimEntity* entity) {
  if (!list || !list->head || !entity) return;
  SkipNode* update[MaxLevel + 1];
  SkipNode* at = Descend(list, entity, list->compare, update);
  // An equal key is not enough: another entity with the same id stays in the list.
  if (!at || SkipNodeEntity(at) != entity) return;
  int level = 0;
  for (int l = 1; l <= list->levelCap; ++l) {
    // Nodes do not store their level; the highest level where a predecessor points at the node
    // gives it, and the byte count needs it.
    if (update[l][l] != at) continue;
    update[l][l] = at[l];
    level = l;
  }
  FreeBlock(at);
  list->count -= 1;
  list->bytesUsed -= level * 4 + 4;
}

int SkipListNodeLevel(const EntitySkipList* list, const SkipNode* node) {
  if (!list || !node) return 0;
  SkipNode* update[MaxLevel + 1];
  SkipNode* at = Descend(list, SkipNodeEntity(node), list->compare, update);
  // A node that is not in this list gives 0.
  if (at != node) return 0;
  int level = 0;
  for (int l = 1; l <= list->levelCap; ++l)
    if (update[l][l] == node) level = l;
  return level;
}
