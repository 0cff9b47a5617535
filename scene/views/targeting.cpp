// Target selection: which objects the player may lock, cycling through them
// by class and side, the nearest searches the radio shares, the object
// nearest the nose for the padlock, and the wingmen of the player's flight.
#include <cmath>
#include <vector>

#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"

namespace {

// The class's list as it stands (the registry iterators share one cursor
// per list; a copy keeps the walks below simple to bound).
std::vector<SimEntity*> ListOf(int targetClass) {
  // The order is the registry's own, and Walk relies on it to step from one object to the next. A
  // class other than air or ground gives the structures.
  std::vector<SimEntity*> out;
  switch (targetClass) {
    case TargetAir:
      for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) out.push_back(e);
      break;
    case TargetGround:
      for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) out.push_back(e);
      break;
    default:
      for (SimEntity* e = FirstStructure(); e; e = NextStructure()) out.push_back(e);
      break;
  }
  return out;
}

// Whatever is neither aircraft nor vehicle counts as a structure here. AcceptTarget checks the
// category itself, so such an object is still refused there unless it really is one.
int ClassOf(const SimEntity* e) {
  if (e->Category() == CategoryAircraft) return TargetAir;
  if (e->Category() == CategoryVehicle) return TargetGround;
  return TargetStructure;
}

// The side of an object relative to the player: friendly when there is no
// player to compare with.
int SideOf(const SimEntity* e) {
  if (!PlayerEntity) return TargetFriendly;
  return e->side == PlayerEntity->side ? TargetFriendly : TargetEnemy;
}

// The damage is kept in a different field for each type. Any other type, and null, gives 0 and so
// counts as undamaged.
float TotalDamage(const SimEntity* e) {
  if (auto* a = dynamic_cast<const AircraftEntity*>(e)) return a->totalDamage;
  if (auto* v = dynamic_cast<const VehicleEntity*>(e)) return v->damage;
  if (auto* s = dynamic_cast<const StructureEntity*>(e)) return s->damage;
  return 0;
}

int PilotDestroyed(const SimEntity* e) {
  auto* a = dynamic_cast<const AircraftEntity*>(e);
  return a && a->controller && a->controller->PilotStatus() != -1 && a->controller->state == 14;
}

// Height counts only for friendly aircraft. Enemy aircraft do not come through here in practice,
// because both callers of NearestAccepted send them to another search, so the ground distance
// serves vehicles and structures.
float DistanceOf(int targetClass, int side, const SimEntity* a, const SimEntity* b) {
  if (targetClass == TargetAir && side == TargetFriendly) return Distance3D(a->position, b->position);
  return DistanceXZ(a->position, b->position);
}

// The row is the target class and the column is the side. The order of the texts therefore depends
// on the values of those constants and has to change with them.
const char* const FoundTexts[3][2] = {
    {"Enemy Air Target Found", "Friendly Air Target Found"},
    {"Enemy Ground Target Found", "Friendly Ground Target Found"},
    {"Enemy Structure Found", "Friendly Structure Found"},
};
const char* const NotFoundTexts[3][2] = {
    {"Enemy Air Target Not Found", "Friendly Air Target Not Found"},
    {"Enemy Ground Target Not Found", "Friendly Ground Target Not Found"},
    {"Enemy Structure Not Found", "Friendly Structure Not Found"},
};

// One step at a time from `start` (forward or backward, wrapping), the
// start itself coming last: the first accepted object within `limit` steps.
SimEntity* Walk(int targetClass, int side, const std::vector<SimEntity*>& list, size_t start, int backward,
                size_t limit) {
  // Adding n before subtracting keeps the unsigned index from going below zero. With 5 objects and
  // start 1, the second step is 3 forward and (1 + 5 - 2) % 5 = 4 backward. At k = n both forms
  // give the start again. An empty list skips the loop, so there is no remainder by zero.
  const size_t n = list.size();
  for (size_t k = 1; k <= n && k <= limit; ++k) {
    const size_t i = backward ? (start + n - k % n) % n : (start + k) % n;
    if (AcceptTarget(targetClass, side, list[i])) return list[i];
  }
  return nullptr;
}

