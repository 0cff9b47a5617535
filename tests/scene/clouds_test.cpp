// Cloud layers and bands, the entries they queue and the order the draw list
// gives them, the seeded puffs, the overcast planes and the fly-through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/text/settings.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/clouds.h"
#include "tests/gx/gx_null_context.h"

namespace {

struct Entry {
  int32_t kind;
  float depth;
  int32_t layer;
  void* payload;
};
std::vector<Entry> Queued;
int Record(int32_t kind, float depth, int32_t layer, void* payload) {
  Queued.push_back(Entry{kind, depth, layer, payload});
  return 1;
}

class Clouds : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsDefaults();
    Settings.CloudLayers = 1;
    Settings.Clouds3D = 0;
    Settings.EffectDetail = 3;
    Queued.clear();
    DrawList.count = 0;
    SelectCloudTextures(0);
  }
};

TEST_F(Clouds, BandsCountTheLayersAtOrBelow) {
  struct Case {
    int visibility, clouds3D;
    float y;
    int band;
  } cases[] = {
      {0, 0, 0, 0},      {0, 0, 49999, 0},  {0, 0, 50000, 1},  // only the top layer
      {1, 0, 2799, 0},   {1, 0, 2800, 1},   {1, 0, 60000, 2},  // a base counts itself
      {0, 1, 999, 0},    {0, 1, 1000, 1},   {4, 1, 99, 0},     {4, 1, 100, 1},
      {4, 1, 1000, 2},   {4, 1, 50000, 3},  {3, 1, 1800, 2},
  };
  for (const Case& c : cases) {
    ResetCloudLayers(c.visibility, c.clouds3D, 0);
    EXPECT_EQ(CloudBandAt(c.y), c.band) << c.visibility << " " << c.clouds3D << " " << c.y;
  }
  // The order is by base; the top layer stays ahead of the empty slots.
  ResetCloudLayers(2, 1, 0);
  EXPECT_EQ(CloudLayerOrder[0], 2);
  EXPECT_EQ(CloudLayerOrder[1], 1);
  EXPECT_EQ(CloudLayerOrder[2], 0);
}

// The entries of a frame with an overcast at 2800, from below and from
// above, sorted by the frame's draw list: the far side of the layer first.
TEST_F(Clouds, BandAndLayerEntriesSortAcrossTheLayer) {
  static int objects[2];
  for (float eyeY : {1000.0f, 4000.0f}) {
    SCOPED_TRACE(eyeY);
    const bool above = eyeY > 2800;
    ResetCloudLayers(1, 0, eyeY);
    EXPECT_EQ(CameraCloudBand, above ? 1 : 0);
    DrawList.count = 0;
    AddCloudBandEntries(AddDrawListEntry);
    AddCloudLayerEntry(VisibilityCloudLayer(1), AddDrawListEntry);
    ASSERT_EQ(DrawList.count, 3);
    // The overcast entry: |band - 1|, plus 1 from above.
    EXPECT_EQ(DrawList.entries[2].kind, CloudLayerEntry);
    EXPECT_EQ(DrawList.entries[2].layer, 1);  // |0 - 1| from below, |1 - 1| + 1 from above
    EXPECT_EQ(DrawList.entries[2].payload, VisibilityCloudLayer(1));
    // An object below the layer and one above it.
    AddDrawListEntry(DrawObjectTranslucent, 500, CameraCloudBand == CloudBandAt(100) ? 0 : 1, &objects[0]);
    AddDrawListEntry(DrawObjectTranslucent, 500, CameraCloudBand == CloudBandAt(3500) ? 0 : 1, &objects[1]);
    SortDrawList();
    std::vector<int> bands;
    std::vector<const void*> order;
    for (int i = 0; i < DrawList.count; ++i) {
      order.push_back(DrawList.order[i]->payload);
      if (DrawList.order[i]->kind == ParticleBandEntry) bands.push_back(ParticleBandOf(DrawList.order[i]->payload));
    }
    const void* plane = VisibilityCloudLayer(1);
    const void* nearObject = above ? &objects[1] : &objects[0];
    const void* farObject = above ? &objects[0] : &objects[1];
    // Far band particles, the far object, the plane, then the near side.
    EXPECT_EQ(bands, (std::vector<int>{above ? 0 : 1, above ? 1 : 0}));
    EXPECT_EQ(order[1], farObject);
    EXPECT_EQ(order[2], plane);
    EXPECT_EQ(order[4], nearObject);
  }
  // No overcast entry without visibility or with the layers off.
  for (int off = 0; off < 2; ++off) {
    Queued.clear();
    Settings.CloudLayers = off;
    ResetCloudLayers(off ? 0 : 2, 0, 0);
    AddCloudLayerEntry(VisibilityCloudLayer(2), Record);
    EXPECT_TRUE(Queued.empty());
  }
}

