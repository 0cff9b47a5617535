// The drawers on the recording back end: the vertex stream of a lit, fogged,
// clipped mesh, the deferred list's order, draw modes, vertex fog, the 2D
// helpers and input beyond one batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gx/GXClip.h"
#include "gx/GXSphere.h"
#include "tests/gx/gx_null_context.h"

namespace {

struct DrawTest : ::testing::Test {
  NullContext gx;
  void SetUp() override {
    ASSERT_TRUE(gx.started);
    GXBeginScene(0, 0, 639, 479);
    GXSetGamma(1, 1, 1, 1);
    GXNullState().calls.clear();
  }
  int Ring(int n) { return GXStatRingGet(&gx->statRings[n], gx->statsClock); }
};

std::vector<GXNullCall> Calls(int slot) {
  std::vector<GXNullCall> out;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

GXVertex V(float x, float y, float z, float w = 1.0f, uint32_t colour = 0xFFFFFFFFu, uint32_t specular = 0) {
  return GXVertex{x, y, z, w, colour, specular, 0, 0};
}

K7DVertex M(float x, float y, float z) {
  K7DVertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = 1.0f;
  return v;
}

// The fog factor by its definition: the float whose bits are
// f * bits(e) + (1 - f) * bits(1), with f = -(density * w).
float FogOracle(float density, float w) {
  double f = -(double(density) * double(w));
  uint32_t bits = uint32_t(std::llround(f * 1076754560.0 + (1.0 - f) * 1065353216.0));
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

// A texture record of that size, for the image drawers (no pixels).
GXTexture ProbeTexture(int width, int height) {
  GXTexture tex{};
  std::strcpy(tex.name, "probe");
  tex.width = width;
  tex.height = height;
  return tex;
}

// Slot 0 an ambient grey of 0.25 and no other light.
void AmbientOnly() {
  GXResetLights();
  GXLight amb{};
  amb.type = GXLightTypeAmbient;
  amb.ambient[0] = amb.ambient[1] = amb.ambient[2] = 0.25f;
  amb.intensity = 1.0f;
  GXSetLight(0, &amb);
}

// A projection with w = z + 2, so that z = 0 is the near plane and the far
// plane is never reached: x' = x + z/2 + 1, y' = y + z/2 + 1.
void LoadTestProjection() {
  const GXMatrix p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.5, 0.5, 1, 1}, {1, 1, 0, 2}};
  GXSelectMatrixStack(GXStackProjection);
  GXPushLoadMatrix(p);
  GXSelectMatrixStack(GXStackModel);
}

TEST_F(DrawTest, LitFoggedCubeIsSplitAtTheNearPlane) {
  LoadTestProjection();
  // Light: grey ambient 0.25 and a white-ish sun straight down.
  AmbientOnly();
  GXLight sun{};
  sun.type = GXLightTypeDirectional;
  sun.diffuse[0] = 0.5f;
  sun.diffuse[1] = 0.25f;
  sun.direction[1] = -1.0f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);
  gx->fogMode = 2;
  gx->fogDensity = 0.25f;
  gx->fogFactorInAlpha = 1;

  // The eye (origin) is above the cube; only its top face (y = -0.5, z from
  // -1 to 1) faces it, and the near plane z = 0 cuts that face in half.
  const K7DVertex cube[8] = {M(-0.5f, -0.5f, -1), M(0.5f, -0.5f, -1), M(0.5f, -0.5f, 1), M(-0.5f, -0.5f, 1),
                             M(-0.5f, -1.5f, -1), M(0.5f, -1.5f, -1), M(0.5f, -1.5f, 1), M(-0.5f, -1.5f, 1)};
  K7DVertex model[8];
  std::memcpy(model, cube, sizeof cube);
  for (K7DVertex& v : model) v.ny = 1.0f;  // smooth normals are not the point here: all up
  const int16_t idx[36] = {0, 2, 1, 0, 3, 2,  4, 5, 6, 4, 6, 7,  0, 1, 5, 0, 5, 4,
                           3, 6, 2, 3, 7, 6,  1, 2, 6, 1, 6, 5,  0, 4, 7, 0, 7, 3};
  GXDrawMesh(model, 8, idx, 36, nullptr, 1);

  EXPECT_EQ(Ring(3), 10);  // five faces culled
  EXPECT_EQ(Ring(5), 2);   // both top triangles cross the near plane
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  const GXNullCall& d = draws[0];
  ASSERT_EQ(d.indices.size(), 9u);  // a triangle and a quadrilateral

