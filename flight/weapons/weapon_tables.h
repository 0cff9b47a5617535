// The static weapon tables: guns by owner type, store kinds, load-outs, and
// the classes of store kinds that every armament operation switches on.
#pragma once

#include <cstdint>

struct GunTableRow {
  int32_t ownerType;  // entity subtype of the owner
  int32_t group;
  int32_t gunId;
  int32_t calibre;    // ShellCalibre
  float ammo;
  float muzzle[3];    // model units
  int32_t ejectsCasings;
  float casing[3];    // model units
  float mountYaw, mountPitch, mountRoll;
  float yawMax, yawMin, pitchMax, pitchMin;
  float rate;         // rounds per second
  float muzzleSpeed;  // units per second
  int32_t trigger;
};
constexpr int GunTableRows = 110;
extern const GunTableRow GunTable[GunTableRows];

struct StoreKindRow {
  int32_t aircraftType;
  int32_t partCode;  // not read
  int32_t kind;
  int32_t storeType;
  float launchPitch;  // degrees
  float drag;
  float mass;         // slugs
};
constexpr int StoreKindRows = 150;
extern const StoreKindRow StoreKindTable[StoreKindRows];

struct LoadoutRow {
  int32_t loadOut;
  int32_t kind;
  int32_t partCode;
};
constexpr int LoadoutRows = 229;
extern const LoadoutRow LoadoutTable[LoadoutRows];

// Store kind classes.
bool IsDropTankKind(int32_t kind);
bool IsMountKind(int32_t kind);        // pods, mounts and racks: never released or counted
bool IsKilogramBombKind(int32_t kind); // train only
bool IsPairedBombKind(int32_t kind);   // train and both
bool IsBomberBombKind(int32_t kind);   // the bombers' bays (88..149)
bool IsBombKind(int32_t kind);         // every bomb class above, and the single 500 LB bomb
bool IsRocketKind(int32_t kind);
constexpr int32_t Single500LbKind = 86;
