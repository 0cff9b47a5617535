// Static meshes drawn from copies on the device give the picture the
// processor-side drawers give, and never a picture of geometry that is no
// longer there.
#include <cmath>
#include <vector>

#include "arkpress/K7.h"
#include "core/base/memory_pools.h"
#include "core/resources/shape_cache.h"
#include "gl_fixture.h"
#include "gx/GXClip.h"
#include "gx/GXSphere.h"
#include "gx/GXState.h"
#include "gx/GXStats.h"
#include "tests/support/gx_sheet.h"

namespace {

using gxtest::Sheet;

GXC gx;
const int W = 640, H = 480;

uint64_t MeshesOnDevice() {
  uint64_t drawn = 0;
  GXMeshCountsGL(&drawn, nullptr);
  return drawn;
}

void AddCheckerTexture() {
  std::vector<uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = uint8_t(((x / 8) + (y / 8)) & 1);
  gltest::Files()["checker.bmp"] = GXNullMakeBMP(64, 64, px, {0x00F0C060u, 0x003070E0u});
}

struct Case {
  const char* name;
  int fogMode;       // 0 none, 1 linear, 2 exponential, 3 squared exponential
  bool pointLight;   // a point light beside the sun
  bool twoSided;
  int blendMode;
  int clip;
  float distance;    // of the sheet from the eye
};

class GLMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    AddCheckerTexture();
    ASSERT_EQ(gltest::StartGL(&gx, W, H), 1);
  }
  void TearDown() override {
    GXSetDeviceMeshes(1);
    GXForgetStaticMeshes();
    GXShutdown(&gx);
  }

  // The frame of one draw of the mesh, lit by an ambient light and a sun
  // (and a point light where asked), textured and fogged as the case says.
  std::vector<uint8_t> Frame(const Case& k, const K7DVertex* v, int vertexCount, const int16_t* i, int indexCount,
                             bool device) {
    GXSetDeviceMeshes(device ? 1 : 0);
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF000000u, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, float(W) / float(H), 1.0f, 50.0f);
    GXSelectMatrixStack(GXStackModel);
    GXTranslate(0.0, 0.0, k.distance);
    GXRotateX(-0.9f);
    GXRotateY(0.4f);
    gxtest::SetAmbientAndSun();
    if (k.pointLight) {
      GXLight lamp{};
      lamp.type = GXLightTypePoint;
      lamp.diffuse[0] = 1.0f;
      lamp.diffuse[1] = 0.4f;
      lamp.specular[0] = 0.8f;
      lamp.position[1] = 1.0f;
      lamp.attenuation[0] = 0.3f;
      lamp.attenuation[1] = 0.4f;
      lamp.intensity = 1.0f;
      GXSetLight(2, &lamp);
    }
    GXMaterial shiny{{1, 1, 1, 1}, {1, 1, 1, 0.7f}, {1, 1, 1, 1}, {0.05f, 0, 0, 1}, 12.0f};
    GXPushMaterial(&shiny);
    if (k.fogMode) gx.setFog(k.fogMode, 0.5f, 0.55f, 0.6f, 2.0f, 7.0f, 0.15f);
    GXPushState();
    GXSetState(GXStateBlendMode, k.blendMode);
    GXSetState(GXStateTwoSided, k.twoSided ? 1 : 0);
    GXPushTextureByName("checker", GXFormatARGB8888, 0);
    GXPushClipControl();
    const int32_t flags = gx.statsFlags;
    if (beforeDraw) beforeDraw();
    const uint64_t before = MeshesOnDevice();
    GXDrawMesh(v, vertexCount, i, indexCount, nullptr, k.clip);
    gx.statsFlags = flags;
    GXPopClipControl();
    onDevice = MeshesOnDevice() > before;
    GXPopTexture();
    GXPopState();
    GXPopMaterial();
    gx.setFog(0, 0, 0, 0, 0, 0, 0);
    GXEndScene();
    return gltest::ReadFrame(&gx);
  }
  bool onDevice = false;  // the last frame's mesh went to the device
  void (*beforeDraw)() = nullptr;  // sets what the mesh is drawn under
};

// Pixels whose channels differ by more than `tolerance`.
int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance, int* worst) {
  int n = 0;
  *worst = 0;
  for (size_t p = 0; p < a.size(); p += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[p + size_t(k)]) - int(b[p + size_t(k)])));
    *worst = std::max(*worst, d);
    if (d > tolerance) ++n;
  }
  return n;
}

