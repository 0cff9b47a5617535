// Glide back end through the board library: triangles drawn into its
// OpenGL frame buffer and read back through the frame-buffer lock.
#include <dlfcn.h>

#include <vector>

#include "glide_fixture.h"
#include "gx/GXState.h"
#include "platform/opengl/gl_layer.h"

using namespace glidetest;

namespace {

const uint16_t kRed = 0xF800, kBlue = 0x001F, kGreen = 0x07E0;

struct GlideRender : ::testing::Test {
  GXC ctx{};
  void SetUp() override {
    Boards("0:4:1:2");
    ASSERT_EQ(StartGlide(&ctx), 1);
    GXBeginScene(0, 0, 640, 480);
    GXClear(0x000000FFu, 3);
  }
  void TearDown() override {
    if (GXCurrent == &ctx) {
      GXEndScene();
      GXShutdown(&ctx);
    }
    GXGlideExit();
  }
  // The back buffer as 5-6-5 pixels, top row first.
  std::vector<uint16_t> Frame() {
    std::vector<uint16_t> px(640 * 480);
    GXFrameBufferLock lock{};
    GXPixelFormat format{};
    EXPECT_EQ(ctx.lockFrameBuffer(&lock, &format, 1, 0), -1);
    EXPECT_EQ(format.id, GXFormatRGB565);
    for (int y = 0; y < 480; ++y) EXPECT_EQ(ctx.readFrameBuffer(&lock, 0, y, 640 * 2, &px[size_t(y) * 640]), -1);
    ctx.unlockFrameBuffer(&lock);
    return px;
  }
  void Quad(float x0, float y0, float x1, float y1, uint32_t colour, float rhw = 0.5f) {
    const GXVertex v[4] = {V(x0, y0, colour, 0, 0, rhw), V(x1, y0, colour, 1, 0, rhw), V(x1, y1, colour, 1, 1, rhw),
                           V(x0, y1, colour, 0, 1, rhw)};
    const int16_t i[6] = {0, 1, 2, 0, 2, 3};
    if (ctx.stateDirty) {
      ctx.applyState(0);
      ctx.stateDirty = 0;
    }
    ctx.drawTriangles(v, 4, i, 6);
  }
};

uint16_t At(const std::vector<uint16_t>& px, int x, int y) { return px[size_t(y) * 640 + size_t(x)]; }

TEST_F(GlideRender, UntexturedTrianglesTakeTheirColourAndTheNearestWins) {
  Quad(100, 100, 200, 200, 0xFFFF0000u, 0.2f);  // far red
  Quad(150, 150, 250, 250, 0xFF00FF00u, 0.8f);  // near green over it
  Quad(120, 120, 180, 180, 0xFF0000FFu, 0.1f);  // farther still, behind the red
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 110, 110), kRed);
  EXPECT_EQ(At(px, 175, 175), kGreen);
  EXPECT_EQ(At(px, 130, 130), kRed);
  EXPECT_EQ(At(px, 240, 240), kGreen);
  EXPECT_EQ(At(px, 50, 50), kBlue);
  EXPECT_EQ(At(px, 300, 120), kBlue);
}

// State sent again with the values it has keeps the batch going; a real
// change draws what was gathered under the old state first.
TEST_F(GlideRender, OnlyARealChangeOfStateEndsABatch) {
  void* library = dlopen(VHGLIDE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  auto draws = reinterpret_cast<int (*)()>(dlsym(library, "vhGlideDrawCount"));
  ASSERT_NE(draws, nullptr);
  Quad(100, 100, 200, 200, 0xFFFF0000u);
  const int before = draws();
  ctx.applyState(1);  // every state word sent again, unchanged
  Quad(300, 100, 400, 200, 0xFFFF0000u);
  EXPECT_EQ(draws(), before);
  GXSetState(GXStateBlendMode, 2);
  Quad(150, 150, 250, 250, 0x80FF0000u);
  EXPECT_EQ(draws(), before + 1);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 120, 120), kRed);
  EXPECT_EQ(At(px, 350, 150), kRed);
  EXPECT_EQ(At(px, 175, 175), kRed);  // half red over red
  const uint16_t mixed = At(px, 225, 225);  // half red over the blue clear
  EXPECT_NEAR(mixed >> 11, 16, 1);
  EXPECT_NEAR(mixed & 31, 15, 1);
  dlclose(library);
}

// Table fog: the amount at a vertex is interpolated by w between the two
// table entries around it (entry i stands for guFogTableIndexToW(i)); before
// the first entry it is the first's, past the last the last's. Black squares
// in white fog, the table 0 everywhere but where the case puts 255.
TEST_F(GlideRender, TableFogInterpolatesBetweenTheEntriesAroundW) {
  struct Case {
    float w;
    int entry;  // 255 here, 0 elsewhere
    int red;    // five-bit red of the fogged black
  } cases[] = {
      {24.0f, 19, 19},   // 5/8 of the way from entry 18 (w 21.3) to 19 (w 25.6)
      {3.0f, 7, 19},     // 5/8 of the way from entry 6 (w 2.67) to 7 (w 3.2)
      {22.4f, 18, 23},   // 1/4 of the way from entry 18 to 19, falling from 255
      {0.5f, 0, 31},     // before the first entry
      {100000.0f, 63, 31},  // past the last (w 52429)
      {24.0f, 20, 0},    // an entry beyond the neighbours does not reach
  };
  for (const Case& c : cases) {
    uint8_t table[64] = {};
    table[c.entry] = 255;
    glide.grFogTable(table);
    glide.grFogColorValue(0x00FFFFFFu);
    glide.grFogMode(2);
    GXClear(0, 3);
    Quad(100, 100, 200, 200, 0xFF000000u, 1.0f / c.w);
    const uint16_t p = Frame()[size_t(150) * 640 + 150];
    EXPECT_NEAR(p >> 11, c.red, 1) << "w " << c.w << " entry " << c.entry;
  }
  glide.grFogMode(0);
}

