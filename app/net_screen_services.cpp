#include "app/net_screen_services.h"

#include <cstdio>
#include <cstring>

#include "core/resources/resource_manager.h"
#include "editor/editor_screen.h"
#include "gui/rooms/war_room.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "editor/briefing/network_briefing.h"
#include "multi/net/net_core.h"
#include "gui/network/net_screens.h"

namespace {

// The host's LOAD MISSION: the load dialog on mission files, starting in
// the missions folder (or wherever the dialog starts when it does not
// resolve). 1 with the chosen full path and its file name.
int ChooseHostMission(char* path, int pathSize, char* name, int nameSize) {
  MissionFileRequest request;
  request.flags = MissionFileLoad | MissionFileHasFilters | MissionFileHasFolder;
  std::snprintf(request.filters, sizeof request.filters, "%s", "Mission Files,*.MIS");
  char folder[260] = {}, file[260] = {};
  if (ResolveDataPath("missions", folder, file))
    std::snprintf(request.initialFolder, sizeof request.initialFolder, "%smissions\\", folder);
  RunMissionFileDialog(GUIGetRootWindow(), &request);
  if (!request.accepted || !request.path[0]) return 0;
  std::snprintf(path, static_cast<size_t>(pathSize), "%s", request.path);
  const char* base = request.path;
  for (const char* c = request.path; *c; ++c)
    if (*c == '\\' || *c == '/') base = c + 1;
  std::snprintf(name, static_cast<size_t>(nameSize), "%s", base);
  return 1;
}

}  // namespace

void InstallNetScreenServices() {
  // The game settings the host's START sends, the lobby, and the host and
  // join screens of a command-line start.
  InstallNetScreens();
  InstallNetworkBriefing();
  NetScreenSlots.chooseMissionFile = ChooseHostMission;
  NetUiSlots.openWarRoom = [](int mode) { WarRoomOpen(mode); };
}
