/*
 * These are the constant tables behind the property notebook and the small lookups that read them.
 * One group pairs list texts with the numbers they stand for, and the other lays out the pages as
 * arrays of fields. A caller goes from object kind and page index to a page with NotebookPageOf,
 * from page and id to a field with NotebookFieldOf, and from field and text to a list position
 * with NotebookChoiceIndex. Several page lists repeat an option table's texts in the same order,
 * so a position found in one fits the other; the two must be changed together. Nothing here is
 * modified at run time.
 */
#include "editor/notebook_tables.h"

#include <cmath>

// Runs from high to low, which decides ties in NearestOption: 25,000 is equally far from the first
// two entries and gives 30,000.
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
// The steps are uneven, with no 70%, so a percentage cannot be worked out from the position:
// position 3 is 60%.
const char* const HealthOptions[HealthOptionCount] = {"100%", "90%", "80%", "60%", "50%",
                                                      "40%",  "30%", "20%", "10%"};
const NotebookOption StanceOptions[StanceOptionCount] = {{"Advance", 2}, {"Hold", 0}};
const char* const LogicOptions[LogicOptionCount] = {"First Only", "OR", "AND"};

// The value is the check's kind number and has nothing to do with the position: position 2, Plane
// Damaged, is kind 7. None is an entry like the others, so IsOfferedCheck accepts 31.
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
// Action kinds are numbered apart from check kinds: 25 is No Action here but Random among the
// checks, so a number must be looked up in its own table.
const NotebookOption OfferedActions[OfferedActionCount] = {
    {"Change Waypoint", 1}, {"Play Sound", 3},  {"Display Text", 5}, {"Damage Plane", 23},   {"Damage Object", 10},
    {"Awaken Object", 21},  {"End Sim", 9},     {"Para Drop", 19},   {"Start a Trigger", 20}, {"No Action", 25},
};

namespace {
// Compares values, not positions or texts, and relies on count matching the table's length.
bool Offered(const NotebookOption* options, int count, int32_t kind) {
  for (int i = 0; i < count; ++i)
    if (options[i].value == kind) return true;
  return false;
}
}  // namespace

bool IsOfferedCheck(int32_t kind) { return Offered(OfferedChecks, OfferedCheckCount, kind); }
bool IsOfferedAction(int32_t kind) { return Offered(OfferedActions, OfferedActionCount, kind); }

// The accepted numbers are not one run: 0x1000 to 0x1005 and then 0x100c, the SpitfireSubtype of
// the header. A plain range test would also let in 0x1006 to 0x100b.
bool IsPlayerFighterType(int32_t subtype) {
  switch (subtype) {
    case 0x1000: case 0x1001: case 0x1002: case 0x1003: case 0x1004: case 0x1005: case 0x100c:
      return true;
    default:
      return false;
  }
}

// Keeps the best position so far and moves on only for a strictly smaller distance. With
// AltitudeOptions, 7,000 gives position 3 (5,000 is 2,000 away, 10,000 is 3,000 away), while 7,500
// ties and stays at position 2. The table needs at least one entry, since 0 is returned even for a
// count of zero.
int NearestOption(const NotebookOption* options, int count, float value) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (std::fabs(static_cast<float>(options[i].value) - value) < std::fabs(static_cast<float>(options[best].value) - value))
      best = i;
  return best;
}

int HeadingSector(float yaw) {
  constexpr double Pi = 3.14159265358979323846;
  // Adding half a sector centres each word on its direction, so N covers 22.5 degrees on both
  // sides of zero. A yaw of 0.5 becomes about 0.893, which is 1.14 sectors and gives 1, NE.
  double a = std::fmod(static_cast<double>(yaw) + Pi / 8, 2 * Pi);
  // fmod keeps the sign of its first argument, so negative yaws need a full turn added. For -1.5
  // the sum is about -1.107, which becomes 5.176 and gives sector 6, W.
  if (a < 0) a += 2 * Pi;
  int sector = static_cast<int>(a / (Pi / 4));
  // A tiny negative angle plus a full turn can round to exactly a full turn, which would give
  // sector 8; the remainder brings it back to 0, N.
  return sector < 0 ? 0 : sector % HeadingWordCount;
}

// The bases have their low 16 bits clear, so the OR acts as an addition: delete base 0x20000 and
// number 5 give 0x20005. Only numbers from 1 to 0xFFFF survive the way back through
// TriggerMenuNumber, because higher bits are masked off.
int32_t TriggerMenuId(int32_t base, int32_t displayNumber) { return base | (displayNumber & (TriggerMenuSpan - 1)); }

