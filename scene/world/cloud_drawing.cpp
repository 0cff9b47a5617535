// Drawing of the clouds: the puffs of sub-spheres, the overcast planes, the
// sky sprites that stand in for them without blending, and the fly-through.
#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/text/settings.h"
#include "gx/GX.h"
#include "gx/GXSphere.h"
#include "scene/world/clouds.h"
#include "scene/world/day_colours.h"

// Draws every kind of cloud through the GX matrix stacks: puffs of textured spheres, overcast
// planes, far sprites and the overlay seen while the eye is inside a layer. DrawCloudLayer hands
// over to DrawTopClouds when capability word 1 is missing, and DrawCloudFlythrough works from the
// edges of the layers in CloudLayerTable. The puff templates and the sprite field are built on the
// first draw that needs them and then kept. Helpers change the selected matrix stack as they go,
// so a drawing function selects its stack again after calling them and ends with the model stack
// selected.
CloudServices CloudHooks = {};
// Counter, u and v of each overlay. The counters start 100 apart in a cycle of 200 and move by
// equal steps, so one overlay is strongest while the other is fading out and being moved.
FlythroughOverlay FlythroughOverlays[2] = {{50, 0, 0}, {150, 0.5f, 0.5f}};
// Milliseconds of the last DrawCloudFlythrough call that got past its setting and capability
// checks.
uint32_t FlythroughClock = 0;