class PuffField : public Clouds {
 protected:
  NullContext gx;
  void SetUp() override {
    Clouds::SetUp();
    ASSERT_EQ(gx.started, 1);
    gx->caps[0] = gx->caps[1] = 1;
    GXBeginScene(0, 0, 799, 599);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(0.8f, 4.0f / 3.0f, 2, 20000);
    Look(0, 1500, 0, -0.3f);
  }
  void TearDown() override { GXEndScene(); }
  static void Look(float x, float y, float z, float pitch) {
    GXSelectMatrixStack(GXStackView);
    GXResetMatrixStack();
    GXSetCamera(x, y, z, 0, pitch, 0);
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
  }
  static CloudView View() {
    float eye[3], angles[3], min[3], max[3], nearest[3];
    ViewVolumeBounds(eye, angles, min, max, nearest);
    return CloudView{min[0], max[0], min[2], max[2], {eye[0], eye[1], eye[2]}};
  }
  static std::vector<CloudPuffRecord> Place() {
    Queued.clear();
    ResetCloudLayers(0, 1, 1500);
    const int n = Queue3DCloudPuffs(View(), Record);
    return std::vector<CloudPuffRecord>(CloudPuffs, CloudPuffs + n);
  }
};

TEST_F(PuffField, TheSamePuffsEveryFrameOnWholeUnits) {
  const std::vector<CloudPuffRecord> first = Place();
  ASSERT_GT(first.size(), 5u);
  ASSERT_EQ(Queued.size(), first.size());
  const std::vector<CloudPuffRecord> again = Place();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(std::memcmp(&first[i], &again[i], sizeof first[i]), 0) << i;
    EXPECT_EQ(first[i].x, std::nearbyint(first[i].x));
    EXPECT_EQ(first[i].y, 1000.0f);
    EXPECT_EQ(first[i].radius, 468.0f);
    EXPECT_NEAR(CloudPuffYaw(first[i].x), -0.349066f, 1e-5f);
    EXPECT_EQ(Queued[i].kind, CloudPuffEntry);
    EXPECT_EQ(Queued[i].payload, &CloudPuffs[i]);
    // The eye and the puffs both lie in band 1, above the 3D layer's base.
    EXPECT_EQ(Queued[i].layer, 0);
  }
  // The template is x mod 8, also below zero.
  EXPECT_EQ(CloudPuffTemplateOf(-3.0f), 5);
  EXPECT_EQ(CloudPuffTemplateOf(17.0f), 1);
  // Turned away the view sees other cells, and back the same puffs again.
  Look(0, 1500, 0, 0.3f);
  Place();
  Look(0, 1500, 0, -0.3f);
  const std::vector<CloudPuffRecord> back = Place();
  ASSERT_EQ(back.size(), first.size());
  EXPECT_EQ(std::memcmp(back.data(), first.data(), first.size() * sizeof first[0]), 0);
}

TEST_F(PuffField, DetailAndTheCapOf300) {
  for (int detail : {0, 1}) {
    Settings.EffectDetail = detail;
    EXPECT_TRUE(Place().empty()) << detail;
  }
  Settings.EffectDetail = 2;
  const size_t half = Place().size();
  Settings.EffectDetail = 4;
  EXPECT_GT(Place().size(), half);
  // A dense layer fills the records and stops at 300.
  ResetCloudLayers(0, 0, 1500);
  CloudLayer dense = Clouds3DLayer;
  dense.density = 50;
  SetCloudLayer(2, &dense);
  Queued.clear();
  Look(0, 8000, 0, -1.2f);
  EXPECT_EQ(Queue3DCloudPuffs(View(), Record), MaxCloudPuffs);
  EXPECT_EQ(Queued.size(), size_t(MaxCloudPuffs));
}

int Triangles() {
  int n = 0;
  for (const GXNullCall& c : GXNullState().calls) n += c.slot == GXNullDrawTriangles;
  return n;
}

TEST_F(PuffField, PuffDrawingFollowsTheDetail) {
  // Above 4 the puffs are placed but not drawn.
  const std::vector<CloudPuffRecord> seen = Place();
  ASSERT_FALSE(seen.empty());
  const CloudPuffRecord p = seen.front();
  Settings.EffectDetail = 5;
  GXNullState().calls.clear();
  DrawCloudPuffEntry(p.x, p.y, p.z, p.radius);
  GXFlushDeferred();
  EXPECT_EQ(Triangles(), 0);
  Settings.EffectDetail = 4;
  DrawCloudPuffEntry(p.x, p.y, p.z, p.radius);
  GXFlushDeferred();
  EXPECT_GT(Triangles(), 0);
  // The templates are domes: the largest sub-sphere near the centre.
  for (const CloudPuffTemplate& t : CloudPuffTemplates) {
    ASSERT_TRUE(t.count == 30 || t.count == 40);
    for (int i = 0; i < t.count; ++i) EXPECT_LE(t.size[i], t.radius * 4.0f);
  }
}

