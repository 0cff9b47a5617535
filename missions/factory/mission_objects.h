// The small factory of mission objects: an aircraft, a ground vehicle or a
// structure from a type name and a side; planes added to flights; the
// player's plane; the names of flights and divisions; copies of objects and
// groups. The mission editor, the quick missions and the mission reader all
// make their objects here. Side 1 is Allied, 2 Axis.
#pragma once

#include <cstdint>

class AircraftEntity;
class GroupEntity;
class SimEntity;
struct DivisionInfo;

// What a new object is made from: a catalog code name and a side.
struct MemberTemplate {
  char typeName[40];
  int32_t side;
  int32_t words[3];
};

// The group a new flight or division is made as, and its member count.
struct GroupTemplateRecord {
  int32_t category;
  int32_t subtype;
  int32_t words[3];
  int32_t side;
  int32_t memberCount;
  int32_t word;
};

// The editor's four member templates; placing a flight writes the chosen
// aircraft type into the flight template of its side.
extern MemberTemplate AlliedFlightMembers, AxisFlightMembers, AlliedDivisionMembers, AxisDivisionMembers;
extern GroupTemplateRecord AlliedFlightTemplate, AxisFlightTemplate, AlliedDivisionTemplate, AxisDivisionTemplate;
// The group template in use.
extern GroupTemplateRecord* GroupTemplate;

// The planes of a flight by position.
extern const char* const PositionNames[4];

// 1 while the mission has a player aircraft.
extern int32_t MissionHasPlayer;

constexpr int FlightNameSlots = 40;   // 10 squadrons x 4 flights, per side
constexpr int DivisionNameSlots = 35;
constexpr int FlightMemberSlots = 4;
constexpr float PlaneSpacing = 50.0f;  // m in x and in z per place in a flight

// A new object of the template's type and side, not registered: an
// aircraft "Leader" with its pilot brain, airborne motion and the first
// load-out of its type; a structure with its extents; a vehicle with its
// brain, the vehicle load-out and its motion. Null for an unknown type, a
// group or another category, or when the pool is full.
SimEntity* CreateMissionEntity(const MemberTemplate& from);
// Gives the object the armament of a load-out (-1: none) in place of the
// one it had, owned by it;
// through the mission reader's builder when one is installed there.
void GiveMissionArmament(SimEntity* entity, int32_t loadOut);
// Takes the object's armament away (freed).
void DropMissionArmament(SimEntity* entity);
// A member template of a type name and a side.
MemberTemplate MakeMemberTemplate(const char* typeName, int32_t side);

// Adds a plane of the first plane's type to a flight, 50 m further in x and
// z per place, registered: the plane, or null for a flight without a first
// plane or with all four places taken.
AircraftEntity* AddPlaneToFlight(GroupEntity* flight);
// Fills an empty flight with `count` planes of the template (at most four),
// each 50 m further in x and z than the one before, on the default route
// (set 48, point 0), registered: the number made.
int SpawnFlightMembers(GroupEntity* flight, const MemberTemplate& from, int count);

// Makes a plane of the flight the player's (flags 0x120) and the player
// entity. Index -1: the first plane not yet flown by a player, only for a
// flight of fighters; an index: that plane. Null when nothing fits.
AircraftEntity* SetPlayerPlane(GroupEntity* flight, int index);

// Flight names: slot squadron x 4 + flight of the flight's side. A squadron
// given takes that slot when it is free (the flight's old name is given up
// only once the new one is held); -1 takes the first free slot. The slot,
// or -1 when it (or every slot) is taken.
int ReserveFlightName(GroupEntity* flight, int32_t squadron, int32_t flight_index);
// Division names (33 Allied, 28 Axis): the index when free, else the next
// free one above it, wrapping; -1 takes the first free. The index, or -1.
int ReserveDivisionName(GroupEntity* division, int32_t index);
// Gives a deleted flight's or division's name back.
void ReleaseFlightName(GroupEntity* flight);
void ReleaseDivisionName(GroupEntity* division);
// Every name of both sides free.
void ClearMissionNames();
// 1 while the flight name slot (or division name) of a side is taken.
int FlightNameTaken(int32_t side, int slot);
int DivisionNameTaken(int32_t side, int index);
// The number of division names of a side.
int DivisionNameCount(int32_t side);

// The copies of the duplicate command. CopyEntity gives the copy the
// source's type, side, place, attitude and motion and its flags without the
// player marks; kind 0x1000 also the aircraft's armament, brain, route and
// callsign, 0x3000 the vehicle's. CopyGroup copies a flight with new
// planes (registered) and a new name, or a division with a new name and
// brain and copies of its vehicles. The caller registers the copied group.
void CopyEntity(SimEntity* copy, const SimEntity* source, int32_t kind);
int CopyGroup(GroupEntity* copy, GroupEntity* source);
// A copy of a single vehicle or structure, of the source's own class, out of
// any group and not registered: CopyEntity's copy and, for a structure, its
// extents, scale and town name. Null for anything else (a group, an
// aircraft) or when the pool is full.
SimEntity* CopySingleObject(const SimEntity* source);

// 1 for the three bridge types (0x2000, 0x2002, 0x2004).
int IsBridge(const SimEntity* structure);
