// The GUI screens of the missions: the single-mission screen (the mission
// list by type with the selected mission's summary, LOAD flies it), the
// campaign screen (campaigns with their status and next mission, LOAD,
// RESET, CALLSIGN and the campaign movies), the debrief after a flight
// (summary and statistics pages, DONE with the campaign save, REFLY) and the
// quick mission screen (flights, options and load-outs for the generator;
// a second variant is the body of the network lobby).
//
// Each screen installs its own procedure on its panel, keeps the replaced
// procedure in user slot 0 and passes on every message it does not handle.
// The war room opens them with their Open...() entry (or builds them into a
// root of its own with Show...()).
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"

// What the screens ask of the shell, the war room and the spine above them.
// The spine fills it at start-up; an empty entry does nothing (the header,
// footer and labels are then made by the screens themselves).
struct MissionScreenShellRecord {
  // Opens a GUI screen in front-end mode with this procedure: 1 when open.
  int (*openScreen)(GUIWindowProc proc) = nullptr;
  // Leaves the front end to fly the mission file (a resource item name).
  void (*leaveToMission)(const char* path) = nullptr;
  // REFLY: the session set up afresh, the mission (name and extension) read
  // and the mission start pushed.
  void (*reflyMission)(const char* missionName) = nullptr;
  // A war-room mode (12..16) or the editor.
  void (*openDestination)(int32_t destination) = nullptr;
  void (*quitProgram)() = nullptr;
  // The war room's title bar and footer on a root, and its labels: 1, or 0
  // when the window cannot be made.
  int (*createHeader)(GUIWindow* root) = nullptr;
  int (*createFooter)(GUIWindow* root) = nullptr;
  int (*createLabel)(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                     int32_t id, uint32_t style) = nullptr;
  // The previous mission's path kept by the flight's start (for REFLY and
  // DONE); null or empty when there is none.
  const char* (*previousMissionPath)() = nullptr;
  // Deletes the previous mission file (DONE).
  void (*deletePreviousMission)() = nullptr;
  // 1 when the program was started straight into a network game.
  int (*startedIntoNetworkGame)() = nullptr;
};
extern MissionScreenShellRecord MissionScreenShell;

// The header, footer and labels through the war room's slot, or made here.
int MissionScreenHeader(GUIWindow* root);
int MissionScreenFooter(GUIWindow* root);
GUIWindow* MissionScreenLabel(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              const char* text, int32_t id, uint32_t style);
// A mask button with its accelerator (scan code, 0 for none).
GUIWindow* MissionScreenButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, uint32_t style, const char* text,
                               const char* skin, int32_t accelerator);
// Replaces a window's procedure, keeping the old one in user slot `slot`.
void MissionScreenChainProc(GUIWindow* window, GUIWindowProc proc, int32_t slot = 0);
// Passes a message on to the procedure kept in user slot `slot`.
int32_t MissionScreenPassOn(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b, int32_t slot = 0);
// Deletes every item of a list box or drop list.
void MissionScreenEmptyList(GUIWindow* list);
// Opens a screen with this root procedure through the shell (or the GUI
// itself while the shell offers nothing): 1 when open.
int MissionScreenOpen(GUIWindowProc rootProc);
// A root procedure's work: the screen built on the open message, every
// other message to the window's default handling.
int32_t MissionScreenBuildOnOpen(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b, int (*build)(GUIWindow*));

// The single-mission screen.
enum : int32_t {
  MissionListBoxId = 4,
  MissionTypeListId = 5,
  MissionSummaryViewId = 6,
  MissionScreenCancelId = 100,
  MissionScreenLoadId = 101,
};
int ShowMissionListScreen(GUIWindow* root);
int32_t MissionListScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t MissionTypeListProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t MissionListBoxProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b);
void ShowSelectedMissionSummary();
// The root procedure that builds it on the open message, and its entry.
int32_t SingleMissionScreenProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
int OpenSingleMissionScreen();

// The campaign screen.
enum : int32_t {
  CampaignListBoxId = 4,
  CampaignStatusBoxId = 6,
  CampaignNextMissionBoxId = 7,
  CampaignCancelId = 100,
  CampaignLoadId = 101,
  CampaignResetId = 102,
  CampaignCallsignId = 103,
};
int ShowCampaignScreen(GUIWindow* root);
int32_t CampaignScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t CampaignListProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b);
void ShowCampaignStatusText(int32_t index);
int OpenCampaignScreen();

// The debrief.
enum : int32_t {
  DebriefDoneId = 0,
  DebriefReflyId = 1,
  DebriefSummaryId = 2,
  DebriefStatsId = 3,
  DebriefToggleId = 4,
  DebriefPanelId = 5,
  DebriefPaneId = 6,
};
extern uint8_t DebriefPage;
int ShowDebriefScreen();
int32_t DebriefScreenProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);
int CreateDebriefScreen(GUIWindow* root);
int32_t DebriefButtonProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t DebriefPanelProc(GUIWindow* pane, uint32_t msg, uintptr_t a, uintptr_t b);
// Draws a line word-wrapped (or centred on one line) into rect from its top
// when it fits above `bottom`, and moves rect's top down: 1 drawn, 0 not.
int DrawWrappedLine(gdi::DC* dc, GUIWindow* window, gdi::Rect* rect, int32_t bottom, const char* text, bool centred);
void ReflyMission();
