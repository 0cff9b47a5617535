// Frame, state and primitives of the Direct3D back end, checked on the
// pixels the device draws and on the render states it is sent.
#include <algorithm>

#include "platform/opengl/gl_layer.h"
#include "tests/gx_d3d/d3d_fixture.h"

using namespace dxtest;

namespace {

// The mask drops the top byte, so a pixel counts as lit by its colour bits alone, whatever alpha
// it carries.
bool Lit(uint32_t p) { return (p & 0xFFFFFF) != 0; }

// The value starts at 0, so a query that writes nothing reads as a state of 0.
uint32_t RS(d3d::Device* d, int state) {
  uint32_t v = 0;
  d->GetRenderState(state, &v);
  return v;
}

// Keeps the order and the repeats of the log but drops the values. It covers what was logged since
// the last ClearLog.
std::vector<int> StatesSent(d3d::Device* d) {
  std::vector<int> out;
  for (const d3d::StateChange& c : d->Log()) out.push_back(c.state);
  return out;
}

// Tells only that the state is in the log, not its value or how often it was sent. A "not sent"
// answer means something only if recording was on and the log was cleared just before the call
// under test.
bool Sent(d3d::Device* d, int state) {
  const auto s = StatesSent(d);
  return std::find(s.begin(), s.end(), state) != s.end();
}

}  // namespace

// Another OpenGL user of the thread may leave its context current between
// two frames: the device still clears, draws and reads its own.
TEST_F(D3DTest, AFrameAfterAnotherContextWasCurrentIsDrawnInTheDevicesOwn) {
  auto frame = [](uint32_t colour) {
    GXBeginScene(0, 0, 639, 479);
    GXClear(colour, 3);
    GXEndScene();
  };
  frame(0xFF305070u);
  // The expected colour is read back rather than written down: it has gone through the same 16-bit
  // back buffer, so the later comparison can be exact.
  const uint32_t cleared = Pixel(300, 300);
  // Black in between, so that the last comparison cannot be met by pixels left over from the first
  // frame.
  frame(0xFF000000u);
  void* window = GLCreateWindow("another", 64, 64, 1);
  ASSERT_NE(window, nullptr);
  void* other = GLCreateContext(window, nullptr);
  ASSERT_NE(other, nullptr);
  // Checks the premise: creating the context has also made it current. Otherwise the next frame
  // would start in the device's own context and show nothing.
  ASSERT_EQ(GLCurrentContext(), other);
  frame(0xFF305070u);
  EXPECT_EQ(Pixel(300, 300), cleared);
  EXPECT_NE(GLCurrentContext(), other);
  GLDestroyContext(other);
  GLDestroyWindow(window);
}

TEST_F(D3DTest, PointIsADiamondAroundItsRoundedPixel) {
  BeginFlat();
  Device()->SetRecording(true);
  // (10.4, 20.6) rounds to pixel (10, 21). The corners stand one pixel above, right, below and
  // left of it, which gives the table further down.
  const GXVertex p = V(10.4f, 20.6f, 0.3f, 0xFFFFFFFFu, 0.25f, 0.75f);
  const int16_t index = 0;
  GXDrawPointsDX(&p, 1, &index, 1);
  EndFlat();
  ASSERT_EQ(Device()->Drawn().size(), 6u);
  // The corners in the order (X, Y-1), (X+1, Y), (X, Y+1), (X-1, Y) as
  // triangles (0, 1, 2) and (0, 2, 3): the whole diamond, once.
  const float corners[4][2] = {{10, 20}, {11, 21}, {10, 22}, {9, 21}};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    const sr::Vertex& v = Device()->Drawn()[size_t(i)];
    EXPECT_FLOAT_EQ(v.x, corners[order[i]][0]);
    EXPECT_FLOAT_EQ(v.y, corners[order[i]][1]);
    // Depth, colour and texture coordinates are those of the single source vertex at all six
    // places; only x and y differ.
    EXPECT_FLOAT_EQ(v.z, 0.3f);
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v.u, 0.25f);
  }
  EXPECT_EQ(Pixel(10, 21), 0xFFFFFFu);
  // Beyond the corners nothing is drawn.
  for (auto [x, y] : {std::pair{10, 19}, {12, 21}, {10, 23}, {8, 21}, {11, 20}, {9, 22}})
    EXPECT_FALSE(Lit(Pixel(x, y))) << x << "," << y;
}

