// The weather and time dialog of the editor's "world" menu: a small modal
// box that shows the mission's visibility ("weather") or its start hour
// and ten-minute step ("time"). Only in the mission editor does OK accept
// the values; elsewhere the lists only show them.
#pragma once

#include <cstdint>

class GUIWindow;

enum : int32_t { WeatherDialogKind = 4102, TimeDialogKind = 4099 };
enum : int32_t { WeatherOkId = 0x1001, WeatherCancelId = 0x1002, HourListId = 0x1003, MinutesListId = 0x1005,
                 VisibilityListId = 0x1006 };

struct WeatherTimeResult {
  int32_t accepted;  // 1 when confirmed with OK in editor mode
  int32_t hour;
  int32_t minutes;
  int32_t visibility;
  int32_t kind;  // WeatherDialogKind or TimeDialogKind
};

struct VisibilityChoice {
  const char* text;
  int32_t value;
};
extern const VisibilityChoice VisibilityChoices[5];

// Runs the dialog over `parent` (the screen's root when null) until it
// closes; the answer is in the result.
void WeatherTimeDialog(WeatherTimeResult* result, GUIWindow* parent, int weather);
