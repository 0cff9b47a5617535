// The OpenGL back end's slots on a real (software) OpenGL context: state
// translation, clears, the specular pass, vertex-array batching, frame-buffer
// rows, texture levels and BMP loading, suspend and restore.
#include <cstring>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gx/GXState.h"
#include "gx/GXStats.h"

namespace {

GXC gx;

std::vector<std::string> traced;
void Observe(const char* name) { traced.push_back(name); }

class GLBackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(gltest::StartGL(&gx), 1);
    ASSERT_NE(GXGetGLState(), nullptr);
  }
  void TearDown() override {
    GLTraceStop();
    GXShutdown(&gx);
  }
  // Applies the current words, then traces what applying again sends.
  std::vector<std::string> TraceApply(int force) {
    traced.clear();
    GLTraceStart(Observe);
    GXApplyStateGL(force);
    GLTraceStop();
    return traced;
  }
};

// A screen rectangle as two clockwise triangles.
struct Quad {
  GXVertex v[4];
  int16_t idx[6] = {0, 1, 2, 0, 2, 3};
  Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour, uint32_t specular = 0) {
    const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) v[i] = GXVertex{xy[i][0], xy[i][1], z, 1.0f, colour, specular, uv[i][0], uv[i][1]};
  }
  void Draw() const { GXDrawTrianglesGL(v, 4, idx, 6); }
};

void Untextured() { GXSelectTextureGL(&gx.nullTexture); }

TEST_F(GLBackEnd, StartsWithItsDeviceFormatCapsAndFixedState) {
  ASSERT_EQ(gx.deviceFormatCount, 1);
  const GXPixelFormat& f = gx.deviceFormats[0];
  EXPECT_EQ(f.id, 71);
  EXPECT_EQ(f.redMask, 0xFFu);
  EXPECT_EQ(f.greenMask, 0xFF00u);
  EXPECT_EQ(f.blueMask, 0xFF0000u);
  EXPECT_EQ(f.alphaMask, 0xFF000000u);
  EXPECT_EQ(f.bytesPerPixel, 4);
  EXPECT_EQ(gx.textureResidency, 1);
  EXPECT_EQ(gx.texelOffset, 0.0f);
  EXPECT_EQ(gx.caps[capAlphaKey], 1);
  EXPECT_EQ(gx.caps[capKeyRGB], 1);
  EXPECT_EQ(gx.caps[capBlendAlpha], 0);
  EXPECT_EQ(gx.preferredMinFilter, 4);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE, GL_TEXTURE_2D}) {
    GLint on = 0;
    gl.GetIntegerv(cap, &on);
    EXPECT_EQ(on, 1) << cap;
  }
  // No scissor box until a scene smaller than the screen asks for one.
  GLint scissor = 1;
  gl.GetIntegerv(GL_SCISSOR_TEST, &scissor);
  EXPECT_EQ(scissor, 0);
  GLint lighting = 1;
  gl.GetIntegerv(GL_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 0);
  EXPECT_NE(GXGetGLState()->renderer[0], '\0');
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLBackEnd, ForcedApplySendsEverythingAndTheNextApplyNothing) {
  GXSetState(GXStateDepthCompare, 2);
  GXSetState(GXStateBlendMode, 1);
  EXPECT_GE(TraceApply(1).size(), 10u);
  EXPECT_TRUE(TraceApply(0).empty());
  EXPECT_TRUE(TraceApply(0).empty());
}

TEST_F(GLBackEnd, ApplySendsOnlyTheFieldsThatChanged) {
  struct Case {
    int id, value;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {GXStateDepthCompare, 2, {"glDepthFunc"}},
      {GXStateDepthCompare, 9, {}},  // no such comparison: nothing sent
      {GXStateDepthWrite, 0, {"glDepthMask"}},
      {GXStateBlendMode, 1, {"glBlendFunc", "glShadeModel", "glAlphaFunc"}},
      {GXStateDither, 0, {"glDisable"}},
      {GXStateMinFilter, 1, {"glTexParameteri", "glTexParameteri"}},
      {GXStateMagFilter, 5, {"glTexParameteri"}},  // filters 4-6 keep magnification
      {GXStateDepthBias, 3, {"glEnable", "glPolygonOffset", "glPixelTransferf"}},
      {GXStatePlaneMask, 0, {"glColorMask"}},
      {GXStatePerspective, 0, {}},
      {GXStateAddressU, 1, {}},
  };
  for (const Case& c : cases) {
    GXResetState(1);
    GXSetState(c.id, c.value);
    EXPECT_EQ(TraceApply(0), c.calls) << "state " << c.id << " = " << c.value;
  }
}

