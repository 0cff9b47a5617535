/*
 * Checks the name-ordered skip list with small hand-made cases and against a std::set. Fixture
 * tests start from an empty list of at most 12 levels on a started null context. The fixture owns
 * the items and the list is handed only their addresses. Results are read by walking the nodes in
 * order, next to the list's own count and byte total.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "tests/gx/gx_null_context.h"

namespace {

// Insert gets only an item's address, so the list must find the sort name in the item itself, here
// at its very start.
struct Item {
  char name[24];
};

class GXSkipListTest : public ::testing::Test {
 protected:
  NullContext c;
  GXSkipList* list = nullptr;
  // Only grows, and outlives TearDown: items that were removed or turned down as duplicates stay
  // valid until the fixture goes.
  std::vector<std::unique_ptr<Item>> items;

  void SetUp() override {
    ASSERT_EQ(1, c.started);
    list = GXSkipListCreate(12);
    ASSERT_NE(nullptr, list);
  }
  void TearDown() override { GXSkipListDestroy(list); }

  Item* Make(const std::string& name) {
    items.emplace_back(new Item{});
    std::snprintf(items.back()->name, sizeof items.back()->name, "%s", name.c_str());
    return items.back().get();
  }
  std::vector<std::string> Walk() {
    std::vector<std::string> names;
    for (GXSkipNode n = GXSkipListFirst(list); n; n = GXSkipListNext(n))
      names.push_back(static_cast<Item*>(GXSkipListItem(n))->name);
    return names;
  }
};

TEST_F(GXSkipListTest, KeepsNameOrderAndOneItemPerName) {
  EXPECT_EQ(4 * 12 + 4 + 16, list->bytes);
  GXSkipNode b = GXSkipListInsert(list, Make("B"));
  GXSkipNode a = GXSkipListInsert(list, Make("A"));
  GXSkipListInsert(list, Make("C"));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Walk());
  Item* again = Make("A");
  // A second "A" returns the node already there, which keeps its first item, so the count stays 3.
  EXPECT_EQ(a, GXSkipListInsert(list, again));
  EXPECT_NE(again, GXSkipListItem(a));
  EXPECT_EQ(3, list->count);
  EXPECT_EQ(b, GXSkipListFind(list, "B"));
  EXPECT_EQ(nullptr, GXSkipListFind(list, "D"));
}

TEST_F(GXSkipListTest, LetterCaseCountsAndUpperSortsFirst) {
  GXSkipListInsert(list, Make("a"));
  GXSkipListInsert(list, Make("A"));
  GXSkipListInsert(list, Make("\xE9t\xE9"));  // bytes above 127 sort after ASCII
  GXSkipListInsert(list, Make("Ab"));
  EXPECT_EQ((std::vector<std::string>{"A", "Ab", "a", "\xE9t\xE9"}), Walk());
  EXPECT_EQ(nullptr, GXSkipListFind(list, "AB"));
}

TEST_F(GXSkipListTest, RemoveGivesTheItemBackAndUnlinksIt) {
  Item* b = Make("B");
  GXSkipListInsert(list, Make("A"));
  GXSkipListInsert(list, b);
  GXSkipListInsert(list, Make("C"));
  int bytes = list->bytes;
  EXPECT_EQ(nullptr, GXSkipListRemove(list, "Q"));
  EXPECT_EQ(3, list->count);
  EXPECT_EQ(bytes, list->bytes);
  EXPECT_EQ(b, GXSkipListRemove(list, "B"));
  EXPECT_EQ(2, list->count);
  EXPECT_LT(list->bytes, bytes);
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), Walk());
  EXPECT_EQ(nullptr, GXSkipListFind(list, "B"));
}

TEST_F(GXSkipListTest, AgreesWithAnOrderedSetUnderMixedWork) {
  std::mt19937 rng(7);
  std::set<std::string> model;
  for (int step = 0; step < 3000; ++step) {
    // 400 names over 3000 steps make repeated inserts and removals of absent names common; the
    // fixed seed repeats the same run.
    std::string name = "t" + std::to_string(rng() % 400);
    if (rng() % 3 == 0) {
      void* removed = GXSkipListRemove(list, name.c_str());
      EXPECT_EQ(model.erase(name) == 1, removed != nullptr) << name;
    } else {
      GXSkipListInsert(list, Make(name));
      model.insert(name);
    }
    ASSERT_EQ(int(model.size()), list->count);
  }
  EXPECT_EQ(std::vector<std::string>(model.begin(), model.end()), Walk());
  for (const std::string& name : model) ASSERT_NE(nullptr, GXSkipListFind(list, name.c_str())) << name;
  // Levels stay within the maximum and the byte count matches the nodes.
  int bytes = 4 * 12 + 4 + 16;
  for (GXSkipNode n = GXSkipListFirst(list); n; n = GXSkipListNext(n)) {
    // A node's level is the highest chain it is found in. One linked in chains 1 to 3 adds 4 * 3 +
    // 4 = 16 bytes.
    int level = 1;
    for (int l = 2; l <= 12; ++l) {
      for (GXSkipNode m = static_cast<GXSkipNode>(list->header[l]); m; m = static_cast<GXSkipNode>(m[l]))
        if (m == n) level = l;
    }
    bytes += 4 * level + 4;
  }
  EXPECT_EQ(bytes, list->bytes);
}

TEST(GXSkipListBounds, RefusesLevelsItCannotSearch) {
  NullContext c;
  EXPECT_EQ(nullptr, GXSkipListCreate(0));
  EXPECT_EQ(nullptr, GXSkipListCreate(33));
  GXSkipList* one = GXSkipListCreate(1);
  ASSERT_NE(nullptr, one);
  Item x{"x"}, y{"y"};
  // With one level there is a single chain, and adding y before x makes the second insert go in
  // front of the first node.
  GXSkipListInsert(one, &y);
  GXSkipListInsert(one, &x);
  EXPECT_EQ(&x, GXSkipListItem(GXSkipListFirst(one)));
  GXSkipListDestroy(one);
}

}  // namespace
