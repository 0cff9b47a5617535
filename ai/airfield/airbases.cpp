// The airbase table and airbases.dat (layout in airbases.h).
#include "ai/airfield/airbases.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"

// Keeps the table of airfields, fills it from a text file and answers questions about it. Loading
// turns each record into a registered entity and, when the name matches a table row, copies
// position and id into that row. The searches then work from the table alone, going to the entity
// only for its side. Parking is a running load per row: reserving picks the nearest row with room
// and adds the flight's weight, releasing subtracts it. Table and loads are globals, so positions
// mean little before loading, and every load of the file clears the parking.
static int LoadAirbasesFrom(TextReader* reader);

namespace {

constexpr float HalfTurnBelow = 1.57079f;
constexpr float ThreeQuarterTurn = 4.71238898f;
// Nearest compares squared distances with the square of this, so a row this far away or farther is
// never chosen.
constexpr float NoDistance = 3000000.0f;
constexpr int32_t AirbaseSubtype = 0x6003;

// A row's position here is its index everywhere else (airbaseIndex, reservedAirbase, the parking
// loads), so reordering rows changes what stored indices mean.
const AirbaseRecord BuiltIn[AirbaseCount] = {
    {0, "Florennes", "Faculty", 0, 0, 0, HalfTurnBelow, 1, 1},
    {0, "Takali", "Legacy", 0, 0, 0, HalfTurnBelow, 0, 1},
    {0, "St. Truiden", "Manager", 0, 0, 0, HalfTurnBelow, 1, 1},
    {0, "Gela", "Sachsen", 0, 0, 0, ThreeQuarterTurn, 1, 0},
    {0, "Gerbini", "Heimat", 0, 0, 0, ThreeQuarterTurn, 0, 0},
    {0, "Enna", "Garten", 0, 0, 0, ThreeQuarterTurn, 0, 0},
    {0, "Hal Far", "", 0, 0, 0, HalfTurnBelow, 0, 1},
    {0, "Chinisia", "Kurfurst", 0, 0, 0, ThreeQuarterTurn, 1, 0},
    {0, "D\xFCren", "Nebel", 0, 0, 0, ThreeQuarterTurn, 0, 0},  // Windows-1252 u-umlaut
    {0, "Luka", "Citadel", 0, 0, 0, HalfTurnBelow, 1, 1},
    {0, "Carrier", "Resident", 0, 0, 0, HalfTurnBelow, 1, 1},
    {0, "San Pietro", "Ostwind", 0, 0, 0, ThreeQuarterTurn, 0, 0},
    {0, "Comiso", "Fenster", 0, 0, 0, ThreeQuarterTurn, 1, 0},
};

const char* const FighterTypes[] = {"P51", "P38", "P47", "BF109", "ME262", "FW190", "SPITFIRE"};

void DefaultMessage(const char* text) { std::fprintf(stderr, "%s\n", text); }
AirbaseMessageHandler Report = DefaultMessage;

// Built in two steps so that a long detail is cut at 299 characters and the line-number prefix
// still fits. The format must take exactly one string.
void Message(const TextReader* reader, const char* format, const char* detail) {
  char text[400];
  char what[300];
  std::snprintf(what, sizeof what, format, detail);
  std::snprintf(text, sizeof text, "airbases.dat, line %d: %s", reader->lineNumber, what);
  Report(text);
}

// A coordinate written with one thousands comma: the two tokens joined.
bool JoinedCoordinate(const char* high, const char* low, float* out) {
  char joined[2 * Tokenizer::DefaultTokenSize];
  std::snprintf(joined, sizeof joined, "%s%s", high, low);
  char rest = 0;
  float value = 0;
  // The extra %c catches trailing characters: "12x" converts two items and is refused, "12"
  // converts one. The isfinite test is needed because sscanf also accepts "nan" and "inf" as
  // floats.
  if (std::sscanf(joined, "%f%c", &value, &rest) != 1 || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Squared distance over the ground, height left out; enough for comparing rows, with no square
// root needed.
float Horizontal2(int row, const float* p) {
  float dx = AirbaseTable[row].x - p[0];
  float dz = AirbaseTable[row].z - p[2];
  return dx * dx + dz * dz;
}

// The same-side rule: a row is skipped when its entity exists and the
// asking entity is given and on another side.
bool Candidate(int row, const SimEntity* asking, int sameSide) {
  if (!sameSide || !asking) return true;
  // A row whose id finds no entity stays in the search, with whatever position the table holds.
  const SimEntity* base = FindEntity(static_cast<uint32_t>(AirbaseTable[row].objectId));
  return !base || base->side == asking->side;
}

// Nearest row satisfying `fits`, lowest index on a tie; -1 when none.
template <typename Fits>
int Nearest(const SimEntity* asking, const float* position, int sameSide, Fits fits) {
  int best = -1;
  float bestDistance = NoDistance * NoDistance;
  for (int row = 0; row < AirbaseCount; ++row) {
    if (!Candidate(row, asking, sameSide) || !fits(row)) continue;
    float d = Horizontal2(row, position);
    // The strict comparison keeps the earlier row on a tie. A position holding NaN fails it for
    // every row, so the result is then -1.
    if (d < bestDistance) {
      bestDistance = d;
      best = row;
    }
  }
  return best;
}

struct AirbaseRecordText {
  char name[Tokenizer::DefaultTokenSize];
  float x, z;
  int32_t side;
};

// Reads the ten tokens after a record's keyword: 1, or 0 (reported) when the
// record is cut short or a coordinate is not a number.
int ReadRecord(TextReader* reader, AirbaseRecordText* out) {
  char t[10][Tokenizer::DefaultTokenSize];
  // All ten tokens are consumed, even the unused ones, so that the next read starts at the
  // following record's keyword.
  for (int i = 0; i < 10; ++i) {
    if (reader->NextToken(t[i], sizeof t[i]) < 0) {
      Message(reader, "the file ends inside a record (after \"%s\")", i ? t[i - 1] : "the keyword");
      return 0;
    }
  }
  std::snprintf(out->name, sizeof out->name, "%s", t[0]);
  if (!JoinedCoordinate(t[3], t[4], &out->x)) {
    Message(reader, "the x coordinate of %s is not a number", t[0]);
    return 0;
  }
  if (!JoinedCoordinate(t[5], t[6], &out->z)) {
    Message(reader, "the z coordinate of %s is not a number", t[0]);
    return 0;
  }
  out->side = EntityNameEqual(t[7], "ALLIED") ? 1 : 2;
  return 1;
}

// Creates, places and registers the Airbase entity of a record; 1 when made.
int CreateAirbase(const TextReader* reader, const AirbaseRecordText& record) {
  EntityType* type = GetEntityType("Airbase");
  if (!type) {
    Message(reader, "no entity type \"%s\" is known: the airbase is not created", "Airbase");
    return 0;
  }
  auto* base = NewEntity<GroupEntity>();
  if (!base) return 0;
  // The creation record carries four info words, so the block has room for them.
  auto* info = static_cast<AirbaseInfo*>(AllocBlock(Pools::SimLiteUsage, 16, POOL_ZERO_INIT));
  if (!info) {
    DestroyEntity(base, 1);
    return 0;
  }
  base->type = type;
  base->groupInfo = reinterpret_cast<int32_t*>(info);
  BindEntityModel(base, 0);
  // An unmatched name still yields an entity that counts as created; only the table update below
  // is left out.
  int row = FindAirbaseByName(record.name);
  info->airbaseIndex = row;
  if (row < 0) Message(reader, "\"%s\" is not an airbase of the table: it takes no part in traffic", record.name);
  base->position[0] = record.x;
  base->position[2] = record.z;
  // Comes after x and z are set, because the terrain height is looked up at them.
  base->position[1] = EntityTerrainHeight(base->position, nullptr, 0);
  base->side = record.side;
  base->flags |= EntityFlagKeep;
  if (!RegisterEntityNotifyLocal(base)) {
    DestroyEntity(base, 1);
    return 0;
  }
  // Written only once registration has succeeded, so a failed record leaves its row as it was. If
  // two records carry the same name, both entities exist and the row refers to the later one.
  if (row >= 0) {
    AirbaseRecord& r = AirbaseTable[row];
    r.x = base->position[0];
    r.y = base->position[1];
    r.z = base->position[2];
    r.objectId = static_cast<int32_t>(base->id);
  }
  return 1;
}

}  // namespace

// The working copy that loading changes, while BuiltIn stays intact for the reset. A new airfield
// needs an entry in both lists and a higher AirbaseCount; a row left out here would start as
// zeros.
AirbaseRecord AirbaseTable[AirbaseCount] = {
    BuiltIn[0], BuiltIn[1], BuiltIn[2], BuiltIn[3], BuiltIn[4],  BuiltIn[5], BuiltIn[6],
    BuiltIn[7], BuiltIn[8], BuiltIn[9], BuiltIn[10], BuiltIn[11], BuiltIn[12],
};
int32_t AirbaseParkingLoad[AirbaseCount] = {};

void ResetAirbaseTable() {
  std::memcpy(AirbaseTable, BuiltIn, sizeof AirbaseTable);
  ClearAirbaseParking();
}

void SetAirbaseMessageHandler(AirbaseMessageHandler handler) { Report = handler ? handler : DefaultMessage; }

int LoadAirbases() {
  // The ids of an earlier session's airbase entities would name other
  // entities of the new registry; the positions stay until the file says
  // otherwise.
  for (AirbaseRecord& r : AirbaseTable) r.objectId = 0;
  TextReader reader;
  // A missing table gives no tokens: no airbase.
  if (!CurrentStructureTableOpener()(&reader, "airbases.dat")) {
    ClearAirbaseParking();
    return 0;
  }
  return LoadAirbasesFrom(&reader);
}

int LoadAirbasesFrom(TextReader* reader) {
  int created = 0;
  // Splits "86,086.0" into the two tokens that ReadRecord expects. Every way out of the loop is a
  // break, so the delimiter is removed again below.
  reader->tokenizer.AddDelimiter(',');
  char token[Tokenizer::DefaultTokenSize];
  if (reader->NextToken(token, sizeof token) >= 0 && reader->NextToken(token, sizeof token) >= 0 &&
      !EntityNameEqual(token, ".endairbases")) {
    for (;;) {
      // The keyword of the next record, or the end.
      if (reader->NextToken(token, sizeof token) < 0) {
        Message(reader, "the file ends without \"%s\"", ".endairbases");
        break;
      }
      if (EntityNameEqual(token, ".endairbases")) break;
      AirbaseRecordText record;
      // After a bad record the reading stops instead of skipping ahead, as nothing marks where the
      // next record starts.
      if (!ReadRecord(reader, &record)) break;
      created += CreateAirbase(reader, record);
    }
  }
  reader->tokenizer.RemoveDelimiter(',');
  ClearAirbaseParking();
  return created;
}

int FindAirbaseByName(const char* name) {
  if (!name) return -1;
  for (int row = 0; row < AirbaseCount; ++row)
    if (EntityNameEqual(AirbaseTable[row].name, name)) return row;
  return -1;
}

int InsideAnyAirfield(const float* p) {
  if (!p) return 0;
  for (const AirbaseRecord& r : AirbaseTable) {
    // The box follows the world axes whatever the row's runwayHeading. Points on the border are
    // outside: x exactly 600 from the centre gives 0.
    if (r.x - RunwayHalfLength < p[0] && p[0] < r.x + RunwayHalfLength && r.z - RunwayHalfWidth < p[2] &&
        p[2] < r.z + RunwayHalfWidth)
      return 1;
  }
  return 0;
}

int NearestAirbase(const SimEntity* asking, const float* position, int sameSide) {
  if (!position) return 0;
  int row = Nearest(asking, position, sameSide, [](int) { return true; });
  // The result can be used as an index without a check, but a caller can't tell "none qualified"
  // from a real row 0.
  return row >= 0 ? row : 0;
}

int32_t FlightParkingWeight(const GroupEntity* flight) {
  // The first member stands for the whole flight; a null or empty flight gets the heavier weight.
  const SimEntity* first = flight && flight->members && flight->memberCount > 0 ? flight->members[0] : nullptr;
  if (first && first->type) {
    for (const char* name : FighterTypes)
      if (EntityNameEqual(first->type->name, name)) return FighterFlightWeight;
  }
  return OtherFlightWeight;
}

void ClearAirbaseParking() { std::memset(AirbaseParkingLoad, 0, sizeof AirbaseParkingLoad); }

// Only the load changes here. The caller has to store the returned row in flight->reservedAirbase,
// or ReleaseAirbaseParking has nothing to give back.
int ReserveAirbaseParking(GroupEntity* flight, const float* position, int sameSide, float* offset) {
  if (!flight || !position) return -1;
  int32_t weight = FlightParkingWeight(flight);
  // With a load of 40, a fighter flight fits (40 + 8 = 48), while another flight (40 + 12 = 52)
  // goes on to the next nearest row.
  int row = Nearest(flight, position, sameSide,
                    [weight](int r) { return AirbaseParkingLoad[r] + weight <= AirbaseParkingRoom; });
  if (row < 0) return -1;
  // Taken before the weight is added, so successive flights get different offsets: load 0 gives
  // -600, load 8 gives -400, load 40 gives 400.
  if (offset) *offset = static_cast<float>(AirbaseParkingLoad[row] - 24) * 25.0f;
  AirbaseParkingLoad[row] += weight;
  return row;
}

void ReleaseAirbaseParking(GroupEntity* flight) {
  if (!flight) return;
  int row = flight->reservedAirbase;
  // The weight is worked out afresh, not remembered, so the load returns to its old value only if
  // the first member still gives the same weight as when reserving.
  if (row >= 0 && row < AirbaseCount) AirbaseParkingLoad[row] -= FlightParkingWeight(flight);
  // Makes a second release harmless, since -1 fails the range test.
  flight->reservedAirbase = -1;
}

// Does not test for room and leaves reservedAirbase alone, so each call counts the flight once
// more.
void AddAirbaseParking(GroupEntity* flight) {
  if (!flight) return;
  int row = flight->reservedAirbase;
  if (row >= 0 && row < AirbaseCount) AirbaseParkingLoad[row] += FlightParkingWeight(flight);
}
