// What the host and join screens, the briefing and the quick-mission lobby
// do with the lobby blobs they receive, apart from drawing: the mission
// choice and its file, the plane requests of the briefing, the players'
// states in the quick lobby and the relay of its selections. Every received
// blob is read, checked for its direction (lobby_blob.h) and acted on for
// the player bound to the connection it came on. What a screen shows goes
// through MpScreenHooks, which the screens fill.
#pragma once

#include <cstdint>

#include "core/base/net_interface.h"
#include "multi/net/net_core.h"
#include "gui/network/lobby_blob.h"

class SimEntity;

enum MpChatSound : int { MpChatSilent = 0, MpChatBeep = 1, MpChatError = 2 };

struct MpScreenHooksRecord {
  void (*showSummary)(const char* text);
  void (*chatLine)(const char* text, int sound);
  void (*errorBox)(const char* text);
  void (*busyCursor)();
  // The briefing on the editor's screen, with a mission name and side + 1.
  void (*openBriefing)(const char* missionName, int sidePlusOne);
  void (*openQuickLobby)();
  void (*quickSelection)(int32_t control, int32_t selection);
  void (*quickHostCancelled)();
  // The host left the briefing (341): the joiner goes back to its join screen.
  void (*briefingHostLeft)();
  void (*buildQuickMission)();
  // The player's aircraft changed (a plane assigned or given back).
  void (*playerAircraft)(SimEntity* aircraft);
  void (*planeRefused)(const char* text);
  // A roster entry (322) for the briefing to apply: when empty, the entry
  // and its plane are only recorded in the roster.
  void (*rosterEntry)(int32_t entry, const char* callsign, int32_t side, int32_t plane, int32_t state);
  // 1 while the network briefing is open on this machine.
  int (*briefingOpen)();
};
extern MpScreenHooksRecord MpScreenHooks;

// The callsign of the player in a slot, bounded to 30 characters ("" when
// nobody is there).
void MpSlotCallsign(int slot, char out[31]);
int MpOwnSlot();
int MpHostSlot();

// Takes a lobby blob event (18): 1 when it was acted on, 0 when refused.
int MpLobbyOnBlob(const NetEvent* event);

// ---- Host ------------------------------------------------------------------
void HostSendMissionKind(int kind);
// The host's choice of a mission file: kind 2, the path kept, the file sent
// to everyone. 1 when it could be read and sent.
int HostChooseMissionFile(const char* path, const char* name);
void HostChooseQuickMission();
void HostAnswerMissionRequest(int slot);
void HostSendStartBriefing(const char* name);
// A plane request of the player in `slot`: taken planes are refused to it
// alone (334 with the holder), free ones are assigned and announced (332).
void HostOnPlaneRequest(int slot, int32_t plane);
void HostSendRoster(int slot, int32_t entry);
// A joiner left the briefing (342, or its connection lost): the host's
// registry drops it, 351 tells everyone and the chat says "<callsign>
// CANCEL". Only for a player in the registry while the briefing is open.
void HostOnPlayerLeftBriefing(const char* callsign);
// The host's registry checked against the players still connected: each
// entry whose player has gone has left the briefing.
void HostDropGonePlayers();

// ---- The net core's player list ---------------------------------------------
// Fetched through the session's interface when the briefing opens (blob
// 313) and at the quick mission's start: the players, their sides and the
// own slot, which gives this machine's owner byte at the network start.
// 1 when a session offered the list; otherwise it is kept empty.
int MpFetchPlayerList();
// The list as last fetched (zeroed when no session offered one).
const NetPlayerList& MpFetchedPlayers();
// The own slot of the fetched list shifted left by 24 (the owner byte of
// this machine's entity ids); 0 without a network session.
uint32_t MpLocalOwnerBase();

// ---- Joiner ----------------------------------------------------------------
void JoinRequestMission();
// Where a received mission is written (default: MpReceivedMissionPath()).
void MpSetReceivedMissionPath(const char* path);
const char* MpReceivedMissionFile();

// ---- Briefing (both) -------------------------------------------------------
// The local player took a plane slot: assigned here at once, announced by
// the host (332) or asked of the host (333) by a joiner, whose previous
// plane comes back if the host refuses.
void MpSelectPlane(int32_t plane);
int32_t MpPreviousPlane();

// ---- Quick-mission lobby ---------------------------------------------------
struct QuickLobbyPlayers {
  uint32_t count;
  uint32_t ownIndex;
  uint32_t side[8];
  char callsign[8][30];
  uint32_t state[8];  // 1 not ready, 2 ready, 0 left
  uint32_t hostFlag;
};
enum : uint32_t { QuickLeft = 0, QuickNotReady = 1, QuickReady = 2 };
// Builds the record from the net core's players (side from the info word).
void QuickLobbyBuildPlayers(QuickLobbyPlayers* out);
// The same from a screen's players list, in its order: a joiner knows the
// other players only from the host's announcements until the game starts.
// The own entry is found by callsign.
void QuickLobbyPlayersFromList(const NetList* list, QuickLobbyPlayers* out);
void QuickLobbyKeepPlayers(const QuickLobbyPlayers* record);
const QuickLobbyPlayers* QuickLobbyKept();
// The 250 ms tick of the quick lobby: arms it and clears the relay lock.
void QuickLobbyTick();
// A selection changed on the quick-mission screen: relayed (host to all,
// joiner to the host) when armed and not yet relayed in this tick.
int QuickLobbyOnSelChange(int32_t selection, int32_t control, int32_t panel);
// A joiner's READY toggle and cancel (203/204, 202).
void QuickLobbyJoinReady(int ready);
void QuickLobbyJoinCancel();
// 1 when every other player of the kept record is ready or has left.
int QuickLobbyAllReady();
void QuickLobbyReset();
// The host's START of the quick mission, with the plane count of its own
// flight: refused (chat lines say why) without a plane or while another
// player is not ready; otherwise the players hear it, the mission is built
// everywhere (205) and the net start begins. 1 when started.
int QuickLobbyHostStart(int32_t ownPlanes);
// The host's cancel: everyone back to their screens (100, 202).
void QuickLobbyHostCancel();
