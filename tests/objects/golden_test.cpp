// Pictures of the generated sample models drawn by the model code through
// the OpenGL back end (headless), compared with reference images of our own
// (tests/data/objects/*.png): a tank with its turret turned and its gun
// raised, a building intact and destroyed, a P-51 at three damage levels
// and a B-17 with its bomb bay open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "core/world/armament.h"
#include "gx/GX.h"
#include "core/base/timer.h"
#include "core/world/entity_models.h"
#include "flight/model/flight_records.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "objects/types/structures.h"
#include "objects/types/vehicles.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/objects/model_golden_fixture.h"
#include "tests/support/game_folder.h"

namespace {

const int W = 640, H = 480;


float CameraAt[3];
void Camera(float out[3]) { std::memcpy(out, CameraAt, sizeof CameraAt); }

class Golden : public ::testing::Test {
 protected:
  GXC gx{};
  void SetUp() override {
    ObjectHooks = {};
    ObjectHooks.cameraPosition = Camera;
    ASSERT_EQ(modelgolden::StartOnGameFolder(&gx, W, H), 1);
  }
  void TearDown() override {
    GXShutdown(&gx);
    ObjectHooks = {};
    ResetShapeCache();
    UnmountAllResources();
  }

  // A scene looking from `eye` at `target`, lit by a low sun.
  void BeginScene(const float eye[3], const float target[3]) {
    std::memcpy(CameraAt, eye, sizeof CameraAt);
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF6080A0u, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(0.9f, float(W) / float(H), 1.0f, 2000.0f);
    GXSelectMatrixStack(GXStackView);
    const float dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
    const float yaw = std::atan2(dx, dz), pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    GXSetCamera(eye[0], eye[1], eye[2], 0.0f, pitch, -yaw);
    GXSelectMatrixStack(GXStackModel);
    GXLight ambient{};
    ambient.type = GXLightTypeAmbient;
    ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.5f;
    ambient.intensity = 1.0f;
    GXSetLight(0, &ambient);
    GXLight sun{};
    sun.type = GXLightTypeDirectional;
    sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 1.0f;
    sun.direction[0] = 0.5f;
    sun.direction[1] = -0.7f;
    sun.direction[2] = 0.5f;
    sun.intensity = 1.0f;
    GXSetLight(1, &sun);
  }
  std::vector<uint8_t> Finish() {
    GXEndScene();
    return gltest::ReadFrame(&gx);
  }
};

// Compares with tests/data/objects/<name>.png (the fixture's folder is
// tests/data/gx_opengl; with VARNHOLD_WRITE_REFERENCES=<dir>/x the frame is
// written to <dir>/objects/<name>.ppm).
void ExpectMatches(const std::string& name, const std::vector<uint8_t>& frame) {
  gltest::ExpectMatchesReference("../objects/" + name, frame, W, H, 8, 120);
}

int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
  return n;
}

TEST_F(Golden, TankWithItsTurretTurned) {
  VehicleEntity* tank = new VehicleEntity;
  tank->model = LoadShape("KINGTIGER.k7d", ObjectScale);
  ASSERT_NE(tank->model, nullptr);
  tank->animateNode = TurretAnimateNode;
  tank->chooseNode = TankGunChooseNode;
  GunNode gun{};
  gun.gunId = 0;
  Armament armament{tank, 0, &gun};
  tank->armament = &armament;
  const float eye[3] = {-11, 7, 12}, target[3] = {0, 2, 0};

  BeginScene(eye, target);
  TankDrawModel(tank, PassMain);
  const auto straight = Finish();
  gun.mountYaw = 0.9f;
  gun.mountPitch = 0.25f;
  BeginScene(eye, target);
  TankDrawModel(tank, PassMain);
  const auto turned = Finish();
  ExpectMatches("tank_turret_turned", turned);
  // The turned turret changes the picture; the material stack is balanced.
  EXPECT_GT(Differing(straight, turned), 300);
  EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
  tank->armament = nullptr;
  delete tank;
}

