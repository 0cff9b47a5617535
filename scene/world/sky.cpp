/*
 * Draws the sky in two stages around the world's objects: backdrop wall, moon and stars before
 * them, the blended sun and the flare after. Sun and moon project their vectors through a
 * temporary camera that only turns with the view, and the resulting SkyScreenPoint places flat
 * screen quads. The stars pass through the same kind of camera as points, the backdrop through the
 * frame's own view. SunFade and SunAtFarPlane are shared with the lens flare. Each drawer turns
 * the fog off while it draws and then calls the scene's restore hook.
 */
#include "scene/world/sky.h"

#include <cmath>
#include <cstdlib>

#include "core/base/timer.h"
#include "gx/GX.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/lens_flare.h"
#include "scene/world/terrain_draw.h"

// The -1 says that no body has been projected yet.
float SkyScreenPoint[4] = {0, 0, 0, -1};
float SunFade = 1.0f;
int32_t SunAtFarPlane = 1;
StarRecord Stars[MaxStars];
int32_t StarCount = 0;
int32_t StarsBuilt = 0;
float StarTwinkleTimer = 0;
// Two bands of two triangles over the BuildSkyGradient vertices: 0 to 3 span the ground to 2000, 2
// to 5 span 2000 to 6000.
const int16_t SkyGradientIndices[12] = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};

namespace {

constexpr float kPi = 3.14159265358979f;
// Two triangles sharing the diagonal 0-2, so the corners must run round the quad as SkySpriteQuad
// lays them.
constexpr int16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Rounds to the nearest byte and holds the range: 0.5 gives 128, and 1.5 gives 255 instead of
// wrapping round.
uint8_t Channel(float c) {
  const long v = std::lround(double(c) * 255.0);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

uint32_t Opaque(const float c[3]) { return PackARGB(c[0], c[1], c[2], 1.0f); }

void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Without a hook the fog stays off after a sky drawer.
void RestoreSceneFog() {
  if (WorldDrawHooks.restoreFog) WorldDrawHooks.restoreFog();
}

void FogOff() { SetFogGamma(0, 0, 0, 0, 0, 0, 0); }

int Blending() { return GXCurrent && GXCurrent->caps[capAlphaBlend]; }

float ViewportWidth() { return GXCurrent ? GXCurrent->viewport[4] : 640.0f; }

// The angles of the frame's view matrix.
void ViewAngles(float* roll, float* pitch, float* yaw) {
  // The view stack is selected for the decomposition; the model stack is left selected afterwards,
  // whatever was selected before.
  GXSelectMatrixStack(GXStackView);
  float x, y, z;
  GXDecomposeMatrix(&x, &y, &z, roll, pitch, yaw);
  GXSelectMatrixStack(GXStackModel);
}

// The camera of the sky bodies: at (0, eyeY, 0) with the frame's view
// angles, so the bodies sit at infinity and turn with the view only.
// ProjectSkyBody projects a vector through it into SkyScreenPoint; 0 (and
// -1 in its fourth value) when it lies behind the eye.
void BeginSkyCamera(float eyeY) {
  // The angles must be read before the identity push below, which covers the frame's view matrix.
  float roll, pitch, yaw;
  ViewAngles(&roll, &pitch, &yaw);
  GXSelectMatrixStack(GXStackModel);
  GXPushIdentity();
  GXSelectMatrixStack(GXStackView);
  GXPushIdentity();
  GXSetCamera(0, eyeY, 0, roll, pitch, yaw);
}

// Takes back the two pushes of BeginSkyCamera, so each call needs its partner; the model stack
// ends up selected.
void EndSkyCamera() {
  GXSelectMatrixStack(GXStackView);
  GXPopMatrix();
  GXSelectMatrixStack(GXStackModel);
  GXPopMatrix();
}

int ProjectSkyBody(float eyeY, const float vector[4]) {
  BeginSkyCamera(eyeY);
  GXVec4 in{vector[0], vector[1], vector[2], 1.0f}, out{};
  const int ok = GXProjectWorldPoint(&out, &in);
  EndSkyCamera();
  if (!ok) {
    // Only the fourth value is changed, so the first three still hold the previous body's point
    // and must not be used.
    SkyScreenPoint[3] = -1;
    return 0;
  }
  SkyScreenPoint[0] = out.x, SkyScreenPoint[1] = out.y, SkyScreenPoint[2] = out.z, SkyScreenPoint[3] = out.w;
  return 1;
}

// Places the quad at SkyScreenPoint, so ProjectSkyBody must have succeeded for this body just
// before. Blend, addressing and fog are left to the caller, unlike in DrawSkySprite.
void DrawQuad(const char* texture, int format, float half, float depth, float rhw, uint32_t colour) {
  GXVertex v[4];
  SkySpriteQuad(v, SkyScreenPoint[0], SkyScreenPoint[1], half, depth, rhw, colour);
  GXPushTextureByName(texture, format, 3);
  GXDrawVertexBuffer(0x1000, v, 4, kQuadIndices, 6, 1);
  GXPopTexture();
}

}  // namespace

float SunSize1(float w) { return 1.2f * 0.0703125f * w; }
float SunSize2(float w) { return 2.2f * 0.034375f * w; }
float MoonSize(float w) { return 0.6f * 0.0303125f * w; }

// Alpha is the last argument but fills the top byte: (1, 0, 0, 1) gives 0xFFFF0000.
uint32_t PackARGB(float r, float g, float b, float a) {
  return uint32_t(Channel(a)) << 24 | uint32_t(Channel(r)) << 16 | uint32_t(Channel(g)) << 8 | Channel(b);
}

// Each channel is first turned into a byte, which keeps the table index in 0..255. Without a
// device the colour stays as it was.
void GammaCorrectColour(float* r, float* g, float* b) {
  if (!GXCurrent) return;
  *r = float(GXCurrent->gammaRed[Channel(*r)]) / 255.0f;
  *g = float(GXCurrent->gammaGreen[Channel(*g)]) / 255.0f;
  *b = float(GXCurrent->gammaBlue[Channel(*b)]) / 255.0f;
}

void SetFogGamma(int mode, float r, float g, float b, float start, float end, float density) {
  if (!GXCurrent || !GXCurrent->setFog) return;
  GammaCorrectColour(&r, &g, &b);
  GXCurrent->setFog(mode, r, g, b, start, end, density);
}

void DrawSkySprite(const GXVertex quad[4], const char* texture) {
  GXPushState();
  GXSetState(GXStateDepthWrite, 0);
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateAddressU, 3);
  GXSetState(GXStateAddressV, 3);
  FogOff();
  GXPushTextureByName(texture, 67, 3);
  GXDrawVertexBuffer(0x1000, quad, 4, kQuadIndices, 6, 1);
  GXPopTexture();
  RestoreSceneFog();
  GXPopState();
}

