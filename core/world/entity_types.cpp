// Catalog look-ups and the loaded-type list.
#include "core/world/entity_types.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"

namespace {

// Resolves type names, codes and display names against the static catalog and turns a name into an
// EntityType record, built on first request and served from a linked list afterwards. Look-ups by
// code or display name find their catalog row first and pass its name to GetEntityType, which does
// the loading. Two pieces of session state steer that call: the list of loaded records, searched
// first, and the names that failed, searched second. ResetEntityTypes clears both when a session's
// pool goes, because the records live in that pool.
EntityType* TypeList = nullptr;
TypeLoadedPoster TypeLoaded = nullptr;
// Names already found to have no usable row: answered at once next time.
std::vector<std::array<char, 32>> MissingTypes;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Catalog rows in order, stopping at the terminator or the search limit.
template <typename Match>
const EntityCatalogRow* FindRow(Match match) {
  // The limit of 203 is larger than the array, so the second test is what bounds the index: i gets
  // no further than 195, the terminator row.
  for (int i = 0; i < EntityCatalogSearchLimit && i <= EntityCatalogRowCount; ++i) {
    const EntityCatalogRow& row = EntityTypeCatalog[i];
    if (row.name[0] == 0 && row.category == 0) return nullptr;
    if (match(row)) return &row;
  }
  return nullptr;
}

int IsMissing(const char* name) {
  for (const auto& n : MissingTypes)
    if (EntityNameEqual(n.data(), name)) return 1;
  return 0;
}

void RememberMissing(const char* name) {
  std::array<char, 32> n{};
  std::strncpy(n.data(), name, n.size() - 1);
  MissingTypes.push_back(n);
}

}  // namespace

int EntityNameEqual(const char* a, const char* b) {
  if (!a || !b) return 0;
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return 0;
  // At least one name has ended here, so equality means both have: "BF109" against "BF109G"
  // compares 0 with 'G' and gives 0.
  return *a == *b;
}

size_t EntityTypeRecordSize(int32_t category) {
  switch (category) {
    case CategoryStructure:
    case CategoryEffect:
    case CategoryMarker:
      return offsetof(EntityType, valueC);
    case CategoryGroup:
      return offsetof(EntityType, engineCount);
    case CategoryShell:
      return offsetof(EntityType, engineKind);
    case CategoryStore:
      return offsetof(EntityType, aero);
    case CategoryAircraft:
      // aero and vehicle start at the same offset in the union, so aircraft and vehicle records
      // differ in size by their data block alone.
      return offsetof(EntityType, aero) + sizeof(AircraftAeroData);
    case CategoryVehicle:
      return offsetof(EntityType, vehicle) + sizeof(VehicleMotionData);
    default:
      // Zero means no record can be built; GetEntityType treats it like a name without a catalog
      // row.
      return 0;
  }
}

int LookupTypeCode(const char* name, int32_t* category, int32_t* subtype) {
  if (!name) return 0;
  const EntityCatalogRow* row = FindRow([&](const EntityCatalogRow& r) { return EntityNameEqual(r.name, name); });
  if (!row) return 0;
  if (category) *category = row->category;
  if (subtype) *subtype = row->subtype;
  return 1;
}

EntityType* GetEntityType(const char* requested) {
  if (!requested) return nullptr;
  // Work on a copy: callers pass literals and names of their own records.
  char name[32];
  std::strncpy(name, requested, sizeof name - 1);
  name[sizeof name - 1] = 0;
  // The alias is applied before the list search, so both names share one record. The two strings
  // are equally long, so the copy fits.
  if (EntityNameEqual(name, "ME109")) std::strcpy(name, "BF109");

  // The search leaves last on the tail, where the new record is appended to keep the list oldest
  // first.
  EntityType* last = nullptr;
  for (EntityType* t = TypeList; t; t = t->next) {
    if (EntityNameEqual(t->name, name)) return t;
    last = t;
  }
  if (IsMissing(name)) return nullptr;

  int32_t category = 0, subtype = 0;
  if (!LookupTypeCode(name, &category, &subtype) || EntityTypeRecordSize(category) == 0) {
    ReportEntityData("Entity type %s is not in the catalog", name);
    RememberMissing(name);
    return nullptr;
  }

  TextReader table;
  if (!OpenEntityDataFile(&table, "VRNEntData.csv")) {
    // Not remembered: the table may be mounted later in the session.
    ReportEntityData("VRNEntData.csv not found (type %s)", name);
    return nullptr;
  }
  PrepareTypeTable(&table);
  if (!FindTypeRow(&table, name)) {
    ReportEntityData("VRNEntData.csv has no row for type %s", name);
    RememberMissing(name);
    return nullptr;
  }

  // Zeroed memory gives the record a null next, which the append below relies on to end the list.
  auto* type = static_cast<EntityType*>(AllocBlock(Pools::SimNoFree, EntityTypeRecordSize(category), POOL_ZERO_INIT));
  if (!type) return nullptr;
  type->category = category;
  type->subtype = subtype;
  std::memcpy(type->name, name, sizeof name);
  int ok = ReadTypeColumns(&table, type);
  table.Close();
  if (ok && category == CategoryAircraft) {
    TextReader data;
    ok = ReadAircraftData(&data, type->dataFile, &type->aero);
  } else if (ok && category == CategoryVehicle) {
    TextReader data;
    ok = ReadVehicleData(&data, type->dataFile, &type->vehicle);
  }
  if (!ok) {
    // The record stays in SimNoFree until the session ends; the name is
    // answered as missing from now on.
    RememberMissing(name);
    return nullptr;
  }
  // The poster must not load types itself: last was fixed by the search above, and a record
  // appended meanwhile would be cut off the list.
  if (TypeLoaded) TypeLoaded(category, subtype, name);
  if (last)
    last->next = type;
  else
    TypeList = type;
  return type;
}

EntityType* GetTypeByCode(int32_t category, int32_t subtype) {
  const EntityCatalogRow* row =
      FindRow([&](const EntityCatalogRow& r) { return r.category == category && r.subtype == subtype; });
  return row ? GetEntityType(row->name) : nullptr;
}

const char* GetEntityDisplayName(const SimEntity* entity) {
  if (!entity || !entity->type) return nullptr;
  const EntityType* t = entity->type;
  const EntityCatalogRow* row =
      FindRow([&](const EntityCatalogRow& r) { return r.category == t->category && r.subtype == t->subtype; });
  return row ? row->displayName : nullptr;
}

EntityType* GetTypeByDisplayName(const char* text) {
  if (!text) return nullptr;
  const EntityCatalogRow* row = FindRow([&](const EntityCatalogRow& r) { return EntityNameEqual(r.displayName, text); });
  return row ? GetEntityType(row->name) : nullptr;
}

int IsFighterType(const SimEntity* entity) {
  if (!entity || !entity->type) return 0;
  int32_t s = entity->type->subtype;
  return (s >= 0x1000 && s <= 0x1005) || s == 0x100C;
}

void GetTypeExtents(int32_t subtype, float extents[3]) {
  const EntityCatalogRow* row = FindRow([&](const EntityCatalogRow& r) { return r.subtype == subtype; });
  // Without a matching row the caller's array keeps its contents, so callers should fill in
  // defaults first.
  if (row && extents) std::memcpy(extents, row->extents, sizeof row->extents);
}

void ResetEntityTypes() {
  // Nothing is freed here, and the installed poster stays in place.
  TypeList = nullptr;
  MissingTypes.clear();
}

EntityType* FirstLoadedEntityType() { return TypeList; }

void SetTypeLoadedPoster(TypeLoadedPoster poster) { TypeLoaded = poster; }
