// Model node names to part ids.
#pragma once

#include <cstdint>

// Class bits of a part id; the low bits are the part's index.
enum ModelPartClass : int32_t {
  PART_CLASS_GROUP = 0x10000,         // "Grp"
  PART_CLASS_FLAME = 0x20000,         // "Flm"
  PART_CLASS_HARDPOINT = 0x40000,     // "Hpvt"
  PART_CLASS_LIGHT = 0x100000,        // lights and "Effect"
  PART_CLASS_EXHAUST = 0x200000,      // "Exst"
  PART_CLASS_TYRE = 0x400000,         // tyre contact points
  PART_CLASS_COOLANT = 0x800000,      // "Coolant"
  PART_CLASS_HYDRAULIC = 0x1000000,   // "Hydraulic"
  PART_CLASS_DAMAGE = 0x2000000,      // "Dam"
  PART_CLASS_NO_SPLASH = 0x4000000,   // "Nsp", "Shr", "Shore"
  PART_CLASS_NLT = 0x8000000,         // "Nlt"
  PART_CLASS_MARKING = 0x10000000,    // markings
};

// Ids the model loader also gives: a root node, and the three special nodes.
constexpr int32_t PART_ID_ROOT = 196;
constexpr int32_t PART_ID_O88 = 483;
constexpr int32_t PART_ID_O86 = 485;

// The part id of a node name: a table row found without regard to letter
// case, else the first substring rule that applies (letter case counts),
// else 0.
int32_t ClassifyPartName(const char* name);

// Rows of the table (for checks of its contents).
int PartNameTableSize();