TEST_F(D3DTest, ManyPointsAreDrawnInBatchesAndClippedToTheViewport) {
  BeginFlat();
  Device()->SetRecording(true);
  std::vector<GXVertex> points;
  std::vector<int16_t> indices;
  for (int i = 0; i < 13; ++i) {
    // The points stand 4 pixels apart, at x = 5, 9, up to 53, while a diamond reaches 1 pixel to
    // each side. Neighbours never touch, so a point lost between two batches leaves its own pixel
    // dark.
    points.push_back(V(float(5 + 4 * i), 5.0f, 0.5f, 0xFF00FF00u));
    indices.push_back(int16_t(i));
  }
  // This x rounds to 0, so the left corner of the diamond would stand at -1. The clip has to bring
  // it to 0 or more, and pixel (0, 100) must still be lit.
  points.push_back(V(-0.2f, 100.0f, 0.5f, 0xFF00FF00u));  // half outside: clipped, not dropped
  indices.push_back(13);
  GXDrawPointsDX(points.data(), int(points.size()), indices.data(), int(indices.size()));
  EndFlat();
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Pixel(5 + 4 * i, 5), 0x00FF00u) << i;
  EXPECT_EQ(Pixel(0, 100), 0x00FF00u);
  for (const sr::Vertex& v : Device()->Drawn()) EXPECT_GE(v.x, 0.0f);
}

TEST_F(D3DTest, LineIsAOnePixelQuad) {
  BeginFlat();
  Device()->SetRecording(true);
  // The last two vertices are the same point, so the pair (1, 2) is a line of no length. It has no
  // direction to widen across, and nothing may reach the device for it.
  const GXVertex ends[3] = {V(1, 10, 0.5f, 0xFFFFFFFFu), V(11, 10, 0.5f, 0xFFFFFFFFu), V(11, 10, 0.5f, 0xFFFFFFFFu)};
  const int16_t coincident[2] = {1, 2};
  GXDrawLinesDX(ends, 3, coincident, 2);
  // Checked before the next draw, so that the six vertices counted at the end belong to the second
  // call alone.
  EXPECT_TRUE(Device()->Drawn().empty());
  // Odd last index has no partner.
  const int16_t odd[3] = {0, 1, 2};
  GXDrawLinesDX(ends, 3, odd, 3);
  EndFlat();
  ASSERT_EQ(Device()->Drawn().size(), 6u);
  // The line at y = 10 is widened by half a pixel to each side, to 9.5 and 10.5. Corners 0 and 1
  // lie at its start, 2 and 3 at its end.
  const float quad[4][2] = {{1, 9.5f}, {1, 10.5f}, {11, 9.5f}, {11, 10.5f}};
  const int order[6] = {0, 2, 3, 0, 3, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(Device()->Drawn()[size_t(i)].x, quad[order[i]][0], 1e-5);
    EXPECT_NEAR(Device()->Drawn()[size_t(i)].y, quad[order[i]][1], 1e-5);
  }
}

TEST_F(D3DTest, LineCoversOneRowOfPixels) {
  BeginFlat();
  const GXVertex ends[2] = {V(2, 5, 0.5f, 0xFFFF0000u), V(12, 5, 0.5f, 0xFFFF0000u)};
  const int16_t pair[2] = {0, 1};
  GXDrawLinesDX(ends, 2, pair, 2);
  EndFlat();
  // The quad spans y from 4.5 to 5.5 and so covers row 5 only. The end pixels, x = 2 and x = 12,
  // are left out: the test makes no claim about them.
  for (int x = 3; x <= 11; ++x) EXPECT_EQ(Pixel(x, 5), 0xFF0000u) << x;
  for (int x = 3; x <= 11; ++x) {
    EXPECT_FALSE(Lit(Pixel(x, 4))) << x;
    EXPECT_FALSE(Lit(Pixel(x, 6))) << x;
  }
}

namespace {

// Draws two triangles of one depth and colour, with texture coordinates running from 0 to 1 across
// the rectangle. It does not apply state, so a caller that has used GXSetState must call
// applyState first. The default specular is black with alpha 0xFF: it adds no colour, and as a fog
// factor it means no fog.
void Rect(float x0, float y0, float x1, float y1, float z, uint32_t colour, uint32_t specular = 0xFF000000u) {
  const GXVertex v[4] = {V(x0, y0, z, colour, 0, 0, specular), V(x1, y0, z, colour, 1, 0, specular),
                         V(x1, y1, z, colour, 1, 1, specular), V(x0, y1, z, colour, 0, 1, specular)};
  const int16_t i[6] = {0, 1, 2, 0, 2, 3};
  GXDrawTrianglesDX(v, 4, i, 6);
}

}  // namespace

