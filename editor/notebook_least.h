// The least of the property notebook and of the mission operations that the
// editor screen needs until they are built in full: the notebook window
// keeps what is selected and what kind of object it shows, adds a plane or
// a waypoint on its commands and reports the FLY button; loading reads the
// chosen file into a cleared world.
// The shown page with its apply, the hidden flag and the deletion are the
// notebook's pages and the mission operations (notebook_window.h,
// mission_ops.h, mission_delete.cpp).
#pragma once

#include <cstdint>

#include "editor/mission_ops.h"
#include "editor/notebook_tables.h"
#include "gui/toolkit/gui_window.h"

struct Trigger;

// `currentKind` is the kind the notebook shows (NotebookObjectKind).
struct NotebookStateRecord {
  int32_t selectionKind;  // 0 none, 2 group, 3 waypoint, 4 single object
  int32_t itemIndex;
  void* selected;
  int32_t currentKind;
  int32_t waySet;  // of the selected waypoint, 0..47
  int32_t page = 0;  // within the kind's pages
  int32_t tab = 0;   // the pressed tab
  Trigger* trigger = nullptr;  // shown on the trigger pages
};
extern NotebookStateRecord NotebookState;

// A "Select From Map" choice: while active, the next object chosen on the
// map goes to the field that asked for it instead of becoming the
// selection (NotebookPickResult).
struct PickFromMapRecord {
  int32_t active;
  int32_t kind, page, tab;  // where the pick started
  int32_t field;
};
extern PickFromMapRecord PickFromMapState;
// Offers an object chosen on the map (selection kind 2 group, 4 single
// object) to the pick: the field id that took it, 0 when refused (the pick
// goes on).
int32_t NotebookPickResult(GUIWindow* notebook, void* object, int32_t selectionKind);

GUIWindow* NotebookCreate(GUIWindow* parent, const gdi::Rect& rect);
int32_t NotebookProc(GUIWindow* notebook, uint32_t msg, uintptr_t a, uintptr_t b);
// Writes the values shown on the notebook's page into the selection.
void EditorApplyNotebook(GUIWindow* notebook, NotebookStateRecord* state);
// Reads the mission file at `path` (the file chosen, folder and all) into
// the cleared world, with no next mission or cinema of the mission before,
// and puts its flights, divisions, own ground objects and way sets on the
// map (a single mission's or campaign's briefing leaves out what the
// mission hides); the player's flight is selected outside a network game.
// 1 when it was read.
int EditorLoadMission(GUIWindow* root, const char* path);
// The editor's "load mission": a file that cannot be read keeps the open
// mission on the screen and says why in a message box. 1 when loaded.
int EditorLoadChosenMission(GUIWindow* root, const char* path);
// Sets an hour beyond 0..23, a visibility beyond the weather dialog's five
// and objects and points outside the world to the nearest allowed value:
// flags of what moved (0 for nothing). The report names them in a message
// box with the title given (nothing for no flags).
int EditorClampMissionValues();
void EditorReportClampedValues(int clamped, const char* title);
void EditorDeleteSelected(GUIWindow* root);
void EditorToggleHidden(GUIWindow* root);
