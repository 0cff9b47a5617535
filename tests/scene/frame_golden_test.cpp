// A whole flight frame of the sample dogfight drawn headless on each of the
// three back ends, taken with the screenshot command and compared with our
// own reference pictures (tests/data/scene/frame_<back end>.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gx/GX.h"
#include "gx/GXFont.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/ddraw/ddraw.h"
#include "platform/image/image_convert.h"
#include "flight/ground/callback_object.h"
#include "core/base/random.h"
#include "core/world/armament.h"
#include "flight/weapons/guns.h"
#include "tests/scene/sample_scene.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/support/temp_path.h"

namespace {

constexpr int W = 640, H = 480;

enum BackEnd { OpenGL, Direct3D, Glide };

int StartBackEnd(GXC* c, BackEnd b) {
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  GXResetDeviceTable();
  if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end())
    gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
  switch (b) {
    case OpenGL:
      GXRegisterOpenGL();
      GXResetDeviceTable();
      return GXInit(c, gxtest::Allocate, gxtest::Free, samplescene::LoadGameFile, gxtest::FreeFile,
                    gxtest::Reserved, nullptr, GXApiOpenGL, 0, W, H, 16, 16, nullptr);
    case Direct3D:
      dd::ResetDrivers();
      GXRegisterD3D();
      GXResetDeviceTable();
      return GXInit(c, gxtest::Allocate, gxtest::Free, samplescene::LoadGameFile, gxtest::FreeFile,
                    gxtest::Reserved, nullptr, GXApiDirect3D, 0, W, H, 16, 16, nullptr);
    case Glide:
      setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:2", 1);
      setenv("VARNHOLD_GLIDE_LIBRARY", VHGLIDE_LIBRARY_PATH, 1);
      GXGlideStartup();
      GXRegisterGlide();
      GXResetDeviceTable();
      return GXInit(c, gxtest::Allocate, gxtest::Free, samplescene::LoadGameFile, gxtest::FreeFile,
                    gxtest::Reserved, nullptr, GXApiGlide, 0, W, H, 16, 16, nullptr);
  }
  return 0;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Red, green, blue of a 24- or 32-bit BMP's pixels, top row first; empty
// when the file is not a whole, well-formed picture.
std::vector<uint8_t> RGBOf(const std::vector<uint8_t>& bmp, int* w, int* h) {
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  int32_t offset, bw, bh;
  uint32_t fileSize;
  uint16_t bits;
  std::memcpy(&fileSize, &bmp[2], 4);
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&bw, &bmp[18], 4);
  std::memcpy(&bh, &bmp[22], 4);
  std::memcpy(&bits, &bmp[28], 2);
  const int bytes = bits / 8;
  const int height = bh < 0 ? -bh : bh;
  const size_t pitch = (size_t(bw) * size_t(bytes) + 3) & ~size_t(3);
  if (fileSize != bmp.size() || (bytes != 3 && bytes != 4) || bw <= 0 ||
      size_t(offset) + pitch * size_t(height) > bmp.size())
    return {};
  *w = bw, *h = height;
  std::vector<uint8_t> rgb(size_t(bw) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    const int stored = bh > 0 ? height - 1 - y : y;
    for (int x = 0; x < bw; ++x) {
      const uint8_t* p = &bmp[size_t(offset) + size_t(stored) * pitch + size_t(x) * size_t(bytes)];
      uint8_t* d = &rgb[(size_t(y) * size_t(bw) + size_t(x)) * 3];
      d[0] = p[2], d[1] = p[1], d[2] = p[0];
    }
  }
  return rgb;
}

std::string Reference(const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/scene/" + name + ".png";
}

// One frame per back end, in one process and this order: the Glide board
// library started first, before any GL library, leaves the leak checker
// unable to stop the process at exit.
class FrameGolden : public ::testing::Test {
 protected:
  GXC gx{};
  samplescene::Scene scene;
  void Start(BackEnd b) {
    ASSERT_EQ(scene.Start(VARNHOLD_GAME_DIR), 1);
    ForgetModelTextures();
    ASSERT_EQ(StartBackEnd(&gx, b), 1);
  }
  void Stop() {
    if (GXCurrent) GXShutdown(&gx);
    GXCurrent = nullptr;
    ForgetModelTextures();
    scene.Stop();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  }
  void TearDown() override {
    if (GXCurrent) Stop();
  }
  void ExpectFrame(BackEnd b);
  void ExpectPicture(const char* name);
  void DrawTextLine();
  void ExpectCleanText();
  std::vector<uint8_t> shot_;  // red, green, blue of the last picture
};

// A line of the text layer's colour-keyed font over the frame.
constexpr int TextX = 40, TextY = 60;
void FrameGolden::DrawTextLine() {
  static GXFont font;
  std::memset(&font, 0, sizeof font);
  ASSERT_EQ(GXLoadFont(&font, "Abadi12", 0, 0, 37, 0x103), -1);
  GXBeginText(&font);
  GXDrawText(0xFFFFFFFFu, "Mission Complete: eaP$9 Wimbledon", float(TextX), float(TextY));
  GXEndText();
}

