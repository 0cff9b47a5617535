#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

int Count(int slot) {
  auto s = GXNullSlotsCalled();
  return int(std::count(s.begin(), s.end(), slot));
}

std::vector<const GXNullCall*> Calls(int slot) {
  std::vector<const GXNullCall*> out;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == slot) out.push_back(&c);
  return out;
}

// A texture of size x size texels in 5-6-5 from a file that is not a BMP
// (the null device then sizes it from textureSize).
GXTexture* Load(const char* name, int size, bool mip = false) {
  GXNullState().files[std::string(name) + ".bmp"] = {1, 2, 3};
  GXNullState().textureSize = size;
  GXNullState().textureMipChain = mip;
  return GXLoadTexture(name, GXFormatRGB565, 0);
}

void Bind(GXTexture* t) {
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  GXPopTexture();
  GXUpdateTextureResidency(0);  // back to the null texture
}

void EndFrame() {
  GXAgeTextures();
  GXCurrent->frameCount += 1;
}

TEST(GXTextureSizes, BytesAndLevels) {
  NullContext c;
  GXTexture* t = GXCreateTextureRecord("big", GXFormatRGB565, 0, 9);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(256, t->width);
  EXPECT_EQ(131072, GXTextureBytes(t, 9, 0));
  EXPECT_EQ(174762, GXTextureBytes(t, 9, 1));
  EXPECT_EQ(2, GXTextureBytes(t, 1, 1));
  c->free(t);
  struct Case {
    int size, level;
  };
  for (Case k : {Case{1, 1}, Case{2, 2}, Case{4, 3}, Case{256, 9}, Case{512, 10}, Case{1024, 1}, Case{3, 1}, Case{0, 1}})
    EXPECT_EQ(k.level, GXSizeToLevel(k.size)) << k.size;
  EXPECT_EQ(0, GXLevelToSize(0));
  EXPECT_EQ(1024, GXLevelToSize(11));
  EXPECT_EQ(0, GXLevelToSize(12));
  EXPECT_EQ(10, GXCheckLevel(10));
  EXPECT_EQ(-1, GXCheckLevel(11));
  EXPECT_EQ(-1, GXCheckLevel(-1));
}

TEST(GXTextureFormats, EachClassTakesTheFirstOfferedPreference) {
  NullContext c(GXApiOpenGL, false);
  GXNullState().textureFormats = {GXFormatRGB565, GXFormatARGB1555};
  ASSERT_EQ(1, GXNullInitContext(c.ctx.get()));
  c.started = 1;
  struct Case {
    int formatClass, slot;
  };
  for (Case k : {Case{68, 1}, Case{18, 1}, Case{7, 0}, Case{5, 0}, Case{37, 1}, Case{17, 0}, Case{99, -1}, Case{0, -1}})
    EXPECT_EQ(k.slot, c->formatForClass[k.formatClass]) << k.formatClass;
  // A class without a format loads nothing and says nothing.
  GXNullState().calls.clear();
  CapturedReports().clear();
  GXNullState().files["x.bmp"] = {1};
  EXPECT_EQ(&c->nullTexture, GXLoadTexture("x", 99, 0));
  EXPECT_TRUE(GXNullState().calls.empty());
  EXPECT_TRUE(CapturedReports().empty());
}

