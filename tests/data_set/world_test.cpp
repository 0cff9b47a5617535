// The generated game folder read back through the program's own readers:
// the archives mount, the tables load as entity types, the textures and
// font sheets load through GX, and the terrain tiles hold ground that the
// terrain height rules can stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "core/world/bridges.h"
#include "core/world/entity_data.h"
#include "core/world/entity_types.h"
#include "flight/weapons/weapon_tables.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/text_reader.h"
#include "gx/GX.h"
#include "gx/GXContext.h"
#include "gx/GXFont.h"
#include "gx/GXImage.h"
#include "gx/GXTexture.h"
#include "tests/gx/gx_null_context.h"

namespace {

const std::filesystem::path kGame = VARNHOLD_GAME_FOLDER;
const std::filesystem::path kSource = VARNHOLD_SOURCE_FOLDER;

std::string WinPath(const std::filesystem::path& host) {
  std::string s = "C:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::vector<std::string> gMessages;
void Collect(const char* text) { gMessages.emplace_back(text); }

// Member names of one archive, from its directory (16-byte header, then
// 48-byte entries whose last 32 bytes are the name).
std::vector<std::string> ArchiveMembers(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(16);
  in.read(reinterpret_cast<char*>(head.data()), 16);
  int32_t count;
  std::memcpy(&count, &head[12], 4);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count && in; ++i) {
    char entry[48];
    in.read(entry, 48);
    names.emplace_back(std::string(entry + 16, strnlen(entry + 16, 32)));
  }
  return names;
}

std::vector<uint8_t> Load(const std::string& name) {
  int32_t size = 0;
  void* data = LoadResource(name.c_str(), &size, nullptr, 1);
  if (!data) return {};
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  FreeBlock(data);
  return bytes;
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

class WorldGameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    gMessages.clear();
    SetResourceMessageHandler(Collect);
    ASSERT_EQ(MountResources((WinPath(kGame) + "\\*.sqi").c_str()), 1);
  }
  void TearDown() override {
    UnmountAllResources();
    SetResourceMessageHandler(nullptr);
    ShutdownMemoryPools();
  }
  std::vector<std::string> Members(const char* archive) { return ArchiveMembers(kGame / archive); }
};

TEST_F(WorldGameFolder, EveryArchiveMountsWithEveryMemberReadable) {
  size_t total = 0;
  for (const char* archive : {"world.sqi", "fonts.sqi", "tables.sqi"}) {
    std::vector<std::string> names = Members(archive);
    EXPECT_GT(names.size(), 2u) << archive;
    total += names.size();
    for (const std::string& name : names) EXPECT_FALSE(Load(name).empty()) << archive << ": " << name;
  }
  EXPECT_GE(ResourceItemCount(), total);
  // No name in two archives of the folder (names are found in any case): one
  // would hide the other.
  std::map<std::string, std::string> owner;
  for (const auto& entry : std::filesystem::directory_iterator(kGame)) {
    if (entry.path().extension() != ".sqi") continue;
    for (std::string name : ArchiveMembers(entry.path())) {
      for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      auto [it, fresh] = owner.emplace(name, entry.path().filename().string());
      EXPECT_TRUE(fresh) << name << " in " << it->second << " and " << entry.path().filename().string();
    }
  }
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
  // The packed tables are the files of the source tree, byte for byte.
  for (const char* name : {"VRNEntData.csv", "KINGTIGER_motion.txt"}) {
    std::string path = (kSource / "data" / (std::string(name) == "VRNEntData.csv" ? "" : "tables") / name).string();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> source((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(Load(name), source) << name;
  }
}

// ---- tables -----------------------------------------------------------------

std::vector<std::string> TypeRows() {
  std::ifstream in(kSource / "data" / "VRNEntData.csv");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Type,", 0) != 0) continue;
    std::string rest = line.substr(5);
    names.push_back(rest.substr(0, rest.find(',')));
  }
  return names;
}

class WorldTables : public WorldGameFolder {
 protected:
  void SetUp() override {
    WorldGameFolder::SetUp();
    // No opener installed: the entity tables come from the mounted archives,
    // as in the game.
    SetEntityDataReporter(Collect);
    ResetEntityTypes();
  }
  void TearDown() override {
    ResetEntityTypes();
    SetEntityDataReporter(nullptr);
    WorldGameFolder::TearDown();
  }
};

// Value of a 12-entry alpha table at breakpoint i (alpha (i - 2) x 5 degrees).
float At(const AeroRow row, int i) { return row[i]; }

TEST_F(WorldTables, EveryRowLoadsAsItsCatalogType) {
  std::vector<std::string> names = TypeRows();
  ASSERT_GT(names.size(), 50u);
  std::set<std::string> seen;
  for (const std::string& name : names) {
    EXPECT_TRUE(seen.insert(name).second) << "row twice: " << name;
    int32_t category = 0, subtype = 0;
    EXPECT_EQ(LookupTypeCode(name.c_str(), &category, &subtype), 1) << "not in the catalog: " << name;
    EntityType* type = GetEntityType(name.c_str());
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->category, category) << name;
    if (category != CategoryGroup) {
      EXPECT_NE(type->modelFile[0], 0) << name;
    }
  }
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
  // The internal types the program creates by name all have rows.
  for (const char* name : {"20MM", "50CAL", "30MM", "TANKSHELL", "LIGHTAA", "HEAVYAA", "CARTRIDGE", "LARGEPINE",
                           "DEER", "PARACHUTE", "UFO", "UFO2", "HUMANRUN", "BOOM", "Flight", "Division",
                           "WPMARKFRIEND", "ME109FRAG", "P51FRAG"})
    EXPECT_TRUE(seen.count(name)) << name;
  for (int32_t s = CategoryStore; s <= CategoryStore + 0x15; ++s) EXPECT_NE(GetTypeByCode(CategoryStore, s), nullptr) << s;
}

