// The network start of a loaded mission: every machine keeps the part of
// the mission it will simulate (the plan of mission_trim.h applied to each
// flight), writes it to "MultiPlayer.mis", reads it back and flies.
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/factory/mission_objects.h"
#include "missions/quick/quick_mission.h"
#include "missions/triggers/triggers.h"
#include "editor/briefing/network_briefing.h"
#include "multi/game/player_roster.h"
#include "multi/net/net_core.h"
#include "gui/network/lobby_session.h"
#include "gui/network/mission_transfer.h"
#include "gui/network/mission_trim.h"
#include "gui/network/net_screens.h"

// Members are split into kept and gone, then written back into the same array, so dropped aircraft
// stay reachable past the new count. With four members and dropped indexes 1 and 3, the array
// becomes 0, 2, 1, 3 and memberCount becomes 2. Null slots go into neither list and do not count.
void MpApplyGroupTrim(GroupEntity* g, const TrimPlan& plan) {
  if (!g || !g->members) return;
  const int n = g->memberCount;
  std::vector<bool> dropped(static_cast<size_t>(n), false);
  // Indexes outside the group are ignored, so a plan made for a longer member list cannot write
  // past the flags.
  for (int i : plan.dropped)
    if (i >= 0 && i < n) dropped[static_cast<size_t>(i)] = true;
  std::vector<SimEntity*> kept, gone;
  for (int i = 0; i < n; ++i) {
    SimEntity* m = g->members[i];
    if (!m) continue;
    if (dropped[static_cast<size_t>(i)]) {
      m->flags |= EntityFlagNotSaved;
      gone.push_back(m);
    } else {
      kept.push_back(m);
    }
  }
  int k = 0;
  for (SimEntity* m : kept) g->members[k++] = m;
  for (SimEntity* m : gone) g->members[k++] = m;
  g->memberCount = static_cast<int32_t>(kept.size());
  // Returning here also protects the placement below, which reads kept[0].
  if (plan.dropGroup || kept.empty()) {
    g->flags |= EntityFlagNotSaved;
    g->memberCount = 0;
    return;
  }
  if (plan.placeAtFirst) {
    g->position[0] = kept[0]->position[0];
    g->position[2] = kept[0]->position[2];
  }
  // This runs after the placement, so both shifts add up: with the first kept member at x 5000,
  // group and member both end at 7000. Group and kept members move by the same amount, which
  // preserves the formation; heights and dropped members are left alone.
  if (plan.move2000) {
    g->position[0] += 2000.0f;
    g->position[2] += 2000.0f;
    for (SimEntity* m : kept) {
      m->position[0] += 2000.0f;
      m->position[2] += 2000.0f;
    }
  }
}

// Only sets flags: the vehicles and their groups stay in the world until the mission is cleared,
// so this has to run before the file is written.
void MpDropVehicles(int hosting) {
  if (hosting) return;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity())
    if (e->Category() == CategoryVehicle) e->flags |= EntityFlagNotSaved;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->Subtype() == GroupDivision || g->Subtype() == GroupArmy) g->flags |= EntityFlagNotSaved;
  }
}

int MpStartNetworkMission() {
  const bool hosting = NetSession.hosting != 0;
  // A joiner learns its own slot at the start: the player list is fetched
  // again for it.
  MpFetchPlayerList();
  SetEntityIdBase(MpLocalOwnerBase());
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->Subtype() != GroupFlight || !g->members || g->memberCount < 1) continue;
    // One entry per slot, with a null member entered as false and false, so that the indexes in
    // the plan match those of g->members.
    std::vector<TrimMember> members;
    for (int i = 0; i < g->memberCount; ++i) {
      const SimEntity* m = g->members[i];
      members.push_back({m && (m->flags & EntityFlagPlayerToo) != 0, m && m == PlayerEntity});
    }
    MpApplyGroupTrim(g, MpPlanGroupTrim(members, hosting));
  }
  MpDropVehicles(hosting ? 1 : 0);
  const std::string path = MpReceivedMissionPath();
  int read = 0;
  // The world is cleared only once the trimmed file has been written, since that file is then the
  // only source to rebuild it from. If writing fails, the loaded world stays and the result is 0.
  if (WriteMissionFile(path.c_str())) {
    // The plane slots named the aircraft the clear takes away.
    MpRosterResetPlanes();
    ClearMissionWorld();
    read = ReadMissionFile(path.c_str());
  }
  NotebookState = {0, 0, nullptr, 0, 0};
  if (EditorSlots.startMission) EditorSlots.startMission();
  TimeFactor = 0.0f;
  GUIRequestClose();
  return read;
}

// Unlike the briefing's start, nothing is trimmed or written here: the old triggers and entities
// are removed first, then the built file is read into the emptied world.
int MpStartQuickMission() {
  MpFetchPlayerList();
  SetEntityIdBase(MpLocalOwnerBase());
  if (Triggers) FreeAllTriggers(Triggers);
  PurgeEntities();
  char path[260];
  // Without a path the read is skipped and the result is 0.
  const int read = QuickMissionPath(path, sizeof path) && ReadMissionFile(path);
  // The map's flight table from the local groups (army groups aside), for
  // the in-flight map; a player plane wherever one is free.
  FlightIconCount = 0;
  // The count advances only for accepted groups, so the table has no gaps, and the loop ends at
  // its capacity.
  for (SimEntity* e = FirstGroup(); e && FlightIconCount < FlightIconCapacity; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->Subtype() == GroupArmy) continue;
    FlightIconTable[FlightIconCount] = {nullptr, g, 0, 0};
    ++FlightIconCount;
  }
  // Does nothing when PlayerEntity is already set; otherwise the flights are tried in table order
  // until one provides it.
  for (int i = 0; i < FlightIconCount && !PlayerEntity; ++i)
    if (FlightIconTable[i].group && SetPlayerPlane(FlightIconTable[i].group, -1)) MissionHasPlayer = 1;
  QuickLobbyClose();
  if (EditorSlots.startMission) EditorSlots.startMission();
  TimeFactor = 0.0f;
  GUIRequestClose();
  return read;
}
