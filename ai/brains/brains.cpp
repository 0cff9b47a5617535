// The brain classes, the factory and the group brain's member bookkeeping.
#include "ai/brains/brains.h"

#include <new>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/world/world_events.h"

namespace {

// Makes the brains in session pool memory and keeps a division's member list, numbering and
// health. Vehicles join through AddMember, StartMembers numbers them at flight start, and later
// damage reaches UpdateStrength through the world event hook. InstallBrainServices has to run
// before entities ask for a brain. A failed allocation comes back as null, so callers have to test
// the result.
template <typename T>
T* NewInSession() {
  void* block = AllocBlock(Pools::SimNoFree, sizeof(T), 0);
  return block ? new (block) T() : nullptr;
}

GroupMemberNode* NewNode(SimEntity* vehicle, GroupMemberNode* next) {
  auto* node = static_cast<GroupMemberNode*>(AllocBlock(Pools::SimNoFree, sizeof(GroupMemberNode), 0));
  if (node) *node = GroupMemberNode{vehicle, next};
  return node;
}

GroupEntity* ControlledGroup(const Brain* brain) { return dynamic_cast<GroupEntity*>(brain->controlled); }

constexpr float MaxCountedDamage = 100.0f;

// World event hooks: the dispatcher asks about a damaged vehicle.
int IsGroupMemberHook(SimEntity* vehicle) {
  GroundBrain* brain = GroundBrainOf(vehicle);
  return brain && brain->IsGroupMember();
}

// Climbs from the vehicle to its group and on to the group's controller, and does nothing where a
// link is missing or of another class.
void UpdateGroupStrengthHook(SimEntity* vehicle, float) {
  if (!vehicle) return;
  auto* group = dynamic_cast<GroupEntity*>(vehicle->owningGroup);
  if (!group) return;
  if (auto* brain = dynamic_cast<GroupBrain*>(group->controller)) brain->UpdateStrength();
}

}  // namespace

Brain* CreateBrain(int kind) {
  if (kind == 1) return NewInSession<GroundBrain>();
  return NewInSession<PilotBrain>();
}

GroupBrain* CreateGroupBrain() { return NewInSession<GroupBrain>(); }

GroundBrain* GroundBrainOf(SimEntity* vehicle) {
  auto* v = dynamic_cast<VehicleEntity*>(vehicle);
  return v ? dynamic_cast<GroundBrain*>(v->controller) : nullptr;
}

DivisionInfo* DivisionInfoOf(GroupEntity* group) {
  return group ? reinterpret_cast<DivisionInfo*>(group->groupInfo) : nullptr;
}

// The node is allocated before anything changes, so a failed call leaves count, list and flags as
// they were.
int GroupBrain::AddMember(SimEntity* vehicle) {
  GroupMemberNode* node = NewNode(vehicle, members);
  if (!node) return 0;
  ++memberCount;
  if (GroundBrain* brain = GroundBrainOf(vehicle)) brain->flags |= GroundFlagGroupMember;
  members = node;
  return 1;
}

// Both lists grow at the front, so the ordered one turns the member list round: A, B, C added in
// that order are numbered 3, 2, 1 and come out as A, B, C. Numbering and list are not cleared
// first, so this belongs once in a flight.
void GroupBrain::StartMembers() {
  for (GroupMemberNode* n = members; n; n = n->next) {
    ++sequence;
    if (GroundBrain* brain = GroundBrainOf(n->vehicle)) {
      brain->flags |= GroundFlagStarted | GroundFlagStartedToo;
      brain->sequence = sequence;
      brain->formationIndex = 0;
    }
    if (GroupMemberNode* node = NewNode(n->vehicle, orderedMembers)) orderedMembers = node;
  }
  GroupEntity* group = ControlledGroup(this);
  if (!group) return;
  for (int i = 0; i < group->memberCount && group->members; ++i)
    if (GroundBrain* brain = GroundBrainOf(group->members[i])) brain->state = 1;
  if (DivisionInfo* info = DivisionInfoOf(group))
    totalStrength = info->health * 0.01f * static_cast<float>(memberCount * 100);
}

float GroupBrain::UpdateStrength() {
  GroupEntity* group = ControlledGroup(this);
  float sum = 0;
  int count = 0;
  for (int i = 0; group && group->members && i < group->memberCount; ++i) {
    auto* v = dynamic_cast<VehicleEntity*>(group->members[i]);
    if (!v) continue;
    // Damages of 40 and 150 count as 40 and 100: the average is 70 and the health 30.
    sum += v->damage < MaxCountedDamage ? v->damage : MaxCountedDamage;
    ++count;
  }
  DivisionInfo* info = DivisionInfoOf(group);
  // A division without members has nothing left: strength 0 (the average
  // would divide by zero).
  float average = count > 0 ? sum / static_cast<float>(count) : MaxCountedDamage;
  if (info) info->health = count > 0 ? MaxCountedDamage - static_cast<float>(static_cast<int32_t>(average)) : 0.0f;
  return average;
}

void InstallBrainServices() {
  EntityHooks.createBrain = CreateBrain;
  WorldEventHooks.isGroupMember = IsGroupMemberHook;
  WorldEventHooks.updateGroupStrength = UpdateGroupStrengthHook;
}
