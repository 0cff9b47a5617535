// Bridges and buildings: the fixed ground structures placed from the text
// tables "bridges.dat" and "buildings.dat".
//
// bridges.dat (tokens; the first token of the file is skipped), records of
// ten tokens: type word ("Combo", "Wood", "Stone"; any other word repeats
// the previous type), name, side word ("AXIS" 2, else 1), tile x, tile z,
// offset x, offset z, altitude, heading (degrees), scale.
//
// buildings.dat (tokens; the first token skipped): ".CityName" name and two
// skipped tokens start a city; any other token is a building keyword
// followed by side word ("AXIS" 2, "ALLIED" 1, else the previous side),
// tile x, tile z, offset x, offset z, heading (degrees), scale, damage.
//
// Position of tile (tx, tz) and offset (ox, oz): x = tx x 4004 + ox - 2002,
// z = tz x 4004 + oz - 2002.
#pragma once

#include <cstdint>

#include "core/world/entity_services.h"

class SimEntity;
class TextReader;

constexpr int BridgeTableSize = 60;

// The tile of a world coordinate as the placement above counts tiles: tile
// t holds t x 4004 - 2002 up to t x 4004 + 2002 (negative coordinates
// included). The collision code uses it for aircraft and structures alike.
int StructureTile(float coordinate);

// Opens a structure table by name. The default reads the mounted resources
// (the text reader's resource source); tests install their own.
using StructureTableOpener = int (*)(TextReader* reader, const char* name);
void SetStructureTableOpener(StructureTableOpener opener);
StructureTableOpener CurrentStructureTableOpener();

// Read the tables and create the structures: the number created.
int LoadBridges();
int LoadBuildings();

const char* GetBridgeName(uint32_t id);
int GetBridgeIndex(uint32_t id);
int32_t GetBridgeByIndex(int index);
int32_t FindBridgeByName(const char* name, uint32_t id);
// The sorted table's name at an index (null outside 0..59).
const char* GetBridgeTableName(int index);
// Forgets the bridge ids (a new session).
void ResetBridgeTable();

void BridgeSampleDistances(const float* point, const SimEntity* bridge, float out[3]);

// The structure subtype of a building keyword (any case), or 0.
int32_t BuildingKeywordSubtype(const char* keyword);
