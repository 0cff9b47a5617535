// The load and save mission dialog: the in-game file chooser drawn with the
// GUI toolkit. The caller fills a MissionFileRequest, calls
// RunMissionFileDialog and, when `accepted` is 1, uses `path`.
//
// The dialog walks folders on a folder of its own: the process's current
// folder never changes while it runs, so data paths resolve as before. Its
// "drives" are the roots a player can reach here: the game folder (the
// folder the program runs in), the home folder and the file-system root.
#pragma once
#include <cstdint>

#include "gui/toolkit/gui_window.h"

enum : uint32_t {
  MissionFileLoad = 0x1,            // clear: save
  MissionFileHasFilters = 0x4,      // `filters` holds the file types
  MissionFileHasFolder = 0x8,       // `initialFolder` holds the starting folder
  MissionFileSelectingDrive = 0x1000,  // the dialog's own, while it shows the starting drive
};

struct MissionFileRequest {
  uint32_t flags = 0;
  char filters[1024] = {};        // "description,pattern,description,pattern..."
  char initialFolder[260] = {};
  int32_t accepted = 0;           // out: 1 on a confirmed file
  char path[260] = {};            // out: folder, "\", file name; empty when cancelled
};

// The folder and file name of the last confirmation, for the next use.
extern char RememberedMissionFolder[260];
extern char RememberedMissionFileName[64];
// The process's current folder when the dialog opened (only read: the
// dialog never changes it).
extern char SavedCurrentFolder[260];

// Control ids of the dialog.
enum : int32_t {
  MissionDialogOk = 4096,
  MissionDialogCancel = 4097,
  MissionDialogName = 4098,
  MissionDialogFolders = 4099,
  MissionDialogFiles = 4100,
  MissionDialogTypes = 4101,
  MissionDialogDrives = 4102,
  MissionDialogFolder = 4103,
};

// Builds the dialog over `parent` (the open screen's root when null), runs
// it until it closes and returns; the outcome stands in the request.
void RunMissionFileDialog(GUIWindow* parent, MissionFileRequest* request);
int32_t MissionFileDialogProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b);
void FillFileTypeList(GUIWindow* dialog);
void FillDriveList(GUIWindow* dialog);
void RefreshFileDialogLists(GUIWindow* dialog);

// The dialog's drive roots in their natural order ("C:\...\" each, ending
// in a backslash, no duplicates): the game folder, the home folder, the
// root. Tests and hosts may replace the source of the list.
extern int (*MissionDialogRoots)(char roots[][260], int capacity);
int MissionDialogDefaultRoots(char roots[][260], int capacity);
