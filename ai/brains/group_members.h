// The members of a group: a division is filled at the start of every
// flight with vehicles drawn from its side's template by its division
// index, as many as the crowding of the mission and its distance from the
// player allow (10..19), and laid out in the five areas of its 3000 m
// square (armour in front, support behind).
//
// The division index is the position of the division's name in the
// mission file's division tables (Allied: "6th Abn Div (B)" is 0, the
// airborne divisions 0-3, the armoured brigades 4-5, the armoured
// divisions 6-14, the infantry 15-32; Axis: "3rd FJD" is 0).
#pragma once

#include <cstdint>

class GroupEntity;
class SimEntity;
class VehicleEntity;
struct EntityType;

constexpr float DivisionSquareSide = 3000.0f;
constexpr float DivisionKeepApart = 18.0f;
constexpr int DivisionMemberSlots = 19;

struct DivisionInfo;

// A division record as new: no name, holding, 100 percent, size 0, the
// area words 0 and the area values 1; the other words are left alone.
void InitDivisionInfo(DivisionInfo* info);
// A division's member array of 19 empty slots and a new division record,
// both from the session's SimLiteUsage pool: 1, or 0 (the group unchanged)
// without a session pool.
int InitDivisionMembers(GroupEntity* division);

// The member budget of a group: 19, less for a crowded mission and for a
// group far from the player, at least 10.
int GroupMemberBudget(const GroupEntity* group);
// How many men a soldier of a division stands for: its member budget times
// the infantry share of the division's template (truncated, at least 1);
// 1 for a soldier outside a division with a template.
int SoldierCrowdSize(SimEntity* soldier);
// Fills a division with its vehicles, registered and announced: the number
// made. A division without a template (index outside 0..34) gets none, and
// a vehicle type that cannot be made is skipped.
int SpawnDivisionVehicles(GroupEntity* division);

// Fills a new flight with `count` aircraft (or, with `vehicles`, ground
// vehicles that join the flight's group brain as division members do) of
// the type: each at the flight's position moved back 50 m in x and z per
// place, registered and announced; aircraft take the default waypoint.
// The number made; a division gets its template's vehicles instead.
int SpawnGroupMembers(GroupEntity* group, const EntityType* type, int count, bool vehicles);

// The template a division index names ("A1".."A5", "X1".."X7"), null
// outside 0..34.
const char* DivisionTemplateName(int32_t side, int32_t index);
// The integer mean of the unit-class strengths (percent) of the template a
// division index names, -1 outside 0..34.
int DivisionTemplateStrength(int32_t side, int32_t index);
// A vehicle of that type for the division, joined to its brain but not yet
// placed or registered; null when the type cannot be made (an unknown name
// is skipped, never stored). Templates may name a type by the name the
// player sees ("HMS" is the quad-gun half-track M16).
VehicleEntity* NewDivisionMember(GroupEntity* division, const char* typeName);

// Layout helpers. The grid of an area w x d metres for n vehicles.
struct AreaGrid {
  int columns, rows;
  float columnSpacing, rowSpacing;
};
AreaGrid DivisionAreaGrid(float width, float depth, int n);
// Moves `point` once by 18 m in a random direction when the nearest of the
// first `placed` members lies closer than 18 m: 1 when it moved.
int KeepVehicleApart(const GroupEntity* division, float point[3], int placed);