// The corners run round the quad from (x - h, y - h), and the side is 2h: h = 27 gives a sprite 54
// pixels wide.
void SkySpriteQuad(GXVertex v[4], float x, float y, float h, float depth, float rhw, uint32_t colour) {
  v[0] = GXVertex{x - h, y - h, depth, rhw, colour, 0, 0, 0};
  v[1] = GXVertex{x + h, y - h, depth, rhw, colour, 0, 1, 0};
  v[2] = GXVertex{x + h, y + h, depth, rhw, colour, 0, 1, 1};
  v[3] = GXVertex{x - h, y + h, depth, rhw, colour, 0, 0, 1};
}

int BuildSkyGradient(const float c[3], const float f[3], float far, GXVertex out[6]) {
  // The vertical plane that holds the view direction: through C, C + F f
  // and the point straight below C.
  const float along[3] = {far * f[0], far * f[1], far * f[2]};
  // Reaches down to y = -1000 rather than 0, so the vector keeps its length for an eye at ground
  // height.
  const float down[3] = {0, -1000.0f - c[1], 0};
  float n[3];
  Cross(along, down, n);
  const float up[3] = {0, 1, 0};
  const float back[3] = {-f[0], -f[1], -f[2]};
  float uxb[3], bxn[3], nxu[3];
  Cross(up, back, uxb);
  Cross(back, n, bxn);
  Cross(n, up, nxu);
  // The three planes are the vertical one, the ground y = 0 and the far plane. Their normals n, up
  // and back meet in one point only if this determinant is not zero. A view straight up or down
  // makes n vanish, and no wall is built.
  const float det = Dot(n, uxb);
  if (std::fabs(det) < 1e-20f) return 0;
  const float farPoint[3] = {c[0] + along[0], c[1] + along[1], c[2] + along[2]};
  const float d1 = Dot(n, c), d2 = 0, d3 = Dot(back, farPoint);
  float x[3];
  // Cramer's rule for the common point of the three planes. With the eye at (0, 100, 0), a level
  // view along +z and a far distance of 10000, it is (0, 0, 10000). A pitched view moves the point
  // further out, where the far plane cuts the ground.
  for (int k = 0; k < 3; ++k) x[k] = (d1 * uxb[k] + d2 * bxn[k] + d3 * nxu[k]) / det;
  // Horizontal and at right angles to the view, so the wall runs 100000 to either side; in the
  // example above from x = 100000 to x = -100000.
  const float h[3] = {f[2], 0, -f[0]};
  const float a[3] = {x[0] + 100000.0f * h[0], 0, x[2] + 100000.0f * h[2]};
  const float b[3] = {x[0] - 100000.0f * h[0], 0, x[2] - 100000.0f * h[2]};
  float mid[3];
  // At 2000 only a tenth of the way to the sky colour is done; the rest follows between 2000 and
  // 6000.
  for (int k = 0; k < 3; ++k) mid[k] = 0.1f * SkyColour[k] + 0.9f * HorizonGlowColour[k];
  const uint32_t low = Opaque(HorizonGlowColour), middle = Opaque(mid), top = Opaque(SkyColour);
  out[0] = GXVertex{a[0], 0, a[2], 1, low, 0, 0, 1};
  out[1] = GXVertex{b[0], 0, b[2], 1, low, 0, 1, 1};
  out[2] = GXVertex{a[0], 2000, a[2], 1, middle, 0, 0, 0.9f};
  out[3] = GXVertex{b[0], 2000, b[2], 1, middle, 0, 1, 0.9f};
  out[4] = GXVertex{a[0], 6000, a[2], 1, top, 0, 0, 0};
  out[5] = GXVertex{b[0], 6000, b[2], 1, top, 0, 1, 0};
  return 1;
}

