// The quick mission generator: a mission made up from the choices of the
// quick mission screen instead of read from a file. BuildQuickMission sets
// up a fresh session, chooses a target on the map, creates the flights of
// both sides (and a tank division or flak batteries for some targets), adds
// the objective as a trigger, sets time and weather and writes the world to
// "QuickMission.mis" in the missions folder through the mission writer; the
// shell then flies that file like any other mission.
//
// In a network game every machine builds its own flight only; the shared
// parts (time, target, tile) come from the shared seed of the run-time
// generator and fixed numbers, so every machine agrees on them.
#pragma once

#include <cstdint>

#include "missions/quick/quick_choices.h"
#include "missions/quick/quick_target.h"

class SimEntity;

// What the generator reaches of higher rooms; an empty slot does nothing
// (no box: the refusal is still the result 0).
struct QuickMissionSlotsRecord {
  void (*messageBox)(const char* title, const char* text);
  void (*clearMissionWorld)();
  void (*stopMusic)();
};
extern QuickMissionSlotsRecord QuickMissionSlots;

// The name of the file the generator writes.
constexpr const char* QuickMissionFileName = "QuickMission.mis";
// How many times the target choice is made again when no structure of the
// map qualifies, before the mission goes without a target.
constexpr int QuickTargetAttempts = 200;

// 0 in single-player (the screen's FLY), 1 when the network lobby starts the
// game. 0 when the friend side's first flight has no planes ("Plane
// Required"), when the missions folder cannot be found or when the file
// cannot be written; else 1. Reads QuickMissionChoices.
int BuildQuickMission(int networkFlag);
// The target structure of the kinds Bridge, City and Airbase, made again
// with new numbers until one qualifies, at most QuickTargetAttempts times;
// null when none does.
SimEntity* PickQuickTarget(int networkFlag);
// The one-line summary of the mission, into the mission summary.
void WriteQuickMissionSummary(const QuickTarget& target);
// In a quick mission (GameType 0): the separation in miles through out, 1;
// otherwise 0 and out is left alone.
int QuickMissionValue(float* out);
// Where the missions folder is looked for: ResolveDataPath (the current
// folder, then the program's); tests put a resolver of their own.
using QuickFolderResolver = int (*)(const char* path, char* outFolder, char* outName);
extern QuickFolderResolver QuickMissionFolderResolver;
// The file a quick mission is written to: the missions folder and the
// file name. 0 (out empty) when the missions folder cannot be found.
int QuickMissionPath(char* out, int size);
// Deletes the file the last quick mission wrote (the screen's CANCEL): only
// that file, and only while it still stands in the missions folder; a file
// that is read-only stays. 1 when it was deleted.
int DeleteQuickMissionFile();

// Fills the slots of the lower rooms with the quick mission's parts: the
// separation for the flights' start, the pilots' skill for the mission file.
void InstallQuickMissionServices();
