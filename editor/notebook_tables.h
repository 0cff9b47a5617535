// The property notebook's static tables: the kinds of object it shows, the
// page ids, the option lists of the flight, plane, division, unit and
// trigger pages, and the trigger menu ids.
#pragma once

#include <cstdint>

// The notebook entry shown for the selection.
enum NotebookObjectKind : int32_t {
  NotebookNothing = 0,
  NotebookAlliedFlight = 1,
  NotebookAxisFlight = 2,
  NotebookWaypoint = 3,
  NotebookAlliedDivision = 4,
  NotebookAxisDivision = 5,
  NotebookTrigger = 6,
  NotebookUnit = 7,
};
inline bool IsFlightKind(int32_t kind) { return kind == NotebookAlliedFlight || kind == NotebookAxisFlight; }

// Page window ids. Every page has an id of its own, so a page is found by
// id without doubt (the trigger Action page is not the Info page).
enum NotebookPageId : int32_t {
  PageEmpty = 0,
  PageAlliedFlight = 256,
  PageAlliedPlane = 768,
  PageAxisFlight = 512,
  PageAxisPlane = 1280,
  PageWayPoint = 1792,
  PageTarget = 2048,
  PageWaypointAction = 2304,
  PageAlliedDivision = 4096,
  PageAxisDivision = 4608,
  PageTriggerCheck = 5120,
  PageTriggerInfo = 5376,
  PageTriggerAction = 5888,
  PageUnit = 5632,
};

// A choice of a list: its text and its value.
struct NotebookOption {
  const char* text;
  int32_t value;
};

constexpr int AltitudeOptionCount = 9;
extern const NotebookOption AltitudeOptions[AltitudeOptionCount];  // feet
constexpr int SpeedOptionCount = 6;
extern const NotebookOption SpeedOptions[SpeedOptionCount];  // mph
constexpr int SkillOptionCount = 4;
extern const NotebookOption SkillOptions[SkillOptionCount];
constexpr int FuelOptionCount = 4;
extern const char* const FuelOptions[FuelOptionCount];
constexpr int HeadingWordCount = 8;
extern const char* const HeadingWords[HeadingWordCount];
constexpr int PilotOptionCount = 2;
extern const char* const PilotOptions[PilotOptionCount];  // "Human", "AI"
constexpr int HealthOptionCount = 9;
extern const char* const HealthOptions[HealthOptionCount];
constexpr int StanceOptionCount = 2;
extern const NotebookOption StanceOptions[StanceOptionCount];  // the unit's speed
constexpr int LogicOptionCount = 3;
extern const char* const LogicOptions[LogicOptionCount];

// The check and action kinds the editor offers, in list order.
constexpr int OfferedCheckCount = 16;
extern const NotebookOption OfferedChecks[OfferedCheckCount];
constexpr int OfferedActionCount = 10;
extern const NotebookOption OfferedActions[OfferedActionCount];
bool IsOfferedCheck(int32_t kind);
bool IsOfferedAction(int32_t kind);

// The aircraft types a player may fly.
bool IsPlayerFighterType(int32_t subtype);
constexpr int32_t V1Subtype = 0x100f;
constexpr int32_t SpitfireSubtype = 0x100c;
constexpr int32_t FlakTowerSubtype = 0x3024;

// Units of the pages.
constexpr float FeetPerMetre = 3.275f;
constexpr float MetresPerSecondPerMph = 0.44722718f;
constexpr float GroundRuleFeet = 4990.0f;  // lower heights are above the ground
constexpr float WorldLimitX = 236236.0f;
constexpr float WorldLimitZ = 152152.0f;

// The option nearest to a value (ties keep the earlier one).
int NearestOption(const NotebookOption* options, int count, float value);
// The heading word's index of a yaw (radians).
int HeadingSector(float yaw);

// The trigger menus: an "edit" and a "delete" item per trigger. Each item
// id is the menu's base plus the trigger's display number, so every id is
// its menu's and its trigger's alone whatever the count.
constexpr int32_t TriggerEditMenuBase = 0x10000;
constexpr int32_t TriggerDeleteMenuBase = 0x20000;
constexpr int32_t TriggerMenuSpan = 0x10000;
int32_t TriggerMenuId(int32_t base, int32_t displayNumber);
// The display number of a menu item id of that menu; 0 when it is not one.
int32_t TriggerMenuNumber(int32_t base, int32_t id);

// One field of a page: its id, control kind (1 list, 2 text, 4 read-only
// list, 8 short text, 16 caption, 64 multi-line text), label, rectangle
// (relative to the page) and, for lists with fixed choices, the choices
// ending with "".
struct NotebookFieldSpec {
  int32_t id;
  int32_t kind;
  const char* label;
  int32_t rect[4];
  const char* const* items;  // null: filled at run time
};
struct NotebookPageSpec {
  int32_t pageId;
  int32_t count;
  const NotebookFieldSpec* fields;
};
// The page of an entry (NotebookObjectKind) and page index; null when the
// entry has no such page.
const NotebookPageSpec* NotebookPageOf(int32_t kind, int32_t page);
// The field of a page by id, null when none.
const NotebookFieldSpec* NotebookFieldOf(const NotebookPageSpec* page, int32_t id);
// The index of a choice of a field, -1 when it has none of that text. The
// case of the letters does not count: the aircraft lists spell some type
// names otherwise than the catalog ("B-26c" for "B-26C").
int NotebookChoiceIndex(const NotebookFieldSpec* field, const char* text);