int Lit(const std::vector<uint8_t>& a) {
  int n = 0;
  for (size_t p = 0; p < a.size(); p += 4) n += (a[p] | a[p + 1] | a[p + 2]) != 0;
  return n;
}

int LitOnBorder(const std::vector<uint8_t>& a) {
  int n = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (x != 0 && y != 0 && x != W - 2 && y != H - 2) continue;  // the last column and row lie outside the scene
      const uint8_t* p = &a[(size_t(y) * W + size_t(x)) * 4];
      n += (p[0] | p[1] | p[2]) != 0;
    }
  return n;
}

TEST_F(GLMesh, DeviceCopiesDrawTheProcessorPicture) {
  const Case cases[] = {
      {"lit textured", 0, false, false, 0, 1, 4.0f},
      {"exponential fog", 2, false, false, 0, 1, 4.0f},
      {"squared exponential fog, point light", 3, true, false, 0, 1, 4.5f},
      {"linear fog, unclipped", 1, false, false, 0, 0, 6.0f},
      {"two-sided, keyed", 2, false, true, 1, 1, 4.0f},
      {"translucent", 0, true, false, 2, 1, 4.0f},
      {"past the screen edges", 2, false, false, 0, 1, 3.2f},
  };
  Sheet sheet(24);
  GXDeclareStaticMesh(sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                      int(sheet.indices.size()));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const size_t before = GXMeshCacheEntriesGL();
    auto device = Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                        int(sheet.indices.size()), true);
    // The first case makes the copy; the others draw from it.
    EXPECT_TRUE(onDevice);
    EXPECT_EQ(GXMeshCacheEntriesGL(), before == 0 ? 1u : before);
    auto processor = Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                           int(sheet.indices.size()), false);
    EXPECT_FALSE(onDevice);
    EXPECT_GT(Lit(processor), W * H / 10);
    if (k.distance < 3.5f) {
      EXPECT_GT(LitOnBorder(processor), 0);  // the near case does pass the edges
    }
    int worst = 0;
    const int differing = Differing(device, processor, 3, &worst);
    EXPECT_LE(differing, W * H / 500) << differing << " pixels differ, by up to " << worst;
  }
  ASSERT_EQ(GXMeshCacheEntriesGL(), 1u);
}

// Triangles the drawers leave out for covering no pixel centre would have
// lit no pixel: a fine sheet far away (most of its triangles smaller than a
// pixel) and near (few so) gives the same frame with the drop as without,
// while far fewer triangles reach the back end.
void (*RealDrawTriangles)(const GXVertex*, int, const int16_t*, int) = nullptr;
int64_t TrianglesHandedOver = 0;
void CountingDrawTriangles(const GXVertex* v, int vertexCount, const int16_t* i, int indexCount) {
  TrianglesHandedOver += indexCount / 3;
  RealDrawTriangles(v, vertexCount, i, indexCount);
}

TEST_F(GLMesh, TrianglesCoveringNoPixelCentreWouldHaveLitNoPixel) {
  EXPECT_EQ(gx.samplesKnown, 1);  // the back end says it samples there
  const struct {
    Case k;
    bool mostlyDropped;
  } cases[] = {
      {{"far, lit", 0, false, false, 0, 1, 48.0f}, true},
      {{"far, fogged, two-sided", 2, true, true, 0, 1, 44.0f}, true},
      {{"far, translucent, unclipped", 0, false, false, 2, 0, 46.0f}, true},
      {{"near, past the screen edges", 2, false, false, 0, 1, 3.2f}, false},
  };
  Sheet sheet(64);  // 8,192 triangles, about half a pixel a quad far away
  RealDrawTriangles = gx.drawTriangles;
  gx.drawTriangles = CountingDrawTriangles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k.name);
    int64_t handed[2] = {0, 0};
    std::vector<uint8_t> frames[2];
    for (int drop = 0; drop < 2; ++drop) {
      gx.samplesKnown = drop;
      TrianglesHandedOver = 0;
      frames[drop] = Frame(c.k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                           int(sheet.indices.size()), false);
      handed[drop] = TrianglesHandedOver;
    }
    gx.samplesKnown = 1;
    int worst = 0;
    EXPECT_EQ(Differing(frames[0], frames[1], 0, &worst), 0) << "by up to " << worst;
    EXPECT_GT(Lit(frames[1]), c.mostlyDropped ? 100 : W * H / 10);
    EXPECT_GT(handed[0], 0);
    if (c.mostlyDropped) {
      EXPECT_LT(handed[1] * 3, handed[0] * 2) << handed[1] << " of " << handed[0];
    } else {
      EXPECT_GT(handed[1] * 10, handed[0] * 9) << handed[1] << " of " << handed[0];
    }
  }
  gx.drawTriangles = RealDrawTriangles;
}

