// A small world for the view command and targeting tests: the pools, an
// entity registry with aircraft, vehicles and structures made on demand,
// the player's aircraft, the default key map, and the sounds and status
// lines the commands give, recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"
#include "tests/scene/test_entity_types.h"

namespace view_test {

// Entities store the address of their type, so a test that changes one of these changes it for the
// entities that share it, and for later tests too.
inline EntityType P51Type = TypeOf(0x1000, 0x1000);
inline EntityType TankType = TypeOf(0x3000, 0x3001);
inline EntityType HouseType = TypeOf(0x2000, 0x2001);

// The hooks are lambdas without captures and cannot reach fixture members, so what they record or
// report lives in globals that SetUp resets.
inline std::vector<std::string> Statuses;
inline std::vector<std::string> Sounds;
inline int PilotIsActive = 1;
inline int NetworkGame = 0;

// Builds the world in order of dependence: pools, registry, settings and keys, hooks, the player,
// and last the views. TearDown takes it apart in reverse, dropping the global entity pointers
// before the registry and the registry before the pools.
class ViewWorld : public ::testing::Test {
 protected:
  AircraftEntity* player = nullptr;

  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    EntityHooks = {};
    ASSERT_EQ(CreateEntityRegistry(), 1);
    SetSettingsDefaults();
    Settings.SpinInView = 0;
    Settings.AutoLockCamera = 0;
    SetDefaultKeyBindings();
    std::memset(KeyState, 0, sizeof KeyState);
    Statuses.clear();
    Sounds.clear();
    PilotIsActive = 1;
    NetworkGame = 0;
    ViewHooks = {};
    ViewHooks.pilotActive = [] { return PilotIsActive; };
    ViewHooks.networkGame = [] { return NetworkGame; };
    ViewHooks.statusLine = [](const char* t) { Statuses.push_back(t); };
    ViewHooks.playSound = [](const char* s) { Sounds.push_back(s); };
    ViewCommandHooks = {};
    player = Aircraft(1000, 2000, 1000, 1);
    PlayerEntity = player;
    LockedTarget = TargetWindowSubject = nullptr;
    Padlock = false;
    LookAtTarget = false;
    Cockpit3DOn = 1;
    TimeFactor = 1;
    FrameTime = FrameStep = 0.05f;
    ResetViewsRecords(800, 600);
    SetTrackView();
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
    ViewHooks = {};
    ViewCommandHooks = {};
    EntityHooks = {};
    DestroyEntityRegistry();
    ShutdownMemoryPools();
  }

  // Fills in type, place and side before registering, so the registry receives a complete entity.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  template <typename T>
  T* Make(EntityType* type, float x, float y, float z, int side) {
    T* e = NewEntity<T>();
    e->type = type;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    e->side = side;
    EXPECT_EQ(RegisterEntity(e, 0, int32_t(NewEntityId())), 1);
    return e;
  }
  AircraftEntity* Aircraft(float x, float y, float z, int side) {
    AircraftEntity* a = Make<AircraftEntity>(&P51Type, x, y, z, side);
    a->speed = 100;
    return a;
  }
  VehicleEntity* Vehicle(float x, float z, int side) { return Make<VehicleEntity>(&TankType, x, 0, z, side); }
  StructureEntity* Structure(float x, float z, int side, const char* town) {
    StructureEntity* s = Make<StructureEntity>(&HouseType, x, 0, z, side);
    // A town name longer than the field is cut to fit and still ends in a zero.
    std::snprintf(s->cityName, sizeof s->cityName, "%s", town);
    return s;
  }

  // One press and release of a command's first default keystroke.
  void Press(int id) {
    // The release is sent as key 0 with the same modifiers. A failed ASSERT leaves Press but not
    // the calling test.
    const Keystroke k = KeyBindings[id].keys[0];
    ASSERT_NE(k.key, 0) << "command " << id << " has no default key";
    HandleViewCommand(k.key, k.shift, k.ctrl, k.alt);
    HandleViewCommand(0, k.shift, k.ctrl, k.alt);
  }
  std::string LastStatus() const { return Statuses.empty() ? std::string() : Statuses.back(); }
};

}  // namespace view_test