TEST_F(GLBackEnd, BlendModesSetTheAlphaTestAndOpaqueFlag) {
  const int modes[3][2] = {{0, 1}, {1, 1}, {2, 0}};
  for (const auto& m : modes) {
    GXSetState(GXStateBlendMode, m[0]);
    GXApplyStateGL(0);
    EXPECT_EQ(GXGetGLState()->opaqueBlend, m[1]) << "mode " << m[0];
  }
  GXSetState(GXStateBlendMode, 1);
  GXApplyStateGL(0);
  GLint func = 0;
  gl.GetIntegerv(GL_ALPHA_TEST_FUNC, &func);
  EXPECT_EQ(func, GL_GREATER);
}

TEST_F(GLBackEnd, DepthOnlyClearWorksWithDepthWritesOffAndKeepsTheMasks) {
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateDepthCompare, 2);  // less
  GXApplyStateGL(0);
  Quad(0, 0, 100, 100, 0.2f, 0xFFFF0000u).Draw();
  GXSetState(GXStateDepthWrite, 0);
  GXApplyStateGL(0);
  GXClearGL(0, 2);

  GLint depthWrites = 1;
  gl.GetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, 0);
  GLint mask[4] = {};
  gl.GetIntegerv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], 1);
  EXPECT_EQ(mask[3], 0);

  // Behind the red quad's depth, yet drawn: the depth buffer was cleared.
  Quad(0, 0, 100, 100, 0.5f, 0xFF00FF00u).Draw();
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 50, 50), 0x00FF00u);
}

TEST_F(GLBackEnd, KeyedBlendDrawsOnlyTexelsAboveAlphaPointSix) {
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateBlendMode, 1);
  GXApplyStateGL(0);
  const uint8_t alphas[2] = {128, 179};  // 0.5 and 0.7
  GXTexture* textures[2];
  for (int i = 0; i < 2; ++i) {
    GXTexture* t = GXCreateTextureRecord(i ? "a7" : "a5", 71, 0, 1, sizeof(GXGLTexture));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(GXCreateTextureGL(t), -1);
    GXImage level{};
    ASSERT_EQ(GXLockTextureGL(&level, t, 2, 1), -1);
    const uint8_t texel[4] = {255, 255, 255, alphas[i]};
    std::memcpy(level.pixels, texel, 4);
    GXUnlockTextureGL(t, 1);
    ASSERT_EQ(GXLoadVideoTextureGL(t, 1, 1), -1);
    ASSERT_EQ(GXSelectTextureGL(t), -1);
    Quad(float(i * 100), 0, float(i * 100 + 100), 100, 0.5f, 0xFFFFFFFFu).Draw();
    textures[i] = t;
  }
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 50, 50), 0u);
  const uint32_t drawn = gltest::PixelAt(frame, 640, 150, 50);
  EXPECT_NEAR(int(drawn >> 16), 179, 2);  // blended by its alpha
  for (GXTexture* t : textures) {
    GXFreeTextureGL(t);
    gx.free(t);
  }
}

size_t Traced(const char* name) { return size_t(std::count(traced.begin(), traced.end(), std::string(name))); }

// The specular colour is added on top of the diffuse one in the opaque
// modes: in the same draw where that gives the same picture (no fog, a
// depth test that passes on equal depth, no channel above 255), else in an
// added second draw, which a strict depth test then hides.
TEST_F(GLBackEnd, SpecularColourJoinsTheDrawOrIsAddedInASecondOne) {
  struct Case {
    const char* name;
    int blend, fog, compare;
    uint32_t specular;
    size_t draws;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"no specular", 0, 0, 4, 0, 1, 0x808080u},
      {"joined", 0, 0, 4, 0x00400000u, 1, 0xC08080u},
      {"joined, keyed", 1, 0, 4, 0x00000010u, 1, 0x808090u},
      {"fog", 0, 1, 4, 0x00400000u, 2, 0xC08080u},
      {"past 255", 0, 0, 4, 0x00FF0000u, 2, 0xFF8080u},
      {"strict depth", 0, 0, 2, 0x00400000u, 2, 0x808080u},
      {"translucent mode", 2, 0, 4, 0x00FFFFFFu, 1, 0x808080u},
      {"fog factor alone", 0, 0, 4, 0xFF000000u, 1, 0x808080u},
  };
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  for (const Case& c : cases) {
    GXClearGL(0, 3);
    GXSetState(GXStateBlendMode, c.blend);
    GXSetState(GXStateDepthCompare, c.compare);
    GXApplyStateGL(0);
    // Linear fog that ends far behind the quad leaves its colour as it is.
    GXSetFogGL(c.fog, 0.0f, 0.0f, 1.0f, 1000.0f, 2000.0f, 0.0f);
    Quad q(0, 0, 100, 100, 0.5f, 0xFF808080u, c.specular);
    traced.clear();
    GLTraceStart(Observe);
    q.Draw();
    GXFlushGL();
    GLTraceStop();
    EXPECT_EQ(Traced("glDrawElements"), c.draws) << c.name;
    auto frame = gltest::ReadFrame(&gx);
    const uint32_t pixel = gltest::PixelAt(frame, 640, 50, 50);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int((pixel >> shift) & 255u), int((c.pixel >> shift) & 255u), 1) << c.name << std::hex << " " << pixel;
  }
  GXSetFogGL(0, 0, 0, 0, 0, 0, 0);
}