// A mesh crossing the near plane is clipped there by the drawers before
// projection, which the device path cannot do: it keeps the drawers' path.
TEST_F(GLMesh, MeshThroughTheNearPlaneStaysWithTheDrawers) {
  Sheet sheet(8);
  GXDeclareStaticMesh(sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                      int(sheet.indices.size()));
  const Case k{"near", 0, false, false, 0, 1, 1.2f};
  auto device = Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                      int(sheet.indices.size()), true);
  EXPECT_FALSE(onDevice);
  auto processor = Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                         int(sheet.indices.size()), false);
  int worst = 0;
  EXPECT_EQ(Differing(device, processor, 0, &worst), 0);
  EXPECT_GT(Lit(processor), 0);
}

// Geometry at the same address with other contents (a shape freed and
// another loaded in its memory, or arrays changed in place) is drawn as it
// now is; undeclared geometry is never copied.
TEST_F(GLMesh, NoCopyOutlivesItsGeometry) {
  static K7DVertex vertices[(12 + 1) * (12 + 1)];
  static int16_t indices[12 * 12 * 6];
  const int vertexCount = int(std::size(vertices)), indexCount = int(std::size(indices));
  auto load = [&](float height) {
    Sheet s(12, height);
    std::copy(s.vertices.begin(), s.vertices.end(), vertices);
    std::copy(s.indices.begin(), s.indices.end(), indices);
  };
  const Case k{"reload", 2, false, false, 0, 1, 4.0f};
  auto processorFrame = [&](float height) {
    load(height);
    return Frame(k, vertices, vertexCount, indices, indexCount, false);
  };
  const auto flat = processorFrame(0.0f), wavy = processorFrame(0.6f);
  int worst = 0;
  ASSERT_GT(Differing(flat, wavy, 3, &worst), W * H / 50);  // the two shapes look different

  struct Step {
    const char* name;
    bool forget;    // the old geometry was forgotten (freed) first
    bool declare;   // the new geometry is declared static
    float height;
  };
  const Step steps[] = {
      {"first load", false, true, 0.0f},
      {"freed, reloaded", true, true, 0.6f},
      {"changed in place", false, false, 0.0f},
      {"freed, not declared again", true, false, 0.6f},
  };
  load(0.0f);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.forget) GXForgetStaticMeshes();
    load(s.height);
    if (s.declare) GXDeclareStaticMesh(vertices, vertexCount, indices, indexCount);
    const auto frame = Frame(k, vertices, vertexCount, indices, indexCount, true);
    EXPECT_EQ(onDevice, s.declare || !s.forget);
    const auto& expected = s.height == 0.0f ? flat : wavy;
    EXPECT_LE(Differing(frame, expected, 3, &worst), W * H / 500) << "up to " << worst;
    EXPECT_EQ(GXIsStaticMesh(vertices, vertexCount, indices, indexCount), s.declare || !s.forget ? 1 : 0);
  }
}

// The switch turns the device path off: nothing is copied.
TEST_F(GLMesh, SwitchedOffNothingIsCopied) {
  const Case k{"off", 0, false, false, 0, 1, 4.0f};
  const GXSphereMesh* sphere = GXGetSphereMesh(2);
  ASSERT_NE(sphere, nullptr);
  ASSERT_EQ(GXIsStaticMesh(sphere->vertices, sphere->vertexCount, sphere->indices, sphere->indexCount), 1);
  Frame(k, sphere->vertices, sphere->vertexCount, sphere->indices, sphere->indexCount, false);
  EXPECT_FALSE(onDevice);
  EXPECT_EQ(GXMeshCacheEntriesGL(), 0u);
  Frame(k, sphere->vertices, sphere->vertexCount, sphere->indices, sphere->indexCount, true);
  EXPECT_TRUE(onDevice);
  EXPECT_EQ(GXMeshCacheEntriesGL(), 1u);
}

}  // namespace