  struct Expected {
    float x, y, z, w;
  };
  // The near edge (z = 0, w = 2): x' / w at x = -0.5, 0, 0.5 is 0.25, 0.5,
  // 0.75 and y' / w is 0.25; the far edge (z = 1, w = 3) keeps its corners.
  const Expected want[] = {{159.75f, 359.25f, 0, 0.5f}, {319.5f, 359.25f, 0, 0.5f}, {479.25f, 359.25f, 0, 0.5f},
                           {213.0f, 479.0f - 479.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f},
                           {426.0f, 479.0f - 479.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}};
  int seen[5] = {};
  for (int16_t i : d.indices) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, int(d.vertices.size()));
    const GXVertex& v = d.vertices[i];
    int match = -1;
    for (int k = 0; k < 5; ++k)
      if (std::fabs(v.x - want[k].x) < 1e-3f && std::fabs(v.y - want[k].y) < 1e-3f) match = k;
    ASSERT_GE(match, 0) << "unexpected vertex " << v.x << ", " << v.y;
    ++seen[match];
    EXPECT_NEAR(v.z, want[match].z, 1e-6f);
    EXPECT_NEAR(v.w, want[match].w, 1e-6f);
    // Ambient 0.25 plus the sun's (0.5, 0.25, 0): 0.75, 0.5, 0.25 of 255.
    EXPECT_EQ(v.colour, 0xFFBF8040u);
    // No specular colour; the fog factor of the clip-space w in the alpha.
    uint32_t fogAlpha = uint32_t(std::lround(FogOracle(0.25f, 1.0f / v.w) * 255.0f));
    EXPECT_EQ(v.specular, fogAlpha << 24);
  }
  // Every corner of the cut face is used; the cut through the diagonal twice.
  for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 0) << k;
  EXPECT_LT(FogOracle(0.25f, 3.0f), FogOracle(0.25f, 2.0f));  // farther is foggier
}

// The distinct screen positions of a draw call, each found once.
std::vector<std::pair<float, float>> Positions(const GXNullCall& d) {
  std::vector<std::pair<float, float>> out;
  for (int16_t i : d.indices) {
    const GXVertex& v = d.vertices[size_t(i)];
    bool seen = false;
    for (auto& p : out) seen = seen || (std::fabs(p.first - v.x) < 1e-3f && std::fabs(p.second - v.y) < 1e-3f);
    if (!seen) out.push_back({v.x, v.y});
  }
  return out;
}

bool Has(const std::vector<std::pair<float, float>>& ps, float x, float y) {
  for (auto& p : ps)
    if (std::fabs(p.first - x) < 0.05f && std::fabs(p.second - y) < 0.05f) return true;
  return false;
}

// A triangle whose corner lies left of the screen: the near plane passes it
// whole, and the screen-edge stage after projection cuts it at x = 0 into a
// quadrilateral. Without clipping the model drawer clamps the corner to the
// edge instead.
TEST_F(DrawTest, MeshCrossingTheScreenEdgeIsCutAfterProjection) {
  LoadTestProjection();
  GXSetState(GXStateTwoSided, 1);
  AmbientOnly();
  // Projected (x'/w, y'/w) with x' = x + z/2 + 1, y' = y + z/2 + 1, w = z + 2:
  // A (-0.5, 1/3), B (5/6, 1/3), C (0.5, 0.4).
  const K7DVertex tri[3] = {M(-3, -0.5f, 1), M(1, -0.5f, 1), M(0, -0.5f, 3)};
  const int16_t idx[3] = {0, 1, 2};
  auto sy = [](float y) { return 479.0f * (1.0f - y); };
  GXDrawMesh(tri, 3, idx, 3, nullptr, 1);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].indices.size(), 6u);  // two triangles
  auto ps = Positions(draws[0]);
  ASSERT_EQ(ps.size(), 4u);
  // The cuts of AB (t = 0.375) and AC (t = 0.5) at the left edge.
  EXPECT_TRUE(Has(ps, 0.0f, sy(1.0f / 3.0f)));
  EXPECT_TRUE(Has(ps, 0.0f, sy((1.0f / 3.0f + 0.4f) / 2.0f)));
  EXPECT_TRUE(Has(ps, 639.0f * 5.0f / 6.0f, sy(1.0f / 3.0f)));
  EXPECT_TRUE(Has(ps, 639.0f * 0.5f, sy(0.4f)));
  for (const GXVertex& v : draws[0].vertices) {
    EXPECT_GE(v.x, 0.0f);
    EXPECT_GT(v.w, 0.19f);  // 1/w between the corners' 1/3 and 1/5
    EXPECT_LT(v.w, 0.34f);
  }

  GXNullState().calls.clear();
  GXDrawMesh(tri, 3, idx, 3, nullptr, 0);
  draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  ps = Positions(draws[0]);
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_TRUE(Has(ps, 0.0f, sy(1.0f / 3.0f)));  // A clamped onto the edge
  EXPECT_TRUE(Has(ps, 639.0f * 5.0f / 6.0f, sy(1.0f / 3.0f)));
  EXPECT_TRUE(Has(ps, 639.0f * 0.5f, sy(0.4f)));
}

