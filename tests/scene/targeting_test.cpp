// Target selection: the acceptance rules, cycling by class and side, the
// padlock target, the wingman look-at view and the nearest searches.
#include <functional>

#include "tests/scene/view_commands_fixture.h"

namespace {

using namespace view_test;

class Targeting : public ViewWorld {};

struct FakePilot : PilotController {};

TEST_F(Targeting, AcceptanceRulesByClassAndSide) {
  FakePilot dead;
  dead.state = 14;
  struct Case {
    const char* what;
    int targetClass, side;
    std::function<SimEntity*()> make;
    int accepted;
  };
  Case cases[] = {
      {"enemy aircraft", TargetAir, TargetEnemy, [&] { return Aircraft(1500, 2000, 1500, 2); }, 1},
      {"enemy aircraft beyond sight", TargetAir, TargetEnemy, [&] { return Aircraft(1000, 2000, 19500, 2); }, 0},
      {"enemy aircraft at 150 damage", TargetAir, TargetEnemy,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 2);
         a->totalDamage = 150;
         return a;
       },
       0},
      {"enemy aircraft whose loss is tallied", TargetAir, TargetEnemy,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 2);
         a->killCounted = 1;
         return a;
       },
       0},
      {"enemy aircraft with a destroyed pilot", TargetAir, TargetEnemy,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 2);
         a->controller = &dead;
         return a;
       },
       0},
      {"friendly aircraft as an enemy", TargetAir, TargetEnemy, [&] { return Aircraft(1500, 2000, 1500, 1); }, 0},
      {"the player", TargetAir, TargetFriendly, [&] { return player; }, 0},
      {"friendly aircraft slow and damaged", TargetAir, TargetFriendly,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 1);
         a->speed = 5;
         a->totalDamage = 25;
         return a;
       },
       0},
      {"friendly aircraft slow, lightly damaged", TargetAir, TargetFriendly,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 1);
         a->speed = 5;
         a->totalDamage = 15;
         return a;
       },
       1},
      {"friendly aircraft at 140 damage", TargetAir, TargetFriendly,
       [&] {
         auto* a = Aircraft(1500, 2000, 1500, 1);
         a->totalDamage = 140;
         return a;
       },
       0},
      {"enemy vehicle", TargetGround, TargetEnemy, [&] { return Vehicle(1500, 1500, 2); }, 1},
      {"wrecked enemy vehicle", TargetGround, TargetEnemy,
       [&] {
         auto* v = Vehicle(1500, 1500, 2);
         v->damage = 100;
         return v;
       },
       0},
      {"an aircraft as ground", TargetGround, TargetEnemy, [&] { return Aircraft(1500, 2000, 1500, 2); }, 0},
      {"friendly structure", TargetStructure, TargetFriendly, [&] { return Structure(1500, 1500, 1, "x"); }, 1},
      {"enemy structure as friendly", TargetStructure, TargetFriendly, [&] { return Structure(1500, 1500, 2, "x"); },
       0},
  };
  for (Case& c : cases) EXPECT_EQ(AcceptTarget(c.targetClass, c.side, c.make()), c.accepted) << c.what;
}

TEST_F(Targeting, AirTargetKeepsAVisibleLockAndNextVisibleMovesOn) {
  AircraftEntity* a = Aircraft(1500, 2000, 1500, 2);
  AircraftEntity* b = Aircraft(1600, 2000, 1600, 2);
  LockedTarget = b;
  Press(CmdAirTarget);
  EXPECT_EQ(LockedTarget, b);
  EXPECT_EQ(TargetWindowSubject, b);
  EXPECT_EQ(TargetWindowOn, 0);  // without AutoLockCamera the window stays shut
  EXPECT_TRUE(Statuses.empty());
  Press(CmdNextVisibleTarget);
  EXPECT_EQ(LockedTarget, a);  // past the end of the list round to the start
  EXPECT_EQ(LastStatus(), "Enemy Air Target Found");
  Press(CmdPrevVisibleTarget);
  EXPECT_EQ(LockedTarget, b);
  // With AutoLockCamera the window opens on the kept lock.
  Settings.AutoLockCamera = 1;
  Press(CmdAirTarget);
  EXPECT_EQ(TargetWindowOn, 1);
}