TEST(GXTextureRecords, KeyUnitsAndDetailCap) {
  NullContext c;
  int serial = c->textureSerial;
  GXTexture* t = GXCreateTextureRecord("a", GXFormatRGB565, GXLoadMipChain, 9);
  EXPECT_EQ(serial, t->serial);
  EXPECT_EQ(serial + 1, c->textureSerial);
  EXPECT_EQ(0xF81Fu, t->format.keyLow);
  EXPECT_EQ(0xF81Fu, t->format.keyHigh);
  EXPECT_EQ(1, t->format.keyEnabled);
  EXPECT_EQ(0, t->format.hasAlpha);
  EXPECT_EQ(1, t->mipmapped);
  EXPECT_EQ(9, t->mipCount);
  EXPECT_EQ(0, t->unitChoice);  // one texture unit
  c->free(t);
  t = GXCreateTextureRecord("p", GXFormatPal8, 0, 4);
  EXPECT_EQ(0x00FF00FFu, t->format.keyLow);  // the key colour itself
  EXPECT_EQ(1, t->mipCount);
  c->free(t);
  t = GXCreateTextureRecord("q", GXFormatARGB4444, 0, 4);
  EXPECT_EQ(1, t->format.hasAlpha);
  EXPECT_EQ(0x0F0Fu, t->format.keyLow);
  c->free(t);

  c->textureUnits = 2;
  struct Case {
    int flags, unit;
  };
  for (Case k : {Case{0, -1}, Case{GXLoadFirstUnit, 0}, Case{GXLoadSecondUnit, 1}}) {
    t = GXCreateTextureRecord("u", GXFormatRGB565, k.flags, 4);
    EXPECT_EQ(k.unit, t->unitChoice) << k.flags;
    c->free(t);
  }
  GXSetState(GXStateDetailCap, 8);
  t = GXCreateTextureRecord("capped", GXFormatRGB565, 0, 10);
  EXPECT_EQ(8, t->levels);
  EXPECT_EQ(128, t->width);
  c->free(t);
  EXPECT_EQ(nullptr, GXCreateTextureRecord("none", 99, 0, 4));
}

TEST(GXTextureCache, LoadsOnceAndCountsUses) {
  NullContext c;
  GXNullState().files["sky.bmp"] = {1};
  GXNullState().files["skya.bmp"] = {1, 2};
  GXNullState().textureSize = 16;
  GXTexture* a = GXPushTextureByName("sky", GXFormatRGB565, 0x3);
  GXTexture* b = GXPushTextureByName("sky", GXFormatRGB565, 0x3);
  EXPECT_EQ(a, b);
  EXPECT_NE(&c->nullTexture, a);
  EXPECT_EQ(2, a->useCount);
  EXPECT_EQ(a, GXGetCurrentTexture());
  EXPECT_EQ(a, GXFindTexture("sky"));
  EXPECT_EQ(nullptr, GXFindTexture("Sky"));
  auto loads = Calls(GXNullLoadTextureBMP);
  ASSERT_EQ(2u, loads.size());  // the system font, then sky
  EXPECT_EQ("sky", loads[1]->text);
  EXPECT_EQ((std::vector<double>{GXFormatRGB565, 0x3, 2, 1, 2}), loads[1]->args);  // with its alpha file
  // GXLoadTexture sets bit 0 and pushes nothing.
  GXNullState().files["sun.bmp"] = {1};
  int depth = c->textureStackDepth;
  GXTexture* sun = GXLoadTexture("sun", GXFormatRGB565, 0x200);
  EXPECT_EQ(depth, c->textureStackDepth);
  EXPECT_EQ(0x201, Calls(GXNullLoadTextureBMP).back()->args[1]);
  EXPECT_EQ(0, sun->useCount);
  EXPECT_EQ(0x00FF00FF, Calls(GXNullSetTextureColorKey).back()->args[0]);
}

TEST(GXTextureCache, FailedNamesAreReportedAndRetried) {
  NullContext c;
  EXPECT_EQ(&c->nullTexture, GXPushTextureByName("nope", GXFormatRGB565, 0));
  EXPECT_EQ(&c->nullTexture, GXGetCurrentTexture());
  EXPECT_EQ(&c->nullTexture, GXLoadTexture("nope", GXFormatRGB565, 0));
  EXPECT_EQ(std::vector<std::string>(2, "GX: Texture load failed on 'nope'."), CapturedReports());
  EXPECT_EQ(nullptr, GXFindTexture("nope"));
  // Once the file is there the next request loads it.
  GXNullState().files["nope.bmp"] = {1};
  EXPECT_NE(&c->nullTexture, GXLoadTexture("nope", GXFormatRGB565, 0));
  // A back end that refuses the file leaves the null texture in use.
  GXNullState().loadTextureFails = true;
  GXNullState().files["bad.bmp"] = {1};
  EXPECT_EQ(&c->nullTexture, GXLoadTexture("bad", GXFormatRGB565, 0));
  EXPECT_EQ(nullptr, GXFindTexture("bad"));
}

