// buildings.dat (layout in bridges.h): the town buildings, farms, plants,
// airfield buildings and rail yards.
#include <cstdlib>
#include <cstring>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"

// The same from an open reader (the fuzz entry and tests).
static int LoadBuildingsFrom(TextReader* reader);

// The building-count limit of a city at a CulturalDetail setting (0..4).
static int BuildingLimit(int culturalDetail);

namespace {

// Turns the building table into registered structure entities. LoadBuildings opens the table
// through the installed opener and hands the reader to LoadBuildingsFrom, which reads token by
// token. City name, side and building type are running state: a record takes what earlier tokens
// left unless it sets its own. The keyword table serves both the loader and the public subtype
// lookup. Each accepted record becomes a pool entity that is filled in first and registered last,
// under a per-city limit taken from the detail setting.
struct Keyword {
  const char* word;
  const char* type;
};

// Several words may lead to one type: "SmallAxisHanger" and "SmGmHngr" both give SMGMHNGR. The
// search runs from the top, so the first matching row wins. The second column must be a name the
// entity type table knows, otherwise the loader drops the record.
const Keyword Keywords[] = {
    {"CityBlock1", "CITYBLOCK1"}, {"CityBlock2", "CITYBLOCK2"}, {"CityBlk3", "CITYBLOCK3"},
    {"CityBlk4", "CITYBLOCK4"}, {"AFBMARKER", "AFBMARKER"}, {"Chateau", "CHATEAU"},
    {"SmallChurch", "SMCHRCH"}, {"SmChrchL1", "SMCHRCH"}, {"Windmill", "WNDMIL"},
    {"SmallWarehouse", "SMWAREHSE"}, {"SmallAxisHanger", "SMGMHNGR"}, {"SmGmHngr", "SMGMHNGR"},
    {"SmallGothicChurch", "SMGOTHCH"}, {"SmallAxisBarracks", "SMGMBKS"}, {"SmGmBks", "SMGMBKS"},
    {"Silo", "SILO"}, {"AxisHQ", "GRMNHQ"}, {"Grmnhq", "GRMNHQ"},
    {"RadioTower", "RADIOTWR"}, {"RadioTwr", "RADIOTWR"}, {"FuelDump", "FUELDMP"}, {"FuelDmp", "FUELDMP"},
    {"FuelComplex1", "FULCMPLX1"}, {"FulCmplx1", "FULCMPLX1"}, {"FuelComplex2", "FULCMPLX2"},
    {"FulCmplx2", "FULCMPLX2"}, {"FuelComplex3", "FULCMPLX3"}, {"FulCmplx3", "FULCMPLX3"},
    {"FarmHouse1", "FARMHSE1"}, {"FarmHse1", "FARMHSE1"}, {"FarmHouse2", "FARMHSE2"}, {"FarmHse2", "FARMHSE2"},
    {"LargeHouse1", "LHOUSE1"}, {"LHouse1", "LHOUSE1"}, {"LargeHouse2", "LHOUSE2"}, {"LHouse2", "LHOUSE2"},
    {"LargeHouse3", "LHOUSE3"}, {"LHouse3", "LHOUSE3"}, {"LargeHouse4", "LHOUSE4"}, {"LHouse4", "LHOUSE4"},
    {"SmallHouse1", "SMHSE1"}, {"SmHse1", "SMHSE1"}, {"SmallHouse2", "SMHSE2"}, {"SmHse2", "SMHSE2"},
    {"SmallHouse3", "SMHSE3"}, {"SmHse3", "SMHSE3"}, {"SmallHouse4", "SMHSE4"}, {"SmHse4", "SMHSE4"},
    {"ChemPlant1", "CHEMPLANT1"}, {"CemCmplx1", "CHEMPLANT1"}, {"ChemPlant2", "CHEMPLANT2"},
    {"CemCmplx2", "CHEMPLANT2"}, {"ChemPlant3", "CHEMPLANT3"}, {"CemCmplx3", "CHEMPLANT3"},
    {"ChemPlant4", "CHEMPLANT4"}, {"CemCmplx4", "CHEMPLANT4"}, {"LgGermanBarracks", "LGGERMANBARRACKS"},
    {"LgGmBrks", "LGGERMANBARRACKS"}, {"Apartment1", "APARTMENT1"}, {"Apartment2", "APARTMENT2"},
    {"Apartment3", "APARTMENT3"}, {"Apartment4", "APARTMENT4"}, {"Apartment5", "APARTMENT5"},
    {"LgGermanHangar", "LGGERMANHANGAR"}, {"LgGmHngr", "LGGERMANHANGAR"}, {"Barn1", "BARN1"},
    {"Barn2", "BARN2"}, {"Cologn", "COLOGN"}, {"MedChurch", "MEDCHURCH"},
    {"CityBuilding1", "CITYBILD1"}, {"CityBuilding2", "CITYBILD2"}, {"CityBuilding3", "CITYBILD3"},
    {"CityBuilding4", "CITYBILD4"}, {"CityBuilding5", "CITYBILD5"}, {"ControlTower", "CNTRLTWR"},
    {"CntrlTwr", "CNTRLTWR"}, {"ComBuilding1", "COMBILD1"}, {"ComBuilding2", "COMBILD2"},
    {"ComBuilding3", "COMBILD3"}, {"ComBuilding4", "COMBILD4"}, {"ComBuilding5", "COMBILD5"},
    {"Factory1", "FACTORY1"}, {"Factory2", "FACTORY2"}, {"Factory3", "FACTORY3"},
    {"LgBarracks1", "LGBARRACKS1"}, {"AmHngrLg", "LGAMHANGAR"}, {"AmmoDump", "AMMODUMP"},
    {"Artillery", "ARTILLERY"}, {"CivEngineL1", "CIVENGINE"}, {"CIVENGINE", "CIVENGINE"},
    {"CntrlTwrAm1", "AMCNTRLTWR"}, {"Engine", "ENGINE"}, {"FrghtCar1L1", "FRGHTCAR1"},
    {"FRGHTCAR1", "FRGHTCAR1"}, {"FrghtCar1L2", "FRGHTCAR2"}, {"FRGHTCAR2", "FRGHTCAR2"},
    {"FrghtCar1L3", "FRGHTCAR3"}, {"FRGHTCAR3", "FRGHTCAR3"}, {"HngrSmAm1", "HNGRSMAM"},
    {"TrnBldg1", "TRNBLDG1"}, {"TrnBldg2", "TRNBLDG2"}, {"TrnBldg3", "TRNBLDG3"}, {"TrnBldg4", "TRNBLDG4"},
    {"Wpntrprt1L1", "WPNTRPRT1"}, {"WPNTRPT1", "WPNTRPRT1"}, {"Wpntrprt2", "WPNTRPRT2"},
    {"WPNTRPT2", "WPNTRPRT2"}, {"TrksStrtL1", "TRKSSTRT"}, {"TRKSSTRT", "TRKSSTRT"},
    {"TrksCrvdL1", "TRKSCRVD"}, {"TRKSCRVD", "TRKSCRVD"}, {"TRAINYD", "TRAINYD"},
    {"SmTentAm1", "SMTENTAM"}, {"SmAmBrcks1", "SMAMBRKS"}, {"RailStnL1", "RAILSTN"}, {"RAILSTN", "RAILSTN"},
    {"RadioTwrAm1", "RADIOTWRAM"}, {"OpHqAm1", "OPHQAM"}, {"LgTentAm1", "LGTENTAM"},
};

// Indexed by the clamped detail setting, so the array must keep one entry for each of 0 to 4.
constexpr int Limits[5] = {8, 15, 20, 30, 50};

// The result points to a string literal in the table, so the loader can hold it across records
// without copying.
const char* KeywordType(const char* word) {
  for (const Keyword& k : Keywords)
    if (EntityNameEqual(word, k.word)) return k.type;
  // Null tells the loader to keep the previous type, and makes BuildingKeywordSubtype answer 0.
  return nullptr;
}

}  // namespace

