// The mission list: every mission file the data folders and archives hold,
// sorted into five types by the start of its name, with its summary. The
// single-mission screen shows it; the campaign screen takes the summaries of
// campaign missions from it.
//
// A listed file starts with the word ".Mission"; its summary is the text
// between the last ".MissionSummary" keyword of the file and the next
// ".EndMissionSummary" (or the end of the file when none follows).
#pragma once

#include <cstdint>

enum MissionType : int32_t {
  MissionTypeAllied = 0,
  MissionTypeAxis = 1,
  MissionTypeAlliedTraining = 2,
  MissionTypeAxisTraining = 3,
  MissionTypeCustom = 4,
};
constexpr int MissionTypeCount = 5;

constexpr int MissionListCapacity = 300;
constexpr int MissionListPathSize = 128;
constexpr int MissionListNameSize = 256;
constexpr int MissionListSummarySize = 8192;

struct MissionListEntry {
  char path[MissionListPathSize];         // the resource item name, upper case
  char displayName[MissionListNameSize];  // the path up to its first point
  char summary[MissionListSummarySize];
  int32_t type;                           // MissionType (single-mission mode only; else 4)
};

extern MissionListEntry MissionListEntries[MissionListCapacity];
// Valid entries of the table (from index 0).
extern int32_t MissionListCount;

// The shown text of a mission without a summary.
extern const char* const NoMissionSummary;
// The labels of the type list, by type.
const char* MissionTypeLabel(int32_t type);

// Mounts the mission archives and folders and fills the table from every
// "*.MIS" item in index order, at most 300. Returns the count.
int32_t BuildMissionList();
// Reads one item into the entry at the current count (the caller counts
// it): 0 when it is filtered out, cannot be loaded or is no mission.
int ReadMissionListEntry(const char* itemName);
// The summary of a mission text (`size` bytes, need not end in a zero),
// bounded to `outSize`; "(No mission summary available)" when it has none.
void ExtractMissionSummary(const char* text, int32_t size, char* out, int32_t outSize);
// The indexes of the entries of one type, in table order; the count.
int32_t MissionListOfType(int32_t type, int32_t* indexes, int32_t capacity);
// The entry of a mission by its name (any case), or null.
const MissionListEntry* FindMissionListEntry(const char* name);
