// The forces of a quick mission, created straight in the running session:
// one flight per chosen flight with its aircraft, two waypoints, names,
// skills, fuel and load-outs; the tank division that can be the target;
// and the three flak batteries of six guns that defend a building or
// bridge target.
//
// The friend side of the screen is always side 1 ("American") and the
// enemy side always side 2 ("German"), whatever aircraft they fly.
#pragma once

#include <cstdint>

#include "missions/quick/quick_choices.h"

class GroupEntity;
class SimEntity;
struct QuickTarget;

// Feet to metres and miles an hour to metres a second, the program's common
// factors.
constexpr float QuickFeetToMetres = 0.30534351f;
constexpr float QuickMphToMetresPerSecond = 0.44777778f;
// The home airfield of a fighter flight lies farther than this and nearer
// than that from where the flight starts (m).
constexpr float QuickHomeNearest = 8050.0f, QuickHomeFarthest = 150000.0f;

// The planned speed (mph) of a flight at an altitude in feet: below
// 20000 ft A / 348.83722 + 342, from 20000 ft on 402 + 0.002 t (0.0001 t - 1)
// with t = A - 20000 (the two meet there).
float QuickFlightSpeedMph(float altitudeFeet);
// The heading (radians) of a side (0 friend, 1 enemy) in a situation: the
// sides fly head-on; with "Advantage" the enemy flies away from the
// friends, with "Disadvantage" the friends fly away from the enemy.
float QuickFlightHeading(int side, const char* situation);

// Creates the flight `flight` (0..3) of `side` (0 friend, 1 enemy) from the
// choices: 0, or -1 when the new flight cannot be found again by its id.
int CreateQuickFlight(QuickMissionChoicesRecord& choices, int side, int flight, int networkFlag,
                      const QuickTarget& target);
// A tank division of side 1 or 2 at the point: its object id (0 when it
// could not be made).
int32_t CreateQuickDivision(int32_t side, float x, float y, float z);
// The flak batteries of the defense word: "Heavy AA" three rings of six
// heavy guns 3282 m from the target, "Light AA" light guns 1094 m out; the
// enemy's guns (German when the player flies a German fighter). Any other
// word: none. The number of guns made.
int PlaceTargetDefenses(const QuickMissionChoicesRecord& choices, const QuickTarget& target);
