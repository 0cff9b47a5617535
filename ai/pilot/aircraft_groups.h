// The groups of aircraft types the pilots tell apart and the damage
// assessment of an aircraft: what the pilot brain, its target lists and the
// combat decisions all ask, kept below them.
#pragma once

#include <cstdint>

class SimEntity;
class AircraftEntity;

// Type groups by aircraft subtype.
bool IsFighterType(int32_t subtype);        // P51, P38, P47, BF109, ME262, FW190, SPITFIRE
bool IsHeavyBomberType(int32_t subtype);    // B24, B17
bool IsMediumBomberType(int32_t subtype);   // AR234, HE111, JU88, B26
bool IsBomberType(int32_t subtype);         // heavy or medium
bool IsHeavyBomber(const SimEntity* aircraft);
bool IsMediumBomber(const SimEntity* aircraft);
// 1 for a heavy or medium bomber, 0 for anything else (or none): the flak's
// and the rounds' question.
int IsBomberAircraft(const SimEntity* aircraft);

enum FlightDamageLevel : int { FlightAirworthy = 0, FlightDisabled = 1, FlightDoomed = 2 };
// 0 airworthy, 1 disabled, 2 doomed.
int AssessFlightDamage(const AircraftEntity* aircraft);
