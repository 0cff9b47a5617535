// Glide back end: the board calls that state application, the blend
// set-up, clears, fog and the specular second pass send, call by call.
#include <functional>
#include <string>
#include <vector>

#include "glide_fixture.h"
#include "gx/GXState.h"

using namespace glidetest;
using Calls = std::vector<std::string>;

namespace {

// Fixture for one context on a simulated board list. The tests compare the recorded board calls as
// ordered lists of strings, so both the arguments and the order of the calls count.
struct GlideState : ::testing::Test {
  GXC ctx{};
  Trace trace;
  GXGlideTexture real{};
  void Start(const char* boards) {
    Boards(boards);
    // A failed ASSERT leaves only this function, not the test that called it, so the test body
    // still runs on after a failed start.
    ASSERT_EQ(StartGlide(&ctx), 1);
    // The texture is filled in by hand and belongs to the fixture, not to the texture loader.
    // Tests can bind it without any file or download.
    real.base.serial = 77;
    GXStandardFormat(&real.base.format, GXFormatRGB565);
  }
  void TearDown() override {
    // BlendSetUpByModeTextureAndUnits calls this itself after each round and the framework calls
    // it once more, so the shutdown is tied to this context still being the current one. The null
    // texture goes back first because the bound ones may be objects of a test.
    if (GXCurrent == &ctx) {
      ctx.currentTexture = &ctx.nullTexture;
      ctx.appliedTexture = &ctx.nullTexture;
      GXShutdown(&ctx);
    }
    GXGlideExit();
  }
  // The calls of one application of the state after setting a state.
  Calls Apply(int id, int value) {
    GXSetState(id, value);
    // Recording restarts between setting the state and applying it, so the result holds the
    // application's calls alone.
    trace.Start();
    ctx.applyState(0);
    return trace.Calls();
  }
};

TEST_F(GlideState, ForcedApplicationSendsEveryField) {
  Start("0:4:1:2");
  trace.Start();
  // The argument 1 forces all fourteen calls out, changed or not; 0, as in Apply, sends just what
  // differs from the last application.
  ctx.applyState(1);
  const Calls expected = {
      "grColorMask(1, -1)",
      "grTexClampMode(0, 1, 1)",
      "grDepthMask(1)",
      "grDepthBufferFunction(3)",
      "grAlphaBlendFunction(4, 0, 4, 0)",
      "grConstantColorValue(4294967295)",
      "grColorCombine(3, 1, 0, 2, 0)",
      "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
      "grAlphaTestFunction(7)",
      "grDitherMode(1)",
      "grTexFilterMode(0, 1, 1)",
      "grTexMipMapMode(0, 0, 0)",
      "grDepthBiasLevel(0)",
      "grTexLodBiasValue(0, 0)",
  };
  EXPECT_EQ(trace.Calls(), expected);
  // Nothing changed since: nothing is sent.
  trace.Start();
  ctx.applyState(0);
  EXPECT_TRUE(trace.Calls().empty());
}

TEST_F(GlideState, OnlyChangedFieldsAreSentToEveryUnit) {
  Start("0:4:2:2");
  struct Case {
    int id, value;
    Calls calls;
  };
  // The rows share one context and build on each other, so their order matters: minification
  // filter 5 turns the mipmap mode to 1, and the magnification row after it still expects that 1.
  // Fields held per texture unit are sent to unit 0, then unit 1. Some values are converted on the
  // way: comparison 8 becomes 7, and a depth bias of 3 becomes -3. Perspective and sub-pixel cause
  // no board call.
  const Case cases[] = {
      {GXStateDither, 0, {"grDitherMode(0)"}},
      {GXStateAddressU, 1, {"grTexClampMode(0, 0, 1)", "grTexClampMode(1, 0, 1)"}},
      {GXStateMinFilter, 5,
       {"grTexFilterMode(0, 1, 1)", "grTexFilterMode(1, 1, 1)", "grTexMipMapMode(0, 1, 0)",
        "grTexMipMapMode(1, 1, 0)"}},
      {GXStateMagFilter, 1,
       {"grTexFilterMode(0, 1, 0)", "grTexFilterMode(1, 1, 0)", "grTexMipMapMode(0, 1, 0)",
        "grTexMipMapMode(1, 1, 0)"}},
      {GXStateDepthCompare, 8, {"grDepthBufferFunction(7)"}},
      {GXStateDepthCompare, 9, {}},  // no comparison of that number
      {GXStateDepthBias, 3, {"grDepthBiasLevel(-3)"}},
      {GXStateLodBias, 2, {"grTexLodBiasValue(0, 2)", "grTexLodBiasValue(1, 2)"}},
      {GXStatePlaneMask, 0, {"grColorMask(0, -1)"}},
      {GXStateDepthWrite, 0, {"grDepthMask(0)"}},
      {GXStatePerspective, 0, {}},
      {GXStateSubPixel, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.id, c.value), c.calls) << "state " << c.id << " = " << c.value;
}

TEST_F(GlideState, BlendSetUpByModeTextureAndUnits) {
  for (int units = 1; units <= 2; ++units) {
    Start(units == 1 ? "0:4:1:2" : "0:4:2:2");
    for (int textured = 0; textured <= 1; ++textured) {
      // The texture is only named as current, not bound: the combine is chosen from currentTexture
      // when the state is applied, 1 for a real texture and 2 for the null one.
      ctx.currentTexture = textured ? &real.base : &ctx.nullTexture;
      const std::string other = textured ? "1" : "2";
      const Calls combine = units == 1 ? Calls{"grTexCombine(0, 1, 0, 1, 0, 0, 0)"}
                                       : Calls{"grTexCombine(0, 7, 4, 7, 4, 0, 0)", "grTexCombine(1, 1, 0, 1, 0, 0, 0)"};
      // The modes run downwards because a started context is already in mode 0. Starting with 0
      // would change nothing and send nothing, while 2, 1, 0 makes each step a change.
      for (int mode = 2; mode >= 0; --mode) {
        Calls expected = {mode == 2 ? "grAlphaBlendFunction(1, 5, 4, 0)" : "grAlphaBlendFunction(4, 0, 4, 0)",
                          "grConstantColorValue(4294967295)", "grColorCombine(3, 1, 0, " + other + ", 0)"};
        if (mode == 1) expected.push_back("grAlphaCombine(3, 8, 1, " + other + ", 0)");
        if (mode == 2) expected.push_back(std::string("grAlphaCombine(3, ") + (textured ? "4" : "8") + ", 1, 0, 0)");
        expected.insert(expected.end(), combine.begin(), combine.end());
        // Mode 0 sends the alpha test function alone. Modes 1 and 2 send their reference value
        // first, 192 or 1, and then the function.
        if (mode == 0) expected.push_back("grAlphaTestFunction(7)");
        if (mode == 1) expected.insert(expected.end(), {"grAlphaTestReferenceValue(192)", "grAlphaTestFunction(6)"});
        if (mode == 2) expected.insert(expected.end(), {"grAlphaTestReferenceValue(1)", "grAlphaTestFunction(6)"});
        EXPECT_EQ(Apply(GXStateBlendMode, mode), expected) << "mode " << mode << " textured " << textured
                                                           << " units " << units;
        // Modes 0 and 1 ask for the specular second pass and mode 2 does without it; the draw
        // tests below rely on this flag's effect.
        EXPECT_EQ(GXGetGlideState()->specularPass, mode == 2 ? 0 : 1);
      }
      EXPECT_TRUE(Apply(GXStateBlendMode, 3).empty());
      // Mode 3 is unknown and sent nothing. Going back to 0 with a forced application gives the
      // next round the same starting point as a fresh start.
      GXSetState(GXStateBlendMode, 0);
      ctx.applyState(1);
    }
    // The next round starts another board list, so this one has to be shut down here.
    TearDown();
  }
}

TEST_F(GlideState, BindingARealTextureAfterTheNullOneResendsTheBlend) {
  Start("0:4:1:2");
  ctx.currentTexture = &real.base;
  real.chromaKeyMode = 1;
  real.chromaKeyValue = 0xFF00FF;
  trace.Start();
  // appliedTexture is still the null texture, so the change to a real one alters the colour
  // combine and the whole blend group goes out before the texture source and chroma key. The
  // return value -1 means success. The key 16711935 is 0xFF00FF.
  EXPECT_EQ(ctx.setTexture(&real.base), -1);
  const Calls expected = {
      "grAlphaBlendFunction(4, 0, 4, 0)", "grConstantColorValue(4294967295)", "grColorCombine(3, 1, 0, 1, 0)",
      "grTexCombine(0, 1, 0, 1, 0, 0, 0)", "grAlphaTestFunction(7)",       "grTexSource(0, 0, 3, ptr)",
      "grChromakeyMode(1)",               "grChromakeyValue(16711935)",
  };
  EXPECT_EQ(trace.Calls(), expected);
  // Real to real: no blend.
  ctx.appliedTexture = &real.base;
  trace.Start();
  ctx.setTexture(&real.base);
  EXPECT_TRUE(trace.Calls("grColorCombine").empty());
  // A locked texture is not bound.
  real.base.lockBits = 1u << 3;
  // Each bit stands for one locked level, here level 3. A single one is enough to get code 6
  // instead of -1.
  EXPECT_EQ(ctx.setTexture(&real.base), 6);
  real.base.lockBits = 0;
}

TEST_F(GlideState, ClearsSetTheirMasksAndThenRestoreTheState) {
  Start("0:4:1:2");
  trace.Start();
  // Flag 2 clears depth and flag 1 colour. The masks decide what the clear touches, so both are
  // set each time, and the colour 0x112233 (1122867) is passed even though its mask is off.
  ctx.clear(0x00112233u, 2);
  EXPECT_EQ(trace.Calls(), (Calls{"grColorMask(0, 0)", "grDepthMask(1)", "grBufferClear(1122867, 0, 65535)",
                                  "grColorMask(1, -1)", "grDepthMask(1)"}));
  // With depth writes off in the state, the clear must end on grDepthMask(0). A fixed 1 at its end
  // would pass the first half of this test but fail here.
  GXSetState(GXStateDepthWrite, 0);
  ctx.applyState(0);
  trace.Start();
  ctx.clear(0, 1);
  EXPECT_EQ(trace.Calls(), (Calls{"grColorMask(1, 0)", "grDepthMask(0)", "grBufferClear(0, 0, 65535)",
                                  "grColorMask(1, -1)", "grDepthMask(0)"}));
}

TEST_F(GlideState, FogTablesAndColour) {
  Start("0:4:1:2");
  trace.Start();
  // The colour is packed with rounding: 1.0, 0.5, 0.0 gives 255, 128, 0, which is 0xFF8000 or
  // 16744448. The distances 10 and 100 appear in no call, since this mode uses the density alone.
  ctx.setFog(2, 1.0f, 0.5f, 0.0f, 10.0f, 100.0f, 0.01f);
  EXPECT_EQ(trace.Calls(), (Calls{"guFogGenerateExp(ptr, 0.01)", "grFogTable(ptr)", "grFogColorValue(16744448)",
                                  "grFogMode(2)"}));
  trace.Start();
  ctx.setFog(3, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f);
  EXPECT_EQ(trace.Calls(),
            (Calls{"guFogGenerateExp2(ptr, 0.5)", "grFogTable(ptr)", "grFogColorValue(255)", "grFogMode(2)"}));
  trace.Start();
  // Mode 1 sends nothing to the board, but its values are still stored in the context.
  ctx.setFog(1, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f, 0.7f);
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_EQ(ctx.fogMode, 1);
  EXPECT_FLOAT_EQ(ctx.fogGreen, 0.3f);
  EXPECT_FLOAT_EQ(ctx.fogDensity, 0.7f);
  trace.Start();
  ctx.setFog(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(trace.Calls(), Calls{"grFogMode(0)"});
}

TEST_F(GlideState, VerticesSnapToSixteenthsOrWholePixels) {
  Start("0:4:1:2");
  const GXVertex v[3] = {V(10.3f, 20.7f, 0xFFFFFFFF), V(100.49f, 20.0f, 0xFFFFFFFF), V(50.0f, 80.51f, 0xFFFFFFFF)};
  const int16_t i[3] = {0, 1, 2};
  trace.Start();
  ctx.drawTriangles(v, 3, i, 3);
  // Each coordinate is rounded to the nearest sixteenth: 10.3 * 16 = 164.8, rounded to 165, and
  // 165 / 16 = 10.3125. Likewise 100.49 gives 1608 / 16 = 100.5.
  EXPECT_EQ(trace.Calls(), Calls{"grDrawTriangle(10.3125 20.6875, 100.5 20, 50 80.5)"});
  // The sub-pixel state sends no board call; it changes how later vertices are rounded, so 100.49
  // becomes 100 and 80.51 becomes 81.
  Apply(GXStateSubPixel, 0);
  trace.Start();
  ctx.drawTriangles(v, 3, i, 3);
  EXPECT_EQ(trace.Calls(), Calls{"grDrawTriangle(10 21, 100 20, 50 81)"});
}

// Two plain triangles and a shiny one between them.
const GXVertex kPlain[6] = {V(0, 0, 0xFFFFFFFF), V(9, 0, 0xFFFFFFFF), V(0, 9, 0xFFFFFFFF),
                            V(20, 0, 0xFFFFFFFF, 0, 0, 0.5f, 0xFF), V(29, 0, 0xFFFFFFFF), V(20, 9, 0xFFFFFFFF)};
// Indices 0 to 2 make a plain triangle and 3 to 5 a shiny one. Vertex 3 alone has a specular
// colour, which is enough to put the whole triangle into the second pass.
const int16_t kTwo[6] = {0, 1, 2, 3, 4, 5};

// In the opaque mode, writing depth under a less-or-equal test, the
// additive pass of shiny triangles waits across draws and texture binds and
// comes once, before whatever could show the order.
TEST_F(GlideState, TheSpecularPassWaitsUntilTheOrderCouldShow) {
  Start("0:4:1:2");
  // The pass holds the shiny triangle twice, once from each draw, between one set-up and one
  // return to the opaque blend.
  const Calls pass = {"grAlphaBlendFunction(4, 4, 4, 0)", "grColorCombine(1, 0, 0, 2, 0)", "grFogMode(0)",
                      "grDrawTriangle(20 0, 29 0, 20 9)", "grDrawTriangle(20 0, 29 0, 20 9)",
                      "grAlphaBlendFunction(4, 0, 4, 0)"};
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* firstOwnCall;  // the act's own first call, after the pass
  };
  GXFrameBufferLock lock{};
  const Case cases[] = {
      {"fog", [&] { ctx.setFog(0, 0, 0, 0, 0, 0, 0); }, "grFogMode(0)"},
      {"state",
       [&] {
         // Turning depth writes off has to bring the pass out first. Turning them on again leaves
         // the state as the later cases need it, or their draws would no longer wait.
         for (int write : {0, 1}) {
           GXSetState(GXStateDepthWrite, write);
           ctx.applyState(0);
         }
       },
       "grDepthMask(0)"},
      {"clear", [&] { ctx.clear(0, 3); }, "grColorMask(1, 0)"},
      {"scene end", [&] { ctx.endScene(); }, nullptr},
      {"present", [&] { ctx.present(); }, "grBufferSwap(1)"},
      {"lock",
       [&] {
         ctx.lockFrameBuffer(&lock, nullptr, 1, 0);
         ctx.unlockFrameBuffer(&lock);
       },
       "grLfbLock(0, 1, 255, 0, 0, ptr)"},
      {"lines", [&] { ctx.drawLines(kPlain, 6, kTwo, 2); }, "grDrawLine(0 0, 9 0)"},
  };
  for (const Case& c : cases) {
    trace.Start();
    ctx.drawTriangles(kPlain, 6, kTwo, 6);
    ctx.currentTexture = &real.base;
    // The first draw used the null texture and the second uses this one, so the pass must end with
    // the combine of the real texture.
    ctx.setTexture(&real.base);  // a texture bind between the two draws
    ctx.appliedTexture = &real.base;
    ctx.drawTriangles(kPlain, 6, kTwo, 6);
    EXPECT_TRUE(trace.Calls("grAlphaBlendFunction(4, 4").empty()) << c.what;
    trace.Start();
    c.act();
    Calls calls = trace.Calls();
    // Stops before the comparisons below could read past the end of a list that is too short.
    ASSERT_GE(calls.size(), pass.size() + 1) << c.what;
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + std::ptrdiff_t(pass.size())), pass) << c.what;
    EXPECT_EQ(calls[pass.size()], "grColorCombine(3, 1, 0, 1, 0)") << c.what;  // back to the bound texture
    if (c.firstOwnCall) EXPECT_EQ(calls[pass.size() + 1], c.firstOwnCall) << c.what;
    EXPECT_EQ(trace.Calls("grAlphaBlendFunction(4, 4").size(), 1u) << c.what;
    // Drawn once: nothing waits after it.
    trace.Start();
    ctx.present();
    EXPECT_TRUE(trace.Calls("grDrawTriangle").empty()) << c.what;
    // Each case must begin with the null texture bound, as the first one did.
    ctx.currentTexture = ctx.appliedTexture = &ctx.nullTexture;
    ctx.setTexture(&ctx.nullTexture);
  }
}