// Texture coordinates go through the texture matrix with the divide by its
// w, for model meshes, pre-coloured meshes and screen buffers alike; the
// identity leaves them as they are.
TEST_F(DrawTest, TextureCoordinatesGoThroughTheTextureMatrix) {
  LoadTestProjection();
  GXSetState(GXStateTwoSided, 1);
  AmbientOnly();
  struct Case {
    const char* name;
    GXMatrix t;
    float (*u)(float u, float v);
    float (*v)(float u, float v);
  };
  const Case cases[] = {
      {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
       [](float u, float) { return u; }, [](float, float v) { return v; }},
      // u' = 2u + 0.25, v' = v - u + 0.5
      {"affine", {{2, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25, 0.5, 0, 1}},
       [](float u, float) { return 2 * u + 0.25f; }, [](float u, float v) { return v - u + 0.5f; }},
      // w' = u + 2: both divided by it
      {"projective", {{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}},
       [](float u, float) { return u / (u + 2); }, [](float u, float v) { return v / (u + 2); }},
  };
  K7DVertex tri[3] = {M(-0.5f, -0.5f, 1), M(0.5f, -0.5f, 1), M(0, 0.25f, 1)};
  const float uv[3][2] = {{0, 0}, {1, 0.5f}, {0.25f, 1}};
  GXVertex lit[3], screen[3];
  for (int i = 0; i < 3; ++i) {
    tri[i].u = uv[i][0];
    tri[i].v = uv[i][1];
    lit[i] = V(tri[i].x, tri[i].y, tri[i].z);
    screen[i] = V(100.0f * float(i), 50.0f + 100.0f * float(i % 2), 0.5f);
    lit[i].u = screen[i].u = uv[i][0];
    lit[i].v = screen[i].v = uv[i][1];
  }
  const int16_t idx[3] = {0, 1, 2};
  for (const Case& c : cases) {
    GXSelectMatrixStack(GXStackTexture);
    GXPushLoadMatrix(c.t);
    GXSelectMatrixStack(GXStackModel);
    GXNullState().calls.clear();
    GXDrawMesh(tri, 3, idx, 3, nullptr, 1);
    GXDrawLitMesh(lit, 3, idx, 3, nullptr, 0);
    GXDrawVertexBuffer(GXBatchPackedWords, screen, 3, idx, 3, 0);
    auto draws = Calls(GXNullDrawTriangles);
    ASSERT_EQ(draws.size(), 3u) << c.name;
    for (const GXNullCall& d : draws) {
      ASSERT_EQ(d.vertices.size(), 3u) << c.name;
      // Each drawn vertex carries the transformed coordinates of one source.
      for (const GXVertex& v : d.vertices) {
        bool found = false;
        for (const auto& s : uv)
          found = found || (std::fabs(v.u - c.u(s[0], s[1])) < 1e-5f && std::fabs(v.v - c.v(s[0], s[1])) < 1e-5f);
        EXPECT_TRUE(found) << c.name << ": " << v.u << ", " << v.v;
      }
    }
    GXSelectMatrixStack(GXStackTexture);
    GXPopMatrix();
    GXSelectMatrixStack(GXStackModel);
  }
}

