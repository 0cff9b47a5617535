/*
 * Holds the word lists of the quick mission choices and turns a chosen word into the number that
 * goes with it. Words are compared exactly, case included, and an unknown one gives -1 or a "none"
 * value. The order of a list carries meaning, because several lookups use the row as the result or
 * as an index into a second table, so reordering a list changes what its words stand for.
 */
#include "missions/quick/quick_choices.h"

#include <cstring>
#include <initializer_list>

#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"

// Filled during static initialization, so the lists below and LoadOutTable must already have their
// contents by then.
QuickMissionChoicesRecord QuickMissionChoices = DefaultQuickMissionChoices();

// The first number is the base for ChoiceListId and the second the count of words, which has to
// match the words given because ChoiceIndex relies on it.
const ChoiceListDescriptor QuickPlanesList = {0, 5, {"0", "1", "2", "3", "4"}};
const ChoiceListDescriptor QuickSkillList = {1, 4, {"Ace", "Veteran", "Experienced", "Rookie"}};
const ChoiceListDescriptor QuickFighterTypeList = {2, 7, {"Fw190", "Bf109", "Me262", "P38", "P47", "P51", "Spitfire"}};
const ChoiceListDescriptor QuickTypeList = {2, 14, {"Fw190", "Bf109", "Me262", "P38", "P47", "P51", "Spitfire", "B17",
                                                    "B24", "B26", "C47", "Ar234", "Ju88", "He111"}};
const ChoiceListDescriptor QuickLoadOutList = {3, 1, {"Standard"}};
const ChoiceListDescriptor QuickAltitudeList = {104, 8, {"30000", "20000", "10000", "5000", "2000", "1000", "500", "100"}};
const ChoiceListDescriptor QuickWeatherList = {105, 5, {"Clear", "Good", "Hazy", "Poor", "Blind"}};
const ChoiceListDescriptor QuickTimeOfDayList = {106, 4, {"Dawn", "Noon", "Dusk", "Night"}};
const ChoiceListDescriptor QuickSituationList = {107, 3, {"None", "Advantage", "Disadvantage"}};
const ChoiceListDescriptor QuickSeparationList = {108, 4, {"1", "2", "3", "5"}};
const ChoiceListDescriptor QuickTargetList = {109, 5, {"None", "Division", "City", "Airbase", "Bridge"}};
// Rows differ from the full list: "Bridge" is row 2 here and row 4 there. QuickTargetKindForWord
// searches the full list, so a word gives the same kind whichever list it came from.
const ChoiceListDescriptor QuickNetworkTargetList = {109, 3, {"None", "Division", "Bridge"}};
const ChoiceListDescriptor QuickDefenseList = {110, 3, {"None", "Light AA", "Heavy AA"}};

namespace {

void Copy(char* field, int size, const char* text) { CopyField(field, size, text); }

struct NameCode {
  const char* name;
  int32_t code;
};
// The codes have a gap at 0x100D and so cannot be worked out from a row's position.
constexpr NameCode kTypeCodes[] = {
    {"P51", 0x1000},   {"P38", 0x1001},  {"P47", 0x1002},   {"Bf109", 0x1003},    {"Me262", 0x1004},
    {"Fw190", 0x1005}, {"B24", 0x1006},  {"Ar234", 0x1007}, {"He111", 0x1008},    {"Ju88", 0x1009},
    {"B17", 0x100A},   {"B26", 0x100B},  {"Spitfire", 0x100C}, {"C47", 0x100E}, {"V-1", 0x100F},
};

bool OneOf(const char* name, std::initializer_list<const char*> names) {
  if (!name) return false;
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

QuickMissionChoicesRecord DefaultQuickMissionChoices() {
  QuickMissionChoicesRecord c{};
  for (auto& side : c.flights)
    for (QuickFlightChoice& f : side) {
      f.skill = QuickSkillForIndex(0);
      Copy(f.typeName, sizeof f.typeName, QuickFighterTypeList.items[0]);
      const LoadOutRow* first = nullptr;
      // A capacity of 1 fetches just the first load-out row of the aircraft; a type without rows
      // gets LoadOutNone.
      f.loadOut = QuickLoadOutRows(f.typeName, &first, 1) ? first->number : LoadOutNone;
    }
  // One plane in the first flight of each side; the other flights keep the zero set by the
  // initializer.
  c.flights[0][0].planes = 1;
  c.flights[1][0].planes = 1;
  c.altitude = 5000.0f;
  Copy(c.weather, sizeof c.weather, "Good");
  Copy(c.timeOfDay, sizeof c.timeOfDay, QuickTimeOfDayList.items[0]);
  Copy(c.situation, sizeof c.situation, QuickSituationList.items[0]);
  c.separation = 2.0f;
  Copy(c.target, sizeof c.target, QuickTargetList.items[0]);
  Copy(c.defense, sizeof c.defense, QuickDefenseList.items[0]);
  // Hour 7 and visibility 1 are what the lookups below give for "Dawn" and "Good", so they must
  // change together with those words.
  c.hour = 7;
  c.visibility = 1;
  return c;
}

// Rows are 10 apart: row 3 of the altitude list gives 104 + 30 + 200 = 334.
int32_t ChoiceListId(const ChoiceListDescriptor& list, int row) { return list.baseId + 10 * row + 200; }

int ChoiceIndex(const ChoiceListDescriptor& list, const char* word) {
  for (int i = 0; word && i < list.count; ++i)
    if (std::strcmp(list.items[i], word) == 0) return i;
  return -1;
}

int32_t QuickSkillForIndex(int index) {
  // In the order of QuickSkillList, so index 1, "Veteran", gives 50.
  static constexpr int32_t kSkills[4] = {75, 50, 25, 0};
  return index >= 0 && index < 4 ? kSkills[index] : -1;
}

// The row is the visibility itself: "Hazy" gives 2.
int32_t QuickVisibilityForWeather(const char* word) { return ChoiceIndex(QuickWeatherList, word); }

int32_t QuickHourForTimeOfDay(const char* word) {
  // In the order of QuickTimeOfDayList, so "Dusk" gives 16.
  static constexpr int32_t kHours[4] = {7, 12, 16, 23};
  const int i = ChoiceIndex(QuickTimeOfDayList, word);
  return i < 0 ? -1 : kHours[i];
}

int32_t QuickTargetKindForWord(const char* word) {
  const int i = ChoiceIndex(QuickTargetList, word);
  return i < 0 ? QuickTargetNone : i;  // the list's order is the kinds' order
}

int32_t QuickTypeCode(const char* name) {
  for (const NameCode& row : kTypeCodes)
    if (name && std::strcmp(row.name, name) == 0) return row.code;
  return -1;
}

int IsGermanAircraftName(const char* name) {
  return OneOf(name, {"Bf109", "Me262", "Fw190", "Ar234", "Ju88", "He111", "V-1"});
}

int IsGermanFighterName(const char* name) { return OneOf(name, {"Bf109", "Me262", "Fw190"}); }

// Puts pointers to the table's own rows into `out`, in table order, and returns how many it
// stored. That is at most `capacity`, even if more rows match.
int QuickLoadOutRows(const char* aircraft, const LoadOutRow** out, int capacity) {
  const int32_t code = QuickTypeCode(aircraft);
  int n = 0;
  if (code < 0) return 0;
  // A row with an empty keyword ends the table.
  for (const LoadOutRow* row = LoadOutTable; row->keyword[0] && n < capacity; ++row)
    if (row->subtype == code) out[n++] = row;
  return n;
}
