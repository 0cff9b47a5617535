// The player registry of a network game: which player flies which of the
// mission's aircraft. A callsign table (one entry per player: plane slot,
// side, ready state, callsign) and a plane table (one slot per flyable
// aircraft: the player flying it, the aircraft, and the aircraft's own
// mission callsign, kept so it can be put back). Assigning a player writes
// its callsign into the aircraft as the shown callsign and marks it
// player-flown (flag 0x100); releasing undoes both.
#pragma once

#include <cstdint>

class SimEntity;

enum : int { RosterMaxPlayers = 8, RosterMaxPlanes = 128, RosterCallsignLength = 30 };
enum : int32_t { RosterNotReady = 1, RosterReady = 2 };

struct RosterPlayer {
  int32_t plane;  // plane slot, -1 none
  int32_t side;   // 1 Allied, 2 Axis
  int32_t state;  // RosterNotReady or RosterReady
  char callsign[RosterCallsignLength + 1];
};

struct RosterPlane {
  int32_t player;  // callsign entry, -1 free
  SimEntity* aircraft;
  char missionCallsign[RosterCallsignLength + 1];
};

void MpRosterResetPlayers();
void MpRosterAddPlayer(const char* callsign, int32_t side);
void MpRosterRemovePlayer(const char* callsign);
// Entry n copied out: 1, or 0 (outputs untouched) when n is not an entry.
int MpRosterGetPlayer(int n, char* callsign, int32_t* side, int32_t* plane, int32_t* state);
// Overwrites entry n (the plane table is not touched), extending the table
// to n + 1 entries when it is shorter, as a joiner fills it from the host's
// roster: 1, or 0 when n is outside the table's 8 places.
int MpRosterSetPlayer(int n, const char* callsign, int32_t side, int32_t plane, int32_t state);
int MpRosterPlayerCount();
// The callsign of the player flying the slot: 1, or 0 with an empty text
// when nobody flies it.
int MpRosterPlaneHolderName(int slot, char* callsign);
void MpRosterSetPlayerState(const char* callsign, int32_t state);
void MpRosterFreePlayers();
void MpRosterResetPlanes();
void MpRosterAddPlane(SimEntity* aircraft);
// The slot holding the aircraft, or -1 when it has none (callers must not
// take an absent plane for a slot).
int MpRosterFindPlane(const SimEntity* aircraft);
SimEntity* MpRosterPlaneEntity(int slot);
int MpRosterPlaneTaken(int slot);
int MpRosterPlaneCount();
// 1 when the player and the slot exist and the plane was assigned.
int MpRosterAssignPlane(const char* callsign, int slot);
void MpRosterAutoAssign();
void MpRosterFreePlanes();
// Both tables, as the end of every flight frees them.
void MpRosterFreeAll();
