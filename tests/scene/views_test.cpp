// The camera update of the view modes and the cockpit head look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "platform/input/key_codes.h"
#include "scene/views/views.h"
#include "tests/scene/test_entity_types.h"

namespace {

// The P51 is the ordinary aircraft of these tests. The P38 serves the keypad snaps, where its view
// down and its view back have their own pitch.
EntityType P51Type = TypeOf(0x1000, 0x1000);
EntityType P38Type = TypeOf(0x1000, 0x1001);

class Views : public ::testing::Test {
 protected:
  // The player is a plain member, outside any registry, and dies with the fixture; the global
  // pointers to it must not outlive a test.
  AircraftEntity player;
  void SetUp() override {
    SetSettingsDefaults();
    // This has to be off before ResetViewsRecords runs, which would otherwise start the fly-in and
    // slow time down.
    Settings.SpinInView = 0;
    Settings.ActiveMouse = 0;
    Settings.UseStickyViewKeys = 0;
    std::memset(KeyState, 0, sizeof KeyState);
    KeyModifiers = 0;
    Mouse = {};
    ViewHooks = {};
    ViewHooks.pilotActive = [] { return 1; };
    player.type = &P51Type;
    player.position[0] = 1000, player.position[1] = 2000, player.position[2] = 1000;
    // The player must be in place before the views are reset, since the track view takes its
    // subject from here.
    PlayerEntity = &player;
    LockedTarget = TargetWindowSubject = nullptr;
    Padlock = false;
    LookAtTarget = false;
    CameraZoomHeld = 0;
    TimeFactor = 1;
    FrameTime = FrameStep = 0.05f;
    ResetViewsRecords(800, 600);
    SetTrackView();
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    ViewSubject = nullptr;
    std::memset(KeyState, 0, sizeof KeyState);
    KeyModifiers = 0;
    ViewHooks = {};
  }
  // Simulated time is the number of frames times FrameStep, whatever the real clock says: 46
  // frames of 0.1 s make 4.6 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) UpdateCamera();
  }
};

TEST_F(Views, ZoomStopsAtItsLimits) {
  struct Case {
    bool lookAt;
    int held;
    // Holding 1 draws the camera in and 2 lets it out. Looking at a target stops the way in
    // earlier, at 17 instead of 15.
    float limit;
  } cases[] = {{false, 1, 15.0f}, {false, 2, 3000.0f}, {true, 1, 17.0f}};
  AircraftEntity target;
  target.type = &P51Type;
  target.position[0] = 1500, target.position[1] = 2100, target.position[2] = 1500;
  for (const Case& c : cases) {
    SetTrackView();
    LockedTarget = c.lookAt ? &target : nullptr;
    LookAtTarget = c.lookAt;
    CameraZoomHeld = c.held;
    // 400 frames of 0.05 s are 20 s of zooming, long enough to run into the limit and stay there.
    Frames(400);
    EXPECT_FLOAT_EQ(CameraDistance, c.limit) << c.held << " " << c.lookAt;
  }
}

TEST_F(Views, TrackPitchStopsShortOfVerticalChaseDoesNot) {
  KeyModifiers = ModLeftShift;
  KeyState[KeyCode::Up] = 0x80;
  // Shift+Up lowers the pitch control: from 0 it wraps to just under 2 pi
  // and runs down toward 3 pi / 2.
  Frames(60);
  EXPECT_FLOAT_EQ(CameraPitchControl, 1.5f * kPi + 0.005f);
  SetViewMode(0, ViewChase);
  // Starting again from 0 sends the chase view down the same path, and it must pass the angle at
  // which the track view stopped.
  CameraPitchControl = 0;
  Frames(60);
  EXPECT_LT(CameraPitchControl, 1.5f * kPi + 0.005f);
}