void DrawSkyGradient() {
  GXC* gx = GXCurrent;
  if (!gx) return;
  const GXMatrixStack& view = gx->matrixStacks[GXStackView];
  const auto& m = view.matrices[view.depth];
  // The third column of the view rotation is the view direction in world axes.
  const float f[3] = {float(m[0][2]), float(m[1][2]), float(m[2][2])};
  // The eye of the view being drawn (the target window's camera in its
  // pass): the view matrix's translation turned back by its rotation.
  float eye[3];
  for (int j = 0; j < 3; ++j) eye[j] = -float(m[3][0] * m[j][0] + m[3][1] * m[j][1] + m[3][2] * m[j][2]);
  GXVertex v[6];
  // Leaves before any push, so a view straight up or down needs nothing undone.
  if (!BuildSkyGradient(eye, f, gx->farZ, v)) return;
  GXPushState();
  GXSetState(GXStateBlendMode, 0);
  GXSetState(GXStateAddressU, 3);
  GXSetState(GXStateAddressV, 3);
  // The wall must not fill the depth buffer, or it could hide things drawn later.
  GXSetState(GXStateDepthWrite, 0);
  GXSetState(GXStateDither, 1);
  GXSetState(GXStateTwoSided, 1);
  GXPushNullTexture();
  GXSetClipControl(0, int32_t(0xffffffdf));
  FogOff();
  GXDrawLitMesh(v, 6, SkyGradientIndices, 12, nullptr, 1);
  RestoreSceneFog();
  GXSetClipControl(0, 255);
  GXPopTexture();
  GXPopState();
}

