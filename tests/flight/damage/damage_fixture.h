// Fixture of the damage tests: aircraft of any subtype built without type
// files, an armament of numbered guns and store stations, recording damage
// services, and the shared values (player, settings, clock, generator) put
// back for each case.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/damage/damage_model.h"
#include "flight/damage/gun_failures.h"

namespace damage_test {

struct Fragment {
  DamagePartCode code;
  float seconds;
};

struct Recorded {
  std::vector<Fragment> fragments;
  std::vector<int> effects;
  std::vector<int> statusTexts;
  std::vector<std::string> messages;
  std::vector<int> radio;
  int modelHasNodes = 1;
};
inline Recorded Log;

// A stand-in for the fragment entity of a lost part.
class TestFragment : public SimEntity {};

inline std::deque<TestFragment> FragmentEntities;

inline void InstallRecordingHooks() {
  DamageHooks = {};
  DamageHooks.spawnPartFragment = [](SimEntity*, DamagePartCode code, float seconds) -> SimEntity* {
    Log.fragments.push_back({code, seconds});
    return &FragmentEntities.emplace_back();
  };
  DamageHooks.playEffect = [](int effect, SimEntity*, float) { Log.effects.push_back(effect); };
  DamageHooks.setStatusText = [](int id) { Log.statusTexts.push_back(id); };
  DamageHooks.addMessage = [](const char* text, uint32_t colour) {
    EXPECT_EQ(colour, 0xff00af00u);
    Log.messages.emplace_back(text);
  };
  DamageHooks.radioDamageReport = [](SimEntity*, int what) { Log.radio.push_back(what); };
  DamageHooks.modelHasNode = [](SimEntity*, int) { return Log.modelHasNodes; };
}

// The pilot brain of the player's aircraft in the report tests.
class TestPilot : public PilotController {};

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 64, 0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    Log = Recorded{};
    FragmentEntities.clear();
    InstallRecordingHooks();
    PlayerEntity = nullptr;
    Settings.Invulnerable = 0;
    Settings.FlightModelLevel = 3;
    GameTime = 100.0f;
    LastGunReportTime = 0;
    RuntimeSrand(7);
  }
  void TearDown() override {
    for (TestFragment& f : FragmentEntities) {
      FreeNodeList(f.timedEffects);
      f.timedEffects = nullptr;
    }
    FragmentEntities.clear();
    for (AircraftEntity* a : made_) DestroyEntity(a, 1);
    made_.clear();
    PlayerEntity = nullptr;
    DamageHooks = {};
    ShutdownMemoryPools();
  }

  // An aircraft of that subtype with its engines; armed with guns 0..guns-1
  // (group id % 3, 100 rounds each) unless `armed` is false.
  AircraftEntity* Make(int32_t subtype, int engines = 1, int guns = 9, bool armed = true) {
    types_.push_back(std::make_unique<EntityType>());
    EntityType* t = types_.back().get();
    t->category = CategoryAircraft;
    t->subtype = subtype;
    AircraftEntity* a = NewEntity<AircraftEntity>();
    EXPECT_NE(a, nullptr);
    made_.push_back(a);
    a->type = t;
    a->engineCount = static_cast<uint8_t>(engines);
    a->engineKind = subtype == 0x1004 || subtype == 0x1007 || subtype == 0x100f ? 2 : 1;
    a->speed = 150;
    for (int i = 0; i < engines; ++i) a->engines[i].running = 1;
    if (armed) {
      arms_.push_back(std::make_unique<ArmedSet>());
      ArmedSet& s = *arms_.back();
      s.armament.owner = a;
      for (int i = guns - 1; i >= 0; --i) {
        s.guns[i] = GunNode{s.armament.guns, i, i % 3, 100, 0, 0, 0, 0};
        s.armament.guns = &s.guns[i];
        s.armament.ammoGroup[i % 3] += 100;
      }
      a->armament = &s.armament;
    }
    return a;
  }
  // A store station at that hardpoint node, of a store kind and count.
  StoreNode* AddStore(AircraftEntity* a, int32_t node, int32_t kind, int32_t count) {
    stores_.push_back(std::make_unique<StoreNode>());
    StoreNode* s = stores_.back().get();
    *s = StoreNode{};
    s->partCode = node;
    s->kind = kind;
    s->count = count;
    s->next = a->armament->stores;
    a->armament->stores = s;
    return s;
  }
  // Makes `a` the player's aircraft flown by an active pilot.
  void MakePlayer(AircraftEntity* a) {
    PlayerEntity = a;
    a->controller = &pilot_;
    pilot_.pilotStatus = 3;
  }

  struct ArmedSet {
    Armament armament{};
    GunNode guns[10] = {};
  };
  std::vector<std::unique_ptr<EntityType>> types_;
  std::vector<std::unique_ptr<ArmedSet>> arms_;
  std::vector<std::unique_ptr<StoreNode>> stores_;
  std::vector<AircraftEntity*> made_;
  TestPilot pilot_;
};

}  // namespace damage_test
