// What a player sees change, named to the program's trace (VARNHOLD_TRACE):
// the mode on top of the mode stack, the shell's room, the front end's
// screens and dialogs open, the movies played, each ten seconds of a
// flight's game time, the player's aircraft and, in a network game, the
// aircraft of the other machines as their motion arrives. A script driving
// the real program waits on these lines before it sends the next input;
// nothing else reads them.
#pragma once

#include <string>

// Compares the mode, the room and the open screens with what was traced
// last and names what changed ("Mode 8", "Room 5", "Screen WarRoom
// QuickMission"). Cheap when nothing changed; does nothing untraced.
void TraceSessionChanges();
// Names each new whole ten seconds of the flight's game time
// ("FlightTime 10"); the count starts again with every flight.
void TraceFlightTime();
void ResetFlightTimeTrace();
// With the trace on, the copies of aircraft flown on other machines go
// through a policy that names each copy once per flight, when the first
// motion update from its owner has moved it ("PeerAircraft <owner> <type>
// <id>", the owner being the id's top byte).
void InstallPeerAircraftTrace();
// The player's own aircraft at a flight's first frame ("PlayerAircraft
// <type> <id>"), so a peer's trace can be matched with it.
void TracePlayerAircraft();