TEST(GXTextureCache, NamesMustFitTheirField) {
  NullContext c;
  std::string fits(23, 'n'), tooLong(24, 'n');
  GXNullState().files[fits + ".bmp"] = {1};
  GXNullState().files[tooLong + ".bmp"] = {1};
  GXTexture* t = GXLoadTexture(fits.c_str(), GXFormatRGB565, 0);
  EXPECT_EQ(fits, t->name);
  GXNullState().calls.clear();
  EXPECT_EQ(&c->nullTexture, GXPushTextureByName(tooLong.c_str(), GXFormatRGB565, 0));
  EXPECT_EQ(&c->nullTexture, GXLoadTexture(tooLong.c_str(), GXFormatRGB565, 0));
  EXPECT_EQ(0, Count(GXNullLoadTextureBMP));
  ASSERT_EQ(2u, CapturedReports().size());
  EXPECT_EQ("GX: texture name '" + tooLong + "' is longer than 23 characters", CapturedReports()[0]);
  EXPECT_EQ(nullptr, GXCreateTextureRecord(tooLong.c_str(), GXFormatRGB565, 0, 4));
}

// A 4x6 mip chain: the 4x4 top level above a 2x2 and a 1x1 side by side.
std::vector<uint8_t> ChainRowsTopDown() {
  return {1, 1, 2, 2,  //
          1, 1, 2, 2,  //
          3, 3, 0, 0,  //
          3, 3, 0, 0,  //
          2, 3, 1, 0,  //
          3, 2, 0, 0};
}

TEST(GXTextureLoad, MipChainLevelsAlphaAndGamma) {
  NullContext c;
  const std::vector<uint32_t> pal = {0x00FF00FF, 0x00FF0000, 0x0000FF00, 0x000000FF};
  GXNullState().files["chain.bmp"] = GXNullMakeBMP(4, 6, ChainRowsTopDown(), pal);
  // Alpha: index 1 is white (opaque), 0 black; only the top-left texel is clear.
  std::vector<uint8_t> a(24, 1);
  a[0] = 0;
  GXNullState().files["chaina.bmp"] = GXNullMakeBMP(4, 6, a, {0x00000000, 0x00FFFFFF});
  GXTexture* t = GXLoadTexture("chain", GXFormatARGB4444, 0);
  ASSERT_NE(&c->nullTexture, t);
  EXPECT_EQ(1, t->mipmapped);
  EXPECT_EQ(3, t->levels);
  // Levels 3, 2, 1 locked for writing in turn.
  auto locks = Calls(GXNullLockTexture);
  ASSERT_EQ(3u, locks.size());
  EXPECT_EQ((std::vector<double>{2, 3}), locks[0]->args);
  EXPECT_EQ((std::vector<double>{2, 2}), locks[1]->args);
  EXPECT_EQ((std::vector<double>{2, 1}), locks[2]->args);
  auto& levels = GXNullState().textures[t].level;
  auto texel = [&](int level, int x, int y) {
    int size = GXLevelToSize(level);
    const std::vector<uint8_t>& b = levels[level];
    size_t at = size_t(y * size + x) * 2;
    return uint32_t(b[at] | b[at + 1] << 8);
  };
  EXPECT_EQ(0x0F00u, texel(3, 0, 0));  // red, alpha 0 from the companion
  EXPECT_EQ(0xFF00u, texel(3, 1, 0));  // red, opaque
  EXPECT_EQ(0xF0F0u, texel(3, 2, 0));  // green
  EXPECT_EQ(0xF00Fu, texel(3, 0, 2));  // blue
  EXPECT_EQ(0xFF0Fu, texel(3, 2, 2));  // the key colour, opaque by its companion
  EXPECT_EQ(0xF0F0u, texel(2, 0, 0));
  EXPECT_EQ(0xF00Fu, texel(2, 1, 0));
  EXPECT_EQ(0xF00Fu, texel(2, 0, 1));
  EXPECT_EQ(0xF0F0u, texel(2, 1, 1));
  EXPECT_EQ(0xFF00u, texel(1, 0, 0));
  EXPECT_EQ(0, Count(GXNullUpdateTexturePalette));  // not a palettized format
}