TEST_F(D3DTest, DepthTestKeepsTheNearerSurface) {
  BeginFlat();
  GXSetState(GXStateDepthCompare, 4);  // less or equal
  // GXSetState changes the wanted state; applyState brings it to the device. An argument of 0
  // sends only what has changed, 1 sends every group.
  context_.applyState(0);
  // Red lays down depth 0.2 over the whole square. Green at 0.5 then fails the compare in the
  // upper half, and blue at 0.1 passes in the lower half.
  Rect(0, 0, 40, 40, 0.2f, 0xFFFF0000u);
  Rect(0, 0, 40, 20, 0.5f, 0xFF00FF00u);  // behind: hidden
  Rect(0, 20, 40, 40, 0.1f, 0xFF0000FFu);  // in front: drawn
  GXSetState(GXStateDepthWrite, 0);
  context_.applyState(0);
  Rect(40, 0, 80, 40, 0.05f, 0xFFFFFFFFu);  // no depth written
  // Far behind the white one at 0.05, so this green would be hidden if white had written its
  // depth. Green at (60, 10) shows that it had not.
  Rect(40, 0, 80, 40, 0.9f, 0xFF00FF00u);
  EndFlat();
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(10, 30), 0x0000FFu);
  EXPECT_EQ(Pixel(60, 10), 0x00FF00u);
}

TEST_F(D3DTest, AlphaBlendMixesAndAlphaTestDropsClearTexels) {
  BeginFlat();
  Rect(0, 0, 100, 100, 0.9f, 0xFF0000FFu);
  GXSetState(GXStateBlendMode, 2);
  context_.applyState(0);
  // Alpha 0x80 is 128 / 255, about 0.502. Red comes to about 128 (0x80), and the blue behind keeps
  // the remaining 0.498, about 127 (0x7F). Neither colour has any green.
  Rect(0, 0, 50, 100, 0.5f, 0x80FF0000u);
  // Alpha 0 fails the alpha test: nothing is written, not even depth.
  Rect(50, 0, 100, 100, 0.1f, 0x00FF0000u);
  GXSetState(GXStateBlendMode, 0);
  context_.applyState(0);
  // Had the clear rectangle left its depth of 0.1 behind, this one at 0.5 would lose the compare
  // and the pixel would stay blue.
  Rect(50, 0, 100, 100, 0.5f, 0xFF00FF00u);
  EndFlat();
  const uint32_t mixed = Pixel(20, 20);
  // Within the steps of a 5-bit channel.
  EXPECT_NEAR(int(mixed >> 16), 0x80, 8);
  EXPECT_EQ((mixed >> 8) & 255, 0u);
  EXPECT_NEAR(int(mixed & 255), 0x7F, 8);
  EXPECT_EQ(Pixel(70, 20), 0x00FF00u);
}

TEST_F(D3DTest, ColourKeyHidesKeyedTexelsInEachFormat) {
  for (int format : {GXFormatRGB565, GXFormatPal8, GXFormatARGB1555}) {
    GXBeginScene(0, 0, 639, 479);
    GXClear(0, 3);
    GXPushTextureByName("tex1", format, 0x103);
    GXSetState(GXStateBlendMode, 1);
    // Leaves the scene's linear default, which could mix key-coloured texels with white ones where
    // the halves meet.
    GXSetState(GXStateMagFilter, 1);
    // Top half of tex1: the left half keyed, the right half white.
    const GXVertex v[4] = {V(0, 0, 0.5f, 0xFFFFFFFFu, 0, 0), V(640, 0, 0.5f, 0xFFFFFFFFu, 1, 0),
                           V(640, 480, 0.5f, 0xFFFFFFFFu, 1, 0.49f), V(0, 480, 0.5f, 0xFFFFFFFFu, 0, 0.49f)};
    const int16_t i[6] = {0, 1, 2, 0, 2, 3};
    // This test makes no applyState call of its own, so the states and the texture set above have
    // to reach the device on this drawing path.
    GXDrawVertexBuffer(GXBatchPackedWords, v, 4, i, 6, 1);
    GXPopTexture();
    GXEndScene();
    // x = 100 is u of about 0.16, in the keyed half, where the cleared black must show through. x
    // = 540 is about 0.84, in the white half. Both have v of about 0.245.
    EXPECT_EQ(Pixel(100, 240), 0u) << format;
    EXPECT_EQ(Pixel(540, 240), 0xFFFFFFu) << format;
    // Each pass starts without a texture left from the format before, so tex1 is tried in every
    // format in turn.
    GXFreeAllTextures();
  }
}

