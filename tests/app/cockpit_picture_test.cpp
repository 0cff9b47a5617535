// The cockpit of every family as the program's flight frame draws it in the
// window's picture: the program's own slots, the views reset to the window's
// size, the 3D cockpit view, the game folder's cockpit models, drawn through
// the OpenGL back end (headless). Every gauge of the panel must show whole
// inside the picture at 640x480 and at 800x600.
//
// A gauge is found by its face: the picture is drawn once as it is and once
// with every face plate of the panel left out; each gauge's face is then a
// square of pixels that differ, apart from the next one. With
// VARNHOLD_COCKPIT_PICTURES naming a folder, the pictures are written there
// (cockpit_<family>_<width>.ppm) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/cockpit_services.h"
#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "objects/cockpit/cockpit.h"
#include "scene/effects/particles.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/scene/sample_scene.h"
#include "tests/scene/test_entity_types.h"

namespace {

struct Family {
  int32_t subtype;
  const char* name;
};
const Family kFamilies[] = {{SubtypeP51, "p51"},     {SubtypeP38, "p38"},     {SubtypeP47, "p47"},
                            {SubtypeBF109, "bf109"}, {SubtypeME262, "me262"}, {SubtypeFW190, "fw190"},
                            {SubtypeSPITFIRE, "spitfire"}};

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

// The connected regions (4-neighbours) of the marked pixels, as boxes.
std::vector<Box> Regions(std::vector<uint8_t> mark, int w, int h) {
  std::vector<Box> out;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!mark[size_t(start)]) continue;
    Box b{w, h, -1, -1};
    mark[size_t(start)] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
      const int p = stack.back(), x = p % w, y = p / w;
      stack.pop_back();
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const size_t q = size_t(n[1]) * size_t(w) + size_t(n[0]);
        if (mark[q]) mark[q] = 0, stack.push_back(int(q));
      }
    }
    out.push_back(b);
  }
  return out;
}

// The panel node (the one painted with the panel's bitmap); its children
// are the gauges' faces.
ModelNode* PanelOf(Shape* s) {
  for (int i = 0; i < s->nodeCount; ++i) {
    ModelNode& n = s->nodes[i];
    if (n.meshes && s->bitmapNames && n.meshes->bitmapIndex < s->bitmapCount &&
        std::string(s->bitmapNames[n.meshes->bitmapIndex]) == "CockpitPanel")
      return &n;
  }
  return nullptr;
}

class CockpitPicture : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  GXC gx{};
  samplescene::Scene scene;
  SettingsBlock saved = Settings;
  int w = 0, h = 0;
  FlightState fs{};
  EntityType type = TypeOf(0x1000, SubtypeP51);
  AircraftEntity* player = nullptr;
  void SetUp() override {
    w = GetParam().first, h = GetParam().second;
    ASSERT_EQ(scene.Start(VARNHOLD_GAME_DIR), 1);
    ForgetModelTextures();
    ASSERT_EQ(samplescene::StartOpenGL(&gx, w, h), 1);
    // The program's slots, then the scene's services the display's start
    // installs, as a flight starts.
    InstallProgramSlots();
    ResetRenderState();
    // The flight's particle lists, which the frame's flash lights read.
    InitParticleEffects();
    Settings.Width = w;
    Settings.ObjectDetail = 4;
    Settings.RealSize = 0;
    MissionClock = MissionClockTime{0, 0, 12, 0};
    FrameTime = FrameStep = 1.0f / 30.0f;
    TimeFactor = 0;  // still needles: the two pictures of a family match
  }
  void TearDown() override {
    FreeParticleEffects();
    if (player) player->flightState = nullptr;
    PlayerEntity = ViewSubject = nullptr;
    if (GXCurrent) GXShutdown(&gx);
    GXCurrent = nullptr;
    ForgetModelTextures();
    CockpitModels = {};
    CockpitFamily = CockpitNone;
    CockpitHooks = {};
    Cockpit3DOn = 1;
    scene.Stop();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    Settings = saved;
    TimeFactor = 1;
  }
  std::vector<uint8_t> Frame() {
    DrawFlightFrame();
    DrawFlightFrameOverlays();
    return gltest::ReadFrame(&gx);
  }
  void Keep(const std::vector<uint8_t>& rgba, const std::string& name) {
    const char* folder = std::getenv("VARNHOLD_COCKPIT_PICTURES");
    if (!folder) return;
    std::ofstream f(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) f.write(reinterpret_cast<const char*>(&rgba[i * 4]), 3);
  }
};

