// The airbases: the built-in table of thirteen airfields, their positions
// read from "airbases.dat" at every session set-up, the runway areas, the
// nearest-airbase search and the parking room the flights of a mission take.
//
// airbases.dat is a text table read through the text reader with the comma
// as a further delimiter. Token stream:
//   header1 header2                 two tokens, ignored; a second token
//                                   ".endairbases" means no airbase at all
//   keyword name a b X1 X2 Z1 Z2 side c d
//                                   one record: the keyword is not examined;
//                                   the name is looked up in the table (any
//                                   case; quote names with blanks); a, b, c
//                                   and d are ignored; X1 X2 and Z1 Z2 are
//                                   the x and z coordinates written with one
//                                   thousands comma, joined without separator
//                                   ("86,086.0" reads 86086.0); side "ALLIED"
//                                   (any case) is 1, any other word 2
//   ... more records ...
//   .endairbases                    where a record would begin: the end
// A file that ends where a record would begin ends there with what was read.
// A record cut short, or a coordinate that is not a finite number, is
// reported with its line and ends the reading; the records before it stay.
#pragma once

#include <cstdint>

class SimEntity;
class GroupEntity;
class TextReader;

constexpr int AirbaseCount = 13;
constexpr float RunwayHalfLength = 600.0f;  // along x
constexpr float RunwayHalfWidth = 35.0f;    // along z
constexpr int32_t AirbaseParkingRoom = 48;
constexpr int32_t FighterFlightWeight = 8;
constexpr int32_t OtherFlightWeight = 12;

struct AirbaseRecord {
  int32_t objectId;  // the Airbase entity made for this row, 0 until then
  char name[20];     // matched without regard to case
  char towerCallsign[20];
  float x, y, z;     // runway centre (y the ground height there), 0 until loaded
  float runwayHeading;
  int32_t flipZ;     // parking and runway spots mirrored across the runway
  int32_t flipX;     // ... and along it
};

// The info record of an Airbase group entity (its group-info slot).
struct AirbaseInfo {
  int32_t airbaseIndex;  // row of AirbaseTable, -1 when the name was not found
};

extern AirbaseRecord AirbaseTable[AirbaseCount];
// Parking room taken per row.
extern int32_t AirbaseParkingLoad[AirbaseCount];

// Back to the built-in names, callsigns, headings and flags with zero
// positions and ids (the state at the start of a run).
void ResetAirbaseTable();

// Reads airbases.dat from the mounted data (through the structure-table
// opener) and creates one registered Airbase entity per record: the number
// created. The object ids of an earlier session are forgotten first (rows
// the file does not name keep their positions); the parking loads cleared.
int LoadAirbases();

// Where the reader's messages go; the default writes them to stderr.
using AirbaseMessageHandler = void (*)(const char* text);
void SetAirbaseMessageHandler(AirbaseMessageHandler handler);

// Row of the first name equal to `name` without regard to case, or -1.
int FindAirbaseByName(const char* name);
// 1 when the point lies strictly inside the runway area of any row
// (loaded or not), else 0. position: x, y, z.
int InsideAnyAirfield(const float* position);
// Row nearest to the position over x and z. With sameSide set, a row whose
// Airbase entity exists on another side than the asking entity is skipped.
// The lowest row wins a tie; 0 when no row qualifies.
int NearestAirbase(const SimEntity* asking, const float* position, int sameSide);

// Parking weight of a flight: 8 when its first member is a fighter, else 12.
int32_t FlightParkingWeight(const GroupEntity* flight);
void ClearAirbaseParking();
// The nearest row (same side rule as NearestAirbase) with room for the
// flight: its index, with *offset (when given) = (load before - 24) x 25 m;
// the flight's weight is added to that row's load. -1 when none has room.
int ReserveAirbaseParking(GroupEntity* flight, const float* position, int sameSide, float* offset);
// Gives back the room the flight holds and sets its reserved airbase to -1.
void ReleaseAirbaseParking(GroupEntity* flight);
// Adds the flight's weight to the load of the airbase it holds.
void AddAirbaseParking(GroupEntity* flight);
