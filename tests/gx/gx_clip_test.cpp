// Culling, outcodes and clipping, checked on what the recording back end
// receives. With identity matrices, model coordinates are clip coordinates
// (w = 1): the view volume is 0 <= x, y, z <= 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "gx/GXClip.h"
#include "tests/gx/gx_null_context.h"

namespace {

struct ClipTest : ::testing::Test {
  NullContext gx;
  void SetUp() override {
    ASSERT_TRUE(gx.started);
    GXBeginScene(0, 0, 639, 479);
    GXSetGamma(1, 1, 1, 1);
    GXNullState().calls.clear();
  }
  void TearDown() override { GXEndScene(); }
  int Ring(int n) { return GXStatRingGet(&gx->statRings[n], gx->statsClock); }
};

GXVertex V(float x, float y, float z, float w = 1.0f, uint32_t colour = 0xFFFFFFFFu, float u = 0, float v = 0) {
  return GXVertex{x, y, z, w, colour, 0, u, v};
}

std::vector<GXNullCall> Calls(int slot) {
  std::vector<GXNullCall> out;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

int TrianglesDrawn() {
  int n = 0;
  for (const GXNullCall& c : Calls(GXNullDrawTriangles)) n += int(c.indices.size()) / 3;
  return n;
}

TEST_F(ClipTest, OutcodesTestTheSignBit) {
  const float nz = -0.0f;
  struct Case {
    GXVertex v;
    int code;
  } cases[] = {
      {V(0.5f, 0.5f, 0.5f), 0},
      {V(nz, 0.5f, 0.5f), GXOutLeft},  // -0.0 is outside
      {V(0.0f, 0.5f, 0.5f), 0},
      {V(1.0f, 1.0f, 1.0f), 0},  // on x = w, y = w, z = w: inside
      {V(1.5f, 0.5f, 0.5f), GXOutRight},
      {V(0.5f, nz, 0.5f), GXOutBottom},
      {V(0.5f, 2.0f, 0.5f), GXOutTop},
      {V(0.5f, 0.5f, nz), GXOutNear},
      {V(0.5f, 0.5f, 3.0f), GXOutFar},
      {V(-1.0f, -1.0f, -1.0f), GXOutLeft | GXOutBottom | GXOutNear},
  };
  for (const Case& c : cases) EXPECT_EQ(GXOutcode(&c.v), c.code) << c.v.x << " " << c.v.y << " " << c.v.z;

  GXSetClipControl(0, 255 & ~GXOutFar);
  const GXVertex far = V(0.5f, 0.5f, 3.0f);
  EXPECT_EQ(GXOutcode(&far), 0);

  // Pixels against the viewport 0..639 x 0..479.
  const GXVertex px[] = {V(-1, 10, 0), V(640, 10, 0), V(10, 480, 0), V(10, -1, 0), V(639, 479, 0)};
  const int codes[] = {GXOutLeft, GXOutRight, GXOutBottom, GXOutTop, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GXOutcode2D(&px[i]), codes[i]) << i;
}

TEST_F(ClipTest, TriangleBehindTheNearPlaneBecomesTwoTriangles) {
  GXSetState(GXStateTwoSided, 1);
  const GXVertex tri[3] = {V(0.2f, 0.2f, -0.5f, 1, 0xFF000000u), V(0.8f, 0.2f, 0.5f, 1, 0xFFFFFFFFu),
                           V(0.2f, 0.8f, 0.5f, 1, 0xFFFFFFFFu)};
  const int16_t idx[3] = {0, 1, 2};
  GXDrawLitMesh(tri, 3, idx, 3, nullptr, 1);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].indices.size(), 6u);
  int onNear = 0;
  for (int16_t i : draws[0].indices) {
    const GXVertex& v = draws[0].vertices[i];
    EXPECT_GE(v.z, 0.0f);
    if (v.z == 0.0f) {
      ++onNear;
      // Half way from black to white: 127.5 rounds to 128 in every channel.
      EXPECT_EQ(v.colour, 0xFF808080u);
    }
  }
  EXPECT_EQ(onNear, 3);  // the two cut vertices, one of them shared by both fan triangles
  EXPECT_EQ(Ring(5), 1);
}