TEST_F(GlideRender, AlphaBlendModeMixesWithTheFrame) {
  GXSetState(GXStateBlendMode, 2);
  Quad(100, 100, 200, 200, 0x80FF0000u);
  const uint16_t p = Frame()[size_t(150) * 640 + 150];
  const int red = p >> 11, blue = p & 31;
  EXPECT_NEAR(red, 16, 1);
  EXPECT_NEAR(blue, 15, 1);
}

TEST_F(GlideRender, TexturesDrawTheirTexelsAndTheKeyedOnesGo) {
  // 8 x 8: left half green (index 1), right half the key colour (index 2).
  std::vector<uint8_t> texels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texels[size_t(y * 8 + x)] = x < 4 ? 1 : 2;
  Files()["keyed.bmp"] = GXNullMakeBMP(8, 8, texels, {0, 0x0000FF00u, 0x00FF00FFu});
  GXTexture* t = GXLoadTexture("keyed", GXFormatPal8, 0);
  ASSERT_NE(t->serial, 0);
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  Quad(100, 100, 164, 164, 0xFFFFFFFFu);
  GXPopTexture();
  GXUpdateTextureResidency(0);
  Quad(300, 100, 364, 164, 0xFFFF0000u);  // untextured again: the constant colour path
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 110, 130), kGreen);
  EXPECT_EQ(At(px, 126, 110), kGreen);
  EXPECT_EQ(At(px, 150, 130), kBlue);  // keyed out: the clear colour shows
  EXPECT_EQ(At(px, 160, 160), kBlue);
  EXPECT_EQ(At(px, 330, 130), kRed);
}

TEST_F(GlideRender, TextureMemoryMapShowsFreeAndUsedBlocks) {
  GXTexture owner{};
  owner.framesUnused = 20;  // recency 1/3: red 2/3
  owner.framesResident = 20;  // age 1/2: some blue
  uint32_t at;
  int unit, index;
  ASSERT_EQ(GXAllocTMUMemory(&at, &unit, &index, 0, 64 * 600, &owner), -1);  // one row of the map
  GXClear(0, 3);
  GXDrawTMUMaps();
  const std::vector<uint16_t> px = Frame();
  // Row 48 is the used block (red for an unused texture, blue for its
  // score); the rows below are the free rest, green.
  const uint16_t used = At(px, 30, 48), free = At(px, 30, 52);
  EXPECT_GT(used >> 11, 10);
  EXPECT_EQ((used >> 5) & 63, 0);
  EXPECT_GT(used & 31, 0);
  EXPECT_EQ(free >> 11, 0);
  EXPECT_GT((free >> 5) & 63, 30);
  EXPECT_EQ(At(px, 10, 60), 0);  // left of the map
}

TEST_F(GlideRender, WriteLocksPutPixelsIn) {
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  ASSERT_EQ(ctx.lockFrameBuffer(&lock, &format, 1, 1), -1);
  const std::vector<uint16_t> row(100, kGreen);
  EXPECT_EQ(ctx.writeFrameBuffer(&lock, 10, 20, 200, row.data()), -1);
  // Outside the buffer: refused, nothing written.
  EXPECT_EQ(ctx.writeFrameBuffer(&lock, 600, 20, 200, row.data()), 1);
  EXPECT_EQ(ctx.writeFrameBuffer(&lock, 0, 480, 2, row.data()), 1);
  ctx.unlockFrameBuffer(&lock);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 10, 20), kGreen);
  EXPECT_EQ(At(px, 109, 20), kGreen);
  EXPECT_EQ(At(px, 110, 20), kBlue);
  EXPECT_EQ(At(px, 10, 21), kBlue);
}

// Another OpenGL user of the thread (the program's own front end or device
// probe) may leave its context current between two frames: what the board
// draws and reads is still its own frame, not the other context's.
TEST_F(GlideRender, DrawsLandInItsOwnFrameWhenAnotherContextIsCurrent) {
  ASSERT_EQ(GLLibraryLoad(nullptr), 1);
  void* window = GLCreateWindow("another", 64, 64, 1);
  ASSERT_NE(window, nullptr);
  void* other = GLCreateContext(window, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(GLCurrentContext(), other);
  Quad(200, 200, 400, 400, 0xFFFF0000u);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 300, 300), kRed);
  EXPECT_EQ(At(px, 30, 30), kBlue);
  EXPECT_NE(GLCurrentContext(), other);
  GLDestroyContext(other);
  GLDestroyWindow(window);
  GLLibraryUnload();
}

}  // namespace