// Aircraft, vehicles and structures name models that the game folder holds.
TEST_F(WorldTables, EveryAircraftVehicleAndStructureRowNamesAModelInTheArchives) {
  std::set<std::string> members;
  for (const auto& entry : std::filesystem::directory_iterator(kGame))
    if (entry.path().extension() == ".sqi")
      for (const std::string& name : ArchiveMembers(entry.path())) members.insert(name);
  std::vector<std::string> missing;
  for (const std::string& name : TypeRows()) {
    EntityType* type = GetEntityType(name.c_str());
    ASSERT_NE(type, nullptr) << name;
    if (type->category != CategoryAircraft && type->category != CategoryVehicle &&
        type->category != CategoryStructure)
      continue;
    if (!members.count(type->modelFile)) missing.push_back(name + " (" + type->modelFile + ")");
  }
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// The walk over the program's own type catalog: every type the program can
// create has its row, and the row's model (each entry of a list), the
// bitmaps those models name, the aircraft's cockpit family, insets and
// shadows, the vehicles' wrecks and the store of every load-out's kind
// (the shape an armament hangs on its hardpoint) are all in the archives.
TEST_F(WorldTables, EveryCatalogTypeFindsItsModelsCockpitsAndTexturesInTheArchives) {
  std::set<std::string> members;
  for (const auto& entry : std::filesystem::directory_iterator(kGame))
    if (entry.path().extension() == ".sqi")
      for (std::string name : ArchiveMembers(entry.path())) {
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        members.insert(name);
      }
  auto has = [&](std::string name) {
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return members.count(name) > 0;
  };
  // Cockpit family of each aircraft type (the P-51's serves the others),
  // its inset prefix and rpm inset name, and the type's shadows.
  struct Cockpit {
    const char *file, *damaged, *inset, *rpm;
  };
  const std::map<std::string, Cockpit> cockpits = {
      {"P51", {"P51", "p51", "P51", ""}},      {"P38", {"P38", "p38", "3", "Rpm"}},
      {"P47", {"P47", "p47", "4", "Rpm"}},     {"BF109", {"me109", "me109", "B", "Rpm"}},
      {"ME262", {"me262", "me262", "M", "Rpm"}}, {"FW190", {"FW190", "fw190", "F", "RPM"}},
      {"SPITFIRE", {"spit", "spit", "S", "RPM"}}};
  const std::map<std::string, std::vector<const char*>> shadows = {
      {"P51", {"P51D.k7p", "P51D2.k7p"}},       {"P38", {"P38D.k7p", "P38D2.k7p"}},
      {"P47", {"P47D.k7p", "P47D2.k7p"}},       {"BF109", {"ME109D.k7p", "ME109D2.k7p"}},
      {"ME262", {"ME262D.k7p", "ME262D2.k7p"}}, {"FW190", {"FW190D.k7p", "FW190D2.k7p"}},
      {"B24", {"B24D.k7p"}},                    {"AR234", {"AR234D.k7p"}},
      {"HE111", {"HE111D.k7p"}},                {"JU88", {"JU88D.k7p"}},
      {"B17", {"B17D.k7p"}},                    {"B26", {"B26D.k7p"}},
      {"SPITFIRE", {"spitfired.k7p", "spitd2.k7p"}}, {"C47", {"C47D.k7p"}},
      {"V1", {"V1l1d.k7p"}}};
  // The damaged shape each vehicle binds.
  const std::map<std::string, const char*> wrecks = {
      {"KINGTIGER", "DAMKINGTIGERL1.k7d"}, {"JEEP", "JEEPD1.k7d"}, {"PANZER", "DAMPANZERL1.k7d"},
      {"PANTHER", "DAMPANTHERl1.k7d"}, {"PZKB1", "DAMPZKB1L1.k7d"}, {"SHERMANM4", "shermanm4a3d_1.k7d"},
      {"SHERMANM4A3", "shermanm4a3d_1.k7d"}, {"M5", "stuartd_1.k7d"}, {"ALLIEDFLAKGUN", "DAMALLIEDFLAKl1.k7d"},
      {"GMCTRUCK", "gmc1D_1.k7d"}, {"M16", "DAMM3l1.k7d"}, {"M3", "DAMM3l1.k7d"}, {"SDKFZ", "RocketLaunchD_1.k7d"},
      {"M18", "hellcatd_1.k7d"}, {"PZKV", "shermanm4a3d_1.k7d"}, {"STUG3", "DAMSTUG3l1.k7d"},
      {"US105MM", "DAMUS105MMl1.k7d"}, {"US150MM", "DAMUS150MMl1.k7d"}, {"AXIS105MM", "DAMAXIS105MMl1.k7d"},
      {"AXIS150MM", "DAMAXIS150MMl1.k7d"}, {"AXISMOTO", "motorcycleD_1.k7d"}, {"WESPE", "wespeD_1.k7d"},
      {"M40", "M40D_1.k7d"}, {"WRECKER", "wreckerD_1.k7d"}, {"KUBEL", "kubelwagond_1.k7d"},
      {"JAGPANZERIV", "DAMJAGPANZERL1.k7d"}, {"OPEL", "opelblitzd_1.k7d"}, {"GMCSMALL", "gmcsmallD_1.k7d"},
      {"AXISFLAKGUN", "DAMAXISFLAKl1.k7d"}, {"WHIRLWIND", "damwhirlwind.k7d"}, {"W40", "RocketLaunchD_1.k7d"},
      {"KETTEN", "damkettenl1.k7d"}, {"HORSEWAGON", "damhorsewagonl1.k7d"}, {"FLAKTOWER", "FLAKTWRL1d.k7d"}};

  ASSERT_EQ(InitMemoryPools(), 0);  // started by the fixture
  ResetShapeCache();
  std::vector<std::string> missing;
  auto needModel = [&](const std::string& owner, const std::string& file) {
    if (!has(file)) {
      missing.push_back(owner + ": " + file);
      return;
    }
    Shape* s = LoadShape(file.c_str(), 1.0f);
    if (!s || s->nodeCount <= 0) {
      missing.push_back(owner + ": " + file + " does not load");
      return;
    }
    // A list's entries follow it in the cache; every bitmap they name.
    std::vector<const Shape*> entries{s};
    if (s->listName[0])
      for (const Shape* e = s->next; e && !std::strcmp(e->listName, s->listName); e = e->next) entries.push_back(e);
    for (const Shape* e : entries) {
      for (int b = 0; b < e->bitmapCount; ++b)
        if (!has(std::string(e->bitmapNames[b]) + ".bmp")) missing.push_back(owner + ": bitmap " + e->bitmapNames[b]);
    }
  };
  int walked = 0;
  for (int r = 0; r < EntityCatalogRowCount; ++r) {
    const EntityCatalogRow& row = EntityTypeCatalog[r];
    if (row.category == CategoryGroup) continue;
    std::string name = row.name;
    SCOPED_TRACE(name);
    ++walked;
    EntityType* type = GetEntityType(name.c_str());
    ASSERT_NE(type, nullptr) << "no row for " << name;
    ASSERT_NE(type->modelFile[0], 0);
    needModel(name, type->modelFile);
    if (row.category == CategoryAircraft) {
      auto c = cockpits.find(name);
      Cockpit f = c != cockpits.end() ? c->second : cockpits.at("P51");
      for (const char* shape : {"cockpit.k7p", "cockpitlo.k7p"}) {
        needModel(name, std::string(f.file) + shape);
        needModel(name, "dam" + std::string(f.damaged) + shape);
      }
      std::string p = f.inset;
      std::vector<std::string> insets = {p + "Altimeter.k7p", p + "ArtifHorizon.k7p", p + "Vsi.k7p",
                                         (p == "S" ? std::string("P51") : p) + "RadioCompas.k7p"};
      insets.push_back(p == "P51" ? "SAAirSpeed.k7p" : p + "AirSpeed.k7p");
      insets.push_back(p == "P51" ? "P51Tach.k7p" : p + f.rpm + ".k7p");
      if (p == "P51") insets[0] = "SAAltimeter.k7p";
      for (const std::string& inset : insets) needModel(name, inset);
      for (const char* shadow : shadows.at(name)) needModel(name, shadow);
      EXPECT_GT(type->aero.S, 0.0f) << "no aerodynamic data";
    }
    if (row.category == CategoryVehicle && wrecks.count(name)) needModel(name, wrecks.at(name));
    if (row.category == CategoryVehicle) {
      EXPECT_GT(type->vehicle.mass, 0.0f) << "no motion data";
    }
  }
  // Each load-out row's kind, through the store kinds, to the store type
  // and its model, as the armament is built.
  std::set<int32_t> storeTypes;
  int rowsWithAStore = 0;
  for (const LoadoutRow& load : LoadoutTable) {
    bool found = false;
    for (const StoreKindRow& kind : StoreKindTable) {
      if (kind.kind != load.kind) continue;
      found = true;
      if (!storeTypes.insert(kind.storeType).second) continue;
      EntityType* store = GetTypeByCode(CategoryStore, kind.storeType);
      char owner[64];
      std::snprintf(owner, sizeof owner, "load-out %d store 0x%X", int(load.loadOut), unsigned(kind.storeType));
      if (!store || !store->modelFile[0])
        missing.push_back(std::string(owner) + ": no store type");
      else
        needModel(owner, store->modelFile);
    }
    rowsWithAStore += found;
  }
  EXPECT_EQ(rowsWithAStore, LoadoutRows) << "every load-out row names a store kind";
  EXPECT_GT(storeTypes.size(), 10u);
  for (const char* shared : {"target.k7p", "cpitarrow.k7p", "bulletcase.k7d", "edge.k7d"}) needModel("all", shared);
  EXPECT_EQ(walked, EntityCatalogRowCount - 4);
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
  ResetShapeCache();
}

TEST_F(WorldTables, AircraftDataIsAStableFlyableSet) {
  for (const char* name : {"P51", "P38", "P47", "BF109", "ME262", "FW190", "SPITFIRE", "B17", "HE111"}) {
    SCOPED_TRACE(name);
    EntityType* type = GetEntityType(name);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->category, CategoryAircraft);
    const AircraftAeroData& a = type->aero;
    EXPECT_GT(a.S, 100.0f);
    EXPECT_GT(a.b, 25.0f);
    EXPECT_GT(a.weight, 150.0f);  // slugs
    EXPECT_LT(a.weight, 2000.0f);
    EXPECT_GT(a.Ixx, 0.0f);
    EXPECT_GT(a.Iyy, a.Izz);  // yaw inertia exceeds roll inertia
    EXPECT_LT(a.elevatorLimits[0], a.elevatorLimits[1]);
    // Lift: CZ falls (more lift) with alpha up to the stall on every elevator
    // row; the neutral row lifts between 0.07 and 0.11 per degree.
    for (int row = 0; row < 5; ++row)
      for (int i = 1; i <= 5; ++i) EXPECT_LT(At(a.CZ[row], i), At(a.CZ[row], i - 1)) << "CZ row " << row << " " << i;
    float slope = (At(a.CZ[2], 2) - At(a.CZ[2], 4)) / 10.0f;
    EXPECT_GT(slope, 0.05f);
    EXPECT_LT(slope, 0.11f);
    // Maximum lift in a believable range, and lost past the stall.
    float best = 0;
    for (int i = 0; i < 12; ++i) best = std::fmax(best, -At(a.CZ[2], i));
    EXPECT_GT(best, 1.2f);
    EXPECT_LT(best, 1.8f);
    EXPECT_LT(-At(a.CZ[2], 11), best);
    // Drag polar: least drag near zero lift, more at high alpha (wind axes).
    auto drag = [&](int i) {
      float al = float(i - 2) * 5.0f * 0.0174533f;
      return -(At(a.CX[2], i) * std::cos(al) + At(a.CZ[2], i) * std::sin(al));
    };
    EXPECT_GT(drag(2), 0.012f);
    EXPECT_LT(drag(2), 0.05f);
    EXPECT_GT(drag(6), drag(2));
    EXPECT_GT(drag(11), 0.5f);
    // Pitching moment: statically stable (falls with alpha) on every row,
    // and more up elevator (negative) pitches the nose up.
    for (int row = 0; row < 5; ++row)
      for (int i = 1; i < 12; ++i) EXPECT_LT(At(a.CM[row], i), At(a.CM[row], i - 1)) << "CM row " << row;
    for (int row = 1; row < 5; ++row) EXPECT_LT(At(a.CM[row], 4), At(a.CM[row - 1], 4));
    // No flaps adds nothing; flaps add lift below the stall.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(At(a.CzFlap[0], i), 0.0f);
    EXPECT_LT(At(a.CzFlap[3], 2), -0.3f);
    // Weathercock stability and dihedral effect grow with sideslip.
    EXPECT_GT(At(a.CNB[6], 2), At(a.CNB[1], 2));
    EXPECT_LT(At(a.CLB[6], 2), At(a.CLB[1], 2));
    EXPECT_LT(At(a.CMq, 0), 0.0f);
    ASSERT_NE(a.Cdamp, nullptr);
    EXPECT_NEAR(a.Cdamp[2] * a.Izz, 1.0f, 1e-3f);  // c3 = 1 / roll inertia
    EXPECT_NEAR(a.Cdamp[6] * a.Ixx, 1.0f, 1e-3f);  // c7 = 1 / pitch inertia
  }
  // Control speeds are written in mph and kept in units per second.
  EXPECT_NEAR(GetEntityType("P51")->aero.elevatorLimits[0], 350.0f * 0.44843048f, 1e-3f);
  EXPECT_NEAR(GetEntityType("P51")->aero.aileronLimits[1], 650.0f * 0.44843048f, 1e-3f);
  EXPECT_EQ(GetEntityType("ME262")->engineKind, 2);
  EXPECT_EQ(GetEntityType("B17")->engineCount, 4);
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
}