void DrawSun() {
  GXC* gx = GXCurrent;
  if (!gx || IsDrawingTargetWindow() || !SunUp) return;
  ApplySunGlow(FrameCamera.heading);
  if (!ProjectSkyBody(FrameCamera.position[1], SunVector)) return;
  const float s1 = SunSize1(ViewportWidth()), s2 = SunSize2(ViewportWidth());
  const float depth = SunAtFarPlane == 1 ? 1.0f : 0.0f;
  // Goes with the depth: the reciprocal of the distance of whichever plane the sprite sits on.
  const float rhw = 1.0f / (SunAtFarPlane == 1 ? gx->farZ : gx->nearZ);
  if (Blending()) {
    GXPushState();
    GXSetState(GXStateAddressU, 3);
    GXSetState(GXStateAddressV, 3);
    GXSetState(GXStateBlendMode, 2);
    FogOff();
    const float alpha = SunFade;
    // SunFade shrinks the layers as well as thinning them. At a width of 640 s1 is 54, so a fade
    // of 0.5 gives this layer a half size of 54 and an alpha of 128, and at 0 nothing is left.
    DrawQuad("sun", 67, 2 * s1 * SunFade, depth, rhw, PackARGB(SunColour[0], SunColour[1], SunColour[2], alpha));
    DrawQuad("sunring", 67, s2 * SunFade, depth, rhw,
             PackARGB(SunRingColour[0], SunRingColour[1], SunRingColour[2], alpha));
    DrawQuad("sun2", 67, s1 * SunFade, depth, rhw,
             PackARGB(SunGlowColour[0], SunGlowColour[1], SunGlowColour[2], alpha));
    RestoreSceneFog();
    GXPopState();
  } else {
    GXPushState();
    GXSetState(GXStateBlendMode, 1);
    FogOff();
    // Without blending the sun is drawn before the objects, so it stays at the far plane with a
    // fixed size, whatever SunAtFarPlane and SunFade say.
    DrawQuad("SUN1bit", 37, s1 / 2, 1.0f, 1.0f / gx->farZ, 0xFFFFFFFFu);
    RestoreSceneFog();
    GXPopState();
  }
}

void DrawMoon() {
  GXC* gx = GXCurrent;
  if (!gx || !MoonUp) return;
  if (!ProjectSkyBody(FrameCamera.position[1], MoonVector)) return;
  const float m = MoonSize(ViewportWidth());
  const float rhw = 1.0f / gx->farZ;
  if (Blending()) {
    struct Pass {
      const char* texture;
      uint8_t r, g, b;
      float alpha, half;
    };
    // A wide faint halo, then the disc and a second layer of the same size. Only the alphas follow
    // SunFade, the sizes do not. At a width of 640 m is about 11.6, so the halo's half size is
    // about 93 and the disc's about 26.
    const Pass passes[3] = {{"sun", 153, 153, 255, 0.2f * SunFade, 8 * m},
                            {"moon", 229, 229, 178, SunFade, 2.2f * m},
                            {"moonf", 51, 51, 51, SunFade, 2.2f * m}};
    for (const Pass& p : passes) {
      const uint32_t colour = uint32_t(Channel(p.alpha)) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
      GXVertex v[4];
      SkySpriteQuad(v, SkyScreenPoint[0], SkyScreenPoint[1], p.half, 1.0f, rhw, colour);
      DrawSkySprite(v, p.texture);
    }
  } else {
    GXPushState();
    GXSetState(GXStateBlendMode, 1);
    DrawQuad("moon1bit", 37, 1.5f * m, 1.0f, rhw, 0xFFE5E5B2u);
    GXPopState();
    RestoreSceneFog();
  }
}

uint32_t StarColour(const StarRecord& s) {
  return PackARGB(std::fmin(s.red, 1.0f), std::fmin(s.green, 1.0f), std::fmin(s.blue, 1.0f), 1.0f);
}

