#include "editor/editor_tables.h"

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/map_icons.h"
#include "editor/notebook_least.h"
#include "missions/factory/mission_objects.h"
#include "missions/session/session.h"

void ClearMissionWorld() {
  // Nothing stays selected: the objects the notebook showed are gone.
  NotebookState = {0, 0, nullptr, 0, 0};
  MapClearMissionIcons();
  // The mission's objects and points go; the fixed world stays.
  if (EntityRegistryLive()) PurgeEntities();
  FreeMissionWaypoints();
  FreeWaypointIconLinks();
  ResetWaypointLetters();
  WaySetCount = 0;
  EditorGroupCounts = {0, 0, 0, 0};
  ClearMissionNames();
  MissionHasPlayer = 0;
  PlayerEntity = nullptr;
}
