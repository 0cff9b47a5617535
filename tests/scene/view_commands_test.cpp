// The view commands through the key map: view switches, the head in the
// side views, subject stepping, the target window, swap and the pop-ups.
#include "tests/scene/view_commands_fixture.h"

namespace {

using namespace view_test;

// The tests count on starting in the track view with the player as the subject; some check for
// ViewTrack without ever setting it.
class ViewCommands : public ViewWorld {};

TEST_F(ViewCommands, TrackViewLeavesALookAtTrackButNotAPlainOne) {
  AircraftEntity* enemy = Aircraft(1500, 2000, 1500, 2);
  LockedTarget = enemy;
  LookAtTarget = true;
  // The mode is ViewTrack before the press as well, so the change to look for is LookAtTarget
  // going off, together with the status.
  Press(CmdTrackView);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_FALSE(LookAtTarget);
  EXPECT_EQ(LastStatus(), "Track View");
  Statuses.clear();
  Sounds.clear();
  // 99 is a marker: the second press finds a plain track view, and a command that set the view up
  // again could not leave this distance standing.
  CameraDistance = 99;
  Press(CmdTrackView);
  EXPECT_TRUE(Statuses.empty());
  EXPECT_TRUE(Sounds.empty());
  EXPECT_FLOAT_EQ(CameraDistance, 99);
}

TEST_F(ViewCommands, SideViewsTurnTheHeadOrPickThePanelView) {
  struct Case {
    int id;
    int cockpit;
    int32_t mode;
    float yaw, pitch;
    // With the 3D cockpit on, the mode stays ViewCockpit and the direction goes into the head
    // angles; with it off, the direction is the mode itself and the head stays at 0. Left is 3 x
    // 1.57079 = 4.71237, not a negative yaw.
    const char* status;
  } cases[] = {
      {CmdLeftView, 1, ViewCockpit, 4.71237f, 0, "Left Cockpit"},
      {CmdRightView, 1, ViewCockpit, 1.57079f, 0, "Right Cockpit"},
      {CmdBackView, 1, ViewCockpit, 3.14158f, 0.526378f, "Back Cockpit"},
      {CmdLeftView, 0, ViewLeftPanel, 0, 0, "No Cockpit: Left"},
      {CmdRightView, 0, ViewRightPanel, 0, 0, "No Cockpit: Right"},
      {CmdBackView, 0, ViewBackPanel, 0, 0, "No Cockpit: Back"},
      {CmdVirtualView, 1, ViewCockpit, 0, 0, "Cockpit"},
      {CmdVirtualView, 0, ViewForwardNoCockpit, 0, 0, "No Cockpit: Forward"},
  };
  for (const Case& c : cases) {
    // Each case starts outside the seat views, so that its press is a real change of view, and
    // with the head straight, so that an angle left by the case before cannot pass the check.
    SetTrackView();
    HeadYaw = HeadPitch = 0;
    Cockpit3DOn = c.cockpit;
    Statuses.clear();
    Press(c.id);
    EXPECT_EQ(ViewRecords[0].mode, c.mode) << c.status;
    EXPECT_FLOAT_EQ(HeadYaw, c.yaw) << c.status;
    EXPECT_FLOAT_EQ(HeadPitch, c.pitch) << c.status;
    EXPECT_EQ(LastStatus(), c.status);
    EXPECT_EQ(ViewSubject, player);
    // Pressed again in the same view, nothing more is said.
    Statuses.clear();
    Press(c.id);
    EXPECT_TRUE(Statuses.empty()) << c.status;
  }
}

TEST_F(ViewCommands, CockpitToggleKeepsTheDirectionTheHeadLooks) {
  struct Case {
    float yaw;
    int32_t offMode;
    // The head's yaw picks the nearest of the four panel views. 5.6 is 0.68 rad short of a full
    // turn but 0.89 rad from the left view at 4.71237, so it still counts as forward.
    const char* offStatus;
  } cases[] = {
      {0.0f, ViewForwardNoCockpit, "No Cockpit: Forward"}, {5.6f, ViewForwardNoCockpit, "No Cockpit: Forward"},
      {4.71237f, ViewLeftPanel, "No Cockpit: Left"},        {3.14158f, ViewBackPanel, "No Cockpit: Back"},
      {1.57079f, ViewRightPanel, "No Cockpit: Right"},
  };
  for (const Case& c : cases) {
    // The press at the end of the case before has switched the cockpit off, so it is put back on
    // before the cockpit view is set.
    Cockpit3DOn = 1;
    SetViewMode(0, ViewCockpit);
    HeadYaw = c.yaw;
    HeadPitch = 0;
    Statuses.clear();
    Press(CmdCockpitToggle);
    EXPECT_EQ(Cockpit3DOn, 0);
    EXPECT_EQ(ViewRecords[0].mode, c.offMode) << c.yaw;
    EXPECT_EQ(LastStatus(), c.offStatus) << c.yaw;
  }
  // From a side panel view the cockpit comes back looking the same way.
  Press(CmdCockpitToggle);
  // This rests on the last row of the table, which left the right panel view on; another row added
  // at the end would change the angle and the status expected here.
  EXPECT_EQ(ViewRecords[0].mode, ViewCockpit);
  EXPECT_FLOAT_EQ(HeadYaw, 1.57079f);
  EXPECT_EQ(LastStatus(), "Right Cockpit");
  // The track view has no seat: the flag stays.
  SetTrackView();
  Press(CmdCockpitToggle);
  // The press before this one left the flag at 1, so a toggle in the track view would show as 0.
  EXPECT_EQ(Cockpit3DOn, 1);
}

TEST_F(ViewCommands, SeatCommandsWaitForAnActivePilotAndStillReleaseTheirKey) {
  PilotIsActive = 0;
  // The refused press and the accepted one use the same command, so the second also shows that the
  // first did not leave its key taken.
  Press(CmdLeftView);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  PilotIsActive = 1;
  Press(CmdLeftView);
  EXPECT_EQ(ViewRecords[0].mode, ViewCockpit);
}

TEST_F(ViewCommands, VisualTrackingOffInAPanelViewGoesForward) {
  Cockpit3DOn = 0;
  Press(CmdLeftView);
  ASSERT_EQ(ViewRecords[0].mode, ViewLeftPanel);
  Press(CmdLockHead);
  EXPECT_TRUE(Padlock);
  EXPECT_EQ(LastStatus(), "Visual Tracking On");
  // The head is turned by hand so that the return to 0 can be seen. Tracking was switched on from
  // the left panel, yet switching it off goes to the forward view and not back to that panel.
  HeadYaw = 1.0f;
  Press(CmdLockHead);
  EXPECT_FALSE(Padlock);
  EXPECT_EQ(ViewRecords[0].mode, ViewForwardNoCockpit);
  EXPECT_FLOAT_EQ(HeadYaw, 0);
  EXPECT_EQ(LastStatus(), "Visual Tracking Off");
}

TEST_F(ViewCommands, NextGroundEntityThatFindsOnlyThePlayerKeepsSubjectAndMode) {
  // The player drives the only vehicle; the chase view watches an aircraft.
  VehicleEntity* own = Vehicle(1000, 1000, 1);
  AircraftEntity* other = Aircraft(1200, 2000, 1200, 1);
  PlayerEntity = own;
  // The chase view is set because a successful step ends in the track view: a mode that changed
  // without a new subject would show.
  SetViewMode(0, ViewChase);
  ViewSubject = other;
  Press(CmdNextGroundEntity);
  EXPECT_EQ(ViewSubject, other);
  EXPECT_EQ(ViewRecords[0].mode, ViewChase);
  // From the player's own vehicle the walk goes on to the next one, in a
  // track view.
  VehicleEntity* tank = Vehicle(1500, 1500, 2);
  // The walk starts from the current subject, so the subject is moved from the aircraft to the
  // player's vehicle first.
  ViewSubject = own;
  Press(CmdNextGroundEntity);
  EXPECT_EQ(ViewSubject, tank);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
}

TEST_F(ViewCommands, NextGroundSubjectWithNoVehiclesClosesTheWindow) {
  TargetWindowOn = 1;
  SimEntity* subject = player;
  // The subject is passed by reference and comes back null when the search finds nothing; a caller
  // must be ready for that.
  NextGroundSubject(1, subject);
  EXPECT_EQ(subject, nullptr);
  EXPECT_EQ(TargetWindowOn, 0);
  EXPECT_EQ(LastStatus(), "Ground Target Not Found");
}

TEST_F(ViewCommands, NextAirEntityStepsToTheNextAircraftInSight) {
  AircraftEntity* near = Aircraft(1300, 2000, 1300, 2);
  Aircraft(90000, 2000, 1000, 2);  // out of sight
  SetViewMode(0, ViewChase);
  Press(CmdNextAirEntity);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_EQ(ViewSubject, near);
  Press(CmdNextAirEntity);  // the far one is skipped: round to the player
  EXPECT_EQ(ViewSubject, player);
}

TEST_F(ViewCommands, TownsAreSteppedByNameAndIgnoredDuringAFlyBy) {
  StructureEntity* a1 = Structure(1100, 1100, 2, "Arnhem\n");
  Structure(1200, 1200, 2, "ARNHEM\n");  // the same town in other case
  // Four structures give only three stops: a1, then b because the second Arnhem counts as already
  // seen, then the one named "No City", which is a stop of its own.
  StructureEntity* b = Structure(1300, 1300, 2, "Bree\n");
  StructureEntity* lone = Structure(1400, 1400, 2, "No City\n");
  Press(CmdNextCulturalEntity);
  EXPECT_EQ(ViewSubject, a1);
  EXPECT_FLOAT_EQ(CameraDistance, 320);
  // 6.07 is 0.21 rad, about 12 degrees, short of a full turn, so the pitch control is slightly
  // below zero in its wrapped form.
  EXPECT_FLOAT_EQ(CameraPitchControl, 6.07f);
  Press(CmdNextCulturalEntity);
  EXPECT_EQ(ViewSubject, b);
  Press(CmdNextCulturalEntity);
  EXPECT_EQ(ViewSubject, lone);
  // The structure without a town is seen from 80, a quarter of the distance used for a town.
  EXPECT_FLOAT_EQ(CameraDistance, 80);
  SetFlyByView();
  Press(CmdNextCulturalEntity);
  EXPECT_EQ(ViewSubject, lone);
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
}

TEST_F(ViewCommands, ShiftSecondWindowSkipsTheUpperLeftInANetworkGame) {
  int32_t placement = 0;
  // The command reads and writes the placement through this pointer, so the test can follow it
  // without a real target window.
  ViewCommandHooks.targetWindowPlacement = &placement;
  Press(CmdShiftSecondWindow);  // the window is closed: nothing
  EXPECT_EQ(placement, 0);
  Press(CmdSecond3DWindow);
  ASSERT_EQ(TargetWindowOn, 1);
  EXPECT_EQ(TargetWindowSubject, player);
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    Press(CmdShiftSecondWindow);
    seen.push_back(placement);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0}));
  // The first round ended at 0, so the network round starts there too: 0 to 1, then past 2 back to
  // 0, then 1 again.
  NetworkGame = 1;
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    Press(CmdShiftSecondWindow);
    seen.push_back(placement);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(ViewCommands, SwapExchangesTheViewsButNotInTheCockpit) {
  AircraftEntity* other = Aircraft(1500, 2000, 1500, 2);
  TargetWindowOn = 1;
  TargetWindowSubject = other;
  // The two records get different modes and fields of view, so that each value can be traced to
  // the record it came from.
  ViewRecords[1].mode = ViewChase;
  ViewRecords[1].fov = 20;
  ViewRecords[0].fov = 44;
  Cockpit3DOn = 1;
  Press(CmdVirtualView);
  Press(CmdSwapViews);
  EXPECT_EQ(ViewRecords[0].mode, ViewCockpit);
  EXPECT_EQ(TargetWindowSubject, other);
  // The swap works only from outside the cockpit, so the main view leaves it before the second
  // try.
  SetTrackView();
  Press(CmdSwapViews);
  EXPECT_EQ(ViewRecords[0].mode, ViewChase);
  EXPECT_EQ(ViewRecords[1].mode, ViewTrack);
  EXPECT_EQ(ViewSubject, other);
  EXPECT_EQ(TargetWindowSubject, player);
  EXPECT_FLOAT_EQ(ViewRecords[0].fov, 44);  // the field of view stays with its record
}

