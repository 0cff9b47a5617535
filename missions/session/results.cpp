#include "missions/session/results.h"

#include <cstdio>
#include <cstring>

#include "core/world/world_events.h"
#include "missions/session/session.h"
#include "platform/win/files.h"

MissionStatisticsRecord MissionStatistics = {};
ClassTally AircraftTypeKills[16] = {};
ClassTally GroundKills[2][4] = {};
int32_t DivisionLosses[2][35][4] = {};
char ObjectiveLines[ObjectiveLineCount][ObjectiveLineSize] = {};
int32_t ObjectiveLinesUsed = 0;

namespace {

int32_t FailureCounters[32] = {};

struct GroundRow {
  int32_t subtype, groundClass, side;
};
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

int32_t GroundUnitClass(int32_t subtype, int32_t* side) {
  for (const GroundRow& r : GroundTypes)
    if (r.subtype == subtype) {
      if (side) *side = r.side;
      return r.groundClass;
    }
  return -1;
}

void TallyKill(int32_t subtype, float credit) {
  if (subtype >= 0x1000 && subtype <= 0x100F && subtype != 0x100D) {
    ClassTally& t = AircraftTypeKills[subtype - 0x1000];
    ++t.count;
    t.credit += credit;
    return;
  }
  int32_t side = 0;
  int32_t c = GroundUnitClass(subtype, &side);
  if (c < 0) return;
  ClassTally& t = GroundKills[side - 1][c];
  ++t.count;
  t.credit += credit;
}

void ResetKillTables() {
  std::memset(AircraftTypeKills, 0, sizeof AircraftTypeKills);
  std::memset(GroundKills, 0, sizeof GroundKills);
}

void ResetDivisionLosses() { std::memset(DivisionLosses, 0, sizeof DivisionLosses); }

void ResetMissionStatistics() {
  MissionStatistics = MissionStatisticsRecord{};
  MissionKills = MissionKillStatistics{};
  std::memset(ObjectiveLines, 0, sizeof ObjectiveLines);
  ObjectiveLinesUsed = 0;
  std::memset(FailureCounters, 0, sizeof FailureCounters);
}

int AddObjectiveLine(int32_t kind, const char* text, bool once) {
  if (kind < 0 || kind >= 32) return 0;
  const bool first = FailureCounters[kind]++ == 0;
  if (!text || (once && !first) || ObjectiveLinesUsed >= ObjectiveLineCount) return 0;
  std::snprintf(ObjectiveLines[ObjectiveLinesUsed++], ObjectiveLineSize, "%s", text);
  return 1;
}

void AddObjectiveFailureText(int32_t kind) { AddObjectiveLine(kind, ObjectiveFailureText(kind), true); }

int WriteResultsFile(const char* path) {
  FILE* f = WinOpenFile(path, "w");
  if (!f) return 0;
  const MissionKillStatistics& t = MissionKills;
  std::fprintf(f, "Fighters: %d\nFightersByPlayer: %f\n", t.kills[0], t.killCredit[0]);
  std::fprintf(f, "Bombers: %d\nBombersByPlayer: %f\n", t.kills[1], t.killCredit[1]);
  std::fprintf(f, "Other: %d\nOtherByPlayer: %f\n", t.kills[2], t.killCredit[2]);
  std::fprintf(f, "FighterLosses: %d\nBomberLosses: %d\nOtherLosses: %d\n", t.losses[0], t.losses[1],
               t.losses[2]);
  std::fprintf(f, "Revives: %d\nHotseats: %d\n", MissionSettings.revivesUsed, MissionStatistics.hotseats);
  static const char* const Sides[2] = {"Allied", "Axis"};
  static const char* const Classes[4] = {"Armor", "Artillery", "Flak", "Other"};
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < 4; ++c)
      std::fprintf(f, "%s%s: %d\n%s%sByPlayer: %f\n", Sides[side], Classes[c], GroundKills[side][c].count,
                   Sides[side], Classes[c], GroundKills[side][c].credit);
  int ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}
