// The mission's own settings, apart from the session's header so that the
// results the session counts need not include the session.
#pragma once

#include <cstdint>

// The mission settings the set-up resets (read and written with the
// mission file).
struct MissionSettingsRecord {
  int32_t startHour, startMinute;
  float startSecond;
  int32_t reviveAllowance;  // revives the player may use
  int32_t revivesUsed;
  int32_t cinemaDay;
};
extern MissionSettingsRecord MissionSettings;
