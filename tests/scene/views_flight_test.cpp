// The views over a headless flight of a sample mission through the
// program's own wiring (the spine's start-up slots, the display start, the
// player's keys through the input path and the flight frame): what the
// camera shows on a bail-out and of each kind of subject, the weapon camera's
// choice, the target window's lines, where the message log stands beside
// the pop-ups and the window, the edit mode's selection and a cinema.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "audio/audio_system.h"
#include "audio/library/soundlib_output.h"
#include "audio/radio/radio.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "flight/ground/callback_object.h"
#include "flight/weapons/ordnance.h"
#include "missions/files/mission_records.h"
#include "objects/cockpit/cockpit.h"
#include "objects/types/figures.h"
#include "platform/win/clock.h"
#include "scene/text/text_layer.h"
#include "scene/views/target_window.h"
#include "tests/gui/editmode/edit_mode_fixture.h"

namespace {

using editmode_test::EditModeFlight;

class ViewsInFlight : public EditModeFlight {
 protected:
  void SetUp() override {
    EditModeFlight::SetUp();
    SetDefaultKeyBindings();
    savedGameType_ = GameType;
  }
  void TearDown() override {
    CinemaRunning = 0;
    NetworkGame = 0;
    GameType = savedGameType_;
    GetJoystickState().hat = 0;
    ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
    TargetWindowOn = 0;
    EditModeFlight::TearDown();
  }
  // The player's key for a command, through the input path and one frame.
  static void Command(int id) {
    const Keystroke k = KeyBindings[id].keys[0];
    ASSERT_NE(k.key, 0) << id;
    const int mods = (k.shift ? ModLeftShift : 0) | (k.ctrl ? ModLeftCtrl : 0) | (k.alt ? ModLeftAlt : 0);
    Hold(KeyCode::LeftShift, k.shift);
    Hold(KeyCode::LeftCtrl, k.ctrl);
    Hold(KeyCode::LeftAlt, k.alt);
    Key(k.key, mods);
    Hold(KeyCode::LeftShift, false);
    Hold(KeyCode::LeftCtrl, false);
    Hold(KeyCode::LeftAlt, false);
  }
  static AircraftEntity* Player() { return AsAircraftEntity(PlayerEntity); }
  template <typename T>
  static T* Make(const char* type, float x, float y, float z, int side) {
    T* e = NewEntity<T>();
    e->type = GetEntityType(type);
    EXPECT_NE(e->type, nullptr) << type;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    e->side = side;
    EXPECT_EQ(RegisterEntity(e, 0, int32_t(NewEntityId())), 1);
    return e;
  }
  // The texts queued in the small font (the target window's lines).
  static std::vector<std::string> SmallTexts() {
    std::vector<std::string> out;
    for (int k = 0; k < GameTextLayer->smallCount; ++k) out.emplace_back(GameTextLayer->smallQueue[k].text);
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
      if (t == text) return true;
    return false;
  }

