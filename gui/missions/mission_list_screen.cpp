// The single-mission screen: the missions of the data folders and archives
// by type (Allied, Axis, Allied Training, Axis Training, Custom), the
// selected mission's summary, and LOAD to fly it.
#include <cstring>

#include "core/resources/resource_manager.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/campaign/mission_list.h"
#include "gui/missions/mission_screens.h"
#include "missions/session/session.h"

namespace {

// The list and drop list keep their state in user slots 0 and 1: their
// replaced procedures go into slot 10.
constexpr int32_t kListProcSlot = 10;

GUIWindow* gPanel = nullptr;
// Neither this handle nor gSummary is cleared when the screen closes, so the functions that use
// them later ask GUIIsLive first.
GUIWindow* gList = nullptr;
GUIWindow* gTypes = nullptr;
GUIWindow* gSummary = nullptr;

// A row's position says nothing about its entry, because the list is filtered by type. With
// entries Allied, Axis, Allied, row 1 of the Allied list is entry 2, and SelectedEntry reads that
// 2 back from data1.
void AddEntryItem(GUIWindow* list, int32_t index) {
  GUIListItem item{};
  GUIListSetText(&item, MissionListEntries[index].displayName);
  item.data1 = index;
  item.data2 = index;  // the entry is found again by its index
  GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
}

// The list box filled with the entries of one type, the first selected.
void FillListOfType(int32_t type) {
  if (!GUIIsLive(gList)) return;
  // Without this the rows of the type shown before would stay above the new ones.
  MissionScreenEmptyList(gList);
  for (int32_t i = 0; i < MissionListCount; ++i)
    if (MissionListEntries[i].type == type) AddEntryItem(gList, i);
  GUISendMessage(gList, GUIMSG_SETSEL, 0, 0);
}

// The entry of the list box's selection, or -1.
int32_t SelectedEntry() {
  if (!GUIIsLive(gList)) return -1;
  const int32_t sel = GUISendMessage(gList, GUIMSG_GETSEL, 0, 0);
  if (sel < 0) return -1;
  GUIListItem item{};
  // Set to -1 beforehand, so an item that the list does not fill in counts as no entry.
  item.data1 = -1;
  GUISendMessage(gList, GUIMSG_GETITEM, uintptr_t(uint32_t(sel)), reinterpret_cast<uintptr_t>(&item));
  // Callers index MissionListEntries with the result unchecked apart from its sign, so an index
  // outside the current count has to become -1 here.
  return item.data1 >= 0 && item.data1 < MissionListCount ? item.data1 : -1;
}

}  // namespace

void ShowSelectedMissionSummary() {
  const int32_t entry = SelectedEntry();
  if (entry < 0 || !GUIIsLive(gSummary)) return;
  gSummary->SetText(" ");
  gSummary->SetText(MissionListEntries[entry].summary);
  // The view may still be scrolled down from a longer summary.
  GUITextEditSetTopLine(gSummary, 0);
}

