/*
 * Keeps items sorted by name in a skip list, so that a lookup can pass over many nodes at once. A
 * node is a bare array of pointers: slot 0 holds the item, and slot i the next node on level i.
 * The item must begin with its name as a terminated string. Nodes come from the allocator of
 * GXCurrent, so a context must be set while a list changes or is destroyed.
 */
#include "gx/GXSkipList.h"

#include <cstring>

#include "gx/GXContext.h"

static const char* NameOf(GXSkipNode node) { return static_cast<const char*>(node[0]); }
static GXSkipNode NextAt(GXSkipNode node, int level) { return static_cast<GXSkipNode>(node[level]); }

// 32-bit xorshift: each further level needs two more set bits (p = 1/4).
static uint32_t gxSkipRandom = 0x2545F491u;
static uint32_t NextRandom() {
  uint32_t x = gxSkipRandom;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  gxSkipRandom = x;
  return x;
}

static int DrawLevel(int maxLevel) {
  // Bit pairs are used from the low end: 01 11 11 gives level 3. Heights near 32 need more than 32
  // bits, hence the second draw.
  int level = 1;
  uint32_t bits = NextRandom();
  int left = 32;
  while (level < maxLevel) {
    if (left < 2) {
      bits = NextRandom();
      left = 32;
    }
    bool both = (bits & 3u) == 3u;
    bits >>= 2;
    left -= 2;
    if (!both) break;
    ++level;
  }
  return level;
}

GXSkipList* GXSkipListCreate(int maxLevel) {
  // The search keeps one remembered node per level on the stack.
  if (!GXCurrent || !GXCurrent->allocate || maxLevel < 1 || maxLevel > 32) return nullptr;
  GXSkipList* list = static_cast<GXSkipList*>(GXCurrent->allocate(sizeof(GXSkipList)));
  if (!list) return nullptr;
  list->header = static_cast<GXSkipNode>(GXCurrent->allocate(sizeof(void*) * (maxLevel + 1)));
  if (!list->header) {
    GXCurrent->free(list);
    return nullptr;
  }
  for (int i = 0; i <= maxLevel; ++i) list->header[i] = nullptr;
  list->maxLevel = maxLevel;
  list->count = 0;
  list->bytes = 4 * maxLevel + 4 + 16;
  return list;
}

GXSkipNode GXSkipListFind(GXSkipList* list, const char* name) {
  GXSkipNode node = list->header;
  for (int level = list->maxLevel; level > 0;) {
    GXSkipNode next = NextAt(node, level);
    // A missing successor counts as greater, so the search drops a level at the end of a chain.
    int order = next ? std::strcmp(NameOf(next), name) : 1;
    if (order < 0) {
      node = next;
    } else if (order == 0) {
      return next;
    } else {
      --level;
    }
  }
  return nullptr;
}

GXSkipNode GXSkipListInsert(GXSkipList* list, void* item) {
  const char* name = static_cast<const char*>(item);
  GXSkipNode last[33];
  GXSkipNode node = list->header;
  for (int level = list->maxLevel; level > 0; --level) {
    for (;;) {
      GXSkipNode next = NextAt(node, level);
      if (!next) break;
      int order = std::strcmp(NameOf(next), name);
      // A duplicate name returns the node already present, and the new item is not stored.
      if (order == 0) return next;
      if (order > 0) break;
      node = next;
    }
    last[level] = node;
  }
  int level = DrawLevel(list->maxLevel);
  GXSkipNode fresh = static_cast<GXSkipNode>(GXCurrent->allocate(sizeof(void*) * (level + 1)));
  if (!fresh) return nullptr;
  // Only the pointer is kept, so the item must outlive its node and its name must not change.
  fresh[0] = item;
  for (int i = 1; i <= level; ++i) {
    fresh[i] = last[i][i];
    last[i][i] = fresh;
  }
  list->count += 1;
  list->bytes += 4 * level + 4;
  return fresh;
}

void* GXSkipListRemove(GXSkipList* list, const char* name) {
  GXSkipNode before[33];
  GXSkipNode found = nullptr;
  int foundLevel = 0;
  GXSkipNode node = list->header;
  for (int level = list->maxLevel; level > 0; --level) {
    for (;;) {
      GXSkipNode next = NextAt(node, level);
      if (!next) break;
      int order = std::strcmp(NameOf(next), name);
      if (order > 0) break;
      if (order == 0) {
        if (!found) {
          // Nodes do not record their height; the highest level where the name turns up is that
          // height. The search still goes on down to collect every predecessor.
          found = next;
          foundLevel = level;
        }
        break;
      }
      node = next;
    }
    before[level] = node;
  }
  if (!found) return nullptr;
  for (int level = 1; level <= foundLevel; ++level) {
    if (before[level][level] == found) before[level][level] = found[level];
  }
  // The item goes back to the caller, and only the node is freed.
  void* item = found[0];
  GXCurrent->free(found);
  list->count -= 1;
  list->bytes -= 4 * (foundLevel + 1);
  return item;
}

void GXSkipListDestroy(GXSkipList* list) {
  if (!list) return;
  // Level 1 links every node, so this walk reaches them all. The items themselves are not freed.
  GXSkipNode node = list->header[1] ? static_cast<GXSkipNode>(list->header[1]) : nullptr;
  while (node) {
    GXSkipNode next = NextAt(node, 1);
    GXCurrent->free(node);
    node = next;
  }
  GXCurrent->free(list->header);
  GXCurrent->free(list);
}