TEST_F(WorldTables, VehicleDataFilesFillEveryMotionValue) {
  for (EntityType* t = nullptr; const char* name : {"KINGTIGER", "GMCTRUCK", "AXISFLAKGUN", "HUMANRUN"}) {
    t = GetEntityType(name);
    ASSERT_NE(t, nullptr) << name;
    const VehicleMotionData& v = t->vehicle;
    for (float value : {v.gasScaleFactor, v.maxTurnRate, v.maxAccel, v.turnTightness, v.mass, v.momentOfInertia,
                        v.bumpyFactor})
      EXPECT_GT(value, 0.0f) << name;
  }
  EXPECT_GT(GetEntityType("KINGTIGER")->vehicle.mass, GetEntityType("GMCTRUCK")->vehicle.mass);
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
}

// The bridge and building tables, when the game folder carries them: every
// record has its ten (or eight) fields, known names and keywords, and a
// position on the map.
TEST_F(WorldTables, StructureTablesHoldKnownNamesOnTheMap) {
  std::vector<std::string> names = Members("tables.sqi");
  bool bridges = std::count(names.begin(), names.end(), "bridges.dat") > 0;
  bool buildings = std::count(names.begin(), names.end(), "buildings.dat") > 0;
  if (!bridges && !buildings) GTEST_SKIP() << "no structure tables in data/ yet";
  std::set<std::string> table;
  for (int i = 0; GetBridgeTableName(i); ++i) table.insert(GetBridgeTableName(i));
  auto onMap = [](float tile, float limit) { return tile >= 1 && tile <= limit; };
  TextReader reader;
  char token[256];
  if (bridges) {
    ASSERT_EQ(reader.Open("bridges.dat", 0), 1);
    reader.NextToken(token, sizeof token);
    int records = 0;
    while (reader.NextToken(token, sizeof token) == 1) {
      std::vector<std::string> f{token};
      for (int k = 1; k < 10; ++k) {
        ASSERT_EQ(reader.NextToken(token, sizeof token), 1) << "bridge record " << records << " ends early";
        f.emplace_back(token);
      }
      EXPECT_TRUE(table.count(f[1])) << "unknown bridge name " << f[1];
      EXPECT_TRUE(onMap(std::stof(f[3]), 58) && onMap(std::stof(f[4]), 37)) << f[1];
      ++records;
    }
    EXPECT_GE(records, 3);
    reader.Close();
  }
  if (buildings) {
    ASSERT_EQ(reader.Open("buildings.dat", 0), 1);
    reader.NextToken(token, sizeof token);
    int count = 0;
    while (reader.NextToken(token, sizeof token) == 1) {
      if (std::string(token) == ".CityName") {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(reader.NextToken(token, sizeof token), 1);
        continue;
      }
      EXPECT_NE(BuildingKeywordSubtype(token), 0) << "unknown building keyword " << token;
      std::vector<std::string> f;
      for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(reader.NextToken(token, sizeof token), 1) << "building record ends early";
        f.emplace_back(token);
      }
      EXPECT_TRUE(onMap(std::stof(f[1]), 58) && onMap(std::stof(f[2]), 37));
      ++count;
    }
    EXPECT_GT(count, 0);
  }
}