int ShowMissionListScreen(GUIWindow* root) {
  // Cleared before the first step that can fail, so a build that stops early leaves no handles of
  // an earlier screen behind.
  gPanel = gList = gTypes = gSummary = nullptr;
  // Until BuildMissionList has run, a count of 0 makes SelectedEntry refuse every index.
  MissionListCount = 0;
  if (!MissionScreenHeader(root) || !MissionScreenFooter(root)) return 0;
  GUIWindow* panel = GUICreatePanel(root, {50, 65, 750, 435}, "DialogA.bmp", -1, 0);
  if (!panel) return 0;
  MissionScreenChainProc(panel, MissionListScreenProc);
  gPanel = panel;
  if (!MissionScreenLabel(panel, 50, 50, 225, 60, "MISSION", -1, 0)) return 0;
  gList = GUICreateListBox(panel, {50, 65, 225, 270}, MissionListBoxId, 0);
  if (!gList) return 0;
  MissionScreenChainProc(gList, MissionListBoxProc, kListProcSlot);
  if (!MissionScreenLabel(panel, 50, 280, 225, 290, "TYPE", -1, 0)) return 0;
  gTypes = GUICreateDropList(panel, {55, 300, 220, 322}, MissionTypeListId, 0);
  if (!gTypes) return 0;
  // MissionTypeListProc uses the selected row itself as the type, so the rows must be added in the
  // order of the type numbers.
  for (int32_t t = 0; t < MissionTypeCount; ++t) {
    GUIListItem item{};
    GUIListSetText(&item, MissionTypeLabel(t));
    item.data1 = t;
    GUISendMessage(gTypes, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
  GUISendMessage(gTypes, GUIMSG_SETSEL, 0, 0);
  // Installed after the rows are in and the first is selected, so MissionTypeListProc does not act
  // on messages from the filling while the summary view and the mission list are still to be made.
  MissionScreenChainProc(gTypes, MissionTypeListProc, kListProcSlot);
  GUIWindow* second = GUICreatePanel(panel, {245, 50, 650, 270}, "DialogB.bmp", -1, 0);
  if (!second) return 0;
  gSummary = GUICreateTextEdit(second, {30, 30, 375, 190}, "TextMultiLin.bmp", MissionSummaryViewId, GUIEDIT_READONLY);
  if (!gSummary) return 0;
  if (!MissionScreenButton(panel, {387, 275, 427, 325}, MissionScreenLoadId, 0, "LOAD", "ButBlk.bmp", 28)) return 0;
  if (!MissionScreenButton(panel, {467, 275, 517, 325}, MissionScreenCancelId, 0, "CANCEL", "ButRed.bmp", 1)) return 0;
  // The order matters: the entries must exist before the list can be filtered, and a row must be
  // selected before its summary can be shown.
  BuildMissionList();
  FillListOfType(MissionTypeAllied);
  ShowSelectedMissionSummary();
  return 1;
}

int32_t MissionListScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg == GUIMSG_COMMAND && int32_t(a) == MissionScreenCancelId) {
    GUIRequestClose();
    return 1;
  }
  if (msg == GUIMSG_COMMAND && int32_t(a) == MissionScreenLoadId) {
    const int32_t entry = SelectedEntry();
    // With nothing selected LOAD is swallowed and the screen stays open.
    if (entry < 0) return 1;
    GUISetCursor(2);
    char path[MissionListPathSize];
    // The path is copied first, so it no longer depends on the entry table while the GUI closes
    // and the resources are mounted. The copy takes MissionListPathSize bytes whatever the
    // string's length, and the line after it guarantees the terminator.
    std::memcpy(path, MissionListEntries[entry].path, sizeof path);
    path[sizeof path - 1] = 0;
    GUIClose();
    // Mounted before the shell is called, because the path it receives is the name of a resource
    // item.
    MountResources("*.sqs");
    MountResourceFolder("*.sqg");
    RegisterMissionDataPaths();
    if (MissionScreenShell.leaveToMission) MissionScreenShell.leaveToMission(path);
    return 1;
  }
  return MissionScreenPassOn(panel, msg, a, b);
}

int32_t MissionTypeListProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The drop list handles the message first, so GETSEL below already gives the new row.
  const int32_t r = MissionScreenPassOn(list, msg, a, b, kListProcSlot);
  if (msg == GUIMSG_SELCHANGE && GUIIsLive(list)) {
    const int32_t type = GUISendMessage(list, GUIMSG_GETSEL, 0, 0);
    if (type >= 0) {
      FillListOfType(type);
      ShowSelectedMissionSummary();
    }
  }
  return r;
}

int32_t MissionListBoxProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The click has to reach the list box first: its own procedure moves the selection that the
  // summary is then read from.
  const int32_t r = MissionScreenPassOn(list, msg, a, b, kListProcSlot);
  if (msg == GUIMSG_LBUTTONDOWN && GUIIsLive(list)) {
    ShowSelectedMissionSummary();
    const int32_t sel = GUISendMessage(list, GUIMSG_GETSEL, 0, 0);
    if (sel >= 0) GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(uint32_t(sel)), 0);
  }
  return r;
}

int32_t SingleMissionScreenProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  return MissionScreenBuildOnOpen(root, msg, a, b, ShowMissionListScreen);
}

int OpenSingleMissionScreen() { return MissionScreenOpen(SingleMissionScreenProc); }
