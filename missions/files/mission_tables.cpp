/*
 * Translates between the names written in mission files and the numbers the program keeps. Plain
 * name tables use the row as the value and are searched by FindNameRow, while name-value tables
 * carry the number beside the name and go through FindNameValue. Flight, squadron and division
 * lookups share FindSideRow, which tries the Allied table before the Axis one and so also yields
 * the side. The tables are constant, so the lookups keep no state and may be called in any order.
 */
#include "missions/files/mission_tables.h"

#include <cstring>

#include "core/base/strings.h"
#include "missions/files/mission_records.h"

// The position of a name is its value, so the order is fixed: "Runway" is type 3. Inserting a name
// in the middle would renumber those after it.
const char* const WaypointTypeNames[6] = {"Location", "Flight", "Division", "Runway", "Vehicle", "Structure"};
const char* const WaypointActionNames[10] = {"Transit", "CAP",      "Escort",       "Land", "Strike",
                                             "Armed Recon", "Continue", "Halfspeed", "Quarterspeed", "Stop"};
const char* const TargetClassNames[9] = {"None",    "Allied Armor", "Allied AA",      "Allied Artillery", "Allied Misc",
                                         "Axis Armor", "Axis AA",   "Axis Artillery", "Axis Misc"};
// The number stands beside the name here, so FindNameValue returns 75 for "ACE" although it is row
// 0.
const MissionNameValue SkillTable[4] = {{"ACE", 75}, {"Veteran", 50}, {"Experienced", 25}, {"Rookie", 0}};
const MissionNameValue SpreadTable[2] = {{"V Formation", 1}, {"Box Formation", 2}};

const char* const AlliedSquadronNames[SquadronNameCount] = {"Ambrose",  "Baddog",   "Darkfold", "Highway", "Mascot",
                                                            "Newcross", "Quadrant", "Reflex",   "Steeple", "Yorkshire"};
// Axis squadrons are numbered from 1 but rows from 0, so the name "7" is found at row 6.
const char* const AxisSquadronNames[SquadronNameCount] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const char* const AlliedFlightNames[FlightNameCount] = {"White", "Red", "Yellow", "Blue"};
const char* const AxisFlightNames[FlightNameCount] = {"First", "Second", "Third", "Fourth"};

// The 33 names are followed by two filler entries to reach DivisionTableSize. A filler must be
// exactly one blank, because FindNameRow recognises it by that text and passes each entry to
// strcmp, which cannot take null.
const char* const AlliedDivisionNames[DivisionTableSize] = {
    "6th Abn Div (B)", "17th Abn Div",  "82nd Abn Div",      "101st Abn Div",     "29th Armd Bde (B)",
    "33rd Armd Bde (B)", "Grds Armd Div (B)", "2nd Armd Div", "3rd Armd Div",     "4th Armd Div",
    "6th Armd Div",    "7th Armd Div",  "9th Armd Div",      "10th Armd Div",     "11th Armd Div",
    "1st Inf Div",     "2nd Inf Div",   "5th Inf Div",       "9th Inf Div",       "26th Inf Div",
    "28th Inf Div",    "30th Inf Div",  "35th Inf Div",      "43rd Inf Div (B)",  "51st Inf Div (B)",
    "53rd Inf Div (B)", "75th Inf Div", "78th Inf Div",      "83rd Inf Div",      "84th Inf Div",
    "87th Inf Div",    "99th Inf Div",  "106th Inf Div",     " ",                 " "};
// Here 28 names are followed by seven fillers. Both division tables have the same length because
// FindSideRow searches them with a single count.
const char* const AxisDivisionNames[DivisionTableSize] = {
    "3rd FJD",   "5th FJD",   "FB PzB",     "FG PzB",     "150th PzB",  "3rd PGD",   "15th PGD",
    "Lehr PzD",  "2nd PzD",   "9th PzD",    "116th PzD",  "1st SS PzD", "2nd SS PzD", "9th SS PzD",
    "12th SS PzD", "9th VGD", "12th VGD",   "18th VGD",   "26th VGD",   "62nd VGD",  "79th VGD",
    "167th VGD", "272nd VGD", "277th VGD",  "326th VGD",  "340th VGD",  "352nd VGD", "560th VGD",
    " ",         " ",         " ",          " ",          " ",          " ",         " "};