TEST_F(ClipTest, BeyondTheFarPlaneIsDroppedUnlessFarClippingIsOff) {
  GXSetState(GXStateTwoSided, 1);
  const GXVertex tri[3] = {V(0.2f, 0.2f, 2.0f), V(0.8f, 0.2f, 2.0f), V(0.2f, 0.8f, 3.0f)};
  const int16_t idx[3] = {0, 1, 2};
  GXDrawLitMesh(tri, 3, idx, 3, nullptr, 1);
  EXPECT_EQ(TrianglesDrawn(), 0);
  EXPECT_EQ(Ring(4), 1);

  GXSetClipControl(0, 255 & ~GXOutFar);
  GXDrawLitMesh(tri, 3, idx, 3, nullptr, 1);
  EXPECT_EQ(TrianglesDrawn(), 1);
  EXPECT_EQ(Ring(4), 1);
}

TEST_F(ClipTest, BackFacesAreCulledOrTurnedWhenTwoSided) {
  // The eye is at the origin; this triangle's normal points away from it.
  const GXVertex tri[3] = {V(0.2f, 0.2f, 0.5f), V(0.2f, 0.8f, 0.5f), V(0.8f, 0.2f, 0.5f)};
  const int16_t idx[3] = {0, 1, 2};
  const float planes[4] = {0, 0, 1, 0};
  GXDrawLitMesh(tri, 3, idx, 3, planes, 1);
  EXPECT_EQ(TrianglesDrawn(), 0);
  EXPECT_EQ(Ring(3), 1);

  GXSetState(GXStateTwoSided, 1);
  GXDrawLitMesh(tri, 3, idx, 3, planes, 1);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].indices.size(), 3u);
  // Second and third exchanged: the received order is vertex 0, 2, 1.
  const auto& d = draws[0];
  EXPECT_FLOAT_EQ(d.vertices[d.indices[1]].y, d.vertices[d.indices[0]].y);  // vertex 2 shares y with 0
  EXPECT_GT(d.vertices[d.indices[1]].x, d.vertices[d.indices[0]].x);
  EXPECT_EQ(Ring(3), 1);  // not counted as culled

  // Facing the eye, the computed planes keep it without two-sided.
  GXSetState(GXStateTwoSided, 0);
  const int16_t front[3] = {0, 1, 2};
  GXDrawLitMesh(tri, 3, front, 3, nullptr, 1);
  EXPECT_EQ(TrianglesDrawn(), 2);
}

TEST_F(ClipTest, ScreenEdgeUsesThePerspectiveCorrectWeight) {
  // Edge from q = 1 (inside, u = 0) to q = 0.25 (outside, u = 1), cut at
  // t = 0.5 by x = 0: s = 0.2.
  const GXVertex tri[3] = {V(10, 100, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0), V(-10, 100, 0.5f, 0.25f, 0xFFFFFFFFu, 1, 0),
                           V(10, 200, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1)};
  const int16_t idx[3] = {0, 1, 2};
  GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, tri, 3, idx, 3, 1);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  bool found = false;
  for (int16_t i : draws[0].indices) {
    const GXVertex& v = draws[0].vertices[i];
    EXPECT_GE(v.x, 0.0f);
    if (v.x == 0.0f && v.y == 100.0f) {
      found = true;
      EXPECT_NEAR(v.u, 0.2f, 1e-6f);
      EXPECT_NEAR(v.w, 0.625f, 1e-6f);  // position by t
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ClipTest, BuffersWhollyOutsideTheViewportDrawNothing) {
  const GXVertex left[3] = {V(-30, 10, 0), V(-1, 10, 0), V(-5, 50, 0)};
  const int16_t idx[3] = {0, 1, 2};
  GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, left, 3, idx, 3, 1);
  EXPECT_EQ(TrianglesDrawn(), 0);

  // Crossing a corner: everything received lies inside, cut coordinates on the edge.
  const GXVertex corner[3] = {V(-100, -100, 0), V(100, -100, 0), V(-100, 100, 0)};
  GXDrawVertexBuffer(GXBatchPacked | GXBatchTexCoords, corner, 3, idx, 3, 1);
  auto draws = Calls(GXNullDrawTriangles);
  ASSERT_EQ(draws.size(), 1u);
  for (int16_t i : draws[0].indices) {
    EXPECT_GE(draws[0].vertices[i].x, 0.0f);
    EXPECT_GE(draws[0].vertices[i].y, 0.0f);
  }
  EXPECT_TRUE(CapturedReports().empty());
}