TEST_F(Views, FlyByReturnsAfterItsTime) {
  ViewSubject = &player;
  ViewRecords[0].flyByKind = 0;
  SetFlyByView();
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
  FrameStep = 0.1f;
  Frames(46);  // 4.6 s: not yet beyond
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
  Frames(1);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_FLOAT_EQ(CameraDistance, DefaultCameraDistance);
  EXPECT_EQ(ViewSubject, &player);

  // A fly-by started from a fly-by returns to the track view; a repeating
  // one starts a new pass; a permanent one never returns.
  ViewRecords[0].mode = ViewFlyBy;
  // The mode to return to is noted when a fly-by starts. Here that mode is itself a fly-by, and
  // going back to it would never end, so the track view takes its place.
  SetFlyByView();
  Frames(47);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  ViewRecords[0].flyByKind = 1;
  SetFlyByView();
  Frames(47);
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
  // The mode alone cannot tell a new pass from an old one that runs on; the timer can, since
  // without a restart it would stand near 4.7 s.
  EXPECT_LT(ViewRecords[0].timer, 0.2f);
  ViewRecords[0].flyByKind = 2;
  // These 20 s are more than four times the length of a pass.
  Frames(200);
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
}

TEST_F(Views, FlyInEndsInTheCockpitWithTimeBackToNormal) {
  Settings.SpinInView = 1;
  // SetUp has already reset the records with the fly-in off, so the reset is repeated for the new
  // setting to take effect.
  ResetViewsRecords(800, 600);
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyIn);
  EXPECT_FLOAT_EQ(TimeFactor, 0.25f);
  EXPECT_FLOAT_EQ(CameraDistance, 2800.0f);
  int frames = 0;
  // The frame count keeps a fly-in that never arrives from hanging the test.
  while (ViewRecords[0].mode == ViewFlyIn && frames < 10000) {
    const float before = CameraDistance;
    UpdateCamera();
    ++frames;
    // The last update changes to the cockpit, where the distance no longer has to shrink, so the
    // check is left out for that frame.
    if (ViewRecords[0].mode == ViewFlyIn) {
      EXPECT_LT(CameraDistance, before);
    }
  }
  EXPECT_EQ(ViewRecords[0].mode, ViewCockpit);
  EXPECT_LT(CameraDistance, 15.0f);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  // The camera ran again at once in the cockpit: at the player.
  EXPECT_FLOAT_EQ(ViewRecords[0].position[1], player.position[1]);
}

// The registry with the player's aircraft and a bomb released by another
// aircraft.
class WeaponCamera : public Views {
 protected:
  EntityType bombType = TypeOf(0x5000, 0x5001);
  // A decoy: it shares the bomb's first number, 0x5000, but the weapon camera must pass it over.
  EntityType caseType = TypeOf(0x5000, 0x5006);
  SimEntity* bomb = nullptr;
  // The ownerId hook is a lambda without a capture and cannot reach a member of the fixture
  // object, so the owner is static and is set again for each test.
  static uint32_t Owner;
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    EntityHooks = {};
    ASSERT_EQ(CreateEntityRegistry(), 1);
    // This call clears ViewHooks, so the ownerId hook can only be set after it. The pools and the
    // registry come first because the entities below are made from them.
    Views::SetUp();
    SimEntity* spent = NewEntity<SimEntity>();
    spent->type = &caseType;
    ASSERT_EQ(RegisterEntity(spent, 0, int32_t(NewEntityId())), 1);
    bomb = NewEntity<SimEntity>();
    bomb->type = &bombType;
    ASSERT_EQ(RegisterEntity(bomb, 0, int32_t(NewEntityId())), 1);
    Owner = 77;  // not the player
    ViewHooks.ownerId = [](const SimEntity*) { return Owner; };
  }
  void TearDown() override {
    // The view's subject may be the bomb, so the pointers are dropped before the registry and the
    // pools go.
    Views::TearDown();
    DestroyEntityRegistry();
    ShutdownMemoryPools();
  }
};
uint32_t WeaponCamera::Owner = 0;

TEST_F(WeaponCamera, OwnWeaponsFirstThenAny) {
  player.yaw = 1.0f;
  // With 1 only the player's own weapons count. A search that finds nothing returns 0 and must
  // leave the mode and the subject as they were.
  EXPECT_EQ(FindWeaponCameraSubject(1), 0);  // none of the player's own
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_EQ(ViewSubject, &player);
  ASSERT_EQ(FindWeaponCameraSubject(0), 1);  // any bomb in the air
  EXPECT_EQ(ViewSubject, bomb);
  EXPECT_EQ(ViewRecords[0].mode, ViewWeapon);
  EXPECT_FLOAT_EQ(ViewRecords[0].timer, 5.0f);
  EXPECT_FLOAT_EQ(CameraDistance, 3.3f);  // twice the object scale of 1.65
  EXPECT_FLOAT_EQ(CameraYawControl, 1.17453293f);  // ten degrees right of the player's heading of 1 rad
  // Shift and an arrow key turn the weapon camera into a track view of it.
  KeyModifiers = ModLeftShift;
  KeyState[KeyCode::Left] = 0x80;
  UpdateCamera();
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
}