// Lines and points take the vertex fog of their own eye distance; their
// colour words pass as they are.
TEST_F(DrawTest, LinesAndPointsAreFogged) {
  LoadTestProjection();
  gx->fogMode = 2;
  gx->fogDensity = 0.25f;
  gx->fogFactorInAlpha = 1;
  const GXVertex pts[2] = {V(0, -0.5f, 1, 1, 0x80C08040u), V(0.5f, -0.5f, 3, 1, 0x80C08040u)};
  const int16_t idx[2] = {0, 1};
  GXDrawLines(pts, 2, idx, 2, 1);
  GXDrawPoints(pts, 2, idx, 2, 1);
  for (int slot : {GXNullDrawLines, GXNullDrawPoints}) {
    auto draws = Calls(slot);
    ASSERT_EQ(draws.size(), 1u) << slot;
    ASSERT_EQ(draws[0].vertices.size(), 2u);
    float ws[2];
    int n = 0;
    for (const GXVertex& v : draws[0].vertices) {
      EXPECT_EQ(v.colour, 0x80C08040u);
      uint32_t fogAlpha = uint32_t(std::lround(FogOracle(0.25f, 1.0f / v.w) * 255.0f));
      EXPECT_EQ(v.specular >> 24, fogAlpha) << slot;
      ws[n++] = 1.0f / v.w;
    }
    // Clip-space w is z + 2: 3 and 5, so the two differ in fog.
    EXPECT_NEAR(std::fmin(ws[0], ws[1]), 3.0f, 1e-4f);
    EXPECT_NEAR(std::fmax(ws[0], ws[1]), 5.0f, 1e-4f);
  }
}

// The sphere drawers: mesh 2 drawn directly, and lit into its own buffer then
// drawn from it, give the same triangles; an ambient light colours them all.
TEST_F(DrawTest, SphereMeshesDrawnDirectlyAndFromTheirLitBuffer) {
  LoadTestProjection();
  AmbientOnly();
  GXPushMatrix();
  GXTranslate(0, -0.5f, 6);
  GXDrawSphereMesh(2);
  auto direct = Calls(GXNullDrawTriangles);
  GXNullState().calls.clear();
  GXLightSphereMesh(2);
  EXPECT_TRUE(Calls(GXNullDrawTriangles).empty());  // lighting draws nothing
  GXDrawLitSphereMesh(2);
  auto lit = Calls(GXNullDrawTriangles);
  GXPopMatrix();
  auto triangles = [](const std::vector<GXNullCall>& calls) {
    size_t n = 0;
    for (const GXNullCall& c : calls) n += c.indices.size() / 3;
    return n;
  };
  // Back faces are culled: about half of the 320 faces remain.
  EXPECT_GT(triangles(direct), 100u);
  EXPECT_LT(triangles(direct), 220u);
  EXPECT_EQ(triangles(lit), triangles(direct));
  for (const auto* calls : {&direct, &lit})
    for (const GXNullCall& c : *calls)
      for (const GXVertex& v : c.vertices) EXPECT_EQ(v.colour, 0xFF404040u);
}

TEST_F(DrawTest, DeferredTrianglesAreDrawnFarthestFirstUnderTheirOwnState) {
  GXSetClipControl(1, 2);
  const GXVertex nearTri[3] = {V(10, 10, 0.3f), V(50, 10, 0.3f), V(10, 50, 0.4f)};
  const GXVertex farTri[3] = {V(10, 10, 0.7f), V(50, 10, 0.8f), V(10, 50, 0.9f)};
  const int16_t idx[3] = {0, 1, 2};
  GXSetState(GXStateBlendMode, 1);
  GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, nearTri, 3, idx, 3, 0);
  GXSetState(GXStateBlendMode, 3);
  GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, farTri, 3, idx, 3, 0);
  GXSetState(GXStateBlendMode, 5);
  EXPECT_TRUE(Calls(GXNullDrawTriangles).empty());
  EXPECT_EQ(gx->deferred.triangleCount, 2);

  GXEndScene();
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_FLOAT_EQ(draws[0].vertices[draws[0].indices[0]].z, 0.7f);
  EXPECT_FLOAT_EQ(draws[1].vertices[draws[1].indices[0]].z, 0.3f);
  // The blend mode lives in bits 4-7 of word 1.
  EXPECT_EQ((draws[0].state[1] >> 4) & 15, 3);
  EXPECT_EQ((draws[1].state[1] >> 4) & 15, 1);
  EXPECT_EQ(gx->deferred.triangleCount, 0);
  EXPECT_EQ(gx->deferred.batchCount, 0);
  EXPECT_EQ(gx->drawMode & 3, 2);  // the list's own draw mode is undone
  EXPECT_EQ(GXGetState(GXStateBlendMode), 5);
}