// Numbers are stored in the rows and do not follow the row position: AR234_BOMBER is 41 and stands
// before AR234_EMPTY, 40. The numbers 46, 49, 52, 55 and 58 have no row. Searches stop at the
// empty keyword, so the closing row must stay last, and LoadOutRowCount must grow with the table.
const LoadOutRow LoadOutTable[LoadOutRowCount + 1] = {
    {0x1003, "ME109_FIGHTER", 0, "Clean"},
    {0x1003, "ME109_AUX_FUEL", 1, "Fuel"},
    {0x1003, "ME109_HEAVY", 2, "Gun Pods"},
    {0x1003, "ME109_HEAVY_AUX_FUEL", 3, "Fuel, Gun Pods"},
    {0x1003, "ME109_BOMBER_500KG", 4, "500 kg"},
    {0x1003, "ME109_BOMBER_250KG", 5, "250 kg"},
    {0x1005, "FW190_FIGHTER", 6, "Clean"},
    {0x1005, "FW190_AUX_FUEL", 7, "Fuel"},
    {0x1005, "FW190_BOMBER_DESTROYER", 8, "Gun Pods"},
    {0x1005, "FW190_BOMBER_DESTROYER_AUX_FUEL", 9, "Fuel, Gun Pods"},
    {0x1005, "FW190_BOMBER_500KG", 10, "500 kg"},
    {0x1005, "FW190_BOMBER_250KG", 11, "250 kg"},
    {0x1004, "ME262_FIGHTER", 12, "Clean"},
    {0x1004, "ME262_BOMBER_DESTROYER", 13, "R4M"},
    {0x1004, "ME262_BOMBER_250KG", 14, "250 kg"},
    {0x1001, "P38_FIGHTER", 15, "Clean"},
    {0x1001, "P38_AUX_FUEL", 16, "Fuel"},
    {0x1001, "P38_BOMBER_ROCKETS", 17, "HVAR"},
    {0x1001, "P38_BOMBER_ROCKETS_AUX_FUEL", 18, "Fuel, HVAR"},
    {0x1001, "P38_BOMBER_500LB", 19, "500 lb"},
    {0x1001, "P38_BOMBER_ROCKETS_500LB", 20, "500 lb, HVAR"},
    {0x1001, "P38_BOMBER_1000LB", 21, "1000 lb"},
    {0x1002, "P47_FIGHTER", 22, "Clean"},
    {0x1002, "P47_AUX_FUEL", 23, "Fuel"},
    {0x1002, "P47_BOMBER_ROCKETS", 24, "HVAR"},
    {0x1002, "P47_BOMBER_ROCKETS_AUX_FUEL", 25, "Fuel, HVAR"},
    {0x1002, "P47_BOMBER_500LB", 26, "500 lb"},
    {0x1002, "P47_BOMBER_500LB_ROCKETS", 27, "500 lb, HVAR "},
    {0x1002, "P47_BOMBER_1000LB", 28, "1000 lb"},
    {0x1000, "P51_FIGHTER", 29, "Clean"},
    {0x1000, "P51_AUX_FUEL", 30, "Fuel"},
    {0x1000, "P51_BOMBER_ROCKETS", 31, "HVAR"},
    {0x1000, "P51_BOMBER_ROCKETS_AUX_FUEL", 32, "Fuel, HVAR"},
    {0x1000, "P51_BOMBER_500LB", 33, "500 lb"},
    {0x1000, "P51_BOMBER_500LB_ROCKETS", 34, "500 lb, HVAR "},
    {0x100c, "SPIT_FIGHTER", 35, "Clean"},
    {0x100c, "SPIT_AUX_FUEL", 36, "Fuel"},
    {0x100c, "SPIT_BOMBER_250LB", 37, "250lb"},
    {0x100c, "SPIT_BOMBER_250LB_AUX_FUEL", 38, "250 lb, Fuel"},
    {0x100c, "SPIT_BOMBER_250LB_500LB", 39, "250 lb, 500 lb"},
    {0x1007, "AR234_BOMBER", 41, "Bombs"},
    {0x1007, "AR234_EMPTY", 40, "Empty"},
    {0x100e, "C47_EMPTY", 42, "Empty"},
    {0x100f, "V1_EMPTY", 43, "Empty"},
    {0x1009, "JU88_BOMBER", 45, "Bombs"},
    {0x1009, "JU88_EMPTY", 44, "Empty"},
    {0x1008, "HE111_BOMBER", 48, "Bombs"},
    {0x1008, "HE111_EMPTY", 47, "Empty"},
    {0x100a, "B17_BOMBER", 51, "Bombs"},
    {0x100a, "B17_EMPTY", 50, "Empty"},
    {0x1006, "B24_BOMBER", 54, "Bombs"},
    {0x1006, "B24_EMPTY", 53, "Empty"},
    {0x100b, "B26_BOMBER", 57, "Bombs"},
    {0x100b, "B26_EMPTY", 56, "Empty"},
    {-1, "TANK", 59, "Tank"},
    {-1, "NONE", -1, "None"},
    {0, "", 0, ""},
};