TEST_F(Targeting, FirstAirTargetIsTakenInListOrderFromTheSecondAircraft) {
  // The player is the first aircraft; the second is refused, the third is
  // taken although the fourth is nearer.
  Aircraft(1100, 2000, 1100, 2)->totalDamage = 200;
  AircraftEntity* a = Aircraft(5000, 2000, 5000, 2);
  Aircraft(1200, 2000, 1200, 2);
  Press(CmdAirTarget);
  EXPECT_EQ(LockedTarget, a);
  // Ground targets: the nearest enemy vehicle, by horizontal distance.
  Vehicle(5000, 5000, 2);
  VehicleEntity* close = Vehicle(1200, 1200, 2);
  Vehicle(1100, 1100, 1);  // friendly
  Press(CmdGroundTarget);
  EXPECT_EQ(LockedTarget, close);
  EXPECT_EQ(LastStatus(), "Enemy Ground Target Found");
}

TEST_F(Targeting, NothingFoundDropsTheLockAndClosesTheWindow) {
  TargetWindowOn = 1;
  Padlock = true;
  HeadYaw = 1.0f;
  LockedTarget = Vehicle(1200, 1200, 2);  // of another class: dropped
  Press(CmdStructralTarget);
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(TargetWindowOn, 0);
  EXPECT_FLOAT_EQ(HeadYaw, 0);
  EXPECT_EQ(LastStatus(), "Enemy Structure Not Found");
  // Found with AutoLockCamera: the window opens in a track view of it.
  Settings.AutoLockCamera = 1;
  StructureEntity* s = Structure(1300, 1300, 1, "No City\n");
  Press(CmdFriendlyStructralTarget);
  EXPECT_EQ(LockedTarget, s);
  EXPECT_EQ(TargetWindowOn, 1);
  EXPECT_EQ(ViewRecords[1].mode, ViewTrack);
  EXPECT_EQ(TargetWindowSubject, s);
}

TEST_F(Targeting, EnemyAirWalkGivesUpAfter128Steps) {
  for (int i = 0; i < 129; ++i) Aircraft(1000, 2000, 1000 + 10 * i, 1);  // friends only
  AircraftEntity* far = Aircraft(1500, 2000, 1500, 2);
  Press(CmdAirTarget);
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(LastStatus(), "Enemy Air Target Not Found");
  // The nearest search has no such limit.
  EXPECT_EQ(FindNearestEnemyToPlayer(1), far);
}

TEST_F(Targeting, CentralTargetPrefersWhatIsNearestTheNose) {
  // The player flies north (+z) level: a house just ahead beats an
  // aircraft well off the nose; nothing beyond 11286 counts.
  StructureEntity* ahead = Structure(1050, 6000, 2, "No City\n");
  ahead->position[1] = 1900;
  Aircraft(4000, 2000, 3000, 2);
  Aircraft(1000, 2000, 13000, 2);  // dead ahead but too far
  Press(CmdCentralTarget);
  EXPECT_EQ(LockedTarget, ahead);
  EXPECT_EQ(TargetWindowSubject, ahead);
  EXPECT_EQ(LastStatus(), "Target Found");
  // Turned round, the aircraft behind-left is nearer the nose.
  player->yaw = kPi;
  EXPECT_NE(ChoosePadlockTarget(), ahead);
}

TEST_F(Targeting, WingmanViewNeedsAnotherLivingWingman) {
  AircraftEntity* w1 = Aircraft(1100, 2000, 1000, 1);
  AircraftEntity* w2 = Aircraft(1200, 2000, 1000, 1);
  SimEntity* members[3] = {player, w1, w2};
  GroupEntity flight;
  flight.members = members;
  flight.memberCount = 3;
  player->owningGroup = &flight;
  w2->totalDamage = 100;
  Press(CmdPlayerToWingman);
  EXPECT_EQ(LockedTarget, w1);
  EXPECT_TRUE(LookAtTarget);
  EXPECT_EQ(LastStatus(), "Player-To-Wingman View");
  EXPECT_FLOAT_EQ(CameraDistance, 1.15f * DefaultCameraDistance);
  // The only living wingman is the lock already.
  Press(CmdPlayerToWingman);
  EXPECT_FALSE(LookAtTarget);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_EQ(LastStatus(), "No Wingmen Found");
  w2->totalDamage = 0;
  Press(CmdPlayerToWingman);
  EXPECT_EQ(LockedTarget, w2);
  player->owningGroup = nullptr;
}

