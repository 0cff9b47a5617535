// The cockpit of every family in the generated game folder, drawn by the
// cockpit pass through the OpenGL back end (headless) over a plain sky at
// noon, compared with reference images of our own
// (tests/data/data_set/cockpit_<family>.png): the panel, the canopy frame, the
// reticle on the sight as the flight scene draws it
// and a dial with its marks and numbers under each gauge's needles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/cockpit/cockpit.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/render_services.h"
#include "scene/frame/scene_frame.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/objects/model_golden_fixture.h"
#include "tests/support/game_folder.h"

namespace {

const int W = 640, H = 480;

// The flight's main view: 44 degrees, looking ahead.
int CockpitView(float* fov, float* heading, float* pitch, float* roll) {
  if (fov) *fov = 44;
  if (heading) *heading = 0;
  if (pitch) *pitch = 0;
  if (roll) *roll = 0;
  return 6;
}
int MainMode() { return 6; }

class Cockpits : public ::testing::Test {
 protected:
  GXC gx{};
  SettingsBlock saved = Settings;
  void SetUp() override {
    ObjectHooks = {};
    ObjectHooks.mainViewMode = MainMode;
    CockpitHooks = {};
    CockpitHooks.mainView = CockpitView;
    ASSERT_EQ(modelgolden::StartOnGameFolder(&gx, W, H), 1);
    ClearEntityCallbacks();
    RegisterAircraftCallbacks();
    InstallCockpitGauges();
    // The reticle on the sight's node, as the flight scene draws it.
    AircraftEffectHooks.drawSightNode = DrawCockpitSightNode;
    Settings.ObjectDetail = 3;
    Settings.RealSize = 0;
    GameTime = 0;
    FrameStep = 0;
    TimeFactor = 0;  // still needles: the pictures repeat
    MissionClock = {};
    MissionClock.hours = 12;
    MissionClock.minutes = 10;
  }
  void TearDown() override {
    GXShutdown(&gx);
    PlayerEntity = nullptr;
    ObjectHooks = {};
    CockpitHooks = {};
    AircraftEffectHooks.animateCockpitNode = nullptr;
    AircraftEffectHooks.drawSightNode = nullptr;
    CockpitModels = {};
    CockpitFamily = CockpitNone;
    ClearEntityCallbacks();
    ResetModelStates();
    Settings = saved;
    TimeFactor = 1;
    ResetShapeCache();
    UnmountAllResources();
  }
};

TEST_F(Cockpits, EveryFamilyShowsItsPanelWithReadableDials) {
  struct Family {
    int32_t subtype;
    const char* name;
  };
  for (const Family& f : {Family{SubtypeP51, "p51"}, Family{SubtypeP38, "p38"}, Family{SubtypeP47, "p47"},
                          Family{SubtypeBF109, "bf109"}, Family{SubtypeME262, "me262"}, Family{SubtypeFW190, "fw190"},
                          Family{SubtypeSPITFIRE, "spitfire"}}) {
    SCOPED_TRACE(f.name);
    // The player's aircraft at 250 mph, climbing, its engines at 2400 rpm.
    EntityType type{};
    type.category = 0x1000;
    type.subtype = f.subtype;
    FlightState fs{};
    AircraftEntity a;
    a.type = &type;
    BindEntityModel(&a, 0);
    a.flightState = &fs;
    fs.indicatedAirspeed = 250 / (3.275f * 0.6818f);
    a.velocity[1] = 1500 / 196.8f;
    a.position[1] = 1500;
    a.loadFactor = 1;
    a.pilotAboard = 1;
    for (AircraftEngine& e : a.engines) {
      e.running = 1;
      e.rpm = 2400;
      e.oilPressure = 75;
      e.temperature = 130;
    }
    a.throttle = 0.8f;
    PlayerEntity = &a;
    ResetModelStates();
    LoadCockpitModels();
    ASSERT_NE(CockpitModels.cockpit, nullptr);
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF6890C0u, 3);
    GXEndScene();
    DrawCockpit();
    const std::vector<uint8_t> frame = gltest::ReadFrame(&gx);
    gltest::ExpectMatchesReference(std::string("../data_set/cockpit_") + f.name, frame, W, H, 8, 120);
    // The dials' marks and numbers: many light grey pixels in the lower half
    // (the panel; the sky is blue, the panel and the dials dark).
    int light = 0;
    for (int y = H / 2; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = &frame[(size_t(y) * W + size_t(x)) * 4];
        light += p[0] > 140 && p[1] > 140 && p[2] > 140 && std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 20;
      }
    EXPECT_GT(light, 1500);
    PlayerEntity = nullptr;
    a.flightState = nullptr;
  }
}

}  // namespace
