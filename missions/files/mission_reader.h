// The mission file reader: turns a mission file into the live mission of
// the current session (entities, groups, waypoints, triggers,
// the settings of the header and the summary).
#pragma once

#include <cstddef>
#include <cstdint>

class SimEntity;
class GroupEntity;

// Reads a mission (a resource item, else a file on disk). 1 when it was
// read; 0 when it was not found or could not be read (an unknown entity or
// group type, no room in the session): then everything the read created
// is taken out again and the reason is reported with the file and line.
int ReadMissionFile(const char* path);
// The multiplayer variant for one player slot (0..7, 8 the whole mission):
// a resource item only; the slot's rank among the active players chooses
// which ".Slave<n>Aggregate" block is read.
int ReadNetworkMissionFile(const char* path, int playerSlot);

// The member slots and info record of a new flight (4 members), army group
// (8) or division (19, with its group brain attached), from the session's
// pools, every slot empty. 0 when there is no room or the group is of
// another kind.
int NewGroupRecords(GroupEntity* group);

// 1 when a name that a mission gives for another mission file is a bare
// name: no folder separator, no drive, no "..", not empty.
int IsBareMissionName(const char* name);
// A bare name (no pattern) of a mission among the game's own: a mounted
// resource item (`path` := the name), else a file of the missions or
// campaigns folder written during this run (`path` := its path). 1 when
// found and `path` holds it whole; `path` is untouched otherwise.
int FindBareMission(const char* name, char* path, size_t size);

// The object id of the entity that a mission named with `.TAG`, or 0.
uint32_t FindEntityTag(const char* tag);
void ForgetEntityTags();

// Where the reader's messages go ("<file>:<line>: <text>"); null restores
// the default, the error stream.
using MissionMessageHandler = void (*)(const char* text);
void SetMissionMessageHandler(MissionMessageHandler handler);
