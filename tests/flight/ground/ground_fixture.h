// Fixture of the ground tests: the session pools, a registry with its event
// queue, the aircraft types of the generated game folder (real aerodynamic
// data), a ground plane of settable height and slope through the terrain
// slot, the damage model's slot recording into the aircraft's components,
// and the posted events read back from the queue.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/ground_contact.h"
#include "flight/ground/ground_services.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_model.h"

namespace ground_test {

// Ground: height + slopeX x + slopeZ z.
inline float PlaneHeight = 0, SlopeX = 0, SlopeZ = 0;
inline float Plane(const float* p, float* normal, uint32_t) {
  if (normal) {
    const float l = std::sqrt(SlopeX * SlopeX + 1 + SlopeZ * SlopeZ);
    normal[0] = -SlopeX / l;
    normal[1] = 1 / l;
    normal[2] = -SlopeZ / l;
  }
  return PlaneHeight + SlopeX * p[0] + SlopeZ * p[2];
}

struct DamageCall {
  uint32_t id;
  int kind;
  float amount;
};
inline std::vector<DamageCall> DamageCalls;
inline void RecordDamage(SimEntity* e, int kind, float amount) {
  DamageCalls.push_back({e->id, kind, amount});
  if (AircraftEntity* a = AsAircraftEntity(e))
    if (kind >= 14 && kind <= 16) a->componentDamage[DamageLeftGear + kind - 14] += amount;
}

struct Posted {
  int32_t code;
  std::vector<uint8_t> payload;
  int32_t Word(int i) const { return EventWord(payload.data(), i); }
  float Float(int i) const { return EventFloat(payload.data(), i); }
};

inline Shape* NoShape(const char*, float) { return nullptr; }
inline void Quiet(const char*) {}

class GroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    SetEntityDataOpener(nullptr);  // the type data come from the game folder's archives
    SetEntityDataReporter(Quiet);
    SetBindingShapeLoader(NoShape);
    std::string root = "C:" + std::string(VARNHOLD_GAME_DIR) + "\\*.sqi";
    for (char& c : root)
      if (c == '/') c = '\\';
    ASSERT_EQ(MountResources(root.c_str()), 1);
    ResetEntityTypes();
    EntityHooks = {};
    WorldEventHooks = {};
    GroundHooks = {};
    FlightModelHooks = {};
    EntityHooks.terrainGetHeight = Plane;
    WorldEventHooks.applyAircraftDamage = RecordDamage;
    ASSERT_EQ(CreateEntityRegistry(), 1);
    CreateWorldEventQueues();
    PlaneHeight = SlopeX = SlopeZ = 0;
    DamageCalls.clear();
    Settings.FlightModelLevel = 3;
    Settings.Invulnerable = 0;
    Settings.MidAirCollision = 1;
    Settings.EnemyCollisionOnly = 0;
    Settings.UseForceFeedback = 0;
    ObjectScale = 1.65f;
    ScaleCollisionTables();
    FrameStep = 0.05f;
    ResetAirborneValues();
    TouchdownArmed = 1;
    for (int32_t& k : WheelContactKinds) k = 0;
    PlayerEntity = nullptr;
    SeedRandom(7);
    RuntimeSrand(1);
    InstallGroundServices();
  }
  void TearDown() override {
    DestroyWorldEventQueues();
    DestroyEntityRegistry();
    EntityHooks = {};
    WorldEventHooks = {};
    GroundHooks = {};
    FlightModelHooks = {};
    ResetEntityTypes();
    SetBindingShapeLoader(nullptr);
    SetEntityDataReporter(nullptr);
    UnmountAllResources();
    ShutdownMemoryPools();
  }

  // A registered aircraft of a sample type, level at (x, y, z), gear down.
  AircraftEntity* Make(const char* typeName, float x = 0, float y = 0, float z = 0, int side = 1) {
    AircraftEntity* a = NewEntity<AircraftEntity>();
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    a->type = GetEntityType(typeName);
    EXPECT_NE(a->type, nullptr) << typeName;
    BindEntityModel(a, 0);
    a->fuelFactor = 1.0f;
    InitFlightModel(a);
    EXPECT_NE(a->aeroModel, nullptr) << typeName;
    a->position[0] = x;
    a->position[1] = y;
    a->position[2] = z;
    a->side = side;
    for (float& g : a->gearRetraction) g = 0;
    a->gearLever = 1;
    EXPECT_EQ(RegisterEntity(a, 1, -1), 1);
    ResetAttitudeQuaternion(a);
    return a;
  }
  void SetAttitude(AircraftEntity* a, float yaw, float pitch, float roll) {
    a->yaw = yaw;
    a->pitch = pitch;
    a->roll = roll;
    ResetAttitudeQuaternion(a);
  }
  // Every event posted since the last call.
  std::vector<Posted> Events() {
    std::vector<Posted> out;
    WorldEvent e;
    while (ReadWorldEvent(0, &e)) out.push_back({e.code, std::vector<uint8_t>(e.payload, e.payload + e.length)});
    return out;
  }
  static std::vector<Posted> OfCode(const std::vector<Posted>& all, int32_t code) {
    std::vector<Posted> out;
    for (const Posted& p : all)
      if (p.code == code) out.push_back(p);
    return out;
  }
  // Frames of the flight: the motion sub-steps, then the ground contact.
  void RunFrames(AircraftEntity* a, int frames) {
    for (int i = 0; i < frames; ++i) {
      a->Update(FrameStep);
      UpdateGroundContact(a);
    }
  }
  // Stands the aircraft still on its wheels on level ground at the plane's
  // height, at its resting pitch.
  void StandOnWheels(AircraftEntity* a) {
    Vector3 w[3];
    GetWheelContactPoints(a, w, nullptr);
    const float pitch = AircraftShapeRowOf(a->Subtype())[ShapeGroundPitch];
    SetAttitude(a, 0, pitch, 0);
    a->position[1] = PlaneHeight - w[0].y * std::cos(pitch) - w[0].z * std::sin(pitch);
    a->motionModel = MotionOnWheels;
    a->throttle = 0;
    for (int32_t& k : WheelContactKinds) k = 1;
  }
  // The contact points of the aircraft where it stands: the airframe count,
  // with the points and the wheel count.
  int ContactsHere(AircraftEntity* a, ContactPoints* pts, int* wheels) {
    float n[3];
    const float ground = EntityTerrainHeight(a->position, n, a->id);
    Attitude g;
    ComputeGroundFrame(a, n, nullptr, &g, 0.1f);
    return ComputeContactPoints(a, g, pts, a->position[1] - ground, wheels);
  }
  float GearDamage(const AircraftEntity* a, int leg) const { return a->componentDamage[DamageLeftGear + leg]; }
};

}  // namespace ground_test