TEST_F(Targeting, LookAtViewsFindATargetOrSaySo) {
  Press(CmdPlayerToTarget);
  EXPECT_FALSE(LookAtTarget);
  EXPECT_EQ(LastStatus(), "No Targets Found");
  AircraftEntity* enemy = Aircraft(1500, 2000, 1500, 2);
  Statuses.clear();
  Press(CmdPlayerToTarget);
  EXPECT_TRUE(LookAtTarget);
  EXPECT_EQ(LockedTarget, enemy);
  EXPECT_EQ(Statuses, std::vector<std::string>{"Player-To-Target View"});  // the search itself is quiet
  Press(CmdTargetToPlayer);
  EXPECT_EQ(ViewSubject, enemy);
  EXPECT_EQ(LockedTarget, player);
  EXPECT_EQ(LastStatus(), "Target-To-Player View");
}

TEST_F(Targeting, LookAtLockMovesOnWhenTheSubjectBecomesIt) {
  AircraftEntity* a = Aircraft(1500, 2000, 1500, 2);
  AircraftEntity* b = Aircraft(1600, 2000, 1600, 2);
  SetTrackView();
  LookAtTarget = true;
  Padlock = true;
  LockedTarget = a;
  ViewSubject = a;
  AfterSubjectChange();
  EXPECT_EQ(LockedTarget, b);
  EXPECT_FALSE(Padlock);  // not in the cockpit
  EXPECT_TRUE(LookAtTarget);
  // A house locked is kept while the subject is another object; when the
  // subject is the only aircraft besides itself the lock and the look go.
  StructureEntity* house = Structure(1200, 1200, 2, "No City\n");
  LockedTarget = house;
  AfterSubjectChange();
  EXPECT_EQ(LockedTarget, house);
  UnregisterEntity(b, 1, 1);
  UnregisterEntity(player, 1, 1);
  PlayerEntity = nullptr;
  LockedTarget = ViewSubject = a;
  AfterSubjectChange();
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_FALSE(LookAtTarget);
}

TEST_F(Targeting, ClosestOfTypeTakesTheNearestOfTheLocksKind) {
  VehicleEntity* far = Vehicle(3000, 3000, 2);
  VehicleEntity* near = Vehicle(1200, 1200, 2);
  LockedTarget = far;
  Press(CmdClosestOfType);
  EXPECT_EQ(LockedTarget, near);
  EXPECT_EQ(TargetWindowSubject, near);
  near->damage = far->damage = 100;
  Press(CmdClosestOfType);
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(LastStatus(), "No Valid Target Found");
}

TEST_F(Targeting, RemovedObjectsLeaveNoLockOrStaleSubjectBehind) {
  InstallViewCommands();
  AircraftEntity* enemy = Aircraft(1500, 2000, 1500, 2);
  LockedTarget = TargetWindowSubject = enemy;
  TargetWindowOn = 1;
  UnregisterEntity(enemy, 1, 1);
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(TargetWindowOn, 0);
  // The closed window's subject goes: the town step starts from the top
  // rather than reading the removed object.
  StructureEntity* house = Structure(1200, 1200, 2, "Bree\n");
  AircraftEntity* other = Aircraft(1600, 2000, 1600, 2);
  TargetWindowSubject = other;
  UnregisterEntity(other, 1, 1);
  NextCitySubject(1, TargetWindowSubject);
  EXPECT_EQ(TargetWindowSubject, house);
  // A lock that flies out of sight goes at the next camera update, and
  // the window that showed it closes.
  AircraftEntity* fleeing = Aircraft(1500, 2000, 1500, 2);
  LockedTarget = TargetWindowSubject = fleeing;
  TargetWindowOn = 1;
  fleeing->position[2] = 1000 + 18500;
  UpdateCamera();
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(TargetWindowOn, 0);
}

}  // namespace
