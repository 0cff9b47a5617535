// The briefing of a network game with a loaded mission, run on the mission
// editor's screen. Every player picks an aircraft of its side; a player
// left without one gets a flight of its own (a copy of a fighter flight of
// its side, or a new one). The host starts the game when everyone is
// ready; at the network start every machine keeps of the mission only what
// it will simulate (mission_trim.h), writes it to "MultiPlayer.mis" in the
// missions folder, reads it back and flies.
#pragma once

#include <cstdint>

#include "gui/network/mission_trim.h"

class GroupEntity;
class SimEntity;

// Opens the briefing on the mission at `missionPath` for side + 1 (1
// Allied, 2 Axis): the editor screen with the mission, this side's flights
// shown and the other side's locked, the chat window, the plane slots, and
// the roster (the host sends it, a joiner asks for it).
int MpBriefingOpen(const char* missionPath, int sidePlusOne);
int MpBriefingIsOpen();
// A roster entry (322) applied: the player and its plane, or a flight made
// for it when it has none (once per entry).
void MpApplyRosterEntry(int32_t entry, const char* callsign, int32_t side, int32_t plane, int32_t state);
// A flight for the n-th player of a side without a plane: its first
// aircraft (null when none could be made).
SimEntity* MpBriefingCreateFlight(int32_t side, int32_t n);
// READY on the briefing's fly button: a joiner waits (controls disabled)
// and tells the host; the host starts when every other player is ready.
void MpBriefingReady();
// Leaving the briefing: the host goes back to its host screen (and the
// joiners to theirs), a joiner to the lobby.
void MpBriefingCancel();
// The host left the briefing (341): the joiner goes back to its join screen.
void JoinOnBriefingCancelled();
// Net event 10 during the briefing: the mission trimmed, written, read back
// and the mission start pushed. 1 when the trimmed mission was read.
int MpStartNetworkMission();
// Net event 10 in the quick-mission lobby: the built quick mission read,
// the map's flight table made from it, a player plane chosen where none
// is, and the mission start pushed. 1 when the mission was read.
int MpStartQuickMission();
// A trim plan applied to a group: the members left out flagged (kept out of
// the written mission) and moved behind the kept ones, which keep their
// order; the member count lowered; the group flagged when nobody is left,
// else placed at its new first member or moved by 2000 in x and z.
void MpApplyGroupTrim(GroupEntity* group, const TrimPlan& plan);
// Flags every vehicle to be left out of the written mission (joiners only).
void MpDropVehicles(int hosting);
// The briefing's hooks in the network screens and the editor screen, and
// the network start.
void InstallNetworkBriefing();