// ---- textures and fonts ------------------------------------------------------

class WorldPictures : public WorldGameFolder {
 protected:
  void SetUp() override {
    WorldGameFolder::SetUp();
    gx = std::make_unique<NullContext>();
    ASSERT_TRUE(gx->started);
    GXResetReportCount();
    CapturedReports().clear();
    // The graphics library reads its files from the archives.
    for (const char* archive : {"world.sqi", "fonts.sqi"})
      for (const std::string& name : Members(archive))
        if (EndsWith(name, ".bmp")) GXNullState().files[name] = Load(name);
  }
  void TearDown() override {
    gx.reset();
    WorldGameFolder::TearDown();
  }
  std::unique_ptr<NullContext> gx;
};

bool PowerOfTwo(int n) { return n >= 1 && n <= 512 && (n & (n - 1)) == 0; }

// The names of the colour-keyed textures of data/textures/textures.txt
// (alpha column 2), numbered sets expanded.
const std::set<std::string>& KeyedTextures() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    std::ifstream in(std::string(VARNHOLD_SOURCE_FOLDER) + "/data/textures/textures.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() < 9 || w[0][0] == '#' || w[8] != "2") continue;
      if (w.size() < 11) {
        out.insert(w[0]);
        continue;
      }
      for (int n = std::stoi(w[9]); n <= std::stoi(w[10]); ++n) {
        char name[64];
        std::snprintf(name, sizeof name, w[0].c_str(), n);
        out.insert(name);
      }
    }
    return out;
  }();
  return names;
}