namespace {

// Also false without a GXCurrent, so a caller that has passed this test may dereference it.
bool Capable(int word) { return GXCurrent && GXCurrent->caps[word]; }

// Copies the bits of the integer into the float's storage; an assignment would convert the number
// and store a different pattern.
void SetWord(float& word, int32_t value) { std::memcpy(&word, &value, 4); }

// The position stays 0 here: DrawCloudPuff copies this light and moves the copy to the eye for
// each puff.
GXLight MakeCloudLight() {
  GXLight l{};
  l.type = GXLightTypeAlphaPoint;
  l.ambient[0] = l.ambient[1] = l.ambient[2] = 0.2f;
  l.diffuse[0] = l.diffuse[1] = l.diffuse[2] = 0.9f;
  l.diffuseAlpha = 9.0f;
  l.attenuation[0] = 1.0f;
  l.intensity = 1.0f;
  SetWord(l.unused29, 4);
  return l;
}
// Put into light slot 4 after a puff, so that what is drawn next does not get the puff's light.
GXLight MakeCloudLightOff() {
  GXLight l{};
  l.type = GXLightTypeAmbient;
  l.ambient[0] = l.ambient[1] = l.ambient[2] = 1.0f;
  SetWord(l.unused29, 2);
  return l;
}

const GXMaterial CloudPuffMaterial = {{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The decomposition reads the selected stack, so the view stack is selected first. The model stack
// is selected on return, whatever was selected before.
void ViewEye(float eye[3], float angles[3]) {
  GXSelectMatrixStack(GXStackView);
  GXDecomposeMatrix(&eye[0], &eye[1], &eye[2], &angles[0], &angles[1], &angles[2]);
  GXSelectMatrixStack(GXStackModel);
}

// Gives the width result only; the height is dropped.
float HalfExtent(float x, float y, float z, float radius) {
  const GXVec3 c{x, y, z};
  float w = 0, h = 0;
  GXSphereScreenExtent(&w, &h, &c, radius);
  return w;
}

// The model matrix places and scales the shared mesh, while the three angles, in radians, turn
// only the texture matrix, so that spheres from one mesh do not show the same pattern. With small
// set it draws the mesh lit beforehand by GXLightSphereMesh, which must therefore have run for
// this puff.
void DrawSubSphere(float x, float y, float z, float size, float a1, float a2, float a3, int small) {
  GXPushMatrix();
  GXTranslate(x, y, z);
  GXScale(size, size, size);
  GXSelectMatrixStack(GXStackTexture);
  GXPushMatrix();
  GXRotateX(a1);
  GXRotateY(a2);
  GXRotateZ(a3);
  GXSelectMatrixStack(GXStackModel);
  if (small)
    GXDrawLitSphereMesh(0);
  else
    GXDrawSphereMesh(0);
  GXSelectMatrixStack(GXStackTexture);
  GXPopMatrix();
  GXSelectMatrixStack(GXStackModel);
  GXPopMatrix();
}

// A projection rebuilt from the identity (the perspective multiplies onto
// the top).
void Project(float fov, float aspect, float nearZ, float farZ) {
  // Leaves the projection stack selected; callers have to select their own stack next.
  GXSelectMatrixStack(GXStackProjection);
  GXResetMatrixStack();
  GXPerspective(fov, aspect, nearZ, farZ);
}

void RestoreFog() {
  if (CloudHooks.restoreFog) CloudHooks.restoreFog();
}

// One sky sprite: its place relative to the eye, a colour factor for each channel and half its
// side length. Size 0 marks an unused record.
struct TopCloudRecord {
  float x, y, z, w;
  uint32_t colour;
  float factor[3];
  int16_t size;
};
TopCloudRecord TopCloudField[600];
bool TopCloudFieldBuilt = false;
bool TemplatesBuilt = false;

// The hook's clock wins, with the GX clock as the fallback.
uint32_t Milliseconds() { return CloudHooks.milliseconds ? CloudHooks.milliseconds() : GXMilliseconds(); }

}  // namespace

void SceneFogOff() {
  if (GXCurrent && GXCurrent->setFog)
    GXCurrent->setFog(0, GXCurrent->gammaRed[0] / 255.0f, GXCurrent->gammaGreen[0] / 255.0f,
                      GXCurrent->gammaBlue[0] / 255.0f, 0, 0, 0);
}

// Turns the effect detail into the share of the template drawn: a template of 40 spheres gives 10
// at detail 2, 13 at 3 and 20 at 4. Any other detail draws nothing.
void DrawCloudPuffEntry(float x, float y, float z, float /*radius*/) {
  int divisor;
  switch (Settings.EffectDetail) {
    case 2: divisor = 4; break;
    case 3: divisor = 3; break;
    case 4: divisor = 2; break;
    default: return;
  }
  DrawCloudPuff(x, y, z, divisor);
}

void DrawCloudPuff(float x, float y, float z, int divisor) {
  if (!GXCurrent || divisor <= 0) return;
  static const GXLight light = MakeCloudLight(), lightOff = MakeCloudLightOff();
  GXPushTextureByName("cld3", 67, 3);
  GXPushMaterial(&CloudPuffMaterial);
  // The templates must exist before T.count and T.radius are read below.
  if (!TemplatesBuilt) {
    BuildCloudPuffTemplates();
    TemplatesBuilt = true;
  }
  // The light is moved in a copy, because the static one is shared by all puffs.
  GXLight l = light;
  float eye[3], angles[3];
  ViewEye(eye, angles);
  l.position[0] = eye[0], l.position[1] = eye[1], l.position[2] = eye[2];
  GXSetLight(4, &l);
  GXPushState();
  GXSetState(6, 2);
  GXSetState(4, 0);
  GXSelectMatrixStack(GXStackModel);
  GXPushMatrix();
  GXTranslate(x, y, z);
  // Yaw and template both derive from x alone, so a puff keeps its shape from frame to frame with
  // nothing stored for it.
  GXRotateY(CloudPuffYaw(x));
  GXScale(2, 2, 2);
  const CloudPuffTemplate& T = CloudPuffTemplates[CloudPuffTemplateOf(x)];
  // Four times the radius is the largest size a template sphere can have, so this measures the
  // puff as a whole, for example 180 for a radius of 45.
  const float e = HalfExtent(0, 0, 0, 4.0f * T.radius);
  // Lower detail draws the first n spheres of the same template. The central sphere below is drawn
  // in addition, even when n is 0.
  const int n = T.count / divisor;
  const int small = e < 50.0f;
  const float threshold = small ? 5.0f : 2.0f;
  // A small puff is lit once for all its spheres.
  if (small) GXLightSphereMesh(0);
  DrawSubSphere(0, 45, 0, 45, 0, 0, 0, small);
  for (int i = 0; i < n; ++i) {
    const float size = T.size[i];
    // Spheres too small on screen are skipped. The size can be negative, so its absolute value is
    // measured.
    if (HalfExtent(T.x[i], size, T.z[i], std::fabs(size)) < threshold) continue;
    DrawSubSphere(T.x[i], size, T.z[i], size, T.angle1[i], T.angle2[i], T.angle3[i], small);
  }
  GXPopMatrix();
  GXPopState();
  GXPopMaterial();
  GXPopTexture();
  // The light was set before the state push, so the pops do not undo it.
  GXSetLight(4, &lightOff);
}

void DrawCloudLayer(const CloudLayer* definition) {
  if (!definition || Settings.CloudLayers == 0 || CloudVisibility == 0 || !Capable(0)) return;
  if (!Capable(1)) {
    DrawTopClouds();
    return;
  }
  // Works on a copy, so the day's colours never get into the caller's definition.
  GXMaterial material = definition->material;
  material.ambient[0] = CloudColour[0], material.ambient[1] = CloudColour[1], material.ambient[2] = CloudColour[2];
  material.ambient[3] = 1.0f;
  material.emissive[0] = material.emissive[1] = material.emissive[2] = EmissiveLevel;
  material.emissive[3] = 0;
  GXPushTextureByName(definition->textureName, 67, 3);
  GXPushState();
  GXPushClipControl();
  GXPushMaterial(&material);
  GXSelectMatrixStack(GXStackModel);
  GXPushIdentity();
  GXSetState(17, 1);
  GXSetState(6, 2);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(4, 0);
  // The planes reach to 30000 whatever the frame's far plane.
  const float fov = GXCurrent->fovY, aspect = GXCurrent->aspect, nearZ = GXCurrent->nearZ, farZ = GXCurrent->farZ;
  // Must come before ViewVolumeBounds, which takes the frustum corners from this longer
  // projection. The frame's own values were read above, since this call overwrites the projection.
  Project(fov, aspect, nearZ, 30000.0f);
  float eye[3], angles[3], min[3], max[3], nearest[3];
  ViewVolumeBounds(eye, angles, min, max, nearest);
  // Drawn relative to the eye's x and z, so the coordinates stay small.
  GXSelectMatrixStack(GXStackView);
  GXPushIdentity();
  // Only x and z are zeroed. The eye height stays in the camera, so the planes can use their
  // absolute heights.
  GXSetCamera(0, eye[1], 0, angles[0], angles[1], angles[2]);
  GXSelectMatrixStack(GXStackModel);
  // Corners of the rectangle that covers the view volume in x and z.
  const float xs[4] = {min[0], max[0], min[0], max[0]}, zs[4] = {max[2], max[2], min[2], min[2]};
  static const int16_t indices[6] = {0, 3, 1, 0, 2, 3};
  // The scales are world units per texture repeat. They differ between the planes and between the
  // axes, so the two patterns do not line up.
  struct Plane {
    float y, ny, uScale, vScale;
  } planes[2] = {{definition->base, 1, 9125, 9524}, {definition->top, -1, 9229, 9673}};
  for (const Plane& p : planes) {
    K7DVertex v[4];
    // Taking off whole repeats leaves the picture unchanged and keeps the coordinates small. With
    // nearest x 18250 and scale 9125, u0 is 2, and a corner at x 27375 gets u 3 - 2 = 1.
    const float u0 = std::nearbyint(nearest[0] / p.uScale), v0 = std::nearbyint(nearest[2] / p.vScale);
    for (int i = 0; i < 4; ++i)
      v[i] = K7DVertex{xs[i] - eye[0], p.y, zs[i] - eye[2], 1, 0, p.ny, 0, 0, xs[i] / p.uScale - u0,
                       zs[i] / p.vScale - v0};
    GXDrawMesh(v, 4, indices, 6, nullptr, 1);
  }
  GXSelectMatrixStack(GXStackView);
  GXPopMatrix();
  // Project resets the stack instead of pushing, so the frame's projection is rebuilt from the
  // saved values, not popped.
  Project(fov, aspect, nearZ, farZ);
  GXSelectMatrixStack(GXStackModel);
  GXPopMatrix();
  GXPopMaterial();
  GXPopClipControl();
  GXPopState();
  GXPopTexture();
}

void BuildTopCloudField() {
  TopCloudFieldBuilt = true;
  std::memset(TopCloudField, 0, sizeof TopCloudField);
  if (!GXCurrent) return;
  const float pi = 180.0f * 0.017453299f;
  float eye[3], angles[3];
  ViewEye(eye, angles);
  const float far = GXCurrent->farZ;
  int filled = 0;
  for (int t = 0; t < 600; ++t) {
    const float a = RuntimeRand() * pi / 32767.0f - 180.0f;
    const float b = RuntimeRand() * 2.0f * pi / 32767.0f - 180.0f;
    GXSelectMatrixStack(GXStackView);
    GXPushIdentity();
    GXSetCamera(0, 0, 0, angles[0], a, b);
    const double(*m)[4] = GXCurrent->currentMatrix;
    // The third column of the rotation just built serves as the direction of the sprite.
    const float d[3] = {static_cast<float>(m[0][2]), static_cast<float>(m[1][2]), static_cast<float>(m[2][2])};
    GXPopMatrix();
    GXSelectMatrixStack(GXStackModel);
    // Keeps only directions that end more than 2000 above the eye. With a far distance of 20000,
    // d[1] has to exceed 0.1.
    if (far * d[1] <= 2000.0f) continue;
    // Scales a draw of 0 to 32767 to a size of 0 to 5000; 16384 gives 2500.
    const int16_t size = static_cast<int16_t>(static_cast<float>(RuntimeRand()) * 0.15259255f);
    // Kept records are packed at the front, and the rest stay zeroed, which DrawTopClouds skips by
    // their size.
    TopCloudField[filled++] = TopCloudRecord{far * d[0], far * d[1], far * d[2], 1.0f, 0xFFFFFFFFu, {1, 1, 1}, size};
  }
}

void DrawTopClouds() {
  if (!GXCurrent) return;
  if (!TopCloudFieldBuilt) BuildTopCloudField();
  GXPushTextureByName("Topcld2", 37, 3);
  GXSelectMatrixStack(GXStackModel);
  GXPushIdentity();
  GXSetState(17, 1);
  GXSetClipControl(0, static_cast<int>(0xffffffdfu));
  float eye[3], angles[3];
  // The angles have to be read before the identity pushed below hides the frame's view matrix.
  ViewEye(eye, angles);
  GXSelectMatrixStack(GXStackView);
  GXPushIdentity();
  SceneFogOff();
  GXSetState(6, 1);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(4, 0);
  // Rotation only: the sprites stay at the far distance around the eye.
  GXSetCamera(0, 0, 0, angles[0], angles[1], angles[2]);
  GXSelectMatrixStack(GXStackModel);
  // The sprites never get darker than half brightness, even at night levels.
  const float g = EmissiveLevel >= 0.5f ? EmissiveLevel : 0.5f;
  const float inverseFar = GXCurrent->farZ > 0 ? 1.0f / GXCurrent->farZ : 0.0f;
  static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
  for (const TopCloudRecord& r : TopCloudField) {
    if (r.size == 0) continue;
    // With g at 0.5 and a factor of 1, 127.5 rounds to 128, so the colour becomes 0xFF808080.
    auto level = [&](int i) { return static_cast<uint32_t>(std::lround(g * r.factor[i] * 255.0f)) & 255u; };
    const uint32_t colour = 0xFF000000u | level(0) << 16 | level(1) << 8 | level(2);
    const float s = r.size;
    const GXVertex v[4] = {{r.x - s, r.y, r.z + s, inverseFar, colour, 0, 0, 0},
                           {r.x + s, r.y, r.z + s, inverseFar, colour, 0, 1, 0},
                           {r.x + s, r.y, r.z - s, inverseFar, colour, 0, 1, 1},
                           {r.x - s, r.y, r.z - s, inverseFar, colour, 0, 0, 1}};
    GXDrawLitMesh(v, 4, indices, 6, nullptr, 1);
  }
  GXSelectMatrixStack(GXStackView);
  GXPopMatrix();
  GXSelectMatrixStack(GXStackModel);
  GXPopMatrix();
  RestoreFog();
  GXSetClipControl(0, 255);
  GXPopTexture();
}

// Returns the first match in slot order, not height order. Both tests are strict, so a layer whose
// edges are equal, such as the empty one, never matches.
int FlythroughSlotAt(float y) {
  for (int s = 0; s < CloudLayerSlots; ++s) {
    const CloudLayer& l = CloudLayerTable[s];
    if (l.lowerEdge < y && y < l.upperEdge) return s;
  }
  return -1;
}

// Rises from 0 at the outer edge to 1 at the base, stays 1 up to the top and falls again above it.
// With lower edge 2700 and base 2800, y 2750 gives 0.5, squared to 0.25. For a y accepted by
// FlythroughSlotAt neither divisor can be 0.
float FlythroughFade(const CloudLayer& l, float y) {
  float f = 1.0f;
  if (y < l.base) f = (y - l.lowerEdge) / (l.base - l.lowerEdge);
  if (y > l.top) f = (l.upperEdge - y) / (l.upperEdge - l.top);
  return f * f;
}

// mx, my and mz are the flight direction in view space: the first two slide the texture, the third
// runs the cycle. Moving 10 units with mz 1 lowers the counter by 25, so a cycle lasts 80 units.
void AdvanceFlythroughOverlay(FlythroughOverlay& o, float distance, float mx, float my, float mz) {
  o.u += distance * mx * 0.015f;
  o.v += distance * my * -0.015f;
  o.counter -= distance * mz * 2.5f;
  // A new cycle gets a new place in the texture.
  if (o.counter < 1.0f) {
    // The overlay is almost transparent at both ends of the cycle, which hides the jump to a new
    // place.
    o.counter += 200.0f;
    o.u = static_cast<float>(RuntimeRand() % 255) / 255.0f;
    o.v = static_cast<float>(RuntimeRand() % 255) / 255.0f;
  } else if (o.counter > 200.0f) {
    o.counter -= 200.0f;
    o.u = static_cast<float>(RuntimeRand() % 255) / 255.0f;
    o.v = static_cast<float>(RuntimeRand() % 255) / 255.0f;
  }
}

void DrawCloudFlythrough(const float position[3], const float velocity[3]) {
  if (Settings.CloudLayers == 0 || CloudVisibility == 0 || !Capable(0) || !Capable(1)) return;
  GXVec3 dir{velocity[0], velocity[1], velocity[2]};
  // The length is taken before the normalizing call, which overwrites dir.
  const float speed = std::fmin(GXVecLength(&dir), 600.0f);
  GXVecNormalizeFast(&dir);
  const uint32_t t = Milliseconds();
  // Unsigned subtraction stays right when the millisecond counter wraps. At speed 250, 40 ms make
  // a distance of 10.
  const uint32_t elapsed = t - FlythroughClock;
  // A long pause between two fly-through frames moves nothing.
  const float distance = elapsed <= 4096u ? speed * static_cast<float>(elapsed) * 0.001f : 0.0f;
  // Stored before the slot test, so time spent outside the clouds is not counted as movement on
  // entering one.
  FlythroughClock = t;
  const int slot = FlythroughSlotAt(position[1]);
  if (slot < 0) return;
  const float F = FlythroughFade(CloudLayerTable[slot], position[1]);
  GXPushTextureByName("cld3", 67, 3);
  GXPushState();
  GXPushClipControl();
  GXSetState(17, 1);
  GXSetState(6, 2);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(4, 0);
  GXVec4 motion{};
  // With w 0 the view matrix only turns the vector; its translation has no effect.
  const GXVec4 d4{dir.x, dir.y, dir.z, 0};
  GXSelectMatrixStack(GXStackView);
  GXTransformVec4(&motion, &d4, GXCurrent->currentMatrix);
  GXMaterial material = {{CloudColour[0], CloudColour[1], CloudColour[2], 1.0f},
                         {0.3f, 0.3f, 0.3f, 2.0f},
                         {0, 0, 0, 0},
                         {EmissiveLevel, EmissiveLevel, EmissiveLevel, 0},
                         0};
  GXPushMaterial(&material);
  GXSelectMatrixStack(GXStackTexture);
  // The overlay with the smaller counter, the one further on in its cycle, gets the nearer depth.
  const float depths[2] = {FlythroughOverlays[0].counter < FlythroughOverlays[1].counter ? 0.0f : 0.00001f,
                           FlythroughOverlays[0].counter < FlythroughOverlays[1].counter ? 0.00001f : 0.0f};
  const float* vp = GXCurrent->viewport;
  const float inverseNear = GXCurrent->nearZ > 0 ? 1.0f / GXCurrent->nearZ : 1.0f;
  // The top byte is cleared, because each overlay puts its own alpha there.
  const uint32_t ground = CloudHooks.groundLight ? CloudHooks.groundLight() & 0xFFFFFFu : 0x808080u;
  const uint32_t e = static_cast<uint32_t>(EmissiveLevel) & 255u;
  const uint32_t specular = e << 16 | e << 8 | e;
  static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
  for (int j = 0; j < 2; ++j) {
    const FlythroughOverlay& o = FlythroughOverlays[j];
    // q runs from 0 to 1 as the counter falls from 200. Scale shrinks with it, which magnifies the
    // texture as if it came closer, and level peaks at 0.5 halfway. Counter 150 gives q 0.25,
    // scale 0.375 and level 0.25, so alpha is 64 when F is 1.
    const float q = (200.0f - o.counter) / 200.0f;
    const float scale = (1.0f - q) * 0.5f;
    const float level = q > 0.5f ? 1.0f - q : q;
    const uint32_t alpha = static_cast<uint32_t>(std::lround(F * level * 255.0f)) & 255u;
    const uint32_t colour = alpha << 24 | ground;
    // The corners are viewport coordinates. Texture coordinates from -1 to 1 make the scaling work
    // from the middle of the screen.
    const GXVertex v[4] = {{vp[0], vp[1], depths[j], inverseNear, colour, specular, -1, -1},
                           {vp[2], vp[1], depths[j], inverseNear, colour, specular, 1, -1},
                           {vp[2], vp[3], depths[j], inverseNear, colour, specular, 1, 1},
                           {vp[0], vp[3], depths[j], inverseNear, colour, specular, -1, 1}};
    GXPushMatrix();
    GXTranslate(o.u, o.v, 0);
    GXScale(scale, scale, scale);
    GXDrawVertexBuffer(0x1000, v, 4, indices, 6, 1);
    GXPopMatrix();
  }
  // Advanced only after both are drawn, so the depths chosen above match the counters used in the
  // loop.
  for (FlythroughOverlay& o : FlythroughOverlays) AdvanceFlythroughOverlay(o, distance, motion.x, motion.y, motion.z);
  GXSelectMatrixStack(GXStackModel);
  GXPopState();
  GXPopClipControl();
  GXPopMaterial();
  GXPopTexture();
}