TEST_F(DrawTest, DeferredListTakesABatchLargerThanItself) {
  GXSetClipControl(1, 2);
  std::vector<GXVertex> v;
  std::vector<int16_t> idx;
  for (int t = 0; t < 2000; ++t) {
    float z = float(t) / 2000.0f;
    for (int k = 0; k < 3; ++k) {
      idx.push_back(int16_t(v.size() % 3000));
      if (v.size() < 3000) v.push_back(V(float(k * 10), 10, z));
    }
  }
  int32_t header = 0;
  GXFlushTriangles(&header, v.data(), int(v.size()), idx.data(), int(idx.size()));
  GXEndScene();
  int triangles = 0;
  for (const GXNullCall& c : Calls(GXNullDrawTriangles)) {
    triangles += int(c.indices.size()) / 3;
    EXPECT_LE(c.indices.size(), 3999u);
  }
  EXPECT_EQ(triangles, 2000);
  EXPECT_TRUE(header & GXBatchDrawn);
}

TEST_F(DrawTest, DeferredBatchTableFlushesWhenFull) {
  GXSetClipControl(1, 2);
  const int16_t idx[3] = {0, 1, 2};
  // 250 batches of one triangle each: the 199-entry table is drawn once on
  // the way, the rest at the end of the scene, each part farthest first.
  for (int i = 0; i < 250; ++i) {
    float z = float((i * 37) % 250) / 250.0f;
    const GXVertex tri[3] = {V(10, 10, z), V(50, 10, z), V(10, 50, z)};
    GXSetState(GXStateDepthBias, i % 16);
    GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, tri, 3, idx, 3, 0);
    ASSERT_LE(gx->deferred.batchCount, GXDeferredMaxBatches);
  }
  const size_t early = Calls(GXNullDrawTriangles).size();
  EXPECT_EQ(early, 199u);
  GXEndScene();
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 250u);
  for (size_t i = 1; i < draws.size(); ++i) {
    if (i == early) continue;
    EXPECT_GE(draws[i - 1].vertices[draws[i - 1].indices[0]].z, draws[i].vertices[draws[i].indices[0]].z) << i;
  }
}

TEST_F(DrawTest, DrawModesZeroAndThreeDrawNothingButMarkTheBatch) {
  const GXVertex tri[3] = {V(10, 10, 0.5f), V(50, 10, 0.5f), V(10, 50, 0.5f)};
  const int16_t idx[3] = {0, 1, 2};
  for (int mode : {0, 3}) {
    GXSetClipControl(1, mode);
    int32_t header = 0;
    GXFlushTriangles(&header, tri, 3, idx, 3);
    EXPECT_EQ(header, GXBatchDrawn);
  }
  EXPECT_TRUE(Calls(GXNullDrawTriangles).empty());
  GXSetClipControl(1, 1);
  int32_t header = 0;
  GXFlushTriangles(&header, tri, 3, idx, 3);
  EXPECT_EQ(Calls(GXNullDrawTriangles).size(), 1u);
  EXPECT_EQ(Ring(2), 1);

  // An index past the vertices is refused, not read.
  const int16_t bad[3] = {0, 1, 3};
  GXFlushTriangles(&header, tri, 3, bad, 3);
  EXPECT_EQ(Calls(GXNullDrawTriangles).size(), 1u);
  EXPECT_FALSE(CapturedReports().empty());
}