// Clamping keeps the index inside the table: -1 gives 8 buildings and 7 gives 50.
int BuildingLimit(int culturalDetail) {
  if (culturalDetail < 0) culturalDetail = 0;
  if (culturalDetail > 4) culturalDetail = 4;
  return Limits[culturalDetail];
}

// Goes from keyword to type name to type code; an unknown word ends the chain before the type
// lookup is tried. 0 stands for a failure at either step.
int32_t BuildingKeywordSubtype(const char* keyword) {
  const char* type = KeywordType(keyword);
  int32_t category = 0, subtype = 0;
  if (!type || !LookupTypeCode(type, &category, &subtype)) return 0;
  return subtype;
}

// Returns how many structures were registered. The caller keeps ownership of the reader and closes
// it.
int LoadBuildingsFrom(TextReader* reader) {
  char token[Tokenizer::DefaultTokenSize];
  // In order: side, tile x, tile z, offset x, offset z, heading, scale, damage.
  char fields[8][Tokenizer::DefaultTokenSize];
  char city[32] = "No City";
  if (reader->NextToken(token, sizeof token) < 0) return 0;  // the file's first token
  const int limit = BuildingLimit(Settings.CulturalDetail);
  // Stays null until the first known keyword, and records before that are dropped. Neither the
  // type nor the side is reset by a new city.
  const char* typeName = nullptr;
  int32_t side = 1;
  // count restarts with each city and is held against the limit; created runs over the whole
  // table.
  int count = 0, created = 0;
  while (reader->NextToken(token, sizeof token) >= 0) {
    if (EntityNameEqual(token, ".CityName")) {
      char skipped[Tokenizer::DefaultTokenSize];
      if (reader->NextToken(token, sizeof token) < 0) break;
      // At most 31 characters are copied, and strncpy adds no terminator when the name fills them,
      // hence the explicit zero that follows.
      std::strncpy(city, token, sizeof city - 1);
      city[sizeof city - 1] = 0;
      if (reader->NextToken(skipped, sizeof skipped) < 0 || reader->NextToken(skipped, sizeof skipped) < 0) break;
      count = 0;
      continue;
    }
    bool complete = true;
    // All eight fields are read before any decision, so a record that is skipped later still
    // leaves the reader at the next keyword. A record cut short by the end of the file is dropped
    // whole.
    for (auto& f : fields)
      if (reader->NextToken(f, sizeof f) < 0) complete = false;
    if (!complete) break;
    // Type and side are updated before the limit check, so even a skipped record passes them on.
    // After "Silo", a record with an unknown word builds another silo.
    if (const char* known = KeywordType(token)) typeName = known;
    if (EntityNameEqual(fields[0], "AXIS"))
      side = 2;
    else if (EntityNameEqual(fields[0], "ALLIED"))
      side = 1;
    if (!typeName) continue;
    // A city keeps to the limit of the detail setting; the rest are skipped.
    if (count >= limit) continue;
    EntityType* type = GetEntityType(typeName);
    if (!type) continue;
    StructureEntity* e = NewEntity<StructureEntity>();
    // An exhausted pool ends the load; the structures made so far stay and are counted.
    if (!e) break;
    e->type = type;
    BindEntityModel(e, 0);
    int tx = std::atoi(fields[1]), tz = std::atoi(fields[2]);
    // The entity keeps each tile number in one byte, while the position below is worked out from
    // the full integer.
    e->tileX = static_cast<uint8_t>(tx);
    e->tileZ = static_cast<uint8_t>(tz);
    e->damage = std::strtof(fields[7], nullptr);
    e->damageWords[0] = e->damageWords[1] = 0;
    // Tile 2 with offset 100 gives 2 x 4004 + 100 - 2002 = 6106, inside the span 6006 to 10010
    // that belongs to tile 2.
    e->position[0] = static_cast<float>(tx) * TerrainTileSize + std::strtof(fields[3], nullptr) - 2002.0f;
    e->position[2] = static_cast<float>(tz) * TerrainTileSize + std::strtof(fields[4], nullptr) - 2002.0f;
    // The height lookup reads x and z, so both must be set first. The id passed is 0 because the
    // entity is not registered yet.
    e->position[1] = EntityTerrainHeight(e->position, nullptr, 0);
    // Degrees become radians plus a half turn: heading 90 gives 1.571 + 3.142 = 4.712. The sum is
    // not wrapped, so it can exceed a full turn.
    e->yaw = std::strtof(fields[5], nullptr) * 2.0f * 3.14159265f / 360.0f + 3.14159265f;
    e->pitch = e->roll = 0;
    e->scale = std::strtof(fields[6], nullptr);
    GetTypeExtents(type->subtype, e->extents);
    e->side = side;
    // Copies the whole 32-byte buffer, so city and cityName must keep the same size.
    std::memcpy(e->cityName, city, sizeof city);
    e->flags |= EntityFlagKeep;
    // On failure nothing else holds the entity, so it is destroyed here and bit 0 returns its
    // block to the pool. Neither counter moves, so the city does not lose a place.
    if (!RegisterEntity(e, 1, -1)) {
      DestroyEntity(e, 1);
      continue;
    }
    ++count;
    ++created;
  }
  return created;
}

int LoadBuildings() {
  TextReader reader;
  if (!CurrentStructureTableOpener()(&reader, "buildings.dat")) return 0;
  int n = LoadBuildingsFrom(&reader);
  reader.Close();
  return n;
}
