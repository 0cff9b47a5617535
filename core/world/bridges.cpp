// The bridge table and bridges.dat (layout in bridges.h).
#include "core/world/bridges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/text/text_reader.h"
#include "core/base/vector_math.h"

// Creates the bridge entities listed in bridges.dat and remembers each one's entity id in a table
// of known bridge names. LoadBridges clears the old ids, opens the file through the installed
// opener and hands the reader to LoadBridgesFrom, which registers each entity and stores its id by
// way of FindBridgeByName. The lookups sort the table on first use, so an index means a place in
// name order, not in the list as written. The functions at the end are geometry helpers that do
// not touch the table.
static int LoadBridgesFrom(TextReader* reader);

namespace {

struct BridgeEntry {
  const char* name;
  uint32_t id;
};

// Rows may be written in any order, but they must number exactly BridgeTableSize: a missing row
// would leave a null name for CompareNoCase to read through.
BridgeEntry Table[BridgeTableSize] = {
    {"Beringer_1", 0},    {"Beringer_2", 0},    {"Chinisia", 0},      {"Bonn_1", 0},        {"Bonn_2", 0},
    {"Bonn_3", 0},        {"Dinant", 0},        {"Duren_1", 0},       {"Duren_2", 0},       {"Duren_3", 0},
    {"Duren_3", 0},       {"Duren_4", 0},       {"Duren_5", 0},       {"Ettlebruck", 0},    {"Euskirchen_1", 0},
    {"Euskirchen_2", 0},  {"Euskirchen_3", 0},  {"Euskirchen_4", 0},  {"Euskirchen_5", 0},  {"Euskirchen_6", 0},
    {"Hasselt", 0},       {"Houffalize_1", 0},  {"Houffalize_2", 0},  {"Koblenz_1", 0},     {"Koblenz_2", 0},
    {"Koblenz_3", 0},     {"Koblenz_4", 0},     {"Koln_1", 0},        {"Koln_2", 0},        {"Koln_3", 0},
    {"Leverkusen_1", 0},  {"Leverkusen_2", 0},  {"Leverkusen_3", 0},  {"Liege_1", 0},       {"Liege_2", 0},
    {"Liege_3", 0},       {"Liege_4", 0},       {"Lieramont", 0},     {"Malmedy_1", 0},     {"Malmedy_2", 0},
    {"Malmedy_3", 0},     {"Malmedy_4", 0},     {"Malmedy_5", 0},     {"Malmedy_6", 0},     {"Takali", 0},
    {"Neufchateau_1", 0}, {"Neufchateau_2", 0}, {"Ortheville", 0},    {"Remagen", 0},       {"Rochefort", 0},
    {"Sittard", 0},       {"Spa_1", 0},         {"Spa_2", 0},         {"St_Vith_1", 0},     {"St_Vith_2", 0},
    {"Trois_Ponts", 0},   {"Vervier_1", 0},     {"Vervier_2", 0},     {"Werebemont", 0},    {"Dasburg", 0},
};
bool Sorted = false;

struct Span {
  int32_t subtype;
  float lengthFactor;
  float second;
};
// Lengths along the bridge by subtype, before scaling. The first row also serves subtypes that are
// not listed.
constexpr Span Spans[] = {{0x2004, 119.0f, 8.0f}, {0x2002, 169.0f, 11.0f}, {0x2000, 160.0f, 11.0f}};

// Folds only A to Z, whatever the locale. The sort and the binary search in FindBridgeByName must
// share this order, or names would be missed.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb || !ca) return ca - cb;
  }
}

