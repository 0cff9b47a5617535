/*
 * Keeps the tallies of a flight and turns them into text: the debrief's arrays, the results file
 * and the score sheet. Kills and losses are added to fixed global tables while the flight runs;
 * afterwards the builders and writers read those tables together with MissionKills and
 * MissionSettings, which are kept elsewhere. One lookup table of ground subtypes gives class and
 * side for kills, and class alone for division losses. The tables carry on from flight to flight
 * until their resets run, and three separate resets cover them.
 */
#include "missions/session/results.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/brains/brains.h"
#include "core/world/entity.h"
#include "core/world/world_events.h"
#include "core/text/command_line.h"
#include "missions/session/mission_settings.h"
#include "platform/win/files.h"

MissionStatisticsRecord MissionStatistics = {};
ClassTally AircraftTypeKills[16] = {};
ClassTally GroundKills[2][4] = {};
int32_t DivisionLosses[2][35][4] = {};
char ObjectiveLines[ObjectiveLineCount][ObjectiveLineSize] = {};
int32_t ObjectiveLinesUsed = 0;
char SummaryHeading[ObjectiveLineSize] = {};
char SummaryLines[SummaryLineCount][ObjectiveLineSize] = {};
char StatisticsHeadings[4][32] = {};
StatisticsRow StatisticsRows[StatisticsRowCount] = {};
int32_t StatisticsRowsUsed = 0;

namespace {

// Failures per objective kind since the last ResetMissionStatistics. The kind is the index, so the
// size of 32 is also the limit that AddObjectiveLine checks.
int32_t FailureCounters[32] = {};

// The class must be 0..3 and the side 1 or 2: TallyKill uses the class and side - 1 as indices
// into GroundKills without a further check.
struct GroundRow {
  int32_t subtype, groundClass, side;
};
// The search takes the first match, so the order matters only if a subtype stood here twice. A
// subtype that is not listed is counted in no ground table.
const GroundRow GroundTypes[] = {
    {0x3006, 0, 1}, {0x3007, 0, 1}, {0x3008, 0, 1}, {0x300C, 0, 1}, {0x300E, 0, 1},
    {0x3000, 0, 2}, {0x3002, 0, 2}, {0x3004, 0, 2}, {0x3005, 0, 2}, {0x300D, 0, 2}, {0x300F, 0, 2},
    {0x3010, 0, 2}, {0x301A, 0, 2},
    {0x3011, 1, 1}, {0x3012, 1, 1}, {0x3017, 1, 1}, {0x3013, 1, 2}, {0x3014, 1, 2}, {0x3016, 1, 2},
    {0x3021, 1, 2},
    {0x3009, 2, 1}, {0x300B, 2, 1}, {0x301F, 2, 2}, {0x3020, 2, 2}, {0x3024, 2, 2},
    {0x3001, 3, 1}, {0x300A, 3, 1}, {0x3018, 3, 1}, {0x301C, 3, 1},
    {0x3015, 3, 2}, {0x3019, 3, 2}, {0x301B, 3, 2}, {0x3022, 3, 2}, {0x3023, 3, 2},
};

}  // namespace

// Paired kinds share a text but not a counter: one failure of kind 1 and one of kind 2 store the
// same sentence twice.
const char* ObjectiveFailureText(int32_t kind) {
  switch (kind) {
    case 1: case 2: return "Failed to reached destination.";
    case 3: case 4: return "Failed to reach required altitude.";
    case 5: case 6: return "Failed to reach required speed.";
    case 7: return "You didn't shoot down enough planes.";
    case 8: return "Tank took too much damage.";
    case 9: return "You failed to destroy your target.";
    case 10: return "Failed to destroyed enough objects";
    case 11: return "You failed to destroy enough enemy planes.";
    case 12: return "You failed to cause enough tank damage";
    case 13: return "You failed to destroy enough planes.";
    case 14: return "Not enough friendly planes left alive.";
    case 16: return "Too many planes under your protection were lost.";
    case 17: return "Too much damage to the division under your protection.";
    case 18: return "Insufficient damage to the enemy division.";
    case 21: return "Not enough division vehicles destroyed.";
    case 26: case 27: case 29: return "Did not get close enough to flight.";
    case 28: return "Did not get close enough to target.";
    case 30: return "Did not get close enough to division.";
    default: return nullptr;
  }
}