// In the cut-out mode the pass tests the texels' alpha: it binds each
// texture its triangles were drawn with again, and the one bound before at
// its end.
TEST_F(GlideState, InTheCutOutModeThePassBindsEachTextureAgain) {
  Start("0:4:1:2");
  GXGlideTexture second{};
  second.base.serial = 78;
  // A different start address tells the two textures apart in the grTexSource calls; the other one
  // lies at 0.
  second.startAddress = 4096;
  GXStandardFormat(&second.base.format, GXFormatRGB565);
  Apply(GXStateBlendMode, 1);
  // Does by hand the steps of a bind: name the current texture, send it to the board, then record
  // it as applied.
  auto draw = [&](GXGlideTexture* t) {
    ctx.currentTexture = &t->base;
    ctx.setTexture(&t->base);
    ctx.appliedTexture = &t->base;
    ctx.drawTriangles(kPlain, 6, kTwo, 6);
  };
  draw(&real);
  draw(&second);
  draw(&real);
  trace.Start();
  ctx.present();
  // The pass groups by texture, not by draw: both triangles of the first texture come under one
  // bind, then the single one of the second. Additive blending gives the same sum in either order.
  // The last bind puts back the texture of the third draw.
  const Calls expected = {
      "grAlphaBlendFunction(4, 4, 4, 0)", "grColorCombine(1, 0, 0, 2, 0)", "grFogMode(0)",
      "grAlphaCombine(3, 8, 1, 1, 0)",    "grTexSource(0, 0, 3, ptr)",     "grChromakeyMode(0)",
      "grDrawTriangle(20 0, 29 0, 20 9)", "grDrawTriangle(20 0, 29 0, 20 9)",
      "grAlphaCombine(3, 8, 1, 1, 0)",    "grTexSource(0, 4096, 3, ptr)",  "grChromakeyMode(0)",
      "grDrawTriangle(20 0, 29 0, 20 9)",
      "grAlphaBlendFunction(4, 0, 4, 0)", "grColorCombine(3, 1, 0, 1, 0)", "grAlphaCombine(3, 8, 1, 1, 0)",
      "grTexSource(0, 0, 3, ptr)",        "grChromakeyMode(0)",            "grBufferSwap(1)",
  };
  EXPECT_EQ(trace.Calls(), expected);
  ctx.currentTexture = ctx.appliedTexture = &ctx.nullTexture;
}

