// The lit ground colour: sampled under the player, or the camera without
// one, one frame behind the time-of-day levels, with no alpha and nothing
// left on the material stack.
#include <gtest/gtest.h>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain_draw.h"
#include "tests/gx/gx_null_context.h"

namespace {

uint32_t Received = 0;

TEST(GroundLight, LagsTheDayLevelsByOneFrameWithoutAPlayer) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  for (int i = 0; i < 256; ++i) gx->gammaRed[i] = gx->gammaGreen[i] = gx->gammaBlue[i] = uint8_t(i);
  for (GXLightSlot& l : gx->lights) l.enabled = 0;  // the emissive part alone
  ResetGroundProbe();
  PlayerEntity = nullptr;
  FrameCamera.position[0] = 5000, FrameCamera.position[1] = 300, FrameCamera.position[2] = 7000;
  WorldDrawHooks.setGroundLight = [](uint32_t c) { Received = c; };
  GXMaterial* top = gx->materialTop;

  struct Step {
    float emissive;
    uint32_t colour;  // what the sample after setting it gives
  } steps[] = {{0.4f, 0x000000}, {0.4f, 0x666666}, {0.2f, 0x666666}, {0.2f, 0x333333}};
  for (const Step& s : steps) {
    EmissiveLevel = s.emissive;
    TerrainClassUnderCamera();
    EXPECT_EQ(GroundLightSample, s.colour) << s.emissive;
    EXPECT_EQ(Received, s.colour);
    EXPECT_EQ(gx->materialTop, top);
  }
  // A player: sampled there, the same way.
  SimEntity player;
  player.position[0] = 100, player.position[1] = 50, player.position[2] = 100;
  PlayerEntity = &player;
  TerrainClassUnderCamera();
  EXPECT_EQ(GroundLightSample, 0x333333u);
  PlayerEntity = nullptr;
  WorldDrawHooks.setGroundLight = nullptr;
  ResetGroundProbe();
  ResetDayColours();
}

}  // namespace