TEST_F(DrawTest, FogDensityZeroLeavesColoursUnchanged) {
  gx->fogMode = 2;
  gx->fogDensity = 0.0f;
  gx->fogFactorInAlpha = 1;
  const GXVertex tri[3] = {V(10, 10, 0.5f, 0.25f, 0x80C08040u, 0x00102030u), V(50, 10, 0.5f, 0.5f),
                           V(10, 50, 0.5f, 1.0f)};
  const int16_t idx[3] = {0, 1, 2};
  GXDrawVertexBuffer(GXBatchTexCoords, tri, 3, idx, 3, 0);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  const GXVertex& v = draws[0].vertices[draws[0].indices[0]];
  EXPECT_EQ(v.colour, 0x80C08040u);
  EXPECT_EQ(v.specular, 0xFF102030u);  // F = 1 in the alpha
  EXPECT_FLOAT_EQ(FogOracle(0.0f, 4.0f), 1.0f);

  // Without the factor in the alpha the alpha is 0; density 1 at w = 4 darkens.
  gx->fogFactorInAlpha = 0;
  gx->fogDensity = 1.0f;
  GXNullState().calls.clear();
  GXDrawVertexBuffer(GXBatchTexCoords, tri, 3, idx, 3, 0);
  draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  const GXVertex& f = draws[0].vertices[draws[0].indices[0]];
  float F = FogOracle(1.0f, 4.0f);
  uint32_t g = uint32_t(std::lround(F * 0x20 / 255.0f * 255.0f));
  EXPECT_EQ(f.specular >> 24, 0u);
  EXPECT_EQ((f.specular >> 8) & 255u, g);
  EXPECT_EQ(f.colour, 0x80C08040u);

  // By mode: 0 and 1 leave vertex colours to the back end; 3 squares the
  // exponent (density 0.5 at w = 4: f = -4, against -2 for mode 2).
  gx->fogFactorInAlpha = 1;
  gx->fogDensity = 0.5f;
  struct Case {
    int mode;
    float f;  // the exponent; 1 means no vertex fog
  } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, -2.0f}, {3, -4.0f}};
  for (const Case& c : cases) {
    gx->fogMode = c.mode;
    GXNullState().calls.clear();
    GXDrawVertexBuffer(GXBatchTexCoords, tri, 3, idx, 3, 0);
    draws = Calls(GXNullDrawTriangles);
    ASSERT_EQ(draws.size(), 1u);
    const GXVertex& m = draws[0].vertices[draws[0].indices[0]];
    if (c.f == 1.0f) {
      EXPECT_EQ(m.specular, 0x00102030u) << c.mode;
    } else {
      float F = FogOracle(-c.f, 1.0f);
      EXPECT_EQ(m.specular >> 24, uint32_t(std::lround(F * 255.0f))) << c.mode;
    }
  }
}

TEST_F(DrawTest, FillRectIsClampedToTheViewportAndRestoresState) {
  GXSetState(GXStateDepthWrite, 1);
  GXFillRect(-20, 100, 700, 900, 0x80FF0000u);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  const GXNullCall& d = draws[0];
  ASSERT_EQ(d.indices.size(), 6u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int16_t i : d.indices) {
    const GXVertex& v = d.vertices[i];
    minX = std::fmin(minX, v.x);
    maxX = std::fmax(maxX, v.x);
    minY = std::fmin(minY, v.y);
    maxY = std::fmax(maxY, v.y);
    EXPECT_EQ(v.colour, 0x80FF0000u);
  }
  EXPECT_EQ(minX, 0.0f);
  EXPECT_EQ(maxX, 639.0f);
  EXPECT_EQ(minY, 100.0f);
  EXPECT_EQ(maxY, 479.0f);
  // Drawn with depth write off, compare always, alpha blending.
  EXPECT_EQ((d.state[1] >> 9) & 1, 0);
  EXPECT_EQ((d.state[1] >> 10) & 15, 8);
  EXPECT_EQ((d.state[1] >> 4) & 15, 2);
  EXPECT_EQ(GXGetState(GXStateDepthWrite), 1);
  EXPECT_EQ(gx->currentTexture, &gx->nullTexture);
}

// Rectangles and images carry packed colours that still pass the gamma
// tables and the vertex fog (at w = 1 the fog factor is e^-density, not 0).
TEST_F(DrawTest, FillRectAndImageColoursGoThroughGammaAndFog) {
  GXSetGamma(1.7f, 1.7f, 1.7f, 1.0f);
  gx->fogMode = 2;
  gx->fogDensity = 0.001f;
  gx->fogFactorInAlpha = 1;
  const uint32_t colour = 0x80402010u;
  const uint32_t mapped = 0x80000000u | uint32_t(gx->gammaRed[0x40]) << 16 | uint32_t(gx->gammaGreen[0x20]) << 8 |
                          gx->gammaBlue[0x10];
  ASSERT_NE(mapped, colour);  // gamma 1.7 changes these channels
  const uint32_t fogAlpha = uint32_t(std::lround(255.0f * FogOracle(0.001f, 1.0f)));
  ASSERT_GT(fogAlpha, 250u);
  GXFillRect(10, 10, 100, 100, colour);
  GXTexture tex = ProbeTexture(64, 64);
  GXPushTexture(&tex);
  GXDrawImage(10, 20, 42, 52, 0, 0, 64, 64, 1.0f);
  GXPopTexture();
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 2u);
  for (const GXVertex& v : draws[0].vertices) {
    EXPECT_EQ(v.colour, mapped);
    EXPECT_EQ(v.specular >> 24, fogAlpha);
  }
  for (const GXVertex& v : draws[1].vertices) {
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);  // white stays white under any gamma
    EXPECT_GT(v.specular >> 24, 250u);
  }
}