// The keyword must fit the aircraft: P51_FIGHTER gives 29 for subtype 0x1000 but -1 for 0x1002. An
// unknown keyword gives the same -1 as "NONE", so a caller cannot tell the two apart from the
// result.
int32_t LoadOutByKeyword(const char* keyword, int32_t subtype) {
  // These two are tested before the table because their rows carry subtype -1, which the exact
  // subtype comparison below would not match for a real aircraft.
  if (EqualNoCase(keyword, "TANK")) return LoadOutTank;
  if (EqualNoCase(keyword, "NONE")) return LoadOutNone;
  for (const LoadOutRow* row = LoadOutTable; row->keyword[0]; ++row)
    if (row->subtype == subtype && EqualNoCase(row->keyword, keyword)) return row->number;
  return LoadOutNone;
}

// The loop runs to the closing row without stopping, so a later row would win if two shared a
// number. Number 46 gives null, which the caller has to expect; -1 gives "NONE".
const char* LoadOutKeyword(int32_t number) {
  const char* found = nullptr;
  for (const LoadOutRow* row = LoadOutTable; row->keyword[0]; ++row)
    if (row->number == number) found = row->keyword;
  return found;
}

// Filler rows are skipped before the comparison, so searching for a single blank gives -1 and not
// row 33 of the Allied divisions.
int FindNameRow(const char* const* table, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(table[i], " ") != 0 && EqualNoCase(table[i], name)) return i;  // blank rows match nothing
  return -1;
}

// The first match wins. The fallback should lie outside the table's values when the caller must
// tell an unknown name from a known one, as -1 does for nations and flight actions.
int32_t FindNameValue(const MissionNameValue* table, int count, const char* name, int32_t fallback) {
  for (int i = 0; i < count; ++i)
    if (EqualNoCase(table[i].name, name)) return table[i].value;
  return fallback;
}

int32_t NationByName(const char* name) {
  static const MissionNameValue nations[] = {{"American", 1}, {"German", 2}, {"British", 3}, {"French", 4}};
  // The count is written by hand and has to follow the number of entries above.
  return FindNameValue(nations, 4, name, -1);
}

namespace {

// Row of the name in the Allied table, else the Axis table; the side found.
int FindSideRow(const char* const* allied, const char* const* axis, int count, const char* name, int32_t* side) {
  // Row numbers overlap between the tables, so a row means little without its side: "White" is row
  // 0 of side 1 and "First" is row 0 of side 2. A name present in both would count as Allied.
  int row = FindNameRow(allied, count, name);
  int32_t found = 1;
  if (row < 0) {
    row = FindNameRow(axis, count, name);
    found = 2;
  }
  // On a miss the caller's side is left as it was; DivisionIndexByName clears it beforehand for
  // that reason.
  if (row >= 0 && side) *side = found;
  return row;
}

}  // namespace

// The info record receives only the row, so a caller that needs to know which table it belongs to
// must pass `side`. "Second" gives row 1 and side 2. An unknown name leaves both outputs
// unchanged.
int FlightIndexByName(const char* name, FlightInfo* info, int32_t* side) {
  int row = FindSideRow(AlliedFlightNames, AxisFlightNames, FlightNameCount, name, side);
  if (row >= 0 && info) info->flightIndex = row;
  return row;
}

// Works as FlightIndexByName does but over the ten squadron names, and writes a different field,
// so both can fill the same info record in either order.
int SquadIndexByName(const char* name, FlightInfo* info, int32_t* side) {
  int row = FindSideRow(AlliedSquadronNames, AxisSquadronNames, SquadronNameCount, name, side);
  if (row >= 0 && info) info->squadronIndex = row;
  return row;
}

// Unlike the flight and squadron lookups, this one overwrites `side` on a miss, with 0, so an old
// value cannot pass for a result.
int DivisionIndexByName(const char* name, int32_t* side) {
  int32_t found = 0;
  if (side) *side = 0;
  int row = FindSideRow(AlliedDivisionNames, AxisDivisionNames, DivisionTableSize, name, &found);
  if (row >= 0 && side) *side = found;
  return row;
}

// The index is stored even on a miss, so it may become -1 and must be checked before it is used as
// a table row.
int DivisionIndexAndSide(const char* name, int32_t* index, int32_t* side) {
  int row = DivisionIndexByName(name, side);
  if (index) *index = row;
  return row;
}

// Takes a single word, so "Armed" gives 5 while the full "Armed Recon" gives -1. Several words
// share a value, so the number does not lead back to the word: "Strike" and "Intercept" are both
// 4.
int32_t FlightActionByWord(const char* word) {
  static const MissionNameValue words[] = {{"Continue", 0}, {"Takeoff", 0}, {"None", 0},      {"Cap", 1},
                                           {"Escort", 2},   {"Land", 3},    {"Strike", 4},    {"Intercept", 4},
                                           {"Armed", 5}};
  return FindNameValue(words, 9, word, -1);
}