SimEntity* NearestAccepted(int targetClass, int side) {
  // Only distances strictly below the search radius count, and of two equal ones the first in the
  // list wins. Without a player AcceptTarget refuses everything, so the distance is not measured
  // from null.
  SimEntity* best = nullptr;
  float bestDistance = TargetSearchRadius;
  for (SimEntity* e : ListOf(targetClass)) {
    if (!AcceptTarget(targetClass, side, e)) continue;
    const float d = DistanceOf(targetClass, side, e, PlayerEntity);
    if (d < bestDistance) best = e, bestDistance = d;
  }
  return best;
}

// The window is opened before its subject is set, since OpenTargetWindow leaves the choice of
// subject to its caller. The subject is stored even if the window stays closed.
void ShowOnWindow(SimEntity* target) {
  if (Settings.AutoLockCamera && !TargetWindowOn) OpenTargetWindow();
  TargetWindowSubject = target;
}

// The lock drops and the head, when padlocked, looks ahead again.
void LoseLock() {
  // The lock itself is not cleared here. Both callers have already set LockedTarget to null.
  CloseTargetWindow();
  if (Padlock) CentreHead();
}

}  // namespace

// The common filter for Walk and NearestAccepted. The side is judged against the player, and any
// value other than TargetFriendly is treated as enemy. Without a player nothing is accepted.
int AcceptTarget(int targetClass, int side, SimEntity* e) {
  if (!e || !PlayerEntity) return 0;
  const bool sameSide = e->side == PlayerEntity->side;
  if (side == TargetFriendly ? !sameSide : sameSide) return 0;
  if (!InVisualRange(e, PlayerEntity)) return 0;
  switch (targetClass) {
    case TargetAir: {
      auto* a = dynamic_cast<AircraftEntity*>(e);
      if (!a || e == PlayerEntity) return 0;
      // An enemy aircraft stops being a target once its kill is counted or its pilot is destroyed,
      // even if it is still flying and its damage is below 150.
      if (side == TargetEnemy)
        return !e->IsDestroyed() && a->killCounted == 0 && !PilotDestroyed(e) && a->totalDamage < 150.0f;
      // A friendly aircraft slower than 10 is accepted only with damage below 20. One with damage
      // 30 is refused at speed 5 and accepted at speed 50, and from 140 on it is refused at any
      // speed.
      return (e->speed >= 10.0f || a->totalDamage < 20.0f) && a->totalDamage < 140.0f;
    }
    case TargetGround: return e->Category() == CategoryVehicle && TotalDamage(e) < 100.0f;
    // Structures have no damage limit, so a destroyed one can still be locked.
    default: return e->Category() == CategoryStructure;
  }
}

