// The lit ground colour: one level vertex under the player lit by the
// lights of the frame, the tint of dust, smoke and impact puffs and of the
// clouds.
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "gx/GX.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain_draw.h"

uint32_t GroundLightSample = 0x808080;

namespace {

const GXMaterial LoadedProbe = {{1.2f, 1.2f, 1.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f};
GXMaterial GroundProbeMaterial = LoadedProbe;

}  // namespace

void ResetGroundProbe() {
  GroundProbeMaterial = LoadedProbe;
  GroundLightSample = 0x808080;
}

void TerrainClassUnderCamera() {
  GXC* gx = GXCurrent;
  if (!gx || !gx->materialTop) return;
  // The pushed copy keeps the previous sample's values; the stored record
  // takes this frame's for the next sample.
  if (!GXPushMaterial(&GroundProbeMaterial)) return;
  for (int c = 0; c < 3; ++c) {
    GroundProbeMaterial.ambient[c] = CloudColour[c];
    GroundProbeMaterial.emissive[c] = EmissiveLevel;
  }
  GroundProbeMaterial.ambient[3] = 1.0f;
  GroundProbeMaterial.emissive[3] = 0.0f;
  // Under the player, or under the camera when there is none (a replay
  // camera, the mission's first frames).
  const float* at = PlayerEntity ? PlayerEntity->position : FrameCamera.position;
  K7DVertex v{};
  v.x = at[0], v.y = at[1], v.z = at[2], v.w = 1.0f;
  v.ny = 1.0f;
  static const int16_t index[1] = {0};
  GXVertex lit[1] = {};
  GXLightMesh(lit, &v, 1, index, 1);
  GroundLightSample = lit[0].colour & 0xFFFFFFu;
  GXPopMaterial();
  if (WorldDrawHooks.setGroundLight) WorldDrawHooks.setGroundLight(GroundLightSample);
}
