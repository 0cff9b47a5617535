/*
 * Stores the war-room mode and turns it into a screen: WarRoomOpen saves the mode and opens
 * WarRoomProc, which on GUIMSG_OPEN reads it back, sets GameType and calls the matching callback
 * in ShellRoomSlots. The header builder reads the same global, so the mode has to be set before
 * the screen is built. WarRoomFlyMission later branches on GameType, either opening the mission
 * editor or reading the file for a flight. SplashFormatTexts stands apart and only fills the
 * caller's buffers.
 */
#include "gui/rooms/war_room.h"

#include <cstdio>

#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "gui/controls/label_panel.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"

int32_t WarRoomMode = 0;
const char* const VarnholdVersion = "1.00M";

namespace {

// Indexed by mode - 12, so mode 14 takes entry 2; the order must follow the mode numbers.
constexpr const char* kHeaders[8] = {"HdrSM.bmp",      "HdrCMPN.bmp",   "HdrQM.bmp",   "HdrQM.bmp",
                                     "HdrConnect.bmp", "HdrLobby.bmp", "HdrHost.bmp", "HdrJoin.bmp"};
constexpr const char* kBuildName = "Northgate";

}  // namespace

// The mask comes first: 0x10C becomes 12 and gives entry 0, while 20 gives null.
const char* WarRoomHeaderName(int32_t mode) {
  const int32_t m = mode & 0xFF;
  return m >= 12 && m <= 19 ? kHeaders[m - 12] : nullptr;
}

int32_t WarRoomOpen(int32_t mode) {
  WarRoomMode = mode;
  ShellOpenGUIScreen(WarRoomProc);
  return 1;
}

int32_t WarRoomProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  // Only the open message builds the room; others go to the root's own handler, or yield 0 without
  // a root.
  if (msg != GUIMSG_OPEN) return root ? root->HandleMessage(msg, a, b) : 0;
  if (root) root->SetSkinByName("KioskMission.bmp", 0);
  const ShellRoomSlotsRecord& s = ShellRoomSlots;
  switch (WarRoomMode & 0xFF) {
    case 12:
      GameType = GameSingleMission;
      if (s.showMissionList) s.showMissionList(root);
      return 0;
    case 13:
      GameType = GameCampaign;
      if (s.showCampaign) s.showCampaign(root);
      return 0;
    case 14:
      GameType = GameMultiplayer;
      // Unlike the other rooms, this one passes its callback's result back to the caller.
      return s.showConnection ? s.showConnection(root) : 0;
    case 15:
      GameType = GameQuickMission;
      if (s.showQuickMission) s.showQuickMission(root);
      return 0;
    default:
      return 0;
  }
}

GUIWindow* WarRoomCreateHeader(GUIWindow* parent) {
  GUIWindow* w = GUICreateWindow(parent, {0, 0, 800, 40}, GUISkinProc, -1, 0, nullptr, 1);
  // A mode without a header bitmap still gets its strip, just with no skin set.
  const char* name = WarRoomHeaderName(WarRoomMode);
  if (w && name) GUISendMessage(w, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>(name), 0);
  return w;
}

GUIWindow* WarRoomCreateFooter(GUIWindow* parent) {
  GUIWindow* w = GUICreateWindow(parent, {0, 460, 800, 600}, GUISkinProc, -1, 0x82, nullptr, 1);
  if (w) GUISendMessage(w, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>("FooterWR.bmp"), 0);
  return w;
}

int32_t WarRoomCreateLabel(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           const char* text, int32_t id, uint32_t style) {
  gdi::Rect r{left, top, right, bottom};
  GUIWindow* label = GUICreateLabel(parent, &r, text, id, style | 0x10000, 1);
  if (!label) return 0;
  GUISetWindowFont(label, 2);
  return 1;
}

int WarRoomFlyMission(const char* missionFile) {
  const ShellRoomSlotsRecord& s = ShellRoomSlots;
  switch (GameType) {
    case 1:
    case 2: {
      // The editor opens even without a file name; only the loading step needs one.
      ShellOpenGUIScreen(s.missionEditorProc);
      if (missionFile && missionFile[0] && s.editorLoadMission) {
        s.editorLoadMission(GUIGetRootWindow(), missionFile, 9);
        GUIInvalidateRect(GUIGetRootWindow(), nullptr);
      }
      break;
    }
    case 0:
      // These resets run before the file is read, so they have already happened when a mission is
      // refused.
      if (s.forgetEditorMenu) s.forgetEditorMenu();
      if (s.clearMissionWorld) s.clearMissionWorld();
      CinemaState.cinema = 0;
      CinemaState.cinemaFade = 0;
      if (!ReadMissionFile(missionFile)) {
        ShellRefuseMission(missionFile);
        return 0;
      }
      MissionLoaded = 1;
      if (s.pushMissionStart) s.pushMissionStart();
      TimeFactor = 1.0f;
      // Requested only after a successful read, so a refused mission leaves the screen open.
      GUIRequestClose();
      break;
    default:
      break;
  }
  return 1;
}

// snprintf cuts a text that is too long for its field and still terminates it.
void SplashFormatTexts(SplashTexts* out) {
  std::snprintf(out->label, sizeof out->label, "%s", "Northgate Interactive presents");
  std::snprintf(out->title, sizeof out->title, "%s", "Varnhold");
  std::snprintf(out->version, sizeof out->version, "Version %s (%s)", VarnholdVersion, kBuildName);
  std::snprintf(out->notice1, sizeof out->notice1, "%s", "Copyright the Varnhold developers.");
  std::snprintf(out->notice2, sizeof out->notice2, "%s", "All rights reserved.");
}
