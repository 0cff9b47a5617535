// Radio reports: the phrase codes that turn the world into the numbers the
// voice scripts speak (flight positions, call signs, clock positions,
// distances, object categories, map squares), and the composers that watch
// the battle and call RadioSay: hit and kill calls, contact reports,
// waypoint calls, a wingman's target updates and the damage reports of the
// player's flight.
//
// InstallRadioReports fills the radio slots of the flight model, the
// weapons, the damage model, the flak, the pilot brain, the wingman orders,
// the airfield traffic, the player's radio commands and the world events;
// the spine fills those of the missions (waypoints, trigger lines), which
// stand above this room.
#pragma once

#include <cstdint>

#include "scene/views/target_window.h"

class SimEntity;
class AircraftEntity;

// Phrase codes.
// The aircraft's position (1..4) among the first four members of the
// player's flight; 8 for a bomber when `bombersAllowed`; -1 when it cannot
// speak (not in the flight, destroyed, bailed out).
int PlayerFlightPosition(SimEntity* entity, int bombersAllowed);
// (the flight's flight name index mod 4) + 1, -1 as above or without info.
int FlightVoiceChannel(SimEntity* entity);
// A random one of the first four living aircraft of the player's flight
// (within 11286 m of the player when `rangeTest`, the player himself only
// when `playerAllowed`): its position 1..4 (and the aircraft), -1 for none.
int PickRandomWingman(int playerAllowed, SimEntity** aircraft, int rangeTest);
int CountFlightAircraft(SimEntity* entity);  // 0..4 living aircraft of its group
int CountGroupVehicles(SimEntity* entity);   // 1..4; 1 for a structure or no group
SimEntity* FindNearestEnemyGround();
SimEntity* FindNearestEnemyObjective();
float EntityDistance(const SimEntity* a, const SimEntity* b);
void RelativeBearingToPoint(const SimEntity* entity, const float* point, float* azimuth, float* elevation);
void RelativeBearing(const SimEntity* entity, const SimEntity* other, float* azimuth, float* elevation);
// ClockPositionCode(from, to), 1..36, is the views' (scene/views/target_window.h).
int ClockPositionToPoint(const SimEntity* from, const float* point);
// Code from azimuth and elevation (radians).
int ClockCode(float azimuth, float elevation);
// Distance value in *unit (1 fine, 2 coarse); metric for the Axis.
int RadioDistanceCode(const SimEntity* from, const SimEntity* to, int* unit, int metric, int fine);
int RadioDistanceValue(float distance, int* unit, int metric, int fine);
void FlightCallsignCodes(SimEntity* entity, int32_t* squadron, int32_t* flight, int withPosition);
int IsBomberType(const SimEntity* entity);
int RadioEntityCategory(const SimEntity* entity);
int RadioEntityBroadCategory(int category);
int RadioNationCode(const SimEntity* entity);
int MapGridSquare(const SimEntity* entity, int* keypad);
int AngleToSector(float angle, int sectors);

// Composers.
void RadioReportHit(SimEntity* victim, int32_t shooterId);
void RadioReportContact(SimEntity* reporter, SimEntity* target, int forceSpeech, int always);
void RadioReportWaypoint(AircraftEntity* aircraft, const float* waypoint, int quiet);
void RadioTargetUpdate();
int RadioReportDamage();
// The network form of a message: world event 0x2000D to this machine and
// every peer; channels outside 1..9 post nothing (the channel is returned).
int RadioBroadcast(int kind, int channel, int count, const int32_t* args);

// What the reports ask of the missions, which stand above them; an empty
// member answers 0.
struct RadioReportServices {
  int (*cinemaRunning)();
  int (*isObjectiveTarget)(SimEntity* entity);
  int (*quickOrNetworkGame)();
};
extern RadioReportServices RadioReportHooks;

// Forgets the report memory (a new flight).
void ResetRadioReports();

void InstallRadioReports();