// With `reselect` 0 a lock that already fits is kept and only shown. With 1 the search moves on
// from it, in the direction given by `backward`.
void CycleTarget(int targetClass, int side, int reselect, int backward, int quiet) {
  // A lock that is out of range, or of another side or class, is dropped first. The search below
  // then starts afresh instead of stepping from an object that is not in its list.
  if (LockedTarget && (!InVisualRange(LockedTarget, PlayerEntity) || SideOf(LockedTarget) != side ||
                       ClassOf(LockedTarget) != targetClass))
    LockedTarget = nullptr;
  if (LockedTarget && !reselect) {
    // An aircraft lock always becomes the window's subject. For the other classes that happens
    // only when the window has to be opened now, so an open window keeps what it shows.
    if (targetClass == TargetAir)
      ShowOnWindow(LockedTarget);
    else if (Settings.AutoLockCamera && !TargetWindowOn)
      ShowOnWindow(LockedTarget);
    return;
  }
  const std::vector<SimEntity*> list = ListOf(targetClass);
  const bool enemyAir = targetClass == TargetAir && side == TargetEnemy;
  // For enemy aircraft the walk ends after 128 steps, even in a longer list. The other classes may
  // go all the way round.
  const size_t limit = enemyAir ? 128 : list.size();
  SimEntity* found = nullptr;
  // With a lock, the walk begins behind it and can come back to it last. A lock missing from the
  // list leaves `found` null and counts as not found. Without a lock, enemy aircraft are walked
  // from index 0, so the second in the list is tried first, while the other classes take the
  // nearest.
  if (LockedTarget) {
    size_t at = 0;
    while (at < list.size() && list[at] != LockedTarget) ++at;
    if (at < list.size()) found = Walk(targetClass, side, list, at, backward, limit);
  } else if (enemyAir) {
    found = Walk(targetClass, side, list, 0, backward, limit);
  } else {
    found = NearestAccepted(targetClass, side);
  }
  // Written also when nothing was found, because LoseLock expects the lock to be gone already.
  LockedTarget = found;
  if (found) {
    if (Settings.AutoLockCamera) {
      if (!TargetWindowOn) OpenTargetWindow();
      TargetWindowSubject = found;
      ViewRecords[1].mode = ViewTrack;
    }
    if (!quiet) ShowViewStatus(FoundTexts[targetClass][side]);
    return;
  }
  LoseLock();
  if (!quiet) ShowViewStatus(NotFoundTexts[targetClass][side]);
}

namespace {

// Steps within the class and side of the present lock. Without one it steps through enemy
// aircraft.
void SelectOfType(int backward) {
  if (!LockedTarget) {
    CycleTarget(TargetAir, TargetEnemy, 1, backward);
    return;
  }
  CycleTarget(ClassOf(LockedTarget), SideOf(LockedTarget), 1, backward);
}

}  // namespace

void SelectNextOfType() {
  SelectOfType(0);
  // With AutoLockCamera off, CycleTarget leaves the window's subject alone, so an open window is
  // moved to the new lock here. If the search failed, LoseLock has closed the window and this does
  // nothing.
  if (!Settings.AutoLockCamera && TargetWindowOn) TargetWindowSubject = LockedTarget;
}

void SelectPrevOfType() { SelectOfType(1); }

// Takes the class and side from the lock before replacing it. The nearest object may be the one
// already locked. When nothing is found the lock is cleared, but the window keeps its subject.
void SelectClosestOfType() {
  if (!LockedTarget) {
    CycleTarget(TargetAir, TargetEnemy, 1, 0);
    return;
  }
  const int targetClass = ClassOf(LockedTarget), side = SideOf(LockedTarget);
  SimEntity* found = targetClass == TargetAir && side == TargetEnemy ? FindNearestEnemyAircraft(PlayerEntity, 1)
                                                                      : NearestAccepted(targetClass, side);
  LockedTarget = found;
  if (found)
    TargetWindowSubject = found;
  else
    ShowViewStatus("No Valid Target Found");
}

// Sides are compared with `from` and not with the player, so this also serves other observers. It
// does not use AcceptTarget: apart from the optional range test, an enemy only has to be not yet
// destroyed.
SimEntity* FindNearestEnemyAircraft(SimEntity* from, int visibleOnly) {
  if (!from) return nullptr;
  SimEntity* best = nullptr;
  float bestDistance = TargetSearchRadius;
  for (SimEntity* e : ListOf(TargetAir)) {
    if (e == from || e->side == from->side || e->IsDestroyed()) continue;
    if (visibleOnly && !InVisualRange(e, from)) continue;
    const float d = Distance3D(e->position, from->position);
    if (d < bestDistance) best = e, bestDistance = d;
  }
  return best;
}

SimEntity* FindNearestEnemyToPlayer(int visibleOnly) { return FindNearestEnemyAircraft(PlayerEntity, visibleOnly); }