namespace {

// A model file of one node holding the sheet.
std::vector<uint8_t> SheetModel(float height) {
  const Sheet sheet(8, height);
  arkpress::K7DModel m;
  for (const K7DVertex& v : sheet.vertices) {
    arkpress::K7DVertex o;
    o.x = v.x, o.y = v.y, o.z = v.z, o.unused0 = 1.0f;
    o.normalX = v.nx, o.normalY = v.ny, o.normalZ = v.nz;
    o.textureU = v.u, o.textureV = v.v;
    m.vertices.push_back(o);
  }
  for (size_t i = 0; i + 2 < sheet.indices.size(); i += 3)
    m.faces.push_back({sheet.indices[i], sheet.indices[i + 1], sheet.indices[i + 2], 0});
  m.bitmaps = {"checker"};
  arkpress::K7DRecordName node;
  node.name = "Fuselage";
  node.ids = {-1, 0, -1, -1};
  node.counts = {int16_t(m.faces.size()), 0, int16_t(m.vertices.size()), 0};
  node.tail = {0, 0, 2};
  m.nodes = {node};
  return arkpress::writeK7D(m);
}

// A shape freed with the cache and another loaded (into the same pool
// memory, as it happens) is drawn as the new shape, through the cache's own
// release of its static geometry.
TEST_F(GLMesh, AShapeLoadedAfterTheCacheWasFreedDrawsItsOwnGeometry) {
  ASSERT_TRUE(InitMemoryPools());
  ResetShapeCache();
  const Case k{"shape", 2, false, false, 0, 1, 4.0f};
  std::vector<uint8_t> frames[2][2];  // [shape][device]
  for (int shape = 0; shape < 2; ++shape) {
    SCOPED_TRACE(shape ? "wavy, loaded second" : "flat, loaded first");
    const std::vector<uint8_t> file = SheetModel(shape ? 0.6f : 0.0f);
    Shape* loaded = LoadShapeFromMemory("sheet.k7d", file.data(), file.size(), 1.0f);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->root, nullptr);
    const TerrainMesh* m = loaded->root->meshes;
    ASSERT_NE(m, nullptr);
    const auto* v = reinterpret_cast<const K7DVertex*>(m->vertices);
    for (int device : {1, 0}) {
      frames[shape][device] = Frame(k, v, m->vertexCount, m->indices, 3 * m->faceCount, device != 0);
      EXPECT_EQ(onDevice, device != 0);
    }
    int worst = 0;
    EXPECT_LE(Differing(frames[shape][1], frames[shape][0], 3, &worst), W * H / 500) << "up to " << worst;
    const int vertexCount = m->vertexCount, indexCount = 3 * m->faceCount;
    const int16_t* indices = m->indices;
    ResetShapeCache();  // frees the mesh
    EXPECT_EQ(GXIsStaticMesh(v, vertexCount, indices, indexCount), 0);
  }
  int worst = 0;
  EXPECT_GT(Differing(frames[0][0], frames[1][0], 3, &worst), W * H / 50);
  ShutdownMemoryPools();
}

}  // namespace

namespace {

// Where the drawers' stages show in what they leave behind (the deferred
// list sorts triangles, the statistics overlay counts culled and clipped
// ones, a clip mask without every plane leaves vertices clamped instead of
// clipped), meshes keep going through them.
TEST_F(GLMesh, StatesTheDeviceCannotShowKeepTheDrawers) {
  Sheet sheet(8);
  GXDeclareStaticMesh(sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(),
                      int(sheet.indices.size()));
  struct Setting {
    const char* name;
    void (*set)();
  };
  const Setting settings[] = {
      {"deferred list", [] { GXSetClipControl(1, 2); }},
      {"statistics overlay", [] { gx.statsFlags |= GXStatsOverlay; }},
      {"clip mask without the far plane", [] { GXSetClipControl(0, 255 & ~GXOutFar); }},
  };
  const Case k{"states", 0, false, false, 0, 1, 4.0f};
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    beforeDraw = s.set;
    Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(), int(sheet.indices.size()),
          true);
    EXPECT_FALSE(onDevice);
    beforeDraw = nullptr;
    Frame(k, sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(), int(sheet.indices.size()),
          true);
    EXPECT_TRUE(onDevice);
  }
}

}  // namespace