// A single picture above the detail cap is sampled down to the capped size
// rather than leaving the texture blank.
TEST(GXTextureLoad, SinglePictureAboveTheDetailCapIsSampledDown) {
  NullContext c;
  const std::vector<uint32_t> pal = {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  // 4x4 in quadrants, top-down: red | green over blue | white.
  std::vector<uint8_t> rows = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
  GXNullState().files["quad.bmp"] = GXNullMakeBMP(4, 4, rows, pal);
  GXSetState(GXStateDetailCap, 2);  // 2x2 at most
  GXTexture* t = GXLoadTexture("quad", GXFormatRGB565, 0);
  ASSERT_NE(&c->nullTexture, t);
  EXPECT_EQ(0, t->mipmapped);
  ASSERT_EQ(2, t->width);
  const std::vector<uint8_t>& b = GXNullState().textures[t].level[t->levels];
  ASSERT_GE(b.size(), 8u);
  auto texel = [&](int x, int y) { return uint32_t(b[size_t(y * 2 + x) * 2] | b[size_t(y * 2 + x) * 2 + 1] << 8); };
  EXPECT_EQ(0xF800u, texel(0, 0));
  EXPECT_EQ(0x07E0u, texel(1, 0));
  EXPECT_EQ(0x001Fu, texel(0, 1));
  EXPECT_EQ(0xFFFFu, texel(1, 1));
}

TEST(GXTextureLoad, PalettizedFormatsGetTheGammaPalette) {
  NullContext c;
  GXNullState().files["pal.bmp"] = GXNullMakeBMP(4, 4, std::vector<uint8_t>(16, 1), {0x00FF00FF, 0x00808080});
  GXTexture* t = GXLoadTexture("pal", GXFormatPal8, 0);
  ASSERT_EQ(1, Count(GXNullUpdateTexturePalette));
  const uint32_t* p = GXNullState().textures[t].palette;
  EXPECT_EQ(0x00FF00FFu, p[0]);
  EXPECT_EQ(uint32_t(c->gammaRed[128]) * 0x010101u, p[1]);
  EXPECT_EQ(0x00AAAAAAu, p[1]);  // gamma 1.7
  EXPECT_EQ(1u, GXNullState().textures[t].level[3][5]);
  EXPECT_EQ(0x00AAAAAAu, GXGetTexelAt(t, 1, 1));
}

TEST(GXTextureStack, BoundedPushAndPop) {
  NullContext c;
  GXTexture* t = Load("s", 8);
  EXPECT_EQ(1, c->textureStackDepth);
  for (int i = 1; i < GXTextureStackSize; ++i) GXPushTexture(t);
  EXPECT_EQ(GXTextureStackSize, c->textureStackDepth);
  EXPECT_TRUE(CapturedReports().empty());
  GXPushTexture(t);
  EXPECT_EQ(GXTextureStackSize, c->textureStackDepth);
  EXPECT_EQ(GXTextureStackSize - 1, t->useCount);
  EXPECT_EQ(std::vector<std::string>{"GX: texture stack full (24 entries), push refused"}, CapturedReports());
  GXReplaceTexture(nullptr);
  EXPECT_EQ(&c->nullTexture, GXGetCurrentTexture());
  EXPECT_EQ(GXTextureStackSize - 2, t->useCount);
  for (int i = 2; i < GXTextureStackSize; ++i) GXPopTexture();
  EXPECT_EQ(t, GXGetCurrentTexture());
  GXResetTextureStack();
  EXPECT_EQ(0, t->useCount);
  EXPECT_EQ(1, c->textureStackDepth);
  EXPECT_EQ(&c->nullTexture, GXGetCurrentTexture());
  CapturedReports().clear();
  GXPopTexture();
  EXPECT_EQ(1, c->textureStackDepth);
  EXPECT_EQ(std::vector<std::string>{"GX: texture stack holds only its bottom entry, pop refused"}, CapturedReports());
}

TEST(GXTextureResidency, DetailLevelAndReloadOnARaise) {
  NullContext c;
  c->textureResidency = 1;
  GXTexture* t = Load("chain", 256, true);
  GXTexture* other = Load("other", 8);
  GXNullState().calls.clear();
  GXSetState(GXStateResidencyLevel, 6);
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  auto loads = Calls(GXNullLoadVideoTexture);
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ((std::vector<double>{1, 6}), loads[0]->args);
  EXPECT_EQ(1, t->resident);
  EXPECT_EQ(6, t->residentLevel);
  EXPECT_EQ(GXTextureBytes(t, 6, 1), c->residentBytes);
  EXPECT_EQ(2730, c->residentBytes);  // 32x32 down to 1x1 at 16 bits
  EXPECT_EQ(2730, GXStatRingGet(&c->statRings[0], c->statsClock));
  EXPECT_EQ(t, Calls(GXNullSetTexture).back()->object);
  // The same texture again costs nothing.
  GXNullState().calls.clear();
  GXUpdateTextureResidency(0);
  EXPECT_TRUE(GXNullState().calls.empty());
  // Raised to 10: reloaded with all 9 levels the next time it becomes current.
  GXSetState(GXStateResidencyLevel, 10);
  GXReplaceTexture(other);
  GXUpdateTextureResidency(0);
  GXReplaceTexture(t);
  GXNullState().calls.clear();
  GXUpdateTextureResidency(0);
  EXPECT_EQ((std::vector<int>{GXNullUnloadVideoTexture, GXNullLoadVideoTexture, GXNullSetTexture}),
            GXNullSlotsCalled());
  EXPECT_EQ((std::vector<double>{1, 9}), GXNullState().calls[1].args);
  EXPECT_EQ(9, t->residentLevel);
  EXPECT_EQ(174762 + 128, c->residentBytes);  // with "other" (8x8)
  // A forced update of a texture at full detail only binds it again.
  GXNullState().calls.clear();
  GXUpdateTextureResidency(1);
  EXPECT_EQ(std::vector<int>{GXNullSetTexture}, GXNullSlotsCalled());
}

TEST(GXTextureResidency, NullTextureAndUnmanagedDevices) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().calls.clear();
  GXPushNullTexture();
  GXUpdateTextureResidency(1);
  EXPECT_EQ(std::vector<int>{GXNullSetTexture}, GXNullSlotsCalled());
  // Without managed residency a texture is only bound.
  c->textureResidency = 0;
  GXTexture* t = Load("plain", 16);
  GXNullState().calls.clear();
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  EXPECT_EQ(std::vector<int>{GXNullSetTexture}, GXNullSlotsCalled());
  EXPECT_EQ(0, t->resident);
  // A single-level texture loads just its level.
  c->textureResidency = 1;
  GXPopTexture();
  GXUpdateTextureResidency(0);
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  EXPECT_EQ((std::vector<double>{5, 5}), Calls(GXNullLoadVideoTexture).back()->args);
}

