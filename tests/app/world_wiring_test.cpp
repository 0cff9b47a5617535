// The world's events, the damage model and the pilots through the program's
// own wiring (the spine's start-up slots, a sample mission flown by the
// flight frame): a lost part shows its status text and a lost leg falls
// away as a fragment, a shell's blow turns the aircraft, the world's
// messages reach the message log, the player's dead pilot is named on the
// status line, a kill is credited by the attacker slots, and a division's
// wrecked vehicle is counted for the trigger checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/cockpit_services.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_services.h"
#include "flight/damage/damage_kinds.h"
#include "flight/ground/callback_object.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "missions/session/results.h"
#include "scene/effects/particles.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"
#include "scene/world/terrain.h"
#include "tests/missions/flight_fixture.h"
#include "tests/support/game_folder.h"
#include "tests/support/gx_device_fixture.h"

namespace {

class WorldWiring : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallProgramSlots();
    savedGameType_ = GameType;
    savedInvulnerable_ = Settings.Invulnerable;
    Settings.Invulnerable = 0;
    GameType = 1;  // a single mission: the divisions keep their sides
    ClearStatusTexts();
    ResetKillTables();
    ResetDivisionLosses();
  }
  void TearDown() override {
    ClearStatusTexts();
    ResetKillTables();
    ResetDivisionLosses();
    GameType = savedGameType_;
    Settings.Invulnerable = savedInvulnerable_;
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }

  // A hit of `amount` on `target` by no one, dispatched as the frame does.
  static void Hit(SimEntity* target, int zone, int kind, float amount, const float impulse[3] = nullptr) {
    HitRecord hit{-1, static_cast<int32_t>(target->id), zone, kind, amount, {0, 0, 0}, 0};
    if (impulse) std::memcpy(hit.impulse, impulse, sizeof hit.impulse);
    uint8_t payload[36];
    HitRecordToPayload(hit, payload);
    ASSERT_EQ(PostWorldEvent(36, EventEntityHit, payload, WorldEventLocal), 1);
    DispatchWorldEvents();
  }
  // The first aircraft of the other side than the player's.
  static AircraftEntity* Enemy() {
    for (SimEntity* e = FirstEntity(); e; e = NextEntity())
      if (e->Category() == CategoryAircraft && e->side != PlayerEntity->side) return AsAircraftEntity(e);
    return nullptr;
  }
  static bool Logged(const char* text) {
    for (int k = 0; GameTextLayer && k < GameTextLayer->logLength; ++k)
      if (std::strcmp(GameTextLayer->log[k].text, text) == 0) return true;
    return false;
  }

  int32_t savedGameType_ = 0;
  int32_t savedInvulnerable_ = 0;
};

// A part of the player's aircraft lost to a damage kind shows its status
// text for 3 s; a gear leg falls away as a fragment of the aircraft's model,
// a flap does not.
TEST_F(WorldWiring, ThePlayersLostPartShowsItsStatusTextAndALostLegFallsAway) {
  struct Case {
    const char* what;
    int kind;
    int status;
    DamagePartCode fragment;  // 0: none
  } const cases[] = {
      {"the left flap", 20, StatusFlapsDamaged, 0},
      {"the left main leg", 14, StatusGearDestroyed, PartCode::LeftMainGear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin("dogfight.mis");
    ClearStatusTexts();
    auto* player = AsAircraftEntity(PlayerEntity);
    ASSERT_NE(player, nullptr);
    Hit(player, c.kind, 0, 150.0f);

    const StatusText* shown = nullptr;
    for (const StatusText& row : StatusTextTable)
      if (row.id == c.status && row.time > 0) shown = &row;
    ASSERT_NE(shown, nullptr) << "the status text is up";
    EXPECT_FLOAT_EQ(shown->time, 3.0f);

    const CallbackObject* fragment = nullptr;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity())
      if (auto* f = dynamic_cast<CallbackObject*>(e); f && f->ownerId == static_cast<int32_t>(player->id)) fragment = f;
    if (!c.fragment) {
      EXPECT_EQ(fragment, nullptr);
      continue;
    }
    ASSERT_NE(fragment, nullptr) << "the part falls away";
    EXPECT_EQ(fragment->partCode, static_cast<int32_t>(c.fragment));
    EXPECT_STREQ(fragment->type->name, "P51FRAG");
    EXPECT_FLOAT_EQ(fragment->lifetime, 23.0f);
  }
}

