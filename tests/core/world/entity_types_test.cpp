/*
 * Checks how entity types are found and filled: the built-in catalog of names and codes, the table
 * rows that supply their columns, and the data files for aircraft and vehicles. A lookup by name,
 * code or display name loads a type on first use and returns the same object afterwards. The
 * fixture points the loader at a data folder, clears the loaded types and captures error reports,
 * so a test can tell a quiet success from a reported failure. Catalog and number parsing tests
 * need none of this and run without it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"

namespace {

std::vector<std::string> Reports;
// The text is copied into a string, so the report stays readable after the loader has returned.
void Capture(const char* text) { Reports.emplace_back(text); }

class EntityTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    ASSERT_NE(Pools::SimNoFree, nullptr);
    // The folder comes from the environment. Without the variable, SetUp fails at once and the
    // test body does not run.
    const char* root = std::getenv("VARNHOLD_TEST_DATA");
    ASSERT_NE(root, nullptr);
    SetEntityDataFolder((std::string(root) + "/entities").c_str());
    ResetEntityTypes();
    Reports.clear();
    SetEntityDataReporter(Capture);
  }
  void TearDown() override {
    SetEntityDataReporter(nullptr);
    SetEntityDataFolder(nullptr);
    // The loaded types are dropped while the pools still exist, and only then are the pools shut
    // down.
    ResetEntityTypes();
    ShutdownMemoryPools();
  }
};

TEST(EntityCatalogTest, RowsAndTerminator) {
  int count = 0;
  while (EntityTypeCatalog[count].name[0]) ++count;
  EXPECT_EQ(count, EntityCatalogRowCount);
  // The row after the last one has an empty name and zero codes. Loops over the catalog stop
  // there, so a row with an empty name in the middle would hide all those behind it.
  const EntityCatalogRow& end = EntityTypeCatalog[EntityCatalogRowCount];
  EXPECT_EQ(end.category, 0);
  EXPECT_EQ(end.subtype, 0);
  // Every subtype is its category plus an index.
  for (int i = 0; i < count; ++i) {
    const EntityCatalogRow& r = EntityTypeCatalog[i];
    EXPECT_EQ(r.subtype & 0xF000, r.category) << r.name;
  }
}

TEST(EntityCatalogTest, LookupsTakeTheEarlierRow) {
  // Starting from -7, a value no code has, shows that a failed lookup leaves both outputs as they
  // were. The extents below are checked in the same way.
  int32_t c = -7, s = -7;
  EXPECT_EQ(LookupTypeCode("bf109", &c, &s), 1);
  EXPECT_EQ(c, 0x1000);
  EXPECT_EQ(s, 0x1003);
  c = s = -7;
  EXPECT_EQ(LookupTypeCode("NOSUCHTYPE", &c, &s), 0);
  EXPECT_EQ(c, -7);
  EXPECT_EQ(s, -7);

  float ext[3] = {-1, -1, -1};
  GetTypeExtents(0x2005, ext);  // CHATEAU
  EXPECT_FLOAT_EQ(ext[0], 30);
  EXPECT_FLOAT_EQ(ext[1], 35);
  EXPECT_FLOAT_EQ(ext[2], 10);
  float untouched[3] = {-1, -2, -3};
  GetTypeExtents(0x2001, untouched);  // no row
  EXPECT_FLOAT_EQ(untouched[0], -1);
  EXPECT_FLOAT_EQ(untouched[2], -3);
}

TEST(EntityCatalogTest, FighterTypes) {
  struct Case {
    int32_t subtype;
    int fighter;
  } cases[] = {{0x1000, 1}, {0x1005, 1}, {0x1006, 0}, {0x100C, 1}, {0x100F, 0}, {0x3000, 0}};
  for (const Case& c : cases) {
    EntityType type{};
    type.category = c.subtype & 0xF000;
    type.subtype = c.subtype;
    SimEntity e;
    e.type = &type;
    EXPECT_EQ(IsFighterType(&e), c.fighter) << std::hex << c.subtype;
  }
  EXPECT_EQ(IsFighterType(nullptr), 0);
}

TEST_F(EntityTypesTest, AliasCaseAndCodeLookups) {
  // ME109 is an alias. It leads to the BF109 entry, and asking for either name gives the same
  // object.
  EntityType* bf = GetEntityType("ME109");
  ASSERT_NE(bf, nullptr);
  EXPECT_STREQ(bf->name, "BF109");
  EXPECT_EQ(bf->subtype, 0x1003);
  EXPECT_EQ(GetEntityType("BF109"), bf);

  // A writable array and not a literal, so that a lookup that changed the case in place would show
  // up in the comparison instead of failing on read-only memory.
  char writable[] = "me109";
  EXPECT_EQ(GetEntityType(writable), bf);
  EXPECT_STREQ(writable, "me109");  // the caller's text is left alone

  EntityType* p51 = GetEntityType("P51");
  ASSERT_NE(p51, nullptr);
  EXPECT_EQ(GetEntityType("p51"), p51);

  EntityType* marker = GetTypeByCode(0x8000, 0x8000);
  ASSERT_NE(marker, nullptr);
  EXPECT_STREQ(marker->name, "WPMARKFRIEND");
  EntityType* panther = GetTypeByDisplayName("panther");
  ASSERT_NE(panther, nullptr);
  EXPECT_STREQ(panther->name, "PANTHER");
  EXPECT_EQ(panther->subtype, 0x3004);

  SimEntity e;
  e.type = panther;
  EXPECT_STREQ(GetEntityDisplayName(&e), "Panther");

  // The list holds each type once, in load order.
  int n = 0;
  for (EntityType* t = FirstLoadedEntityType(); t; t = t->next) ++n;
  // BF109, P51, WPMARKFRIEND and PANTHER. The repeated lookups by alias and in other case must not
  // add entries.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(FirstLoadedEntityType(), bf);
  EXPECT_TRUE(Reports.empty());
}

std::vector<std::string> Loaded;

TEST_F(EntityTypesTest, EachLoadIsAnnouncedOnce) {
  Loaded.clear();
  SetTypeLoadedPoster([](int32_t category, int32_t subtype, const char* name) {
    Loaded.push_back(std::to_string(category) + "/" + std::to_string(subtype) + " " + name);
  });
  GetEntityType("KINGTIGER");
  GetEntityType("kingtiger");
  GetEntityType("ME109");
  GetEntityType("SHERMANM4");  // no row: nothing loaded
  SetTypeLoadedPoster(nullptr);
  ASSERT_EQ(Loaded.size(), 2u);
  // The codes are printed in decimal: 12288 is 0x3000, 4096 is 0x1000 and 4099 is 0x1003. The name
  // is the catalog's, even when the type was asked for by its alias.
  EXPECT_EQ(Loaded[0], "12288/12288 KINGTIGER");
  EXPECT_EQ(Loaded[1], "4096/4099 BF109");
}

TEST_F(EntityTypesTest, ColumnsPerCategory) {
  EntityType* p51 = GetEntityType("P51");
  ASSERT_NE(p51, nullptr);
  // Only the four characters are compared, because shortCode has a fixed length and need not end
  // with a zero.
  EXPECT_EQ(std::string(p51->shortCode, 4), "P51D");
  EXPECT_EQ(p51->valueA, 1);
  EXPECT_STREQ(p51->modelFile, "P51.LST");
  EXPECT_EQ(p51->engineCount, 1);
  EXPECT_EQ(p51->valueB, 7);
  EXPECT_EQ(p51->engineKind, 2);
  EXPECT_STREQ(p51->dataFile, "P51_aero.txt");
  EXPECT_EQ(p51->valueC, 3);

  EntityType* bomb = GetEntityType("BOMB_250LBS");
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->valueA, 3);
  EXPECT_EQ(bomb->engineKind, 11);
  // The same field is filled from different columns depending on the category, so engineCount is 1
  // for the aircraft, 12 for the bomb and 21 for the shell.
  EXPECT_EQ(bomb->engineCount, 12);

  EntityType* shell = GetEntityType("50CAL");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->valueA, 0);
  EXPECT_EQ(shell->engineCount, 21);
  EXPECT_FLOAT_EQ(shell->valueBFloat, 1.5f);
  EXPECT_EQ(shell->valueC, 22);

  EntityType* chateau = GetEntityType("CHATEAU");
  ASSERT_NE(chateau, nullptr);
  EXPECT_EQ(std::memcmp(chateau->shortCode, "CHATEAUX", 8), 0);  // 8 long, not terminated
  EXPECT_STREQ(chateau->modelFile, "CHATEAU.k7d");

  EntityType* flight = GetEntityType("Flight");
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->category, 0x6000);
  EXPECT_STREQ(flight->modelFile, "");
  EXPECT_TRUE(Reports.empty());
}

TEST_F(EntityTypesTest, AircraftDataFile) {
  EntityType* p51 = GetEntityType("P51");
  ASSERT_NE(p51, nullptr);
  const AircraftAeroData& a = p51->aero;
  EXPECT_FLOAT_EQ(a.S, 233.2f);
  EXPECT_FLOAT_EQ(a.maxRPM, 3000);
  EXPECT_NEAR(a.aileronLimits[0], 8.96861f, 1e-5);
  EXPECT_NEAR(a.aileronLimits[1], 6.72646f, 1e-5);
  EXPECT_NEAR(a.elevatorLimits[1], 89.686096f, 1e-4);
  // .prop: 22 values in two rows of 11.
  ASSERT_NE(a.prop[0], nullptr);
  ASSERT_NE(a.prop[1], nullptr);
  EXPECT_FLOAT_EQ(a.prop[0][10], 5.0f);
  EXPECT_FLOAT_EQ(a.prop[1][0], 5.5f);
  // .CLP 0.5 fills its row; the numbers after it are ignored.
  ASSERT_NE(a.CLP, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(a.CLP[i], 0.5f);
  // .CYR keeps the middle row of seven: values 37..48.
  ASSERT_NE(a.CYR, nullptr);
  // With 12 values to a row, the middle row of seven follows three others, so it starts at value 3
  // * 12 + 1 = 37 and ends at 48.
  EXPECT_FLOAT_EQ(a.CYR[0], 37);
  EXPECT_FLOAT_EQ(a.CYR[11], 48);
  ASSERT_NE(a.Cdamp, nullptr);
  EXPECT_FLOAT_EQ(a.Cdamp[8], 9);
  // Absent keys: tables empty, the three optional floats 0.
  EXPECT_EQ(a.CX[0], nullptr);
  EXPECT_EQ(a.CMq, nullptr);
  EXPECT_FLOAT_EQ(a.VStabCL, 0);
  EXPECT_FLOAT_EQ(a.Iprop, 0);
}

TEST_F(EntityTypesTest, VehicleDataFile) {
  EntityType* tank = GetEntityType("KINGTIGER");
  ASSERT_NE(tank, nullptr);
  const VehicleMotionData& v = tank->vehicle;
  EXPECT_FLOAT_EQ(v.gasScaleFactor, 0.5f);
  EXPECT_FLOAT_EQ(v.maxTurnRate, 0.6f);
  EXPECT_FLOAT_EQ(v.maxAccel, 2.5f);
  EXPECT_FLOAT_EQ(v.turnTightness, 0.01f);
  EXPECT_FLOAT_EQ(v.mass, 68000);
  EXPECT_FLOAT_EQ(v.momentOfInertia, 120000);
  EXPECT_FLOAT_EQ(v.bumpyFactor, 2.0f);
  EXPECT_EQ(tank->valueC, 5);
}

// Each broken name is reported once and then answered without reading.
TEST_F(EntityTypesTest, BrokenOrMissingRowsReportedOnce) {
  const char* names[] = {
      "SHERMANM4",  // in the catalog, no row
      "NOSUCH",     // not in the catalog
      "JEEP",       // a number cell that is not a number
      "M5",         // its data file is missing
      "GMCTRUCK",   // its data file holds a bad value
      "BOOM",       // its row ends early
  };
  for (const char* name : names) {
    Reports.clear();
    EXPECT_EQ(GetEntityType(name), nullptr) << name;
    // The failure is remembered under the name. The first lookup gives one report and null, and
    // the second gives null without a report, so a broken row cannot flood the log.
    EXPECT_EQ(Reports.size(), 1u) << name;
    Reports.clear();
    EXPECT_EQ(GetEntityType(name), nullptr) << name;
    EXPECT_TRUE(Reports.empty()) << name;
  }
  // None of the six failures may leave a half-filled type in the list.
  EXPECT_EQ(FirstLoadedEntityType(), nullptr);
  // Rows after a broken one still load.
  EXPECT_NE(GetEntityType("PANTHER"), nullptr);
}

TEST(EntityDataTest, NumberCells) {
  int32_t i = 0;
  float f = 0;
  EXPECT_EQ(ParseIntToken("-12", &i), 1);
  EXPECT_EQ(i, -12);
  // The whole cell must be a number that fits: "12x" and "1.5" have characters left over, and
  // 99999999999 is above the 32-bit limit of 2147483647.
  for (const char* bad : {"", "12x", "1.5", "99999999999", "abc"}) EXPECT_EQ(ParseIntToken(bad, &i), 0) << bad;
  EXPECT_EQ(ParseFloatToken("-2.5e1", &f), 1);
  EXPECT_FLOAT_EQ(f, -25.0f);
  // "nan" and "inf" are refused although the C library's number parsing accepts them, and 1e99 is
  // beyond the largest float, about 3.4e38.
  for (const char* bad : {"", "1.5.2", "nan", "inf", "1e99"}) EXPECT_EQ(ParseFloatToken(bad, &f), 0) << bad;
}

}  // namespace
