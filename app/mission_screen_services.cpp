#include "app/mission_screen_services.h"

#include <cstdio>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "editor/editor_tables.h"
#include "gui/gui_system.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/screens/mission_screens.h"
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

void LeaveToMission(const char* path) {
  CinemaIntroState = 0;
  CinemaRunning = 0;
  if (!ReadMissionForFlight(path)) {
    std::fprintf(stderr, "No flight: the mission \"%s\" could not be read.\n", path);
    return;
  }
  FlyReadMission();
}

// The mission flown again in a fresh session: no player aircraft until it
// is read.
void Refly(const char* name) {
  PlayerEntity = nullptr;
  LeaveToMission(name);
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
  SetUpSession();
  ResetMissionTables();
  ClearMissionWorld();
  if (!ReadMissionFile(path)) return 0;
  MissionLoaded = 1;
  if (EntityRegistryLive()) {
    for (SimEntity* group = FirstLocalGroup(); group; group = NextLocalGroup()) {
      if (group->Subtype() == kArmyGroup) continue;
      if (EditorFlightTable.rowCount >= EditorFlightTableRecord::kRows) break;
      EditorFlightTable.rows[EditorFlightTable.rowCount++].group = group;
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
}