// A texture made resident while the pass waits (its download draws the
// pass first) is not yet the bound one: the pass puts back the combine the
// board had, for the texture still bound.
TEST_F(GlideState, ThePassPutsBackTheCombineOfTheBoundTexture) {
  Start("0:4:1:2");
  ctx.currentTexture = &real.base;
  ctx.setTexture(&real.base);
  ctx.appliedTexture = &real.base;
  ctx.drawTriangles(kPlain, 6, kTwo, 6);
  ctx.currentTexture = &ctx.nullTexture;  // as while another texture loads
  trace.Start();
  GXGlideDrawWaitingSpecular();
  // The combine put back ends in 1, 0, the real texture's form, because it follows appliedTexture.
  // Taking it from currentTexture, now the null one, would give 2, 0.
  EXPECT_EQ(trace.Calls("grColorCombine"), (Calls{"grColorCombine(1, 0, 0, 2, 0)", "grColorCombine(3, 1, 0, 1, 0)"}));
  ctx.appliedTexture = &ctx.nullTexture;
}

// Where the order could show (here without depth writes; so too in the
// blended mode's absence of a pass) the pass follows each draw, 99 shiny
// triangles at a time, fog back after each; lines and points have theirs.
TEST_F(GlideState, WhereTheOrderCouldShowThePassFollowsEachDraw) {
  Start("0:4:1:2");
  Apply(GXStateDepthWrite, 0);
  trace.Start();
  ctx.drawTriangles(kPlain, 6, kTwo, 6);
  EXPECT_EQ(trace.Calls(), (Calls{"grDrawTriangle(0 0, 9 0, 0 9)", "grDrawTriangle(20 0, 29 0, 20 9)",
                                  "grAlphaBlendFunction(4, 4, 4, 0)", "grColorCombine(1, 0, 0, 2, 0)",
                                  "grFogMode(0)", "grDrawTriangle(20 0, 29 0, 20 9)",
                                  "grAlphaBlendFunction(4, 0, 4, 0)", "grColorCombine(3, 1, 0, 2, 0)"}));

  std::vector<GXVertex> v;
  std::vector<int16_t> idx;
  // One triangle more than a batch holds, all shiny through their first vertex, so the draw has to
  // split into 99 and 1.
  for (int t = 0; t < 100; ++t) {
    for (int k = 0; k < 3; ++k) {
      idx.push_back(int16_t(v.size()));
      v.push_back(V(float(t + k), float(k * 10), 0xFF808080u, 0, 0, 0.5f, k == 0 ? 0x00203040u : 0u));
    }
  }
  // Fog is switched on before recording starts, so each grFogMode(2) counted below is one put back
  // after a pass.
  ctx.setFog(2, 0, 0, 0, 0, 0, 0.01f);
  trace.Start();
  ctx.drawTriangles(v.data(), int(v.size()), idx.data(), int(idx.size()));
  const Calls calls = trace.Calls();
  std::vector<size_t> passes;
  for (size_t k = 0; k < calls.size(); ++k)
    if (calls[k] == "grAlphaBlendFunction(4, 4, 4, 0)") passes.push_back(k);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0], 99u);
  // After the 99 plain draws come 3 set-up calls, 99 shiny draws, 3 calls to restore blend,
  // combine and fog, and the hundredth triangle's plain draw. The second pass therefore begins at
  // index 205.
  EXPECT_EQ(passes[1], 99u + 3u + 99u + 3u + 1u);
  EXPECT_EQ(trace.Calls("grFogMode(2)").size(), 2u);
  EXPECT_EQ(trace.Calls("grDrawTriangle").size(), 200u);

  // No pass in blend mode 2; lines and points have theirs.
  Apply(GXStateBlendMode, 2);
  trace.Start();
  ctx.drawTriangles(kPlain, 6, kTwo, 6);
  EXPECT_TRUE(trace.Calls("grAlphaBlendFunction").empty());
  Apply(GXStateBlendMode, 0);
  // The first line touches vertex 3, the shiny one, and is drawn again in the pass; the second
  // line uses vertices 4 and 5 and is drawn once.
  const int16_t lines[4] = {2, 3, 4, 5};
  trace.Start();
  ctx.drawLines(kPlain, 6, lines, 4);
  EXPECT_EQ(trace.Calls("grDrawLine"), (Calls{"grDrawLine(0 9, 20 0)", "grDrawLine(29 0, 20 9)", "grDrawLine(0 9, 20 0)"}));
  // An index outside the vertices drops its primitive only.
  const int16_t bad[6] = {0, 1, 2, 0, 1, 40};
  trace.Start();
  ctx.drawTriangles(kPlain, 6, bad, 6);
  // The triangle that remains is plain, so no second pass adds to the count.
  EXPECT_EQ(trace.Calls("grDrawTriangle").size(), 1u);
}

}  // namespace
