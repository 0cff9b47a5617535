// The markings of the generated aircraft drawn by the model code through the
// OpenGL back end (headless), compared with reference images of our own
// (tests/data/data_set/markings_*.png): a P-51 of the Allied squadron
// "Darkfold" (codes DF) with five kills seen from its left, and a Bf 109 of
// the Axis squadron 3 with twelve kills seen from its right. Without a
// flight the same aircraft shows its national insignia only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/objects/model_golden_fixture.h"
#include "tests/support/game_folder.h"

namespace {

const int W = 640, H = 480;

float CameraAt[3];
void Camera(float out[3]) { std::memcpy(out, CameraAt, sizeof CameraAt); }

int32_t gSquad = -1, gKills = 0;

class Markings : public ::testing::Test {
 protected:
  GXC gx{};
  AircraftMarkingSlotsRecord saved = AircraftMarkingSlots;
  void SetUp() override {
    ObjectHooks = {};
    ObjectHooks.cameraPosition = Camera;
    AircraftMarkingSlots.squadIndex = [](SimEntity*) { return gSquad; };
    AircraftMarkingSlots.killTally = [](SimEntity*) { return gKills; };
    ASSERT_EQ(modelgolden::StartOnGameFolder(&gx, W, H), 1);
  }
  void TearDown() override {
    GXShutdown(&gx);
    ObjectHooks = {};
    AircraftMarkingSlots = saved;
    ClearEntityCallbacks();
    ResetModelStates();
    ResetShapeCache();
    UnmountAllResources();
  }

  // The aircraft bound through the model binding, gear down, at noon, lit
  // by a high sun, seen from `eye`.
  std::vector<uint8_t> Picture(int32_t subtype, const char* list, const float eye[3], uint32_t id) {
    ClearEntityCallbacks();
    RegisterAircraftCallbacks();
    ResetModelStates();
    MissionClock.hours = 12;
    GameTime = 0;
    FrameStep = 0;
    EntityType type{};
    type.category = 0x1000;
    type.subtype = subtype;
    AircraftEntity a;
    a.type = &type;
    BindEntityModel(&a, 0);
    a.id = id;
    a.model = LoadShape(list, ObjectScale);
    EXPECT_NE(a.model, nullptr);
    for (float& r : a.gearRetraction) r = 0;
    a.gearLever = 1;
    a.pilotAboard = 1;
    for (AircraftEngine& e : a.engines) e.rpm = 0;
    std::memcpy(CameraAt, eye, sizeof CameraAt);
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF6080A0u, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(0.6f, float(W) / float(H), 1.0f, 2000.0f);
    GXSelectMatrixStack(GXStackView);
    const float target[3] = {0, 0.5f, -1.0f};
    const float dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
    GXSetCamera(eye[0], eye[1], eye[2], 0.0f, std::atan2(dy, std::sqrt(dx * dx + dz * dz)), -std::atan2(dx, dz));
    GXSelectMatrixStack(GXStackModel);
    GXLight ambient{};
    ambient.type = GXLightTypeAmbient;
    ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.6f;
    ambient.intensity = 1.0f;
    GXSetLight(0, &ambient);
    GXLight sun{};
    sun.type = GXLightTypeDirectional;
    sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 1.0f;
    sun.direction[0] = 0.2f;
    sun.direction[1] = -0.9f;
    sun.direction[2] = 0.3f;
    sun.intensity = 1.0f;
    GXSetLight(1, &sun);
    for (int pass : {0, 2}) a.drawModel(&a, pass);
    GXEndScene();
    a.model = nullptr;
    return gltest::ReadFrame(&gx);
  }
};

int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
  return n;
}

TEST_F(Markings, SquadronCodesAndKillMarksShowForTheAircraftsFlightAndTally) {
  const float left[3] = {-24, 3.5f, -1.0f};
  gSquad = 2;
  gKills = 5;
  const auto p51 = Picture(0x1000, "P51.LST", left, 0x01000001u);
  gltest::ExpectMatchesReference("../data_set/markings_p51_left", p51, W, H, 8, 120);
  gSquad = -1;
  gKills = 0;
  const auto plain = Picture(0x1000, "P51.LST", left, 0x01000002u);
  // The codes and the kill marks are a good part of the side.
  EXPECT_GT(Differing(p51, plain), 150);

  const float right[3] = {24, 3.5f, -1.0f};
  gSquad = 2;
  gKills = 12;
  const auto bf109 = Picture(0x1003, "BF109.LST", right, 0x01000003u);
  gltest::ExpectMatchesReference("../data_set/markings_bf109_right", bf109, W, H, 8, 120);
}

}  // namespace
