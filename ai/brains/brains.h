// The brains: the AI controllers of aircraft, ground vehicles and divisions.
//
// Every brain starts with the base fields of Brain (core/entity_services.h):
// the controlled entity, a second flag word, four target lists, the state
// word (4 at construction), the step within a state, a flag word and a
// timer. The entity code makes them through its brain slot (CreateBrain)
// and runs slot 0 (Think) once per frame; slot 1 (Attach) is each class's
// hook, after which the entity code always runs the base Attach as well.
//
// Brains and the member nodes of a group brain come from the session's
// SimNoFree pool and are never freed one by one: the pool goes whole at the
// end of the session.
#pragma once

#include <cstdint>

#include "ai/ground/ground_brain.h"
#include "ai/pilot/pilot_brain.h"
#include "core/world/entity_services.h"

class SimEntity;
class GroupEntity;
class GroupBrain;

// The info record of a Division group entity (its group-info slot).
struct DivisionInfo {
  int32_t nameIndex;
  int32_t stance;
  float health;  // 0..100
  int32_t size;
  int32_t areaWords[5];
  int32_t unsetWords[5];
  float areaValues[5];
  int32_t moreWords[5];
};

// One member node of a group brain: {vehicle, next}.
struct GroupMemberNode {
  SimEntity* vehicle;
  GroupMemberNode* next;
};

// Keeps the members of a Division together: numbers them at the start of
// a flight and keeps the division's health from their damage.
class GroupBrain : public Brain {
 public:
  GroupBrain() { state = 0; }
  void Think() override {}  // a division's controller has nothing to do each frame
  // Slot 1 is the base Attach.

  // Counts the vehicle, marks its ground brain as a group member and puts
  // it at the front of the member list. 0 when no node could be had.
  int AddMember(SimEntity* vehicle);
  // At flight start: numbers the members (the last added gets 1), sets their
  // group bits and formation index, builds the ordered list, puts every
  // member of the group entity in state 1 and sets the total strength.
  void StartMembers();
  // The division's health from its members' damage (each counted up to 100):
  // health = 100 - trunc(average); returns the average. A group without
  // members has nothing left: health 0, and 100 is returned.
  float UpdateStrength();

  GroupMemberNode* members = nullptr;
  int32_t memberCount = 0;
  GroupMemberNode* orderedMembers = nullptr;
  int32_t sequence = 0;
  float totalStrength = 0;
};

// The factory of the entity code's brain slot: kind 1 a GroundBrain, every
// other kind a PilotBrain, from SimNoFree; null when the pool has no block.
Brain* CreateBrain(int kind);
// A GroupBrain from SimNoFree, or null.
GroupBrain* CreateGroupBrain();

// The ground brain of a vehicle, or null.
GroundBrain* GroundBrainOf(SimEntity* vehicle);
// The division info of a group entity (its group-info slot), or null.
DivisionInfo* DivisionInfoOf(GroupEntity* group);

// Fills the brain slot of the entity code and the group hooks of the world
// event dispatcher (member test, strength update).
void InstallBrainServices();
