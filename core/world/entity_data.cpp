// Readers of VRNEntData.csv and of the aircraft and vehicle data files (the
// layouts are given in entity_data.h).
#include "core/world/entity_data.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text/file_helpers.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"

namespace {

// Token buffers are declared with this size, and NextCell relies on it because it receives only a
// pointer and cannot measure its caller's buffer.
constexpr size_t TokenSize = Tokenizer::DefaultTokenSize;
// Control limits are given in miles per hour and kept in the flight model's
// speed unit.
constexpr float ControlLimitScale = 0.44843048f;

EntityDataOpener Opener = nullptr;
EntityDataReporter Reporter = nullptr;
char DataFolder[FILE_PATH_MAX] = "data";

// The tables come from the mounted resources (archives and folders); while
// nothing is mounted (tools, tests) the loose file in the data folder serves.
int DefaultOpener(TextReader* reader, const char* name) {
  // The mounted resources are asked first, so a mounted file takes precedence over a loose one of
  // the same name.
  if (reader->Open(name, 0)) return 1;
  char path[FILE_PATH_MAX];
  int n = std::snprintf(path, sizeof path, "%s\\%s", DataFolder, name);
  // A path that would be cut to fit is refused, since the shortened name could belong to a
  // different file.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return 0;
  return reader->Open(path, 1);
}

// Cuts the text to size - 1 characters and adds the terminator, so the result is a complete
// string. `size` must be at least 1, because the unsigned size - 1 would wrap at 0.
void CopyText(char* out, size_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// The row comes zeroed from SimNoFree and is not released here. StoreValues keeps the pointer in
// the data block and treats null as a failure.
float* NewRow(size_t floats) {
  return static_cast<float*>(AllocBlock(Pools::SimNoFree, floats * sizeof(float), POOL_ZERO_INIT));
}

// How a key's values are stored.
enum class Store {
  Float,       // one float
  Rows,        // `rows` rows of `width` floats, one block each
  Row,         // one row of 12
  MiddleRow,   // 84 values, the middle row of seven kept
  FilledRow,   // one value copied into all 12 places
  Block,       // `width` floats in one block
  LimitPair,   // two floats, each scaled by ControlLimitScale
};

// Ties a key to its place in a data block: `offset` counts bytes from the start of the block. Rows
// and MiddleRow take rows * width values, Block and LimitPair take `width`, and the remaining
// forms ignore both numbers.
struct DataKey {
  const char* key;
  Store store;
  size_t offset;
  int rows;
  int width;
};

#define AERO(field) offsetof(AircraftAeroData, field)
// The order of the entries is free, but two keys must not differ only in case, because the search
// takes the first match. The store form must suit the field: Float and LimitPair write floats into
// the struct itself, while the table forms write pointers to rows allocated apart.
const DataKey AircraftKeys[] = {
    {".S", Store::Float, AERO(S), 1, 1},
    {".b", Store::Float, AERO(b), 1, 1},
    {".cBar", Store::Float, AERO(cBar), 1, 1},
    {".weight", Store::Float, AERO(weight), 1, 1},
    {".propD", Store::Float, AERO(propD), 1, 1},
    {".prop", Store::Rows, AERO(prop), 2, 11},
    {".maxRPM", Store::Float, AERO(maxRPM), 1, 1},
    {".engine", Store::Rows, AERO(engine), 2, 6},
    {".casKI", Store::Rows, AERO(casKI), 2, 8},
    {".CX", Store::Rows, AERO(CX), 5, 12},
    {".CxFlap", Store::Rows, AERO(CxFlap), 6, 12},
    {".CYB", Store::Float, AERO(CYB), 1, 1},
    {".CYdr", Store::Float, AERO(CYdr), 1, 1},
    {".CZ", Store::Rows, AERO(CZ), 5, 12},
    {".CzFlap", Store::Rows, AERO(CzFlap), 6, 12},
    {".CM", Store::Rows, AERO(CM), 5, 12},
    {".CLB", Store::Rows, AERO(CLB), 7, 12},
    {".CLda", Store::Rows, AERO(CLda), 7, 12},
    {".CLrdr", Store::Rows, AERO(CLrdr), 7, 12},
    {".CNB", Store::Rows, AERO(CNB), 7, 12},
    {".CNda", Store::Rows, AERO(CNda), 7, 12},
    {".CNrdr", Store::Rows, AERO(CNrdr), 7, 12},
    {".VStabCL", Store::Float, AERO(VStabCL), 1, 1},
    {".VStabCN", Store::Float, AERO(VStabCN), 1, 1},
    {".CXq", Store::Row, AERO(CXq), 1, 12},
    {".CYR", Store::MiddleRow, AERO(CYR), 7, 12},
    {".CYP", Store::MiddleRow, AERO(CYP), 7, 12},
    {".Czq", Store::Row, AERO(Czq), 1, 12},
    {".CLR", Store::MiddleRow, AERO(CLR), 7, 12},
    {".CLP", Store::FilledRow, AERO(CLP), 1, 1},
    {".CMq", Store::FilledRow, AERO(CMq), 1, 1},
    {".CNR", Store::MiddleRow, AERO(CNR), 7, 12},
    {".CNP", Store::MiddleRow, AERO(CNP), 7, 12},
    {".Cdamp", Store::Block, AERO(Cdamp), 1, 9},
    {".Ixx", Store::Float, AERO(Ixx), 1, 1},
    {".Iyy", Store::Float, AERO(Iyy), 1, 1},
    {".Izz", Store::Float, AERO(Izz), 1, 1},
    {".Iprop", Store::Float, AERO(Iprop), 1, 1},
    {".ELV", Store::LimitPair, AERO(elevatorLimits), 1, 2},
    {".AIL", Store::LimitPair, AERO(aileronLimits), 1, 2},
    {".RUD", Store::LimitPair, AERO(rudderLimits), 1, 2},
};
#undef AERO

#define VEH(field) offsetof(VehicleMotionData, field)
// Vehicle keys are all single floats, so reading a vehicle file allocates no rows.
const DataKey VehicleKeys[] = {
    {".gasScaleFactor", Store::Float, VEH(gasScaleFactor), 1, 1},
    {".maxTurnRate", Store::Float, VEH(maxTurnRate), 1, 1},
    {".maxAccel", Store::Float, VEH(maxAccel), 1, 1},
    {".turnTightness", Store::Float, VEH(turnTightness), 1, 1},
    {".mass", Store::Float, VEH(mass), 1, 1},
    {".momentOfInertia", Store::Float, VEH(momentOfInertia), 1, 1},
    {".bumpyFactor", Store::Float, VEH(bumpyFactor), 1, 1},
};
#undef VEH

// Tells ReadValues how many tokens to consume after a key. The largest result is 7 * 12 = 84, the
// size of the buffer in ReadDataFile; a bigger table needs that buffer enlarged too.
int ValueCount(const DataKey& k) {
  switch (k.store) {
    case Store::Float:
    case Store::FilledRow:
      return 1;
    case Store::Rows:
    case Store::MiddleRow:
      return k.rows * k.width;
    case Store::Row:
      return 12;
    case Store::Block:
    case Store::LimitPair:
      return k.width;
  }
  return 0;
}

// Reads the key's values from the reader into `values`; 0 when the file
// ends or a value is not a number.
int ReadValues(TextReader* reader, const char* fileName, const DataKey& k, float* values, int count) {
  char token[TokenSize];
  for (int i = 0; i < count; ++i) {
    if (reader->NextToken(token, sizeof token) != 1) {
      ReportEntityData("%s: the file ends inside the values of %s", fileName, k.key);
      return 0;
    }
    // The report counts values from 1, so a bad first value is "value 1".
    if (!ParseFloatToken(token, &values[i])) {
      ReportEntityData("%s: value %d of %s is not a number: \"%s\"", fileName, i + 1, k.key, token);
      return 0;
    }
  }
  return 1;
}

// Stores the values of one key into the block at `base`.
int StoreValues(const DataKey& k, const float* v, unsigned char* base) {
  unsigned char* field = base + k.offset;
  switch (k.store) {
    case Store::Float:
      std::memcpy(field, v, sizeof(float));
      return 1;
    case Store::LimitPair: {
      // Both limits are converted on the way in: a file value of 100 is stored as about 44.84.
      float pair[2] = {v[0] * ControlLimitScale, v[1] * ControlLimitScale};
      std::memcpy(field, pair, sizeof pair);
      return 1;
    }
    case Store::Rows: {
      // The field is an array of row pointers filled in file order. For .engine, with 2 rows of 6,
      // v[0] to v[5] go to the first row and v[6] to v[11] to the second.
      for (int r = 0; r < k.rows; ++r) {
        float* row = NewRow(static_cast<size_t>(k.width));
        if (!row) return 0;
        std::memcpy(row, v + r * k.width, static_cast<size_t>(k.width) * sizeof(float));
        std::memcpy(field + r * sizeof(float*), &row, sizeof row);
      }
      return 1;
    }
    case Store::Row:
    case Store::MiddleRow:
    case Store::Block: {
      size_t n = k.store == Store::Block ? static_cast<size_t>(k.width) : 12;
      // The middle of seven rows of 12 is the row with index 3, which starts at value 3 * 12 = 36.
      // The other 72 values are read only to move the reader past them.
      const float* from = k.store == Store::MiddleRow ? v + 36 : v;
      float* row = NewRow(n);
      if (!row) return 0;
      std::memcpy(row, from, n * sizeof(float));
      std::memcpy(field, &row, sizeof row);
      return 1;
    }
    case Store::FilledRow: {
      float* row = NewRow(12);
      if (!row) return 0;
      // One file value serves all 12 places, so code that indexes the row needs no special case
      // for a constant.
      for (int i = 0; i < 12; ++i) row[i] = v[0];
      std::memcpy(field, &row, sizeof row);
      return 1;
    }
  }
  return 0;
}

// Scans the token stream and hands a recognised key to ReadValues and then StoreValues. A key that
// is absent leaves its field untouched, so the caller must preset fields that need a default. If a
// key occurs twice, the later values replace the earlier ones.
int ReadDataFile(TextReader* reader, const char* fileName, const DataKey* keys, size_t keyCount,
                 unsigned char* block) {
  if (!OpenEntityDataFile(reader, fileName)) {
    ReportEntityData("%s: data file not found", fileName);
    return 0;
  }
  char token[TokenSize];
  float values[84];
  int ok = 1;
  // `ok` is tested first, so nothing more is read after a failure. The normal end is NextToken
  // finding no further token.
  while (ok && reader->NextToken(token, sizeof token) == 1) {
    for (size_t i = 0; i < keyCount; ++i) {
      if (!EntityNameEqual(token, keys[i].key)) continue;
      int count = ValueCount(keys[i]);
      // ReadValues consumes the values here, so they are not compared with the keys. Surplus
      // numbers after a key fall through the search and are ignored.
      ok = ReadValues(reader, fileName, keys[i], values, count) && StoreValues(keys[i], values, block);
      break;
    }
  }
  reader->Close();
  return ok;
}

// Takes the next cell of the current row: 0 (reported) when the file ends
// or the next row begins.
int NextCell(TextReader* reader, const EntityType* type, int column, char* token) {
  // "Type" is the only sign of a new row, so meeting it here means the current row is too short.
  // That token is then used up, and the reader stands on the next row's name.
  if (reader->NextToken(token, TokenSize) == 1 && !EntityNameEqual(token, "Type")) return 1;
  ReportEntityData("VRNEntData.csv: the row of %s ends before column %d", type->name, column);
  return 0;
}

}  // namespace

void SetEntityDataOpener(EntityDataOpener opener) { Opener = opener; }

int OpenEntityDataFile(TextReader* reader, const char* name) {
  // Checked before the choice of opener, so an installed opener is not called with a null reader
  // or an empty name.
  if (!reader || !name || !name[0]) return 0;
  return Opener ? Opener(reader, name) : DefaultOpener(reader, name);
}

void SetEntityDataFolder(const char* folder) { CopyText(DataFolder, sizeof DataFolder, folder ? folder : "data"); }

void SetEntityDataReporter(EntityDataReporter reporter) { Reporter = reporter; }

// Text beyond 511 characters is cut. The reporter receives a pointer to a local buffer, so it must
// copy the text if it wants to keep it after returning.
void ReportEntityData(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (Reporter)
    Reporter(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

int ParseIntToken(const char* token, int32_t* out) {
  if (!token || !token[0]) return 0;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value must be
  // removed first. Where long has 32 bits, an overflowing number is clamped to the limit and only
  // ERANGE reveals it; where long is wider, the range comparison does.
  errno = 0;
  long v = std::strtol(token, &end, 10);
  // `end` must have reached the terminator, so "12x" fails at the 'x'. `*out` is written only on
  // success.
  if (*end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  *out = static_cast<int32_t>(v);
  return 1;
}

int ParseFloatToken(const char* token, float* out) {
  if (!token || !token[0]) return 0;
  char* end = nullptr;
  float v = std::strtof(token, &end);
  // The finite test refuses "inf" and "nan" as well as numbers too large for a float, which strtof
  // returns as infinity.
  if (*end != 0 || !std::isfinite(v)) return 0;
  *out = v;
  return 1;
}

// Must come before FindTypeRow, which expects "Type" and the type name as separate tokens.
void PrepareTypeTable(TextReader* reader) {
  reader->tokenizer.AddDelimiter(',');
  reader->tokenizer.AddDelimiter('=');
}

// Searches forward only, so the reader must stand at the start of the table; the first row with
// the name wins. On success the next token is column 2, where ReadTypeColumns begins.
int FindTypeRow(TextReader* reader, const char* name) {
  char token[TokenSize];
  if (reader->NextToken(token, sizeof token) != 1) return 0;  // the heading
  if (reader->NextToken(token, sizeof token) != 1) return 0;  // first row's name
  while (!EntityNameEqual(token, name)) {
    // Skips the rest of a row that does not match, up to the "Type" of the next one; the token
    // after it is the next name to compare.
    do {
      if (reader->NextToken(token, sizeof token) != 1) return 0;
    } while (!EntityNameEqual(token, "Type"));
    if (reader->NextToken(token, sizeof token) != 1) return 0;
  }
  return 1;
}

// Expects the reader just behind the name cell, as FindTypeRow leaves it. The category selects a
// slot list, and one cell is taken per slot. After a failure the columns already read stay stored
// in the type.
int ReadTypeColumns(TextReader* reader, EntityType* type) {
  char token[TokenSize];
  // What each column of a category holds; an empty slot is skipped.
  enum Slot { Skip, Short, A, Model, Data, EngineCount, EngineKind, BInt, BFloat, C };
  static const Slot Aircraft[] = {Short, A, Model, EngineCount, BInt, EngineKind, Data, C, Skip};
  static const Slot Vehicle[] = {Short, A, Model, Skip, Skip, Skip, Data, C, Skip};
  static const Slot StoreCols[] = {Short, A, Model, Skip, Skip, EngineKind, Skip, EngineCount, Skip};
  static const Slot Shell[] = {Short, Skip, Model, Skip, Skip, Skip, Skip, EngineCount, Skip, BFloat, C};
  // Only the short code and model file are kept, yet columns 2 to 12 must all be present or the
  // row is reported as short.
  static const Slot Plain[] = {Short, Skip, Model, Skip, Skip, Skip, Skip, Skip, Skip, Skip, Skip};
  const Slot* slots = nullptr;
  int count = 0;
  switch (type->category) {
    case CategoryAircraft: slots = Aircraft; count = 9; break;
    case CategoryVehicle: slots = Vehicle; count = 9; break;
    case CategoryStore: slots = StoreCols; count = 9; break;
    case CategoryShell: slots = Shell; count = 11; break;
    case CategoryStructure:
    case CategoryEffect:
    case CategoryMarker: slots = Plain; count = 11; break;
    default: return 1;  // groups read no columns
  }
  for (int i = 0; i < count; ++i) {
    // Slot 0 is column 2, because "Type" and the name come first; with 9 slots the last column is
    // 10.
    int column = i + 2;
    if (!NextCell(reader, type, column, token)) return 0;
    // Whole-number slots only set this pointer, and the shared parse below the switch fills its
    // target. It stays null for text, float and skipped cells.
    int32_t* number = nullptr;
    switch (slots[i]) {
      case Skip: break;
      case Short: {
        // The first 8 characters, zero-padded; no terminator when 8 long.
        size_t n = std::strlen(token);
        if (n > sizeof type->shortCode) n = sizeof type->shortCode;
        std::memset(type->shortCode, 0, sizeof type->shortCode);
        std::memcpy(type->shortCode, token, n);
        break;
      }
      case Model: CopyText(type->modelFile, sizeof type->modelFile, token); break;
      case Data: CopyText(type->dataFile, sizeof type->dataFile, token); break;
      case A: number = &type->valueA; break;
      case EngineCount: number = &type->engineCount; break;
      case EngineKind: number = &type->engineKind; break;
      case BInt: number = &type->valueB; break;
      case C: number = &type->valueC; break;
      case BFloat:
        if (!ParseFloatToken(token, &type->valueBFloat)) {
          ReportEntityData("VRNEntData.csv: column %d of %s is not a number: \"%s\"", column, type->name, token);
          return 0;
        }
        break;
    }
    if (number && !ParseIntToken(token, number)) {
      ReportEntityData("VRNEntData.csv: column %d of %s is not a whole number: \"%s\"", column, type->name, token);
      return 0;
    }
  }
  return 1;
}

int ReadAircraftData(TextReader* reader, const char* fileName, AircraftAeroData* aero) {
  // These three get a default of 0 because a file may leave their keys out. The other fields keep
  // what the block held unless the file sets them.
  aero->VStabCL = 0;
  aero->VStabCN = 0;
  aero->Iprop = 0;
  return ReadDataFile(reader, fileName, AircraftKeys, sizeof AircraftKeys / sizeof AircraftKeys[0],
                      reinterpret_cast<unsigned char*>(aero));
}

int ReadVehicleData(TextReader* reader, const char* fileName, VehicleMotionData* vehicle) {
  return ReadDataFile(reader, fileName, VehicleKeys, sizeof VehicleKeys / sizeof VehicleKeys[0],
                      reinterpret_cast<unsigned char*>(vehicle));
}
