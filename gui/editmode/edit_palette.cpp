/*
 * Holds the Create menu's contents as constant tables and answers lookups over them. Lists of type
 * codes are wrapped into groups that add an id and a side, and the groups are gathered by pointer
 * into the categories, the one table visible outside. Nothing here changes at run time, so
 * pointers into the tables stay valid. Group ids must stay unique, because the search from id to
 * side stops at the first match.
 */
#include "gui/editmode/edit_palette.h"

#include "core/world/entity_types.h"
#include "missions/files/mission_writer.h"

namespace {

// The mission editor's palette, item for item in its menus' order: the
// designer finds the same objects in flight as on the editor's map.
const int32_t kAlliedPlanes[] = {0x1000, 0x1002, 0x1001, 0x100B, 0x100A, 0x1006, 0x100C, 0x100E};
const int32_t kAxisPlanes[] = {0x1003, 0x1004, 0x1005, 0x1008, 0x1009, 0x1007, 0x100F};
// The structure lists serve both sides: an entry added here shows up in the Allied and the Axis
// group alike.
const int32_t kMilitary[] = {0x203B, 0x2034, 0x2006, 0x2050, 0x2055, 0x2040, 0x201C, 0x2039, 0x2033,
                             0x2045, 0x200D, 0x203A, 0x2036, 0x2053, 0x2037, 0x2052, 0x204F, 0x2054};
const int32_t kIndustrial[] = {0x2013, 0x2014, 0x2015, 0x2016, 0x201D, 0x201E, 0x201F, 0x2020,
                               0x2021, 0x2022, 0x2023, 0x2024, 0x2038, 0x2056, 0x2057, 0x2031};
const int32_t kRail[] = {0x2041, 0x203F, 0x203C, 0x204A, 0x204B, 0x2042, 0x2043, 0x2044,
                         0x2046, 0x2047, 0x2048, 0x2049, 0x204E, 0x204C, 0x204D, 0x2051};
const int32_t kUrban[] = {0x2008, 0x2009, 0x200A, 0x200B, 0x200C, 0x2010, 0x2017, 0x2018,
                          0x2019, 0x201A, 0x201B, 0x2007, 0x2012, 0x203D, 0x203E};
const int32_t kRural[] = {0x200E, 0x200F, 0x2005, 0x2032, 0x2025, 0x2011, 0x2026,
                          0x2027, 0x2028, 0x2029, 0x202A, 0x202B, 0x2035, 0x2030};
const int32_t kAlliedArmor[] = {0x300C, 0x3006, 0x3008, 0x300E};
const int32_t kAxisArmor[] = {0x301A, 0x3002, 0x3004, 0x3000, 0x3010, 0x300D};
const int32_t kAlliedArtillery[] = {0x3011, 0x3012, 0x3017};
const int32_t kAxisArtillery[] = {0x3013, 0x3016, 0x3014, 0x3021};
const int32_t kAlliedFlak[] = {0x300B, 0x3009};
const int32_t kAxisFlak[] = {0x3020, 0x301F, 0x3024};
const int32_t kAlliedOther[] = {0x300A, 0x3018, 0x301C, 0x3001, 0x3025};
// 0x3025 is in the Allied list too, so a code alone does not settle the side; the group does.
const int32_t kAxisOther[] = {0x3022, 0x3015, 0x301B, 0x3019, 0x3023, 0x3025};

// The count comes from sizeof, so codes must be a real array, not a pointer: kAlliedFlak holds two
// 4-byte codes, 8 / 4 = 2.
#define GROUP(var, name, id, side, codes) \
  const EditPaletteGroup var{name, id, side, codes, int32_t(sizeof codes / sizeof codes[0])}
GROUP(gAlliedFlight, "allied", 8464, 1, kAlliedPlanes);
GROUP(gAxisFlight, "axis", 8480, 2, kAxisPlanes);
GROUP(gAlliedMilitary, "allied military", 8490, 1, kMilitary);
GROUP(gAlliedIndustrial, "allied industrial", 8481, 1, kIndustrial);
GROUP(gAlliedRail, "allied rail", 8482, 1, kRail);
GROUP(gAlliedUrban, "allied urban", 8483, 1, kUrban);
GROUP(gAlliedRural, "allied rural", 8484, 1, kRural);
GROUP(gAxisMilitary, "axis military", 8485, 2, kMilitary);
GROUP(gAxisIndustrial, "axis industrial", 8486, 2, kIndustrial);
GROUP(gAxisRail, "axis rail", 8487, 2, kRail);
GROUP(gAxisUrban, "axis urban", 8488, 2, kUrban);
GROUP(gAxisRural, "axis rural", 8489, 2, kRural);
GROUP(gAlliedArmor, "allied", 8576, 1, kAlliedArmor);
GROUP(gAxisArmor, "axis", 8560, 2, kAxisArmor);
GROUP(gAlliedArtillery, "allied", 8640, 1, kAlliedArtillery);
GROUP(gAxisArtillery, "axis", 8624, 2, kAxisArtillery);
GROUP(gAlliedFlak, "allied", 8465, 1, kAlliedFlak);
GROUP(gAxisFlak, "axis", 8466, 2, kAxisFlak);
GROUP(gAlliedOther, "allied", 8544, 1, kAlliedOther);
GROUP(gAxisOther, "axis", 8528, 2, kAxisOther);
#undef GROUP

const EditPaletteGroup* const kFlights[] = {&gAlliedFlight, &gAxisFlight};
const EditPaletteGroup* const kStructures[] = {&gAlliedMilitary, &gAlliedIndustrial, &gAlliedRail, &gAlliedUrban,
                                               &gAlliedRural,    &gAxisMilitary,     &gAxisIndustrial, &gAxisRail,
                                               &gAxisUrban,      &gAxisRural};
const EditPaletteGroup* const kArmor[] = {&gAlliedArmor, &gAxisArmor};
const EditPaletteGroup* const kArtillery[] = {&gAlliedArtillery, &gAxisArtillery};
const EditPaletteGroup* const kFlak[] = {&gAlliedFlak, &gAxisFlak};
const EditPaletteGroup* const kOther[] = {&gAlliedOther, &gAxisOther};

}  // namespace