TEST_F(D3DTest, VertexFogBlendsTowardsTheFogColourBySpecularAlpha) {
  BeginFlat();
  context_.setFog(1, 0.0f, 1.0f, 0.0f, 0, 0, 0);
  // With this flag set the fog factor travels in the specular alpha, which is why the rectangles
  // below differ only there.
  EXPECT_EQ(context_.fogFactorInAlpha, 1);
  EXPECT_EQ(RS(Device(), d3d::RsFogEnable), 1u);
  EXPECT_EQ(RS(Device(), d3d::RsFogColour), 0x00FF00u);
  Rect(0, 0, 20, 20, 0.5f, 0xFFFF0000u, 0xFF000000u);  // factor 1: no fog
  // A factor of 0x80 / 255 keeps about 0.502 of the red, 128, and lets in about 0.498 of the green
  // fog, 127.
  Rect(20, 0, 40, 20, 0.5f, 0xFFFF0000u, 0x80000000u);  // half fog
  Rect(40, 0, 60, 20, 0.5f, 0xFFFF0000u, 0x00000000u);  // all fog
  EndFlat();
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  const uint32_t half = Pixel(30, 10);
  EXPECT_NEAR(int(half >> 16), 0x80, 4);
  EXPECT_NEAR(int((half >> 8) & 255), 0x7F, 4);
  EXPECT_EQ(Pixel(50, 10), 0x00FF00u);
}

TEST_F(D3DTest, TableFogWithoutVertexFogLeavesModeOneUnsent) {
  d3d::DeviceDesc caps = d3d::NativeCaps();
  // Takes away vertex fog alone; the other capabilities stay native, so table fog can still be
  // used for mode 3.
  caps.triangles.raster &= ~d3d::RasterFogVertex;
  d3d::SetCapsOverride(&caps);
  Device()->SetRecording(true);
  Device()->ClearLog();
  context_.setFog(1, 0.5f, 0.5f, 0.5f, 0, 0, 0.25f);
  EXPECT_TRUE(Device()->Log().empty());
  // The context records the mode although the device was sent nothing.
  EXPECT_EQ(context_.fogMode, 1);
  EXPECT_EQ(context_.fogFactorInAlpha, 0);
  context_.setFog(3, 0, 0, 1, 0, 0, 0.25f);
  EXPECT_EQ(RS(Device(), d3d::RsFogTableMode), uint32_t(d3d::FogModeExp2));
  EXPECT_EQ(RS(Device(), d3d::RsFogColour), 0x0000FFu);
  float density;
  const uint32_t bits = RS(Device(), d3d::RsFogTableDensity);
  // The device state is a 32-bit word holding the bits of the float, so they are copied back
  // rather than converted.
  std::memcpy(&density, &bits, 4);
  EXPECT_FLOAT_EQ(density, 0.25f);
}

TEST_F(D3DTest, SpecularColourIsAddedToTheDiffuse) {
  BeginFlat();
  Rect(0, 0, 20, 20, 0.5f, 0xFF800000u, 0xFF0000FFu);
  EndFlat();
  const uint32_t p = Pixel(10, 10);
  EXPECT_NEAR(int(p >> 16), 0x80, 8);
  // Full blue comes from the specular colour alone and survives the 16-bit buffer exactly, while
  // green stays 0. One comparison covers both channels.
  EXPECT_EQ(p & 0xFFFF, 0x00FFu);
}

// ---- render states -----------------------------------------------------------------

TEST_F(D3DTest, ForcedApplySendsEveryGroupAndAnUnchangedApplyNothing) {
  Device()->SetRecording(true);
  Device()->ClearLog();
  context_.applyState(1);
  for (int state : {d3d::RsPlaneMask, d3d::RsTextureAddressU, d3d::RsTextureAddressV, d3d::RsTextureMapBlend,
                    d3d::RsTexturePerspective, d3d::RsZWriteEnable, d3d::RsZEnable, d3d::RsZFunc, d3d::RsSubPixel,
                    d3d::RsDitherEnable, d3d::RsTextureMag, d3d::RsTextureMin, d3d::RsZBias, d3d::RsMipMapLodBias})
    EXPECT_TRUE(Sent(Device(), state)) << d3d::RenderStateName(state);
  Device()->ClearLog();
  context_.applyState(0);
  EXPECT_TRUE(Device()->Log().empty());
  // Residency level and detail cap have no device state: only the copy moves.
  GXSetState(GXStateResidencyLevel, 7);
  GXSetState(GXStateDetailCap, 8);
  context_.applyState(0);
  EXPECT_TRUE(Device()->Log().empty());
  // States without a device counterpart must still reach the applied copy and clear the dirty
  // mark, although nothing was sent.
  EXPECT_EQ(context_.appliedState[0], context_.state[0]);
  EXPECT_EQ(context_.stateDirty, 0);
}