TEST_F(Views, VelocityIsZeroInTheFirstFrameOfAMode) {
  SetViewMode(0, ViewCockpit);
  // There is no earlier position in this mode to measure from; a difference to the track camera's
  // place would give a false jump in speed.
  UpdateCamera();
  EXPECT_EQ(ViewRecords[0].velocity[0], 0.0f);
  player.position[0] += 5;
  UpdateCamera();
  EXPECT_FLOAT_EQ(ViewRecords[0].velocity[0], 100.0f);  // 5 units in a frame of 0.05 s
}

TEST_F(Views, FixedPointOrbitsThenReturnsToTrack) {
  const float point[3] = {0, 500, 0};
  FrameStep = 0.1f;
  CameraDistance = 10;
  SetFixedPointView(4.5f, point);
  EXPECT_EQ(ViewSubject, nullptr);
  // The yaw is read after SetFixedPointView because that call already runs one camera step, the
  // eleventh factor in the distance below.
  const float yaw0 = OrbitYaw;
  Frames(10);  // one second: a quarter turn
  // The remainder folds the difference into -pi to pi, so a yaw that wraps past zero on the way
  // does no harm.
  EXPECT_NEAR(std::remainder(yaw0 - OrbitYaw, kTwoPi), 1.5708f, 1e-3f);
  // Drawing back by 0.75 x 0.1 = 7.5 % a frame, at the start and in the
  // ten frames: 10 x 1.075^11 = 10 x 2.21561.
  EXPECT_NEAR(CameraDistance, 22.156f, 0.01f);
  // With the first ten frames this makes 4.6 s, just beyond the 4.5 s asked for; the subject, null
  // until then, is the player again.
  Frames(36);
  EXPECT_EQ(ViewRecords[0].mode, ViewTrack);
  EXPECT_EQ(ViewSubject, &player);
}

class HeadLook : public Views {
 protected:
  void SetUp() override {
    Views::SetUp();
    SetViewMode(0, ViewCockpit);
    HeadYaw = HeadPitch = 0;
    // HeadAttitude holds the same direction as the two angles, so the tests that pan again set
    // both back together.
    ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
    // Shift stays down for the whole test, as the arrows pan the head with it; tests of other
    // controls clear it first.
    KeyModifiers = ModLeftShift;
    FrameTime = 0.1f;
  }
  void Hold(int key, int frames) {
    KeyState[key] = 0x80;
    Frames(frames);
    KeyState[key] = 0;
  }
};

TEST_F(HeadLook, PanningStopsAtTheLimits) {
  // Six seconds of panning reach each stop. The limits are 2.8 rad, about 160 degrees, to either
  // side, 1.51 up and only 0.95 down; left and down read as a full turn less the limit.
  Hold(KeyCode::Right, 60);
  EXPECT_NEAR(HeadYaw, 2.8f, 1e-4f);
  HeadYaw = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  Hold(KeyCode::Left, 60);
  EXPECT_NEAR(HeadYaw, kTwoPi - 2.8f, 1e-4f);
  HeadYaw = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  Hold(KeyCode::Up, 60);
  EXPECT_NEAR(HeadPitch, 1.51f, 1e-3f);
  HeadPitch = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  Hold(KeyCode::Down, 60);
  EXPECT_NEAR(HeadPitch, kTwoPi - 0.95f, 1e-3f);
}

TEST_F(HeadLook, PadlockOnATargetOutsideTheLimitsLooksAhead) {
  AircraftEntity target;
  target.type = &P51Type;
  // High above and behind.
  target.position[0] = player.position[0];
  // The elevation, atan(500 / 100) = 1.37 rad, is within the 1.51 that panning allows. It is the
  // bearing straight behind, pi, that lies beyond 2.8.
  target.position[1] = player.position[1] + 500;
  target.position[2] = player.position[2] - 100;
  LockedTarget = &target;
  Padlock = true;
  KeyModifiers = 0;
  // A turned head shows that the view really goes back to straight ahead and does not just stay
  // where it was.
  HeadYaw = 1.0f;
  UpdateCamera();
  EXPECT_FLOAT_EQ(HeadYaw, 0.0f);
  EXPECT_FLOAT_EQ(HeadPitch, 0.0f);
  // Ahead and to the right: followed.
  target.position[1] = player.position[1];
  target.position[0] = player.position[0] + 100;
  target.position[2] = player.position[2] + 100;
  UpdateCamera();
  // 100 across and 100 ahead give atan(1) = 0.7854 rad. Padlock has stayed on through the failed
  // frame, so the target is picked up again by itself.
  EXPECT_NEAR(HeadYaw, 0.7854f, 1e-3f);
}