TEST_F(DrawTest, ColouredSpheresWriteDepthOnlyWhenOpaque) {
  LoadTestProjection();
  GXSetState(GXStateDepthWrite, 1);
  for (uint32_t argb : {0xFF20C040u, 0x8020C040u}) {
    GXNullState().calls.clear();
    GXDrawColoredSphere(argb, 0, 0, 6, 1.0f);
    auto draws = Calls(GXNullDrawTriangles);
    ASSERT_FALSE(draws.empty());
    for (const GXNullCall& d : draws) {
      EXPECT_EQ((d.state[1] >> 9) & 1, (argb >> 24) == 255 ? 1 : 0) << std::hex << argb;
      EXPECT_EQ((d.state[1] >> 4) & 15, 2);  // alpha blending
    }
    EXPECT_EQ(GXGetState(GXStateDepthWrite), 1);  // the caller's state comes back
  }
}

TEST_F(DrawTest, DrawImageMapsTexelsOfTheCurrentTexture) {
  GXTexture tex = ProbeTexture(64, 32);
  GXPushTexture(&tex);
  GXDrawImage(10, 20, 42, 52, 16, 8, 48, 24, 0.5f);
  GXPopTexture();
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  const GXNullCall& d = draws[0];
  ASSERT_EQ(d.indices.size(), 6u);
  for (int16_t i : d.indices) {
    const GXVertex& v = d.vertices[i];
    EXPECT_EQ(v.colour, 0x80FFFFFFu);  // alpha 0.5 -> 128
    EXPECT_FLOAT_EQ(v.u, v.x == 10.0f ? 0.25f : 0.75f);
    EXPECT_FLOAT_EQ(v.v, v.y == 20.0f ? 0.25f : 0.75f);
  }
}

// Checks every draw call of the log against the batch limits and returns the
// triangles drawn in all.
int CheckedTriangles() {
  int triangles = 0;
  for (const GXNullCall& d : Calls(GXNullDrawTriangles)) {
    triangles += int(d.indices.size()) / 3;
    EXPECT_LE(d.vertices.size(), size_t(GXBatchMaxVertices));
    EXPECT_LE(d.indices.size(), size_t(GXBatchMaxIndices));
    for (int16_t i : d.indices) EXPECT_LT(size_t(i), d.vertices.size());
  }
  return triangles;
}

TEST_F(DrawTest, MeshAtTheBatchLimitsIsOneBatch) {
  // A strip: 2000 triangles over 2002 shared vertices.
  GXSetState(GXStateTwoSided, 1);
  std::vector<GXVertex> v;
  std::vector<int16_t> idx;
  for (int i = 0; i < 2002; ++i) v.push_back(V(0.1f + 0.8f * float(i / 2) / 1001.0f, i % 2 ? 0.3f : 0.2f, 0.5f));
  for (int t = 0; t < 2000; ++t)
    for (int k = 0; k < 3; ++k) idx.push_back(int16_t(t + k));
  GXDrawLitMesh(v.data(), int(v.size()), idx.data(), int(idx.size()), nullptr, 1);
  EXPECT_EQ(CheckedTriangles(), 2000);
  EXPECT_EQ(Calls(GXNullDrawTriangles).size(), 1u);
}

// Meshes over the batch limits: every triangle reaches the back end, in
// batches the back end can index.
TEST_F(DrawTest, LargeMeshesAreDrawnWholeInBatches) {
  GXSetState(GXStateTwoSided, 1);
  struct Case {
    int triangles;
    bool crossNear;
    int expectTriangles;
  } cases[] = {
      {9000, false, 9000},  // 27000 vertices, 27000 indices
      {1200, false, 1200},  // one batch's indices but 3600 vertices: two batches
      {1500, true, 3000},   // each triangle cut into two: clipping outgrows the store
      {800, true, 1600},    // 2400 vertices, 1600 more from clipping
  };
  for (const Case& c : cases) {
    std::vector<GXVertex> v;
    std::vector<int16_t> idx;
    for (int t = 0; t < c.triangles; ++t) {
      float x = 0.1f + 0.8f * float(t % 97) / 97.0f;
      v.push_back(V(x, 0.2f, c.crossNear ? -0.5f : 0.5f));
      v.push_back(V(x + 0.05f, 0.2f, 0.5f));
      v.push_back(V(x, 0.3f, 0.5f));
      for (int k = 0; k < 3; ++k) idx.push_back(int16_t(3 * t + k));
    }
    GXNullState().calls.clear();
    const int clippedBefore = Ring(5);
    GXDrawLitMesh(v.data(), int(v.size()), idx.data(), int(idx.size()), nullptr, 1);
    EXPECT_EQ(CheckedTriangles(), c.expectTriangles) << c.triangles;
    // Each crossing triangle counted once, however often its batch was split.
    EXPECT_EQ(Ring(5) - clippedBefore, c.crossNear ? c.triangles : 0) << c.triangles;
  }
  for (const std::string& line : CapturedReports()) ADD_FAILURE() << line;
}

