// What the network screens share: the hosting, side and ready state, the
// chosen mission, the player info word the net core carries for every
// player, the game settings block the host sends, and the mission summary
// reader.
#pragma once

#include <cstddef>
#include <cstdint>

enum MpMissionKindValue : int32_t { MpNoMission = 0, MpQuickMissionKind = 1, MpMissionFileKind = 2 };

struct MpScreenStateRecord {
  int32_t networkGame;   // a transport was chosen
  int32_t hosting;       // this machine hosts
  int32_t side;          // 0 Allied, 1 Axis
  int32_t ready;
  int32_t missionKind;   // MpMissionKindValue
  char missionPath[260];
  char missionName[260];
  char summary[2048 + 1];
  int32_t titlePending;
  uint32_t titleDeadline;
};
extern MpScreenStateRecord MpScreenState;

// The info word: bits 0-7 the ready flag, bits 8-15 the side + 1.
inline int32_t MpInfoWord(int32_t side, int32_t ready) { return (side + 1) << 8 | (ready & 0xFF); }
inline int32_t MpInfoSide(int32_t info) { return ((info >> 8) & 0xFF) - 1; }
inline int32_t MpInfoReady(int32_t info) { return info & 0xFF; }

// The game settings block (15 words, 60 bytes), filled from the settings:
//   0 BlackOut, 4 WhiteOut, 8 Shadows, 12 LensFlare, 16 0, 20 reserved 0,
//   24 UnlimitedFuel, 28 UnlimitedGuns, 32 UnlimitedWeapons,
//   36 1 (PlayerRevive on the joiners), 40 0 (Invulnerable on the joiners),
//   44 GunneryDifficulty (the float's bits), 48 Flak, 52 MidAirCollision,
//   56 FlightModelLevel.
void MpFillGameSettings(int32_t words[15]);
// Keeps the player's own realism settings, then applies the block's
// (the four display values are not applied).
void MpApplyGameSettings(const int32_t words[15]);

// The mission summary of a mission text: from the line after the first
// ".MissionSummary" (the rest of that line and empty lines skipped) up to
// ".EndMissionSummary", cut to the buffer; "No Mission Summary" when
// nothing lies between. 1 with the buffer set; 2 without the opening
// marker (buffer untouched).
int MpParseMissionSummary(const char* text, size_t size, char* buffer, size_t bufferSize);
// The same for a mission file on disk, or else loaded as a resource: 0 when
// it cannot be loaded (buffer untouched), else 1. A file is read up to
// MpMissionTextCap bytes.
constexpr size_t MpMissionTextCap = 4u << 20;
int MpMissionSummary(const char* path, char* buffer, size_t bufferSize, int convert);
