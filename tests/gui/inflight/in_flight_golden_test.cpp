// The in-flight menu drawn over the flight through the OpenGL back end
// (headless), compared with a reference picture of our own,
// tests/data/gui/in_flight_menu.png: the map tiles, the player's and an
// enemy's icons, two waypoints, the menu bar in the text layer's font and
// the player's data window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_cdib.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"
#include "tests/gui/gui_fixture.h"
#include "tests/scene/test_entity_types.h"
#include "tests/support/gx_device_fixture.h"

namespace {

using namespace guitest;

EntityType P51 = TypeOf(0x1000, 0x1000);
EntityType B17 = TypeOf(0x1000, 0x1006);

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InFlightGolden : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    SetSettingsDefaults();
    gxtest::Files().clear();
    // The text layer's sheets stand in for all three GUI fonts.
    const std::filesystem::path fonts = VARNHOLD_STAGE_FONTS;
    gxtest::Files()["Abadi12.bmp"] = ReadAll(fonts / "Abadi12.bmp");
    gxtest::Files()["Abadi10.bmp"] = ReadAll(fonts / "Abadi10.bmp");
    gxtest::Files()["Spartan12.bmp"] = gxtest::Files()["Abadi12.bmp"];
    ASSERT_FALSE(gxtest::Files()["Abadi12.bmp"].empty());
    // Tiles in shades of field green with a darker edge, one per row and column.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 6; ++c)
        Both("MapTile" + std::to_string(r) + std::to_string(c) + ".bmp", 64, 64, [=](int x, int y) {
          return x == 0 || y == 0 ? 1 : 2 + (r + c) % 2;
        }, {0x00FF00FFu, 0x00204020u, 0x00507848u, 0x00608850u});
    auto plane = [](int x, int y) {
      const bool body = x >= 14 && x < 18 && y >= 4 && y < 28;
      const bool wings = y >= 12 && y < 16 && x >= 3 && x < 29;
      const bool tail = y >= 23 && y < 26 && x >= 10 && x < 22;
      return body || wings || tail ? 1 : 0;
    };
    Both("AL_fgterhi.bmp", 32, 32, plane, {0x00FF00FFu, 0x00FFFF00u});
    Both("AX_bmber.bmp", 32, 32, plane, {0x00FF00FFu, 0x00FF2020u});
    auto ring = [](int x, int y) {
      const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      return d < 64 && d > 25 ? 1 : 0;
    };
    Both("ALwp_A.bmp", 32, 32, ring, {0x00FF00FFu, 0x00FFC040u});
    Both("ALwp_Bhi.bmp", 32, 32, ring, {0x00FF00FFu, 0x00FFFFFFu});
    Both("HdrInFlight.bmp", 64, 64, [](int, int y) { return y < 60 ? 1 : 2; }, {0x00FF00FFu, 0x00283828u, 0x0080A080u});
    Both("DataWindow.bmp", 64, 64, [](int x, int y) {
      return (x < 16 || x >= 32 || y < 16 || y >= 32) ? 1 : 2;
    }, {0x00FF00FFu, 0x00406060u, 0x00203030u});
    File("DataWindow.RGN", Rgn(FrameRegions(16)));
    File("3dDataWindow.RGN", Rgn(FrameRegions(16)));
    Mount();
    StartDisplay();
    GXRegisterOpenGL();
    GXResetDeviceTable();
    ASSERT_EQ(GXInit(&gx_, gxtest::Allocate, gxtest::Free, gxtest::LoadFile, gxtest::FreeFile, gxtest::Reserved,
                     nullptr, GXApiOpenGL, 0, 800, 600, 16, 16, nullptr),
              1);
    // The overlay ends its scene without presenting: the picture stays in
    // the back buffer to be read.
    GUIGXOps.endOverlay = [](int) {
      GXPopState();
      GXEndScene();
    };
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    PlayerEntity = nullptr;
    FreeFlightWaypoints();
    FreePool(Pools::SimNoFree);
    Pools::SimNoFree = nullptr;
    DestroyEntityRegistry();
    GXShutdown(&gx_);
    InFlightMenuOpen = 0;
    FrontEnd::TearDown();
  }
  // A skin for the GUI and its "3d" texture twin for GX: one 8-bit picture.
  void Both(const std::string& name, int w, int h, std::function<int(int, int)> index,
            const std::vector<uint32_t>& palette) {
    std::vector<uint8_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = uint8_t(index(x, y));
    const std::vector<uint8_t> bmp = GXNullMakeBMP(w, h, px, palette);
    File(name, bmp);
    File("3d" + name, bmp);
    gxtest::Files()["3d" + name] = bmp;
  }
  AircraftEntity* Aircraft(EntityType* type, float x, float y, float z, int side) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = type;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    a->side = side;
    EXPECT_EQ(RegisterEntity(a, 0, int32_t(NewEntityId())), 1);
    return a;
  }
  GXC gx_{};
};

TEST_F(InFlightGolden, TheMenuOverTheFlightMatchesItsReferencePicture) {
  AircraftEntity* player = Aircraft(&P51, 118118, 1500, 76076, 1);
  std::snprintf(player->callSign, sizeof player->callSign, "Red 1");
  player->velocity[2] = 120;
  PlayerEntity = player;
  Aircraft(&B17, 112000, 4000, 80000, 2);
  for (int i = 0; i < 2; ++i) {
    FlightWaypoint* w = NewFlightWaypoint();
    w->x = 121000.0f + 3000.0f * i;
    w->z = 72000.0f - 2500.0f * i;
    w->y = 1500;
    ASSERT_TRUE(StoreFlightWaypoint(0, i, w));
  }
  player->waypointSet = 0;
  player->currentWaypoint = 1;
  OpenInFlightMenu();
  GUIFrame();
  GXBeginScene(0, 0, 800, 600);
  GXFillRect(0, 0, 800, 600, 0xFF000000u);
  GXEndScene();
  GUIInvalidateRect(GUIGetRootWindow(), nullptr);
  GUIFrame();
  const int w = gx_.screenWidth, h = gx_.screenHeight;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  gx_.lockFrameBuffer(&lock, &format, 1, 0);
  for (int y = 0; y < h; ++y) gx_.readFrameBuffer(&lock, 0, y, w * 4, &rgba[size_t(y) * size_t(w) * 4]);
  gx_.unlockFrameBuffer(&lock);
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
    std::ofstream f(std::string(out) + "/in_flight_menu.ppm", std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
  int rw = 0, rh = 0;
  const std::vector<uint8_t> ref = ReferencePictureRgb("gui/in_flight_menu.png", &rw, &rh);
  ASSERT_EQ(rw, 800) << "no reference picture";
  ASSERT_EQ(rh, 600);
  EXPECT_LE(DifferingPixels(rgb, ref, 8), 200);
}

}  // namespace
