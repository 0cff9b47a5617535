// The armament flag sync over a registry of its own: what the owner posts
// while its guns fire, what a copy never posts, and the entries it refuses.
#include "multi/game/armament_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/memory_pools.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"

namespace {

// Drives the armament sync through frames of clear, fire and send, on aircraft whose ids decide
// whether this machine owns them. Results are read back from world event queue 0 and from the
// sync's linked nodes. The registry, queues, hooks and sync are globals, so the fixture sets them
// up anew for each test.
EntityType AircraftType{};

class ArmamentSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    EntityHooks = {};
    WorldEventHooks = {};
    // The top byte of an id is the player number, so 0x01000005 is this machine's own aircraft and
    // 0x02000007 a copy.
    SetEntityIdBase(1u << 24);  // this machine is player 1
    ASSERT_EQ(CreateEntityRegistry(), 1);
    // Success is 0 here, but 1 for the pools and the registry.
    ASSERT_EQ(CreateWorldEventQueues(), 0);
    AircraftType.category = CategoryAircraft;
    AircraftType.subtype = 0x1000;
    ArmamentSyncCreate();
    ASSERT_NE(TheArmamentSync, nullptr);
  }
  void TearDown() override {
    ArmamentSyncFree();
    DestroyWorldEventQueues();
    DestroyEntityRegistry();
    ShutdownMemoryPools();
  }
  AircraftEntity* Aircraft(uint32_t id, Armament* armament) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = &AircraftType;
    a->armament = armament;
    EXPECT_EQ(RegisterEntity(a, 0, static_cast<int32_t>(id)), 1);
    return a;
  }
  // The flag words posted since the last call.
  std::vector<uint32_t> Posted() {
    std::vector<uint32_t> words;
    WorldEvent e;
    // Reading empties the queue and drops events of other codes. Payload word 0 is the entity id,
    // word 1 the flags.
    while (ReadWorldEvent(0, &e))
      if (e.code == EventEntityFlags) words.push_back(static_cast<uint32_t>(EventWord(e.payload, 1)));
    return words;
  }
  // One flight pass: marks cleared, the guns fire as `bits`, the send.
  void Pass(Armament& a, uint32_t bits) {
    ArmamentSyncClearMarks();
    // ORed in, so a pass with 0 leaves the word as the last send cleared it.
    a.firingBits |= bits;
    ArmamentSyncSend();
  }
};

TEST_F(ArmamentSyncTest, TenFramesOfFireSendTwoWords) {
  Armament guns{};
  AircraftEntity* a = Aircraft(0x01000005, &guns);
  ArmamentSyncAdd(TheArmamentSync, a->id);
  const uint32_t firing = FiringMachineGuns | 0x3;
  // The word is cleared after every send, so each pass raises it anew. One post for ten passes
  // shows that a frame is compared with the one before, not with the cleared word.
  for (int frame = 0; frame < 10; ++frame) Pass(guns, firing);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{firing}) << "one word when firing starts";
  for (int frame = 0; frame < 5; ++frame) Pass(guns, 0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{0}) << "and the word 0 when it stops";
  EXPECT_EQ(guns.firingBits, 0u) << "every word is cleared after the send";
}

TEST_F(ArmamentSyncTest, ACopyNeverPostsAndMarksTouchOnlyTheirNode) {
  Armament mine{}, theirs{};
  AircraftEntity* own = Aircraft(0x01000007, &mine);
  AircraftEntity* copy = Aircraft(0x02000007, &theirs);
  ArmamentSyncAdd(TheArmamentSync, own->id);
  ArmamentSyncAdd(TheArmamentSync, copy->id);
  ASSERT_NE(TheArmamentSync->first, nullptr);
  // New nodes go to the front: the copy, added second, is first, and the own aircraft is
  // first->next.
  EXPECT_EQ(TheArmamentSync->first->remote, 1);
  Pass(theirs, 0x5);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(theirs.firingBits, 0u) << "a copy's word is cleared too";
  // An id without a node must mark neither aircraft.
  ArmamentSyncMark(TheArmamentSync, 0x0BADBEEF, 1);
  for (ArmamentSyncNode* n = TheArmamentSync->first; n; n = n->next) EXPECT_EQ(n->firedThisFrame, 0);
  ArmamentSyncMark(TheArmamentSync, own->id, 1);
  EXPECT_EQ(TheArmamentSync->first->next->firedThisFrame, 1);
  EXPECT_EQ(TheArmamentSync->first->firedThisFrame, 0);
}

TEST_F(ArmamentSyncTest, UnknownIdsAddNothingAndANodeWithoutArmamentIsSkipped) {
  ArmamentSyncAdd(TheArmamentSync, 0x01000099);
  EXPECT_EQ(TheArmamentSync->first, nullptr);
  AircraftEntity* bare = Aircraft(0x01000008, nullptr);
  ArmamentSyncAdd(TheArmamentSync, bare->id);
  ASSERT_NE(TheArmamentSync->first, nullptr);
  ArmamentSyncSend();  // reads no armament
  EXPECT_TRUE(Posted().empty());
  // Given one later, it is read again.
  Armament later{};
  bare->armament = &later;
  // The node holds its own armament pointer, which the rebind refreshes from the entity. It
  // returns 0 for an id it can't find.
  EXPECT_EQ(ArmamentSyncRebind(TheArmamentSync, bare->id), 1);
  EXPECT_EQ(TheArmamentSync->first->armament, &later);
  EXPECT_EQ(ArmamentSyncRebind(TheArmamentSync, 0x01000099), 0);
  Pass(later, 0x2);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{0x2});
  // An entity that went from the registry is no longer read.
  UnregisterEntity(bare, 0, 0);
  // The send drops the pointer of a vanished entity, but its node stays in the list.
  ArmamentSyncSend();
  EXPECT_EQ(TheArmamentSync->first->armament, nullptr);
}

}  // namespace
