// The quick mission screen: up to four flights a side (planes, skill,
// aircraft type, load-out) and seven mission options, read into
// QuickMissionChoices for the generator when FLY is pressed. Variant 1 is
// the body of the network quick-mission lobby, which installs its own
// procedures on the panels and drives the screen through the functions
// below.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"
#include "missions/quick/quick_choices.h"

// What the lobby tells the screen: its players in lobby order with their
// sides (0 friend, else enemy), the local player and whether this machine
// hosts. At most 8 players, at most 4 a side.
constexpr int QuickLobbyMaxPlayers = 8;
struct QuickLobbyRecord {
  int32_t players;
  int32_t localPlayer;
  int32_t sides[QuickLobbyMaxPlayers];
  int32_t isHost;
};

// The lobby's procedures and chat window (the network lobby fills them).
// An empty procedure leaves the window's own; without a chat window maker
// the screen makes a read-only text of its own for the lines.
struct QuickLobbyProcsRecord {
  GUIWindowProc hostPanel, joinerPanel;
  GUIWindowProc hostFlights, joinerFlights;
  GUIWindowProc options;
  GUIWindow* (*createChat)(GUIWindow* root, const gdi::Rect& rect);
  void (*chatLine)(GUIWindow* chat, const char* text);
};
extern QuickLobbyProcsRecord QuickLobbyProcs;

enum : int32_t {
  QuickMainPanelId = 95,
  QuickFlyId = 101,
  QuickCancelId = 100,
};
// The sound of a lobby information line.
constexpr int32_t QuickLobbyLineEffect = 154;

// 1 when built; 0 for variant 0 with a lobby record, variant 1 without one,
// or a window or label that cannot be made.
int ShowQuickMissionScreen(GUIWindow* parent, int variant, const QuickLobbyRecord* lobby);
GUIWindow* CreateChoiceList(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const ChoiceListDescriptor& descriptor, int row);
void FillLoadoutList(GUIWindow* list, const char* aircraft);
void EnableQuickMissionControls(int enable);
int QuickMissionChoice(int side, int flight);
void CloseQuickMissionScreen();
// The lists' selections into QuickMissionChoices.
void ReadQuickMissionScreen();
// The windows of the screen (null when it is not built).
GUIWindow* QuickFlightList(int side, int flight, int column);  // column 0 PLANES .. 3 LOADOUT
GUIWindow* QuickOptionList(int option);                        // 0 ALTITUDE .. 6 DEFENSE
int32_t QuickMissionPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickFlightsPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t QuickOptionsPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
// Opens the quick mission screen (the war room sets GameType 0 first).
int OpenQuickMissionScreen();