TEST_F(ViewCommands, PopUpSlotsStepPastKindsShownElsewhere) {
  int32_t kinds[3] = {0, 1, 2};
  ViewCommandHooks.popupKinds = kinds;
  // Being static, the variable can be read by the lambda without a capture. It also keeps its
  // value between runs of the test, hence the separate assignment. Slots count from 1 here, so 0
  // means that none is destroyed.
  static int destroyedSlot = 0;
  destroyedSlot = 0;
  ViewCommandHooks.isPopupInstrumentDestroyed = [](int slot) { return int(slot == destroyedSlot); };
  Press(CmdPopUpInstruments);
  // Slot 1 moves on from 0: 1 is held by slot 2 and 2 by slot 3, so 3 is the first free kind.
  EXPECT_EQ(kinds[0], 3);
  EXPECT_TRUE(Statuses.empty());
  kinds[0] = 6;
  Press(CmdPopUpInstruments);  // past 6 the slot empties
  EXPECT_EQ(kinds[0], 0);
  // Slot 3 from 0 would show 1, taken by slot 2: it shows 2, destroyed.
  kinds[2] = 0;
  destroyedSlot = 3;
  Press(CmdPopUpInstruments3);
  EXPECT_EQ(kinds[2], 2);
  EXPECT_EQ(LastStatus(), "Instrument Destroyed");
  // Saved as the defaults, cleared, and brought back.
  Press(CmdSavePopUps);
  EXPECT_EQ(Settings.PopUp2, 1);
  EXPECT_EQ(Settings.PopUp3, 2);
  Press(CmdNoPopUps);
  // The slot has to be seen empty here, or the values found after CmdAllPopUps could simply be the
  // old ones and not those read back from the settings.
  EXPECT_EQ(kinds[1], 0);
  Press(CmdAllPopUps);
  EXPECT_EQ(kinds[1], 1);
  EXPECT_EQ(kinds[2], 2);
}

}  // namespace
