// Capability self-tests of the Direct3D back end: what the device's drawing
// shows sets the flags, their pattern picks the applyState routine.
#include "gx/null/GXNullBackEnd.h"
#include "tests/gx_d3d/d3d_fixture.h"

using namespace dxtest;

namespace {

std::vector<int> Flags(const GXC& c) { return std::vector<int>(c.caps, c.caps + GXCapCount); }

}  // namespace

TEST_F(D3DTest, ProbeOfTheDeviceFindsEveryCapabilityTwiceAlike) {
  // The device does all the tests ask for, with tex1 as authored.
  EXPECT_EQ(Flags(context_), std::vector<int>(GXCapCount, 1));
  EXPECT_EQ(context_.blendPath, 1);
  EXPECT_EQ(GXCapsPatternDX(), 0x1FFF);
  EXPECT_EQ(context_.applyState, &GXApplyStateDX);
  EXPECT_EQ(context_.keyedAlpha, 0);
  EXPECT_EQ(context_.preferredMinFilter, int(sr::FilterLinearMipLinear));
  EXPECT_EQ(context_.preferredMagFilter, int(sr::FilterLinear));
  EXPECT_EQ(context_.inScene, 0);
  const std::vector<int> first = Flags(context_);
  // Probing again gives the same answers.
  context_.probeCaps();
  EXPECT_EQ(Flags(context_), first);
  // Without the font every glyph candidate fails and the last one stays.
  EXPECT_FLOAT_EQ(context_.texelOffset, 0.5f);
  EXPECT_FLOAT_EQ(context_.texelBias, 1.0f);
}

TEST(D3DCaps, WithoutTheTestTextureTheKeyedTestsFail) {
  dd::ResetDrivers();
  Files().clear();
  GXC c{};
  ASSERT_EQ(Start(&c), 1);
  EXPECT_EQ(c.caps[capAlphaKey], 0);
  EXPECT_EQ(c.caps[capKeyRGB], 0);
  EXPECT_EQ(c.caps[capBlendAlpha], 0);
  GXShutdown(&c);
}

TEST(D3DCaps, PatternsChooseTheirRoutine) {
  dd::ResetDrivers();
  ServeTestTexture();
  GXC c{};
  ASSERT_EQ(Start(&c), 1);
  struct Case {
    int pattern;
    void (*routine)(int);
    int keyedAlpha;
  };
  const Case cases[] = {{0x809, GXApplyStateDX1, 1}, {0xE33, GXApplyStateDX, 1}, {0xF33, GXApplyStateDX, 1},
                        {0xF9F, GXApplyStateDX2, 0}, {0x1F1F, GXApplyStateDX3, 0}, {0x1FFF, GXApplyStateDX, 0},
                        {0x0, GXApplyStateDX, 0}};
  for (const Case& k : cases) {
    c.applyState = GXApplyStateDX;
    c.keyedAlpha = 0;
    GXChoosePathDX(k.pattern);
    EXPECT_EQ(c.applyState, k.routine) << std::hex << k.pattern;
    EXPECT_EQ(c.keyedAlpha, k.keyedAlpha) << std::hex << k.pattern;
  }
  GXShutdown(&c);
}

TEST(D3DCaps, AWeakerDeviceEndsOnTheThirdRoutine) {
  // No alpha compare for key tests and no gouraud alpha: the key-alpha,
  // blend-alpha and gouraud-blend tests fail, giving pattern 0x1F1F.
  dd::ResetDrivers();
  ServeTestTexture();
  d3d::DeviceDesc caps = d3d::NativeCaps();
  caps.triangles.alphaCompare &= ~(d3d::Bit(sr::CmpGreater) | d3d::Bit(sr::CmpGreaterEqual));
  caps.triangles.shade &= ~d3d::ShadeCapsAlphaGouraudBlend;
  d3d::SetCapsOverride(&caps);
  GXC c{};
  ASSERT_EQ(Start(&c), 1);
  EXPECT_EQ(c.caps[capKeyAlpha], 0);
  EXPECT_EQ(c.caps[capBlendRGB2], 0);
  EXPECT_EQ(c.caps[capBlendAlpha], 0);
  EXPECT_EQ(GXCapsPatternDX(), 0x1F1F);
  EXPECT_EQ(c.applyState, &GXApplyStateDX3);
  GXShutdown(&c);
  d3d::SetCapsOverride(nullptr);
}