void SortTable() {
  if (Sorted) return;
  // Ids move with their names. Dasburg, written last at index 59, ends up at index 6, behind the
  // Beringer, Bonn and Chinisia rows.
  std::stable_sort(std::begin(Table), std::end(Table),
                   [](const BridgeEntry& a, const BridgeEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
  Sorted = true;
}

int DefaultOpener(TextReader* reader, const char* name) { return reader->Open(name, 0); }
StructureTableOpener Opener = DefaultOpener;

int32_t BridgeTypeWord(const char* word) {
  if (EntityNameEqual(word, "Combo")) return 0x2002;
  if (EntityNameEqual(word, "Wood")) return 0x2004;
  if (EntityNameEqual(word, "Stone")) return 0x2000;
  return 0;
}

const char* BridgeTypeName(int32_t subtype) {
  switch (subtype) {
    case 0x2002: return "COMBOBRIDGE";
    case 0x2004: return "WOODBRIDGE";
    default: return "STONEBRIDGE";
  }
}

}  // namespace

void SetStructureTableOpener(StructureTableOpener opener) { Opener = opener ? opener : DefaultOpener; }
StructureTableOpener CurrentStructureTableOpener() { return Opener; }

// Names and order stay, so the table needs no new sort and indices held by callers remain good.
void ResetBridgeTable() {
  for (BridgeEntry& e : Table) e.id = 0;
}

const char* GetBridgeTableName(int index) {
  SortTable();
  return index >= 0 && index < BridgeTableSize ? Table[index].name : nullptr;
}

const char* GetBridgeName(uint32_t id) {
  int index = GetBridgeIndex(id);
  return index >= 0 ? Table[index].name : nullptr;
}

int GetBridgeIndex(uint32_t id) {
  SortTable();
  // An id of 0 marks a row without a bridge, so searching for it would return the first such row.
  if (!id) return -1;
  for (int i = 0; i < BridgeTableSize; ++i)
    if (Table[i].id == id) return i;
  return -1;
}

// Gives -1 for an index outside the table, but 0 for a valid row that has no bridge.
int32_t GetBridgeByIndex(int index) {
  SortTable();
  if (index < 0 || index >= BridgeTableSize) return -1;
  return static_cast<int32_t>(Table[index].id);
}

// Binary search that both reads and writes: a nonzero id is stored in the row found, while 0 only
// looks up. A result of 0 means either an unknown name or a row without an id.
int32_t FindBridgeByName(const char* name, uint32_t id) {
  SortTable();
  if (!name) return 0;
  int lo = 0, hi = BridgeTableSize - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareNoCase(name, Table[mid].name);
    if (c == 0) {
      if (id) Table[mid].id = id;
      return static_cast<int32_t>(Table[mid].id);
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 0;
}

int LoadBridgesFrom(TextReader* reader) {
  char token[Tokenizer::DefaultTokenSize];
  char name[Tokenizer::DefaultTokenSize];
  char fields[8][Tokenizer::DefaultTokenSize];
  if (reader->NextToken(token, sizeof token) < 0) return 0;  // the file's first token
  int created = 0;
  int32_t subtype = 0;
  // A record is ten words: type, name, then side, tile x, tile z, x and z offsets, height, yaw in
  // degrees and scale. The reader ignores line ends, so a record with a word too few would shift
  // all that follow; one cut off by the end of the file creates nothing.
  while (reader->NextToken(token, sizeof token) >= 0) {
    if (reader->NextToken(name, sizeof name) < 0) break;
    bool complete = true;
    for (auto& f : fields)
      if (reader->NextToken(f, sizeof f) < 0) complete = false;
    if (!complete) break;
    // A type word that is not known repeats the type of the record before it.
    if (int32_t word = BridgeTypeWord(token)) subtype = word;
    // An unknown type word before any known one has no type to repeat.
    if (!subtype) continue;
    EntityType* type = GetEntityType(BridgeTypeName(subtype));
    // The record's words are already consumed, so skipping it keeps the reading in step.
    if (!type) continue;
    StructureEntity* e = NewEntity<StructureEntity>();
    if (!e) break;
    e->type = type;
    BindEntityModel(e, 0);
    int tx = std::atoi(fields[1]), tz = std::atoi(fields[2]);
    e->tileX = static_cast<uint8_t>(tx);
    e->tileZ = static_cast<uint8_t>(tz);
    e->damage = 0;
    std::memset(e->damageWords, 0, sizeof e->damageWords);
    // An offset of 2002 puts the bridge at the tile's centre: tile 2 with 2002 gives 2 *
    // TerrainTileSize, which StructureTile turns back into 2.
    e->position[0] = static_cast<float>(tx) * TerrainTileSize + std::strtof(fields[3], nullptr) - 2002.0f;
    e->position[2] = static_cast<float>(tz) * TerrainTileSize + std::strtof(fields[4], nullptr) - 2002.0f;
    e->position[1] = std::strtof(fields[5], nullptr);
    e->yaw = std::strtof(fields[6], nullptr) * 2.0f * 3.14159265f / 360.0f;
    e->pitch = e->roll = 0;
    // The entity's copy may be cut to fit cityName; the table lookup below uses the whole word.
    std::strncpy(e->cityName, name, sizeof e->cityName - 1);
    e->cityName[sizeof e->cityName - 1] = 0;
    e->scale = std::strtof(fields[7], nullptr);
    GetTypeExtents(subtype, e->extents);
    e->side = EntityNameEqual(fields[0], "AXIS") ? 2 : 1;
    e->flags |= EntityFlagKeep;
    if (!RegisterEntity(e, 1, -1)) {
      DestroyEntity(e, 1);
      continue;
    }
    ++created;
    // Passing an id of 0 would only look the name up. A name that is not in the table still gets
    // its entity, but no row leads to it.
    if (e->id) FindBridgeByName(name, e->id);
  }
  return created;
}

int LoadBridges() {
  // Ids of an earlier session's bridges would name other entities now.
  ResetBridgeTable();
  TextReader reader;
  if (!Opener(&reader, "bridges.dat")) return 0;
  int n = LoadBridgesFrom(&reader);
  reader.Close();
  return n;
}

// Tiles are centred on multiples of TerrainTileSize. Rounding down matters below zero: -0.6 of a
// tile becomes -0.1 after the shift and gives -1, where a plain cast would give 0.
int StructureTile(float coordinate) {
  return static_cast<int>(std::floor((coordinate + 0.5f * TerrainTileSize) / TerrainTileSize));
}

// Measures from the point to three spots on the bridge's long axis, in the bridge's own frame and
// without regard to height. For a wooden bridge of scale 1 they lie at z -39.67, 0 and 39.67; a
// point at local x 3, z 4 is 5 from the middle one.
void BridgeSampleDistances(const float* point, const SimEntity* bridge, float out[3]) {
  Vector3 v{point[0] - bridge->position[0], point[1] - bridge->position[1], point[2] - bridge->position[2]};
  Vector3 local{};
  RotateIntoFrame(Attitude{bridge->yaw, bridge->pitch, bridge->roll}, v, &local);
  float factor = Spans[0].lengthFactor;
  for (const Span& s : Spans)
    if (s.subtype == bridge->Subtype()) factor = s.lengthFactor;
  float scale = 1.0f;
  // The category test must come before the cast, since scale is read as a StructureEntity member;
  // other entities count as scale 1.
  if (bridge->Category() == CategoryStructure) scale = static_cast<const StructureEntity*>(bridge)->scale;
  for (int j = 0; j < 3; ++j) {
    float z = static_cast<float>(j - 1) * scale * factor / 3.0f;
    out[j] = std::sqrt(local.x * local.x + (z - local.z) * (z - local.z));
  }
}
