// Pictures of the generated sample models drawn by the model code through
// the OpenGL back end (headless), compared with reference images of our own
// (tests/data/objects/*.png): a tank with its turret turned and its gun
// raised, and a building intact and destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "flight/armament.h"
#include "gx/GX.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "objects/types/structures.h"
#include "objects/types/vehicles.h"
#include "tests/gx_opengl/gl_fixture.h"

namespace {

const int W = 640, H = 480;

// Textures come from the mounted archives; the system font from memory.
void* LoadGameFile(int32_t* size, const char* name) {
  if (void* f = gxtest::LoadFile(size, name)) return f;
  int32_t n = 0;
  void* data = LoadResource(name, &n, nullptr, 0);
  if (!data) return nullptr;
  void* copy = std::malloc(size_t(n) + 1);
  std::memcpy(copy, data, size_t(n));
  FreeBlock(data);
  *size = n;
  return copy;
}

std::string GameFolderPattern(const char* pattern) {
  std::string s = std::string("C:") + VARNHOLD_GAME_DIR + "/" + pattern;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The sample vehicle models keep the turret's and the gun's meshes on their
// group nodes, which the walk never draws itself (a group's meshes belong on
// its parts): move each group's meshes onto a new first child part.
void MoveGroupMeshesToParts(Shape* shape, std::deque<ModelNode>& extra) {
  for (int i = 0; i < shape->nodeCount; ++i) {
    ModelNode& g = shape->nodes[i];
    if (!(g.partId & PartClassGroup) || !g.meshes) continue;
    extra.push_back(ModelNode{});
    ModelNode& part = extra.back();
    part.partId = 1;
    part.parent = &g;
    part.sibling = g.child;
    part.shape = shape;
    part.meshes = g.meshes;
    part.flags = NodeFlagTextured;
    g.child = &part;
    g.meshes = nullptr;
  }
}

float CameraAt[3];
void Camera(float out[3]) { std::memcpy(out, CameraAt, sizeof CameraAt); }

class Golden : public ::testing::Test {
 protected:
  GXC gx{};
  void SetUp() override {
    InitMemoryPools();
    ResetShapeCache();
    ASSERT_GT(MountResources(GameFolderPattern("*.sqi").c_str()), 0);
    ObjectHooks = {};
    ObjectHooks.cameraPosition = Camera;
    ForgetModelTextures();
    GXRegisterOpenGL();
    GXResetDeviceTable();
    gltest::AddSystemFont();
    ASSERT_EQ(GXInit(&gx, gxtest::Allocate, gxtest::Free, LoadGameFile, gxtest::FreeFile, gxtest::Reserved, nullptr,
                     GXApiOpenGL, 0, W, H, 16, 16, nullptr),
              1);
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
  std::deque<ModelNode> parts;
  MoveGroupMeshesToParts(tank->model, parts);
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

}  // namespace