// On a miss `side` keeps the caller's value, so the result must be tested before the side is used.
int32_t GroundUnitClass(int32_t subtype, int32_t* side) {
  for (const GroundRow& r : GroundTypes)
    if (r.subtype == subtype) {
      if (side) *side = r.side;
      return r.groundClass;
    }
  return -1;
}

void TallyKill(int32_t subtype, float credit) {
  // 0x100D is left out on purpose of the range: it falls through to the ground lookup, is not
  // listed there and so is counted nowhere.
  if (subtype >= 0x1000 && subtype <= 0x100F && subtype != 0x100D) {
    ClassTally& t = AircraftTypeKills[subtype - 0x1000];
    ++t.count;
    t.credit += credit;
    return;
  }
  int32_t side = 0;
  int32_t c = GroundUnitClass(subtype, &side);
  if (c < 0) return;
  // The side is 1 or 2 here because a miss has already returned. Subtype 0x3013, for example,
  // gives class 1 and side 2 and lands in GroundKills[1][1].
  ClassTally& t = GroundKills[side - 1][c];
  ++t.count;
  t.credit += credit;
}

void ResetKillTables() {
  std::memset(AircraftTypeKills, 0, sizeof AircraftTypeKills);
  std::memset(GroundKills, 0, sizeof GroundKills);
}

void ResetDivisionLosses() { std::memset(DivisionLosses, 0, sizeof DivisionLosses); }

void CountDivisionLoss(SimEntity* vehicle) {
  if (!vehicle) return;
  // The cast gives null for a vehicle without a group or with a group of another type; `info` is
  // tested below before it is read.
  const DivisionInfo* info = DivisionInfoOf(dynamic_cast<GroupEntity*>(vehicle->owningGroup));
  const int32_t c = GroundUnitClass(vehicle->Subtype());
  if (!info || c < 0 || info->nameIndex < 0 || info->nameIndex >= 35) return;
  // The row comes from the vehicle's own side, not from the side in GroundTypes; any side other
  // than 1 counts in row 1.
  ++DivisionLosses[vehicle->side == 1 ? 0 : 1][info->nameIndex][c];
}

// Leaves the kill tables and DivisionLosses alone; ResetKillTables and ResetDivisionLosses clear
// those.
void ResetMissionStatistics() {
  // This also wipes the call sign, the player's side and the network flags, so they have to be
  // filled in after the reset, not before.
  MissionStatistics = MissionStatisticsRecord{};
  MissionKills = MissionKillStatistics{};
  std::memset(ObjectiveLines, 0, sizeof ObjectiveLines);
  ObjectiveLinesUsed = 0;
  std::memset(SummaryHeading, 0, sizeof SummaryHeading);
  std::memset(SummaryLines, 0, sizeof SummaryLines);
  std::memset(StatisticsHeadings, 0, sizeof StatisticsHeadings);
  std::memset(StatisticsRows, 0, sizeof StatisticsRows);
  StatisticsRowsUsed = 0;
  std::memset(FailureCounters, 0, sizeof FailureCounters);
}

int AddObjectiveLine(int32_t kind, const char* text, bool once) {
  if (kind < 0 || kind >= 32) return 0;
  // Counted before the text and the space are looked at: a call with a null text still uses up the
  // kind's first failure, and a later call with `once` then stores nothing.
  const bool first = FailureCounters[kind]++ == 0;
  if (!text || (once && !first) || ObjectiveLinesUsed >= ObjectiveLineCount) return 0;
  // Longer texts are cut to 1023 characters and the terminator.
  std::snprintf(ObjectiveLines[ObjectiveLinesUsed++], ObjectiveLineSize, "%s", text);
  return 1;
}

// Kinds without a text pass null on and are still counted as failed.
void AddObjectiveFailureText(int32_t kind) { AddObjectiveLine(kind, ObjectiveFailureText(kind), true); }

