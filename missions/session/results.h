// The flight's statistics: kills and losses by aircraft class, the kill
// tables by aircraft type and by ground class and side that trigger checks
// read, and the "results.txt" file written at mission end.
//
// results.txt: 27 lines "<key>: <value>\n", counts as "%d", credits as
// "%f" (the player's armour credits as a whole number of vehicles, "%d"),
// in this order: Fighters, FightersByPlayer, Bombers, BombersByPlayer,
// Other, OtherByPlayer, FighterLosses, BomberLosses, OtherLosses, Revives,
// Hotseats, then for the Allied and then the Axis side, for the classes
// Armor, Artillery, Flak, Other: the count (<Side><Class>) and the credit
// (<Side><Class>ByPlayer).
#pragma once

#include <cstdint>

struct ClassTally {
  int32_t count;
  float credit;
};

struct MissionStatisticsRecord {
  ClassTally fighters, bombers, others;                    // enemy aircraft destroyed
  ClassTally fighterLosses, bomberLosses, otherLosses;     // the player's side
  int32_t playerHits, playerHitTests;
  int32_t hotseats;
  int32_t playerSide;
};
extern MissionStatisticsRecord MissionStatistics;

// Kill tables: per aircraft type 0x1000..0x100F, and per side (0 Allied,
// 1 Axis) and ground class (0 armor .. 3 other).
extern ClassTally AircraftTypeKills[16];
extern ClassTally GroundKills[2][4];
// Destroyed vehicles per side, division (35) and class.
extern int32_t DivisionLosses[2][35][4];

// Ground class of a vehicle subtype, 0..3, or -1; the side of its table
// (1 Allied, 2 Axis) into `side` when given.
int32_t GroundUnitClass(int32_t subtype, int32_t* side = nullptr);
// Counts one destroyed object of that type with the player's share.
void TallyKill(int32_t subtype, float credit);
void ResetKillTables();
void ResetDivisionLosses();
void ResetMissionStatistics();

// The objective lines of the debrief: at most 16.
constexpr int ObjectiveLineCount = 16;
constexpr int ObjectiveLineSize = 1024;
extern char ObjectiveLines[ObjectiveLineCount][ObjectiveLineSize];
extern int32_t ObjectiveLinesUsed;
// Adds the failure text of an unmet objective check of that kind (most
// texts appear once per kind).
void AddObjectiveFailureText(int32_t conditionKind);

// The aircraft kills and losses by class the world-event dispatcher
// counted, for the classes no one else tallied.
void TakeSessionKillCounts();
// Writes the 27 lines; 1, or 0 when the file cannot be created.
int WriteResultsFile(const char* path);