// Batches between two changes of state or texture are one draw; a change,
// and every slot that reads the picture, draws what waits first.
TEST_F(GLBackEnd, BatchesUnderOneStateAndTextureShareADraw) {
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  traced.clear();
  GLTraceStart(Observe);
  Quad(0, 0, 10, 10, 0.5f, 0xFFFF0000u).Draw();
  Quad(20, 0, 30, 10, 0.5f, 0xFF00FF00u).Draw();
  Quad(40, 0, 50, 10, 0.5f, 0xFF0000FFu).Draw();
  EXPECT_EQ(Traced("glDrawElements"), 0u) << "nothing drawn before a change";
  GXSetState(GXStateDepthCompare, 8);
  GXApplyStateGL(0);
  EXPECT_EQ(Traced("glDrawElements"), 1u) << "a change of state draws the three batches at once";
  Quad(60, 0, 70, 10, 0.5f, 0xFFFFFFFFu).Draw();
  GXApplyStateGL(0);  // nothing changed: still waiting
  EXPECT_EQ(Traced("glDrawElements"), 1u);
  GXSelectTextureGL(&gx.nullTexture);  // the texture bound already
  EXPECT_EQ(Traced("glDrawElements"), 1u);
  GLTraceStop();
  auto frame = gltest::ReadFrame(&gx);  // reading draws what waits
  EXPECT_EQ(gltest::PixelAt(frame, 640, 5, 5), 0xFF0000u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 25, 5), 0x00FF00u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 45, 5), 0x0000FFu);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 65, 5), 0xFFFFFFu);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// A 1 x 1 texture of one texel, uploaded.
