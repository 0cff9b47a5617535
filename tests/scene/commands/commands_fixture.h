// Fixture of the command tests: a live entity registry with aircraft built
// without type files, a text layer of our own whose log and status line the
// cases read, recording sound and order slots, the default key map, and the
// shared values (time factor, autopilot, network flag, settings, joystick)
// put back for each case.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_records.h"
#include "scene/commands/flight_commands.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"

namespace commands_test {

struct Recorded {
  std::vector<int> sounds;
  std::vector<int> orders;
  std::vector<std::string> calls;
};
inline Recorded Log;

class TestPilot : public PilotController {};

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    savedSettings_ = Settings;
    EntityHooks = {};
    WorldEventHooks = {};
    SetEntityIdBase(0);
    ASSERT_EQ(CreateEntityRegistry(), 1);
    records_ = CreateMemoryPool(0);
    Log = Recorded{};
    FlightCommandHooks = {};
    FlightCommandHooks.playEffect = [](int effect, SimEntity*) { Log.sounds.push_back(effect); };
    FlightCommandHooks.wingmanOrder = [](int order) { Log.orders.push_back(order); };
    FlightCommandHooks.leaveFlight = [] { Log.calls.push_back("leaveFlight"); };
    FlightCommandHooks.openExitConfirm = [] { Log.calls.push_back("openExitConfirm"); };
    FlightCommandHooks.reviveAllowance = &allowance_;
    ResetFlightCommands();
    std::memset(&layer_, 0, sizeof layer_);
    layer_.log = log_;
    layer_.logLength = 16;
    layer_.messageSeconds = 7;
    GameTextLayer = &layer_;
    ClearStatusTexts();
    SetDefaultKeyBindings();
    std::memset(KeyState, 0, sizeof KeyState);
    GetJoystickState() = {};
    Joysticks.roleMask = 0;
    TimeFactor = 1.0f;
    FrameTime = FrameStep = 0.05f;
    GameTime = 10.0f;
    ReviveCountdown = 0;
    AutopilotOn = 0;
    AssistedControlsOn = 0;
    NetworkGame = 0;
    Settings.PlayerRevive = 0;
    Settings.FlightModelLevel = 3;
    ViewRecords[0].mode = ViewChase;
    Cockpit3DOn = 1;
    RuntimeSrand(7);
    SeedRandom(7);
  }
  void TearDown() override {
    GameTextLayer = nullptr;
    ClearStatusTexts();
    PlayerEntity = nullptr;
    ViewSubject = nullptr;
    DestroyEntityRegistry();
    EntityHooks = {};
    WorldEventHooks = {};
    FlightCommandHooks = {};
    Settings = savedSettings_;
    TimeFactor = 1.0f;
    AutopilotOn = 0;
    NetworkGame = 0;
    ShutdownMemoryPools();
  }

  // A registered aircraft of that subtype and side, in `group` (may be
  // null), airborne, with flight records and `engines` running engines.
  AircraftEntity* Make(int32_t subtype, int32_t side = 1, SimEntity* group = nullptr, int engines = 1) {
    types_.push_back(std::make_unique<EntityType>());
    EntityType* t = types_.back().get();
    t->category = CategoryAircraft;
    t->subtype = subtype;
    AircraftEntity* a = NewEntity<AircraftEntity>();
    EXPECT_NE(a, nullptr);
    a->type = t;
    a->side = side;
    a->owningGroup = group;
    a->engineCount = static_cast<uint8_t>(engines);
    for (int i = 0; i < engines; ++i) a->engines[i].running = 1;
    // The records come from a pool: the aircraft frees them when it goes.
    a->flightState = static_cast<FlightState*>(AllocBlock(records_, sizeof(FlightState), POOL_ZERO_INIT));
    a->aeroModel = static_cast<AeroModel*>(AllocBlock(records_, sizeof(AeroModel), POOL_ZERO_INIT));
    a->attitude = static_cast<AttitudeRecord*>(AllocBlock(records_, sizeof(AttitudeRecord), POOL_ZERO_INIT));
    a->aeroModel->boostReserve = 26.0f;
    a->attitude->q[0] = 1;
    a->motionModel = MotionAirborne;
    a->speed = 100;
    a->position[1] = 1000;
    pilots_.push_back(std::make_unique<TestPilot>());
    a->controller = pilots_.back().get();
    EXPECT_EQ(RegisterEntity(a, 0, static_cast<int32_t>(NewEntityId())), 1);
    return a;
  }
  // A registered flight (group 0x6000) without members.
  SimEntity* MakeFlight() {
    types_.push_back(std::make_unique<EntityType>());
    EntityType* t = types_.back().get();
    t->category = CategoryGroup;
    t->subtype = 0x6000;
    GroupEntity* g = NewEntity<GroupEntity>();
    g->type = t;
    EXPECT_EQ(RegisterEntity(g, 0, static_cast<int32_t>(NewEntityId())), 1);
    return g;
  }
  AircraftEntity* MakePlayer(int32_t subtype = SubtypeP51) {
    AircraftEntity* a = Make(subtype);
    PlayerEntity = a;
    a->flags |= EntityFlagPlayer;
    ViewSubject = a;
    return a;
  }
  static TestPilot* PilotOfEntity(AircraftEntity* a) { return static_cast<TestPilot*>(a->controller); }

  // A press and a release of the command's first default keystroke, as the
  // input layer hands them to the handlers.
  static void Press(int id) {
    ASSERT_GT(KeyBindings[id].count, 0) << "command " << id << " has no default key";
    const Keystroke& k = KeyBindings[id].keys[0];
    HandleCommandKey(k.key, k.shift, k.ctrl, k.alt);
    HandleCommandKey(0, k.shift, k.ctrl, k.alt);
  }
  // Holds (or lets go of) the command's first keystroke with its modifiers.
  static void Hold(int id, bool down = true) {
    ASSERT_GT(KeyBindings[id].count, 0) << "command " << id << " has no default key";
    const Keystroke& k = KeyBindings[id].keys[0];
    unsigned char v = down ? 0x80 : 0;
    KeyState[k.key] = v;
    if (k.shift) KeyState[0x2A] = v;
    if (k.ctrl) KeyState[0x1D] = v;
    if (k.alt) KeyState[0x38] = v;
  }
  // Seconds the status text of that id still shows (0: hidden).
  static float StatusShown(int id) {
    for (const StatusText& row : StatusTextTable)
      if (row.id == id) return row.time;
    return -1;
  }
  std::string StatusLine() const { return layer_.statusLine; }
  float StatusSeconds() const { return layer_.statusSeconds; }
  // The message log, oldest first.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (int i = 0; i < layer_.logNext; ++i) out.emplace_back(log_[i].text);
    return out;
  }

  int32_t allowance_ = 0;

 private:
  SettingsBlock savedSettings_;
  TextLayer layer_;
  TextLogLine log_[16];
  std::vector<std::unique_ptr<EntityType>> types_;
  MemoryPool* records_ = nullptr;
  std::vector<std::unique_ptr<TestPilot>> pilots_;
};

}  // namespace commands_test
