// Campaigns: an ordered list of missions with up to two branch points,
// played over many sessions, its definition (".cmp") and the player's
// progress in it (".csd", the status file).
//
// .cmp: whitespace-separated words, keywords without regard to case. The
// first two words are free (a title); then, until ".EndCampaign":
//   .BranchPoint1 n  .BranchPoint2 n   missions counted at each branch point
//   .Stage1Pass n    .Stage2Pass n     wins needed in stages 1 and 2
//   .MaxLosses n                       losses allowed before the special
//   .Special name                      the mission offered once past them
//   .MissionList                       starts the list
//   .Mission name [name...]            one entry: 2 alternatives after the
//                                      first branch point, 4 after the second
//   .EndMissionList                    ends the list
// Other words are skipped one at a time. Mission names are bare file names
// of the missions or campaigns folders (or the archives).
//
// .csd: one keyword and value a line, in this order: .CampaignStatus,
// .Callsign, .Total, .Completed, .Branch1, .Branch2, .Stage1Wins,
// .Stage1Losses, .Stage2Wins, .Stage2Losses, .Stage3Wins, .Stage3Losses,
// .SpecialBranch, .EndCampaignStatus. A status file is made read-only after
// it is written.
#pragma once

#include <cstdint>

constexpr int CampaignCapacity = 32;
constexpr int CampaignMissionCapacity = 128;
// The most missions a campaign counts (names past the capacity are counted,
// not stored); every count read from a campaign's files stays within it.
constexpr int32_t CampaignMissionLimit = 10000;
constexpr int CampaignNameSize = 128;
constexpr int CampaignCallsignSize = 32;

struct CampaignRecord {
  char definitionPath[384];
  char nextMission[256];
  char missions[CampaignMissionCapacity][CampaignNameSize];
  int32_t total, completed, remaining, completedAtLoad;
  int32_t branch1, branch2;
  int32_t branchPoint1, branchPoint2;
  int32_t stage1Pass, stage2Pass;
  int32_t stageWins[3], stageLosses[3];
  int32_t maxLosses;
  int32_t won, lost;
  int32_t specialFlown, specialBranch;
  char specialMission[CampaignNameSize];
  char statusFile[256];
  char callsign[CampaignCallsignSize];
};

// The campaign being played: its progress while a mission of it is flown.
struct CampaignStatusRecord {
  int32_t completed, total;
  int32_t branch1, branch2;
  int32_t branchPoint1, branchPoint2;
  int32_t stage1Pass, stage2Pass;
  int32_t stageWins[3], stageLosses[3];
  int32_t specialFlown, specialBranch;
  char callsign[CampaignCallsignSize];
  char statusFile[256];
  int32_t index;  // the current campaign, -1 before one is chosen
};

extern CampaignRecord CampaignRecords[CampaignCapacity];
extern int32_t CampaignCount;
extern CampaignStatusRecord CampaignStatus;

// What the campaign code asks of the front end: the shell's movie player
// (a movie name such as "AlliedIntro.wve"). Filled by the spine; empty, no
// movie plays.
struct CampaignServicesRecord {
  void (*playMovie)(const char* name);
  // A message about the campaign files for the player (a damaged status
  // file); without one it goes to the error stream.
  void (*message)(const char* text);
};
extern CampaignServicesRecord CampaignServices;

// The campaign list as the screen shows it: every "*.CMP" item read with
// its status (a missing status file is written fresh). Returns the count.
int32_t LoadCampaignList();
// The list position to select after the list is built: the current
// campaign's, or the first when the list is shorter (0 for an empty list).
int32_t CampaignListSelection();
// The list text of campaign i: its name up to the first point in upper
// case, with " - ARDENNES" after "ALLIED" and "AXIS".
void CampaignListText(int32_t index, char* out, int32_t size);
// Reads definition `name` with its status into the record at the count
// (which advances): 1 when a next mission was chosen or the campaign is
// won, 0 when the definition cannot be opened or nothing was chosen.
int ReadCampaignFile(const char* name, int32_t index);

// The stage (1..3) of the mission counted last.
int32_t CampaignStage(const CampaignStatusRecord& s);
// The progress after a campaign mission with that outcome.
void ApplyCampaignProgress(CampaignStatusRecord& s, bool success);

// The status file.
int ReadCampaignStatus(const char* fileName, int32_t index);
// reset: the fresh form; keepProgress: after a callsign change; neither:
// after a mission, with the progress rules applied to CampaignStatus for
// the mission's outcome (MissionSucceeded). The values come from
// CampaignStatus. 1, or 0 when the file cannot be written.
int WriteCampaignStatus(const char* fileName, int32_t index, bool reset, bool keepProgress);

// The status box: the next mission's date (when it has one), then
// "Completed", "Wins" and "Losses".
void CampaignStatusText(int32_t index, char* out, int32_t size);
// The next-mission box: the summary of the next mission, or "YOU LOST !!!"
// or `wonText` ("YOU WON !!" at the screen's build, "YOU WON !!!" on a
// selection).
void CampaignNextMissionText(int32_t index, const char* wonText, char* out, int32_t size);
// The date of a mission file: the three words after "Date:".
int ReadMissionDateLine(const char* missionFile, char* out, int32_t size);
// LOAD is offered only for a campaign neither won nor lost.
int CampaignPlayable(int32_t index);

// The screen's buttons. LOAD: campaign `index` becomes the current one,
// its progress goes into CampaignStatus, the game type becomes 2 and the
// intro plays before its first mission; the mission to fly into `mission`.
// 0 when there is nothing to fly.
int StartCampaignMission(int32_t index, char* mission, int32_t size);
// RESET: the status written fresh and the list read again: 1 when written.
int ResetCampaign(int32_t index);
// CALLSIGN: an empty name or one with a blank becomes "Player"; the status
// is written keeping its progress. 1 when written.
int ChangeCampaignCallsign(int32_t index, const char* callsign);
// The debrief's DONE with "Yes": the progress of the flown mission saved
// (its outcome from the objectives), then the campaign's end movie. 1 when
// saved; 0 when no campaign is current or the file cannot be written.
int SaveCampaignProgress();

// The movies of a status file ("ALLIEDCMP.CSD": "AlliedIntro.wve", ...);
// null for campaigns without movies. kind: 0 intro, 1 win, 2 lose.
const char* CampaignMovie(const char* statusFile, int kind);
// After a saved mission: the win movie when the campaign is complete, the
// lose movie when it is lost, else nothing. Returns the movie or null.
const char* PlayCampaignEndMovie();