TEST_F(ClipTest, PointsOnTheEdgeAreDrawnOnceAndOutsideOnesNot) {
  // (A model x of -0.0 becomes +0.0 in the transform; -0.0 itself is an
  // outcode case above.)
  const GXVertex pts[3] = {V(1.0f, 0.5f, 0.5f), V(-0.001f, 0.5f, 0.5f), V(0.25f, 0.5f, 0.5f)};
  const int16_t idx[4] = {0, 1, 0, 2};
  GXDrawPoints(pts, 3, idx, 4, 1);
  auto draws = Calls(GXNullDrawPoints);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].indices.size(), 2u);
  EXPECT_FLOAT_EQ(draws[0].vertices[draws[0].indices[0]].x, 639.0f);  // x = w maps to the right edge
  EXPECT_FLOAT_EQ(draws[0].vertices[draws[0].indices[1]].x, 0.25f * 639.0f);
}

TEST_F(ClipTest, LinesKeepTheirInsidePart) {
  const GXVertex line[2] = {V(0.5f, 0.5f, 0.5f, 1, 0xFFFF0000u), V(0.5f, 0.5f, -0.5f, 1, 0xFF0000FFu)};
  const int16_t idx[2] = {0, 1};
  GXDrawLines(line, 2, idx, 2, 1);
  auto draws = Calls(GXNullDrawLines);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].indices.size(), 2u);
  const GXVertex& a = draws[0].vertices[draws[0].indices[0]];
  const GXVertex& b = draws[0].vertices[draws[0].indices[1]];
  EXPECT_FLOAT_EQ(a.z, 0.5f);
  EXPECT_FLOAT_EQ(b.z, 0.0f);
  EXPECT_EQ(b.colour, 0xFF800080u);  // half way, 127.5 rounded

  // In pixels: the end beyond x1 is moved onto it.
  GXNullState().calls.clear();
  GXDrawLine2D(0xFF00FF00u, 100, 50, 1000, 50);
  draws = Calls(GXNullDrawLines);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].vertices[draws[0].indices[1]].x, 639.0f);
  EXPECT_FLOAT_EQ(draws[0].vertices[draws[0].indices[0]].x, 100.0f);

  GXNullState().calls.clear();
  GXDrawLine2D(0xFF00FF00u, -100, 50, -10, 60);
  EXPECT_TRUE(Calls(GXNullDrawLines).empty());
}

TEST_F(ClipTest, DegeneratePolygonIsReportedAndDropped) {
  GXBatch* b = GXCurrentBatch();
  b->header = GXBatchPacked;
  b->vertexCount = b->sourceCount = 3;
  b->store[0] = V(0.5f, 0.5f, 0.5f);
  b->store[1] = V(0.5f, 0.5f, std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f));
  b->store[2] = V(0.6f, 0.5f, 0.5f);
  for (int i = 0; i < 3; ++i) b->outcode[i] = uint8_t(GXOutcode(&b->store[i]));
  ASSERT_TRUE(b->outcode[1] & GXOutNear);
  b->crossing[0] = 0;
  b->crossing[1] = 1;
  b->crossing[2] = 2;
  b->crossingCount = 3;
  b->indexCount = 0;
  b->full = 0;
  GXClipTrianglesNearFar(b);
  EXPECT_EQ(b->indexCount, 0);
  EXPECT_EQ(b->screenCount, 0);
  ASSERT_FALSE(CapturedReports().empty());
  EXPECT_EQ(CapturedReports()[0], "GX: bad polygon in clip");
}

}  // namespace

