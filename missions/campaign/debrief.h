// What the debrief screen shows and does after a flight, without the
// screen: its first page, the objective part of the summary page, the
// ground rows of the statistics page, the REFLY button's state and where
// DONE leaves to. The summary and statistics texts themselves are built by
// the results (missions/session/results.h).
#pragma once

#include <cstdint>

constexpr int32_t DebriefPageSummary = 1;
constexpr int32_t DebriefPageStatistics = 2;
// The summary page when the mission had objectives, else the statistics.
int32_t DebriefFirstPage();

// The objective part of the summary page, one text a line: a network
// client's note that the host has the summary, "This mission did not have
// any objectives.", "All objectives met." or the objective failure lines.
// Returns the count (at most `capacity`).
int32_t DebriefObjectiveTexts(const char** lines, int32_t capacity);

// The statistics page's ground rows of the enemy's units: "Armor",
// "Artillery", "Flak", "Other" with their count and the player's credit.
struct DebriefGroundRow {
  char label[16];
  char count[16];
  char credit[16];
};
void BuildGroundStatisticsRows(DebriefGroundRow rows[4]);

// REFLY: hidden (0) after a start straight into a network game or in game
// types 4 and 8, disabled (1) without a previous mission, else enabled (2).
int32_t ReflyButtonState(const char* previousMissionPath, bool startedIntoNetworkGame);
// The mission REFLY reads again: the file name (name and extension) of the
// previous mission's path; 0 when there is none.
int ReflyMissionName(const char* previousMissionPath, char* out, int32_t size);

// Where DONE leaves to by the game type: a shell destination (quick
// mission 15, single mission 12, campaign 13, editor 16, 4: 14), the root
// window's close (game type 5), quitting (kiosk, 8) or nothing.
enum DebriefExitKind : int32_t {
  DebriefExitNothing = 0,
  DebriefExitDestination = 1,
  DebriefExitRootClose = 2,
  DebriefExitQuit = 3,
};
DebriefExitKind DebriefDoneExit(int32_t gameType, int32_t* destination);
// DONE asks "Do you wish to save your progress?" in a campaign (game type 2).
int DebriefAsksToSave(int32_t gameType);