int32_t TriggerMenuNumber(int32_t base, int32_t id) {
  // The bits above the low 16 must equal the base, which keeps the menus apart: 0x20005 asked of
  // the edit base 0x10000 gives 0, and of the delete base gives 5.
  if ((id & ~(TriggerMenuSpan - 1)) != base) return 0;
  return id & (TriggerMenuSpan - 1);
}

#include <cstring>
#include <strings.h>

namespace {

// Closes each fixed list. No length is stored beside a list, so one without this entry would send
// NotebookChoiceIndex past its end.
#define END ""
const char* const AlliedSquads[] = {"Ambrose", "Baddog", "Darkfold", "Highway", "Mascot", "Newcross",
                                    "Quadrant", "Reflex", "Steeple", "Yorkshire", END};
const char* const AxisSquads[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", END};
const char* const AlliedFlights[] = {"White", "Red", "Yellow", "Blue", END};
const char* const AxisFlights[] = {"First", "Second", "Third", "Fourth", END};
const char* const AlliedNations[] = {"American", "British", END};
const char* const AxisNations[] = {"German", END};
const char* const AlliedAircraft[] = {"HH-MkII", "P-38J", "B-17E", "B-26c", "Spitfire IX", "P-47D", "B-24D", "C-47A", END};
const char* const AxisAircraft[] = {"Me 262A", "MC-202", "Fw 190A", "Ju 88A", "He 111h", "Ar 234B", "V1", END};
const char* const Altitudes[] = {"30,000", "20,000", "10,000", "5,000", "2,000", "1,000", "500", "50", "Ground", END};
const char* const Speeds[] = {"350 mph", "300 mph", "250 mph", "220 mph", "170 mph", "0 mph", END};
const char* const Headings[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", END};
const char* const Pilots[] = {"Human", "AI", END};
const char* const Ratings[] = {"ACE", "Veteran", "Experienced", "Rookie", END};
const char* const Fuels[] = {"Full", "3/4", "1/2", "1/4", END};
const char* const Stances[] = {"Advance", "Hold", END};
const char* const Healths[] = {"100%", "90%", "80%", "60%", "50%", "40%", "30%", "20%", "10%", END};
const char* const Objectives[] = {"YES", "NO", END};
const char* const Logics[] = {"First Only", "OR", "AND", END};
// The order is the reverse of Objectives: yes is position 1 here and position 0 there, so a
// position must not be carried from one list to the other.
const char* const InfoObjectives[] = {"No", "Yes", END};
const char* const Chances[] = {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%", END};
const char* const TargetTypes[] = {"Location", "Flight", "Division", "Runway", "Vehicle", "Structure", END};
// Matches AltitudeOptions by position but not by text: position 4 is 2,000 in both, yet looking up
// "2,000" here finds nothing. The ground wording starts below GroundRuleFeet.
const char* const TargetAltitudes[] = {"30,000", "20,000", "10,000", "5,000", "2,000 Above Gnd", "1,000 Above Gnd",
                                       "500 Above Gnd", "50 Above Gnd", "Gnd", END};
const char* const TargetClasses[] = {"None", "Allied Armor", "Allied AA", "Allied Artillery", "Allied Misc",
                                     "Axis Armor", "Axis AA", "Axis Artillery", "Axis Misc", END};
#undef END

// Both sides share ids, controls and rectangles and differ only in the four lists passed in, so a
// layout change here reaches both pages.
#define FLIGHT_PAGE(squads, flights, nations, aircraft)                          \
  {                                                                              \
    {1, 8, "Side", {52, 34, 155, 56}, nullptr},                                  \
    {2, 1, "Squad", {104, 66, 204, 88}, squads},                                 \
    {3, 1, "Flight", {104, 88, 204, 110}, flights},                              \
    {8, 1, "Nationality", {104, 110, 204, 132}, nations},                        \
    {4, 1, "Aircraft", {104, 132, 204, 154}, aircraft},                          \
    {21, 1, "Altitude", {104, 154, 204, 176}, Altitudes},                        \
    {23, 1, "Speed", {104, 176, 204, 198}, Speeds},                              \
    {22, 4, "Heading", {104, 198, 204, 220}, Headings},                          \
    {20, 2, "Meter X", {120, 220, 204, 242}, nullptr},                           \
    {19, 2, "Meter Y", {120, 242, 204, 264}, nullptr},                           \
    {25, 1, "Way Set", {104, 264, 204, 286}, nullptr},                           \
  }
const NotebookFieldSpec AlliedFlightFields[] = FLIGHT_PAGE(AlliedSquads, AlliedFlights, AlliedNations, AlliedAircraft);
const NotebookFieldSpec AxisFlightFields[] = FLIGHT_PAGE(AxisSquads, AxisFlights, AxisNations, AxisAircraft);
#undef FLIGHT_PAGE

// Serves the allied and the axis plane page alike. Field ids are unique only within a page: 8 is
// the fuel here and the nationality on the flight pages.
const NotebookFieldSpec PlaneFields[] = {
    {16, 8, nullptr, {26, 34, 180, 56}, nullptr},
    {17, 1, "Pilot", {104, 66, 204, 88}, Pilots},
    {18, 1, "Rating", {104, 88, 204, 110}, Ratings},
    {8, 1, "Internal Fuel", {104, 110, 204, 132}, Fuels},
    {24, 1, "Loadout", {104, 132, 204, 154}, nullptr},
};

const NotebookFieldSpec WayPointFields[] = {
    {24, 16, nullptr, {52, 34, 155, 56}, nullptr},
    {33, 8, "Distance to Next", {120, 66, 204, 88}, nullptr},
    {34, 8, "ETA", {137, 88, 204, 110}, nullptr},
    {25, 2, "Meter X", {129, 110, 204, 132}, nullptr},
    {32, 2, "Meter Y", {129, 132, 204, 154}, nullptr},
    {35, 64, "Notes:", {54, 154, 204, 308}, nullptr},
};
const NotebookFieldSpec TargetFields[] = {
    {48, 16, nullptr, {52, 34, 155, 56}, nullptr},
    {36, 1, "Type", {76, 66, 204, 88}, TargetTypes},
    {49, 1, "Runway", {76, 88, 204, 110}, nullptr},
    {39, 1, "Name", {76, 110, 204, 132}, nullptr},
    {41, 1, "Speed", {76, 132, 204, 154}, Speeds},
    {40, 1, "Altitude", {76, 154, 204, 176}, TargetAltitudes},
    {37, 2, "Meter X", {76, 176, 204, 198}, nullptr},
    {38, 2, "Meter Y", {76, 198, 204, 220}, nullptr},
    {50, 1, "Structure", {76, 220, 204, 242}, nullptr},
};
const NotebookFieldSpec WaypointActionFields[] = {
    {24, 16, nullptr, {52, 34, 155, 56}, nullptr},
    {49, 1, "Action", {104, 66, 204, 88}, nullptr},
    {52, 1, "Altitude", {104, 88, 204, 110}, Altitudes},
    {56, 2, "Minutes to Patrol ", {104, 110, 204, 132}, nullptr},
    {53, 2, "Patrol Radius (miles)", {154, 132, 204, 154}, nullptr},
    {55, 1, "Target Class", {104, 154, 204, 176}, TargetClasses},
};

// Besides the nations, only the left edge of Stance differs between the sides. Meter X has the
// higher id, 66, and Meter Y has 65.
#define DIVISION_PAGE(nations, stanceLeft)                                  \
  {                                                                         \
    {57, 1, "Division", {76, 66, 204, 88}, nullptr},                        \
    {64, 1, "Nationality", {76, 88, 204, 110}, nations},                    \
    {66, 2, "Meter X", {108, 110, 204, 132}, nullptr},                      \
    {65, 2, "Meter Y", {108, 132, 204, 154}, nullptr},                      \
    {67, 1, "Stance", {stanceLeft, 154, 204, 176}, Stances},                \
    {69, 1, "Health", {76, 176, 204, 198}, Healths},                        \
    {71, 1, "Heading", {76, 198, 204, 220}, Headings},                      \
  }
const NotebookFieldSpec AlliedDivisionFields[] = DIVISION_PAGE(AlliedNations, 70);
const NotebookFieldSpec AxisDivisionFields[] = DIVISION_PAGE(AxisNations, 76);
#undef DIVISION_PAGE

// The rectangles are all zero here and on the trigger pages, so these tables give no positions for
// the controls.
const NotebookFieldSpec UnitFields[] = {
    {145, 8, "Name", {0, 0, 0, 0}, nullptr},     {146, 2, "Meter X", {0, 0, 0, 0}, nullptr},
    {147, 2, "Meter Y", {0, 0, 0, 0}, nullptr},  {148, 8, "Side", {0, 0, 0, 0}, nullptr},
    {149, 1, "Heading", {0, 0, 0, 0}, Headings}, {150, 1, "Stance", {0, 0, 0, 0}, Stances},
    {151, 1, "Objective", {0, 0, 0, 0}, Objectives},
};

// Labels repeat, with two Check and two Action fields, so only the id tells them apart.
const NotebookFieldSpec TriggerInfoFields[] = {
    {128, 2, "Name", {}, nullptr},    {129, 1, "Check", {}, nullptr},      {130, 1, "Check", {}, nullptr},
    {131, 1, "Action", {}, nullptr},  {132, 1, "Action", {}, nullptr},     {133, 1, "Logic", {}, Logics},
    {135, 1, "Objective", {}, InfoObjectives},
};
const NotebookFieldSpec TriggerCheckFields[] = {
    {96, 1, "Check", {}, nullptr},          {97, 1, "Flight", {}, nullptr},       {98, 1, "Flight", {}, nullptr},
    {99, 1, "Plane", {}, nullptr},          {100, 1, "Waypoint", {}, nullptr},    {101, 1, "Amount", {}, nullptr},
    {102, 1, "Division", {}, nullptr},      {103, 2, "Time (sec)", {}, nullptr},  {104, 1, "Name", {}, nullptr},
    {105, 2, "Number", {}, nullptr},        {106, 2, "Remaining (gal) ", {}, nullptr},
    {107, 1, "Chance", {}, Chances},        {108, 2, "Distance (meters) ", {}, nullptr},
    {109, 1, "Squad", {}, nullptr},         {110, 1, "Target Class", {}, nullptr},
};
// Id 114 stands after 118, so a field's position cannot be derived from its id.
const NotebookFieldSpec TriggerActionFields[] = {
    {112, 1, "Action", {}, nullptr},  {113, 1, "Waypoint", {}, nullptr}, {115, 1, "Sound", {}, nullptr},
    {116, 64, "Message", {}, nullptr}, {117, 1, "Amount", {}, nullptr},  {118, 1, "Name", {}, nullptr},
    {114, 1, "Flight", {}, nullptr},  {119, 1, "Plane", {}, nullptr},    {120, 1, "Division", {}, nullptr},
    {121, 1, "Trigger", {}, nullptr},
};

// Takes the count from the array itself, so a field added to a table is counted without further
// change. The argument must be an array, as a pointer would give a wrong size.
#define PAGE(id, fields) \
  { id, static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields }
// The first index is the NotebookObjectKind value and the second the page within it, so rows must
// stay in the enum's order. An empty pair of braces leaves a null field pointer, which marks a
// page that does not exist.
const NotebookPageSpec Pages[8][3] = {
    {{PageEmpty, 0, nullptr}, {}, {}},
    {PAGE(PageAlliedFlight, AlliedFlightFields), PAGE(PageAlliedPlane, PlaneFields), {}},
    {PAGE(PageAxisFlight, AxisFlightFields), PAGE(PageAxisPlane, PlaneFields), {}},
    {PAGE(PageWayPoint, WayPointFields), PAGE(PageTarget, TargetFields), PAGE(PageWaypointAction, WaypointActionFields)},
    {PAGE(PageAlliedDivision, AlliedDivisionFields), {}, {}},
    {PAGE(PageAxisDivision, AxisDivisionFields), {}, {}},
    {PAGE(PageTriggerInfo, TriggerInfoFields), PAGE(PageTriggerCheck, TriggerCheckFields),
     PAGE(PageTriggerAction, TriggerActionFields)},
    {PAGE(PageUnit, UnitFields), {}, {}},
};
#undef PAGE

}  // namespace

const NotebookPageSpec* NotebookPageOf(int32_t kind, int32_t page) {
  // These limits repeat the dimensions of Pages and must grow with them.
  if (kind < 0 || kind > 7 || page < 0 || page > 2) return nullptr;
  const NotebookPageSpec* p = &Pages[kind][page];
  // Kind 0 is let through although it has no fields, so an empty selection still gets a page, with
  // a count of zero. Kind 4 with page 1 gives null.
  return p->fields || kind == 0 ? p : nullptr;
}

const NotebookFieldSpec* NotebookFieldOf(const NotebookPageSpec* page, int32_t id) {
  // The null test sits in the loop condition, so the result of NotebookPageOf can be passed in
  // unchecked.
  for (int i = 0; page && i < page->count; ++i)
    if (page->fields[i].id == id) return &page->fields[i];
  return nullptr;
}

int NotebookChoiceIndex(const NotebookFieldSpec* field, const char* text) {
  // A list filled at run time has null items and gives -1 here, the same as a text that is not
  // found.
  if (!field || !field->items || !text) return -1;
  for (int i = 0; field->items[i][0]; ++i)
    if (strcasecmp(field->items[i], text) == 0) return i;
  return -1;
}
