// Glide back end through the board library: triangles drawn into its
// OpenGL frame buffer and read back through the frame-buffer lock.
#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <string>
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
  // The board library started again with a texture of its own for each
  // texture instead of layers of texture arrays.
  void RestartWithoutTextureArrays() {
    GXEndScene();
    GXShutdown(&ctx);
    GXGlideExit();
    setenv("VARNHOLD_GLIDE_TEXTURE_ARRAYS", "0", 1);
    SetUp();
    unsetenv("VARNHOLD_GLIDE_TEXTURE_ARRAYS");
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
  // Opaque, depth-tested with less-or-equal and depth-written, every alpha
  // passing, no key: where waiting batches may share draws.
  void OpaqueDepthWritten() {
    glide.grDepthBufferMode(2);
    glide.grDepthBufferFunction(3);
    glide.grDepthMask(1);
    glide.grAlphaBlendFunction(4, 0, 4, 0);
    glide.grAlphaTestFunction(7);
    glide.grChromakeyMode(0);
  }
  void Quad(float x0, float y0, float x1, float y1, uint32_t colour, float rhw = 0.5f, uint32_t specular = 0) {
    const GXVertex v[4] = {V(x0, y0, colour, 0, 0, rhw, specular), V(x1, y0, colour, 1, 0, rhw, specular),
                           V(x1, y1, colour, 1, 1, rhw, specular), V(x0, y1, colour, 0, 1, rhw, specular)};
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

// The draws the board library has sent to OpenGL since it was loaded,
// through a handle of its own.
struct DrawCount {
  void* library = dlopen(VHGLIDE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  int (*count)() = reinterpret_cast<int (*)()>(dlsym(library, "vhGlideDrawCount"));
  ~DrawCount() {
    if (library) dlclose(library);
  }
  int operator()() const { return count ? count() : -1; }
};

// An 8 x 8 palettized texture of these texels (index 1 everywhere by
// default) and palette, loaded.
GXTexture* Texture(const char* name, const std::vector<uint32_t>& palette,
                   const std::vector<uint8_t>& texels = std::vector<uint8_t>(64, 1)) {
  Files()[std::string(name) + ".bmp"] = GXNullMakeBMP(8, 8, texels, palette);
  GXTexture* t = GXLoadTexture(name, GXFormatPal8, 0);
  EXPECT_NE(t->serial, 0) << name;
  return t;
}

// Binds a texture through the texture manager, as drawing does.
void Bind(GXTexture* t) {
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  GXPopTexture();
}

// State sent again with the values it has keeps the batch going; a real
// change ends it, and a blended batch is drawn after what came before it.
TEST_F(GlideRender, OnlyARealChangeOfStateEndsABatch) {
  const DrawCount Draws;
  Quad(100, 100, 200, 200, 0xFFFF0000u);
  const int before = Draws();
  ctx.applyState(1);  // every state word sent again, unchanged
  Quad(300, 100, 400, 200, 0xFFFF0000u);
  GXSetState(GXStateBlendMode, 2);
  Quad(150, 150, 250, 250, 0x80FF0000u);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(Draws(), before + 2);  // the two red squares, then the blended one
  EXPECT_EQ(At(px, 120, 120), kRed);
  EXPECT_EQ(At(px, 350, 150), kRed);
  EXPECT_EQ(At(px, 175, 175), kRed);  // half red over red
  const uint16_t mixed = At(px, 225, 225);  // half red over the blue clear
  EXPECT_NEAR(mixed >> 11, 16, 1);
  EXPECT_NEAR(mixed & 31, 15, 1);
}

// Opaque batches that write depth under a less-or-equal test wait, one draw
// for the textures of one size (layers of one texture array) whatever order
// they came in, and the nearest still wins. A
// blended batch between two of them sees only what came before it: the
// square after it, nearer than the first but behind the blended one, stays
// hidden where the blended one lies. A batch at the same depth as a recent
// one keeps its place after it. Translucent batches of one state wait in
// order and share a draw.
TEST_F(GlideRender, OpaqueBatchesShareADrawPerTextureAndKeepTheirOrderAroundBlending) {
  const DrawCount Draws;
  GXTexture* white = Texture("white", {0, 0x00FFFFFFu});
  GXTexture* green = Texture("green", {0, 0x0000FF00u});
  GXClear(0, 3);
  Bind(white);
  Quad(100, 100, 200, 200, 0xFFFF0000u, 0.2f);  // far red
  Bind(green);
  Quad(300, 100, 400, 200, 0xFFFFFFFFu, 0.5f);
  Bind(white);
  Quad(150, 150, 250, 250, 0xFF0000FFu, 0.8f);  // near blue, over the red
  Bind(green);
  Quad(350, 150, 450, 250, 0xFFFF0000u, 0.1f);  // black (green texels, red light) behind the first green
  Bind(white);
  Quad(90, 90, 110, 110, 0xFF0000FFu, 0.1f);  // blue behind the red
  int before = Draws();
  std::vector<uint16_t> px = Frame();
  EXPECT_EQ(Draws(), before + 1);
  EXPECT_EQ(At(px, 120, 120), kRed);
  EXPECT_EQ(At(px, 175, 175), kBlue);
  EXPECT_EQ(At(px, 240, 240), kBlue);
  EXPECT_EQ(At(px, 375, 175), kGreen);
  EXPECT_EQ(At(px, 425, 225), 0);
  EXPECT_EQ(At(px, 105, 105), kRed);
  EXPECT_EQ(At(px, 95, 95), kBlue);

  GXClear(0, 3);
  Bind(white);
  // The blended mode once before, so that the squares before and after the
  // blended one are drawn under one state (mode 0 keeps the alpha combine).
  for (int mode : {2, 0}) {
    GXSetState(GXStateBlendMode, mode);
    ctx.applyState(0);
  }
  before = Draws();
  Quad(100, 100, 200, 200, 0xFFFF0000u, 0.2f);  // far red
  GXSetState(GXStateBlendMode, 2);
  Quad(100, 100, 200, 200, 0x800000FFu, 0.5f);  // half blue over it, nearer
  GXSetState(GXStateBlendMode, 0);
  Quad(100, 100, 200, 200, 0xFF00FF00u, 0.3f);  // green between the two
  Quad(300, 300, 350, 350, 0xFF00FF00u, 0.3f);
  px = Frame();
  EXPECT_EQ(Draws(), before + 3);
  const uint16_t mixed = At(px, 150, 150);  // half blue over red, no green
  EXPECT_NEAR(mixed >> 11, 16, 1);
  EXPECT_EQ((mixed >> 5) & 63, 0);
  EXPECT_NEAR(mixed & 31, 15, 1);
  EXPECT_EQ(At(px, 320, 320), kGreen);

  // A decal at the depth of the surface drawn just before it stays after
  // it, though a batch of its state (dither off) waits from before the
  // surface (dither on).
  GXClear(0, 3);
  before = Draws();
  auto dither = [&](int on) {
    GXSetState(GXStateDither, on);
    ctx.applyState(0);
  };
  dither(0);
  Quad(400, 300, 450, 350, 0xFF00FF00u, 0.5f);
  dither(1);
  Quad(100, 100, 200, 200, 0xFFFF0000u, 0.5f);  // the red surface
  dither(0);
  Quad(120, 120, 160, 160, 0xFF00FF00u, 0.5f);  // the green decal on it
  px = Frame();
  EXPECT_EQ(Draws(), before + 3);
  EXPECT_EQ(At(px, 140, 140), kGreen);
  EXPECT_EQ(At(px, 180, 180), kRed);
  EXPECT_EQ(At(px, 420, 320), kGreen);

  // Translucent batches that differ only in their texture (layers of one
  // array) share a draw and keep their order: half green over half red.
  // The state goes out while a texture is bound, so that the colour is
  // the texel's times the vertex's.
  GXClear(0, 3);
  GXPushTexture(white);
  GXSetState(GXStateBlendMode, 2);
  ctx.applyState(0);
  ctx.stateDirty = 0;
  GXUpdateTextureResidency(0);
  GXPopTexture();
  before = Draws();
  Quad(100, 100, 200, 200, 0x80FF0000u, 0.5f);  // white texels, red light
  Bind(green);
  Quad(150, 150, 250, 250, 0x80FFFFFFu, 0.6f);  // green texels, white light
  px = Frame();
  EXPECT_EQ(Draws(), before + 1);
  const uint16_t over = At(px, 175, 175);
  EXPECT_NEAR(over >> 11, 8, 1) << "the red, halved again under the green";
  EXPECT_NEAR((over >> 5) & 63, 32, 1);
  EXPECT_NEAR(At(px, 120, 120) >> 11, 16, 1);
}

// With a texture of its own for each texture, opaque batches after a
// translucent one are gathered per texture again, and none of them goes
// before it: the white square behind the translucent one, drawn after it,
// stays hidden (drawn before it, it would show through).
TEST_F(GlideRender, OpaqueBatchesAfterATranslucentOneAreGatheredPerTexture) {
  RestartWithoutTextureArrays();
  const DrawCount Draws;
  GXTexture* white = Texture("white", {0, 0x00FFFFFFu});
  GXTexture* green = Texture("green", {0, 0x0000FF00u});
  // Each mode goes out while a texture is bound, so that the colour is the
  // texel's times the vertex's.
  auto mode = [&](int m) {
    GXPushTexture(white);
    GXUpdateTextureResidency(0);
    GXSetState(GXStateBlendMode, m);
    ctx.applyState(0);
    ctx.stateDirty = 0;
    GXPopTexture();
  };
  mode(0);
  const int before = Draws();
  Bind(white);
  Quad(100, 100, 150, 150, 0xFFFFFFFFu);
  mode(2);
  Quad(300, 300, 350, 350, 0x80FF0000u, 0.8f);  // half red, near
  mode(0);
  Quad(300, 300, 350, 350, 0xFFFFFFFFu, 0.2f);  // white, behind it
  Bind(green);
  Quad(200, 100, 250, 150, 0xFFFFFFFFu);
  Bind(white);
  Quad(400, 100, 450, 150, 0xFFFFFFFFu);
  const std::vector<uint16_t> px = Frame();
  // The first white, the translucent one, then white and green.
  EXPECT_EQ(Draws(), before + 4);
  const uint16_t over = At(px, 325, 325);  // half red over the blue clear
  EXPECT_EQ((over >> 5) & 63, 0) << "no white under the translucent square";
  EXPECT_NEAR(over >> 11, 16, 1);
  EXPECT_EQ(At(px, 125, 125), 0xFFFF);
  EXPECT_EQ(At(px, 225, 125), kGreen);
  EXPECT_EQ(At(px, 425, 125), 0xFFFF);
}

// A texture whose memory is written again while batches drawn with it wait
// is drawn with the texels it had: what waits is drawn before it goes.
TEST_F(GlideRender, BatchesWaitingForATextureAreDrawnBeforeItsMemoryIsWritten) {
  OpaqueDepthWritten();
  glide.grFogMode(0);
  glide.grColorCombine(3, 1, 0, 1, 0);  // iterated colour times texel
  auto square = [](float x0, float y0, float x1, float y1) {
    auto v = [](float x, float y, float s, float t) {
      GlideVertex g{};
      g.x = x, g.y = y, g.r = g.g = g.b = g.a = 255.0f, g.oow = 0.5f;
      g.tmu[0] = {s * 0.5f, t * 0.5f, 0.5f};
      return g;
    };
    const GlideVertex a = v(x0, y0, 0, 0), b = v(x1, y0, 256, 0), c = v(x1, y1, 256, 256), d = v(x0, y1, 0, 256);
    glide.grDrawTriangle(&a, &b, &c);
    glide.grDrawTriangle(&a, &c, &d);
  };
  std::vector<uint16_t> texels(64, kRed);
  GlideTexInfo info{5, 5, GlideAspect1x1, GlideTexFmtRGB565, texels.data()};  // 8 x 8
  glide.grTexDownloadMipMap(0, 0, GlideMipMapLevelMaskBoth, &info);
  glide.grTexSource(0, 0, GlideMipMapLevelMaskBoth, &info);
  square(100, 100, 200, 200);
  std::fill(texels.begin(), texels.end(), kGreen);
  glide.grTexDownloadMipMap(0, 0, GlideMipMapLevelMaskBoth, &info);
  square(300, 100, 400, 200);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 150, 150), kRed);
  EXPECT_EQ(At(px, 350, 150), kGreen);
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
      {16.0f, 16, 31},   // exactly on entry 16, the first of its group of four
      {15.9f, 16, 30},   // just below it: 31/32 of the way from entry 15 (w 12.8)
      {50000.0f, 63, 22},   // 0.72 of the way from entry 62 (w 43691) to the last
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

// The board library works a corner out once per batch: the same corners
// given again after a change of state take the new state.
TEST_F(GlideRender, TheSameCornersAfterAChangeOfStateTakeTheNewState) {
  glide.grDepthBufferFunction(3);  // less or equal: the second square lands
  Quad(100, 100, 200, 200, 0xFF000000u);
  uint8_t table[64];
  std::fill(std::begin(table), std::end(table), uint8_t(255));
  glide.grFogTable(table);
  glide.grFogColorValue(0x00FFFFFFu);
  glide.grFogMode(2);
  Quad(100, 100, 200, 200, 0xFF000000u);
  glide.grFogMode(0);
  Quad(300, 100, 400, 200, 0xFF000000u);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 150, 150), 0xFFFF) << "fogged all white";
  EXPECT_EQ(At(px, 350, 150), 0x0000) << "unfogged black";
}