TEST_F(PuffField, OvercastPlanesOnlyWithLayersAndBlending) {
  // Without blending the sky sprites stand in for the planes.
  struct Case {
    int visibility, layers, cap0, cap1;
    bool drawn;
  } cases[] = {{2, 1, 1, 1, true}, {0, 1, 1, 1, false}, {2, 0, 1, 1, false}, {2, 1, 0, 1, false}, {2, 1, 1, 0, true}};
  for (const Case& c : cases) {
    Settings.CloudLayers = c.layers;
    gx->caps[0] = c.cap0;
    gx->caps[1] = c.cap1;
    ResetCloudLayers(c.visibility, 0, 1500);
    GXNullState().calls.clear();
    Look(0, 1500, 0, 0.3f);
    DrawCloudLayer(VisibilityCloudLayer(2));
    GXFlushDeferred();
    EXPECT_EQ(Triangles() > 0, c.drawn) << c.visibility << c.layers << c.cap0 << c.cap1;
  }
  // The planes reach to 30000; the frame's projection is given back.
  EXPECT_FLOAT_EQ(gx->farZ, 20000.0f);
}

uint32_t Now = 0;
uint32_t Clock() { return Now; }

// The overlays move by the distance flown since the last fly-through frame;
// a pause of more than 4096 ms between two frames moves nothing.
TEST_F(PuffField, FlythroughMovesByTheClock) {
  CloudHooks.milliseconds = Clock;
  ResetCloudLayers(4, 0, 1500);
  const float inside[3] = {0, 1500, 0}, still[3] = {0, 0, 0}, forward[3] = {0, 0, 300};
  Look(0, 1500, 0, 0);
  Now = 1000;
  DrawCloudFlythrough(inside, still);
  const FlythroughOverlay before = FlythroughOverlays[0];
  Now = 1100;
  DrawCloudFlythrough(inside, still);
  EXPECT_EQ(FlythroughOverlays[0].counter, before.counter);
  Now = 1200;
  DrawCloudFlythrough(inside, forward);  // 30 units straight ahead
  const float c = FlythroughOverlays[0].counter;
  // 30 x 2.5 off the counter (the fast normalising is within a percent).
  EXPECT_NEAR(std::fmod(before.counter - 75.0f + 200.0f, 200.0f), std::fmod(c, 200.0f), 0.75f);
  Now = 1200 + 5000;
  DrawCloudFlythrough(inside, forward);
  EXPECT_EQ(FlythroughOverlays[0].counter, c);
  CloudHooks.milliseconds = nullptr;
}

TEST_F(Clouds, FlythroughEdgesAndFade) {
  ResetCloudLayers(4, 0, 0);
  struct Case {
    float y;
    int slot;
    float fade;
  } cases[] = {
      {50, -1, 0},        {50.5f, 1, 0.0001f}, {75, 1, 0.25f}, {100, 1, 1},
      {1500, 1, 1},       {3000, 1, 1},        {3075, 1, 0.25f}, {3150, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlythroughSlotAt(c.y), c.slot) << c.y;
    if (c.slot >= 0) {
      EXPECT_NEAR(FlythroughFade(CloudLayerTable[c.slot], c.y), c.fade, 1e-4f) << c.y;
    }
  }
  ResetCloudLayers(0, 0, 0);
  EXPECT_EQ(FlythroughSlotAt(2000), -1);
}

TEST_F(Clouds, FlythroughOverlaysMoveWithTheEye) {
  FlythroughOverlay o{50, 0.25f, 0.75f};
  AdvanceFlythroughOverlay(o, 0, 0, 0, 1);
  EXPECT_EQ(o.counter, 50);
  EXPECT_EQ(o.u, 0.25f);
  // Forward motion lowers the counter: the texture scale c / 400 shrinks.
  AdvanceFlythroughOverlay(o, 10, 0.6f, 0.8f, 1);
  EXPECT_FLOAT_EQ(o.counter, 25);
  EXPECT_FLOAT_EQ(o.u, 0.25f + 0.09f);
  EXPECT_FLOAT_EQ(o.v, 0.75f - 0.12f);
  // Below 1 it restarts 200 higher at a new offset inside the texture.
  AdvanceFlythroughOverlay(o, 10, 0, 0, 1);
  EXPECT_FLOAT_EQ(o.counter, 200);
  EXPECT_GE(o.u, 0);
  EXPECT_LT(o.u, 1);
  AdvanceFlythroughOverlay(o, 1, 0, 0, -1);
  EXPECT_FLOAT_EQ(o.counter, 2.5f);
}

TEST_F(Clouds, OvercastTexturesByVisibility) {
  const char* names[5] = {"cloud0", "cloud2", "cloud4", "cloud5", "cloud7"};
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(SelectCloudTextures(v), 0);
    for (int l = 1; l <= 4; ++l) EXPECT_STREQ(VisibilityCloudLayer(l)->textureName, names[v]) << v;
  }
  EXPECT_EQ(VisibilityCloudLayer(0), nullptr);
  EXPECT_EQ(VisibilityCloudLayer(5), nullptr);
}

}  // namespace