// Every texture the effects, sky, clouds and overlays ask for by name loads
// in the format they ask for: the alpha formats (67, 68) with their alpha
// companion, the colour-keyed one (37) with clear pixels in the key colour.
TEST_F(WorldPictures, EveryEffectSkyAndCloudTextureLoadsInTheFormatItsUserAsks) {
  struct Want {
    std::string name;
    int format;
  };
  std::vector<Want> wants;
  auto numbered = [&](const char* pattern, int first, int last, int format) {
    for (int n = first; n <= last; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, pattern, n);
      wants.push_back({name, format});
    }
  };
  numbered("nas5%02d", 0, 36, 67);
  numbered("flakb%02d", 1, 12, 37);
  numbered("explosion%d", 0, 8, 68);
  numbered("bullet%d", 1, 5, 37);
  numbered("ringshock%d", 1, 5, 37);
  numbered("crator%d", 1, 5, 67);
  numbered("crater%dbit", 1, 4, 37);
  numbered("lnsflr%02d", 2, 5, 67);
  numbered("cloud%d", 0, 7, 67);
  for (const char* name : {"hitpf2", "ripplex", "cmprssn", "blast", "Tankblast", "FrontBlast", "Gunblastg",
                           "FrontBlastg", "jetengine", "sun", "sunring", "sun2", "moon", "moonf", "Gunsight",
                           "Gunstaxis", "blackout", "nlogo", "cld3", "Prp3ClrLo", "PrpGerClrLo", "Prp4Clr1Lo"})
    wants.push_back({name, 67});
  for (const char* name : {"expuff", "jetwash", "tracer128"}) wants.push_back({name, 68});
  for (const char* name : {"doritos", "tracer1bit", "P1Common-64", "prp4", "prpNazi2", "SUN1bit", "moon1bit",
                           "Topcld2"})
    wants.push_back({name, 37});
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    GXResetReportCount();
    auto it = GXNullState().files.find(w.name + ".bmp");
    ASSERT_NE(it, GXNullState().files.end()) << "missing";
    GXImage image{};
    ASSERT_EQ(GXReadBMP(&image, it->second.data(), int32_t(it->second.size())), GXBMPOk);
    EXPECT_TRUE(PowerOfTwo(image.width) && image.height == image.width);
    bool alpha = w.format != 37;
    EXPECT_EQ(GXNullState().files.count(w.name + "a.bmp") > 0, alpha);
    if (alpha) {
      GXImage mask{};
      const std::vector<uint8_t>& file = GXNullState().files[w.name + "a.bmp"];
      ASSERT_EQ(GXReadBMP(&mask, file.data(), int32_t(file.size())), GXBMPOk);
      EXPECT_EQ(mask.width, image.width);
      EXPECT_EQ(mask.height, image.height);
    } else {
      // Some pixels clear (the key colour), some drawn.
      int keyed = 0, total = image.width * image.height;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
          keyed += (image.palette[image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)]] & 0xFFFFFF) == 0xFF00FFu;
      if (w.name != "doritos" && w.name != "P1Common-64") {
        EXPECT_GT(keyed, 0);
      }
      EXPECT_LT(keyed, total);
    }
    GXTexture* t = GXLoadTexture(w.name.c_str(), w.format, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, image.width);
    EXPECT_EQ(GXReportCount(), 0) << (CapturedReports().empty() ? "" : CapturedReports().back());
  }
}

