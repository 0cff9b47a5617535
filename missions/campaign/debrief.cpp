/*
 * Answers the debrief screen's questions from the results a flight left in global state, and keeps
 * no changing state of its own. The functions do not call one another, so the screen may ask in
 * any order. MissionHasObjectives decides both the opening page and which objective text appears,
 * and the game type decides whether a mission can be flown again and where the screen leads.
 */
#include "missions/campaign/debrief.h"

#include <cstdio>
#include <cstring>

#include "core/text/command_line.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"

int32_t DebriefFirstPage() { return MissionHasObjectives ? DebriefPageSummary : DebriefPageStatistics; }

int32_t DebriefObjectiveTexts(const char** lines, int32_t capacity) {
  if (!lines || capacity <= 0) return 0;
  // The order matters: a network client gets the host note whatever its own objective flags say,
  // and failure lines remain only for objectives not met.
  const char* single = nullptr;
  if (MissionStatistics.networkGame && !MissionStatistics.isHost)
    single = "Your host has the mission summary.";
  else if (!MissionHasObjectives)
    single = "This mission did not have any objectives.";
  else if (MissionSucceeded)
    single = "All objectives met.";
  if (single) {
    lines[0] = single;
    return 1;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < ObjectiveLinesUsed && i < ObjectiveLineCount && n < capacity; ++i) lines[n++] = ObjectiveLines[i];
  return n;
}

void BuildGroundStatisticsRows(DebriefGroundRow rows[4]) {
  static const char* const Labels[4] = {"Armor", "Artillery", "Flak", "Other"};
  for (int32_t c = 0; c < 4; ++c) {
    // The row number is also the class number asked for, so Labels must keep the order of the
    // classes.
    const ClassTally t = EnemyGroundKills(c);
    std::snprintf(rows[c].label, sizeof rows[c].label, "%s", Labels[c]);
    std::snprintf(rows[c].count, sizeof rows[c].count, "%d", t.count);
    FormatCredit(t.credit, rows[c].credit, sizeof rows[c].credit);
  }
}

int32_t ReflyButtonState(const char* previousMissionPath, bool startedIntoNetworkGame) {
  if (startedIntoNetworkGame || GameType == GameMultiplayer || GameType == GameNetworkCommand) return 0;
  return previousMissionPath && previousMissionPath[0] ? 2 : 1;
}

int ReflyMissionName(const char* previousMissionPath, char* out, int32_t size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!previousMissionPath || !previousMissionPath[0]) return 0;
  const char* name = previousMissionPath;
  // Ends just after the last separator: "missions\a.mis" gives "a.mis", while "missions\" leaves
  // nothing and returns 0.
  for (const char* p = previousMissionPath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  if (!*name) return 0;
  CopyField(out, size, name);
  return 1;
}

DebriefExitKind DebriefDoneExit(int32_t gameType, int32_t* destination) {
  static const int32_t Destinations[5] = {15, 12, 13, 16, 14};
  if (destination) *destination = 0;
  if (gameType >= 0 && gameType <= 4) {
    if (destination) *destination = Destinations[gameType];
    return DebriefExitDestination;
  }
  if (gameType == 5) return DebriefExitRootClose;
  if (gameType == 8) return DebriefExitQuit;
  return DebriefExitNothing;
}

int DebriefAsksToSave(int32_t gameType) { return gameType == 2 ? 1 : 0; }
