// The panorama shell's navigation: its start after start-up and after
// every flight (mounts, intro movies, the return to the last activity), the
// frame of the shell mode with its room state machine (states 2 to 34), the
// exits into GUI screens, the war room, the museum kiosks, the mission
// editor, a flight or the end of the program, the destinations with their
// return scroll positions, the shortcut screen and the exit question.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"

// Where the player is sent by a shell item, the shortcut screen or a caller.
enum ShellDestination : uint8_t {
  ShellDestExhibitFirst = 0,  // 0..6: the aircraft exhibits
  ShellDestExhibitLast = 6,
  ShellDestAirForces = 7,
  ShellDestHistorical = 8,
  ShellDestGroundForces = 9,
  ShellDestWelcome = 10,
  ShellDestAces = 11,
  ShellDestSingleMission = 12,
  ShellDestCampaign = 13,
  ShellDestMultiplayer = 14,
  ShellDestQuickMission = 15,
  ShellDestMissionBuilder = 16,
};

// The rooms: 2 war-room panorama, 3 war-room desk, 4 info panorama, 5 info
// room, 6 hangar, 7/11/15/19/23/27/31 the aircraft panoramas, the three
// states after each of them its pages. 0 means none.
enum : int32_t {
  ShellRoomWarPanorama = 2,
  ShellRoomWarDesk = 3,
  ShellRoomInfoPanorama = 4,
  ShellRoomInfo = 5,
  ShellRoomHangar = 6,
  ShellRoomFirst = 2,
  ShellRoomLast = 34,
};

struct ShellNavigationRecord {
  int32_t requestedState;
  int32_t loadedState;   // 0 forces a load
  bool keepScroll;       // the next state change keeps the scroll
  bool leftThisFrame;    // the frame ends without presenting
  bool firstStart;
  bool flyNowReturn;     // the next start returns to the info room
  bool museumReturn;     // the next start returns to the exhibit's panorama
  uint8_t museumExhibit;
  GUIWindowProc shortcutPanelProc;
  // Widths of the kept panoramas and of the aircraft panorama loaded.
  uint16_t infoWidth, warWidth, hangarWidth, currentWidth;
};
extern ShellNavigationRecord ShellNavigation;

// What the shell reaches of the mode stack, the music and the screens of
// rooms above it. The spine fills them at start-up; an empty slot does
// nothing (and a screen slot opens an empty screen).
struct ShellRoomSlotsRecord {
  int32_t (*topMode)() = nullptr;
  void (*popMode)() = nullptr;
  void (*pushShellFrame)() = nullptr;    // mode 1 with ShellFrame
  void (*pushScreenMode)() = nullptr;    // mode 8 with the GUI screen handler
  void (*pushMissionStart)() = nullptr;  // mode 4 with the flight's start
  void (*pushQuit)() = nullptr;          // mode 7: the main loop ends
  // The music subsystem's shell cues (the state number is the cue).
  void (*musicCue)(int32_t cue, int32_t restart) = nullptr;
  void (*musicStop)() = nullptr;
  // Screens of the missions subsystem, multiplayer, the editor and options.
  GUIWindowProc missionEditorProc = nullptr;
  int32_t (*optionsMenuOpen)(GUIWindow* parent) = nullptr;
  void (*showMissionList)(GUIWindow* root) = nullptr;
  void (*showCampaign)(GUIWindow* root) = nullptr;
  int32_t (*showConnection)(GUIWindow* root) = nullptr;
  void (*showQuickMission)(GUIWindow* root) = nullptr;
  void (*showKioskScreen)() = nullptr;  // the mission screen after a flight
  // The editor's part of a mission start: its remembered menu window
  // forgotten, the mission world cleared, a mission loaded into its map.
  void (*forgetEditorMenu)() = nullptr;
  void (*clearMissionWorld)() = nullptr;
  int32_t (*editorLoadMission)(GUIWindow* root, const char* file, int32_t flags) = nullptr;
};
extern ShellRoomSlotsRecord ShellRoomSlots;

// Mode numbers of the spine's mode stack the shell looks at.
enum : int32_t { ShellModeFrame = 1, ShellModeEnter = 2, ShellModeMissionStart = 4, ShellModeQuit = 7, ShellModeScreen = 8 };

// The shell's entry (1 from the entry mode; 0 prepares the shell without
// pushing its mode, for a network game named on the command line).
void ShellStart(uint8_t enter);
// The handlers of the shell mode (one frame) and the entry mode.
void ShellFrame(int32_t mode, int32_t argument);
void ShellReenterFrame(int32_t mode, int32_t argument);
void ShellRequestState(int32_t state);
// Pushes the GUI screen mode and opens the screen with the procedure.
void ShellOpenGUIScreen(GUIWindowProc proc);
void ShellOpenKiosk(uint8_t destination, bool leaving);
void ShellOpenDestination(uint8_t destination);
void ShellSetReturnScroll(uint8_t destination);
// The return scroll of a destination, or -1 when it has none.
int32_t ShellReturnScroll(uint8_t destination);
void ShellLeave();
void ShellLeaveToMission(const char* missionFile);
// Tells the player in a box (the error stream where there is no display)
// that no flight starts because the mission cannot be read; the reader's own
// message has said what was wrong.
void ShellRefuseMission(const char* missionFile);
void ShellOpenMissionEditor();
void ShellReload();
void ShellQuitProgram();
// The panorama of an aircraft exhibit (the hangar for other values).
int32_t ShellExhibitPanorama(uint8_t exhibit);
// The shell's resource folders, as its start mounts them.
void ShellMountResources();
// Starts the front end's display when it is not up, with the cursor.
void ShellStartDisplay();

// The shortcut screen and its panel; the menu builder returns 1 when built.
int32_t ShellShortcutProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t ShellShortcutPanelProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t ShellBuildShortcutMenu(GUIWindow* panel);

// The exit question of the info room's back button.
void ShellExitConfirmation();
// The question's text, shared with the shortcut screen's "Exit Game".
int32_t ShellAskExit();
// The busy cursor shown before a long load.
void ShellShowBusyCursor();

// Room ticks (one per kind of state), run by ShellFrame.
void ShellLoadState(int32_t state);
void ShellRunState(int32_t state);
