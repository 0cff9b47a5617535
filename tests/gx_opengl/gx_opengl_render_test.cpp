// Whole frames drawn through GX on the OpenGL back end, read back and
// compared with stored reference images (tests/data/gx_opengl/*.png).
#include <cmath>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "gx/GXSphere.h"
#include "gx/GXState.h"
#include "platform/opengl/gl_layer.h"

namespace {

GXC gx;
const int W = 640, H = 480;

// A 64 x 64 checker of orange and blue squares, 8 texels each.
void AddCheckerTexture() {
  std::vector<uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = uint8_t(((x / 8) + (y / 8)) & 1);
  gltest::Files()["checker.bmp"] = GXNullMakeBMP(64, 64, px, {0x00F08020u, 0x002050E0u});
}

class GLRender : public ::testing::Test {
 protected:
  void SetUp() override {
    AddCheckerTexture();
    ASSERT_EQ(gltest::StartGL(&gx, W, H), 1);
    GXBeginScene(0, 0, W - 1, H - 1);
  }
  void TearDown() override { GXShutdown(&gx); }
  std::vector<uint8_t> Finish() {
    GXEndScene();
    return gltest::ReadFrame(&gx);
  }
};

GXVertex Screen(float x, float y, float z, uint32_t colour, float u = 0, float v = 0) {
  return GXVertex{x, y, z, 1.0f, colour, 0, u, v};
}

TEST_F(GLRender, ClearedFrame) {
  GXClear(0xFF305070u, 3);
  auto frame = Finish();
  gltest::ExpectMatchesReference("cleared", frame, W, H);
  // The scene rectangle is inclusive and its box is the same: the clear
  // reaches the right column and the bottom row too.
  for (auto [x, y] : {std::pair{W - 2, H - 2}, {W - 1, 100}, {100, H - 1}, {W - 1, H - 1}, {0, 0}})
    EXPECT_EQ(gltest::PixelAt(frame, W, x, y), gltest::PixelAt(frame, W, 1, 1)) << x << "," << y;
  EXPECT_NE(gltest::PixelAt(frame, W, 1, 1), 0u);
}

// A scene smaller than the screen clears its inclusive rectangle: its first
// and last columns and rows, and nothing beside them.
TEST_F(GLRender, ClearOfASmallerSceneStopsAtItsLastColumnAndRow) {
  GXEndScene();
  GXBeginScene(10, 20, 109, 69);
  GXClear(0xFF305070u, 3);
  auto frame = Finish();
  const uint32_t in = gltest::PixelAt(frame, W, 50, 40);
  EXPECT_NE(in, 0u);
  for (auto [x, y] : {std::pair{10, 20}, {109, 20}, {10, 69}, {109, 69}})
    EXPECT_EQ(gltest::PixelAt(frame, W, x, y), in) << x << "," << y;
  for (auto [x, y] : {std::pair{9, 40}, {110, 40}, {50, 19}, {50, 70}})
    EXPECT_EQ(gltest::PixelAt(frame, W, x, y), 0u) << x << "," << y;
}

// Another OpenGL user of the thread (the window system library's hidden
// renderer of a window's picture) may leave its context current between two
// frames: the next frame is still drawn, and read, in the back end's own.
TEST_F(GLRender, AFrameAfterAnotherContextWasCurrentIsDrawnInItsOwn) {
  GXClear(0xFF305070u, 3);
  const uint32_t cleared = gltest::PixelAt(Finish(), W, 300, 300);
  GXBeginScene(0, 0, W - 1, H - 1);
  GXClear(0xFF000000u, 3);
  GXEndScene();
  void* window = GLCreateWindow("another", 64, 64, 1);
  ASSERT_NE(window, nullptr);
  void* other = GLCreateContext(window, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(GLCurrentContext(), other);
  GXBeginScene(0, 0, W - 1, H - 1);
  GXClear(0xFF305070u, 3);
  EXPECT_EQ(gltest::PixelAt(Finish(), W, 300, 300), cleared);
  EXPECT_NE(GLCurrentContext(), other);
  GLDestroyContext(other);
  GLDestroyWindow(window);
}

void DrawLitSphere() {
  GXClear(0xFF000000u, 3);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(1.0f, float(W) / float(H), 1.0f, 100.0f);
  GXSelectMatrixStack(GXStackModel);
  GXTranslate(0.0, 0.0, 3.0);
  GXRotateY(0.6f);
  GXRotateX(0.3f);

  GXLight ambient{};
  ambient.type = GXLightTypeAmbient;
  ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.15f;
  ambient.intensity = 1.0f;
  GXSetLight(0, &ambient);
  GXLight sun{};
  sun.type = GXLightTypeDirectional;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 1.0f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.6f;
  sun.direction[0] = 0.6f;
  sun.direction[1] = -0.5f;
  sun.direction[2] = 0.6f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);

  GXPushTextureByName("checker", GXFormatARGB8888, 0);
  GXDrawSphereMesh(2);
  GXPopTexture();
}

TEST_F(GLRender, ScreenshotHoldsTheFrame) {
  GXClear(0xFF000000u, 3);
  GXFillRect(0, 0, 99, 49, 0xFFFFFFFFu);  // white block at the top left
  GXEndScene();
  ASSERT_EQ(GXSaveScreenBMP("gl_screenshot", 0, 0, W, H, 0), 1);
  std::ifstream in("gl_screenshot.bmp", std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bmp.size(), size_t(54 + W * H * 4));
  int32_t height;
  std::memcpy(&height, &bmp[22], 4);
  ASSERT_EQ(height, H);  // bottom-up rows: the top row is stored last
  auto pixel = [&](int x, int y) { return &bmp[54 + (size_t(H - 1 - y) * W + size_t(x)) * 4]; };
  EXPECT_EQ(pixel(10, 10)[0], 255);  // blue, green, red
  EXPECT_EQ(pixel(10, 10)[2], 255);
  EXPECT_EQ(pixel(10, 100)[2], 0);
  EXPECT_EQ(pixel(200, 10)[2], 0);
}

TEST_F(GLRender, TexturedLitSphere) {
  DrawLitSphere();
  auto frame = Finish();
  gltest::ExpectMatchesReference("lit_sphere", frame, W, H);
  EXPECT_EQ(gltest::PixelAt(frame, W, 5, 5), 0u);           // background
  EXPECT_NE(gltest::PixelAt(frame, W, W / 2, H / 2), 0u);   // the sphere
}

TEST_F(GLRender, TexturesComeBackAfterSuspendAndRestore) {
  DrawLitSphere();  // the checker is now resident and bound
  GXEndScene();
  ASSERT_EQ(gx.suspend(), 1);
  ASSERT_EQ(gx.restore(), 1);
  GXBeginScene(0, 0, W - 1, H - 1);
  DrawLitSphere();
  gltest::ExpectMatchesReference("lit_sphere", Finish(), W, H);
}

TEST_F(GLRender, FoggedAndBlendedQuads) {
  GXClear(0xFF000000u, 3);
  // An opaque red bar, then in front of it a half-transparent green quad whose
  // top lies 1 unit from the eye and whose bottom 5 units (rhw 1 to 0.2),
  // fogged linearly towards grey between those distances.
  const GXVertex bar[4] = {Screen(100, 200, 0.5f, 0xFFFF0000u), Screen(540, 200, 0.5f, 0xFFFF0000u),
                           Screen(540, 280, 0.5f, 0xFFFF0000u), Screen(100, 280, 0.5f, 0xFFFF0000u)};
  const int16_t quad[6] = {0, 1, 2, 0, 2, 3};
  GXDrawVertexBuffer(GXBatchPacked, bar, 4, quad, 6, 0);

  gx.setFog(1, 0.6f, 0.6f, 0.6f, 1.0f, 5.0f, 0.0f);
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
  GXVertex glass[4] = {Screen(200, 100, 0.1f, 0x8000FF00u), Screen(440, 100, 0.1f, 0x8000FF00u),
                       Screen(440, 380, 0.1f, 0x8000FF00u), Screen(200, 380, 0.1f, 0x8000FF00u)};
  glass[2].w = glass[3].w = 0.2f;
  GXDrawVertexBuffer(GXBatchPacked, glass, 4, quad, 6, 0);
  auto frame = Finish();
  gltest::ExpectMatchesReference("fog_blend", frame, W, H);
  const uint32_t top = gltest::PixelAt(frame, W, 320, 102), bottom = gltest::PixelAt(frame, W, 320, 377);
  EXPECT_GT((top >> 8) & 255u, 0x60u);      // green, hardly fogged, half of it over black
  EXPECT_LT(top >> 16, 0x10u);
  EXPECT_GT(bottom >> 16, 0x40u);           // near the fog colour: grey
  EXPECT_NEAR(int(bottom >> 16), int((bottom >> 8) & 255u), 0x10);
  const uint32_t over = gltest::PixelAt(frame, W, 320, 240);
  EXPECT_GT(over >> 16, 0x40u);             // the red bar shows through
  EXPECT_GT((over >> 8) & 255u, 0x30u);     // under the green
}

TEST_F(GLRender, LineOfText) {
  GXClear(0xFF102030u, 3);
  GXBeginText(&gx.systemFont);
  GXDrawText(0xFFFFFF00u, "GX 42 OK", 40.0f, 60.0f);
  GXEndText();
  auto frame = Finish();
  gltest::ExpectMatchesReference("text", frame, W, H);
  // Some glyph pixels are lit in the text's colour.
  int yellow = 0;
  for (int y = 40; y < 62; ++y)
    for (int x = 40; x < 120; ++x) yellow += gltest::PixelAt(frame, W, x, y) > 0x808000u;
  EXPECT_GT(yellow, 20);
}

}  // namespace