GXTexture* OneTexel(const char* name, uint32_t rgba) {
  GXTexture* t = GXCreateTextureRecord(name, 71, 0, 1, sizeof(GXGLTexture));
  if (!t || GXCreateTextureGL(t) != -1) return nullptr;
  GXImage level{};
  if (GXLockTextureGL(&level, t, 2, 1) != -1) return nullptr;
  const uint8_t texel[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
  std::memcpy(level.pixels, texel, 4);
  GXUnlockTextureGL(t, 1);
  return GXLoadVideoTextureGL(t, 1, 1) == -1 ? t : nullptr;
}

// Batches of two textures taking turns share one draw per texture where the
// texels' alpha cannot show in which order they were drawn; else each turn
// is a draw of its own. Either way the nearer surface stays in front.
TEST_F(GLBackEnd, TexturesTakingTurnsAreDrawnTextureByTextureWhereTheOrderCannotShow) {
  struct Case {
    const char* name;
    int blend, compare;
    uint8_t alpha;  // of the second texture's texel
    size_t draws;
  };
  const Case cases[] = {
      {"opaque", 0, 4, 255, 2},        {"cut-out, keyed", 1, 4, 0, 2},  {"opaque, less", 1, 2, 255, 2},
      {"cut-out, not keyed", 0, 4, 0, 3}, {"translucent", 1, 4, 200, 3}, {"no depth test", 0, 8, 255, 3},
  };
  GXBeginSceneGL(0, 0, 640, 480);
  for (const Case& c : cases) {
    GXTexture* red = OneTexel("red", 0xFF0000FFu);
    GXTexture* green = OneTexel("green", 0x00FF0000u | c.alpha);
    ASSERT_TRUE(red && green);
    GXClearGL(0, 3);
    GXSetState(GXStateBlendMode, c.blend);
    GXSetState(GXStateDepthCompare, c.compare);
    GXApplyStateGL(0);
    traced.clear();
    GLTraceStart(Observe);
    GXSelectTextureGL(red);
    Quad(0, 0, 100, 100, 0.2f, 0xFFFFFFFFu).Draw();  // near
    GXSelectTextureGL(green);
    Quad(50, 0, 150, 100, 0.6f, 0xFFFFFFFFu).Draw();  // far, half behind the first
    GXSelectTextureGL(red);
    Quad(200, 0, 300, 100, 0.5f, 0xFFFFFFFFu).Draw();
    GXFlushGL();
    GLTraceStop();
    EXPECT_EQ(Traced("glDrawElements"), c.draws) << c.name;
    // Opaque textures may be drawn with blending and the alpha test off;
    // both are on again for what is drawn after the flush.
    GLint blend = 0, alphaTest = 0;
    gl.GetIntegerv(GL_BLEND, &blend);
    gl.GetIntegerv(GL_ALPHA_TEST, &alphaTest);
    EXPECT_EQ(blend, 1) << c.name;
    EXPECT_EQ(alphaTest, 1) << c.name;
    auto frame = gltest::ReadFrame(&gx);
    EXPECT_EQ(gltest::PixelAt(frame, 640, 75, 50), c.compare == 8 && c.alpha == 255 ? 0x00FF00u : 0xFF0000u) << c.name;
    EXPECT_EQ(gltest::PixelAt(frame, 640, 250, 50), 0xFF0000u) << c.name;
    // Where the second quad lies alone: its texel, or nothing through a hole.
    const uint32_t alone = gltest::PixelAt(frame, 640, 125, 50);
    if (c.alpha == 255) {
      EXPECT_EQ(alone, 0x00FF00u) << c.name;
    } else if (c.alpha == 0) {
      EXPECT_EQ(alone, 0u) << c.name;
    }
    for (GXTexture* t : {red, green}) {
      GXFreeTextureGL(t);
      gx.free(t);
    }
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// What the driver holds at each triangle draw the stream sends.
struct DrawState {
  GLint fogArray, blend, alphaTest;
};
std::vector<DrawState> drawStates;
void ObserveDraws(const char* name) {
  if (std::strcmp(name, "glDrawElements") != 0) return;
  DrawState d{};
  gl.GetIntegerv(GL_FOG_COORDINATE_ARRAY, &d.fogArray);
  gl.GetIntegerv(GL_BLEND, &d.blend);
  gl.GetIntegerv(GL_ALPHA_TEST, &d.alphaTest);
  drawStates.push_back(d);
}

// Draws one quad under the blend mode and fog mode and returns the state of
// its one draw.
DrawState DrawnWith(int blend, int fog) {
  GXSetState(GXStateBlendMode, blend);
  GXApplyStateGL(0);
  GXSetFogGL(fog, 0.0f, 0.0f, 1.0f, 1000.0f, 2000.0f, 0.0f);
  drawStates.clear();
  GLTraceStart(ObserveDraws);
  Quad(0, 0, 100, 100, 0.5f, 0xFFFFFFFFu).Draw();
  GXFlushGL();
  GLTraceStop();
  GXSetFogGL(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(drawStates.size(), 1u);
  return drawStates.empty() ? DrawState{} : drawStates[0];
}

// The fog coordinates go to the driver only while fog is on.
TEST_F(GLBackEnd, FogCoordinatesAreSentOnlyWhileFogIsOn) {
  ASSERT_EQ(GXGetGLState()->fogCoordinates, 1) << "the software driver takes fog coordinates";
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  for (int fog : {0, 1, 0}) EXPECT_EQ(DrawnWith(0, fog).fogArray, fog) << "fog " << fog;
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// Blending is on only where a fragment's alpha can be below 1, the alpha
// test only under the keyed mode for a texture with alpha; both are on
// again after the flush.
TEST_F(GLBackEnd, BlendingAndTheAlphaTestAreOnOnlyWhereTheyCanChangeTheDraw) {
  struct Case {
    const char* name;
    int blend;
    int texelAlpha;  // -1: untextured
    GLint blending, alphaTest;
  };
  const Case cases[] = {
      {"opaque texture", 0, 255, 0, 0},    {"translucent texture", 0, 200, 1, 0},
      {"keyed, opaque", 1, 255, 0, 0},     {"keyed, cut-out", 1, 0, 1, 1},
      {"keyed, translucent", 1, 200, 1, 1}, {"alpha mode, opaque", 2, 255, 1, 0},
      {"untextured", 0, -1, 0, 0},         {"untextured, alpha mode", 2, -1, 1, 0},
  };
  GXBeginSceneGL(0, 0, 640, 480);
  for (const Case& c : cases) {
    GXClearGL(0, 3);
    GXTexture* t = nullptr;
    if (c.texelAlpha >= 0) {
      t = OneTexel("one", 0xFFFFFF00u | uint32_t(c.texelAlpha));
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(GXSelectTextureGL(t), -1);
    } else {
      Untextured();
    }
    const DrawState d = DrawnWith(c.blend, 0);
    EXPECT_EQ(d.blend, c.blending) << c.name;
    EXPECT_EQ(d.alphaTest, c.alphaTest) << c.name;
    GLint blend = 0, alphaTest = 0;
    gl.GetIntegerv(GL_BLEND, &blend);
    gl.GetIntegerv(GL_ALPHA_TEST, &alphaTest);
    EXPECT_EQ(blend, 1) << c.name;
    EXPECT_EQ(alphaTest, 1) << c.name;
    if (t) {
      Untextured();
      GXFreeTextureGL(t);
      gx.free(t);
    }
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// A quad slanted away from the eye: its left edge at rhw 1, its right edge
// at rhw 0.5 (twice as far). Across the screen fraction t, the surface
// fraction is t * 0.5 / ((1 - t) + t * 0.5): the texture coordinate follows
// that, not t. The texture is a ramp of 64 columns, red 4 per column, so
// bilinear filtering at u gives red 4 * (64u - 0.5) = 256u - 2.
TEST_F(GLBackEnd, ASlantedQuadIsTexturedPerspectiveCorrectly) {
  GXTexture* ramp = GXCreateTextureRecord("ramp", 71, 0, 7, sizeof(GXGLTexture));
  ASSERT_NE(ramp, nullptr);
  ASSERT_EQ(GXCreateTextureGL(ramp), -1);
  GXImage level{};
  ASSERT_EQ(GXLockTextureGL(&level, ramp, 2, 7), -1);
  ASSERT_EQ(level.width, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = level.pixels + y * level.pitch + x * 4;
      p[0] = uint8_t(4 * x), p[1] = 255, p[2] = 255, p[3] = 255;
    }
  GXUnlockTextureGL(ramp, 7);
  ASSERT_EQ(GXLoadVideoTextureGL(ramp, 7, 7), -1);

  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateDepthCompare, 8);
  GXApplyStateGL(0);
  Quad q(0, 0, 200, 100, 0.5f, 0xFFFFFFFFu);
  q.v[1].w = q.v[2].w = 0.5f;
  ASSERT_EQ(GXSelectTextureGL(ramp), -1);
  q.Draw();
  auto frame = gltest::ReadFrame(&gx);
  for (int x : {50, 100, 150}) {
    const double t = (x + 0.5) / 200.0, u = t * 0.5 / ((1.0 - t) + t * 0.5);
    const int texel = int((gltest::PixelAt(frame, 640, x, 50) >> 16) & 255u);
    EXPECT_NEAR(texel, 256.0 * u - 2.0, 3.0) << "column " << x << " (affine would give " << 256.0 * t - 2.0 << ")";
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
  GXFreeTextureGL(ramp);
  gx.free(ramp);
}

// Waiting triangles are drawn before what would change them: their texture
// freed or uploaded again, and lines drawn at once over them.
TEST_F(GLBackEnd, WaitingTrianglesAreDrawnBeforeTheirTextureGoesOrLinesCrossThem) {
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateDepthCompare, 8);
  GXApplyStateGL(0);
  GXTexture* red = OneTexel("red", 0xFF0000FFu);
  GXTexture* blue = OneTexel("blue", 0x0000FFFFu);
  ASSERT_TRUE(red && blue);
  GXSelectTextureGL(red);
  Quad(0, 0, 100, 100, 0.5f, 0xFFFFFFFFu).Draw();
  GXFreeTextureGL(red);
  gx.free(red);
  GXSelectTextureGL(blue);
  Quad(100, 0, 200, 100, 0.5f, 0xFFFFFFFFu).Draw();
  GXImage level{};
  ASSERT_EQ(GXLockTextureGL(&level, blue, 2, 1), -1);
  const uint8_t green[4] = {0, 255, 0, 255};
  std::memcpy(level.pixels, green, 4);
  GXUnlockTextureGL(blue, 1);
  ASSERT_EQ(GXLoadVideoTextureGL(blue, 1, 1), -1);
  Quad(200, 0, 300, 100, 0.5f, 0xFFFFFFFFu).Draw();
  Untextured();
  Quad(300, 0, 400, 100, 0.5f, 0xFFFFFFFFu).Draw();
  GXVertex line[2] = {{300, 50.5f, 0.5f, 1, 0xFF000000u, 0, 0, 0}, {400, 50.5f, 0.5f, 1, 0xFF000000u, 0, 0, 0}};
  const int16_t lineIndices[2] = {0, 1};
  GXDrawLinesGL(line, 2, lineIndices, 2);
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 50, 50), 0xFF0000u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 150, 50), 0x0000FFu);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 250, 50), 0x00FF00u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 350, 20), 0xFFFFFFu);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 350, 50), 0u) << "the line lies over the quad";
  GXFreeTextureGL(blue);
  gx.free(blue);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLBackEnd, LinesAndPointsAreDrawnAtOnceAndAgainInTheirSpecularColour) {
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXVertex v[3] = {{10, 300.5f, 0.5f, 1, 0xFF00FF00u, 0, 0, 0},
                   {600, 300.5f, 0.5f, 1, 0xFF00FF00u, 0x00FF0000u, 0, 0},
                   {50.5f, 50.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
  const int16_t line[2] = {0, 1}, point[1] = {2};
  struct Case {
    int blend;
    size_t begins;
    int ringAdded;
  };
  // The line has a specular colour: a second pass in the opaque modes, with
  // its own blend factors (two switches of 5 each) in the keyed mode.
  const Case cases[] = {{0, 2, 0}, {1, 2, 10}, {2, 1, 0}};
  for (const Case& c : cases) {
    GXSetState(GXStateBlendMode, c.blend);
    GXApplyStateGL(0);
    GXStatRing& ring = gx.statRings[GXRingStateChanges];
    GXStatRingEnable(&ring);
    const int before = GXStatRingGet(&ring, gx.statsClock & 255);
    traced.clear();
    GLTraceStart(Observe);
    GXDrawLinesGL(v, 3, line, 2);
    GLTraceStop();
    EXPECT_EQ(size_t(std::count(traced.begin(), traced.end(), std::string("glBegin"))), c.begins) << c.blend;
    EXPECT_EQ(GXStatRingGet(&ring, gx.statsClock & 255) - before, c.ringAdded) << c.blend;
  }
  GXSetState(GXStateBlendMode, 0);
  GXApplyStateGL(0);
  GXDrawPointsGL(v, 3, point, 1);
  const int16_t bad[2] = {0, 7};  // an index past the vertices is skipped
  GXDrawLinesGL(v, 3, bad, 2);
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 300, 300) & 0x00FF00u, 0x00FF00u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 50, 50), 0xFFFFFFu);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 300, 310), 0u);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLBackEnd, FogModesSetTheDriverAndTheContext) {
  const GLint kModes[4] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
  for (int mode = 0; mode <= 3; ++mode) {
    GXSetFogGL(mode, 0.25f, 0.5f, 0.75f, 10.0f, 20.0f, 0.01f);
    GLint on = -1, glMode = 0;
    gl.GetIntegerv(GL_FOG, &on);
    EXPECT_EQ(on, mode != 0) << mode;
    EXPECT_EQ(gx.fogMode, mode);
    EXPECT_EQ(gx.fogGreen, 0.5f);
    EXPECT_EQ(gx.fogDensity, 0.01f);
    if (mode) {
      gl.GetIntegerv(GL_FOG_MODE, &glMode);
      EXPECT_EQ(glMode, kModes[mode]);
    }
  }
}

