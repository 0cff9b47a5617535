#include "app/mission_screen_services.h"

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "gui/gui_system.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/rooms/war_room.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "gui/missions/mission_screens.h"
#include "gui/missions/quick_screen.h"
#include "missions/session/session.h"
#include "core/text/file_helpers.h"

namespace {

constexpr int32_t kArmyGroup = 0x6001;

int OpenScreen(GUIWindowProc proc) {
  TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0);
  if (GUIOpen(proc, 0)) return 1;
  if (TheModeStack.Top() == ModeIdShellUi) TheModeStack.Pop();
  return 0;
}

void FlyReadMission() {
  TheModeStack.Push(ModeIdMissionStart, EnterFlightMode, 0);
  TimeFactor = 1.0f;
}

// The mission read into a fresh session and started.
void FlyMission(const char* path) {
  CinemaIntroState = 0;
  CinemaRunning = 0;
  if (!ReadMissionForFlight(path)) {
    // The player is told and stays in the shell.
    ShellRefuseMission(path);
    return;
  }
  FlyReadMission();
}

// A single mission or a campaign's goes to its briefing map first, where the
// player looks it over and flies it; a quick mission starts at once.
void LeaveToMission(const char* path) {
  if (GameType == GameSingleMission || GameType == GameCampaign)
    ShellLeaveToMission(path);
  else
    FlyMission(path);
}

// The mission flown again in a fresh session: no player aircraft until it
// is read.
void Refly(const char* name) {
  PlayerEntity = nullptr;
  FlyMission(name);
}

void DeletePrevious() {
  if (PreviousMissionPath[0]) DeleteFileForced(PreviousMissionPath);
  PreviousMissionPath[0] = 0;
}

}  // namespace

int ReadMissionForFlight(const char* path) {
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  // A session left live (the quick mission generator builds its world in
  // one) goes first: the file is read into a world of its own, never on top
  // of the entities already there.
  if (SessionLive()) TearDownSession();
  const float timeFactor = TimeFactor;
  SetUpSession();
  ResetMissionTables();
  ClearMissionWorld();
  if (!ReadMissionFile(path)) {
    // Nothing of the refused mission stays (the session's set-up started
    // the clock): the next flight sets up its own.
    TearDownSession();
    TimeFactor = timeFactor;
    return 0;
  }
  MissionLoaded = 1;
  if (EntityRegistryLive()) {
    for (SimEntity* group = FirstLocalGroup(); group; group = NextLocalGroup()) {
      if (group->Subtype() == kArmyGroup) continue;
      if (FlightIconCount >= FlightIconCapacity) break;
      FlightIconTable[FlightIconCount++].group = static_cast<GroupEntity*>(group);
    }
  }
  return 1;
}

void InstallMissionScreenServices() {
  MissionScreenShellRecord& s = MissionScreenShell;
  s.openScreen = OpenScreen;
  s.leaveToMission = LeaveToMission;
  s.reflyMission = Refly;
  s.quitProgram = [] { PushQuitMode(); };
  s.previousMissionPath = [] { return static_cast<const char*>(PreviousMissionPath); };
  s.deletePreviousMission = DeletePrevious;
  s.startedIntoNetworkGame = [] { return CommandLine.networkStart && CommandLine.networkUnderstood ? 1 : 0; };
  // The war room's parts on the screens, and the shell's destinations.
  s.openDestination = [](int32_t destination) { ShellOpenDestination(uint8_t(destination)); };
  s.createHeader = [](GUIWindow* root) { return WarRoomCreateHeader(root) ? 1 : 0; };
  s.createFooter = [](GUIWindow* root) { return WarRoomCreateFooter(root) ? 1 : 0; };
  s.createLabel = [](GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                     int32_t id, uint32_t style) {
    return int(WarRoomCreateLabel(parent, left, top, right, bottom, text, id, style));
  };
  // The war room opens the screens; after a flight the shell opens the
  // debrief.
  ShellRoomSlotsRecord& r = ShellRoomSlots;
  r.showMissionList = [](GUIWindow* root) { ShowMissionListScreen(root); };
  r.showCampaign = [](GUIWindow* root) { ShowCampaignScreen(root); };
  r.showQuickMission = [](GUIWindow* root) { ShowQuickMissionScreen(root, 0, nullptr); };
  r.showKioskScreen = [] { ShowDebriefScreen(); };
}
