// The object palette of the edit mode's Create menu: per category an Allied
// and an Axis group (structures in five groups per side), each with the
// type codes it offers. Menu commands carry the group id as the menu and
// the type code as the item.
#pragma once
#include <cstdint>

struct EditPaletteGroup {
  const char* name;
  int32_t id;
  int32_t side;  // 1 Allied, 2 Axis
  const int32_t* codes;
  int32_t count;
};

struct EditPaletteCategory {
  const char* name;
  int32_t id;
  const EditPaletteGroup* const* groups;
  int32_t groupCount;
};

enum : int32_t { EditPaletteAlliedFlights = 8464, EditPaletteAxisFlights = 8480 };
constexpr int EditPaletteCategoryCount = 6;
constexpr int EditPaletteGroupCount = 22;
extern const EditPaletteCategory EditPaletteCategories[EditPaletteCategoryCount];

// The side a palette group gives its objects (1, 2), 0 for no group of the
// palette (the flight groups count).
int32_t EditPaletteSideOf(int32_t groupId);
// The catalog's display name of a type code (its code name without one).
const char* EditPaletteItemName(int32_t code);
// 1 for the aircraft type codes 0x1000..0x100F.
int IsAircraftType(int32_t code);