// The last number of each row is the length of its pointer array, kept by hand: a group added to
// kStructures stays unseen by loops over groupCount until the 10 is raised.
const EditPaletteCategory EditPaletteCategories[EditPaletteCategoryCount] = {
    {"Flight", 8449, kFlights, 2},    {"Structures", 8454, kStructures, 10},    {"Armor", 8452, kArmor, 2},
    {"Artillery", 8608, kArtillery, 2}, {"Flak", 8453, kFlak, 2}, {"Other Vehicles", 8451, kOther, 2}};

// Searches the groups of every category but the flights: 8465 is found under Flak and gives 1,
// while the flight group 8464 gives 0, just like an unknown id.
int32_t EditPaletteSideOf(int32_t id) {
  for (const EditPaletteCategory& c : EditPaletteCategories) {
    if (c.id == 8449) continue;  // flights are made by their own command
    for (int g = 0; g < c.groupCount; ++g)
      if (c.groups[g]->id == id) return c.groups[g]->side;
  }
  return 0;
}

// The first catalog row with this subtype wins, and a row with an empty name ends the scan. The
// last fallback is "?", so callers get a printable string, which they must not free.
const char* EditPaletteItemName(int32_t code) {
  for (int i = 0; i < EntityCatalogRowCount && EntityTypeCatalog[i].name[0]; ++i)
    if (EntityTypeCatalog[i].subtype == code)
      return EntityTypeCatalog[i].displayName[0] ? EntityTypeCatalog[i].displayName : EntityTypeCatalog[i].name;
  const char* name = TypeNameForCode(code);
  return name ? name : "?";
}

// A pure range test with both ends included: 0x100D passes although no palette list offers it.
int IsAircraftType(int32_t code) { return code >= 0x1000 && code <= 0x100F; }
