/*
 * Keeps two tables, players and planes, and the links between them: a player entry names its plane
 * slot, and the slot names the player's entry. The tables live in pool blocks made by the first
 * reset or add and may be absent, so they are tested before use. Assign and ReleasePlane change
 * both links together with the aircraft's shown callsign and flag. MpRosterSetPlayer writes the
 * player entry alone, so a holder's name is looked up in the player table. Planes must be added
 * before players can be assigned to them.
 */
#include "multi/game/player_roster.h"

#include <cstdio>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/world/entity.h"

namespace {

struct PlayerTable {
  int count;
  RosterPlayer entries[RosterMaxPlayers];
};
struct PlaneTable {
  int count;
  RosterPlane slots[RosterMaxPlanes];
};

PlayerTable* Players = nullptr;
PlaneTable* Planes = nullptr;

// Null when the general pool does not exist, so callers test the result before using the table.
template <typename T>
T* Allocate() {
  void* block = Pools::MemPoolVRNGeneral ? AllocBlock(Pools::MemPoolVRNGeneral, sizeof(T), POOL_ZERO_INIT) : nullptr;
  return static_cast<T*>(block);
}
// Takes the pointer by reference so that it ends up null, and a later reset allocates a new table
// instead of using a freed block.
template <typename T>
void Release(T*& table) {
  if (table) FreeBlock(table);
  table = nullptr;
}

// Writes at most 30 characters and a terminator, so `out` must have room for 31 bytes. A null
// callsign becomes an empty text.
void Copy(char* out, const char* callsign) {
  std::snprintf(out, RosterCallsignLength + 1, "%.30s", callsign ? callsign : "");
}

// Compares only the 30 characters that Copy keeps, so a longer callsign still finds the entry
// stored from it.
int Find(const char* callsign) {
  if (!Players || !callsign) return -1;
  for (int i = 0; i < Players->count; ++i)
    if (std::strncmp(Players->entries[i].callsign, callsign, RosterCallsignLength) == 0) return i;
  return -1;
}

bool PlaneSlot(int slot) { return Planes && slot >= 0 && slot < Planes->count; }

// The category is tested before the cast because a slot may hold another kind of entity, which has
// no callsign fields to write.
AircraftEntity* AircraftOf(const RosterPlane& p) {
  return p.aircraft && p.aircraft->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(p.aircraft) : nullptr;
}

void ReleasePlane(RosterPlayer& player) {
  // A number outside the plane table has no slot to undo, so only the player's own link is
  // dropped.
  if (!PlaneSlot(player.plane)) {
    player.plane = -1;
    return;
  }
  RosterPlane& plane = Planes->slots[player.plane];
  plane.player = -1;
  if (AircraftEntity* a = AircraftOf(plane)) {
    // Zeroing first and copying one byte less than the field keeps the last byte zero, so the text
    // is terminated.
    std::memset(a->mpCallSign, 0, sizeof a->mpCallSign);
    std::memcpy(a->mpCallSign, plane.missionCallsign, sizeof a->mpCallSign - 1);
  }
  if (plane.aircraft) plane.aircraft->flags &= ~EntityFlagPlayerToo;
  player.plane = -1;
}

void Assign(int entry, int slot) {
  RosterPlayer& player = Players->entries[entry];
  // The old plane is released first, so it gets its mission callsign back and becomes free before
  // the new link overwrites the only record of it.
  if (player.plane >= 0) ReleasePlane(player);
  RosterPlane& plane = Planes->slots[slot];
  player.plane = slot;
  plane.player = entry;
  if (AircraftEntity* a = AircraftOf(plane)) {
    std::memset(a->mpCallSign, 0, sizeof a->mpCallSign);
    std::memcpy(a->mpCallSign, player.callsign, sizeof a->mpCallSign - 1);
  }
  if (plane.aircraft) plane.aircraft->flags |= EntityFlagPlayerToo;
}

// The flight lead or the lead of the second element: member 0 or 2 of its
// flight.
bool ElementLead(const SimEntity* e) {
  auto* flight = e->owningGroup ? dynamic_cast<const GroupEntity*>(e->owningGroup) : nullptr;
  if (!flight || !flight->members) return false;
  for (int i = 0; i < flight->memberCount; ++i)
    if (flight->members[i] == e) return i == 0 || i == 2;
  return false;
}

void ClearPlayers() {
  std::memset(Players, 0, sizeof *Players);
  // Zero is a valid plane slot, so the cleared entries must be set to -1 to mean no plane.
  for (RosterPlayer& p : Players->entries) p.plane = -1;
}

}  // namespace

void MpRosterResetPlayers() {
  if (!Players) Players = Allocate<PlayerTable>();
  if (Players) ClearPlayers();
}

void MpRosterAddPlayer(const char* callsign, int32_t side) {
  if (!Players) MpRosterResetPlayers();
  if (!Players || !callsign || Find(callsign) >= 0 || Players->count >= RosterMaxPlayers) return;
  RosterPlayer& p = Players->entries[Players->count++];
  p.plane = -1;
  p.side = side;
  p.state = RosterNotReady;
  Copy(p.callsign, callsign);
}