std::vector<int> drawnCounts;
void (*realDrawElements)(GLenum, GLsizei, GLenum, const GLvoid*);
void CountingDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  drawnCounts.push_back(count);
  realDrawElements(mode, count, type, indices);
}

TEST_F(GLBackEnd, TwoThousandTrianglesAreOneDrawOfSixThousandIndices) {
  std::vector<GXVertex> v(3000);
  std::vector<int16_t> idx(6000);
  for (int i = 0; i < 3000; ++i) v[size_t(i)] = GXVertex{float(i % 600), float(i / 600), 0.5f, 1, 0xFF0000FFu, 0, 0, 0};
  for (int i = 0; i < 6000; ++i) idx[size_t(i)] = int16_t(i % 3000);
  realDrawElements = gl.DrawElements;
  gl.DrawElements = CountingDrawElements;
  drawnCounts.clear();
  GXDrawTrianglesGL(v.data(), 3000, idx.data(), 6000);
  GXFlushGL();
  gl.DrawElements = realDrawElements;
  EXPECT_EQ(drawnCounts, std::vector<int>{6000});
}

// A batch is converted whole when its triangles use all its vertices and
// vertex by vertex when they use few of them: both draw the same quad, and
// a triangle with an index outside the batch is left out of either.
TEST_F(GLBackEnd, BatchesUsingAllOrFewOfTheirVerticesDrawTheSameTriangles) {
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateDepthCompare, 8);
  GXApplyStateGL(0);
  realDrawElements = gl.DrawElements;
  gl.DrawElements = CountingDrawElements;
  drawnCounts.clear();
  // The quad's corners among forty vertices, the rest unused, and a
  // triangle with a negative index.
  Quad moved(110, 10, 160, 60, 0.5f, 0xFF20C040u);
  std::vector<GXVertex> many(40, GXVertex{300, 300, 0.5f, 1, 0xFFFF0000u, 0, 0, 0});
  const int corners[4] = {5, 17, 23, 39};
  for (int i = 0; i < 4; ++i) many[size_t(corners[i])] = moved.v[i];
  const int16_t fewIndices[9] = {5, 17, 23, 5, 23, 39, -1, 5, 17};
  GXDrawTrianglesGL(many.data(), 40, fewIndices, 9);
  // Then, waiting in the same draw, all four vertices used, and one
  // triangle reaching past them.
  Quad all(10, 10, 60, 60, 0.5f, 0xFF20C040u);
  const int16_t allIndices[9] = {0, 1, 2, 0, 2, 3, 0, 2, 7};
  GXDrawTrianglesGL(all.v, 4, allIndices, 9);
  GXFlushGL();
  gl.DrawElements = realDrawElements;
  EXPECT_EQ(drawnCounts, std::vector<int>{12});
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 35, 35), 0x20C040u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 135, 35), 0x20C040u);
  int differing = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) differing += gltest::PixelAt(frame, 640, x, y) != gltest::PixelAt(frame, 640, x + 100, y);
  EXPECT_EQ(differing, 0) << "the two quads' surroundings";
  EXPECT_EQ(gltest::PixelAt(frame, 640, 300, 300), 0u) << "unused vertices draw nothing";
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