TEST_F(D3DTest, EachApplyStateRoutineSendsItsBlendGroup) {
  using Routine = void (*)(int);
  struct Case {
    Routine routine;
    int mode;
    std::vector<d3d::StateChange> group;  // the blend group, in order
  };
  GXStateDX* s = State();
  // GXApplyStateDX and GXApplyStateDX3 send the factors held in the back end's state, so the
  // expected values are read from there. The other two routines send fixed ones, spelled out in
  // the table.
  const uint32_t tmbO = s->texBlendOpaque, srcO = s->srcBlendOpaque, dstO = s->dstBlendOpaque;
  const uint32_t tmbA = s->texBlendAlpha, srcA = s->srcBlendAlpha, dstA = s->dstBlendAlpha;
  using namespace d3d;
  const uint32_t mag = 2;  // the scene default of id 8 (linear)
  // Each list is exact: a state that is not in it must not be sent. Mode 0 of GXApplyStateDX, for
  // example, has no colour key entry, while mode 0 of GXApplyStateDX1 turns keying off.
  const Case cases[] = {
      {GXApplyStateDX, 0, {{RsTextureMapBlend, tmbO}, {RsSrcBlend, srcO}, {RsDestBlend, dstO}, {RsAlphaBlendEnable, 0},
                           {RsSpecularEnable, 1}, {RsAlphaTestEnable, 0}}},
      {GXApplyStateDX, 1, {{RsTextureMapBlend, tmbO}, {RsSrcBlend, srcO}, {RsDestBlend, dstO}, {RsAlphaBlendEnable, 0},
                           {RsColourKeyEnable, 1}, {RsSpecularEnable, 1}, {RsAlphaTestEnable, 1},
                           {RsAlphaFunc, sr::CmpGreaterEqual}, {RsAlphaRef, 207}}},
      {GXApplyStateDX, 2, {{RsTextureMapBlend, tmbA}, {RsSrcBlend, srcA}, {RsDestBlend, dstA}, {RsAlphaBlendEnable, 1},
                           {RsSpecularEnable, 0}, {RsAlphaTestEnable, 1}, {RsAlphaFunc, sr::CmpGreater}, {RsAlphaRef, 0}}},
      {GXApplyStateDX1, 0, {{RsTextureMapBlend, TBlendModulate}, {RsSrcBlend, sr::BlendSrcColour},
                            {RsDestBlend, sr::BlendZero}, {RsColourKeyEnable, 0}}},
      {GXApplyStateDX1, 1, {{RsColourKeyEnable, 1}}},
      {GXApplyStateDX1, 2, {{RsColourKeyEnable, 1}}},
      {GXApplyStateDX2, 0, {{RsTextureMapBlend, TBlendModulate}, {RsSrcBlend, sr::BlendSrcColour},
                            {RsDestBlend, sr::BlendZero}, {RsAlphaBlendEnable, 0}, {RsSpecularEnable, 0},
                            {RsAlphaTestEnable, 0}}},
      {GXApplyStateDX2, 1, {{RsTextureMapBlend, TBlendModulateAlpha}, {RsSrcBlend, sr::BlendSrcAlpha},
                            {RsDestBlend, sr::BlendInvSrcAlpha}, {RsAlphaBlendEnable, 0}, {RsSpecularEnable, 0},
                            {RsAlphaTestEnable, 1}, {RsAlphaFunc, sr::CmpGreater}, {RsAlphaRef, 192}}},
      {GXApplyStateDX2, 2, {{RsTextureMapBlend, TBlendModulateAlpha}, {RsSrcBlend, sr::BlendSrcAlpha},
                            {RsDestBlend, sr::BlendInvSrcAlpha}, {RsAlphaBlendEnable, 1}, {RsSpecularEnable, 0},
                            {RsAlphaTestEnable, 1}, {RsAlphaFunc, sr::CmpGreater}, {RsAlphaRef, 0}}},
      {GXApplyStateDX3, 0, {{RsTextureMapBlend, tmbO}, {RsSrcBlend, srcO}, {RsDestBlend, dstO}, {RsAlphaBlendEnable, 0},
                            {RsSpecularEnable, 1}, {RsAlphaTestEnable, 0}, {RsTextureMag, mag}}},
      {GXApplyStateDX3, 1, {{RsTextureMapBlend, tmbA}, {RsSrcBlend, srcA}, {RsDestBlend, dstA}, {RsAlphaBlendEnable, 1},
                            {RsColourKeyEnable, 1}, {RsSpecularEnable, 1}, {RsTextureMag, sr::FilterNearest}}},
      {GXApplyStateDX3, 2, {{RsTextureMapBlend, tmbA}, {RsSrcBlend, srcA}, {RsDestBlend, dstA}, {RsAlphaBlendEnable, 1},
                            {RsSpecularEnable, 0}, {RsTextureMag, mag}}},
  };
  Device()->SetRecording(true);
  for (const Case& c : cases) {
    // Starts from another blend mode, 1 before mode 0 and 0 before the others, because an
    // unchanged apply sends nothing. Applying it before the log is cleared also settles leftovers
    // of the previous case, so only the blend group is logged.
    GXSetState(GXStateBlendMode, c.mode == 0 ? 1 : 0);
    c.routine(0);
    Device()->ClearLog();
    GXSetState(GXStateBlendMode, c.mode);
    c.routine(0);
    // The count is asserted first: it catches extra states and keeps the loop below from indexing
    // past the end of a shorter log.
    ASSERT_EQ(Device()->Log().size(), c.group.size()) << "mode " << c.mode;
    for (size_t i = 0; i < c.group.size(); ++i) {
      EXPECT_EQ(Device()->Log()[i].state, c.group[i].state) << "mode " << c.mode << " item " << i;
      EXPECT_EQ(Device()->Log()[i].value, c.group[i].value) << "mode " << c.mode << " item " << i;
    }
  }
}