TEST_F(Golden, BuildingIntactAndDestroyed) {
  StructureEntity* house = new StructureEntity;
  house->model = LoadShape("CHATEAU.LST", 1.0f);
  ASSERT_NE(house->model, nullptr);
  const float eye[3] = {-40, 30, 60}, target[3] = {0, 14, 0};
  BeginScene(eye, target);
  StructureDrawModel(house, PassMain);
  StructureDrawModel(house, PassDamaged);  // draws nothing while it stands
  const auto intact = Finish();
  ExpectMatches("building_intact", intact);
  house->damage = 100;
  BeginScene(eye, target);
  StructureDrawModel(house, PassMain);  // draws nothing once destroyed
  StructureDrawModel(house, PassDamaged);
  const auto destroyed = Finish();
  ExpectMatches("building_destroyed", destroyed);
  EXPECT_GT(Differing(intact, destroyed), 1000);
  delete house;
}

// An aircraft bound through the model binding with the sample model list,
// gear down, pilot aboard, engines stopped, at noon.
AircraftEntity* MakeAircraft(EntityType& type, int32_t subtype, const char* list) {
  ClearEntityCallbacks();
  RegisterAircraftCallbacks();
  MissionClock.hours = 12;
  GameTime = 0;
  FrameStep = 0;
  type.category = 0x1000;
  type.subtype = subtype;
  AircraftEntity* a = new AircraftEntity;
  a->type = &type;
  BindEntityModel(a, 0);
  a->id = 0x01000000u | uint32_t(subtype);
  a->model = LoadShape(list, ObjectScale);
  for (float& r : a->gearRetraction) r = 0;
  a->gearLever = 1;
  a->pilotAboard = 1;
  for (AircraftEngine& e : a->engines) e.rpm = 0;
  return a;
}

void DrawAircraft(AircraftEntity* a) {
  for (int pass : {0, 1, 2})
    if (pass != 1 || a->totalDamage > 0) a->drawModel(a, pass);
}

// Intact, at 45 (every ladder part drawn from the damaged model) and at
// 96 (wings and tailplanes gone, the fuselage from the damaged model).
TEST_F(Golden, P51AtThreeDamageLevels) {
  EntityType type{};
  AircraftEntity* a = MakeAircraft(type, 0x1000, "P51.LST");
  ASSERT_NE(a->model, nullptr);
  ASSERT_NE(DamagedListEntry(a->model), a->model);
  const float eye[3] = {-13, 6, 15}, target[3] = {0, 0.5f, 0};
  std::vector<std::vector<uint8_t>> frames;
  for (float damage : {0.0f, 45.0f, 96.0f}) {
    SCOPED_TRACE(damage);
    for (float& d : a->componentDamage) d = damage;
    a->totalDamage = damage;
    BeginScene(eye, target);
    DrawAircraft(a);
    frames.push_back(Finish());
    EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
    ExpectMatches("p51_damage_" + std::to_string(int(damage)), frames.back());
  }
  EXPECT_GT(Differing(frames[0], frames[1]), 300);
  EXPECT_GT(Differing(frames[1], frames[2]), 1000);
  ClearEntityCallbacks();
  ResetModelStates();
  delete a;
}

TEST_F(Golden, B17WithItsBombBayOpen) {
  EntityType type{};
  AircraftEntity* a = MakeAircraft(type, 0x100a, "B17.LST");
  ASSERT_NE(a->model, nullptr);
  const float eye[3] = {-14, -40, 8}, target[3] = {0, 0, 0};
  BeginScene(eye, target);
  DrawAircraft(a);
  const auto closed = Finish();
  OpenBombBayDoors(a);
  GameTime = 3.0f;  // 35 per cent a second: fully open
  BeginScene(eye, target);
  DrawAircraft(a);
  const auto open = Finish();
  EXPECT_EQ(ModelStateOf(a)->bombBayClosed, 0.0f);
  ExpectMatches("b17_bomb_bay_open", open);
  EXPECT_GT(Differing(closed, open), 40);  // the doors swing out of the small bay
  EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
  ClearEntityCallbacks();
  ResetModelStates();
  delete a;
}

}  // namespace
