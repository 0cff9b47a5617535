// Entity types: the static catalog of names and codes, and the EntityType
// records built on first use from a row of VRNEntData.csv and, for aircraft
// and ground vehicles, from the per-type data file that row names.
#pragma once

#include <cstddef>
#include <cstdint>

class SimEntity;

// The category word of a type code.
enum EntityCategory : int32_t {
  CategoryAircraft = 0x1000,
  CategoryStructure = 0x2000,
  CategoryVehicle = 0x3000,
  CategoryEffect = 0x4000,
  CategoryStore = 0x5000,
  CategoryGroup = 0x6000,
  CategoryShell = 0x7000,
  CategoryMarker = 0x8000,
};

struct EntityTypeCode {
  int32_t category;
  int32_t subtype;  // category plus an index: 0x1003 is BF109
};

// One row of the static catalog.
struct EntityCatalogRow {
  char name[32];
  int32_t category;
  int32_t subtype;
  float extents[3];  // length x, height y, width z in metres; structures only
  char displayName[64];
};

constexpr int EntityCatalogRowCount = 195;
// Searches never look beyond this many rows, terminator or not.
constexpr int EntityCatalogSearchLimit = 203;
// 195 rows followed by an all-zero terminator row.
extern const EntityCatalogRow EntityTypeCatalog[EntityCatalogRowCount + 1];

// A "table" of the aerodynamic block: rows of 12 floats, one per
// angle-of-attack breakpoint, each row a block of its own.
using AeroRow = float*;

// The aircraft record after the head, filled from the aircraft data file.
struct AircraftAeroData {
  float S, b, cBar, weight, propD;
  AeroRow prop[2];  // rows of 11
  float maxRPM;
  AeroRow engine[2];  // rows of 6
  AeroRow casKI[2];   // rows of 8
  AeroRow CX[5];
  AeroRow CxFlap[6];
  float CYB, CYdr;
  AeroRow CZ[5];
  AeroRow CzFlap[6];
  AeroRow CM[5];
  AeroRow CLB[7], CLda[7], CLrdr[7], CNB[7], CNda[7], CNrdr[7];
  float VStabCL, VStabCN;
  AeroRow CXq;
  AeroRow CYR, CYP;
  AeroRow Czq;
  AeroRow CLR;
  AeroRow CLP, CMq;
  AeroRow CNR, CNP;
  float* Cdamp;  // 9 floats
  float Ixx, Iyy, Izz;
  float Iprop;
  float elevatorLimits[2], aileronLimits[2], rudderLimits[2];  // x 0.44843048
};

// The vehicle record after the head, one value each from the data file.
struct VehicleMotionData {
  float gasScaleFactor, maxTurnRate, maxAccel, turnTightness, mass, momentOfInertia, bumpyFactor;
};

// One loaded type. Only the category's part of the record is allocated:
// structures, effects and markers end after valueB, groups after valueC,
// shells after engineCount; stores, aircraft and vehicles hold the head and
// aircraft and vehicles continue with their data block.
struct EntityType {
  int32_t category;
  int32_t subtype;
  char name[32];       // the requested name (after the alias), cut to 31
  char shortCode[8];   // column 2, not terminated when 8 long
  char modelFile[32];  // column 4
  char dataFile[32];   // column 8 (aircraft and vehicles)
  EntityType* next;
  int32_t valueA;
  union {
    int32_t valueB;  // column 6, aircraft
    float valueBFloat;  // column 11, shells
  };
  int32_t valueC;
  int32_t engineCount;
  int32_t engineKind;
  union {
    AircraftAeroData aero;
    VehicleMotionData vehicle;
  };
};

// Record sizes by category (offset of the first field a category lacks).
size_t EntityTypeRecordSize(int32_t category);

// The type of that name, loaded on first use; "ME109" is an alias of
// "BF109". The name is not modified. Null when the catalog has no row of
// that name, its category is unknown, or VRNEntData.csv has no row for it
// (each such name is reported once and then answered from memory).
EntityType* GetEntityType(const char* name);
// 1 and the code when the catalog has a row of that name (any case), else 0
// with the outputs untouched.
int LookupTypeCode(const char* name, int32_t* category, int32_t* subtype);
EntityType* GetTypeByCode(int32_t category, int32_t subtype);
const char* GetEntityDisplayName(const SimEntity* entity);
EntityType* GetTypeByDisplayName(const char* text);
int IsFighterType(const SimEntity* entity);
void GetTypeExtents(int32_t subtype, float extents[3]);

// Case-insensitive equality of two names (ASCII letters only).
int EntityNameEqual(const char* a, const char* b);

// Session set-up: forget every loaded type (the records go with the
// session's SimNoFree pool) and every remembered missing name.
void ResetEntityTypes();
// The head of the loaded-type list, oldest first.
EntityType* FirstLoadedEntityType();

// Where the event that a type was loaded goes (category, subtype, name);
// the world event queue installs its poster. Null: no event.
using TypeLoadedPoster = void (*)(int32_t category, int32_t subtype, const char* name);
void SetTypeLoadedPoster(TypeLoadedPoster poster);