TEST_F(D3DTest, VariantsSkipTheirStatesAndKeyingOutlivesModeOneInTheBase) {
  struct Case {
    void (*routine)(int);
    bool subPixel, magnify, minify;
  };
  const Case cases[] = {{GXApplyStateDX, true, true, true},
                        {GXApplyStateDX1, false, false, false},
                        {GXApplyStateDX2, false, true, true},
                        {GXApplyStateDX3, false, true, true}};
  Device()->SetRecording(true);
  for (const Case& c : cases) {
    Device()->ClearLog();
    // The apply is forced, so a state missing from the log is one the routine leaves out, not one
    // that merely had not changed.
    c.routine(1);
    EXPECT_EQ(Sent(Device(), d3d::RsSubPixel), c.subPixel);
    EXPECT_EQ(Sent(Device(), d3d::RsTextureMag), c.magnify);
    EXPECT_EQ(Sent(Device(), d3d::RsTextureMin), c.minify);
  }
  // DX3 filters by blend mode whatever id 8 says.
  GXSetState(GXStateBlendMode, 1);
  GXSetState(GXStateMagFilter, 2);
  GXApplyStateDX3(0);
  GXSetState(GXStateMagFilter, 1);
  GXApplyStateDX3(0);
  EXPECT_EQ(RS(Device(), d3d::RsTextureMag), uint32_t(sr::FilterNearest));

  // Mode 1 turns keying on. Going back to mode 0 sends no colour key state in this routine, so the
  // device keeps the 1.
  GXSetState(GXStateBlendMode, 1);
  GXApplyStateDX(0);
  GXSetState(GXStateBlendMode, 0);
  GXApplyStateDX(0);
  EXPECT_EQ(RS(Device(), d3d::RsColourKeyEnable), 1u);
  // Mode 1 has to be applied again in between, or the return to mode 0 would be no change and
  // GXApplyStateDX1 would have no blend group to send.
  GXSetState(GXStateBlendMode, 1);
  GXApplyStateDX1(0);
  GXSetState(GXStateBlendMode, 0);
  GXApplyStateDX1(0);
  EXPECT_EQ(RS(Device(), d3d::RsColourKeyEnable), 0u);
}

// ---- frame ---------------------------------------------------------------------

TEST_F(D3DTest, ClearFillsTheWholeViewportInItsColour) {
  GXBeginScene(0, 0, 639, 479);
  GXClear(0xFF336699u, 3);
  GXEndScene();
  // The state keeps the full 32-bit colour, alpha included. The pixels hold only 5 or 6 bits a
  // channel, hence the tolerance: red 0x33 is 51, and its nearest step, 6 of 31, is about 49.
  EXPECT_EQ(State()->lastClearColour, 0xFF336699u);
  // The two opposite corners show that the bounds given to GXBeginScene are inclusive.
  for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}}) {
    const uint32_t p = Pixel(x, y);
    EXPECT_NEAR(int(p >> 16), 0x33, 4);
    EXPECT_NEAR(int((p >> 8) & 255), 0x66, 4);
    EXPECT_NEAR(int(p & 255), 0x99, 4);
  }
}

