// What the world event dispatcher shares with the computer pilots: the
// mission statistics of a lost aircraft.
#pragma once

class AircraftEntity;

// Counts the loss of `a` with the player's credit `share` in the mission
// statistics by class (fighters 0x1000-0x1005 and 0x100C, bombers
// 0x1006-0x100B, the others 0x100E and 0x100F; other types count nowhere):
// a kill when the player exists and `a` is on another side, else a loss. A
// fighter kill also adds to one of the two fighter credit sums (by flag
// 0x100) and, moving faster than 20 on any axis, to the fast-kill total;
// from 7 on that total rolls the UFO gate.
void CountAircraftKill(AircraftEntity* a, float share);
