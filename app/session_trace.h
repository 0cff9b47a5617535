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
// ("FlightTime 10"); the count starts again with every flight. In a network
// game each of them is followed by the copies that took their owner's
// motion since the last ("PeersMoved 0100000A 02000011"). The first frame
// whose clock runs (a network game's stands until every player is ready)
// says so ("FlightClockRuns") and, in a network game, names every player of
// the registry ("Roster Hank side 1 state 2 aircraft 0100000A flown 1", the
// aircraft flying under that callsign in this world) and every player of
// the network session's player list ("NetPlayer Hank slot 0 side 1
// aircraft 0000000A flown 1").
void TraceFlightTime();
void ResetFlightTimeTrace();
// What the flight put before the player since its start, counted once a
// frame after the picture is presented: the frames presented, the frames in
// which the scene drew at least one object, the most objects drawn in one
// frame, the frames in which it drew an aircraft, vehicle or store (not
// only the fixed world's structures), the frames that showed the player's
// aircraft (from outside, or its cockpit or sight from inside), and the
// sound frames mixed since the start with those of them that were not
// silence. Traced with each ten seconds of flight and when the flight is
// left ("FlightShown frames 1270 objectFrames 1270 mostObjects 14
// movingFrames 1200 playerFrames 1270 soundFrames 2646000
// audibleSoundFrames 2600000"), so a run of the program can tell a flight
// that showed its mission from one that showed nothing.
void CountFlightFrame();
void TraceFlightShown();
// With the trace on, the copies of aircraft flown on other machines go
// through a policy that names each copy once per flight, when the first
// motion update from its owner has moved it ("PeerAircraft <owner> <type>
// <id>", the owner being the id's top byte), and once more when its
// owner's guns first fire on it ("PeerFires <owner> <type> <id>").
void InstallPeerAircraftTrace();
// With the trace on, what the network screens show is named: each chat
// line ("NetChat Hank: Jill is Ready."), the host or join screen's mission
// summary by its first line ("NetSummary Date: 2 January 1945") and its
// players list ("NetPlayers Hank  ALLIED  READY | Jill  AXIS  -") and the
// lobby's games ("NetGames Hank") when they change.
void InstallNetScreenTrace();
// The player's own aircraft at a flight's first frame ("PlayerAircraft
// <type> <id>"), so a peer's trace can be matched with it.
void TracePlayerAircraft();
