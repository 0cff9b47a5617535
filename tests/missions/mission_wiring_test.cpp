// What the program's start-up wiring gives a mission: a new session forgets
// what the last mission left in the scene, the flak and the joystick; a
// cleared mission world empties the editor's trigger menus; the mission
// reader lays out troop figures, divisions and load-outs through the
// program's own slots.
#include <gtest/gtest.h>

#include "ai/brains/brains.h"
#include "app/application.h"
#include "core/input/key_commands.h"
#include "editor/mission_ops.h"
#include "flight/damage/flak.h"
#include "missions/files/mission_records.h"
#include "objects/types/figures.h"
#include "scene/effects/blackout.h"
#include "scene/effects/particles.h"
#include "tests/missions/mission_file_fixture.h"

namespace {

using namespace mission_test;

class MissionWiring : public MissionFileTest {
 protected:
  void SetUp() override {
    MissionFileTest::SetUp();
    InstallProgramSlots();
    // The fixture's tables again: the start-up points them at the game folder.
    SetEntityDataOpener(OpenTable);
    SetStructureTableOpener(OpenTable);
  }
};

// Each piece of the last mission's state, left dirty, and whether a new
// session found it clean.
struct Leftover {
  const char* name;
  void (*dirty)();
  bool (*clean)();
};

TEST_F(MissionWiring, ANewSessionForgetsWhatTheLastMissionLeft) {
  const Leftover leftovers[] = {
      {"craters",
       [] {
         Craters[0].fade = 1.0f;
         LiveCraters = 1;
         CratersInitialised = 1;
       },
       [] { return LiveCraters == 0 && Craters[0].fade <= 0 && CratersInitialised == 0; }},
      {"blackout",
       [] {
         Blackout.blackout = 1;
         Blackout.pullExposure = 4.0f;
       },
       [] { return Blackout.blackout == 0 && Blackout.pullExposure == 0; }},
      {"flak aim", [] { FlakZoneAim[3] = 1.2f; }, [] { return FlakZoneAim[3] == 0; }},
      // A joystick button held through the start counts as a new press at
      // the first poll of the next flight, not as one still held.
      {"joystick button",
       [] {
         JoystickStateRecord held{};
         held.buttons = 1 << 2;
         UpdateJoystickButtons(held);
         UpdateJoystickButtons(held);
       },
       [] {
         const bool forgotten = JoystickButtonPhase(3) == 0;
         JoystickStateRecord held{};
         held.buttons = 1 << 2;
         UpdateJoystickButtons(held);
         return forgotten && JoystickButtonPhase(3) == 1;
       }},
  };
  for (const Leftover& l : leftovers) {
    SCOPED_TRACE(l.name);
    l.dirty();
    ASSERT_FALSE(l.clean());
    TearDownSession();
    ASSERT_EQ(SetUpSession(), 1);
    EXPECT_TRUE(l.clean());
  }
  UpdateJoystickButtons(JoystickStateRecord{});
}

TEST_F(MissionWiring, AClearedMissionWorldEmptiesTheEditorsTriggerMenus) {
  ASSERT_EQ(Read(Mission(".Trigger .Name Wave .EndString .Check .TIME 10 .EndCheck .Action .ENDSIM .EndAction "
                         ".EndTrigger\n")),
            1);
  EditorRefreshTriggerLists();
  ASSERT_EQ(TriggerMenus.count, 1);
  FreeMissionTriggers();
  FreeMissionWaypoints();
  EXPECT_EQ(TriggerMenus.count, 0);
}

TEST_F(MissionWiring, TheReaderLaysOutTroopsDivisionsAndLoadOuts) {
  ASSERT_EQ(Read(Mission(".Entity label HUMANGROUP .TagIdentifier 51 .PositionY 10 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 52 .WeaponLoadOut P51_FIGHTER .EndEntity\n"
                         ".Aggregate .Type Division .TagIdentifier 53 .Side = Allied .EndAggregate\n")),
            1)
      << (Messages.empty() ? "" : Messages.back());
  auto* troops = dynamic_cast<VehicleEntity*>(ByTag(51));
  ASSERT_NE(troops, nullptr);
  ASSERT_NE(troops->troopMembers, nullptr);
  for (int i = 0; i < TroopMemberCount; ++i) EXPECT_EQ(troops->troopMembers[i].state, SoldierRunning) << i;

  SimEntity* plane = ByTag(52);
  ASSERT_NE(plane, nullptr);
  EXPECT_NE(plane->GetArmament(), nullptr);

  auto* division = dynamic_cast<GroupEntity*>(ByTag(53));
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(division->memberCapacity, DivisionMemberSlots);
  EXPECT_EQ(division->memberCount, 0);
  const auto* info = reinterpret_cast<const DivisionInfo*>(division->groupInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->stance, 2);
  EXPECT_FLOAT_EQ(info->health, 100.0f);
  EXPECT_FLOAT_EQ(info->areaValues[4], 1.0f);
}

}  // namespace
