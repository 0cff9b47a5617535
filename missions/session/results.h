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
#include <cstdio>
#include <ctime>

class SimEntity;

struct ClassTally {
  int32_t count;
  float credit;
};

// The aircraft kills and losses by class (fighters, bombers, others) are
// counted where each loss is counted, by the event dispatcher for a kill
// by hits and by the pilot brain for the others, in MissionKills
// (core/world/world_events.h); the results and the debrief read them there.
struct MissionStatisticsRecord {
  int32_t playerHits, playerHitTests;
  int32_t hotseats;
  int32_t playerSide;
  int32_t playerDestroyed;
  int32_t networkGame, isHost;
  char callsign[32];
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
// Counts a vehicle of a division that passed 60 % damage, in its side's
// table at the division's name index and the vehicle's ground class;
// nothing for a vehicle outside a division or of no ground class.
void CountDivisionLoss(SimEntity* vehicle);
void ResetMissionStatistics();

// The objective lines of the debrief: at most 16.
constexpr int ObjectiveLineCount = 16;
constexpr int ObjectiveLineSize = 1024;
extern char ObjectiveLines[ObjectiveLineCount][ObjectiveLineSize];
extern int32_t ObjectiveLinesUsed;
// Adds the failure text of an unmet objective check of that kind that
// needs nothing of the world (most texts appear once per kind).
void AddObjectiveFailureText(int32_t conditionKind);
// Adds `text` as the failure line of a check of that kind: every time, or
// (once) only when it is the kind's first failure. Each call counts as a
// failure of the kind; a null text adds nothing. 1 when a line was stored.
int AddObjectiveLine(int32_t conditionKind, const char* text, bool once);
// The plain failure text of a kind (its first form where it has several),
// or null for the kinds that add none.
const char* ObjectiveFailureText(int32_t conditionKind);

// Writes the 27 lines; 1, or 0 when the file cannot be created.
int WriteResultsFile(const char* path);

// The debrief's texts. The summary: its heading and up to 8 lines, the
// first empty one ending them.
constexpr int SummaryLineCount = 8;
extern char SummaryHeading[ObjectiveLineSize];
extern char SummaryLines[SummaryLineCount][ObjectiveLineSize];
// "Type: ..." by the game type, "Outcome: ..." when the mission has
// objectives, and "Time: hh:mm:ss" of the real seconds the flight took.
void BuildMissionSummaryText(bool hasObjectives, bool succeeded, double realSeconds);

// The statistics page: four headings and rows of a label with the total
// and the player's credit (either may be empty).
struct StatisticsRow {
  char label[32];
  char total[16];
  char byPlayer[16];
};
constexpr int StatisticsRowCount = 12;
extern char StatisticsHeadings[4][32];
extern StatisticsRow StatisticsRows[StatisticsRowCount];
extern int32_t StatisticsRowsUsed;
void SetStatisticsHeadings();
void BuildStatisticsTexts();
// The enemy's destroyed ground units of a class (0 armor .. 3 other) with
// the player's credit: for a player of side 1 the Axis tally, otherwise the
// Allied one; in a quick mission (game type 0) both sides added.
ClassTally EnemyGroundKills(int32_t groundClass);
// The kiosk's score sheet of the flight ("killboard.txt"): the player's
// call sign, the UTC date and time, hits, credits by class and by the
// enemy side's ground classes, deaths and the outcome (-1 without
// objectives, 1 success, 0 failure). The call sign is a quoted field: a
// quote in it is doubled and a control character (a line break) becomes a
// blank, so no name can end the record early. 1 when it was written whole.
int WriteKillBoard(FILE* file, const struct tm& utc, int outcome);

// A credit as the statistics show it: one decimal when its fraction is at
// least 0.1, else the whole number.
void FormatCredit(float credit, char* out, int size);
