// Readers of the entity-data table VRNEntData.csv and of the per-type
// aircraft and vehicle data files.
//
// VRNEntData.csv: comma- and equals-separated cells, read as one stream of
// tokens (empty cells vanish). Every row starts with the cell "Type"
// followed by the type name; the cells after the name are columns 2, 3, ...
// of that row. The first token of the file (the first row's "Type") is
// skipped unread, so the file starts with a row; comment lines ("//") may
// come before it. Which columns a category reads is listed at
// ReadTypeColumns.
//
// Data files: a stream of tokens; a token equal (any case) to a key such as
// ".S" or ".CLP" is followed by that key's values, decimal numbers, one
// token each; any other token is ignored. Keys come in any order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/world/entity_types.h"

class TextReader;

// Opens a data file by name. The default opener reads the file of that name
// in the entity data folder through the Windows-style file layer; the
// resource manager installs its own (null restores the default). 1 when the
// file opened.
using EntityDataOpener = int (*)(TextReader* reader, const char* name);
void SetEntityDataOpener(EntityDataOpener opener);
int OpenEntityDataFile(TextReader* reader, const char* name);
// Folder of the default opener, a Windows-style path ("data" at start).
void SetEntityDataFolder(const char* folder);

// Where reports of missing or malformed data go (one line of text, no line
// end); the default writes to stderr. Null restores the default.
using EntityDataReporter = void (*)(const char* text);
void SetEntityDataReporter(EntityDataReporter reporter);
void ReportEntityData(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prepares an open reader of VRNEntData.csv: comma and equals sign become
// delimiters.
void PrepareTypeTable(TextReader* reader);
// Moves the reader to the row of `name` (any case): 1 with the reader on the
// name cell, 0 at the end of the file.
int FindTypeRow(TextReader* reader, const char* name);
// Reads the columns of the current row into the type's head (category set):
//   aircraft: 2 short code, 3 value A, 4 model file, 5 engine count,
//             6 value B, 7 engine kind, 8 data file, 9 value C, 10 skipped;
//   vehicle:  2 short code, 3 value A, 4 model file, 5-7 skipped,
//             8 data file, 9 value C, 10 skipped;
//   store:    2 short code, 3 value A, 4 model file, 5-6 skipped,
//             7 engine kind, 8 skipped, 9 engine count, 10 skipped;
//   shell:    2 short code, 3 skipped, 4 model file, 5-8 skipped,
//             9 engine count, 10 skipped, 11 value B (float), 12 value C;
//   structure, effect, marker: 2 short code, 3 skipped, 4 model file,
//             5-12 skipped;
//   group:    no columns.
// 1, or 0 (reported) when the row ends early or a number cell is not a
// number.
int ReadTypeColumns(TextReader* reader, EntityType* type);

// Read the data file of an aircraft or a vehicle into its block. Table rows
// come from SimNoFree. 1, or 0 (reported) when the file is missing, a value
// is not a number or the file ends inside a key's values.
int ReadAircraftData(TextReader* reader, const char* fileName, AircraftAeroData* aero);
int ReadVehicleData(TextReader* reader, const char* fileName, VehicleMotionData* vehicle);

// Strict number cells: the whole token must be the number.
int ParseIntToken(const char* token, int32_t* out);
int ParseFloatToken(const char* token, float* out);
