#include "editor/editor_tables.h"

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/map_icons.h"
#include "missions/factory/mission_objects.h"

void ClearMissionWorld() {
  MapClearMissionIcons();
  FreeWaypointIconLinks();
  ResetWaypointLetters();
  WaySetCount = 0;
  EditorGroupCounts = {0, 0, 0, 0};
  ClearMissionNames();
  MissionHasPlayer = 0;
  PlayerEntity = nullptr;
}
