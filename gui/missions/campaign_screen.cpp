// The campaign screen: the campaigns with each one's status and next
// mission; LOAD flies the next mission (the intro movie before the first),
// RESET starts the campaign afresh, CALLSIGN renames the player.
#include <cstring>

#include "gui/controls/dialogs.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/list_box.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/campaign/campaign.h"
#include "gui/missions/mission_screens.h"

// Builds the campaign screen and answers its list and buttons. The windows that change later are
// kept in four shared pointers, which the list and panel handlers use after ShowCampaignScreen has
// set them. A campaign's row in the list is also its index in the campaign data, and ShowCampaign
// turns that index into the status, the next-mission text and the state of LOAD. The list has to
// be filled before a row can be selected, so a refill is followed by a new selection.
static int32_t CampaignRootProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);

namespace {

// The list's earlier handler is kept under this slot; chaining and passing on must both name it,
// or the list would lose its normal behaviour.
constexpr int32_t kListProcSlot = 10;

GUIWindow* gList = nullptr;
GUIWindow* gStatus = nullptr;
GUIWindow* gNext = nullptr;
GUIWindow* gLoad = nullptr;

// Gives -1 when the list is gone, when no row is selected or when the row lies outside the
// campaigns; callers take that as nothing to do.
int32_t SelectedCampaign() {
  if (!GUIIsLive(gList)) return -1;
  const int32_t sel = GUISendMessage(gList, GUIMSG_GETSEL, 0, 0);
  return sel >= 0 && sel < CampaignCount ? sel : -1;
}

void FillCampaignList() {
  if (!GUIIsLive(gList)) return;
  // Emptied first, since a reset fills the list a second time and would otherwise double the rows.
  MissionScreenEmptyList(gList);
  for (int32_t i = 0; i < CampaignCount; ++i) {
    GUIListItem item{};
    char text[CampaignNameSize];
    CampaignListText(i, text, sizeof text);
    GUIListSetText(&item, text);
    item.data1 = i;
    GUISendMessage(gList, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
}

// The status box, LOAD's state and the next-mission box of a campaign.
void ShowCampaign(int32_t index, const char* wonText) {
  // With nothing selected the boxes and LOAD stay as they are.
  if (index < 0) return;
  ShowCampaignStatusText(index);
  if (GUIIsLive(gLoad)) gLoad->SetState(GUISTATE_DISABLED, CampaignPlayable(index) ? 0 : 1);
  if (!GUIIsLive(gNext)) return;
  // Static to keep 8 KB off the stack; the text is written anew on each call.
  static char text[8192];
  CampaignNextMissionText(index, wonText, text, sizeof text);
  gNext->SetText(" ");
  gNext->SetText(text);
  // The box may have been scrolled down in the previous campaign's text.
  GUITextEditSetTopLine(gNext, 0);
}

}  // namespace

void ShowCampaignStatusText(int32_t index) {
  if (!GUIIsLive(gStatus)) return;
  char text[512];
  CampaignStatusText(index, text, sizeof text);
  gStatus->SetText(text);
}

int ShowCampaignScreen(GUIWindow* root) {
  // Cleared before anything is built, so a build that stops halfway leaves no pointers to the
  // windows of an earlier screen.
  gList = gStatus = gNext = gLoad = nullptr;
  if (!MissionScreenHeader(root) || !MissionScreenFooter(root)) return 0;
  GUIWindow* panel = GUICreatePanel(root, {50, 65, 750, 435}, "DialogA.bmp", -1, 0);
  if (!panel) return 0;
  MissionScreenChainProc(panel, CampaignScreenProc);
  if (!MissionScreenLabel(panel, 50, 40, 225, 50, "CAMPAIGN", -1, 0)) return 0;
  gList = GUICreateListBox(panel, {50, 57, 225, 195}, CampaignListBoxId, 0);
  if (!gList) return 0;
  MissionScreenChainProc(gList, CampaignListProc, kListProcSlot);
  // Loading comes before filling, because the fill runs up to CampaignCount and asks for the text
  // of each campaign.
  LoadCampaignList();
  FillCampaignList();
  gLoad = MissionScreenButton(panel, {300, 275, 350, 325}, CampaignLoadId, 0, "LOAD", "ButBlk.bmp", 0);
  if (!gLoad) return 0;
  if (!MissionScreenButton(panel, {380, 275, 430, 325}, CampaignCancelId, 0, "CANCEL", "ButRed.bmp", 0) ||
      !MissionScreenButton(panel, {460, 275, 510, 325}, CampaignResetId, 0, "RESET", "ButGrn.bmp", 0) ||
      !MissionScreenButton(panel, {540, 275, 590, 325}, CampaignCallsignId, 0, "CALLSIGN", "ButBlu.bmp", 0))
    return 0;
  if (!MissionScreenLabel(panel, 50, 205, 225, 215, "STATUS", -1, 0)) return 0;
  gStatus = GUICreateTextEdit(panel, {50, 220, 225, 330}, "TextMultiLin.bmp", CampaignStatusBoxId, GUIEDIT_READONLY);
  if (!gStatus) return 0;
  if (!MissionScreenLabel(panel, 245, 40, 650, 50, "NEXT MISSION", -1, 0)) return 0;
  GUIWindow* box = GUICreatePanel(panel, {245, 55, 650, 270}, "DialogB.bmp", -1, 0);
  if (!box) return 0;
  gNext = GUICreateTextEdit(box, {30, 30, 375, 190}, "TextMultiLin.bmp", CampaignNextMissionBoxId, GUIEDIT_READONLY);
  if (!gNext) return 0;
  // Done after the status and next-mission boxes exist, since ShowCampaign writes into them. With
  // no campaigns the selection is skipped, SelectedCampaign gives -1 and ShowCampaign returns at
  // once.
  if (CampaignCount > 0) GUISendMessage(gList, GUIMSG_SETSEL, uintptr_t(uint32_t(CampaignListSelection())), 0);
  ShowCampaign(SelectedCampaign(), "YOU WON !!");
  return 1;
}

int32_t CampaignListProc(GUIWindow* list, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The list's own handler moves the selection, so the old row has to be read before the message
  // is passed on and the new one after it.
  const int32_t before = msg == GUIMSG_LBUTTONDOWN ? SelectedCampaign() : -1;
  const int32_t r = MissionScreenPassOn(list, msg, a, b, kListProcSlot);
  if (msg == GUIMSG_LBUTTONDOWN && GUIIsLive(list)) {
    const int32_t now = SelectedCampaign();
    // A click on the row already selected changes nothing, which also keeps the scroll position of
    // the next-mission text.
    if (now >= 0 && now != before) ShowCampaign(now, "YOU WON !!!");
  }
  return r;
}

int32_t CampaignScreenProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg != GUIMSG_COMMAND) return MissionScreenPassOn(panel, msg, a, b);
  const int32_t index = SelectedCampaign();
  switch (int32_t(a)) {
    case CampaignCancelId:
      GUIRequestClose();
      return 1;
    case CampaignLoadId: {
      if (index < 0) return 1;
      GUISetCursor(2);
      char path[512];
      // On failure the cursor is put back and the screen stays open for another choice.
      if (!StartCampaignMission(index, path, sizeof path)) {
        GUISetCursor(0);
        return 1;
      }
      // The menu is closed before the mission is entered; `path` is a local copy and outlives the
      // windows.
      GUIClose();
      if (MissionScreenShell.leaveToMission) MissionScreenShell.leaveToMission(path);
      return 1;
    }
    case CampaignResetId: {
      if (index < 0) return 1;
      // Anything but the first button, "Yes", leaves the campaign as it is.
      if (GUIMessageBox("reset campaign", "Yes", "No", nullptr, "Are you sure you wish to reset this campaign?") != 1)
        return 1;
      ResetCampaign(index);
      FillCampaignList();
      // The refill emptied the list, so the same row is selected again before its texts are shown.
      GUISendMessage(gList, GUIMSG_SETSEL, uintptr_t(uint32_t(index)), 0);
      ShowCampaign(SelectedCampaign(), "YOU WON !!!");
      // After a reset LOAD is enabled in any case, whatever ShowCampaign has just set.
      if (GUIIsLive(gLoad)) gLoad->SetState(GUISTATE_DISABLED, 0);
      return 1;
    }
    case CampaignCallsignId: {
      if (index < 0) return 1;
      char name[31];
      const char* now = CampaignRecords[index].callsign;
      // The box opens with the present callsign, or "Player" when it is empty. At most 30
      // characters are copied, and strncpy adds no terminator to a longer name, so the next line
      // sets it.
      std::strncpy(name, now[0] ? now : "Player", sizeof name - 1);
      name[sizeof name - 1] = 0;
      if (GUIInputBox("Enter Callsign", "OK", "Cancel", nullptr, "", name, sizeof name) != 1) return 1;
      ChangeCampaignCallsign(index, name);
      return 1;
    }
    default:
      return MissionScreenPassOn(panel, msg, a, b);
  }
}

int32_t CampaignRootProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  return MissionScreenBuildOnOpen(root, msg, a, b, ShowCampaignScreen);
}

int OpenCampaignScreen() { return MissionScreenOpen(CampaignRootProc); }
