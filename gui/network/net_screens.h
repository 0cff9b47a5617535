// The network screens on the GUI toolkit: the chat window, the connection
// screen, and the host and join screens. They poll the network events on a
// 250 ms timer and hand the lobby blobs to lobby_session; what the screens
// cannot do themselves (the lobby, the mission file dialog, the network
// start) goes through NetScreenSlots, filled by the program.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"
#include "multi/net/net_core.h"

enum : int32_t {
  NetHeaderId = 66,
  ChatInputId = 1,
  ChatOutputId = 2,
  ConnectLanId = 3,
  ConnectInternetId = 4,
  ConnectCancelId = 5,
  ScreenCancelId = 1,
  ScreenPlayId = 6,  // READY on the join screen
  HostRejectId = 7,
  HostLoadId = 8,
  HostQuickId = 12,
  TitleEditId = 53,
  PlayersListId = 57,
  SummaryEditId = 58,
  SideListId = 59,
  LobbyCallsignId = 50,
  LobbyGamesId = 51,
  LobbyPlayersId = 52,
  LobbyInfoId = 58,
  LobbyJoinId = 2,
  LobbyHostId = 3,
  LobbyAddressId = 11,
  LobbyDirectQueryId = 100,
  LobbyAddressEditId = 0x7E01,
};

struct NetScreenSlotsRecord {
  void (*openLobby)(GUIWindow* root);
  // The mission file dialog: 1 with the chosen full path and name.
  int (*chooseMissionFile)(char* path, int pathSize, char* name, int nameSize);
  // Net event 10 on the host or join screen or in the briefing.
  void (*networkStart)();
  // A text the network screens put before the player: "Chat" for a line
  // added to a chat window, "Summary" for the mission summary of the host
  // or join screen, "Players" for that screen's players list and "Games"
  // for the lobby's games list (their lines separated by " | "). The
  // session trace names them.
  void (*textShown)(const char* what, const char* text);
};
extern NetScreenSlotsRecord NetScreenSlots;

// ---- Chat window -------------------------------------------------------------
GUIWindow* ChatWindowCreate(GUIWindow* parent, const gdi::Rect& rect, int briefing);
// Adds a line to the window's history (the current window when null is
// given and one exists): the effect's result when a sound is asked for.
int ChatWindowAddLine(GUIWindow* window, const char* text, int sound);
int32_t ChatWindowProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
GUIWindow* ChatWindowCurrent();

// ---- Connection screen -------------------------------------------------------
int ShowConnectionScreen(GUIWindow* parent);
int32_t ConnectionScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
void CloseConnectionScreen();

// ---- Lobby ---------------------------------------------------------------------
int ShowLobbyScreen(GUIWindow* parent);
int32_t LobbyScreenProc(GUIWindow* background, uint32_t msg, uintptr_t a, uintptr_t b);
void LobbyOnNetEvent(void* window, const NetEvent* event);
// The callsign of the edit (asked for when empty, spaces made underscores)
// stored for the session: 1, or 0 when the player cancels.
int LobbyCheckCallsign();
void LobbyApplyDirectQuery(int transport);
void LobbyStopBrowsing();
void MpHostGame(int keepBrowsing);
void MpJoinGame(const NetListLine* game, int keepBrowsing);
// The title of the last game described.
const char* LobbyLastTitle();

// ---- Host and join screens ---------------------------------------------------
int ShowHostScreen(GUIWindow* root);
int32_t HostScreenProc(GUIWindow* background, uint32_t msg, uintptr_t a, uintptr_t b);
void HostScreenOnNetEvent(void* window, const NetEvent* event);
// Side limits before a quick mission: 1 when they hold.
int HostCheckSides();
void HostLeaveGame();
int ShowJoinScreen(GUIWindow* root);
int32_t JoinScreenProc(GUIWindow* background, uint32_t msg, uintptr_t a, uintptr_t b);
void JoinScreenOnNetEvent(void* window, const NetEvent* event);
void JoinLeaveGame();
// Destroys a window when it is not null: 1, else 0.
int GUIDestroyWindowIfAny(GUIWindow* window);
// The players shown by the host or join screen.
NetList* NetScreenPlayers();

// Closes the host or join screen (header, background, chat).
void CloseHostJoinScreen();

// ---- Quick-mission lobby -------------------------------------------------------
// The procedures of the quick-mission screen's network variant: its main
// panel on the host and on a joiner, its flight panels and its options.
int32_t QuickLobbyHostProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickLobbyJoinProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickLobbyHostFlightsProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickLobbyJoinFlightsProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickLobbyOptionsProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int QuickLobbyIsOpen();
void QuickLobbyClose();
// The lobby's hooks: opened on 200, selections and the host's cancel
// applied, the quick mission built on 205.
void InstallQuickLobby();

// The program's wiring: the game settings the host sends at START, the
// lobby, the quick-mission lobby and the command-line host and join screens.
void InstallNetScreens();
