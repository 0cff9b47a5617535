// Entity types made in the test itself, with only the category and subtype
// a test needs (no catalogue, no data files).
#pragma once

#include <cstdint>

#include "core/world/entity_types.h"

inline EntityType TypeOf(int32_t category, int32_t subtype) {
  EntityType t{};
  t.category = category;
  t.subtype = subtype;
  return t;
}
