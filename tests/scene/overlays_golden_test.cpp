// The forward view without the cockpit over the sample dogfight, with what
// is drawn over it: the P-51's sight, the target window on the locked Bf 109
// in the lower right, the box round the Bf 109 and the padlock arrow toward
// it; drawn headless through the OpenGL back end and compared with a
// reference picture of our own (tests/data/scene/overlays_p51.png).
#include <gtest/gtest.h>

#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/insets.h"
#include "objects/cockpit/sight.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "scene/views/target_window.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/scene/sample_scene.h"

namespace {

constexpr int W = 640, H = 480;

class OverlaysGolden : public ::testing::Test {
 protected:
  GXC gx{};
  samplescene::Scene scene;
  void SetUp() override {
    ASSERT_EQ(scene.Start(VARNHOLD_GAME_DIR), 1);
    ForgetModelTextures();
    ASSERT_EQ(samplescene::StartOpenGL(&gx, W, H), 1);
    ASSERT_EQ(scene.Build(0), 1);
    // What the spine gives the cockpit of the views and the scene.
    CockpitHooks.mainView = [](float* fov, float* heading, float* pitch, float* roll) {
      const ViewRecord& v = ViewRecords[0];
      if (fov) *fov = v.fov;
      if (heading) *heading = v.heading;
      if (pitch) *pitch = v.pitch;
      if (roll) *roll = v.roll;
      return int(v.mode);
    };
    CockpitHooks.headPan = [](float* pitch, float* yaw) { *pitch = HeadPitch, *yaw = HeadYaw; };
    CockpitHooks.applyRenderOptions = ApplyRenderOptions;
    CockpitHooks.setLightAsAmbient = [](int slot, const GXLight* light) { SetLightAsAmbient(slot, light); };
    InstallCockpitOverlays(DrawTargetWindow);
  }
  void TearDown() override {
    if (GXCurrent) GXShutdown(&gx);
    GXCurrent = nullptr;
    ForgetModelTextures();
    CockpitModels = {};
    CockpitFamily = CockpitNone;
    CockpitHooks = {};
    SightHooks = {};
    TargetWindowHooks = {};
    TargetWindowOn = 0;
    Cockpit3DOn = 1;
    scene.Stop();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  }
};

TEST_F(OverlaysGolden, SightTargetWindowBoxAndArrow) {
  LoadCockpitModels();
  ASSERT_EQ(CockpitFamily, CockpitP51);
  Settings.DirectionIndicator = 1;
  Settings.TargetBoxDisplayed = 1;
  // The Bf 109 coming from ahead and to the left, locked, in the window.
  SimEntity* target = scene.aircraft[2];
  LockedTarget = target;
  PlaceTargetWindowDefault();
  InitTargetWindowView();
  TargetWindowOn = 1;
  TargetWindowSubject = target;
  Cockpit3DOn = 0;
  SetCockpitViewMode();
  // Turned so the target lies off the nose but still in view: the arrow
  // shows and so does the box.
  PlayerEntity->yaw = 0.2f;
  ResetSceneRenderState();
  DrawFlightScene();
  DrawFlightOverlays();
  EXPECT_EQ(TargetArrowDrawn, 1);
  EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);  // nothing left pushed
  gltest::ExpectMatchesReference("../scene/overlays_p51", gltest::ReadFrame(&gx), W, H, 8, 200);
}

}  // namespace