// The glyph cells' frames (pure green in the font sheets) never show
// between the letters of the last picture taken.
void FrameGolden::ExpectCleanText() {
  ASSERT_EQ(shot_.size(), size_t(W) * H * 3);
  int framed = 0;
  for (int y = TextY - 20; y < TextY + 6; ++y)
    for (int x = TextX; x < TextX + 260; ++x) {
      const uint8_t* p = &shot_[(size_t(y) * W + size_t(x)) * 3];
      framed += p[1] > 180 && p[0] < 100 && p[2] < 100;
    }
  EXPECT_EQ(framed, 0) << "cell frame pixels among the letters";
}

// The screenshot command's picture of the frame drawn, compared with the
// reference picture of that name (written beside as PPM when asked).
void FrameGolden::ExpectPicture(const char* name) {
  const auto folder = UniqueTempPath(name);
  std::filesystem::create_directories(folder);
  char shot[600];
  ASSERT_EQ(TakeScreenshot(folder.c_str(), shot, sizeof shot), 1);
  const auto bmp = ReadFile(shot);
  int w = 0, h = 0;
  const auto rgb = RGBOf(bmp, &w, &h);
  shot_ = rgb;
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  std::filesystem::remove_all(folder);

  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
    std::ofstream f(std::string(out) + "/" + name + ".ppm", std::ios::binary);
    f << "P6\n" << W << " " << H << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
  const auto png = ReadFile(Reference(name));
  ASSERT_FALSE(png.empty()) << "no reference picture " << Reference(name);
  std::vector<uint8_t> ref;
  ASSERT_TRUE(ImageConvertToBmp(png.data(), png.size(), "png", ref, kImageBmp24));
  int rw = 0, rh = 0;
  const auto refRgb = RGBOf(ref, &rw, &rh);
  ASSERT_EQ(rw, W);
  ASSERT_EQ(rh, H);
  int differing = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const int d = std::max({std::abs(rgb[i] - refRgb[i]), std::abs(rgb[i + 1] - refRgb[i + 1]),
                            std::abs(rgb[i + 2] - refRgb[i + 2])});
    if (d > 10) ++differing;
  }
  EXPECT_LE(differing, 200) << name;
}

void FrameGolden::ExpectFrame(BackEnd b) {
  static const char* names[] = {"frame_opengl", "frame_d3d", "frame_glide"};
  const char* name = names[b];
  SCOPED_TRACE(name);
  Start(b);
  ASSERT_EQ(scene.Build(0), 1);
  ResetSceneRenderState();
  DrawFlightScene();
  DrawTextLine();
  EXPECT_GE(ObjectsDrawn, 3);  // the wingman and the two coming at them; the player too in the track view
  EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);  // nothing left pushed
  ExpectPicture(name);
  ExpectCleanText();
}

TEST_F(FrameGolden, SampleDogfightOnEachBackEnd) {
  for (BackEnd b : {OpenGL, Direct3D, Glide}) {
    ExpectFrame(b);
    Stop();
  }
}

// The player's guns held for a second, fired and moved as the flight does
// (two .50 calibre guns beside the nose, every round's own tracer mark),
// and a flak burst flashing ahead and above.
void FireGunsAndBurstFlak() {
  SimEntity* p = PlayerEntity;
  SeedRandom(7);  // which rounds carry the tracer mark, whatever ran before
  RuntimeSrand(7);
  GunNode guns[2] = {};
  for (GunNode& g : guns) {
    g.calibre = 0x7001;
    g.rate = 13;
    g.muzzleSpeed = 880;
    g.lastShot = GameTime - 1;
    g.ammunition = 400;
  }
  p->velocity[2] = 110;
  for (int frame = 0; frame < 30; ++frame) {
    GameTime += FrameStep;
    for (SimEntity* s = FirstShell(); s; s = NextShell()) s->Update(FrameStep);
    for (int side = 0; side < 2; ++side) {
      const float muzzle[3] = {p->position[0] + (side ? 3.5f : -3.5f), p->position[1] - 0.5f, p->position[2] + 2};
      const float angles[3] = {p->yaw, p->pitch, p->roll};
      FireGun(&guns[side], muzzle, muzzle, p->velocity, angles, 0, p);
    }
  }
  int tracers = 0;
  for (SimEntity* s = FirstShell(); s; s = NextShell()) tracers += static_cast<ShellEntity*>(s)->tracer;
  EXPECT_GE(tracers, 8);
  // Half way through its pictures; no tick this frame, so it stays there.
  CallbackObject* burst = SpawnFlakBurst(p->position[0] - 30, p->position[1] + 40, p->position[2] + 260);
  ASSERT_NE(burst, nullptr);
  burst->stage = 6;
  for (int32_t& f : IntervalTickFlags) f = 0;
}

