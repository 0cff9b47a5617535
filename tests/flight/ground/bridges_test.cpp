// Bridge collisions: the tile an aircraft and a bridge are counted in, on
// either side of a tile edge and at negative coordinates, and the hits.
#include "core/world/bridges.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;
using ground_test::Posted;

int Flying(SimEntity*, float) { return 0; }

TEST(StructureTiles, TilesAreCentredOnMultiplesOfTheTileSize) {
  struct Case {
    float x;
    int tile;
  } cases[] = {{0, 0}, {2001.9f, 0}, {2002, 1}, {5002, 1}, {6006, 2}, {-2002, 0}, {-2002.1f, -1}, {-6006.5f, -2}};
  for (const Case& c : cases) EXPECT_EQ(StructureTile(c.x), c.tile) << c.x;
}

class Bridges : public GroundTest {
 protected:
  // A stone bridge placed as the table places it: tile (tx, tz), offset.
  StructureEntity* Bridge(float x, float z) {
    StructureEntity* b = NewEntity<StructureEntity>();
    b->type = GetEntityType("STONEBRIDGE");
    EXPECT_NE(b->type, nullptr);
    BindEntityModel(b, 0);
    GetTypeExtents(0x2000, b->extents);
    b->position[0] = x;
    b->position[2] = z;
    b->scale = 1;
    EXPECT_EQ(RegisterEntity(b, 1, -1), 1);
    return b;
  }
  // The ids of the bridges that hit an aircraft flying low over (x, z).
  std::vector<int32_t> HitsAt(float x, float z) {
    AircraftEntity* a = Make("P51", x, 5, z);
    for (float& g : a->gearRetraction) g = 100;
    a->velocity[2] = 50;
    a->speed = 50;
    a->motionModel = Flying;
    Events();
    CheckBridgeCollisions(a);
    std::vector<int32_t> sources;
    for (const Posted& p : OfCode(Events(), EventEntityHit))
      if (p.Word(3) == 6 || p.Word(3) == 8) sources.push_back(p.Word(0));
    UnregisterEntity(a, 1, 1);
    return sources;
  }
};

TEST_F(Bridges, ABridgeIsTestedInTheTileItStandsIn) {
  // Tile 1 of the table with offsets 1000 and 3000 (x 3002 and 5002: both
  // halves of the tile), and bridges either side of the edges at x 2002
  // and x -2002.
  struct Case {
    float x, z;
  } cases[] = {{3002, 3002}, {5002, 5002}, {1996, 100}, {2008, 100}, {-1996, -100}, {-2008, -2008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    StructureEntity* b = Bridge(c.x, c.z);
    std::vector<int32_t> hits = HitsAt(c.x, c.z);
    ASSERT_FALSE(hits.empty());
    for (int32_t id : hits) EXPECT_EQ(static_cast<uint32_t>(id), b->id);
    UnregisterEntity(b, 1, 1);
  }
}

TEST_F(Bridges, HitsCarryTheirZonesAndKinds) {
  StructureEntity* b = Bridge(100, 100);
  AircraftEntity* a = Make("P51", 100, 5, 100);
  for (float& g : a->gearRetraction) g = 100;
  a->engineCount = 1;
  a->velocity[2] = 50;
  a->speed = 50;
  a->motionModel = Flying;
  Events();
  CheckBridgeCollisions(a);
  std::vector<Posted> hits = OfCode(Events(), EventEntityHit);
  // Four wing points and the two nose points (the tail lies beyond the
  // bridge's width), then the propeller.
  ASSERT_EQ(hits.size(), 7u);
  int wings = 0, body = 0;
  for (size_t i = 0; i + 1 < hits.size(); ++i) {
    EXPECT_EQ(static_cast<uint32_t>(hits[i].Word(0)), b->id);
    if (hits[i].Word(3) == 6) ++wings;
    if (hits[i].Word(3) == 8) ++body;
    EXPECT_GT(hits[i].Float(4), 0);
  }
  EXPECT_EQ(wings, 4);
  EXPECT_EQ(body, 2);
  EXPECT_EQ(hits[4].Word(2), 5);
  EXPECT_EQ(hits.back().Word(0), -1);
  EXPECT_EQ(hits.back().Word(2), 10);
  EXPECT_FLOAT_EQ(hits.back().Float(4), 100);
  // High above the bridge nothing is tested.
  a->position[1] = 200;
  CheckBridgeCollisions(a);
  EXPECT_TRUE(OfCode(Events(), EventEntityHit).empty());
}

}  // namespace
