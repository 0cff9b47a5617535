// The P-51 cockpit of the generated game folder drawn by the cockpit pass
// through the OpenGL back end (headless) over a plain sky, at noon and at
// 20:00 (red instrument lighting), and at noon with the altimeter's pop-up
// inset in the first corner, compared with reference images of our
// own (tests/data/objects/cockpit_p51_*.png). The same set-up checks that
// the load picks the family's files from the game folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
#include "objects/cockpit/insets.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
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

class CockpitGolden : public ::testing::Test {
 protected:
  GXC gx{};
  EntityType type{};
  AircraftEntity* a = nullptr;
  FlightState fs{};
  SettingsBlock saved = Settings;

  void SetUp() override {
    ObjectHooks = {};
    ObjectHooks.mainViewMode = MainMode;
    CockpitHooks = {};
    CockpitHooks.mainView = CockpitView;
    ASSERT_EQ(modelgolden::StartOnGameFolder(&gx, W, H), 1);
    // The player's P-51, bound with the aircraft callbacks that hand the
    // needles to the cockpit's gauges: 250 mph, climbing, 2400 rpm, 10:10.
    ClearEntityCallbacks();
    RegisterAircraftCallbacks();
    InstallCockpitGauges();
    type.category = 0x1000;
    type.subtype = SubtypeP51;
    a = new AircraftEntity;
    a->type = &type;
    BindEntityModel(a, 0);
    a->flightState = &fs;
    fs.indicatedAirspeed = 250 / (3.275f * 0.6818f);
    a->velocity[1] = 1500 / 196.8f;
    a->position[1] = 1500;
    a->loadFactor = 1;
    a->pilotAboard = 1;
    a->engines[0].running = 1;
    a->engines[0].rpm = 2400;
    a->engines[0].oilPressure = 75;
    a->engines[0].temperature = 130;
    a->throttle = 0.8f;
    GameTime = 0;
    FrameStep = 0;
    TimeFactor = 0;  // still needles: the pictures repeat
    PlayerEntity = a;
    Settings.ObjectDetail = 3;
    Settings.RealSize = 0;
    MissionClock = {};
    MissionClock.minutes = 10;
  }
  void TearDown() override {
    GXShutdown(&gx);
    PlayerEntity = nullptr;
    ObjectHooks = {};
    CockpitHooks = {};
    AircraftEffectHooks.animateCockpitNode = nullptr;
    CockpitModels = {};
    CockpitFamily = CockpitNone;
    ClearEntityCallbacks();
    ResetModelStates();
    a->flightState = nullptr;  // not from the pool
    delete a;
    Settings = saved;
    TimeFactor = 1;
    ResetShapeCache();
    UnmountAllResources();
  }

  // The outside picture (a plain sky), then the cockpit over it.
  std::vector<uint8_t> Frame(int hour) {
    MissionClock.hours = hour;
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF6890C0u, 3);
    GXEndScene();
    DrawCockpit();
    return gltest::ReadFrame(&gx);
  }
};

int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
  return n;
}

TEST_F(CockpitGolden, LoadsTheFamilyFilesOfTheDetail) {
  // Every family's files are in the game folder, at both details.
  const int32_t fighters[] = {SubtypeP51, SubtypeP38, SubtypeP47, SubtypeBF109, SubtypeME262, SubtypeFW190, SubtypeSPITFIRE};
  for (int detail : {3, 1}) {
    Settings.ObjectDetail = detail;
    for (int32_t subtype : fighters) {
      SCOPED_TRACE(std::to_string(subtype) + " detail " + std::to_string(detail));
      type.subtype = subtype;
      LoadCockpitModels();
      EXPECT_EQ(CockpitFamily, CockpitFilesFor(subtype).family);
      EXPECT_NE(CockpitModels.cockpit, nullptr);
      EXPECT_NE(CockpitModels.damagedCockpit, nullptr);
      EXPECT_NE(CockpitModels.damagedCockpit, CockpitModels.cockpit);
      EXPECT_NE(CockpitModels.sight, nullptr);
      EXPECT_NE(CockpitModels.padlockArrow, nullptr);
      for (Shape* s : CockpitModels.insets) EXPECT_NE(s, nullptr);
    }
  }
  type.subtype = SubtypeP51;
  Settings.ObjectDetail = 3;
  LoadCockpitModels();
  Shape* full = CockpitModels.cockpit;
  Settings.ObjectDetail = 2;
  LoadCockpitModels();
  ASSERT_NE(CockpitModels.cockpit, nullptr);
  EXPECT_NE(CockpitModels.cockpit, full);  // the plain file
  // A bomber's pilot sits in the full P-51 cockpit at any detail.
  type.subtype = SubtypeB17;
  LoadCockpitModels();
  EXPECT_EQ(CockpitModels.cockpit, full);
  EXPECT_EQ(CockpitFamily, CockpitP51);
}

TEST_F(CockpitGolden, P51CockpitAtNoonAndAtNight) {
  LoadCockpitModels();
  ASSERT_NE(CockpitModels.cockpit, nullptr);
  const auto noon = Frame(12);
  EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
  gltest::ExpectMatchesReference("../objects/cockpit_p51_noon", noon, W, H, 8, 120);
  const auto night = Frame(20);
  gltest::ExpectMatchesReference("../objects/cockpit_p51_night", night, W, H, 8, 120);
  EXPECT_GT(Differing(noon, night), 5000);
}

TEST_F(CockpitGolden, P51CockpitWithTheAltimeterInset) {
  InstallCockpitOverlays(nullptr);
  Settings.PopUpCorner = 0;
  Settings.SmallPopUps = 0;
  LoadCockpitModels();
  ASSERT_NE(CockpitModels.insets[PopupAltimeter - 1], nullptr);
  const auto without = Frame(12);
  CockpitModels.popupSlots[0] = PopupAltimeter;
  const auto withInset = Frame(12);
  gltest::ExpectMatchesReference("../objects/cockpit_p51_inset", withInset, W, H, 8, 120);
  // The close-up covers much of the inset rectangle of corner 0 and nothing
  // of a band 40 pixels wide along its open edges (the panel's vibrating
  // needles, further off, change from frame to frame).
  int r[4];
  InsetRectangle(0, 0, W, H, r);
  int inside = 0, band = 0;
  for (int y = 0; y < r[3] + 40; ++y)
    for (int x = 0; x < r[2] + 40; ++x) {
      const size_t i = (size_t(y) * W + size_t(x)) * 4;
      const bool differs = std::abs(withInset[i] - without[i]) + std::abs(withInset[i + 1] - without[i + 1]) +
                               std::abs(withInset[i + 2] - without[i + 2]) >
                           24;
      (x < r[2] && y < r[3] ? inside : band) += differs;
    }
  EXPECT_GT(inside, (r[2] - r[0]) * (r[3] - r[1]) / 8) << "the instrument covers much of its place";
  EXPECT_EQ(band, 0) << "drawn outside the inset rectangle";
}

}  // namespace