void MpRosterRemovePlayer(const char* callsign) {
  int i = Find(callsign);
  if (i < 0) return;
  // The plane is released before the entries move, while index i still belongs to the leaving
  // player.
  ReleasePlane(Players->entries[i]);
  for (int k = i; k + 1 < Players->count; ++k) {
    Players->entries[k] = Players->entries[k + 1];
    // A moved player has a new index, and its plane must follow. With three players, removing
    // entry 1 moves entry 2 to 1, and that player's slot then names 1.
    if (PlaneSlot(Players->entries[k].plane)) Planes->slots[Players->entries[k].plane].player = k;
  }
  --Players->count;
  Players->entries[Players->count] = RosterPlayer{-1, 0, 0, {}};
}

int MpRosterGetPlayer(int n, char* callsign, int32_t* side, int32_t* plane, int32_t* state) {
  if (!Players || n < 0 || n >= Players->count) return 0;
  const RosterPlayer& p = Players->entries[n];
  if (callsign) Copy(callsign, p.callsign);
  if (side) *side = p.side;
  if (plane) *plane = p.plane;
  if (state) *state = p.state;
  return 1;
}

int MpRosterSetPlayer(int n, const char* callsign, int32_t side, int32_t plane, int32_t state) {
  if (!Players) MpRosterResetPlayers();
  if (!Players || n < 0 || n >= RosterMaxPlayers) return 0;
  // A joiner's table starts empty and is filled entry by entry from the
  // host's roster: an entry past the end extends the table, any skipped
  // ones standing empty until their own entry arrives.
  for (; Players->count <= n; ++Players->count) Players->entries[Players->count] = RosterPlayer{-1, 0, RosterNotReady, {}};
  RosterPlayer& p = Players->entries[n];
  Copy(p.callsign, callsign);
  p.side = side;
  p.plane = plane;
  p.state = state;
  return 1;
}

int MpRosterPlayerCount() { return Players ? Players->count : 0; }

int MpRosterPlaneHolderName(int slot, char* callsign) {
  // The text is emptied before the search, so a failed lookup leaves no old name in the caller's
  // buffer.
  if (callsign) callsign[0] = 0;
  if (!Players) return 0;
  // The slot must not be negative, or -1 would match the first player who has no plane.
  for (int i = 0; i < Players->count; ++i)
    if (Players->entries[i].plane == slot && slot >= 0) {
      if (callsign) Copy(callsign, Players->entries[i].callsign);
      return 1;
    }
  return 0;
}

void MpRosterSetPlayerState(const char* callsign, int32_t state) {
  int i = Find(callsign);
  if (i >= 0) Players->entries[i].state = state;
}

void MpRosterFreePlayers() { Release(Players); }

void MpRosterResetPlanes() {
  if (!Planes) Planes = Allocate<PlaneTable>();
  // Resetting the count is enough, since MpRosterAddPlane fills in every field of a slot it hands
  // out.
  if (Planes) Planes->count = 0;
}

void MpRosterAddPlane(SimEntity* aircraft) {
  if (!Planes) MpRosterResetPlanes();
  if (!Planes || !aircraft || Planes->count >= RosterMaxPlanes) return;
  RosterPlane& p = Planes->slots[Planes->count++];
  p.player = -1;
  p.aircraft = aircraft;
  // The buffer is zeroed and at most 29 of its 31 bytes are copied, so the text is terminated; an
  // entity that is not an aircraft keeps an empty one.
  std::memset(p.missionCallsign, 0, sizeof p.missionCallsign);
  if (aircraft->Category() == CategoryAircraft)
    std::memcpy(p.missionCallsign, static_cast<AircraftEntity*>(aircraft)->callSign, RosterCallsignLength - 1);
}

int MpRosterFindPlane(const SimEntity* aircraft) {
  if (!Planes) return -1;
  for (int i = 0; i < Planes->count; ++i)
    if (Planes->slots[i].aircraft == aircraft) return i;
  return -1;
}

SimEntity* MpRosterPlaneEntity(int slot) { return PlaneSlot(slot) ? Planes->slots[slot].aircraft : nullptr; }
int MpRosterPlaneTaken(int slot) { return PlaneSlot(slot) && Planes->slots[slot].player != -1; }
int MpRosterPlaneCount() { return Planes ? Planes->count : 0; }

int MpRosterAssignPlane(const char* callsign, int slot) {
  int i = Find(callsign);
  if (i < 0 || !PlaneSlot(slot)) return 0;
  Assign(i, slot);
  return 1;
}

// Players choose in table order, and each takes the first free, active element lead of its own
// side. Assign marks the slot at once, so the next player skips it: two players of one side and a
// flight in slots 0 to 3, in member order, get slots 0 and 2. A player for whom nothing fits is
// left as it was.
void MpRosterAutoAssign() {
  if (!Players || !Planes) return;
  for (int i = 0; i < Players->count; ++i) {
    for (int s = 0; s < Planes->count; ++s) {
      const RosterPlane& plane = Planes->slots[s];
      const SimEntity* a = plane.aircraft;
      if (plane.player != -1 || !a || a->side != Players->entries[i].side || !ElementLead(a) || a->inactive) continue;
      Assign(i, s);
      break;
    }
  }
}

void MpRosterFreePlanes() { Release(Planes); }

void MpRosterFreeAll() {
  MpRosterFreePlayers();
  MpRosterFreePlanes();
}
