// The in-flight edit mode ("Dynamic Mission Edit Mode"): a designer's tool
// inside the flight. Ctrl+Alt+Y freezes the simulation and opens the edit
// window over the picture: the designer selects aircraft, vehicles,
// structures and waypoint markers with the mouse, moves and turns them with
// the numeric keypad or by dragging, creates, deletes and changes objects
// from the menus, and saves the world as "testsave.mis".
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

class SimEntity;
class AircraftEntity;
class GroupEntity;

struct EditModeStateRecord {
  int32_t active = 0;      // while on, every key goes to the edit window
  int32_t windowOpen = 0;  // labels are drawn only while the window exists
  SimEntity* selection = nullptr;
  SimEntity* multiSelection[10] = {};
  int32_t helpShown = 0, labelsShown = 1;
  SimEntity* pickedEntity = nullptr;  // the subject of the open popup menu
  int32_t dragging = 0;
  uint32_t clickTime = 0, lastClickTime = 0;  // ms; clickTime 0: no click in progress
  int32_t lastMouseX = 0, lastMouseY = 0;
  GUIWindow* popupMenu = nullptr;
  GUIWindow* menuBar = nullptr;
};
extern EditModeStateRecord EditModeState;

// What the edit mode needs of the spine: the mission restart of the main
// loop with a mission file name, and the clock of clicks (ms).
struct EditModeServices {
  void (*restartMission)(const char* missionFile) = nullptr;
  uint32_t (*clock)() = nullptr;
};
extern EditModeServices EditModeHooks;

// Colours (ARGB).
constexpr uint32_t EditTitleColour = 0xFF0000FF, EditHelpColour = 0xFFFFFFFF, EditHelpRedColour = 0xFFFF0000,
                   EditMessageColour = 0xFF00AF00;
constexpr uint32_t EditSphereOwnSide = 0x640000FF, EditSphereOtherSide = 0x64FF0000,
                   EditSphereMarker = 0x64FF6400;

// Escape, "Return to Sim": the mode ends, the window closes, still paused.
void LeaveEditMode();
// "Restart Mission": leaves, restarts the current mission file, unpauses.
void LeaveEditModeAndRestart();

int32_t EditModeWindowProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
void EditModeKey(int key, int shift, int ctrl, int alt);
void MoveEditedEntity(SimEntity* entity, int key, int shift, int ctrl, int alt);
int SelectAtCursor();
void DragEditSelection(int dx, int dy);
void ShiftEntityRelativeToCamera(SimEntity* entity, int lateral, int forward);
// The entity drawn nearest the cursor (window pixels in the 800 x 600 GUI
// space), or null.
SimEntity* PickEntityAtCursor();
// A world point in the last picture's pixels, through its matrices: 1 when
// it lies in front of the camera.
int EditProjectPoint(const float position[3], float* pictureX, float* pictureY);
// Per frame after the picture: spheres, help and labels; also keeps the
// picture's matrices for picking.
void UpdateEditMode();
void DrawEditHelp();
void DrawEditSelection();
// Writes "testsave.mis" into the missions folder: 1 on success.
int SaveTestMission();
// Session set-up: the selection forgotten; and the multi-selection.
void ResetEditSelection();
void ClearEditMultiSelection();

// The menus and commands (edit_commands.cpp).
void CreateEditMenuBar(GUIWindow* window);
// Opens the popup for the picked entity's kind at (x, y): 1 when one opened.
int OpenEditPopup(int x, int y);
void CloseEditPopup();
// 1 when the (menu, item) pair was an edit command.
int HandleEditMenuCommand(int32_t menu, int32_t item);
// Creates a flight of the aircraft type code for a side (1, 2) beside the
// selection, or in front of the camera without one: the first plane.
AircraftEntity* CreateEditFlight(int32_t code, int32_t side);
SimEntity* PlaceEditEntity(int32_t code, int32_t paletteGroup);
int RemoveSelectedFromFlight();
void CreateWaysetForPicked();
void AddWaypointForPicked();
void ToggleEditLabels();
// The load-out labels of a type for the popup (count; labels into out).
int LoadoutLabels(int32_t typeCode, const char* out[7]);
// Vehicle path sets in use counted from set 0 to the first free one (at most 10).
int VehiclePathSetsInUse();

// Fills the slots of the in-flight commands, the input, the views and the
// mission writer that ask for the edit mode.
void InstallEditMode();
