// The choices of a quick mission: the record the quick mission screen fills
// (up to four flights a side and seven mission options) and the contents of
// the screen's lists (their words, ids and defaults, the load-outs of each
// aircraft), kept here so that the screen only draws them and the generator
// compares against the very same words.
#pragma once

#include <cstdint>

struct LoadOutRow;

constexpr int QuickSides = 2;            // 0 friend, 1 enemy
constexpr int QuickFlightsPerSide = 4;

// What one flight of the screen asks for.
struct QuickFlightChoice {
  int32_t planes;     // 0..4
  int32_t skill;      // 75, 50, 25 or 0
  char typeName[32];  // one of the TYPE list's names
  int32_t loadOut;    // a load-out number of the load-out table
};

// What the generator does with a target.
enum QuickTargetKind : int32_t {
  QuickTargetNone = 0,
  QuickTargetDivision = 1,
  QuickTargetCity = 2,
  QuickTargetAirbase = 3,
  QuickTargetBridge = 4,
};

// The record the screen fills and the generator reads. It lives for the
// whole run, so a new quick mission starts from the last one's choices.
struct QuickMissionChoicesRecord {
  QuickFlightChoice flights[QuickSides][QuickFlightsPerSide];
  // The options as the lists show them.
  float altitude;       // feet
  char weather[64];     // "Clear" .. "Blind"
  char timeOfDay[16];   // "Dawn", "Noon", "Dusk", "Night"
  char situation[32];   // "None", "Advantage", "Disadvantage"
  float separation;     // miles
  char target[32];      // "None", "Division", "City", "Airbase", "Bridge"
  char defense[32];     // "None", "Light AA", "Heavy AA"
  // In a network game: the local player's side and flight.
  int32_t localSide, localFlight;
  // Worked out by the generator.
  int32_t hour;
  int32_t visibility;   // 0..4
  int32_t targetKind;   // QuickTargetKind
  char targetDescription[256];
  int32_t pendingSquadronObjective;
  char summary[256];
  char path[260];       // the file written, "" when none
};
extern QuickMissionChoicesRecord QuickMissionChoices;
// The screen's defaults: both first flights one plane (Ace, the first
// type), 5000 ft, "Good", "Dawn", no situation, 2 miles, no target, no
// defense.
QuickMissionChoicesRecord DefaultQuickMissionChoices();

// One drop-down list of the screen: a list made at row index k gets the id
// baseId + 10 k + 200 and these items, each item's data value its index.
struct ChoiceListDescriptor {
  int32_t baseId;
  int32_t count;
  const char* items[15];
};
extern const ChoiceListDescriptor QuickPlanesList, QuickSkillList, QuickFighterTypeList, QuickTypeList,
    QuickLoadOutList, QuickAltitudeList, QuickWeatherList, QuickTimeOfDayList, QuickSituationList,
    QuickSeparationList, QuickTargetList, QuickNetworkTargetList, QuickDefenseList;
// The control id of a list at a row index.
int32_t ChoiceListId(const ChoiceListDescriptor& list, int row);
// The index of a word in a list, or -1.
int ChoiceIndex(const ChoiceListDescriptor& list, const char* word);

// The skill of a SKILL index (0 Ace 75, 1 Veteran 50, 2 Experienced 25,
// 3 Rookie 0); -1 outside the list.
int32_t QuickSkillForIndex(int index);
// The visibility code of a WEATHER word ("Clear" 0 .. "Blind" 4), the hour
// of a TIME OF DAY word ("Dawn" 7, "Noon" 12, "Dusk" 16, "Night" 23); -1
// for a word not in the list.
int32_t QuickVisibilityForWeather(const char* word);
int32_t QuickHourForTimeOfDay(const char* word);
// The target kind of a TARGET word (exact comparison); None for any other.
int32_t QuickTargetKindForWord(const char* word);

// The type code of an aircraft name of the TYPE lists (exact comparison):
// "P51" 0x1000 .. "V-1" 0x100F; -1 for any other name.
int32_t QuickTypeCode(const char* name);
// 1 for the German aircraft names ("Bf109", "Me262", "Fw190", "Ar234",
// "Ju88", "He111", "V-1").
int IsGermanAircraftName(const char* name);
// 1 for the three German fighters that make the player German ("Bf109",
// "Me262", "Fw190").
int IsGermanFighterName(const char* name);

// The LOADOUT list of an aircraft name: its rows of the load-out table in
// table order (the label is the item, the number its data value). The
// number of rows stored in `out` (at most `capacity`).
int QuickLoadOutRows(const char* aircraft, const LoadOutRow** out, int capacity);
