#include "editor/notebook_tables.h"

#include <cmath>

const NotebookOption AltitudeOptions[AltitudeOptionCount] = {
    {"30,000", 30000}, {"20,000", 20000}, {"10,000", 10000}, {"5,000", 5000}, {"2,000", 2000},
    {"1,000", 1000},   {"500", 500},      {"50", 50},        {"Ground", 0},
};
const NotebookOption SpeedOptions[SpeedOptionCount] = {
    {"350 mph", 350}, {"300 mph", 300}, {"250 mph", 250}, {"220 mph", 220}, {"170 mph", 170}, {"0 mph", 0},
};
const NotebookOption SkillOptions[SkillOptionCount] = {{"ACE", 75}, {"Veteran", 50}, {"Experienced", 25}, {"Rookie", 0}};
const char* const FuelOptions[FuelOptionCount] = {"Full", "3/4", "1/2", "1/4"};
const char* const HeadingWords[HeadingWordCount] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
const char* const PilotOptions[PilotOptionCount] = {"Human", "AI"};
const char* const HealthOptions[HealthOptionCount] = {"100%", "90%", "80%", "60%", "50%",
                                                      "40%",  "30%", "20%", "10%"};
const NotebookOption StanceOptions[StanceOptionCount] = {{"Advance", 2}, {"Hold", 0}};
const char* const LogicOptions[LogicOptionCount] = {"First Only", "OR", "AND"};

const NotebookOption OfferedChecks[OfferedCheckCount] = {
    {"Time", 0},
    {"Waypoint Reached", 2},
    {"Plane Damaged", 7},
    {"Remaining in Squad", 15},
    {"Alive in Squad", 16},
    {"Object Damaged", 9},
    {"Division Health <=", 18},
    {"Division Health >=", 17},
    {"Allied Destroyed", 19},
    {"Axis Destroyed", 20},
    {"Fuel Level", 24},
    {"Random", 25},
    {"Close To Flight", 27},
    {"Close to Target", 29},
    {"Close to Division", 30},
    {"None", 31},
};
const NotebookOption OfferedActions[OfferedActionCount] = {
    {"Change Waypoint", 1}, {"Play Sound", 3},  {"Display Text", 5}, {"Damage Plane", 23},   {"Damage Object", 10},
    {"Awaken Object", 21},  {"End Sim", 9},     {"Para Drop", 19},   {"Start a Trigger", 20}, {"No Action", 25},
};

namespace {
bool Offered(const NotebookOption* options, int count, int32_t kind) {
  for (int i = 0; i < count; ++i)
    if (options[i].value == kind) return true;
  return false;
}
}  // namespace

bool IsOfferedCheck(int32_t kind) { return Offered(OfferedChecks, OfferedCheckCount, kind); }
bool IsOfferedAction(int32_t kind) { return Offered(OfferedActions, OfferedActionCount, kind); }

bool IsPlayerFighterType(int32_t subtype) {
  switch (subtype) {
    case 0x1000: case 0x1001: case 0x1002: case 0x1003: case 0x1004: case 0x1005: case 0x100c:
      return true;
    default:
      return false;
  }
}

int NearestOption(const NotebookOption* options, int count, float value) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (std::fabs(static_cast<float>(options[i].value) - value) < std::fabs(static_cast<float>(options[best].value) - value))
      best = i;
  return best;
}

int HeadingSector(float yaw) {
  constexpr double Pi = 3.14159265358979323846;
  double a = std::fmod(static_cast<double>(yaw) + Pi / 8, 2 * Pi);
  if (a < 0) a += 2 * Pi;
  int sector = static_cast<int>(a / (Pi / 4));
  return sector < 0 ? 0 : sector % HeadingWordCount;
}

int32_t TriggerMenuId(int32_t base, int32_t displayNumber) { return base | (displayNumber & (TriggerMenuSpan - 1)); }

int32_t TriggerMenuNumber(int32_t base, int32_t id) {
  if ((id & ~(TriggerMenuSpan - 1)) != base) return 0;
  return id & (TriggerMenuSpan - 1);
}