TEST(GXTextureAgeing, HeatUseAndWorkingSet) {
  NullContext c;
  c->textureResidency = 1;
  GXTexture* hot = Load("hot", 16);  // 512 bytes
  GXTexture* cold = Load("cold", 16);
  Bind(hot);
  Bind(cold);
  EXPECT_EQ(1024, c->sceneTextureBytes);
  Bind(hot);  // the same frame counts its bytes once
  EXPECT_EQ(1024, c->sceneTextureBytes);
  EndFrame();
  EXPECT_EQ(8, hot->heat);
  EXPECT_EQ(1024, c->usedBytes);
  for (int i = 0; i < 3; ++i) {
    Bind(hot);
    EndFrame();
  }
  EXPECT_EQ(32, hot->heat);
  EXPECT_EQ(5, cold->heat);
  EXPECT_EQ(4, cold->framesUnused);
  EXPECT_EQ(4, cold->framesResident);
  EXPECT_EQ(1, hot->framesUnused);
  EXPECT_EQ(512, c->usedBytes);
  EXPECT_FLOAT_EQ(512.0f / 1025.0f, c->workingSetRatio);
  // With ring 0 disabled binding is not tracked.
  GXStatRingDisable(&c->statRings[0]);
  int scene = c->sceneTextureBytes;
  Bind(cold);
  EXPECT_EQ(scene, c->sceneTextureBytes);
  EXPECT_EQ(4, cold->framesUnused);
}