TEST_F(D3DTest, PresentHonoursVSyncAndBoundsTheStillDrawingLoop) {
  // Counted from here, since frames may have been presented before the test began.
  const int before = Device()->Presents();
  context_.vsync = 0;
  GXPresentDX();
  EXPECT_EQ(Device()->Presents(), before + 1);
  EXPECT_FALSE(Device()->LastPresentWaited());
  context_.vsync = 1;
  // Three refusals stay within the retry limit, so the present still succeeds and counts as one.
  State()->lpDD->Config().stillDrawingFlips = 3;
  GXPresentDX();
  EXPECT_EQ(Device()->Presents(), before + 2);
  EXPECT_TRUE(Device()->LastPresentWaited());
  // A device that never finishes drawing: the frame is dropped, not waited for.
  State()->lpDD->Config().stillDrawingFlips = 1000;
  GXPresentDX();
  EXPECT_EQ(Device()->Presents(), before + 2);
  // The counter drops by one with each refused flip, so what is left shows that exactly
  // GXFlipRetriesDX attempts were made before giving up.
  EXPECT_EQ(State()->lpDD->Config().stillDrawingFlips, 1000 - GXFlipRetriesDX);
}

TEST_F(D3DTest, LostSurfacesAreRestoredClearedAndTexturesEvicted) {
  GXPushTextureByName("tex1", GXFormatRGB565, 0x103);
  GXUpdateTextureResidency(1);
  GXTexture* t = GXFindTexture("tex1");
  ASSERT_NE(t, nullptr);
  // Checks the premise: the texture must be resident now, or finding it not resident at the end
  // would prove nothing.
  EXPECT_EQ(t->resident, 1);
  GXPopTexture();
  State()->lpDD->LoseSurfaces();
  EXPECT_EQ(State()->lpBackBuffer->IsLost(), dd::ResultSurfaceLost);
  // Nothing but this call stands between the loss and the checks, so the present itself has to
  // notice the lost surfaces and restore them.
  GXPresentDX();
  EXPECT_EQ(State()->lpPrimary->IsLost(), dd::ResultOk);
  EXPECT_EQ(State()->lpBackBuffer->IsLost(), dd::ResultOk);
  EXPECT_EQ(State()->lpZBuffer->IsLost(), dd::ResultOk);
  EXPECT_EQ(t->resident, 0);
  EXPECT_EQ(Pixel(320, 240), 0u);
}

TEST_F(D3DTest, SuspendEvictsAndRestoreTakesTheDisplayBack) {
  GXPushTextureByName("tex1", GXFormatRGB565, 0x103);
  GXUpdateTextureResidency(1);
  GXTexture* t = GXFindTexture("tex1");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->resident, 1);
  GXPopTexture();
  const int flips = State()->lpDD->flipsToGDI;
  context_.suspend();
  EXPECT_EQ(State()->lpDD->flipsToGDI, flips + 1);
  EXPECT_EQ(t->resident, 0);
  // The surfaces are lost while the back end is suspended, so the check below holds only if
  // restore brings them back.
  State()->lpDD->LoseSurfaces();
  context_.restore();
  EXPECT_EQ(State()->lpBackBuffer->IsLost(), dd::ResultOk);
}

TEST_F(D3DTest, FrameBufferLockGivesRowsOfTheBackBuffer) {
  BeginFlat();
  Rect(0, 0, 8, 1, 0.5f, 0xFFFF0000u);
  EndFlat();
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  // The third argument picks the buffer, 1 for back and 0 for front. Return values differ between
  // these calls: the lock gives -1 on success, the unlock 0, and the copies something other than
  // 0.
  ASSERT_EQ(context_.lockFrameBuffer(&lock, &format, 1, 2), -1);
  EXPECT_EQ(format.id, GXFormatRGB565);
  EXPECT_EQ(lock.bytesPerPixel, 2);
  uint16_t row[4] = {};
  // The length is in bytes: 8 bytes are four 16-bit pixels, which just fill the row.
  EXPECT_NE(context_.readFrameBuffer(&lock, 0, 0, 8, row), 0);
  EXPECT_EQ(row[0], 0xF800);
  const uint16_t green[2] = {0x07E0, 0x07E0};
  // Four bytes are two pixels, at x = 20 and 21. The check after the unlock looks at the second,
  // the last one written.
  EXPECT_NE(context_.writeFrameBuffer(&lock, 20, 3, 4, green), 0);
  // Outside the buffer nothing is copied.
  EXPECT_EQ(context_.writeFrameBuffer(&lock, 0, 480, 4, green), 0);
  EXPECT_EQ(context_.readFrameBuffer(&lock, -1, 0, 4, row), 0);
  EXPECT_EQ(context_.unlockFrameBuffer(&lock), 0);
  EXPECT_EQ(Pixel(21, 3), 0x00FF00u);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
}

