#include "gui/editmode/edit_palette.h"

#include "core/world/entity_types.h"
#include "missions/files/mission_writer.h"

namespace {

const int32_t kAlliedPlanes[] = {0x1000, 0x1001, 0x1002, 0x100C, 0x1006, 0x100A, 0x100B};
const int32_t kAxisPlanes[] = {0x1003, 0x1005, 0x1004, 0x1007, 0x1008, 0x1009};
const int32_t kAlliedMilitary[] = {0x2040, 0x203A, 0x2045, 0x203B};
const int32_t kAlliedIndustrial[] = {0x2022, 0x2023, 0x2031};
const int32_t kAlliedRail[] = {0x2041, 0x2042, 0x2046};
const int32_t kAlliedUrban[] = {0x2007, 0x2017, 0x2028};
const int32_t kAlliedRural[] = {0x200E, 0x2026, 0x2030};
const int32_t kAxisMilitary[] = {0x2006, 0x200D, 0x2036, 0x2039};
const int32_t kAxisIndustrial[] = {0x2013, 0x2024, 0x2038};
const int32_t kAxisRail[] = {0x203F, 0x2043, 0x2047};
const int32_t kAxisUrban[] = {0x2012, 0x2018, 0x2032};
const int32_t kAxisRural[] = {0x200F, 0x2027, 0x2035};
const int32_t kAlliedArmor[] = {0x3006, 0x3007, 0x3008, 0x300E};
const int32_t kAxisArmor[] = {0x3000, 0x3002, 0x3004, 0x3010, 0x301A};
const int32_t kAlliedArtillery[] = {0x3011, 0x3012, 0x3017};
const int32_t kAxisArtillery[] = {0x3013, 0x3014, 0x3016, 0x3021};
const int32_t kAlliedFlak[] = {0x3009, 0x300B};
const int32_t kAxisFlak[] = {0x301F, 0x3005, 0x3020, 0x3024};
const int32_t kAlliedOther[] = {0x3001, 0x300A, 0x300C, 0x301C, 0x3018, 0x3025};
const int32_t kAxisOther[] = {0x300D, 0x3015, 0x3019, 0x301B, 0x3022, 0x3023};

#define GROUP(var, name, id, side, codes) \
  const EditPaletteGroup var{name, id, side, codes, int32_t(sizeof codes / sizeof codes[0])}
GROUP(gAlliedFlight, "allied", 8464, 1, kAlliedPlanes);
GROUP(gAxisFlight, "axis", 8480, 2, kAxisPlanes);
GROUP(gAlliedMilitary, "allied military", 8490, 1, kAlliedMilitary);
GROUP(gAlliedIndustrial, "allied industrial", 8481, 1, kAlliedIndustrial);
GROUP(gAlliedRail, "allied rail", 8482, 1, kAlliedRail);
GROUP(gAlliedUrban, "allied urban", 8483, 1, kAlliedUrban);
GROUP(gAlliedRural, "allied rural", 8484, 1, kAlliedRural);
GROUP(gAxisMilitary, "axis military", 8485, 2, kAxisMilitary);
GROUP(gAxisIndustrial, "axis industrial", 8486, 2, kAxisIndustrial);
GROUP(gAxisRail, "axis rail", 8487, 2, kAxisRail);
GROUP(gAxisUrban, "axis urban", 8488, 2, kAxisUrban);
GROUP(gAxisRural, "axis rural", 8489, 2, kAxisRural);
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

const EditPaletteCategory EditPaletteCategories[EditPaletteCategoryCount] = {
    {"Flight", 8449, kFlights, 2},    {"Structures", 8454, kStructures, 10},    {"Armor", 8452, kArmor, 2},
    {"Artillery", 8608, kArtillery, 2}, {"Flak", 8453, kFlak, 2}, {"Other Vehicles", 8451, kOther, 2}};

int32_t EditPaletteSideOf(int32_t id) {
  for (const EditPaletteCategory& c : EditPaletteCategories) {
    if (c.id == 8449) continue;  // flights are made by their own command
    for (int g = 0; g < c.groupCount; ++g)
      if (c.groups[g]->id == id) return c.groups[g]->side;
  }
  return 0;
}

const char* EditPaletteItemName(int32_t code) {
  for (int i = 0; i < EntityCatalogRowCount && EntityTypeCatalog[i].name[0]; ++i)
    if (EntityTypeCatalog[i].subtype == code)
      return EntityTypeCatalog[i].displayName[0] ? EntityTypeCatalog[i].displayName : EntityTypeCatalog[i].name;
  const char* name = TypeNameForCode(code);
  return name ? name : "?";
}

int IsAircraftType(int32_t code) { return code >= 0x1000 && code <= 0x100F; }