// The eviction ladder against the null device's texture-memory budget. Every
// texture is 16 bits per texel without a mip chain.
TEST(GXTextureEviction, BestFitTakesTheSmallestTextureThatMakesRoom) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().textureMemory = 8192 + 32768 + 32768;
  GXTexture* small = Load("a_small", 64);  // 8192
  GXTexture* fit = Load("b_fit", 128);     // 32768
  GXTexture* hot = Load("c_hot", 128);
  GXTexture* next = Load("d_next", 128);
  Bind(small);
  Bind(fit);
  for (int i = 0; i < 10; ++i) {  // small and fit cool down to heat 0
    Bind(hot);
    EndFrame();
  }
  GXNullState().calls.clear();
  Bind(next);
  auto unloads = Calls(GXNullUnloadVideoTexture);
  ASSERT_EQ(1u, unloads.size());
  EXPECT_EQ(fit, unloads[0]->object);
  EXPECT_EQ(1, small->resident);
  EXPECT_EQ(1, hot->resident);
  EXPECT_EQ(1, next->resident);
  EXPECT_EQ(73728, c->residentBytes);
  EXPECT_EQ(32768, c->evictedBytes);
}

TEST(GXTextureEviction, LadderStepsEvictColdThenWarmTextures) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().textureMemory = 3 * 8192;
  GXTexture* cold = Load("cold", 64);
  GXTexture* warm = Load("warm", 64);
  GXTexture* hot = Load("hot", 64);
  GXTexture* next = Load("next", 64);
  Bind(cold);
  Bind(warm);
  Bind(hot);
  EndFrame();  // all three bound: heat 8
  Bind(hot);
  EndFrame();  // hot 16, the others 7
  for (int i = 0; i < 100; ++i) {
    if (i >= 90) Bind(warm);  // warm: heat back up to 80 in the last ten frames, cold: 0
    EndFrame();
  }
  EXPECT_EQ(0, cold->heat);
  // Need one texture's room: cold (heat 0) goes first, by best fit.
  Bind(next);
  EXPECT_EQ(0, cold->resident);
  EXPECT_EQ(1, warm->resident);
  EXPECT_EQ(1, hot->resident);
  // hot now has heat 0 too after 100 idle frames, warm 80 and recently bound:
  // the next upload takes hot.
  Bind(cold);
  EXPECT_EQ(0, hot->resident);
  EXPECT_EQ(1, warm->resident);
  EXPECT_EQ(1, cold->resident);
}