// A shell's blow (source kinds 3 and 8) adds its impulse to the body rates:
// the first word to the roll rate, the third to the pitch rate and the
// second to the yaw rate.
TEST_F(WorldWiring, AShellsBlowTurnsTheAircraftByItsImpulse) {
  Begin("dogfight.mis");
  AircraftEntity* enemy = Enemy();
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(enemy->flightState, nullptr);
  for (int kind : {3, 8}) {
    SCOPED_TRACE(kind);
    const FlightState before = *enemy->flightState;
    const float impulse[3] = {0.25f, -0.5f, 0.125f};
    Hit(enemy, 1, kind, 0.5f, impulse);
    EXPECT_FLOAT_EQ(enemy->flightState->rollRate, before.rollRate + 0.25f);
    EXPECT_FLOAT_EQ(enemy->flightState->pitchRate, before.pitchRate + 0.125f);
    EXPECT_FLOAT_EQ(enemy->flightState->yawRate, before.yawRate - 0.5f);
  }
  // Other sources leave the rates alone.
  const FlightState before = *enemy->flightState;
  const float impulse[3] = {1, 1, 1};
  Hit(enemy, 1, 1, 0.5f, impulse);
  EXPECT_EQ(enemy->flightState->rollRate, before.rollRate);
}

TEST_F(WorldWiring, TheWorldsMessagesAndTheDamageModelsLinesReachTheMessageLog) {
  Begin("dogfight.mis");
  ASSERT_NE(GameTextLayer, nullptr);
  const uint8_t none[4] = {0, 0, 0, 0};
  ASSERT_EQ(PostWorldEvent(4, EventObjectivesComplete, none, WorldEventLocal), 1);
  DispatchWorldEvents();
  EXPECT_TRUE(Logged("You have completed all of the mission objectives."));
  AddDamageMessage("Fuel tank hit", 0xFFFF0000u);
  EXPECT_TRUE(Logged("Fuel tank hit"));
}

TEST_F(WorldWiring, ThePlayersDeadPilotIsNamedOnTheStatusLine) {
  Begin("dogfight.mis");
  ASSERT_NE(GameTextLayer, nullptr);
  auto* player = AsAircraftEntity(PlayerEntity);
  ASSERT_NE(player, nullptr);
  player->totalDamage = 151.0f;
  bool named = false;
  for (int frame = 0; frame < 200 && !named; ++frame) {
    FlightFrame();
    named = std::strcmp(GameTextLayer->statusLine, "Your Pilot Has Died") == 0;
  }
  EXPECT_TRUE(named) << GameTextLayer->statusLine;
}

// The crew of an aircraft the player shot bails out: the kill is the
// player's by the aircraft's two last-attacker slots.
TEST_F(WorldWiring, ABailedOutCrewCreditsThePlayerByTheAttackerSlots) {
  struct Case {
    const char* what;
    bool lastIsPlayer, previousIsPlayer, previousIsOther;
    float credit;
  } const cases[] = {
      {"the player alone", true, false, false, 1.0f},
      {"the player after another", true, false, true, 0.5f},
      {"another after the player", false, true, false, 0.5f},
      {"the player twice", true, true, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin("dogfight.mis");
    ResetKillTables();
    AircraftEntity* enemy = Enemy();
    ASSERT_NE(enemy, nullptr);
    PilotBrain* brain = PilotBrainOf(enemy);
    ASSERT_NE(brain, nullptr);
    const int32_t player = static_cast<int32_t>(PlayerEntity->id), other = player + 1000;
    enemy->lastAttacker = c.lastIsPlayer ? player : other;
    enemy->previousAttacker = c.previousIsPlayer ? player : c.previousIsOther ? other : -1;
    brain->BailOut();
    const ClassTally& tally = AircraftTypeKills[enemy->Subtype() - 0x1000];
    EXPECT_EQ(tally.count, 1);
    EXPECT_FLOAT_EQ(tally.credit, c.credit);
  }
}

// A division's vehicle wrecked past 60 % counts once for its division, side
// and class: what a "vehicles of the division destroyed" check reads.
TEST_F(WorldWiring, ADivisionsWreckedVehicleIsCountedForItsDivisionOnce) {
  Begin("groundbattle.mis");
  VehicleEntity* vehicle = nullptr;
  const DivisionInfo* info = nullptr;
  int32_t groundClass = -1;
  for (SimEntity* v = FirstVehicle(); v && !vehicle; v = NextVehicle()) {
    auto* group = dynamic_cast<GroupEntity*>(v->owningGroup);
    groundClass = GroundUnitClass(v->Subtype());
    if (group && group->Subtype() == 0x6002 && groundClass >= 0 && v->side == 2) {
      vehicle = static_cast<VehicleEntity*>(v);
      info = DivisionInfoOf(group);
    }
  }
  ASSERT_NE(vehicle, nullptr) << "the Axis division has its vehicles";
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->nameIndex, 0);
  Hit(vehicle, 1, 0, 30.0f);
  EXPECT_EQ(DivisionLosses[1][info->nameIndex][groundClass], 0) << "not yet wrecked";
  Hit(vehicle, 1, 0, 35.0f);
  EXPECT_EQ(DivisionLosses[1][info->nameIndex][groundClass], 1);
  Hit(vehicle, 1, 0, 10.0f);
  EXPECT_EQ(DivisionLosses[1][info->nameIndex][groundClass], 1) << "counted once";
  EXPECT_EQ(DivisionLosses[0][info->nameIndex][groundClass], 0) << "in its own side's table";
}

