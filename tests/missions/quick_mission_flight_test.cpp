// Each generated quick mission flown headless for 60 s through the
// program's own mission start and flight frame: it is read from its file
// as the shell reads it, flies without a message, and its objective
// trigger fires once the target is destroyed.
#include <cmath>

#include "ai/brains/brains.h"
#include "core/text/settings.h"
#include "core/world/world_event_hooks.h"
#include "missions/triggers/triggers.h"
#include "tests/missions/quick_mission_fixture.h"

using namespace quick_test;

namespace {

constexpr int FramesPerSecond = 20;

struct Kind {
  const char* target;
  const char* defense;
};

class QuickMissionFlight : public QuickMissionTest, public ::testing::WithParamInterface<Kind> {
 protected:
  // Everything the objective watches, hit hard by the program's own damage
  // action.
  static void DestroyTarget(const Trigger* t) {
    const TriggerCondition* c = t->conditions[0];
    std::vector<int32_t> ids;
    if (c->kind == CondObjectDamaged) ids.push_back(c->param1);
    if (c->kind == CondDivisionHealthLess)
      if (auto* g = dynamic_cast<GroupEntity*>(FindEntity(static_cast<uint32_t>(c->param1))))
        for (int i = 0; i < g->memberCount; ++i)
          if (g->members[i]) ids.push_back(static_cast<int32_t>(g->members[i]->id));
    if (c->kind == CondPlanesRemainingInSquad)
      for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
        if (e->side == 2) ids.push_back(static_cast<int32_t>(e->id));
    ASSERT_FALSE(ids.empty());
    for (int32_t id : ids) {
      HitRecord hit{};
      hit.source = PlayerEntity ? static_cast<int32_t>(PlayerEntity->id) : -1;
      hit.target = id;
      hit.amount = 10000.0f;
      ScheduleDamage(0.0f, hit);
    }
  }
};

TEST_P(QuickMissionFlight, FliesAMinuteAndItsObjectiveFiresWhenTheTargetIsDestroyed) {
  Choose(GetParam().target, GetParam().defense);
  ASSERT_EQ(BuildQuickMission(0), 1);
  // The shell's fly path: the file read into a new session, the flight
  // started by the program.
  BeginAt(WrittenPath(), 11);
  ASSERT_NE(PlayerEntity, nullptr);
  AutopilotOn = 1;
  // The target's flak guns are armed and fire: this flight checks the route
  // and the objective, not the player's luck under the guns.
  const int32_t invulnerable = Settings.Invulnerable;
  Settings.Invulnerable = 1;
  Messages.clear();
  float path = 0, lowest = PlayerEntity->position[1];
  for (int i = 0; i < 60 * FramesPerSecond; ++i) {
    const float before[3] = {PlayerEntity->position[0], PlayerEntity->position[1], PlayerEntity->position[2]};
    FlightFrame();
    path += std::hypot(PlayerEntity->position[0] - before[0], PlayerEntity->position[2] - before[2]);
    lowest = std::fmin(lowest, PlayerEntity->position[1]);
  }
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_NEAR(GameTime, 60.0f, 0.1f);
  // A minute in the air at the quick mission's speeds (at least 78 m/s):
  // several kilometres flown, never down on the ground.
  EXPECT_GT(path, 60 * 70.0f);
  EXPECT_GT(lowest, 100.0f);
  EXPECT_TRUE(PlayerEntity->IsAlive());
  Settings.Invulnerable = invulnerable;
  std::vector<Trigger*> objectives = Objectives();
  ASSERT_EQ(objectives.size(), 1u);
  Trigger* objective = objectives.front();
  EXPECT_TRUE(objective->flags & TriggerArmed) << "not fired before the target is hit";
  DestroyTarget(objective);
  for (int i = 0; i < 10 * FramesPerSecond && (objective->flags & TriggerArmed); ++i) FlightFrame();
  EXPECT_FALSE(objective->flags & TriggerArmed) << "the objective fired";
  EXPECT_EQ(objective->conditions[0]->met, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, QuickMissionFlight,
                         ::testing::Values(Kind{"None", "None"}, Kind{"Division", "None"}, Kind{"City", "Heavy AA"},
                                           Kind{"Airbase", "Light AA"}, Kind{"Bridge", "Heavy AA"}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.target); });

}  // namespace