// The order and spelling of the lines are the file's format, described in the header; a reader may
// depend on both.
int WriteResultsFile(const char* path) {
  FILE* f = WinOpenFile(path, "w");
  if (!f) return 0;
  const MissionKillStatistics& k = MissionKills;
  std::fprintf(f, "Fighters: %d\nFightersByPlayer: %f\n", k.kills[0], k.killCredit[0]);
  std::fprintf(f, "Bombers: %d\nBombersByPlayer: %f\n", k.kills[1], k.killCredit[1]);
  std::fprintf(f, "Other: %d\nOtherByPlayer: %f\n", k.kills[2], k.killCredit[2]);
  std::fprintf(f, "FighterLosses: %d\nBomberLosses: %d\nOtherLosses: %d\n", k.losses[0], k.losses[1],
               k.losses[2]);
  std::fprintf(f, "Revives: %d\nHotseats: %d\n", MissionSettings.revivesUsed, MissionStatistics.hotseats);
  static const char* const Sides[2] = {"Allied", "Axis"};
  static const char* const Classes[4] = {"Armor", "Artillery", "Flak", "Other"};
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < 4; ++c) {
      const ClassTally& t = GroundKills[side][c];
      std::fprintf(f, "%s%s: %d\n", Sides[side], Classes[c], t.count);
      // The armour lines count whole vehicles: the player's share as a
      // number of kills (summed shares round to the nearest).
      if (c == 0)
        std::fprintf(f, "%s%sByPlayer: %d\n", Sides[side], Classes[c], static_cast<int>(std::lround(t.credit)));
      else
        std::fprintf(f, "%s%sByPlayer: %f\n", Sides[side], Classes[c], t.credit);
    }
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  int ok = std::ferror(f) == 0;
  // fclose stands first so that it runs even after a write error. It also flushes the buffer, so a
  // full disk may show only here.
  return std::fclose(f) == 0 && ok;
}