// The stream buffer takes a flush larger than it is (it grows) and, full,
// goes round to its front: every flush still draws its own triangles.
TEST_F(GLBackEnd, TheStreamBufferGrowsAndGoesRoundWithoutLosingTriangles) {
  GXGLState* s = GXGetGLState();
  ASSERT_NE(s->stream.name, 0u) << "the driver has buffer objects";
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  GXSetState(GXStateDepthCompare, 8);
  GXApplyStateGL(0);
  // A strip of 1,000 tiny triangles under each quad, so that one flush
  // carries far more than the first storage when many batches wait.
  std::vector<GXVertex> filler(3000);
  std::vector<int16_t> fillerIndices(3000);
  for (int i = 0; i < 3000; ++i) {
    filler[size_t(i)] = GXVertex{float(600 + i % 3), float(470 + (i / 3) % 2), 0.5f, 1, 0xFF000000u, 0, 0, 0};
    fillerIndices[size_t(i)] = int16_t(i);
  }
  auto drawColumn = [&](int x, uint32_t colour) {
    Quad(float(x), 0, float(x + 8), 50, 0.5f, colour).Draw();
    GXDrawTrianglesGL(filler.data(), 3000, fillerIndices.data(), 3000);
  };
  // 60 batches in one flush: about 3.6 MB against 1 MB of first storage.
  for (int i = 0; i < 30; ++i) drawColumn(i * 10, 0xFF0000FFu);
  GXFlushGL();
  const size_t grown = s->stream.capacity;
  EXPECT_GT(grown, size_t(1) << 20);
  // Then many small flushes, each after a change of state, more in all than
  // the buffer holds.
  const size_t flushBytes = 3004 * 36 + 3006 * 4;
  const int rounds = int(2 * grown / flushBytes) + 1;
  uint32_t expected[30] = {};
  for (int i = 0; i < rounds; ++i) {
    const uint32_t colour = i % 2 ? 0xFF00FF00u : 0xFFFF0000u;
    drawColumn(300 + (i % 30) * 10, colour);
    expected[i % 30] = colour & 0xFFFFFFu;
    GXSetState(GXStateDither, i % 2);
    GXApplyStateGL(0);
  }
  EXPECT_EQ(s->stream.capacity, grown) << "small flushes need no new storage";
  auto frame = gltest::ReadFrame(&gx);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(gltest::PixelAt(frame, 640, i * 10 + 4, 25), 0x0000FFu) << "column " << i;
    // The last round that drew a column gave it its colour.
    EXPECT_EQ(gltest::PixelAt(frame, 640, 300 + i * 10 + 4, 25), expected[i]) << "column " << i;
  }
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLBackEnd, FrameBufferRowsCountFromTheTop) {
  Untextured();
  GXBeginSceneGL(0, 0, 640, 480);
  GXClearGL(0, 3);
  Quad(0, 0, 640, 10, 0.5f, 0xFFFF0000u).Draw();
  auto frame = gltest::ReadFrame(&gx);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 320, 0), 0xFF0000u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 320, 9), 0xFF0000u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 320, 10), 0u);
  EXPECT_EQ(gltest::PixelAt(frame, 640, 320, 479), 0u);

  // A row written goes where a read of the same row finds it, untouched by
  // the texture, blending and depth state.
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  ASSERT_EQ(GXLockFrameBufferGL(&lock, &format, 1, 1), -1);
  EXPECT_EQ(format.id, 71);
  std::vector<uint8_t> row(16 * 4);
  for (int i = 0; i < 16; ++i) row[size_t(i * 4 + 1)] = uint8_t(i * 16), row[size_t(i * 4 + 3)] = 0;
  GXWriteFrameBufferGL(&lock, 100, 200, int(row.size()), row.data());
  GXUnlockFrameBufferGL(&lock);
  std::vector<uint8_t> back(row.size());
  GXLockFrameBufferGL(&lock, &format, 1, 0);
  GXReadFrameBufferGL(&lock, 100, 200, int(back.size()), back.data());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back[size_t(i * 4 + 1)], uint8_t(i * 16)) << i;
  GXReadFrameBufferGL(&lock, 100, 199, int(back.size()), back.data());
  EXPECT_EQ(back[5], 0);
}