  int32_t savedGameType_ = 0;
};

// A parachute left from an earlier jump of the same pilot lets go of him:
// the view follows the new canopy that opens by the aircraft, not the old
// one far away.
TEST_F(ViewsInFlight, ABailOutEndsWithTheViewCirclingTheNewParachute) {
  Start("dogfight.mis");
  AircraftEntity* p = Player();
  ASSERT_NE(p, nullptr);
  CallbackObject* old = SpawnParachute(p->position[0] + 5000, 300, p->position[2], 0, 0, 0, 0, 0, 0, 9000, p->id);
  ASSERT_NE(old, nullptr);
  Command(CmdBailOut);
  EXPECT_EQ(ViewRecords[0].mode, ViewBailOut);
  ASSERT_NE(PilotBrainOf(p), nullptr);
  EXPECT_FALSE(PilotBrainOf(p)->IsActive()) << "the crew has left";
  EXPECT_EQ(old->ownerId, 0);
  SimEntity* chute = nullptr;
  for (int i = 0; i < 400 && !chute; ++i) {
    Frame();
    if (IsParachuteObject(ViewSubject)) chute = ViewSubject;
  }
  ASSERT_NE(chute, nullptr) << "the view never took the parachute";
  EXPECT_NE(chute, old);
  EXPECT_EQ(uint32_t(static_cast<CallbackObject*>(chute)->ownerId), p->id);
  Frame();
  EXPECT_EQ(ViewRecords[0].mode, ViewBailOut);
  EXPECT_LT(Distance3D(ViewRecords[0].position, chute->position), 2.0f * DefaultCameraDistance);
}

// A pilot whose cockpit is shot up cannot get out: he stays in, the view
// stays, and he says so on the radio (the specific damage report, "can't
// bail out"). A shot-up wing alone does not hold him in.
TEST_F(ViewsInFlight, AShotUpCockpitKeepsThePilotInAndHeSaysSo) {
  SoundLibResetTestSettings();
  SoundLibUseBufferOutput(1);
  Settings.SimVoiceVolume = 110;
  ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "data\\*.elb").c_str()), 1);
  ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "voice.sqi").c_str()), 39);
  ASSERT_EQ(AudioOpen(), 1);
  auto cannotGetOut = [](const RadioQueueEntry* e) {
    return e && e->kindRow && e->kindRow->kind == 12 && e->argCount == 2 && e->args[0] == 3 &&
           e->args[1] == Audio.mildLanguage;
  };
  struct Case {
    const char* name;
    int component;
    bool staysIn;
  };
  const Case cases[] = {{"the cockpit", DamageCanopyFront, true}, {"the left wing", DamageLeftWing, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioFlush();
    Start("dogfight.mis");
    AircraftEntity* p = Player();
    ASSERT_NE(p, nullptr);
    p->componentDamage[c.component] = 75;  // the whole chance of failing
    const int32_t mode = ViewRecords[0].mode;
    Command(CmdBailOut);
    EXPECT_EQ(PilotBrainOf(p)->IsActive(), c.staysIn);
    EXPECT_EQ(ViewRecords[0].mode, c.staysIn ? mode : ViewBailOut);
    ASSERT_NE(Radio, nullptr);
    bool said = cannotGetOut(Radio->current);
    for (const RadioQueueEntry* e = Radio->queue; e && !said; e = e->next) said = cannotGetOut(e);
    EXPECT_EQ(said, c.staysIn);
    CockpitHooks.clearViewState();
  }
  RadioShutdown();
  AudioClose();
  SoundLibResetTestSettings();
}

