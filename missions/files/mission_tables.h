// The name tables of mission files: waypoint types, actions, target
// classes, skills, formations, nations, squadron, flight and division
// names, and load-outs. All names are compared without regard to case.
#pragma once

#include <cstdint>

struct FlightInfo;

struct MissionNameValue {
  const char* name;
  int32_t value;
};

// Waypoint types 0..5 ("Location" .. "Structure").
extern const char* const WaypointTypeNames[6];
// Actions 0..9 as the writer names them ("Transit" .. "Stop").
extern const char* const WaypointActionNames[10];
// Target classes 0..8 ("None" .. "Axis Misc").
extern const char* const TargetClassNames[9];
// Skills, in search order: "ACE" 75, "Veteran" 50, "Experienced" 25, "Rookie" 0.
extern const MissionNameValue SkillTable[4];
// Formations: "V Formation" 1, "Box Formation" 2.
extern const MissionNameValue SpreadTable[2];

constexpr int SquadronNameCount = 10;
constexpr int FlightNameCount = 4;
constexpr int DivisionTableSize = 35;  // names and the blank entries after them
constexpr int AlliedDivisionCount = 33;
constexpr int AxisDivisionCount = 28;
extern const char* const AlliedSquadronNames[SquadronNameCount];
extern const char* const AxisSquadronNames[SquadronNameCount];
extern const char* const AlliedFlightNames[FlightNameCount];
extern const char* const AxisFlightNames[FlightNameCount];
extern const char* const AlliedDivisionNames[DivisionTableSize];
extern const char* const AxisDivisionNames[DivisionTableSize];

// One row of the load-out table: the aircraft subtype it is valid for (-1
// every type), its keyword, its number and the label the editors show.
struct LoadOutRow {
  int32_t subtype;
  const char* keyword;
  int32_t number;
  const char* label;
};
constexpr int LoadOutRowCount = 56;
extern const LoadOutRow LoadOutTable[LoadOutRowCount + 1];  // ends at a row with an empty keyword

// Load-out numbers of the keywords that every type accepts.
constexpr int32_t LoadOutTank = 59;
constexpr int32_t LoadOutNone = -1;

// The load-out number of a keyword for an aircraft subtype: "TANK" 59,
// "NONE" -1, else the first row with that keyword and subtype, else -1.
int32_t LoadOutByKeyword(const char* keyword, int32_t subtype);
// The keyword of the last row with that number, or null.
const char* LoadOutKeyword(int32_t number);

// Row of a name in a table of `count` names, or -1.
int FindNameRow(const char* const* table, int count, const char* name);
// Value of a name in a name-value table, or `fallback`.
int32_t FindNameValue(const MissionNameValue* table, int count, const char* name, int32_t fallback);

// Nation table value ("American" 1, "German" 2, "British" 3, "French" 4),
// or -1.
int32_t NationByName(const char* name);

// The row of a flight (or squadron) name, Allied table first, then Axis;
// stores it as the info's flight (squadron) index and the side (1 or 2)
// into `side` when given. -1 when in neither table (nothing stored).
int FlightIndexByName(const char* name, FlightInfo* info, int32_t* side);
int SquadIndexByName(const char* name, FlightInfo* info, int32_t* side);
// The row of a division name (Allied table first); `side` := 0, then 1 or
// 2 when found. -1 when not found.
int DivisionIndexByName(const char* name, int32_t* side);
int DivisionIndexAndSide(const char* name, int32_t* index, int32_t* side);

// Flight waypoint action of a word of the file (the reader's words:
// "Continue", "Takeoff", "None" 0, "Cap" 1, "Escort" 2, "Land" 3,
// "Strike", "Intercept" 4, "Armed" 5); -1 for an unknown word.
int32_t FlightActionByWord(const char* word);
