/*
 * Checks how ClassifyPartName turns a model part name into a number. A name listed in the table
 * gets the id of its row, and other names are tried against substring rules in a fixed order, with
 * 0 when none fits.
 */
#include "core/resources/model_part_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelPartNames, TableRowsWinOverSubstringRules) {
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"aileronl", 1},                        // letter case ignored in the table
      {"AILERONRGT", 2},
      {"FuseAftFlmFnt", 0x20000 + 72},        // not just the "Flm" class
      {"GearMainTirePntLft", 0x400000 + 119},
      {"HpvtRgt", 0x40000 + 158},
      {" HpvtRgt ", 0x40000 + 158},
      {"WingLightLft", 0x100000 + 406},
      {"Stick_Grp", 468},                     // a plain part despite "Grp"
      {"o86", 485},
      {"mark_GE10_Rgt_Grp", 0x10000000 + 281},
      {"Rgtmark_US10_Rgt_Grp", 0x10000000 + 361},
      {"Prop3dLft_Grp", 0x10000 + 187},
      {"WingRootRgyGunExst03", 0x200000 + 402},
  };
  // A table hit is more exact than a rule: FuseAftFlmFnt gives 0x20000 + 72, while the unlisted
  // WingFlmX in the next test gives just 0x20000.
  for (const Case& c : cases) EXPECT_EQ(ClassifyPartName(c.name), c.id) << c.name;
  // Pins the number of rows, so one added or lost by accident shows up here.
  EXPECT_EQ(PartNameTableSize(), 645);
}

TEST(ModelPartNames, UnlistedNamesFollowTheFirstMatchingRule) {
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {
      {"Xo88Y", 483},
      {"LeftGrpX", 0x10000},
      {"GrpExstFlm", 0x10000},      // "Grp" comes before "Exst" and "Flm"
      {"WingFlmX", 0x20000},
      {"SmokeEffect2", 0x100000},
      {"TankNspShore", 0x4000000},
      {"BeachShr", 0x4000000},
      {"ShoreLine", 0x4000000},
      {"RunwayNlt", 0x8000000},
      {"WingDam01", 0x2000000},
      {"TailExst9", 0x200000},
      {"CoolantTank", 0x800000},
      {"HydraulicLine", 0x1000000},
      {"leftgrpx", 0},              // the rules count letter case
      {"Nothing", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPartName(c.name), c.id) << c.name;
  // A null name is accepted and gives 0, the same as an empty one.
  EXPECT_EQ(ClassifyPartName(nullptr), 0);
}

}  // namespace
