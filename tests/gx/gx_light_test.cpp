// Vertex lighting: light slots, the light types' sums, packing through the
// gamma tables, and the bounded material and light stacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/gx/gx_null_context.h"

namespace {

struct LightTest : ::testing::Test {
  NullContext gx;
  void SetUp() override {
    ASSERT_TRUE(gx.started);
    GXBeginScene(0, 0, 639, 479);
    GXSetGamma(1, 1, 1, 1);
  }
  void TearDown() override { GXEndScene(); }
};

GXLight Light(int type, float intensity) {
  GXLight l{};
  l.type = type;
  l.intensity = intensity;
  return l;
}

void SetRGB(float* c, float r, float g, float b) {
  c[0] = r;
  c[1] = g;
  c[2] = b;
}

// A vertex at x with normal n.
K7DVertex Vertex(float x, float y, float z, float nx, float ny, float nz) {
  K7DVertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = 1.0f;
  v.nx = nx;
  v.ny = ny;
  v.nz = nz;
  return v;
}

// Switches slot 0 to an ambient light of the given grey.
void AmbientSlot0(float grey) {
  GXLight l = Light(GXLightTypeAmbient, 1.0f);
  SetRGB(l.ambient, grey, grey, grey);
  GXSetLight(0, &l);
}

GXLightSum LightOne(const K7DVertex& v) {
  const int16_t index = 0;
  int32_t header = 0;
  EXPECT_EQ(GXLightVertices(&header, &index, 1, &v), 1);
  EXPECT_TRUE(header & GXBatchLit);
  return GXLightSums()[0];
}

TEST_F(LightTest, SetLightEnablesSlotsAndCountsThemInUse) {
  GXLight off = Light(GXLightTypeAmbient, 0.0f);
  GXLight on = Light(GXLightTypePoint, 0.5f);
  SetRGB(on.diffuse, 1.0f, 0.5f, 0.25f);
  on.diffuseAlpha = 0.8f;
  on.position[3] = 7.0f;

  EXPECT_EQ(GXSetLight(0, &off), 1);
  EXPECT_EQ(gx->lights[0].enabled, 1);  // slot 0 stays on at intensity 0

  EXPECT_EQ(GXSetLight(5, &on), 6);
  EXPECT_EQ(gx->lights[5].enabled, 1);
  EXPECT_FLOAT_EQ(gx->lights[5].light.diffuse[0], 0.5f);  // colours scaled by the intensity
  EXPECT_FLOAT_EQ(gx->lights[5].light.diffuse[2], 0.125f);
  EXPECT_FLOAT_EQ(gx->lights[5].light.diffuseAlpha, 0.8f);  // alphas are not
  EXPECT_FLOAT_EQ(gx->lights[5].light.position[3], 1.0f);   // a point light's w is 1

  EXPECT_EQ(GXSetLight(2, &on), 6);
  EXPECT_EQ(GXSetLight(5, &off), 3);
  EXPECT_EQ(gx->lights[5].enabled, 0);
  EXPECT_EQ(GXSetLight(2, &off), 1);

  GXLight sun = Light(GXLightTypeDirectional, 1.0f);
  sun.direction[3] = 3.0f;
  GXSetLight(1, &sun);
  EXPECT_FLOAT_EQ(gx->lights[1].light.direction[3], 0.0f);
  EXPECT_EQ(gx->lightsInUse, 2);

  EXPECT_EQ(GXSetLight(32, &on), 0);
  EXPECT_EQ(GXSetLight(-1, &on), 0);
  EXPECT_FALSE(CapturedReports().empty());
}

TEST_F(LightTest, DefaultLightGivesEmissivePlusAmbientAndNoSpecular) {
  gx->materialTop->emissive[0] = 0.25f;
  gx->materialTop->ambient[1] = 0.5f;
  gx->materialTop->diffuse[3] = 0.75f;
  GXLightSum s = LightOne(Vertex(1, 2, 3, 0, 0, 1));
  EXPECT_FLOAT_EQ(s.diffuse[0], 1.25f);
  EXPECT_FLOAT_EQ(s.diffuse[1], 0.5f);
  EXPECT_FLOAT_EQ(s.diffuse[2], 1.0f);
  EXPECT_FLOAT_EQ(s.diffuse[3], 0.75f);  // alpha from the material's diffuse alpha
  for (float f : s.specular) EXPECT_EQ(f, 0.0f);
}

TEST_F(LightTest, DirectionalLightByFacing) {
  AmbientSlot0(0.0f);
  GXLight sun = Light(GXLightTypeDirectional, 1.0f);
  SetRGB(sun.ambient, 0.125f, 0.125f, 0.125f);
  SetRGB(sun.diffuse, 0.5f, 0.25f, 0.0f);
  SetRGB(sun.specular, 1.0f, 1.0f, 1.0f);
  sun.direction[1] = -1.0f;  // travelling down
  GXSetLight(1, &sun);

  // Facing up into the light: the eye sits straight above, so the half
  // vector lies along the normal and the specular term is close to full.
  GXLightSum up = LightOne(Vertex(0, -5, 0, 0, 1, 0));
  EXPECT_NEAR(up.diffuse[0], 0.625f, 1e-3f);
  EXPECT_NEAR(up.diffuse[1], 0.375f, 1e-3f);
  EXPECT_NEAR(up.diffuse[2], 0.125f, 1e-3f);
  EXPECT_GT(up.specular[0], 0.5f);
  EXPECT_LE(up.specular[0], 1.05f);

  // Facing away: the ambient product alone, no specular.
  GXLightSum down = LightOne(Vertex(0, -5, 0, 0, -1, 0));
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(down.diffuse[k], 0.125f);
  for (float f : down.specular) EXPECT_EQ(f, 0.0f);

  // No diffuse and no specular colour: only the ambient product, whatever the facing.
  SetRGB(sun.diffuse, 0, 0, 0);
  SetRGB(sun.specular, 0, 0, 0);
  GXSetLight(1, &sun);
  GXLightSum dark = LightOne(Vertex(0, -5, 0, 0, 1, 0));
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(dark.diffuse[k], 0.125f);
  EXPECT_EQ(dark.specular[0], 0.0f);
}

TEST_F(LightTest, PointAttenuationIsLimitedToOneAndAlphaPointIsNot) {
  AmbientSlot0(0.0f);
  GXLight point = Light(GXLightTypePoint, 1.0f);
  SetRGB(point.ambient, 0.25f, 0.25f, 0.25f);
  point.attenuation[0] = 0.5f;  // 1/g = 2
  point.position[0] = 10.0f;
  GXSetLight(1, &point);
  GXLightSum p = LightOne(Vertex(0, 0, 0, 0, 1, 0));
  EXPECT_FLOAT_EQ(p.diffuse[0], 0.25f);  // att 1, not 2

  GXLight alpha = Light(GXLightTypeAlphaPoint, 1.0f);
  alpha.ambientAlpha = 0.25f;
  alpha.attenuation[0] = 0.5f;
  alpha.position[0] = 10.0f;
  GXSetLight(1, &alpha);
  GXLightSum a = LightOne(Vertex(0, 0, 0, 0, 1, 0));
  EXPECT_FLOAT_EQ(a.diffuse[3], 0.5f);  // att 2 times the ambient alpha product, replacing 1
  EXPECT_FLOAT_EQ(a.diffuse[0], 0.0f);  // colour untouched

  // The reciprocal approximation behind both.
  EXPECT_FLOAT_EQ(GXFastReciprocal(0.5f), 2.0f);
  EXPECT_NEAR(GXFastReciprocal(3.0f), 1.0f / 3.0f, 0.01f);
}

TEST_F(LightTest, PointLightFallsOffWithDistance) {
  AmbientSlot0(0.0f);
  GXLight point = Light(GXLightTypePoint, 1.0f);
  SetRGB(point.diffuse, 1, 1, 1);
  point.attenuation[0] = 1.0f;
  point.attenuation[1] = 1.0f;  // g = 1 + d
  GXSetLight(1, &point);
  // Light at the origin, vertices above it facing down towards it.
  GXLightSum near = LightOne(Vertex(0, 1, 0, 0, -1, 0));
  GXLightSum far = LightOne(Vertex(0, 3, 0, 0, -1, 0));
  EXPECT_NEAR(near.diffuse[0], 0.5f, 0.01f);
  EXPECT_NEAR(far.diffuse[0], 0.25f, 0.01f);
}

// Lights stay where they are while the model moves: a point light's distance
// and a directional light's facing follow the model matrix.
TEST_F(LightTest, LightsFollowTheModelMatrix) {
  AmbientSlot0(0.0f);
  GXSelectMatrixStack(GXStackModel);
  GXLight point = Light(GXLightTypePoint, 1.0f);
  SetRGB(point.diffuse, 1, 1, 1);
  point.attenuation[0] = 1.0f;
  point.attenuation[1] = 1.0f;  // g = 1 + d
  GXSetLight(1, &point);
  const K7DVertex below = Vertex(0, 1, 0, 0, -1, 0);  // facing the light at the origin
  EXPECT_NEAR(LightOne(below).diffuse[0], 0.5f, 0.01f);
  GXPushMatrix();
  GXTranslate(0, 2, 0);  // now 3 from the light
  EXPECT_NEAR(LightOne(below).diffuse[0], 0.25f, 0.01f);
  GXPopMatrix();

  GXLight sun = Light(GXLightTypeDirectional, 1.0f);
  SetRGB(sun.ambient, 0.125f, 0.125f, 0.125f);
  SetRGB(sun.diffuse, 0.5f, 0.5f, 0.5f);
  sun.direction[1] = -1.0f;  // travelling down
  GXSetLight(1, &sun);
  const K7DVertex facingDown = Vertex(0, 0, 5, 0, -1, 0);
  EXPECT_NEAR(LightOne(facingDown).diffuse[0], 0.125f, 1e-3f);  // turned away
  GXPushMatrix();
  GXRotateZ(3.14159265f);  // the model turned over: its normal points up
  EXPECT_NEAR(LightOne(facingDown).diffuse[0], 0.625f, 1e-3f);
  GXPopMatrix();
  EXPECT_NEAR(LightOne(facingDown).diffuse[0], 0.125f, 1e-3f);
}

TEST_F(LightTest, FastPowerFollowsTheExponent) {
  EXPECT_FLOAT_EQ(GXFastPower(1.0f, 5.0f), 1.0f);
  EXPECT_FLOAT_EQ(GXFastPower(0.5f, 2.0f), 0.25f);  // exact on powers of two
  // Between powers of two it is coarse: 0.8^5 = 0.328 comes out as 0.25.
  EXPECT_NEAR(GXFastPower(0.8f, 5.0f), 0.25f, 1e-6f);
  EXPECT_LT(GXFastPower(0.9f, 5.0f), GXFastPower(0.95f, 5.0f));
}

// The power's bit pattern is rounded to the nearest whole number, as the
// library rounds it except that halves go up; and the rounding's own ends (NaN and below 0 to 0, past 2^32 - 1 to
// 2^32 - 1, halves up).
TEST_F(LightTest, FastPowerRoundsItsBitPatternToTheNearest) {
  for (float p : {0.6f, 2.3f, 7.7f, 37.1f})
    for (int i = 1; i <= 1000; ++i) {
      const float c = float(i) / 1000.0f;
      uint32_t bits;
      std::memcpy(&bits, &c, sizeof bits);
      const double x = (1.0 - double(p)) * 1065353216.0 + double(p) * double(bits);
      // Exact halves happen (0.375 to the 0.6f): they go up.
      double n = x - std::floor(x) == 0.5 ? std::floor(x) + 1.0 : std::nearbyint(x);
      n = n < 0.0 ? 0.0 : n;
      float expected;
      const uint32_t e = uint32_t(n);
      std::memcpy(&expected, &e, sizeof expected);
      ASSERT_EQ(GXFastPower(c, p), expected) << c << " to the " << p;
    }
  const struct {
    double bits;
    uint32_t rounded;
  } ends[] = {{std::numeric_limits<double>::quiet_NaN(), 0u}, {-7.0, 0u}, {-0.4, 0u}, {0.4, 0u},
              {2.5, 3u}, {1065353216.6, 1065353217u}, {4294967294.6, 4294967295u}, {1e12, 4294967295u}};
  for (const auto& k : ends) EXPECT_EQ(GXRoundedBits(k.bits), k.rounded) << k.bits;
}

TEST_F(LightTest, PackingSaturatesAndGoesThroughTheGammaTables) {
  GXSetGamma(1.7f, 1.7f, 1.7f, 1.0f);
  GXVertex v[3] = {};
  GXLightSum* s = GXLightSums();
  const GXLightSum sums[2] = {{{2.0f, 0.5f, -1.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.0f}},
                              {{0.0f, 1.0f, 0.25f, 0.5f}, {1.0f, 0.0f, 0.5f, 1.0f}}};
  s[0] = sums[0];
  s[1] = sums[1];
  const int16_t where[2] = {2, 0};
  int32_t header = 0;
  GXPackVertexColours(&header, v, where, 2);
  EXPECT_EQ(header & GXBatchPacked, GXBatchPacked);
  const uint8_t* r = gx->gammaRed;
  const uint8_t* g = gx->gammaGreen;
  const uint8_t* b = gx->gammaBlue;
  EXPECT_EQ(v[2].colour, 0xFFu << 24 | uint32_t(r[255]) << 16 | uint32_t(g[128]) << 8 | b[0]);
  EXPECT_EQ(v[2].specular, uint32_t(r[0]) << 16 | uint32_t(g[0]) << 8 | b[0]);
  EXPECT_EQ(v[0].colour, 128u << 24 | uint32_t(r[0]) << 16 | uint32_t(g[255]) << 8 | b[64]);
  EXPECT_EQ(v[0].specular, 255u << 24 | uint32_t(r[255]) << 16 | uint32_t(g[0]) << 8 | b[128]);
  EXPECT_EQ(v[1].colour, 0u);  // not listed
  EXPECT_NE(g[128], 128);      // the curve is really applied

  GXLightSum back;
  GXUnpackVertexColours(&back, &v[0]);
  EXPECT_FLOAT_EQ(back.diffuse[3], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(back.specular[0], r[255] / 255.0f);
}

// Each channel is value x 255 rounded to the nearest, halves up, within
// 0..255; NaN and the infinities land at the ends (NaN at 0).
TEST_F(LightTest, PackingRoundsEachChannelAndSendsNaNToZero) {
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    uint32_t channel;
  } cases[] = {{nan, 0},           {-inf, 0},           {inf, 255},          {-0.5f, 0},
               {0.0f, 0},          {0.4f / 255, 0},     {0.6f / 255, 1},     {1.5f / 255, 2},
               {127.49f / 255, 127}, {127.51f / 255, 128}, {254.5f / 255, 255}, {1.0f, 255}, {1.01f, 255}};
  for (const auto& k : cases) {
    GXLightSum* s = GXLightSums();
    s[0] = {{k.value, k.value, k.value, k.value}, {0, 0, 0, 0}};
    GXVertex v[1] = {};
    const int16_t where[1] = {0};
    int32_t header = 0;
    GXPackVertexColours(&header, v, where, 1);
    EXPECT_EQ(v[0].colour, k.channel * 0x01010101u) << k.value;
  }
}

TEST_F(LightTest, LightMeshWritesPackedColoursAtTheModelIndices) {
  K7DVertex model[3] = {Vertex(1, 2, 3, 0, 1, 0), Vertex(4, 5, 6, 0, 1, 0), Vertex(7, 8, 9, 0, 1, 0)};
  model[2].u = 0.25f;
  model[2].v = 0.75f;
  GXVertex out[3] = {};
  const int16_t idx[3] = {2, 0, 2};
  GXLightMesh(out, model, 3, idx, 3);
  EXPECT_EQ(out[2].colour, 0xFFFFFFFFu);  // default light, default material
  EXPECT_EQ(out[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(out[1].colour, 0u);
  EXPECT_EQ(out[2].x, 7.0f);
  EXPECT_EQ(out[2].w, 1.0f);
  EXPECT_EQ(out[2].u, 0.25f);
  EXPECT_EQ(out[2].v, 0.75f);
  for (int slot : GXNullSlotsCalled()) EXPECT_NE(slot, GXNullDrawTriangles);
}

TEST_F(LightTest, TooManyVerticesAreRefused) {
  static K7DVertex model[GXBatchMaxVertices + 1];
  static int16_t idx[GXBatchMaxVertices + 1];
  for (int i = 0; i <= GXBatchMaxVertices; ++i) idx[i] = int16_t(i);
  int32_t header = 0;
  EXPECT_EQ(GXLightVertices(&header, idx, GXBatchMaxVertices + 1, model), 0);
  EXPECT_EQ(header, 0);
  EXPECT_FALSE(CapturedReports().empty());
  EXPECT_EQ(GXLightVertices(&header, idx, GXBatchMaxVertices, model), 1);
}

TEST_F(LightTest, MaterialAndLightStacksAreBounded) {
  GXMaterial red{{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 2.0f};
  for (int i = 1; i < GXMaterialStackSize; ++i) ASSERT_EQ(GXPushMaterial(&red), 1);
  EXPECT_EQ(gx->materialTop, &gx->materialStack[GXMaterialStackSize - 1]);
  CapturedReports().clear();
  EXPECT_EQ(GXPushMaterial(&red), 0);
  ASSERT_EQ(CapturedReports().size(), 1u);
  EXPECT_EQ(CapturedReports()[0].rfind("GX: ", 0), 0u);
  for (int i = 1; i < GXMaterialStackSize; ++i) ASSERT_EQ(GXPopMaterial(), 1);
  EXPECT_EQ(GXPopMaterial(), 0);
  EXPECT_EQ(gx->materialTop, &gx->materialStack[0]);

  // A top moved past the end by hand is reported and pulled back for lighting.
  gx->materialTop = gx->materialStack + GXMaterialStackSize + 3;
  CapturedReports().clear();
  LightOne(Vertex(0, 0, 0, 0, 1, 0));
  EXPECT_EQ(gx->materialTop, &gx->materialStack[GXMaterialStackSize - 1]);
  EXPECT_EQ(CapturedReports().size(), 1u);

  GXLight lamp = Light(GXLightTypeAmbient, 1.0f);
  SetRGB(lamp.ambient, 0.5f, 0.5f, 0.5f);
  GXSetLight(3, &lamp);
  for (int i = 0; i < GXLightStackSize; ++i) ASSERT_EQ(GXPushLight(3), 1);
  EXPECT_EQ(GXPushLight(3), 0);
  GXLight off = Light(GXLightTypeAmbient, 0.0f);
  GXSetLight(3, &off);
  EXPECT_EQ(gx->lightsInUse, 1);
  EXPECT_EQ(GXPopLight(3), 1);
  EXPECT_EQ(gx->lights[3].enabled, 1);
  EXPECT_EQ(gx->lightsInUse, 4);
  for (int i = 1; i < GXLightStackSize; ++i) ASSERT_EQ(GXPopLight(3), 1);
  EXPECT_EQ(GXPopLight(3), 0);
}

}  // namespace
