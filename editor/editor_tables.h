// The mission editor's flight table that the application spine fills with
// the flights of a mission started from the command line.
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