TEST(SnapViews, TheTable) {
  struct Row {
    int32_t mask;
    float yaw;
    // The rows go round clockwise from ahead. A single bit is one of eight directions 45 degrees
    // apart, and two neighbours give the one halfway: 128 + 256 = 384 looks 0.392 to the right.
    // Past straight back the yaw turns negative. Opposite pairs such as 8 + 32 match nothing.
    int matched;
  } rows[] = {{128, 0.0f, 1},       {384, 0.392f, 1},  {256, 0.7854f, 1}, {288, 1.178f, 1},   {32, 1.57079f, 1},
              {36, 1.963f, 1},      {4, 2.35619f, 1},  {6, 2.743f, 1},    {2, 3.14158f, 1},   {3, -2.743f, 1},
              {1, -2.35619f, 1},    {9, -1.963f, 1},   {8, -1.57079f, 1}, {72, -1.178f, 1},   {64, -0.7854f, 1},
              {192, -0.392f, 1},    {8 + 32, 0.0f, 0}, {130, 0.0f, 0}};
  for (const Row& r : rows) {
    // The yaw of 0 stands both for ahead and for no match, so only this flag tells them apart; -1
    // shows that it is written in either case.
    int matched = -1;
    EXPECT_FLOAT_EQ(SnapViewYaw(r.mask, &matched), r.yaw) << r.mask;
    EXPECT_EQ(matched, r.matched) << r.mask;
  }
}

TEST_F(HeadLook, KeypadSnapsAndReturns) {
  KeyModifiers = 0;
  struct Case {
    int keys[2];
    EntityType* type;
    float yaw, pitch;
  } cases[] = {
      {{KeyCode::Numpad9, KeyCode::Numpad6}, &P51Type, 1.178f, 0.0f},
      {{KeyCode::Numpad7, KeyCode::Numpad4}, &P51Type, -1.178f, 0.0f},
      {{KeyCode::Numpad5, 0}, &P51Type, 0.0f, 1.48f},
      {{KeyCode::Numpad8, KeyCode::Numpad5}, &P51Type, 0.0f, 0.7854f},
      {{KeyCode::Numpad0, 0}, &P38Type, 0.0f, -0.19697832f},  // the P38 looks down 0.345576 x 0.57 rad
      {{KeyCode::Numpad2, 0}, &P51Type, 3.14158f, 0.5236f},
      {{KeyCode::Numpad2, 0}, &P38Type, 3.14158f, 0.0f},
  };
  for (const Case& c : cases) {
    player.type = c.type;
    // Padlock is on beforehand so that the snap has something to switch off and the release
    // something to restore.
    Padlock = true;
    for (int k : c.keys)
      if (k) KeyState[k] = 0x80;
    HandleSnapViewKeys();
    EXPECT_FLOAT_EQ(HeadYaw, c.yaw) << c.keys[0];
    EXPECT_FLOAT_EQ(HeadPitch, c.pitch) << c.keys[0];
    EXPECT_FALSE(Padlock);
    for (int k : c.keys)
      if (k) KeyState[k] = 0;
    // The return happens only in a call that finds the keys up, so the handler has to run once
    // more after the release.
    HandleSnapViewKeys();
    EXPECT_EQ(HeadYaw, 0.0f);
    EXPECT_EQ(HeadPitch, 0.0f);
    EXPECT_TRUE(Padlock);  // back as it was before the snap
  }
  // With sticky view keys the snap view stays.
  Settings.UseStickyViewKeys = 1;
  KeyState[KeyCode::Numpad6] = 0x80;
  HandleSnapViewKeys();
  KeyState[KeyCode::Numpad6] = 0;
  HandleSnapViewKeys();
  EXPECT_FLOAT_EQ(HeadYaw, 1.57079f);
}

}  // namespace
