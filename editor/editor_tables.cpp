#include "editor/editor_tables.h"

#include <cstring>

#include "core/world/entity_registry.h"

EditorFlightTableRecord EditorFlightTable = {};

void ClearMissionWorld() {
  std::memset(&EditorFlightTable, 0, sizeof EditorFlightTable);
  PlayerEntity = nullptr;
}