// The bridge strike's escort heads home east over the two flak guns past
// the bridge: through the program's own flak wiring their bursts come up
// around it, and the frame draws the bursts' flashes (it takes their
// pictures, "flak00" to "flak15", for the drawing).
TEST_F(WorldWiring, TheEscortFliesThroughFlakAndTheBurstsFlashInTheFrame) {
  ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "world.sqi").c_str()), 0);
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  GXResetDeviceTable();
  GXNullReset();
  GXNullRegister(GXApiOpenGL);
  GXResetDeviceTable();
  if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end()) gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
  GXC gx{};
  static const uint8_t kNoDevice[16] = {};
  ASSERT_EQ(GXInit(&gx, gxtest::Allocate, gxtest::Free, gametest::LoadGameFile, gxtest::FreeFile, gxtest::Reserved,
                   nullptr, GXApiOpenGL, 0, 640, 480, 16, 16, kNoDevice),
            1);
  SetBindingShapeLoader(nullptr);  // the objects' own models, to be drawn
  Begin("bridgestrike.mis");
  ResetRenderState();
  ResetViews(640, 480);
  ActivateView(0);
  InitCamera();
  InitParticleEffects();
  SelectCloudTextures();
  LoadFlightCockpit();
  SetCockpitView();
  int bursts = 0, flashes = 0;
  float flashSize = 0;  // across the burst's quad, in world units
  for (int frame = 0; frame < 6000 && flashes == 0; ++frame) {
    GXNullState().calls.clear();
    // The player turns his head toward the nearest burst, as a pilot under
    // fire would: the flak comes up around the escort, off the nose.
    float nearest = 1e30f;
    for (SimEntity* e = FirstEntity(); e && PlayerEntity; e = NextEntity()) {
      if (!e->type || std::strcmp(e->type->name, "BOOM") != 0) continue;
      const float dx = e->position[0] - PlayerEntity->position[0], dz = e->position[2] - PlayerEntity->position[2];
      if (dx * dx + dz * dz >= nearest) continue;
      nearest = dx * dx + dz * dz;
      float turn = std::atan2(dx, dz) - static_cast<AircraftEntity*>(PlayerEntity)->yaw;
      while (turn > 3.14159265f) turn -= 6.2831853f;
      while (turn < -3.14159265f) turn += 6.2831853f;
      HeadYaw = turn;
    }
    FlightFrame();
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
      if (!e->type || std::strcmp(e->type->name, "BOOM") != 0) continue;
      ++bursts;
      const TerrainMesh* quad = e->model && e->model->root ? e->model->root->meshes : nullptr;
      for (int v = 0; quad && v < quad->vertexCount; ++v)
        flashSize = std::max(flashSize, 2 * std::fabs(reinterpret_cast<const K7DVertex*>(quad->vertices)[v].x));
    }
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullLoadTextureBMP && c.text.size() == 6 && c.text.rfind("flak", 0) == 0 &&
          std::isdigit(static_cast<unsigned char>(c.text[4])))
        ++flashes;
  }
  FlightFrameSlots = {};
  HeadYaw = 0;
  GXShutdown(&gx);
  GXCurrent = nullptr;
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  FreeParticleEffects();
  TerrainResetTiles();
  EXPECT_GT(bursts, 0) << "the guns fired at the escort";
  EXPECT_GT(flashes, 0) << "a burst's flash was drawn";
  // As wide as the sphere the draw measures the burst by (radius 14.5).
  EXPECT_GT(flashSize, 25.0f);
  EXPECT_LT(flashSize, 35.0f);
}

}  // namespace