TEST_F(WorldPictures, EveryBitmapIsAn8BitTextureGXLoads) {
  int mipChains = 0, companions = 0;
  for (const std::string& name : Members("world.sqi")) {
    if (!EndsWith(name, ".bmp")) continue;
    SCOPED_TRACE(name);
    const std::vector<uint8_t>& file = GXNullState().files[name];
    GXImage image{};
    ASSERT_EQ(GXReadBMP(&image, file.data(), int32_t(file.size())), GXBMPOk);
    uint32_t declared;
    std::memcpy(&declared, &file[2], 4);
    EXPECT_EQ(declared, file.size());
    EXPECT_EQ(image.pitch, image.width);  // rows without padding
    ASSERT_TRUE(PowerOfTwo(image.width));
    bool chain = image.height == image.width + image.width / 2;
    EXPECT_TRUE(chain || image.height == image.width);
    // The key colour belongs only in the self-test texture, whose keyed
    // regions are what the Direct3D probe reads back, and in palette entry 0
    // of the colour-keyed effect textures.
    std::string base = name.substr(0, name.size() - 4);
    if (name != "tex1.bmp") {
      for (int i = KeyedTextures().count(base) ? 1 : 0; i < 256; ++i)
        EXPECT_NE(image.palette[i] & 0xFFFFFF, 0xFF00FFu) << "key colour in palette";
    }
    if (EndsWith(base, "a") && GXNullState().files.count(base.substr(0, base.size() - 1) + ".bmp")) {
      ++companions;
      continue;  // an alpha companion: loaded with its texture below
    }
    bool far = base[0] == 'x' && base.find("_y") != std::string::npos;
    GXTexture* t = GXLoadTexture(base.c_str(), far ? 6 : 18, far ? 3 : 515);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, image.width);
    EXPECT_EQ(t->mipmapped, chain ? 1 : 0);
    mipChains += chain;
  }
  EXPECT_GE(mipChains, 6);
  EXPECT_GE(companions, 1);
  EXPECT_EQ(GXReportCount(), 0) << (CapturedReports().empty() ? "" : CapturedReports().front());
}

// Ground textures as the terrain picks them: water blue-green, grass green.
TEST_F(WorldPictures, GroundColoursSuitTheirUse) {
  auto mean = [&](const char* name) {
    const std::vector<uint8_t>& file = GXNullState().files[std::string(name) + ".bmp"];
    GXImage image{};
    EXPECT_EQ(GXReadBMP(&image, file.data(), int32_t(file.size())), GXBMPOk);
    double r = 0, g = 0, b = 0;
    int n = image.width * image.width;
    for (int y = 0; y < image.width; ++y)
      for (int x = 0; x < image.width; ++x) {
        uint32_t c = image.palette[image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)]];
        r += (c >> 16) & 255;
        g += (c >> 8) & 255;
        b += c & 255;
      }
    return std::vector<double>{r / n, g / n, b / n};
  };
  std::vector<double> water = mean("water"), grass = mean("grass");
  EXPECT_LT(water[0], 69);
  EXPECT_GT(water[1], 64);
  EXPECT_LT(water[1], 192);
  EXPECT_GT(water[2], 64);
  EXPECT_GT(grass[1], grass[0]);
  EXPECT_GT(grass[1], grass[2]);
}

TEST_F(WorldPictures, FontSheetsGiveFullUniformGlyphSets) {
  struct Case {
    const char* name;
    int formatClass;
    bool alpha;
  };
  for (const Case& c : {Case{"k7font", 37, false}, Case{"aafont", 68, true}, Case{"MAP4", 37, false},
                        Case{"k7font256", 37, false}, Case{"Abadi10", 37, false}, Case{"Abadi12", 37, false},
                        Case{"lucidaj10", 68, true}, Case{"lucidaj12", 68, true}, Case{"lucidaj14", 68, true}}) {
    SCOPED_TRACE(c.name);
    GXResetReportCount();
    GXFont font;
    std::memset(&font, 0, sizeof font);
    ASSERT_EQ(GXLoadFont(&font, c.name, 0.0f, 0.0f, c.formatClass, 0x103), -1);
    EXPECT_EQ(GXReportCount(), 0) << (CapturedReports().empty() ? "" : CapturedReports().back());
    EXPECT_GT(font.height, 6.0f);
    for (int code = 0; code < 256; ++code) {
      EXPECT_GT(font.glyphs[code].width, 0.0f) << code;
      EXPECT_GT(font.glyphs[code].vBottom, font.glyphs[code].vTop) << code;
    }
    EXPECT_GT(GXCharWidth(&font, 'W'), GXCharWidth(&font, 'i'));
    EXPECT_GT(GXTextWidth(&font, "Altitude 12000 ft"), GXTextWidth(&font, "Alt"));
    ASSERT_NE(font.texture, nullptr);
    EXPECT_EQ(GXNullState().files.count(std::string(c.name) + "a.bmp") > 0, c.alpha);
  }
}

// ---- terrain ------------------------------------------------------------------