TEST_F(GLBackEnd, LockTextureWalksTheLevelsOfTheBuffer) {
  GXTexture* t = GXCreateTextureRecord("chain", 71, GXLoadMipChain, 7, sizeof(GXGLTexture));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(GXCreateTextureGL(t), -1);
  GXImage top{}, level3{};
  ASSERT_EQ(GXLockTextureGL(&top, t, 2, 7), -1);
  ASSERT_EQ(GXLockTextureGL(&level3, t, 2, 3), -1);
  EXPECT_EQ(level3.width, 4);
  EXPECT_EQ(level3.pitch, 16);
  EXPECT_EQ(level3.pixels - top.pixels, 4 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8));
  EXPECT_EQ(t->lockBits, (1u << 7) | (1u << 3));
  EXPECT_EQ(GXSelectTextureGL(t), 6);
  EXPECT_EQ(GXLoadVideoTextureGL(t, 1, 7), 6);
  GXUnlockTextureGL(t, 7);
  GXUnlockTextureGL(t, 3);
  EXPECT_EQ(t->lockBits, 0u);
  GXImage none{};
  EXPECT_EQ(GXLockTextureGL(&none, t, 0, 0), 1);
  EXPECT_EQ(GXLockTextureGL(&none, t, 0, 8), 1);
  t->locked = 1;
  EXPECT_EQ(GXLockTextureGL(&none, t, 0, 7), 5);
  t->locked = 0;
  ASSERT_EQ(GXLoadVideoTextureGL(t, 1, 7), -1);
  EXPECT_EQ(t->backEndHandle, 7);
  EXPECT_EQ(t->residentLevel, 7);
  EXPECT_NE(reinterpret_cast<GXGLTexture*>(t)->glName, 0u);
  EXPECT_EQ(GXUnloadVideoTextureGL(t), -1);
  EXPECT_EQ(reinterpret_cast<GXGLTexture*>(t)->glName, 0u);
  EXPECT_EQ(t->backEndHandle, 0);
  EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
  GXFreeTextureGL(t);
  gx.free(t);
}

