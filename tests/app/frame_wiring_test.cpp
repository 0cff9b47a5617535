// The frame and the model code as the program wires them at start-up: the
// loaded mission's visibility sets the frame's fog and far plane, its cinema
// letterboxes the picture, and a computer pilot's head turns toward the
// point it steers for while the player's follows the player's head look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/pilot/pilot_brain.h"
#include "app/application.h"
#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_records.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/articulation.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "tests/gx/gx_null_context.h"

namespace {

std::vector<GXNullCall> CallsOf(int slot) {
  std::vector<GXNullCall> out;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

class FrameWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gx.started);
    saved_ = Settings;
    InstallProgramSlots();
    // The 3D display's start installs the scene's own services.
    ResetRenderState();
    // The flight's particle lists, which the frame's flash lights read.
    InitParticleEffects();
    // No terrain is loaded: the frame's terrain pass has nothing to draw.
    SceneHooks.drawTerrain = nullptr;
    SetSettingsDefaults();
    Settings.Width = 640;
    Settings.TerrainDetail = 4;
    ResetViewsRecords(640, 480);
  }
  void TearDown() override {
    FreeParticleEffects();
    MissionHeader.visibility = 1;
    CinemaRunning = 0;
    CinemaClearFrames = 0;
    HeadYaw = HeadPitch = 0;
    PlayerEntity = nullptr;
    Settings = saved_;
  }
  NullContext gx;
  SettingsBlock saved_;
};

TEST_F(FrameWiring, TheMissionsVisibilityAndCinemaShapeThePicture) {
  struct Case {
    const char* what;
    int visibility;  // as the mission header holds it
    int cinema;
    int frameVisibility;
  } cases[] = {
      {"clear", 0, 0, 0},
      {"good", 1, 0, 1},
      {"blind", 4, 0, 4},
      {"a file's 7 is held to blind", 7, 0, 4},
      {"poor, in a cinema", 3, 1, 3},
  };
  const float altitude = 6000;
  ViewRecords[0].position[1] = altitude;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionHeader.visibility = c.visibility;
    CinemaRunning = c.cinema;
    CinemaClearFrames = c.cinema ? 3 : 0;
    GXNullState().calls.clear();
    SetupSceneFrame();
    GXEndScene();

    const auto fog = CallsOf(GXNullSetFog);
    ASSERT_FALSE(fog.empty());
    EXPECT_FLOAT_EQ(float(fog.back().args[6]), SceneFogDensity(altitude, c.frameVisibility, 4));
    EXPECT_FLOAT_EQ(GXCurrent->farZ, SceneFarPlane(altitude, c.frameVisibility, 4, 640));

    const auto scenes = CallsOf(GXNullBeginScene);
    ASSERT_FALSE(scenes.empty());
    const std::vector<double> whole{0, 0, 640, 480};  // the main view's rectangle
    if (c.cinema) {
      // Three frames of the whole screen cleared to black, then the
      // letterbox between 11 % and 89 % of the height.
      ASSERT_EQ(scenes.size(), 4u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(scenes[i].args, whole) << i;
      EXPECT_EQ(scenes[3].args, (std::vector<double>{0, 52, 640, 427}));
      EXPECT_EQ(CinemaClearFrames, 0);
    } else {
      ASSERT_EQ(scenes.size(), 1u);
      EXPECT_EQ(scenes[0].args, whole);
    }
  }
}

// The yaw the pilot head node is given: the model matrix's turn about y.
float HeadYawDrawn(SimEntity* aircraft) {
  ModelNode head{};
  GXPushIdentity();
  TurnPilotHead(aircraft, &head);
  const float yaw = std::atan2(-float(GXCurrent->currentMatrix[0][2]), float(GXCurrent->currentMatrix[0][0]));
  GXPopMatrix();
  return yaw;
}

TEST_F(FrameWiring, AComputerPilotLooksWhereItSteersThePlayerWhereThePlayerLooks) {
  PilotBrain brain;
  AircraftEntity pilot, player;
  pilot.controller = &brain;
  player.controller = &brain;
  // Flying north (+z), steering for a point off the right wing.
  brain.steerPoint[0] = 100;
  brain.steerPoint[2] = 100;
  PlayerEntity = &player;
  HeadYaw = 0.3f;
  const float toThePoint = HeadYawDrawn(&pilot);
  EXPECT_NEAR(std::fabs(toThePoint), 0.785398f, 1e-3f) << "45 degrees toward the steering point";
  EXPECT_NEAR(std::fabs(HeadYawDrawn(&player)), 0.3f, 1e-4f) << "the player's head look";
  // A pilot without a brain looks ahead with the player's look too.
  AircraftEntity bare;
  EXPECT_NEAR(std::fabs(HeadYawDrawn(&bare)), 0.3f, 1e-4f);
  pilot.controller = player.controller = nullptr;
}

// Sprites the frame hands on to the particle drawer the program installed.
std::vector<ParticleSprite> FrameSprites;
void (*ProgramSpriteDrawer)(const ParticleSprite&) = nullptr;
void RecordSprite(const ParticleSprite& s) {
  FrameSprites.push_back(s);
  if (ProgramSpriteDrawer) ProgramSpriteDrawer(s);
}

// The player's own gun smoke (a puff spawned with the owner flag) is left out
// of the forward view drawn without the 3D cockpit, and shows everywhere
// else; the frame itself decides, from the view it draws.
TEST_F(FrameWiring, ThePlayersOwnGunSmokeStaysOutOfTheForwardViewWithoutTheCockpit) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t cockpit;
    size_t sprites;  // of the two puffs, one of them the player's
  } cases[] = {
      {"forward view without the cockpit", 11, 0, 1},
      {"forward view with the 3D cockpit", 11, 1, 2},
      {"an outside view", 1, 0, 2},
  };
  // A device that blends: without it gun smoke is never drawn at all.
  GXCurrent->caps[capAlphaBlend] = 1;
  ProgramSpriteDrawer = DrawParticleSprite;
  DrawParticleSprite = RecordSprite;
  const int32_t savedCockpit = Cockpit3DOn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeParticleEffects();
    InitParticleEffects();
    // Two puffs just ahead of the camera, the second one the player's own.
    const float at[3] = {0, 1000, 40}, still[3] = {0, 0, 0};
    SpawnGunSmoke(GameTime, at, still, 0.5f, 4.0f, 2.0f, 0, 0x404040, 0);
    SpawnGunSmoke(GameTime, at, still, 0.5f, 4.0f, 2.0f, 0, 0x404040, 1);
    ViewRecords[0].position[0] = 0;
    ViewRecords[0].position[1] = 1000;
    ViewRecords[0].position[2] = 0;
    ViewRecords[0].mode = c.mode;
    Cockpit3DOn = c.cockpit;
    ActiveViewIndex = 0;
    FrameSprites.clear();
    SetupSceneFrame();
    DrawSceneObjects();
    GXEndScene();
    EXPECT_EQ(FrameSprites.size(), c.sprites);
  }
  Cockpit3DOn = savedCockpit;
  DrawParticleSprite = ProgramSpriteDrawer;
  GXCurrent->caps[capAlphaBlend] = 0;
  HideOwnGunSmoke = 0;
}

}  // namespace