// Tracers far and near, and the burst's flash, from the cockpit and from
// the chase view on each back end.
TEST_F(FrameGolden, GunsAndFlakFromTheCockpitAndTheChaseView) {
  static const char* names[3][2] = {{"guns_cockpit_opengl", "guns_chase_opengl"},
                                    {"guns_cockpit_d3d", "guns_chase_d3d"},
                                    {"guns_cockpit_glide", "guns_chase_glide"}};
  for (BackEnd b : {OpenGL, Direct3D, Glide}) {
    for (int view = 0; view < 2; ++view) {
      SCOPED_TRACE(names[b][view]);
      Start(b);
      ASSERT_EQ(scene.Build(0), 1);
      FireGunsAndBurstFlak();
      if (view == 0) {
        Cockpit3DOn = 0;
        SetCockpitViewMode();
      } else {
        SetChaseView();
      }
      ResetSceneRenderState();
      DrawFlightScene();
      EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
      ExpectPicture(names[b][view]);
      Cockpit3DOn = 1;
      Stop();
    }
  }
}

// The sample airfield at noon (sun high, no moon or stars) and at 20:00
// (the moon low in the east, stars), with its terrain, forest border and
// trees: the sky, the ground and the lit ground colour of the evening.
TEST_F(FrameGolden, SampleAirfieldAtNoonAndEvening) {
  struct Case {
    int hour;
    const char* name;
  };
  for (const Case& c : {Case{12, "airfield_1200"}, Case{20, "airfield_2000"}}) {
    SCOPED_TRACE(c.name);
    Start(OpenGL);
    ASSERT_EQ(scene.BuildAirfield(c.hour), 1);
    ResetSceneRenderState();
    // Two frames: the first plants the trees of the near tiles, the second
    // draws them; the ground light of the second is the first's sample.
    DrawFlightScene();
    DrawFlightScene();
    EXPECT_EQ(gx.materialTop, &gx.materialStack[0]);
    EXPECT_EQ(SunUp, c.hour == 12);
    EXPECT_EQ(StarsOn, c.hour == 20);
    // Clumps on the near tiles, with trees where the ground is green.
    int clumps = 0, trees = 0, deer = 0;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
      if (auto* o = dynamic_cast<CallbackObject*>(e); o && e->type == GetEntityType("LARGEPINE"))
        ++clumps, trees += o->extraCount;
      if (e->type == GetEntityType("DEER")) ++deer;
    }
    EXPECT_GT(clumps, 0);
    EXPECT_GT(trees, 0);
    EXPECT_GT(deer, 0);
    ExpectPicture(c.name);
    Stop();
  }
}

// The screenshot never replaces an earlier picture, and a folder it cannot
// write to gives none.
TEST(FrameScreenshot, TakesAFreeNameOnly) {
  GXC gx{};
  ASSERT_EQ(StartBackEnd(&gx, OpenGL), 1);
  GXBeginScene(0, 0, W, H);
  GXClear(0x00336699u, 3);
  ViewRecords[0].viewport[2] = W;
  ViewRecords[0].viewport[3] = H;
  const auto folder = UniqueTempPath("shots");
  std::filesystem::create_directories(folder);
  // Earlier pictures under the next few names the run could give.
  for (int i = 0; i < 1000; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "screen%.3d.bmp", i);
    if (i % 2 == 0) std::ofstream(folder / n) << "earlier";
  }
  char shot[600];
  ASSERT_EQ(TakeScreenshot(folder.c_str(), shot, sizeof shot), 1);
  const std::filesystem::path taken(shot);
  int number = -1;
  ASSERT_EQ(std::sscanf(taken.filename().c_str(), "screen%d.bmp", &number), 1);
  EXPECT_EQ(number % 2, 1);  // the free names only
  int w = 0, h = 0;
  const auto rgb = RGBOf(ReadFile(taken), &w, &h);
  ASSERT_EQ(w, W);
  // The picture holds what the back buffer holds.
  const auto frame = gltest::ReadFrame(&gx);
  for (int at : {0, (H / 2) * W + W / 2, H * W - 1}) {
    EXPECT_EQ(rgb[size_t(at) * 3], frame[size_t(at) * 4]) << at;
    EXPECT_EQ(rgb[size_t(at) * 3 + 1], frame[size_t(at) * 4 + 1]) << at;
    EXPECT_EQ(rgb[size_t(at) * 3 + 2], frame[size_t(at) * 4 + 2]) << at;
  }
  EXPECT_NE(rgb[2], 0);  // not black: the clear colour
  for (int i = 0; i < 1000; i += 2) {
    char n[32];
    std::snprintf(n, sizeof n, "screen%.3d.bmp", i);
    std::ifstream in(folder / n);
    std::string text;
    in >> text;
    ASSERT_EQ(text, "earlier") << n;
  }
  EXPECT_EQ(TakeScreenshot((folder / "missing").c_str(), shot, sizeof shot), 0);
  GXEndScene();
  GXShutdown(&gx);
  GXCurrent = nullptr;
  std::filesystem::remove_all(folder);
}

}  // namespace