std::vector<std::string> reports;
void Collect(const char* line) { reports.push_back(line); }

TEST_F(GLBackEnd, BMPTexturesTakeTheirShapeFromTheFile) {
  auto bmp = [](int w, int h) {
    return GXNullMakeBMP(w, h, std::vector<uint8_t>(size_t(w * h), 1), {0x000000u, 0xFFFFFFu});
  };
  const std::vector<uint8_t> chain = bmp(64, 96), square = bmp(64, 64), large = bmp(512, 512);
  auto file = [](const std::vector<uint8_t>& f) { return GXFileData{f.data(), int32_t(f.size())}; };
  GXImage image{};
  GXTexture* a = GXLoadTextureBMPGL("chain", &image, 71, 0, 2, file(chain), GXFileData{nullptr, 0});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 64);
  EXPECT_EQ(a->mipmapped, 1);
  EXPECT_EQ(image.height, 96);
  GXTexture* b = GXLoadTextureBMPGL("square", &image, 71, GXLoadMipChain, 2, file(square), GXFileData{nullptr, 0});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mipmapped, 0);
  // The default detail cap allows 512 x 512: the whole top level is writable.
  GXTexture* c = GXLoadTextureBMPGL("large", &image, 71, 0, 2, file(large), GXFileData{nullptr, 0});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->levels, 10);
  GXImage top{};
  ASSERT_EQ(GXLockTextureGL(&top, c, 2, 10), -1);
  std::memset(top.pixels, 0xAB, size_t(top.pitch) * size_t(top.height));
  GXUnlockTextureGL(c, 10);

  reports.clear();
  GXSetReportHook(Collect);
  const std::vector<uint8_t> junk(100, 7);
  EXPECT_EQ(GXLoadTextureBMPGL("junk", &image, 71, 0, 2, file(junk), GXFileData{nullptr, 0}), nullptr);
  EXPECT_EQ(GXLoadTextureBMPGL("pair", &image, 71, 0, 2, file(square), file(chain)), nullptr);
  GXSetReportHook(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "GX: BMP_BitmapFileHeader() failed on file 'junk.bmp'.\n");
  EXPECT_EQ(reports[1], "GX: Palettized BMP file width, height not same as alpha BMP file.\n");
  for (GXTexture* t : {a, b, c}) {
    GXFreeTextureGL(t);
    gx.free(t);
  }
}

TEST_F(GLBackEnd, SuspendAndRestoreLeaveBothBuffersBlack) {
  GXBeginScene(10, 20, 610, 460);
  GXSelectRenderBuffer(0);
  GXClear(0xFFFFFFFFu, 3);
  GXSelectRenderBuffer(1);
  GXClear(0xFFFFFFFFu, 3);
  GXSetState(GXStateDepthCompare, 2);
  GXApplyStateGL(0);

  ASSERT_EQ(gx.suspend(), 1);
  EXPECT_EQ(GXGetGLState()->suspended, 1);
  EXPECT_EQ(GXGetGLState()->renderContext, nullptr);
  ASSERT_EQ(gx.restore(), 1);
  EXPECT_EQ(GXGetGLState()->suspended, 0);

  for (int buffer : {0, 1}) {
    auto frame = gltest::ReadFrame(&gx, buffer);
    size_t lit = 0;
    for (size_t i = 0; i < frame.size(); i += 4) lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0;
    EXPECT_EQ(lit, 0u) << "buffer " << buffer;
  }
  // The scene's inclusive rectangle again: columns 10-610, rows 20-460.
  GLint box[4] = {}, scissor = 0;
  gl.GetIntegerv(GL_SCISSOR_BOX, box);
  gl.GetIntegerv(GL_SCISSOR_TEST, &scissor);
  EXPECT_EQ(scissor, 1);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 480 - 1 - 460);
  EXPECT_EQ(box[2], 601);
  EXPECT_EQ(box[3], 441);
  GLint func = 0;
  gl.GetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LESS);  // the render state is in force again
  EXPECT_EQ(gx.renderBuffer, 1);
  GXEndScene();
}

}  // namespace
