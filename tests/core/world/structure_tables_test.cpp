/*
 * Checks how bridges and buildings are read from the test tables and how a bridge is identified
 * between machines. LoadBridges and LoadBuildings create structure entities, which the helpers
 * find again by walking the registry and comparing city names. Entity ids differ from machine to
 * machine, so a hit on a bridge is sent with its index in the name-ordered table and turned back
 * into a local id on arrival. Both machines must therefore have loaded their bridges before such
 * an event is dispatched.
 */
#include <cmath>
#include <map>

#include "tests/core/world/events_fixture.h"

using namespace events_test;

namespace {

class StructureTablesTest : public EventsTest {};

// NextStructure takes no argument, so the position of the walk is kept outside the caller. Copying
// the result first lets tests loop over it freely.
std::vector<StructureEntity*> Structures() {
  std::vector<StructureEntity*> out;
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) out.push_back(static_cast<StructureEntity*>(e));
  return out;
}

// Returns the first match in walk order, or null. The list is collected anew on each call, so a
// pointer from before a machine switch must not be reused.
StructureEntity* ByCity(const char* name) {
  for (StructureEntity* s : Structures())
    if (std::strcmp(s->cityName, name) == 0) return s;
  return nullptr;
}

TEST_F(StructureTablesTest, BridgesArePlacedAndNamed) {
  EXPECT_EQ(LoadBridges(), 4);
  StructureEntity* remagen = ByCity("Remagen");
  ASSERT_NE(remagen, nullptr);
  EXPECT_EQ(remagen->Subtype(), 0x2000);
  // Tile 3 with offset 100 gives 12012 + 100 - 2002 = 10110: tiles are 4004 wide and the origin
  // lies half a tile in.
  EXPECT_FLOAT_EQ(remagen->position[0], 3 * 4004 + 100 - 2002);
  EXPECT_FLOAT_EQ(remagen->position[1], 55);
  EXPECT_FLOAT_EQ(remagen->position[2], 4 * 4004 + 200 - 2002);
  EXPECT_NEAR(remagen->yaw, M_PI / 2, 1e-5);
  EXPECT_EQ(remagen->side, 1);
  EXPECT_EQ(remagen->tileX, 3);
  EXPECT_TRUE(remagen->flags & EntityFlagKeep);
  EXPECT_FLOAT_EQ(remagen->extents[0], 55.0f);

  StructureEntity* dinant = ByCity("Dinant");
  ASSERT_NE(dinant, nullptr);
  EXPECT_EQ(dinant->Subtype(), 0x2004);  // "Wood" after "Stone"
  EXPECT_EQ(dinant->yaw, 0.0f);
  EXPECT_EQ(dinant->side, 2);
  EXPECT_FLOAT_EQ(dinant->scale, 1.5f);
  StructureEntity* bogus = ByCity("Nowhere_1");
  ASSERT_NE(bogus, nullptr);  // unknown type word: the previous type; not in the table
  EXPECT_EQ(bogus->Subtype(), 0x2004);
  // Being placed in the world is not enough for an index: a bridge whose name is not in the table
  // has neither index nor table name.
  EXPECT_EQ(GetBridgeIndex(bogus->id), -1);
  EXPECT_EQ(GetBridgeName(bogus->id), nullptr);
  EXPECT_EQ(ByCity("Koln_1")->Subtype(), 0x2002);

  int index = GetBridgeIndex(remagen->id);
  ASSERT_GE(index, 0);
  EXPECT_STREQ(GetBridgeTableName(index), "Remagen");
  // Id to index and back must return the same bridge.
  EXPECT_EQ(GetBridgeByIndex(index), static_cast<int32_t>(remagen->id));
  EXPECT_STREQ(GetBridgeName(remagen->id), "Remagen");
  EXPECT_EQ(FindBridgeByName("REMAGEN", 0), static_cast<int32_t>(remagen->id));
  // The two lookups report failure differently: an unknown name gives 0, an index without a bridge
  // gives -1.
  EXPECT_EQ(FindBridgeByName("Atlantis", 0), 0);
  EXPECT_EQ(GetBridgeByIndex(60), -1);
  EXPECT_EQ(GetBridgeByIndex(-1), -1);
  // The table is in case-insensitive name order.
  for (int i = 1; i < BridgeTableSize; ++i) EXPECT_LE(strcasecmp(GetBridgeTableName(i - 1), GetBridgeTableName(i)), 0);
}

TEST_F(StructureTablesTest, SampleDistancesAlongABridge) {
  LoadBridges();
  StructureEntity* stone = ByCity("Remagen");
  // The table turns this bridge by a quarter; at yaw 0 its length runs along z, so a shift in x is
  // purely sideways.
  stone->yaw = 0;
  float out[3];
  BridgeSampleDistances(stone->position, stone, out);
  // The samples are the middle of the bridge and one point 53.3333 to either side of it, so from
  // the centre the outer two are equally far.
  EXPECT_NEAR(out[0], 53.3333f, 1e-3);
  EXPECT_NEAR(out[1], 0.0f, 1e-4);
  EXPECT_NEAR(out[2], 53.3333f, 1e-3);
  // 40 to the side, height ignored.
  float beside[3] = {stone->position[0] + 40, stone->position[1] + 500, stone->position[2]};
  BridgeSampleDistances(beside, stone, out);
  EXPECT_NEAR(out[1], 40.0f, 1e-3);
  // A right triangle with sides 40 and 53.3333, which gives about 66.67.
  EXPECT_NEAR(out[0], std::sqrt(40.0f * 40.0f + 53.3333f * 53.3333f), 1e-2);
}

