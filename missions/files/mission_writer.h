// The mission file writer: saves the live mission of the session.
#pragma once

#include <cstdint>
#include <cstdio>

class SimEntity;
class GroupEntity;
struct EntityType;

// Writes the mission under `name` (".mis" added unless the name's last
// extension starts with it; in results mode the name as it is, appended
// to). 1, or 0 when the file cannot be opened.
int WriteMissionFile(const char* name);

int WriteEntity(FILE* file, SimEntity* entity);
int WriteFlightAggregate(FILE* file, GroupEntity* flight);
int WriteDivisionAggregate(FILE* file, GroupEntity* group);
int WriteTriggers(FILE* file);

// The code name of a type: the first catalog row of its category and
// subtype, or null.
const char* TypeCodeName(const EntityType* type);
// The catalog name of a type code (0x5000 "BOMB_250LBS", else the first
// catalog row of that code), or null.
const char* TypeNameForCode(int32_t code);
// The file name the writer uses for `name` (without results mode).
void MissionFileNameFor(const char* name, char* out, int size);