// The outside cameras stand off by the kind of subject: a bomber and the
// flak tower fill the picture from further away than a fighter.
TEST_F(ViewsInFlight, TheTrackCameraStandsOffByTheKindOfSubject) {
  Start("dogfight.mis");
  ASSERT_NE(PlayerEntity, nullptr);
  Command(CmdTrackView);
  ASSERT_EQ(ViewRecords[0].mode, ViewTrack);
  struct Case {
    const char* type;
    float factor;
  };
  const Case cases[] = {{"P51", 0.9f}, {"B17", 2.4f}, {"C47", 2.4f}, {"FLAKTOWER", 7.0f}, {"PZKB1", 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SimEntity* e = GetEntityType(c.type)->category == CategoryAircraft
                       ? static_cast<SimEntity*>(Make<AircraftEntity>(c.type, 40000, 1500, 40000, 2))
                       : static_cast<SimEntity*>(Make<VehicleEntity>(c.type, 40000, 1500, 40000, 2));
    ViewSubject = e;
    CameraYawControl = CameraPitchControl = 0;
    CameraDistance = DefaultCameraDistance;
    UpdateCamera();
    EXPECT_NEAR(Distance3D(ViewRecords[0].position, e->position), c.factor * DefaultCameraDistance, 0.01f);
  }
}

// The joystick hat turns the outside camera as Shift and the arrows do.
TEST_F(ViewsInFlight, TheHatTurnsTheTrackCamera) {
  Start("dogfight.mis");
  Command(CmdTrackView);
  const float yaw = CameraYawControl;
  GetJoystickState().hat = KeyCode::Left;
  UpdateCamera();
  EXPECT_NEAR(CameraYawControl, WrapAngle(yaw + 1.4f * FrameTime), 1e-5f);
}

// The weapon camera takes the player's own bomb before anybody else's.
TEST_F(ViewsInFlight, TheWeaponCameraFollowsThePlayersOwnBombFirst) {
  Start("dogfight.mis");
  AircraftEntity* p = Player();
  ASSERT_NE(p, nullptr);
  SimEntity* other = EditModeFlight::OtherAircraft();
  ASSERT_NE(other, nullptr);
  const float v[3] = {0, 0, 100}, angles[3] = {0, 0, 0};
  StoreEntity* theirs = CreateOrdnance(0x5001, other->position, v, angles, other, 0, 1, 1, 0);
  StoreEntity* ours = CreateOrdnance(0x5001, p->position, v, angles, p, 0, 1, 1, 0);
  ASSERT_NE(theirs, nullptr);
  ASSERT_NE(ours, nullptr);
  Command(CmdWeaponView);
  EXPECT_EQ(ViewRecords[0].mode, ViewWeapon);
  EXPECT_EQ(ViewSubject, ours);
}

// The window names a vehicle's unit as the mission's lists do, the clock
// of a ground target without a band, and the pilot of an aircraft by his
// mission call sign or, in a network game, by the player's name.
TEST_F(ViewsInFlight, TheTargetWindowNamesTheUnitTheClockAndThePilot) {
  GameType = 7;  // a single mission: the divisions keep their sides
  Start("groundbattle.mis");
  AircraftEntity* p = Player();
  ASSERT_NE(p, nullptr);
  SimEntity* tank = nullptr;
  for (SimEntity* e = FirstVehicle(); e && !tank; e = NextVehicle())
    if (e->side == 2 && e->owningGroup) tank = e;
  ASSERT_NE(tank, nullptr) << "the Axis division has no vehicles";
  p->yaw = 0;
  tank->position[0] = p->position[0] + 2000, tank->position[2] = p->position[2];
  LockedTarget = TargetWindowSubject = tank;
  TargetWindowOn = 1;
  GameTextLayer->smallCount = 0;
  DrawTargetInfo();
  std::vector<std::string> texts = SmallTexts();
  EXPECT_TRUE(Has(texts, " 3 o'clock")) << ::testing::PrintToString(texts);
  bool unit = false;
  for (const std::string& t : texts) unit = unit || t.rfind("1st SS PzD", 0) == 0;
  EXPECT_TRUE(unit) << ::testing::PrintToString(texts);

  SimEntity* wingman = EditModeFlight::OtherAircraft();
  ASSERT_NE(wingman, nullptr);
  auto* a = AsAircraftEntity(wingman);
  std::strcpy(a->callSign, "Quadrant2");
  std::strcpy(a->mpCallSign, "Raven");
  struct Case {
    int network;
    const char* line;
  };
  for (const Case& c : {Case{0, "Quadrant2\n"}, Case{1, "Raven\n"}}) {
    NetworkGame = c.network;
    LockedTarget = TargetWindowSubject = wingman;
    GameTextLayer->smallCount = 0;
    DrawTargetInfo();
    texts = SmallTexts();
    EXPECT_TRUE(Has(texts, c.line)) << c.network << ::testing::PrintToString(texts);
  }
  NetworkGame = 0;
}

// The message log moves right of a pop-up instrument and narrows beside
// the target window in the lower right; the window in the upper right
// leaves it its width.
TEST_F(ViewsInFlight, TheMessageLogKeepsClearOfThePopUpsAndTheTargetWindow) {
  Start("dogfight.mis");
  TextLayer* layer = GameTextLayer;
  ASSERT_NE(layer, nullptr);
  CockpitModels.popupSlots[0] = CockpitModels.popupSlots[1] = CockpitModels.popupSlots[2] = 0;
  TargetWindowOn = 0;
  int32_t x0, y0;
  TextLayerMessagePosition(layer, 0, &x0, &y0);
  const float width0 = TextLayerMessageWidth(layer);
  const int32_t column = int32_t(float(layer->width) * 0.1875f);

  Command(CmdPopUpInstruments);
  ASSERT_NE(CockpitModels.popupSlots[0], 0);
  int32_t x, y;
  TextLayerMessagePosition(layer, 0, &x, &y);
  EXPECT_EQ(x - x0, column);
  EXPECT_EQ(y, y0);
  EXPECT_EQ(TextLayerMessageWidth(layer), width0 - float(column));

  Command(CmdSecond3DWindow);
  ASSERT_EQ(TargetWindowOn, 1);
  ASSERT_EQ(TargetWindowPlacement, 0);
  EXPECT_FLOAT_EQ(TextLayerMessageWidth(layer), width0 - float(column) - 0.35f * float(layer->width));
  Command(CmdShiftSecondWindow);
  ASSERT_EQ(TargetWindowPlacement, 1);
  EXPECT_EQ(TextLayerMessageWidth(layer), width0 - float(column));
}

// A window moved to the upper right in one flight starts the next in the
// lower right, with the weapon readout back at the top, and moves on from
// there.
TEST_F(ViewsInFlight, EachFlightStartsWithTheTargetWindowInTheLowerRight) {
  Start("dogfight.mis");
  Command(CmdSecond3DWindow);
  Command(CmdShiftSecondWindow);
  ASSERT_EQ(TargetWindowPlacement, 1);
  EXPECT_EQ(WeaponReadoutAtTop, 0);
  // The next flight: its cockpit load forgets the last flight's subjects.
  CockpitHooks.clearViewState();
  Start("dogfight.mis");
  EXPECT_EQ(TargetWindowPlacement, 0);
  EXPECT_EQ(WeaponReadoutAtTop, 1);
  EXPECT_EQ(ViewRecords[1].viewport[2], editmode_test::Width - 10);
  EXPECT_EQ(ViewRecords[1].viewport[3], editmode_test::Height - 10);
  if (!TargetWindowOn) Command(CmdSecond3DWindow);
  Command(CmdShiftSecondWindow);
  EXPECT_EQ(TargetWindowPlacement, 1) << "the upper right comes next";
}

// In the edit mode the camera's subject is the selection.
TEST_F(ViewsInFlight, SteppingTheCameraSubjectInTheEditModeSelectsIt) {
  Start("dogfight.mis");
  EnterByKeys();
  ASSERT_EQ(EditModeState.active, 1);
  Command(CmdNextAirEntity);
  ASSERT_NE(ViewSubject, nullptr);
  EXPECT_EQ(EditModeState.selection, ViewSubject);
  Command(CmdNextAirEntity);
  EXPECT_EQ(EditModeState.selection, ViewSubject);
}

// While a mission's cinema runs the player's view keys do nothing and the
// status line waits; afterwards both work again.
TEST_F(ViewsInFlight, ACinemaHoldsTheViewKeysAndTheStatusLine) {
  Start("dogfight.mis");
  Command(CmdTrackView);
  ASSERT_EQ(ViewRecords[0].mode, ViewTrack);
  struct Case {
    int cinema;
    int32_t mode;  // after the chase view's key
    bool statusRunsDown;
  };
  for (const Case& c : {Case{1, ViewTrack, false}, Case{0, ViewChase, true}}) {
    SCOPED_TRACE(c.cinema);
    CinemaRunning = c.cinema;  // as the cinema trigger sets it
    TextLayerSetStatusLine(GameTextLayer, "waiting", 3.0f);
    Command(CmdChaseView);
    EXPECT_EQ(ViewRecords[0].mode, c.mode);
    Frame();
    EXPECT_EQ(GameTextLayer->statusSeconds < 3.0f, c.statusRunsDown) << GameTextLayer->statusSeconds;
  }
}

}  // namespace
