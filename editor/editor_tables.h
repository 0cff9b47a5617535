// The mission editor's tables the application spine fills. Least form until
// the editor arrives: the flight table and the world clear.
#pragma once

#include <cstdint>

class SimEntity;

struct EditorFlightRow {
  int32_t mapIcon;
  SimEntity* group;
};

struct EditorFlightTableRecord {
  static constexpr int32_t kRows = 64;
  EditorFlightRow rows[kRows];
  int32_t rowCount;
};
extern EditorFlightTableRecord EditorFlightTable;

// Clears the whole mission world; here the editor table and the player.
void ClearMissionWorld();