// A caller may hand other corners over from the same place in one batch:
// each is read as it stands then, not taken for the one given there before.
TEST_F(GlideRender, CornersGivenAgainFromOnePlaceAreReadAgain) {
  OpaqueDepthWritten();
  glide.grFogMode(0);
  glide.grColorCombine(1, 0, 0, 2, 0);  // the iterated colour
  GlideVertex v[4] = {};
  auto square = [&](float x0, float y0, float x1, float y1, float red, float green) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
      v[k] = GlideVertex{};
      v[k].x = xs[k], v[k].y = ys[k], v[k].oow = 0.5f;
      v[k].r = red, v[k].g = green, v[k].a = 255.0f;
    }
    glide.grDrawTriangle(&v[0], &v[1], &v[2]);
    glide.grDrawTriangle(&v[0], &v[2], &v[3]);
  };
  square(100, 100, 200, 200, 255.0f, 0.0f);
  square(300, 100, 400, 200, 0.0f, 255.0f);
  const std::vector<uint16_t> px = Frame();
  EXPECT_EQ(At(px, 150, 150), kRed);
  EXPECT_EQ(At(px, 350, 150), kGreen);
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

// Textures of two sizes with their levels, drawn in turns in perspective and
// in fog, where later squares tie in depth with earlier ones (the later
// wins: less-or-equal) and elsewhere lie nearer or farther. With texture
// arrays the batches share one draw; the picture is the one that textures
// of their own (VARNHOLD_GLIDE_TEXTURE_ARRAYS=0), a draw per change of
// texture, give.
TEST_F(GlideRender, TextureArraysDrawThePictureOfOneTextureEachInFewerDraws) {
  auto scene = [&] {
    OpaqueDepthWritten();
    glide.grColorCombine(3, 1, 0, 1, 0);  // iterated colour times texel
    glide.grTexFilterMode(0, 1, 1);
    glide.grTexMipMapMode(0, 1, 1);
    glide.grTexClampMode(0, 0, 0);
    uint8_t table[64];
    glide.guFogGenerateExp(table, 0.3f);
    glide.grFogTable(table);
    glide.grFogColorValue(0x00406080u);
    glide.grFogMode(2);
    // 8 x 8 and 16 x 16 with every level down to 1 x 1, texels of many colours.
    auto texture = [](uint32_t address, int largeLod, uint32_t seed) {
      static std::vector<uint16_t> texels;
      texels.assign(400, 0);
      for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t((i * 2654435761u + seed) >> 7);
      GlideTexInfo info{8, largeLod, GlideAspect1x1, GlideTexFmtRGB565, texels.data()};
      glide.grTexDownloadMipMap(0, address, GlideMipMapLevelMaskBoth, &info);
      return info;
    };
    const GlideTexInfo small = texture(0, 5, 1), large = texture(4096, 4, 2), other = texture(8192, 5, 3);
    // A square whose depth and texture scale fall from top to bottom: the
    // same rows of two squares tie in depth.
    auto square = [](float x0, float y0, float x1, float y1, float nearer) {
      auto v = [&](float x, float y, float s, float t) {
        GlideVertex g{};
        const float oow = (y < 240 ? 0.9f : 0.08f) * nearer;
        g.x = x, g.y = y, g.r = 255.0f, g.g = 200.0f, g.b = 160.0f, g.a = 255.0f, g.oow = oow;
        g.tmu[0] = {s * oow, t * oow, oow};
        return g;
      };
      const GlideVertex a = v(x0, y0, 0, 0), b = v(x1, y0, 768, 0), c = v(x1, y1, 768, 768), d = v(x0, y1, 0, 768);
      glide.grDrawTriangle(&a, &b, &c);
      glide.grDrawTriangle(&a, &c, &d);
    };
    const struct {
      const GlideTexInfo* texture;
      uint32_t address;
      float x0, y0, x1, y1, nearer;
    } squares[] = {
        {&small, 0, 40, 60, 300, 420, 1.0f},      {&large, 4096, 200, 60, 460, 420, 1.0f},
        {&other, 8192, 120, 60, 380, 420, 1.0f},  {&small, 0, 300, 100, 600, 300, 1.2f},
        {&large, 4096, 20, 200, 620, 260, 0.9f},
    };
    for (const auto& q : squares) {
      glide.grTexSource(0, q.address, GlideMipMapLevelMaskBoth, q.texture);
      square(q.x0, q.y0, q.x1, q.y1, q.nearer);
    }
  };
  const DrawCount Draws;
  int before = Draws();
  scene();
  const std::vector<uint16_t> arrays = Frame();
  const int arrayDraws = Draws() - before;

  RestartWithoutTextureArrays();
  before = Draws();
  scene();
  const std::vector<uint16_t> own = Frame();
  const int ownDraws = Draws() - before;

  EXPECT_EQ(arrayDraws, 1);
  EXPECT_EQ(ownDraws, 5);  // every square meets the one before it
  int differing = 0, textured = 0;
  for (size_t i = 0; i < own.size(); ++i) {
    differing += arrays[i] != own[i];
    textured += own[i] != kBlue;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(textured, 100000);
}

// A cut-out's alpha test (texel alpha at least 0xC0) drops the texels below
// the reference and keeps those at it or above: red squares of one alpha
// each on blue.
TEST_F(GlideRender, TheAlphaTestDropsTheTexelsBelowTheReferenceOnly) {
  glide.grDepthBufferMode(2);
  glide.grDepthBufferFunction(3);
  glide.grDepthMask(1);
  glide.grAlphaBlendFunction(4, 0, 4, 0);
  glide.grChromakeyMode(0);
  glide.grFogMode(0);
  glide.grColorCombine(3, 1, 0, 1, 0);
  glide.grAlphaCombine(3, 8, 1, 1, 0);  // the texel's alpha
  glide.grAlphaTestReferenceValue(0xC0);
  glide.grAlphaTestFunction(6);  // greater or equal
  const struct {
    uint16_t alpha;
    bool drawn;
  } cases[] = {{0x00, false}, {0xBF, false}, {0xC0, true}, {0xC1, true}, {0xFF, true}};
  std::vector<std::vector<uint16_t>> texels;
  float x = 40;
  for (const auto& c : cases) {
    texels.emplace_back(64, uint16_t(c.alpha << 8 | 0xE0));  // 8-3-3-2: red
    GlideTexInfo info{5, 5, GlideAspect1x1, GlideTexFmtARGB8332, texels.back().data()};
    const uint32_t address = uint32_t(texels.size() - 1) * 256;
    glide.grTexDownloadMipMap(0, address, GlideMipMapLevelMaskBoth, &info);
    glide.grTexSource(0, address, GlideMipMapLevelMaskBoth, &info);
    GlideVertex v[4] = {};
    const float xs[4] = {x, x + 60, x + 60, x}, ys[4] = {100, 100, 160, 160};
    for (int k = 0; k < 4; ++k) {
      v[k].x = xs[k], v[k].y = ys[k], v[k].oow = 0.5f;
      v[k].r = v[k].g = v[k].b = v[k].a = 255.0f;
      v[k].tmu[0] = {(k == 1 || k == 2) ? 128.0f : 0.0f, k >= 2 ? 128.0f : 0.0f, 0.5f};
    }
    glide.grDrawTriangle(&v[0], &v[1], &v[2]);
    glide.grDrawTriangle(&v[0], &v[2], &v[3]);
    x += 100;
  }
  const std::vector<uint16_t> px = Frame();
  x = 70;
  for (const auto& c : cases) {
    EXPECT_EQ(At(px, int(x), 130), c.drawn ? kRed : kBlue) << "alpha " << c.alpha;
    x += 100;
  }
  glide.grAlphaTestFunction(7);
}

// The additive pass of shiny cut-outs waits past other textures' batches:
// it adds to the surface that stays nearest, and nothing in a cut-out's
// holes.
TEST_F(GlideRender, TheWaitingSpecularPassAddsToTheNearestAndNotInCutOutHoles) {
  std::vector<uint8_t> texels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texels[size_t(y * 8 + x)] = x < 4 ? 1 : 2;
  GXTexture* keyed = Texture("keyed", {0, 0x0000FF00u, 0x00FF00FFu}, texels);
  GXTexture* white = Texture("white", {0, 0x00FFFFFFu});
  GXClear(0, 3);
  GXSetState(GXStateBlendMode, 1);
  const uint32_t shine = 0x00800000u;  // half red, added
  Bind(white);  // both resident before the first square: no download between the squares
  Bind(keyed);
  Quad(100, 100, 164, 164, 0xFFFFFFFFu, 0.5f, shine);
  Bind(white);
  Quad(300, 100, 364, 164, 0xFF0000FFu, 0.5f, shine);
  Quad(100, 140, 130, 170, 0xFF00FF00u, 0.8f);  // plain green, nearer, over a corner of the first
  const std::vector<uint16_t> px = Frame();
  const uint16_t lit = At(px, 110, 110);  // green texels and the shine
  EXPECT_NEAR(lit >> 11, 16, 1);
  EXPECT_EQ((lit >> 5) & 63, 63);
  EXPECT_EQ(lit & 31, 0);
  EXPECT_EQ(At(px, 150, 110), 0);  // a hole: neither texel nor shine
  EXPECT_EQ(At(px, 110, 150), kGreen);  // the nearer square, unlit
  const uint16_t blue = At(px, 330, 130);
  EXPECT_NEAR(blue >> 11, 16, 1);
  EXPECT_EQ(blue & 31, 31);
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

// The model drawers leave out triangles whose box holds no pixel centre on
// this back end too: a mesh of triangles smaller than a pixel, in both snaps
// of the corners, gives the frame it gives with every triangle sent, from
// fewer triangles.
void (*BoardTriangles)(const GXVertex*, int, const int16_t*, int) = nullptr;
int64_t TrianglesHandedOver = 0;
void CountTriangles(const GXVertex* v, int vertexCount, const int16_t* i, int indexCount) {
  TrianglesHandedOver += indexCount / 3;
  BoardTriangles(v, vertexCount, i, indexCount);
}

TEST_F(GlideRender, TrianglesCoveringNoPixelCentreWouldHaveLitNoPixel) {
  EXPECT_EQ(ctx.samplesKnown, 1);
  // With the identity matrices positions are clip coordinates: 0..1 across
  // the 640 x 480 scene. 160 x 120 quads over a fifth of it: 0.8 pixels each.
  const int n = 160, m = 120;
  std::vector<GXVertex> v;
  std::vector<int16_t> idx;
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) {
      const uint32_t colour = 0xFF000000u | uint32_t(i * 255 / n) << 16 | uint32_t(j * 255 / m) << 8 | 0x40u;
      v.push_back(GXVertex{0.4f + 0.2f * float(i) / n, 0.4f + 0.2f * float(j) / m, 0.5f, 1.0f, colour, 0, 0, 0});
    }
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const int16_t a = int16_t(j * (n + 1) + i), b = int16_t(a + 1), c = int16_t(a + n + 1), d = int16_t(c + 1);
      for (int16_t k : {a, b, c, b, d, c}) idx.push_back(k);
    }
  BoardTriangles = ctx.drawTriangles;
  ctx.drawTriangles = CountTriangles;
  for (int wholePixels = 0; wholePixels < 2; ++wholePixels) {
    SCOPED_TRACE(wholePixels ? "corners snapped to whole pixels" : "corners snapped to sixteenths");
    std::vector<uint16_t> frames[2];
    int64_t handed[2] = {0, 0};
    for (int drop = 0; drop < 2; ++drop) {
      ctx.samplesKnown = drop;
      GXEndScene();
      GXBeginScene(0, 0, 640, 480);
      GXClear(0x000000FFu, 3);
      GXPushState();
      GXSetState(GXStateTwoSided, 1);
      GXSetState(GXStateSubPixel, wholePixels ? 0 : 1);
      TrianglesHandedOver = 0;
      GXDrawLitMesh(v.data(), int(v.size()), idx.data(), int(idx.size()), nullptr, 1);
      GXPopState();
      handed[drop] = TrianglesHandedOver;
      frames[drop] = Frame();
    }
    ctx.samplesKnown = 1;
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_GT(std::count_if(frames[1].begin(), frames[1].end(), [](uint16_t p) { return p != kBlue; }), 1000);
    EXPECT_EQ(handed[0], 2 * n * m);
    EXPECT_LT(handed[1] * 3, handed[0] * 2) << handed[1] << " of " << handed[0];
  }
  ctx.drawTriangles = BoardTriangles;
}

}  // namespace