// Picks the object with the smallest sum of yaw and pitch off the player's nose, whatever its
// side. Yaw 0.3 with pitch 0.2 gives 0.5 and beats a level object at yaw 0.6, however much nearer
// that one is. On a tie the earlier class wins: aircraft, then vehicles, then structures.
SimEntity* ChoosePadlockTarget() {
  SimEntity* p = PlayerEntity;
  if (!p) return nullptr;
  SimEntity* best = nullptr;
  float bestOff = 0;
  const Attitude attitude{p->yaw, p->pitch, p->roll};
  for (int c : {TargetAir, TargetGround, TargetStructure})
    for (SimEntity* e : ListOf(c)) {
      if (e == p) continue;
      const float d = Distance3D(e->position, p->position);
      // A distance of zero is left out because the length is a divisor below. Written as a negated
      // comparison, the first test also rejects a distance that is not a number.
      if (!(d < PadlockSearchRadius) || d <= 0) continue;
      Vector3 v;
      RotateIntoFrame(attitude,
                      Vector3{e->position[0] - p->position[0], e->position[1] - p->position[1],
                              e->position[2] - p->position[2]},
                      &v);
      const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      const float yaw = std::remainder(std::atan2(v.x, v.z), kTwoPi);
      // Rounding can push the quotient just past 1, where asin gives no number, so it is clamped
      // first.
      const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, v.y / length)));
      const float off = std::fabs(yaw) + std::fabs(pitch);
      if (!best || off < bestOff) best = e, bestOff = off;
    }
  return best;
}

void SetPlayerToWingmanView() {
  PlayViewSound("KEYPRESS");
  SetViewMode(0, ViewTrack);  // stops the fly-by sound and the previous frame
  CameraYawControl = CameraPitchControl = 0;
  CameraDistance = 1.15f * DefaultCameraDistance;
  ViewSubject = PlayerEntity;
  LookAtTarget = false;
  if (LockedTarget && LockedTarget == PlayerEntity) LockedTarget = nullptr;
  // A missing group or one of another type gives null and leads to the "No Wingmen Found" text.
  auto* group = PlayerEntity ? dynamic_cast<GroupEntity*>(PlayerEntity->owningGroup) : nullptr;
  if (group && group->members) {
    const int n = group->memberCount;
    // The search starts at the locked member, so repeated commands step through the flight. With
    // four members, the player at 0 and the lock at 1, index 1 is skipped as the present lock and
    // 2 is taken. A lock from outside the group starts at 0.
    int at = 0;
    for (int i = 0; i < n; ++i)
      if (group->members[i] == LockedTarget) at = i;
    for (int k = 0; k < n; ++k) {
      SimEntity* m = group->members[(at + k) % n];
      // Members with damage of 100 or more are passed over, as are the player and empty places.
      if (!m || m == LockedTarget || m == PlayerEntity || TotalDamage(m) >= 100.0f) continue;
      LockedTarget = m;
      LookAtTarget = true;
      break;
    }
  }
  ShowViewStatus(LookAtTarget ? "Player-To-Wingman View" : "No Wingmen Found");
}

void ToggleVisualTracking() {
  PlayViewSound("KEYPRESS");
  Padlock = !Padlock;
  // Switching on only sets the flag. Switching off also has to bring the head back to straight
  // ahead, in the way the current view needs.
  if (Padlock) {
    ShowViewStatus("Visual Tracking On");
    return;
  }
  const int32_t mode = ViewRecords[0].mode;
  // The range test relies on the panel modes being numbered without a gap from front to back.
  if ((mode >= ViewFrontPanel && mode <= ViewBackPanel) || mode == ViewForwardNoCockpit) {
    SetViewMode(0, ViewForwardNoCockpit);
    CentreHead();
  } else if (mode == ViewCockpit) {
    CentreHead();
  }
  ShowViewStatus("Visual Tracking Off");
}

// The lock is cleared first, then the window is closed and a padlocked head centred.
// InstallViewCommands also offers this to the registry for objects that are removed, so that no
// pointer to one stays locked.
void ClearTargetLock() {
  LockedTarget = nullptr;
  LoseLock();
}
