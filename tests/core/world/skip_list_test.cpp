#include <gtest/gtest.h>

#include <vector>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/world/skip_list.h"

namespace {

// The level generator written out bit by bit: the new state shifts the old
// one right by one and feeds bit 31 from taps of the old state's low bits.
uint32_t ReferenceAdvance(uint32_t s) {
  uint32_t t = s * 2u ^ (s & ~1u);
  t = t * 2u ^ (s & ~3u);
  t = t * 4u ^ (s & ~15u);
  t = t * 4u ^ (s & ~63u);
  uint32_t top = (t & 0x7Fu) << 25 ^ (s & 0x80000000u);
  return top | (s >> 1);
}

int ReferenceLevel(uint32_t* s, int cap) {
  int level = 1;
  *s = ReferenceAdvance(*s);
  while ((*s & 1u) && level < cap) {
    ++level;
    *s = ReferenceAdvance(*s);
  }
  return level;
}

class SkipListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimSkipList = CreateMemoryPool(0);
    SeedSkipListLevels(SkipListLevelSeed);
    entities.resize(64);
  }
  void TearDown() override { ShutdownMemoryPools(); }
  std::vector<SimEntity> entities;
};

TEST_F(SkipListTest, LevelsFollowTheSeededGenerator) {
  uint32_t s = SkipListLevelSeed;
  for (int i = 0; i < 1000; ++i) {
    uint32_t next = AdvanceSkipListLevels(s);
    ASSERT_EQ(next, ReferenceAdvance(s)) << i;
    EXPECT_EQ(next & 1u, (s >> 1) & 1u);  // bit 0 of the new state is bit 1 of the old
    s = next;
  }

  EntitySkipList list;
  ASSERT_EQ(SkipListInit(&list, 14, CompareEntityIds), 1);
  EXPECT_EQ(list.bytesUsed, (14 + 6) * 4);
  uint32_t ref = SkipListLevelSeed;
  int expectedBytes = list.bytesUsed;
  // Inserted out of order: the shapes depend only on the insertion count.
  const uint32_t ids[] = {50, 10, 40, 20, 30, 60, 5, 45, 15, 25, 35, 55};
  std::vector<int> expectedLevels;
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
    entities[i].id = ids[i];
    SkipNode* node = SkipListInsert(&list, &entities[i]);
    ASSERT_NE(node, nullptr);
    int level = ReferenceLevel(&ref, 14);
    EXPECT_EQ(SkipListNodeLevel(&list, node), level) << ids[i];
    expectedBytes += level * 4 + 4;
  }
  EXPECT_EQ(SkipListLevelState(), ref);
  EXPECT_EQ(list.count, 12);
  EXPECT_EQ(list.bytesUsed, expectedBytes);

  // Level 1 is in ascending order; every higher level is a sorted subset.
  for (int level = 1; level <= 14; ++level) {
    uint32_t last = 0;
    for (SkipNode* n = SkipNodeNext(list.head, level); n; n = SkipNodeNext(n, level)) {
      EXPECT_GT(SkipNodeEntity(n)->id, last);
      last = SkipNodeEntity(n)->id;
    }
  }
  SkipListClear(&list);
}

TEST_F(SkipListTest, FindPredecessorInsertRemove) {
  EntitySkipList list;
  ASSERT_EQ(SkipListInit(&list, 12, CompareEntityIds), 1);
  for (int i = 0; i < 40; ++i) {
    entities[i].id = static_cast<uint32_t>(i * 3 + 3);  // 3, 6, ... 120
    ASSERT_NE(SkipListInsert(&list, &entities[i]), nullptr);
  }
  uint32_t key = 60;
  SkipNode* n = SkipListFind(&list, &key, CompareEntityIdKey);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(SkipNodeEntity(n), &entities[19]);
  key = 61;
  EXPECT_EQ(SkipListFind(&list, &key, CompareEntityIdKey), nullptr);
  EXPECT_EQ(SkipNodeEntity(SkipListPredecessor(&list, n)), &entities[18]);
  key = 3;
  EXPECT_EQ(SkipListPredecessor(&list, SkipListFind(&list, &key, CompareEntityIdKey)), nullptr);

  // A second entity with a present id is not inserted and replaces nothing.
  SimEntity twin;
  twin.id = 60;
  EXPECT_EQ(SkipListInsert(&list, &twin), n);
  EXPECT_EQ(list.count, 40);
  SkipListRemove(&list, &twin);  // not the entity of that node
  EXPECT_EQ(list.count, 40);

  int bytes = list.bytesUsed;
  int level = SkipListNodeLevel(&list, n);
  SkipListRemove(&list, &entities[19]);
  EXPECT_EQ(list.count, 39);
  EXPECT_EQ(list.bytesUsed, bytes - (level * 4 + 4));
  key = 60;
  EXPECT_EQ(SkipListFind(&list, &key, CompareEntityIdKey), nullptr);
  SkipListRemove(&list, &entities[19]);  // absent: no-op
  EXPECT_EQ(list.count, 39);
  int seen = 0;
  for (SkipNode* m = SkipNodeNext(list.head, 1); m; m = SkipNodeNext(m, 1)) ++seen;
  EXPECT_EQ(seen, 39);
  SkipListClear(&list);
  EXPECT_EQ(list.count, 39);  // clearing keeps the count
  EXPECT_EQ(list.head, nullptr);
}

}  // namespace