TEST_F(D3DTest, FilterCapsSetDeviceFlagsAndPreferredFilters) {
  using sr::FilterLinear;
  struct Case {
    uint32_t filters;
    int deviceA, deviceB, deviceC, minFilter, magFilter;
  };
  auto bit = [](int f) { return d3d::Bit(f); };
  const Case cases[] = {
      // No linear filtering: only deviceA changes; the filters stay (7, 7 put in before).
      {bit(sr::FilterNearest) | bit(sr::FilterLinearMipLinear), 0, -1, -1, 7, 7},
      {bit(FilterLinear), 1, 0, 0, 2, 2},
      {bit(FilterLinear) | bit(sr::FilterMipNearest) | bit(sr::FilterLinearMipLinear), 1, 1, 1, 6, 2},
      {bit(FilterLinear) | bit(sr::FilterMipLinear) | bit(sr::FilterMipNearest), 1, 1, 0, 4, 2},
      {bit(FilterLinear) | bit(sr::FilterLinearMipNearest), 1, 1, 0, 5, 2},
  };
  for (const Case& k : cases) {
    d3d::DeviceDesc caps = d3d::NativeCaps();
    caps.triangles.textureFilter = k.filters;
    d3d::SetCapsOverride(&caps);
    context_.caps[capDeviceB] = context_.caps[capDeviceC] = -1;
    context_.preferredMinFilter = context_.preferredMagFilter = 7;
    GXProbeFilterCapsDX();
    EXPECT_EQ(context_.caps[capDeviceA], k.deviceA) << k.filters;
    EXPECT_EQ(context_.caps[capDeviceB], k.deviceB) << k.filters;
    EXPECT_EQ(context_.caps[capDeviceC], k.deviceC) << k.filters;
    EXPECT_EQ(context_.preferredMinFilter, k.minFilter) << k.filters;
    EXPECT_EQ(context_.preferredMagFilter, k.magFilter) << k.filters;
  }
}

TEST_F(D3DTest, TestsWhosePreconditionsFailSetTheirFlagWithoutDrawing) {
  d3d::DeviceDesc caps = d3d::NativeCaps();
  caps.triangles.sourceBlend &= ~d3d::Bit(sr::BlendSrcAlpha);
  d3d::SetCapsOverride(&caps);
  const int draws = sr::DrawCalls();
  GXTestAlphaKeyDX();
  GXTestAlphaBlendDX();
  GXTestBlendAlphaDX();
  GXTestKeyAlphaDX();
  EXPECT_EQ(sr::DrawCalls(), draws);
  for (int flag : {capAlphaKey, capAlphaBlend, capBlendAlpha, capKeyAlpha}) EXPECT_EQ(context_.caps[flag], 0) << flag;
}

TEST_F(D3DTest, ReadFBConvertsBackBufferPixelsToColours) {
  GXBeginScene(0, 0, 639, 479);
  GXClear(0xFFFF00FFu, 1);
  GXEndScene();
  uint32_t row[3] = {};
  ASSERT_EQ(GXReadFB(row, 638, 479, 3), 1);
  EXPECT_EQ(row[0] & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(row[1] & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(row[2] & 0xFFFFFF, 0u);  // past the right edge
}

namespace {

// "k7font256": a 128 x 128 sheet of 16 x 8 framed cells (6 x 8 inside,
// frame index 1), the key colour around the glyphs and white glyph pixels
// (index 2) for the characters the alignment test draws; its alpha plane
// "k7font256a" is opaque on glyph pixels.
void AddAlignmentFont() {
  struct Glyph {
    char code;
    uint8_t rows[7];
  };
  static const Glyph kGlyphs[] = {{'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
                                  {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
                                  {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
                                  {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
                                  {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}}};
  const int size = 128, cw = 7, ch = 9;
  std::vector<uint8_t> px(size_t(size * size), 0), alpha(size_t(size * size), 0);
  for (int row = 0; row <= 8; ++row)
    for (int x = 1; x <= 1 + 16 * cw; ++x) px[size_t((1 + row * ch) * size + x)] = 1;
  for (int col = 0; col <= 16; ++col)
    for (int y = 1; y <= 1 + 8 * ch; ++y) px[size_t(y * size + 1 + col * cw)] = 1;
  for (const Glyph& g : kGlyphs) {
    const int cx = 2 + (g.code % 16) * cw, cy = 2 + (g.code / 16) * ch;
    for (int r = 0; r < 7; ++r)
      for (int b = 0; b < 5; ++b)
        if (g.rows[r] & (0x10 >> b)) {
          const size_t at = size_t((cy + r) * size + cx + b);
          px[at] = 2;
          alpha[at] = 1;
        }
  }
  Files()["k7font256.bmp"] = GXNullMakeBMP(size, size, px, {0x00FF00FFu, 0x00FFFF00u, 0x00FFFFFFu});
  Files()["k7font256a.bmp"] = GXNullMakeBMP(size, size, alpha, {0x00000000u, 0x00FFFFFFu});
}

}  // namespace

TEST(D3DCaps, TextAlignmentStopsAtTheFirstPixelExactCandidate) {
  dd::ResetDrivers();
  ServeTestTexture();
  AddAlignmentFont();
  GXC c{};
  ASSERT_EQ(Start(&c), 1);
  // Pixel centres lie on integer coordinates, so a glyph quad's first pixel
  // samples the edge of its first texel under (0, 0) and its centre under
  // (0.5, 0): the second candidate is the first exact one, and the search
  // stops there.
  EXPECT_FLOAT_EQ(c.texelOffset, 0.5f);
  EXPECT_FLOAT_EQ(c.texelBias, 0.0f);
  GXShutdown(&c);
  Files().erase("k7font256.bmp");
  Files().erase("k7font256a.bmp");
}