// A triangle in pixels goes only when its box holds no sample point (k +
// offset on each axis: pixel centres, or whole x and y a sixty-fourth below
// whole) within a sixteenth of a pixel; corners that are NaN or far outside
// any screen keep it.
TEST(DropTrianglesWithoutSamples, OnlyBoxesWithoutASamplePointGo) {
  static constexpr float centres[2] = {0.5f, 0.5f}, whole[2] = {0.0f, 1.0f / 64.0f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float x0, y0, x1, y1;  // the box; the triangle is its lower left half
    bool kept;
    const float* offset = centres;
  } cases[] = {
      {"between four centres", 10.6f, 20.6f, 10.9f, 20.9f, false},
      {"around a centre", 10.4f, 20.4f, 10.6f, 20.6f, true},
      {"long but between two columns", 10.6f, 0.0f, 10.9f, 300.0f, false},
      {"long but between two rows", 0.0f, 20.6f, 300.0f, 20.9f, false},
      {"a centre within the margin", 10.55f, 20.4f, 10.9f, 20.6f, true},
      {"a centre just past the margin", 10.57f, 20.4f, 10.9f, 20.6f, false},
      {"touching a centre", 9.9f, 20.4f, 10.5f, 20.6f, true},
      {"left of the screen, between", -0.9f, 5.4f, -0.6f, 5.6f, false},
      {"left of the screen, around -0.5", -0.6f, 5.4f, -0.4f, 5.6f, true},
      {"a NaN corner", nan, 20.6f, 10.9f, 20.9f, true},
      {"far outside any screen", 100000.6f, 20.6f, 100000.9f, 20.9f, true},
      {"large", 0.0f, 0.0f, 639.0f, 479.0f, true},
      {"whole: between four samples", 10.1f, 20.1f, 10.9f, 20.9f, false, whole},
      {"whole: around pixel centres, no sample", 10.4f, 20.4f, 10.6f, 20.6f, false, whole},
      {"whole: around a sample", 9.9f, 19.9f, 10.1f, 20.1f, true, whole},
      {"whole: a row just above the sample row", 0.0f, 19.9f, 300.0f, 19.95f, false, whole},
      {"whole: the sample row lower by a 64th", 0.0f, 20.075f, 300.0f, 20.3f, true, whole},
      {"whole: just past the margin below", 0.0f, 20.08f, 300.0f, 20.3f, false, whole},
      {"whole: left of the screen, around 0", -0.1f, 5.9f, 0.1f, 6.1f, true, whole},
  };
  for (const auto& c : cases) {
    GXBatch* b = GXCurrentBatch();
    b->store[0] = V(c.x0, c.y0, 0.5f);
    b->store[1] = V(c.x1, c.y0, 0.5f);
    b->store[2] = V(c.x0, c.y1, 0.5f);
    // A second, large triangle after it keeps its place when the first goes.
    b->store[3] = V(0.0f, 0.0f, 0.5f);
    b->store[4] = V(100.0f, 0.0f, 0.5f);
    b->store[5] = V(0.0f, 100.0f, 0.5f);
    b->vertexCount = b->sourceCount = 6;
    const int16_t indices[6] = {0, 1, 2, 3, 4, 5};
    std::copy(indices, indices + 6, b->indices);
    b->indexCount = 6;
    const int dropped = GXDropTrianglesWithoutSamples(b, c.offset);
    EXPECT_EQ(dropped, c.kept ? 0 : 1) << c.name;
    ASSERT_EQ(b->indexCount, c.kept ? 6 : 3) << c.name;
    EXPECT_EQ(b->indices[b->indexCount - 3], 3) << c.name;
    EXPECT_EQ(b->indices[b->indexCount - 1], 5) << c.name;
  }
}
