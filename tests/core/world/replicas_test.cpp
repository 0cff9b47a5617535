/*
 * Checks that an entity registered on one machine appears on the next as a remote copy, and that
 * unusable records build nothing. CreateOnMachineOne registers a flight and its aircraft;
 * SwitchMachine then moves the sent frames into an inbox, where PollNetworkEvents and
 * DispatchWorldEvents turn them into entities. Other tests pass word-packed records straight to
 * CreateRemoteEntity. Only ids survive a switch, because the registry is torn down, so the checks
 * look entities up again with FindEntity. The last two tests cover the UFO roll and the events
 * queued when the player dies.
 */
#include "core/world/replicas.h"
#include "core/world/armament.h"
#include "tests/core/world/events_fixture.h"

using namespace events_test;

namespace {

class ReplicasTest : public EventsTest {
 protected:
  // Builds a flight and `members` aircraft on machine 1, then receives
  // everything on machine 2.
  void CreateOnMachineOne(int members) {
    // Registered before its members, so its frame is ahead of theirs in the inbox and the group
    // can exist by the time an aircraft refers to it.
    auto* flight = Spawn<GroupEntity>("Flight");
    flightId = flight->id;
    for (int i = 0; i < members; ++i) {
      // Set up before registration, which announces the aircraft.
      auto* a = NewEntity<AircraftEntity>();
      a->type = GetEntityType("P51");
      BindEntityModel(a, 0);
      a->position[0] = 10.0f * i;
      a->position[1] = 500;
      a->owningGroup = flight;
      a->velocity[0] = 3;
      a->velocity[2] = 4;
      std::memset(a->callSign, 'Z', sizeof a->callSign);  // no terminator
      std::strcpy(a->mpCallSign, "Ace");
      // A failed ASSERT leaves only this helper, not the test that called it; the lookups by id
      // there then fail in turn.
      ASSERT_EQ(RegisterEntity(a, 1, -1), 1);
      ids.push_back(a->id);
    }
    SwitchMachine(1, 2);
    PollNetworkEvents();
    DispatchWorldEvents();
  }
  uint32_t flightId = 0;
  // Filled in creation order, so ids[i] is the aircraft placed at x = 10 * i.
  std::vector<uint32_t> ids;
};

TEST_F(ReplicasTest, CreationBecomesAReplicaWithTheOwnersId) {
  CreateOnMachineOne(2);
  auto* flight = dynamic_cast<GroupEntity*>(FindEntity(flightId));
  ASSERT_NE(flight, nullptr);
  EXPECT_TRUE(flight->flags & EntityFlagRemote);
  EXPECT_EQ(flight->memberCount, 2);
  auto* a = dynamic_cast<AircraftEntity*>(FindEntity(ids[1]));
  ASSERT_NE(a, nullptr);
  // The top byte of an id is the slot that issued it. Machine 2 numbers its own entities from
  // 0x02000000, so a replica can keep its id without a clash.
  EXPECT_EQ(a->id >> 24, 1u);
  EXPECT_TRUE(a->flags & EntityFlagRemote);
  EXPECT_EQ(a->owningGroup, flight);
  EXPECT_EQ(flight->members[1], a);
  EXPECT_FLOAT_EQ(a->position[0], 10.0f);
  EXPECT_FLOAT_EQ(a->position[1], 500.0f);
  // Follows from the velocity sent, (3, 0, 4): the square root of 9 + 16 is 5.
  EXPECT_FLOAT_EQ(a->speed, 5.0f);
  EXPECT_EQ(a->side, 1);
  EXPECT_EQ(a->pilotAboard, 1);
  EXPECT_STREQ(a->mpCallSign, "Ace");
  EXPECT_EQ(std::strlen(a->callSign), 29u);  // terminated before use
  EXPECT_EQ(a->armament, nullptr);           // load-out -1
  EXPECT_EQ(a->engineCount, 1);
  EXPECT_FLOAT_EQ(a->engines[0].rpm, 3000.0f);
  // The replica is found among the remote aircraft, not the local ones.
  EXPECT_EQ(FirstLocalAircraft(), nullptr);
  EXPECT_NE(FirstRemoteAircraft(), nullptr);
}

TEST_F(ReplicasTest, AFullFlightTakesNoFifthMember) {
  CreateOnMachineOne(5);
  auto* flight = dynamic_cast<GroupEntity*>(FindEntity(flightId));
  ASSERT_NE(flight, nullptr);
  // The aircraft left over still becomes an entity of its own; it is only missing from the member
  // slots.
  EXPECT_EQ(flight->memberCount, 4);
  auto* fifth = FindEntity(ids[4]);
  ASSERT_NE(fifth, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_NE(flight->members[i], fifth);
}

TEST_F(ReplicasTest, RecordsThatBuildNothing) {
  uint8_t r[144] = {};
  // Each case below has a fresh id from slot 3, so a null result cannot come from an id already in
  // use. The buffer is cleared each time so that no word carries over.
  auto record = [&](uint32_t id, int32_t category, int32_t subtype, int32_t link) {
    std::memset(r, 0, sizeof r);
    SetEventWord(r, 0, static_cast<int32_t>(id));
    SetEventWord(r, 2, link);
    SetEventWord(r, 3, category);
    SetEventWord(r, 4, subtype);
  };
  record(0x03000001, 0x1000, 0x1000, -1);
  EXPECT_EQ(CreateRemoteEntity(r, 76), nullptr);  // too short for an aircraft
  record(0x03000002, 0x1000, 0x1FFF, -1);
  EXPECT_EQ(CreateRemoteEntity(r, 144), nullptr);  // no catalog row
  record(0x03000003, 0x5000, 0x5000, 0x03000999);
  EXPECT_EQ(CreateRemoteEntity(r, 80), nullptr);  // releasing entity unknown
  record(0x03000004, 0x2000, 0x2000, -1);
  EXPECT_EQ(CreateRemoteEntity(r, 72), nullptr);  // structures are not replicated
  record(0x03000005, 0x3000, 0x3000, -1);
  SimEntity* tank = CreateRemoteEntity(r, 76);
  ASSERT_NE(tank, nullptr);
  // The same record again must neither replace the first entity nor disturb its lookup.
  EXPECT_EQ(CreateRemoteEntity(r, 76), nullptr);  // the id is taken
  EXPECT_EQ(FindEntity(0x03000005), tank);
}

TEST_F(ReplicasTest, ReplicaGetsTheArmamentOfItsLoadOut) {
  // Static, so the lambda can reach it without a capture.
  static Armament Built{nullptr, 0, nullptr};
  WorldEventHooks.buildArmament = [](int32_t loadOut, int32_t, SimEntity*) -> Armament* {
    if (loadOut < 0) return nullptr;
    Built.loadOut = loadOut;
    return &Built;
  };
  uint8_t r[76] = {};
  SetEventWord(r, 0, 0x03000010);
  SetEventWord(r, 3, 0x3000);
  SetEventWord(r, 4, 0x3000);
  // Word 17 carries the side and word 18 the load-out; word 18 is the last one that fits in 76
  // bytes.
  SetEventWord(r, 17, 2);
  SetEventWord(r, 18, 7);
  auto* v = dynamic_cast<VehicleEntity*>(CreateRemoteEntity(r, 76));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->armament, &Built);
  // The hook ignores the entity it is given, so the owner must have been set by the caller.
  EXPECT_EQ(Built.owner, v);
  EXPECT_EQ(Built.loadOut, 7);
  EXPECT_EQ(v->side, 2);
  // Built does not come from a pool, so it is detached before TearDown destroys the registry.
  v->armament = nullptr;
}

TEST_F(ReplicasTest, UfoGateClosesForTheMission) {
  UfoAllowed = 1;
  PlayerUsedRevive = 1;
  EXPECT_EQ(RollUfoChance(), 0);
  PlayerUsedRevive = 0;
  EXPECT_EQ(RollUfoChance(), 0);  // stays closed until the next mission
  UfoAllowed = 1;
  int hits = 0;
  for (int i = 0; i < 1000; ++i) hits += RollUfoChance();
  // The roll is random; the limits accept any rate between 10 and 30 percent.
  EXPECT_GT(hits, 100);
  EXPECT_LT(hits, 300);
}

TEST_F(ReplicasTest, PlayerDeathIsAnnounced) {
  auto* player = Spawn<AircraftEntity>("P51");
  std::strcpy(player->callSign, "Blue 2");
  auto* killer = Spawn<AircraftEntity>("BF109");
  std::strcpy(killer->callSign, "Hans");
  PlayerEntity = player;
  player->lastAttacker = static_cast<int32_t>(killer->id);
  // Discards what the two spawns queued, leaving only the announcement to be counted.
  DrainQueue();
  AnnouncePlayerKilled();
  auto events = DrainQueue();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, EventKillCredit);
  EXPECT_EQ(static_cast<uint32_t>(EventWord(events[0].second.data(), 0)), killer->id);
  EXPECT_EQ(events[1].first, EventChatLine);
  EXPECT_EQ(EventWord(events[1].second.data(), 0), -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(events[1].second.data() + 4), "Blue 2 was killed by Hans.");
  // With no attacker there is no kill credit, so the chat line becomes the first and only event.
  player->lastAttacker = -1;
  AnnouncePlayerKilled();
  events = DrainQueue();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(events[0].second.data() + 4), "Blue 2 was killed.");
}

}  // namespace