TEST(GXTextureEviction, WarmTexturesGoAtTheLaterSteps) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().textureMemory = 2 * 8192 + 4096;  // a 128x128 texture never fits beside them
  GXTexture* hotter = Load("a_hotter", 64);
  GXTexture* warm = Load("b_warm", 64);
  GXTexture* big = Load("big", 128);
  Bind(hotter);
  Bind(warm);
  EndFrame();
  Bind(hotter);
  EndFrame();  // hotter heat 16, warm 7: both bound within two frames
  // Heat 7 passes the fourth step (heat at most 13), heat 16 only the fifth.
  Bind(big);
  EXPECT_EQ(0, warm->resident);
  EXPECT_EQ(0, hotter->resident);  // still no room: the last step takes everything
  EXPECT_EQ(0, big->resident);     // 32768 bytes exceed the whole budget
  auto binds = Calls(GXNullSetTexture);
  EXPECT_EQ(big, binds[binds.size() - 2]->object);  // bound all the same
  EXPECT_EQ(0, c->residentBytes);
}

TEST(GXTextureEviction, SmallerTexturesAreNotBestFits) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().textureMemory = 32768;
  GXTexture* a = Load("a", 64);
  GXTexture* b = Load("b", 64);
  GXTexture* big = Load("big", 128);
  Bind(a);
  Bind(b);
  GXNullState().calls.clear();
  Bind(big);
  // No texture is as large as the need, so the best-fit steps evict nothing;
  // the first sweep takes both cold ones at once.
  EXPECT_EQ((std::vector<int>{GXNullLoadVideoTexture, GXNullLoadVideoTexture, GXNullLoadVideoTexture,
                              GXNullUnloadVideoTexture, GXNullUnloadVideoTexture, GXNullLoadVideoTexture,
                              GXNullSetTexture, GXNullSetTexture}),
            GXNullSlotsCalled());
  EXPECT_EQ(1, big->resident);
  EXPECT_EQ(32768, c->residentBytes);
}

TEST(GXTextureEviction, ShutdownEvictsAndFreesEverything) {
  NullContext c;
  c->textureResidency = 1;
  GXTexture* a = Load("a", 16);
  Load("b", 16);
  Bind(a);
  GXNullState().calls.clear();
  GXEvictTextures(1, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(std::vector<int>{GXNullUnloadVideoTexture}, GXNullSlotsCalled());
  EXPECT_EQ(0, c->residentBytes);
  Bind(a);
  GXNullState().calls.clear();
  EXPECT_EQ(1, GXShutdownTextures());
  // a is evicted; then every texture (a, b, the font) is freed in name order.
  std::vector<int> slots = GXNullSlotsCalled();
  EXPECT_EQ(GXNullUnloadVideoTexture, slots[0]);
  EXPECT_EQ(3, Count(GXNullFreeTexture));
  EXPECT_EQ(a, Calls(GXNullFreeTexture)[0]->object);
  EXPECT_EQ(nullptr, c->textureList);
  EXPECT_TRUE(GXNullState().textures.empty());
  EXPECT_EQ(0, GXNullState().textureMemoryUsed);
  ASSERT_EQ(1, GXInitTextures());  // so the context shuts down cleanly
}

TEST(GXTexels, WriteReadAndWrap) {
  NullContext c;
  GXTexture* t = Load("tex", 4);
  GXSetTexel(t, 1, 2, 0xF81F);
  EXPECT_EQ(0x00FF00FFu, GXGetTexelAt(t, 1, 2));
  EXPECT_EQ(0x00FF00FFu, GXGetTexel(t, 1.25f, 0.5f));  // x 5 wraps to 1
  EXPECT_EQ(0u, GXGetTexel(t, 0.0f, 0.0f));
  auto locks = Calls(GXNullLockTexture);
  ASSERT_EQ(4u, locks.size());  // one per texel access
  EXPECT_EQ((std::vector<double>{2, 3}), locks[0]->args);
  EXPECT_EQ((std::vector<double>{0, 3}), locks[1]->args);
  EXPECT_EQ(4, Count(GXNullUnlockTexture));
}

}  // namespace