// The point-in-triangle and height rules of the terrain, on tile-local x, z.
bool Inside(float x, float z, const arkpress::K7TVertex& a, const arkpress::K7TVertex& b,
            const arkpress::K7TVertex& c) {
  auto edge = [&](const arkpress::K7TVertex& p, const arkpress::K7TVertex& q) {
    return (p[2] - z) * (q[0] - p[0]) - (p[0] - x) * (q[2] - p[2]);
  };
  return edge(a, b) >= 0 && edge(b, c) >= 0 && edge(c, a) >= 0;
}

float PlaneHeight(float x, float z, const arkpress::K7TVertex& A, const arkpress::K7TVertex& B,
                  const arkpress::K7TVertex& C) {
  float d = (C[2] - A[2]) * (B[0] - A[0]) - (C[0] - A[0]) * (B[2] - A[2]);
  if (d == 0) return A[1];
  float h = A[1] + (((C[2] - A[2]) * (B[1] - A[1]) - (B[2] - A[2]) * (C[1] - A[1])) * (x - A[0]) +
                    ((B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1])) * (z - A[2])) /
                       d;
  return h < 0 ? 0 : h;
}

struct Tile {
  int i = 0, j = 0;
  arkpress::K7TTile data;
  // First near triangle that holds the world point, as the height query
  // walks them; -1 when none does. Texture name out.
  float Height(float wx, float wz, std::string* texture = nullptr) const {
    float lx = float(i - 1) * 4004.0f + 2002.0f - wx, lz = float(j - 1) * 4004.0f + 2002.0f - wz;
    for (size_t m = 0; m + 1 < data.blocks.size(); ++m) {
      const arkpress::K7TBlock& b = data.blocks[m];
      for (const auto& f : b.faces)
        if (Inside(lx, lz, b.vertices[f[0]], b.vertices[f[1]], b.vertices[f[2]])) {
          if (texture) *texture = data.names[b.record];
          return PlaneHeight(lx, lz, b.vertices[f[0]], b.vertices[f[1]], b.vertices[f[2]]);
        }
    }
    return -1;
  }
};

class WorldTerrain : public WorldGameFolder {
 protected:
  void SetUp() override {
    WorldGameFolder::SetUp();
    for (const std::string& name : Members("world.sqi")) {
      if (!EndsWith(name, ".k7t")) continue;
      Tile t;
      ASSERT_EQ(std::sscanf(name.c_str(), "x%3d_y%3d.k7t", &t.i, &t.j), 2) << name;
      std::vector<uint8_t> bytes = Load(name);
      ASSERT_TRUE(arkpress::parseK7T(bytes.data(), bytes.size(), t.data)) << name;
      tiles[{t.i, t.j}] = t;
    }
    std::vector<std::string> members = Members("world.sqi");
    names.insert(members.begin(), members.end());
  }
  std::map<std::pair<int, int>, Tile> tiles;
  std::set<std::string> names;
};

// The detailed block around the sample airfield: columns 20..24, rows 15..19.
bool InBlock(int i, int j) { return i >= 20 && i <= 24 && j >= 15 && j <= 19; }

TEST_F(WorldTerrain, EveryTileOfTheMapIsWellFormedAndItsTexturesExist) {
  ASSERT_EQ(tiles.size(), 58u * 37u);
  for (int i = 1; i <= 58; ++i)
    for (int j = 1; j <= 37; ++j) EXPECT_TRUE(tiles.count({i, j})) << i << ", " << j;
  for (const auto& [key, t] : tiles) {
    SCOPED_TRACE(key.first * 100 + key.second);
    // A near mesh and the far mesh at least; block tiles mix two textures.
    ASSERT_GE(t.data.blocks.size(), InBlock(t.i, t.j) ? 3u : 2u);
    for (size_t m = 0; m < t.data.blocks.size(); ++m) {
      const arkpress::K7TBlock& b = t.data.blocks[m];
      bool far = m + 1 == t.data.blocks.size();
      if (!far) {
        ASSERT_LT(b.record, t.data.names.size());
        EXPECT_TRUE(names.count(t.data.names[b.record] + ".bmp")) << t.data.names[b.record];
      }
      EXPECT_EQ(b.indexFlag != 0, b.vertices.size() <= 256);
      for (const auto& f : b.faces) {
        for (uint16_t v : f) ASSERT_LT(v, b.vertices.size());
        const auto &A = b.vertices[f[0]], &B = b.vertices[f[1]], &C = b.vertices[f[2]];
        float cx = (A[0] + B[0] + C[0]) / 3, cz = (A[2] + B[2] + C[2]) / 3;
        EXPECT_TRUE(Inside(cx, cz, A, B, C)) << "face wound the wrong way in mesh " << m;
        for (const auto* v : {&A, &B, &C}) {
          EXPECT_LE(std::fabs((*v)[0]), 2002.01f);
          EXPECT_LE(std::fabs((*v)[2]), 2002.01f);
          EXPECT_NEAR(std::hypot((*v)[3], (*v)[4], (*v)[5]), 1.0f, 1e-3f);
          EXPECT_GT((*v)[4], 0.0f);  // normals point up
        }
      }
    }
    char far[16];
    std::snprintf(far, sizeof far, "x%03d_y%03d.bmp", t.i, t.j);
    EXPECT_TRUE(names.count(far)) << far;
  }
  EXPECT_TRUE(names.count("edge.k7d"));
}