void BuildMissionSummaryText(bool hasObjectives, bool succeeded, double realSeconds) {
  std::snprintf(SummaryHeading, sizeof SummaryHeading, "MISSION SUMMARY");
  // Clearing all lines leaves an empty one after the last text, which is what ends the list for
  // the reader.
  std::memset(SummaryLines, 0, sizeof SummaryLines);
  const char* type = GameType == GameQuickMission    ? "Quick Mission"
                     : GameType == GameSingleMission ? "Single Mission"
                     : GameType == GameCampaign      ? "Campaign"
                                                     : "Custom";
  int line = 0;
  std::snprintf(SummaryLines[line++], ObjectiveLineSize, "Type: %s", type);
  if (hasObjectives)
    std::snprintf(SummaryLines[line++], ObjectiveLineSize, "Outcome: %s", succeeded ? "Success" : "Failure");
  // A negative time becomes 0, since converting a negative double to unsigned is undefined.
  // Fractions are dropped: 3725.9 becomes 3725 and is shown as 01:02:05.
  const unsigned seconds = realSeconds > 0 ? static_cast<unsigned>(realSeconds) : 0u;
  std::snprintf(SummaryLines[line], ObjectiveLineSize, "Time: %.2u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
}

void SetStatisticsHeadings() {
  static const char* const Headings[4] = {"MISSION STATISTICS", "Total", "By Player", "Total Kills"};
  for (int i = 0; i < 4; ++i) std::snprintf(StatisticsHeadings[i], sizeof StatisticsHeadings[i], "%s", Headings[i]);
}

// The fraction is what remains after cutting to an int, so 2.5 is shown as "2.5" and 2.05 as "2".
// The credit must fit in an int.
void FormatCredit(float credit, char* out, int size) {
  const float whole = static_cast<float>(static_cast<int>(credit));
  if (credit - whole >= 0.1f)
    std::snprintf(out, static_cast<size_t>(size), "%.1f", credit);
  else
    std::snprintf(out, static_cast<size_t>(size), "%d", static_cast<int>(credit));
}

// Starts from empty rows, so it can be called again whenever the counts change. It fills 9 of the
// 12 rows.
void BuildStatisticsTexts() {
  std::memset(StatisticsRows, 0, sizeof StatisticsRows);
  StatisticsRowsUsed = 0;
  auto row = [](const char* label, const char* total, const char* byPlayer) {
    // Rows beyond the array are dropped silently; raise StatisticsRowCount when adding more than
    // three.
    if (StatisticsRowsUsed >= StatisticsRowCount) return;
    StatisticsRow& r = StatisticsRows[StatisticsRowsUsed++];
    std::snprintf(r.label, sizeof r.label, "%s", label);
    std::snprintf(r.total, sizeof r.total, "%s", total);
    std::snprintf(r.byPlayer, sizeof r.byPlayer, "%s", byPlayer);
  };
  static const char* const Classes[3] = {"Fighters", "Bombers", "Other Aircraft"};
  const MissionKillStatistics& t = MissionKills;
  char count[16], credit[16];
  for (int c = 0; c < 3; ++c) {
    std::snprintf(count, sizeof count, "%d", t.kills[c]);
    FormatCredit(t.killCredit[c], credit, sizeof credit);
    row(Classes[c], count, credit);
  }
  // A label alone acts as a heading: the three rows after it repeat the aircraft labels of the
  // kill rows, so only their position tells losses from kills.
  row("Losses", "", "");
  for (int c = 0; c < 3; ++c) {
    std::snprintf(count, sizeof count, "%d", t.losses[c]);
    row(Classes[c], count, "");
  }
  std::snprintf(count, sizeof count, "%d", MissionSettings.revivesUsed);
  row("Revives", count, "");
  std::snprintf(count, sizeof count, "%d", MissionStatistics.hotseats);
  row("Hotseats", count, "");
}

ClassTally EnemyGroundKills(int32_t groundClass) {
  // Guards the index; a class outside 0..3 gives an empty tally instead of a read past the table.
  if (groundClass < 0 || groundClass > 3) return ClassTally{0, 0.0f};
  const ClassTally& allied = GroundKills[0][groundClass];
  const ClassTally& axis = GroundKills[1][groundClass];
  if (GameType == GameQuickMission) return ClassTally{allied.count + axis.count, allied.credit + axis.credit};
  return MissionStatistics.playerSide == 1 ? axis : allied;
}

int WriteKillBoard(FILE* f, const struct tm& utc, int outcome) {
  if (!f) return 0;
  const MissionStatisticsRecord& s = MissionStatistics;
  const MissionKillStatistics& t = MissionKills;
  // Cuts each credit to whole kills, with negatives as 0. Sums of separate calls lose each
  // fraction: 1.5 and 1.5 give 1 + 1 = 2, not 3.
  auto u = [](float credit) { return credit > 0 ? static_cast<unsigned>(credit) : 0u; };
  // Integer percentage, rounded down: 7 hits in 30 tests give 23. Without any tests it is 0, which
  // avoids a division by zero.
  const unsigned hitPercent =
      s.playerHitTests > 0 ? static_cast<unsigned>(100 * s.playerHits / s.playerHitTests) : 0u;
  auto enemy = [](int groundClass) { return EnemyGroundKills(groundClass).credit; };
  std::string callsign;
  // Stops at the array's end as well as at the terminator, so a call sign that fills all 32 bytes
  // is still read within bounds.
  for (const char* c = s.callsign; c < s.callsign + sizeof s.callsign && *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (*c == '"') callsign += '"';
    callsign += u < 0x20 || u == 0x7F ? ' ' : *c;
  }
  std::fprintf(f, "\"%s\",\n", callsign.c_str());
  // struct tm counts months from 0 and years from 1900, hence the additions.
  std::fprintf(f, "%.2u,%.2u,%.4u,\n", static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
               static_cast<unsigned>(utc.tm_year + 1900));
  std::fprintf(f, "%.2u,%.2u,%.2u,\n", static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),
               static_cast<unsigned>(utc.tm_sec));
  // Fields that this program has no value for are written as zeros, keeping the number and
  // position of the fields fixed.
  for (int i = 0; i < 2; ++i) std::fprintf(f, "%.3u,%.3u,%.3u,%.3u,%.3u,\n", 0u, 0u, 0u, 0u, 0u);
  std::fprintf(f, "%.3u,\n%.3u,\n", hitPercent, 0u);
  // Each revive used stands for one death; a player destroyed at the end adds one more, so two
  // revives and a final loss give 3.
  const unsigned deaths = static_cast<unsigned>(MissionSettings.revivesUsed + (s.playerDestroyed ? 1 : 0));
  std::fprintf(f, "%.5u,%.5u,%.3u,%.3u,%.3u,\n", 0u, 0u, u(t.fighterCredit[1]),
               u(t.killCredit[1]) + u(t.fighterCredit[0]) + u(t.killCredit[2]), deaths);
  // The enemy classes are written as flak, armor, then artillery and other together. The three
  // loss credits are added before cutting, so shares of 0.5 and 0.5 count as one loss.
  std::fprintf(f, "%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,%.3u,\n", u(t.killCredit[0]), u(t.killCredit[1]), 0u,
               0u, 0u, u(enemy(2)), u(enemy(0)), 0u, 0u, u(enemy(1)) + u(enemy(3)),
               u(t.lossCredit[0] + t.lossCredit[1] + t.lossCredit[2]));
  std::fprintf(f, "%02d,%02d,\n", outcome, -1);
  return std::ferror(f) == 0;
}