// The detail setting thins out Aachen, from 50 buildings at 4 to 8 at 0, while the four Farmland
// rows are placed at each tested setting.
TEST_F(StructureTablesTest, BuildingsKeepToTheDetailLimit) {
  struct Case {
    int detail;
    int aachen;
  } cases[] = {{0, 8}, {2, 20}, {4, 50}};
  for (const Case& c : cases) {
    // Restarting clears the buildings of the previous case. StartMachine also sets CulturalDetail
    // to 4, so the value under test must be set after it.
    StopMachine();
    StartMachine(1);
    Settings.CulturalDetail = c.detail;
    LoadBuildings();
    std::map<std::string, int> perCity;
    for (StructureEntity* s : Structures()) perCity[s->cityName] += 1;
    EXPECT_EQ(perCity["Aachen"], c.aachen) << c.detail;
    EXPECT_EQ(perCity["Farmland"], 4) << c.detail;
  }
  StructureEntity* first = ByCity("Aachen");
  ASSERT_NE(first, nullptr);
  int32_t category = 0, chateauCode = 0;
  LookupTypeCode("CHATEAU", &category, &chateauCode);
  EXPECT_EQ(first->Subtype(), chateauCode);
  EXPECT_FLOAT_EQ(first->position[0], 2 * 4004 + 0 - 2002);
  EXPECT_FLOAT_EQ(first->position[2], 3 * 4004 + 50 - 2002);
  // Buildings are given an extra half turn: heading 0 becomes pi, and the second farm row at a
  // quarter turn becomes pi / 2 + pi.
  EXPECT_NEAR(first->yaw, M_PI, 1e-5);  // heading 0
  EXPECT_TRUE(first->flags & EntityFlagKeep);

  std::vector<StructureEntity*> farm;
  for (StructureEntity* s : Structures())
    if (std::strcmp(s->cityName, "Farmland") == 0) farm.push_back(s);
  // The checks by index rely on the walk returning these rows in the order they were loaded.
  ASSERT_EQ(farm.size(), 4u);
  int32_t chateau = 0, farmhouse = 0, church = 0, ignored = 0;
  LookupTypeCode("CHATEAU", &ignored, &chateau);
  LookupTypeCode("FARMHSE1", &ignored, &farmhouse);
  LookupTypeCode("SMCHRCH", &ignored, &church);
  // Unknown keywords repeat the previous type, unknown side words the previous side.
  EXPECT_EQ(farm[0]->Subtype(), chateau);
  EXPECT_EQ(farm[0]->side, 2);
  EXPECT_EQ(farm[1]->Subtype(), farmhouse);
  EXPECT_FLOAT_EQ(farm[1]->damage, 25.0f);
  EXPECT_FLOAT_EQ(farm[1]->scale, 1.5f);
  EXPECT_NEAR(farm[1]->yaw, M_PI / 2 + M_PI, 1e-5);
  EXPECT_EQ(farm[2]->Subtype(), farmhouse);
  EXPECT_EQ(farm[2]->side, 2);
  EXPECT_EQ(farm[3]->Subtype(), church);
  EXPECT_EQ(farm[3]->side, 1);
}

TEST_F(StructureTablesTest, BridgeHitTravelsAsItsIndex) {
  LoadBridges();
  StructureEntity* dinant = ByCity("Dinant");
  int index = GetBridgeIndex(dinant->id);
  ASSERT_GE(index, 0);
  auto* shooter = Spawn<AircraftEntity>("P51");
  DrainQueue();
  // Drops the frames that announced the entities created so far, so that the hit is the only frame
  // counted and carried to the peer.
  Net.sent.clear();
  HitRecord h{static_cast<int32_t>(shooter->id), static_cast<int32_t>(dinant->id), 1, 10, 40.0f, {0, 0, 0}, 0};  // a bomb
  uint8_t p[36];
  HitRecordToPayload(h, p);
  PostWorldEvent(36, EventEntityHit, p, WorldEventAll);
  // The local copy keeps the id; the peers get 0x20019 with the index.
  auto local = DrainQueue();
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].first, EventEntityHit);
  EXPECT_EQ(static_cast<uint32_t>(EventWord(local[0].second.data(), 1)), dinant->id);
  ASSERT_EQ(Net.sent.size(), 1u);
  const std::vector<uint8_t>& f = Net.sent[0].bytes;
  // Nine bytes precede the 36-byte payload: the event code starts at byte 1 and the payload at
  // byte 9. Payload word 1 is the target, here the index instead of the id.
  ASSERT_EQ(f.size(), 45u);
  EXPECT_EQ(EventWord(f.data() + 1, 0), EventBridgeHit);
  EXPECT_EQ(EventWord(f.data() + 9, 1), index);

  // The peer has its own bridges with other ids and finds its Dinant by index.
  SwitchMachine(1, 2);
  // Must come before the dispatch below, since the index is resolved against this machine's own
  // bridges.
  EXPECT_EQ(LoadBridges(), 4);
  StructureEntity* theirs = ByCity("Dinant");
  ASSERT_NE(theirs->id, 0u);
  EXPECT_EQ(theirs->id >> 24, 2u);
  PollNetworkEvents();
  DispatchWorldEvents();
  EXPECT_FLOAT_EQ(theirs->damage, 40.0f);
}

}  // namespace