TEST_P(CockpitPicture, EveryGaugeOfEveryPanelIsWholeInThePicture) {
  // One player aircraft over the sample airfield's country, taking each
  // family's type in turn.
  AircraftEntity* a = player = scene.Add(&type, "P51.LST", 86086, 1500, 64000, 0, 0);
  ASSERT_NE(a, nullptr);
  a->flightState = &fs;
  a->loadFactor = 1;
  a->pilotAboard = 1;
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    type.subtype = f.subtype;
    PlayerEntity = ViewSubject = a;
    ResetViews(w, h);
    Cockpit3DOn = 1;
    SetCockpitView();
    ASSERT_EQ(ViewRecords[0].mode, 6);
    LoadFlightCockpit();
    ASSERT_NE(CockpitModels.cockpit, nullptr);
    ModelNode* panel = PanelOf(CockpitModels.cockpit);
    ASSERT_NE(panel, nullptr);

    Frame();  // the first frame of a cockpit sets its lights
    const std::vector<uint8_t> whole = Frame();
    Keep(whole, std::string("cockpit_") + f.name + "_" + std::to_string(w));
    // The faces left out: their pixels show the panel behind.
    int faces = 0;
    std::vector<std::pair<ModelNode*, TerrainMesh*>> hidden;
    for (ModelNode* n = panel->child; n; n = n->sibling, ++faces) hidden.push_back({n, n->meshes}), n->meshes = nullptr;
    const std::vector<uint8_t> bare = Frame();
    for (auto& [n, meshes] : hidden) n->meshes = meshes;
    ASSERT_GE(faces, 14);

    // The gauges hang below the eye line, the middle of the picture; above
    // it the sky and the sight may move from one picture to the next.
    std::vector<uint8_t> differ(size_t(w) * size_t(h));
    for (size_t i = size_t(w) * size_t(h / 2); i < differ.size(); ++i)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(whole[i * 4 + c]) - int(bare[i * 4 + c])) > 8) differ[i] = 1;
    // The marks and numbers of a face are not all of it: close the face
    // over its gaps by marking each pixel's neighbourhood.
    std::vector<uint8_t> grown(differ.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (differ[size_t(y) * size_t(w) + size_t(x)])
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
                grown[size_t(y + dy) * size_t(w) + size_t(x + dx)] = 1;
    std::vector<Box> gauges;
    // Specks where a plate's edge is near the panel's shade are no gauges; a
    // gauge the edge cuts to a sliver goes missing from the count.
    for (const Box& b : Regions(grown, w, h))
      if (b.x1 - b.x0 >= h / 40 && b.y1 - b.y0 >= h / 40) gauges.push_back(b);
    EXPECT_EQ(int(gauges.size()), faces) << "gauges seen in the picture";
    int lowest = 0;
    for (const Box& b : gauges) {
      lowest = std::max(lowest, b.y1);
      // Inside the picture, off its edges, and square: a face the edge
      // cuts is shorter than it is wide.
      EXPECT_GT(b.x0, 0);
      EXPECT_GT(b.y0, 0);
      EXPECT_LT(b.x1, w - 1);
      EXPECT_LT(b.y1, h - 1) << "a gauge at x " << b.x0 << ".." << b.x1 << " runs off the bottom";
      EXPECT_NEAR(b.x1 - b.x0, b.y1 - b.y0, 3) << "gauge at " << b.x0 << "," << b.y0;
    }
    // The lowest row stands clear of the picture's bottom edge.
    EXPECT_LT(lowest, h - h / 50);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CockpitPicture, ::testing::Values(std::pair{640, 480}, std::pair{800, 600}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