// Makes MaxStars tries and keeps those high enough, so StarCount is usually smaller. Positions are
// scaled by the far distance at build time and are not rescaled later.
void BuildStarField() {
  StarCount = 0;
  GXC* gx = GXCurrent;
  if (!gx) return;
  float roll, pitch, yaw;
  ViewAngles(&roll, &pitch, &yaw);
  const float far = gx->farZ;
  for (int t = 0; t < MaxStars; ++t) {
    const float r1 = float(std::rand() % 32768), r2 = float(std::rand() % 32768);
    const float a = r1 * kPi / 32767.0f - 80.0f, b = r2 * 2 * kPi / 32767.0f - 180.0f;
    GXSelectMatrixStack(GXStackView);
    GXPushIdentity();
    // The camera is only a means to turn two angles into a direction: its forward column is read
    // back and the matrix popped at once.
    GXSetCamera(0, 0, 0, roll, a, b);
    const auto& m = gx->matrixStacks[GXStackView].matrices[gx->matrixStacks[GXStackView].depth];
    const float d[3] = {float(m[0][2]), float(m[1][2]), float(m[2][2])};
    GXPopMatrix();
    GXSelectMatrixStack(GXStackModel);
    const float y = d[1] * far;
    // Drops stars at or below a height of 2000 on the far sphere.
    if (!(y > 2000.0f)) continue;
    StarRecord& s = Stars[StarCount++];
    s.x = d[0] * far, s.y = y, s.z = d[2] * far, s.w = 1.0f;
    const float k = float(std::rand() % 32768) / 32767.0f + 0.5f;
    s.red = s.green = s.blue = k;
    s.colour = StarColour(s);
  }
  // Set even if no star was kept, so the build is not repeated; without a device it stays 0 and
  // the next DrawStars tries again.
  StarsBuilt = 1;
}

void TwinkleStars(int n, const float* e) {
  if (n > StarCount) n = StarCount;
  for (int i = 0; i < n; ++i) {
    StarRecord& s = Stars[i];
    s.red *= e[i], s.green *= e[i], s.blue *= e[i];
    // Keeps the factors at 0.5 or more: 0.6 dimmed by 0.5 gives 0.3, lifted to 0.8. Red decides
    // for all three, which start out equal.
    if (s.red < 0.5f) s.red += 0.5f, s.green += 0.5f, s.blue += 0.5f;
    s.colour = StarColour(s);
  }
}

void DrawStars() {
  GXC* gx = GXCurrent;
  if (!gx || !StarsOn) return;
  if (!StarsBuilt) BuildStarField();
  StarTwinkleTimer += FrameStep;
  if (StarTwinkleTimer >= 1.0f) {
    // The excess is dropped, so a long frame still gives a single twinkle.
    StarTwinkleTimer = 0;
    // Between 0 and StarCount: with 200 stars a draw of 16384 gives 100. As the first n stars are
    // taken, those early in the table twinkle more often.
    const int n = int(float(std::rand() % 32768) * float(StarCount) / 32767.0f);
    static float factors[MaxStars];
    for (int i = 0; i < n && i < MaxStars; ++i) factors[i] = float(std::rand() % 32768) / 32767.0f;
    TwinkleStars(n, factors);
  }
  if (StarCount == 0) return;
  // At height 0, because the star positions were built around the origin.
  BeginSkyCamera(0);
  GXPushNullTexture();
  GXSetClipControl(0, int32_t(0xffffffdf));
  GXSetState(GXStateSubPixel, 1);
  FogOff();
  static GXVertex v[MaxStars];
  static int16_t idx[MaxStars];
  for (int i = 0; i < StarCount; ++i) {
    v[i] = GXVertex{Stars[i].x, Stars[i].y, Stars[i].z, 1.0f, Stars[i].colour, 0, 0, 0};
    idx[i] = int16_t(i);
  }
  GXDrawPoints(v, StarCount, idx, StarCount, 1);
  RestoreSceneFog();
  GXSetClipControl(0, 255);
  EndSkyCamera();
  GXPopTexture();
}

// The backdrop goes first, since it writes no depth and everything after it is painted over it.
void DrawSkyObjects() {
  DrawSkyGradient();
  if (!Blending()) DrawSun();
  DrawMoon();
  DrawStars();
}

void DrawLateSky() {
  // The blended sun after the objects: at the far plane behind them, or in
  // front of an aircraft that only grazes it (SunAtFarPlane 0).
  if (Blending()) DrawSun();
  // Comes last, so the SunFade it measures takes effect with the next moon and sun drawn.
  DrawLensFlare();
}
