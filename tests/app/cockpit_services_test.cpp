// The spine's wiring of the cockpit: the views and the scene reach the
// cockpit, and a cockpit load starts the player looking forward.
#include <gtest/gtest.h>

#include "app/cockpit_services.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity_registry.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/cockpit/cockpit.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"

namespace {

TEST(CockpitServices, TheViewsAndTheSceneReachTheCockpit) {
  CockpitHooks = {};
  SceneHooks = {};
  AircraftEffectHooks.animateCockpitNode = nullptr;
  InstallCockpitServices();
  EXPECT_EQ(SceneHooks.cockpitEyePoint, &CockpitEyeOffset);
  EXPECT_NE(AircraftEffectHooks.animateCockpitNode, nullptr);
  ASSERT_NE(CockpitHooks.mainView, nullptr);

  ViewRecords[0].mode = 6;
  ViewRecords[0].fov = 55;
  ViewRecords[0].heading = 1.5f;
  float fov = 0, heading = 0, pitch = 1, roll = 1;
  EXPECT_EQ(CockpitHooks.mainView(&fov, &heading, &pitch, &roll), 6);
  EXPECT_EQ(fov, 55);
  EXPECT_EQ(heading, 1.5f);
  EXPECT_EQ(CockpitHooks.mainView(nullptr, nullptr, nullptr, nullptr), 6);

  // A new cockpit looks forward with nothing locked.
  SetShapeMessageHandler([](const char*) {});
  SimEntity target;
  HeadYaw = 0.4f, HeadPitch = -0.2f;
  Padlock = true;
  LockedTarget = TargetWindowSubject = &target;
  LoadCockpitModels();
  EXPECT_EQ(HeadYaw, 0.0f);
  EXPECT_EQ(HeadPitch, 0.0f);
  EXPECT_FALSE(Padlock);
  EXPECT_EQ(LockedTarget, nullptr);
  EXPECT_EQ(TargetWindowSubject, nullptr);
  SetShapeMessageHandler(nullptr);
  CockpitHooks = {};
  SceneHooks = {};
  AircraftEffectHooks.animateCockpitNode = nullptr;
  ViewRecords[0] = ViewRecord{};
}

}  // namespace