// Finished screen vertices (coloured, texture coordinates final, unclipped)
// go to the back end as they came: a buffer within one batch as one draw
// with its own indices, a larger one in batches, and one with an index
// outside it not at all.
TEST_F(DrawTest, FinishedVertexBuffersGoOverAsTheyCame) {
  struct Case {
    const char* name;
    int quads;
    int badIndex;  // -1: none
    size_t draws;
  } cases[] = {
      {"one quad", 1, -1, 1},
      {"a batch's worth", GXBatchMaxVertices / 4, -1, 1},
      {"past the batch's vertices", GXBatchMaxVertices / 4 + 1, -1, 2},
      {"an index past the vertices", 10, 40, 0},
      {"a negative index", 10, -2, 0},
  };
  for (const Case& c : cases) {
    std::vector<GXVertex> v;
    std::vector<int16_t> idx;
    for (int q = 0; q < c.quads; ++q) {
      const float x = 10.0f + float(q % 500), y = 10.0f + float(q / 500) * 20.0f;
      v.push_back(V(x, y, 0.5f, 1, 0x80FFFFFFu));
      v.push_back(V(x + 5, y, 0.5f, 1, 0x80FFFFFFu));
      v.push_back(V(x + 5, y + 5, 0.5f, 1, 0x80FFFFFFu));
      v.push_back(V(x, y + 5, 0.5f, 1, 0x80FFFFFFu));
      for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(int16_t(4 * q + k));
    }
    if (c.badIndex != -1) idx[7] = int16_t(c.badIndex);
    GXNullState().calls.clear();
    CapturedReports().clear();
    GXDrawVertexBuffer(0x5200, v.data(), int(v.size()), idx.data(), int(idx.size()), 0);
    const auto draws = Calls(GXNullDrawTriangles);
    ASSERT_EQ(draws.size(), c.draws) << c.name;
    EXPECT_EQ(CapturedReports().empty(), c.badIndex == -1) << c.name;
    if (c.draws == 0) continue;
    // Every triangle's corners as given, in order.
    size_t t = 0;
    for (const GXNullCall& d : draws)
      for (size_t i = 0; i < d.indices.size(); ++i, ++t) {
        const GXVertex& want = v[size_t(idx[t])];
        const GXVertex& got = d.vertices[size_t(d.indices[i])];
        ASSERT_TRUE(got.x == want.x && got.y == want.y && got.colour == want.colour) << c.name << " index " << t;
      }
    EXPECT_EQ(t, idx.size()) << c.name;
    if (c.draws == 1) EXPECT_EQ(draws[0].vertices.size(), v.size()) << c.name;
  }
}

TEST_F(DrawTest, MeshTotalsAndOutOfRangeIndices) {
  const K7DVertex m[3] = {M(0.2f, 0.2f, 0.5f), M(0.2f, 0.8f, 0.5f), M(0.8f, 0.2f, 0.5f)};
  const int16_t idx[6] = {0, 1, 2, 0, 2, 1};
  GXDrawMesh(m, 3, idx, 6, nullptr, 1);  // one face each way: one culled
  EXPECT_EQ(Calls(GXNullDrawTriangles).size(), 1u);
  const int16_t bad[3] = {0, 1, 7};
  GXDrawMesh(m, 3, bad, 3, nullptr, 1);
  EXPECT_EQ(Calls(GXNullDrawTriangles).size(), 1u);
  EXPECT_FALSE(CapturedReports().empty());
  EXPECT_GE(gx->avgTrianglesPerMesh, 1);
}

}  // namespace