TEST_F(D3DTest, BackBufferReadOfARectangleMatchesALockAndStopsAtTheEdges) {
  BeginFlat();
  Rect(0, 0, 640, 480, 0.5f, 0xFF0000FFu);
  Rect(636, 476, 640, 480, 0.4f, 0xFFFF0000u);
  Rect(10, 20, 13, 22, 0.4f, 0xFF00FF00u);
  EndFlat();
  dd::SurfaceDesc d{};
  ASSERT_EQ(State()->lpBackBuffer->Lock(&d, dd::LockReadOnly | dd::LockWait), dd::ResultOk);
  std::vector<uint16_t> whole(size_t(640) * 480);
  // Copied row by row because the surface's pitch may be larger than the 1280 bytes of visible
  // pixels.
  for (int y = 0; y < 480; ++y) std::memcpy(&whole[size_t(y) * 640], d.pixels + size_t(y) * d.pitch, 640 * 2);
  State()->lpBackBuffer->Unlock();
  // A rectangle inside: the lock's pixels, row by row, at the caller's pitch.
  uint16_t inside[4][6];
  std::memset(inside, 0xAB, sizeof inside);
  // Six pixels of 2 bytes make the pitch of 12. The rectangle starts one pixel up and left of the
  // green one, so inside[1][1] is pixel (10, 20), green, and inside[0][0] is (9, 19), still blue.
  ASSERT_TRUE(Device()->ReadBackBuffer(9, 19, 6, 4, reinterpret_cast<uint8_t*>(inside), 12));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(inside[y][x], whole[size_t(19 + y) * 640 + size_t(9 + x)]) << x << "," << y;
  EXPECT_EQ(inside[1][1], 0x07E0);
  EXPECT_EQ(inside[0][0], 0x001F);
  // Over the bottom-right corner: the part inside lands where it stands in
  // the rectangle, the rest of the caller's buffer is left as it was.
  uint16_t corner[4][4];
  std::memset(corner, 0xAB, sizeof corner);
  // Of the 4 x 4 pixels asked for only 2 x 2 exist, x 638 to 639 and y 478 to 479. Column 2 would
  // be x = 640 and row 2 y = 480, so those entries must keep the 0xABAB fill.
  ASSERT_TRUE(Device()->ReadBackBuffer(638, 478, 4, 4, reinterpret_cast<uint8_t*>(corner), 8));
  EXPECT_EQ(corner[0][0], 0xF800);
  EXPECT_EQ(corner[1][1], 0xF800);
  EXPECT_EQ(corner[0][2], 0xABAB);
  EXPECT_EQ(corner[2][0], 0xABAB);
  // Wholly outside: nothing is read.
  uint16_t none = 0xABAB;
  EXPECT_FALSE(Device()->ReadBackBuffer(640, 0, 1, 1, reinterpret_cast<uint8_t*>(&none), 2));
  EXPECT_FALSE(Device()->ReadBackBuffer(-1, -1, 1, 1, reinterpret_cast<uint8_t*>(&none), 2));
  // A lost buffer reads as nothing, as it cannot be locked.
  State()->lpDD->LoseSurfaces();
  EXPECT_FALSE(Device()->ReadBackBuffer(0, 0, 1, 1, reinterpret_cast<uint8_t*>(&none), 2));
  // One check after all three refused reads: none of them may have touched the caller's buffer.
  EXPECT_EQ(none, 0xABAB);
  context_.restore();
}

TEST_F(D3DTest, FrontBufferLockShowsThePresentedFrame) {
  // The first front lock asks the device to keep presented frames.
  GXFrameBufferLock first{};
  ASSERT_EQ(context_.lockFrameBuffer(&first, nullptr, 0, 0), -1);
  EXPECT_EQ(context_.unlockFrameBuffer(&first), 0);
  BeginFlat();
  Rect(0, 0, 16, 16, 0.5f, 0xFF0000FFu);
  EndFlat();
  context_.vsync = 0;
  // The front buffer holds presented frames only, so the blue rectangle must be presented before
  // the second lock can show it.
  GXPresentDX();
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  ASSERT_EQ(context_.lockFrameBuffer(&lock, &format, 0, 0), -1);
  uint16_t pixel = 0;
  // Two bytes are one pixel, taken from inside the 16 x 16 rectangle. Full blue is 0x001F in this
  // format.
  EXPECT_NE(context_.readFrameBuffer(&lock, 4, 4, 2, &pixel), 0);
  EXPECT_EQ(pixel, 0x001F);
  EXPECT_EQ(context_.unlockFrameBuffer(&lock), 0);
}