// Every point of the map stands on exactly the ground its neighbours see:
// no holes inside a tile, no steps at tile borders (between two fine block
// tiles, a fine and a coarse one, two coarse ones); the map holds airfields,
// hills, water, forests and towns.
TEST_F(WorldTerrain, GroundIsContinuousAndHoldsAirfieldHillsAndWater) {
  std::map<std::string, int> textures, blockTextures;
  float highest = 0, blockHighest = 0;
  for (const auto& [key, t] : tiles) {
    float x0 = float(t.i - 1) * 4004.0f, z0 = float(t.j - 1) * 4004.0f;
    bool block = InBlock(t.i, t.j);
    int n = block ? 40 : 8;
    for (int a = 0; a <= n; ++a)
      for (int b = 0; b <= n; ++b) {
        float wx = x0 + 0.5f + 4003.0f * float(a) / float(n), wz = z0 + 0.5f + 4003.0f * float(b) / float(n);
        std::string texture;
        float h = t.Height(wx, wz, &texture);
        ASSERT_GE(h, 0.0f) << "hole at " << wx << ", " << wz;
        ++(block ? blockTextures : textures)[texture];
        (block ? blockHighest : highest) = std::fmax(block ? blockHighest : highest, h);
      }
    // Border with the next tile along x and along z, sampled finer than
    // the block's cells so that a fine edge against a coarse one shows.
    for (auto next : {std::pair<int, int>{t.i + 1, t.j}, std::pair<int, int>{t.i, t.j + 1}}) {
      auto it = tiles.find(next);
      if (it == tiles.end()) continue;
      for (int s = 1; s < 50; ++s) {
        bool alongX = next.first != t.i;
        float wx = alongX ? x0 + 4004.0f : x0 + 4004.0f * float(s) / 50.0f;
        float wz = alongX ? z0 + 4004.0f * float(s) / 50.0f : z0 + 4004.0f;
        float here = t.Height(wx - (alongX ? 0.01f : 0), wz - (alongX ? 0 : 0.01f));
        float there = it->second.Height(wx + (alongX ? 0.01f : 0), wz + (alongX ? 0 : 0.01f));
        ASSERT_NEAR(here, there, 0.05f) << "step at " << wx << ", " << wz;
      }
    }
  }
  EXPECT_GT(blockHighest, 150.0f);
  EXPECT_GT(highest, 150.0f);
  for (const char* name : {"grass", "field1", "field2", "water", "town", "runway"})
    EXPECT_GT(blockTextures[name], 0) << name;
  for (const char* name : {"grass", "field1", "field2", "water", "town", "forest"})
    EXPECT_GT(textures[name], 0) << name;
  // The runway is one flat strip along x through the airfield tile's centre.
  const Tile& field = tiles.at({22, 17});
  std::string texture;
  float centre = field.Height(86086.0f, 66066.0f, &texture);
  EXPECT_EQ(texture, "runway");
  EXPECT_NEAR(field.Height(86086.0f + 700.0f, 66066.0f), centre, 0.01f);
  EXPECT_NEAR(field.Height(86086.0f - 700.0f, 66066.0f + 20.0f), centre, 0.01f);
  field.Height(86086.0f, 66066.0f + 100.0f, &texture);
  EXPECT_NE(texture, "runway");
}

// Every airbase row names a runway centre on flat ground: a runway strip at
// least 1200 m along x (the airbase runway area), the ground around it level
// with the strip.
TEST_F(WorldTerrain, EveryAirbaseRowStandsOnItsRunway) {
  std::ifstream in(std::string(VARNHOLD_SOURCE_FOLDER) + "/data/airbases.dat");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.rfind(".Airbase", 0) != 0) continue;
    size_t close = line.find('"', line.find('"') + 1);
    ASSERT_NE(close, std::string::npos) << line;
    int xHigh = 0, zHigh = 0;
    float xLow = 0, zLow = 0;
    char side[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str() + close + 1, " %*s %*s %d,%f %d,%f %15s", &xHigh, &xLow, &zHigh, &zLow, side), 5)
        << line;
    float x = float(xHigh) * 1000.0f + xLow, z = float(zHigh) * 1000.0f + zLow;
    SCOPED_TRACE(line);
    ++rows;
    const Tile& t = tiles.at({int(x / 4004.0f) + 1, int(z / 4004.0f) + 1});
    std::string texture;
    float centre = t.Height(x, z, &texture);
    EXPECT_EQ(texture, "runway");
    EXPECT_GT(centre, 0.0f);
    for (float dx : {-600.0f, 600.0f}) {
      t.Height(x + dx * 0.99f, z + 20.0f, &texture);
      EXPECT_EQ(texture, "runway");
    }
    for (float dz : {-300.0f, 300.0f}) EXPECT_NEAR(t.Height(x, z + dz), centre - 0.3f, 0.05f);
    EXPECT_TRUE(std::string(side) == "ALLIED" || std::string(side) == "AXIS");
  }
  EXPECT_EQ(rows, 5);
}

TEST_F(WorldTerrain, ForestBorderModelIsOneTileSizedQuad) {
  ResetShapeCache();
  Shape* edge = LoadShapeUnscaled("edge.k7d");
  ASSERT_NE(edge, nullptr);
  ASSERT_GE(edge->nodeCount, 1);
  ASSERT_NE(edge->root->meshes, nullptr);
  EXPECT_EQ(edge->root->meshes->faceCount, 2);
  ASSERT_EQ(edge->bitmapCount, 1);
  EXPECT_STREQ(edge->bitmapNames[0], "forest");
  float span = 0;
  for (int v = 0; v < edge->root->meshes->vertexCount; ++v)
    span = std::fmax(span, std::fabs(edge->root->meshes->vertices[v].x));
  EXPECT_NEAR(span, 2002.0f, 0.01f);
  ResetShapeCache();
}

}  // namespace
