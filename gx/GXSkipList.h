// A skip list of items ordered by the zero-terminated name at the start of
// each item (byte by byte, as unsigned characters, letter case counts).
// Memory comes from the current context's allocate and free callbacks.
//
// List record: maxLevel, count, bytes, header (maxLevel + 1 node pointers;
// entries 1..maxLevel are the first node of each level, entry 0 is unused).
// Node: level + 1 pointers: entry 0 the item, entries 1..level the next node
// at each level.
#pragma once
#include <cstdint>

typedef void** GXSkipNode;

struct GXSkipList {
  int32_t maxLevel;
  int32_t count;
  int32_t bytes;
  GXSkipNode header;
};

GXSkipList* GXSkipListCreate(int maxLevel);
GXSkipNode GXSkipListFind(GXSkipList* list, const char* name);
GXSkipNode GXSkipListInsert(GXSkipList* list, void* item);
void* GXSkipListRemove(GXSkipList* list, const char* name);
void GXSkipListDestroy(GXSkipList* list);

// Walking in name order along level 1.
inline GXSkipNode GXSkipListFirst(const GXSkipList* list) { return static_cast<GXSkipNode>(list->header[1]); }
inline GXSkipNode GXSkipListNext(GXSkipNode node) { return static_cast<GXSkipNode>(node[1]); }
inline void* GXSkipListItem(GXSkipNode node) { return node[0]; }
