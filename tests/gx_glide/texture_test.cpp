// Glide back end: the texture-memory allocator of the units, textures loaded
// from BMP files into the board's formats, downloads, binding with palettes
// and chroma keys, and level locks.
#include <string>
#include <vector>

#include "glide_fixture.h"
#include "gx/GXState.h"

using namespace glidetest;
using Calls = std::vector<std::string>;

namespace {

std::vector<std::string> reports;
void Collect(const char* line) { reports.push_back(line); }

// A palettized BMP whose pixel (x, y) is (x + 3y) & 255.
void AddBMP(const std::string& name, int width, int height) {
  std::vector<uint8_t> px(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) px[size_t(y) * size_t(width) + size_t(x)] = uint8_t(x + 3 * y);
  std::vector<uint32_t> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint32_t(i) * 0x010101u;
  Files()[name + ".bmp"] = GXNullMakeBMP(width, height, px, palette);
}

struct GlideTextures : ::testing::Test {
  GXC ctx{};
  Trace trace;
  void Start(const char* boards) {
    reports.clear();
    GXResetReportCount();
    GXSetReportHook(Collect);
    Boards(boards);
    ASSERT_EQ(StartGlide(&ctx), 1);
  }
  void TearDown() override {
    GXSetReportHook(nullptr);
    if (GXCurrent == &ctx) GXShutdown(&ctx);
    GXGlideExit();
  }
  GXTMUBlock Block(int unit, int i) { return GXTMU[unit].lists[GXTMU[unit].currentList][i]; }
  GXGlideTexture* Load(const char* name, int flags = 0) {
    GXTexture* t = GXLoadTexture(name, GXFormatPal8, flags);
    return t->serial ? reinterpret_cast<GXGlideTexture*>(t) : nullptr;
  }
  // Binds through the texture manager, as drawing does.
  void Bind(GXGlideTexture* t) {
    GXPushTexture(&t->base);
    GXUpdateTextureResidency(0);
    GXPopTexture();
  }
};

TEST_F(GlideTextures, AllocationRoundsUpAndSplitsTheBestFit) {
  Start("0:4:1:4");
  ASSERT_EQ(GXTMU[0].blockCount, 2);  // one free block per 2 MB
  uint32_t at = 1;
  int unit = -1, index = -1;
  GXTexture owner{};
  ASSERT_EQ(GXAllocTMUMemory(&at, &unit, &index, 0, 100, &owner), -1);
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Block(0, 0).size, 104u);
  EXPECT_EQ(Block(0, 0).owner, &owner);
  EXPECT_EQ(Block(0, 1).start, 104u);
  EXPECT_EQ(Block(0, 1).size, 0x200000u - 104u);
  // The exact fit wins over the larger block before it.
  uint32_t second = 0, third = 0;
  ASSERT_EQ(GXAllocTMUMemory(&second, &unit, &index, 0, 0x200000u - 104u, &owner), -1);
  EXPECT_EQ(second, 104u);
  ASSERT_EQ(GXAllocTMUMemory(&third, &unit, &index, 0, 64, &owner), -1);
  EXPECT_EQ(third, 0x200000u);
  // Freeing: an unknown address changes nothing; the last block resets the
  // unit to its 2 MB blocks.
  GXFreeTMUMemory(0, 12345);
  EXPECT_EQ(GXTMU[0].usedCount, 3);
  GXFreeTMUMemory(0, 0);
  GXFreeTMUMemory(0, 0);  // twice: ignored
  EXPECT_EQ(GXTMU[0].usedCount, 2);
  GXFreeTMUMemory(0, second);
  GXFreeTMUMemory(0, third);
  EXPECT_EQ(GXTMU[0].usedCount, 0);
  ASSERT_EQ(GXTMU[0].blockCount, 2);
  EXPECT_EQ(Block(0, 0).start, 0u);
  EXPECT_EQ(Block(0, 0).size, 0x200000u);
  EXPECT_EQ(Block(0, 1).start, 0x200000u);
}

TEST_F(GlideTextures, CompactionMergesFreeNeighboursButKeepsThe2MBBoundary) {
  Start("0:4:1:4");
  GXTexture owner{};
  uint32_t a, b, c, d;
  int unit, index;
  GXAllocTMUMemory(&a, &unit, &index, 0, 100, &owner);       // 0..104
  GXAllocTMUMemory(&b, &unit, &index, 0, 200, &owner);       // 104..304
  GXAllocTMUMemory(&c, &unit, &index, 0, 100, &owner);       // 304..408
  // Fill the first 2 MB to its end so the second allocation lands above it.
  GXAllocTMUMemory(&d, &unit, &index, 0, 0x200000u - 408u, &owner);
  uint32_t e;
  GXAllocTMUMemory(&e, &unit, &index, 0, 0x1000, &owner);
  ASSERT_EQ(e, 0x200000u);
  GXFreeTMUMemory(0, a);
  GXFreeTMUMemory(0, b);
  GXFreeTMUMemory(0, d);
  GXFreeTMUMemory(0, e);
  ASSERT_EQ(GXTMU[0].blockCount, 6);
  GXCompactTMU(0);
  // [0,304) free, [304,408) used, [408,2M) free, [2M,4M) free in two
  // blocks merged into one: the boundary block starts afresh.
  ASSERT_EQ(GXTMU[0].blockCount, 4);
  EXPECT_EQ(Block(0, 0).size, 304u);
  EXPECT_TRUE(Block(0, 1).used);
  EXPECT_EQ(Block(0, 2).start, 408u);
  EXPECT_EQ(Block(0, 2).size, 0x200000u - 408u);
  EXPECT_EQ(Block(0, 3).start, 0x200000u);
  EXPECT_EQ(Block(0, 3).size, 0x200000u);
}

TEST_F(GlideTextures, FullUnitsCompactThenFailAndUnitChoiceHolds) {
  Start("0:4:2:2");
  GXTexture owner{};
  uint32_t q[4];
  int unit, index;
  for (uint32_t& at : q) ASSERT_EQ(GXAllocTMUMemory(&at, &unit, &index, 0, 0x80000, &owner), -1);
  GXFreeTMUMemory(0, q[1]);
  GXFreeTMUMemory(0, q[2]);
  // 1 MB fits only once the two free quarters are merged.
  uint32_t big = 0;
  ASSERT_EQ(GXAllocTMUMemory(&big, &unit, &index, 0, 0x100000, &owner), -1);
  EXPECT_EQ(big, 0x80000u);
  EXPECT_EQ(GXTMU[0].currentList, 1);
  // Unit 0 is full now: a texture for either unit goes to unit 1, one for
  // unit 0 fails.
  uint32_t other = 0;
  EXPECT_EQ(GXAllocTMUMemory(&other, &unit, &index, 0, 64, &owner), 0x3000000);
  ASSERT_EQ(GXAllocTMUMemory(&other, &unit, &index, -1, 64, &owner), -1);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(index, 1);
  uint32_t rest = 0;
  ASSERT_EQ(GXAllocTMUMemory(&rest, &unit, &index, 1, 0x200000u - 64u, &owner), -1);
  EXPECT_EQ(GXAllocTMUMemory(&rest, &unit, &index, 1, 8, &owner), 0x3000000);
  EXPECT_EQ(GXAllocTMUMemory(&rest, &unit, &index, -1, 8, &owner), 0x3000000);
}

TEST_F(GlideTextures, A999EntryListTakesNoMore) {
  Start("0:4:1:2");
  GXTexture owner{};
  uint32_t at;
  int unit, index, made = 0;
  while (GXAllocTMUMemory(&at, &unit, &index, 0, 8, &owner) == -1) ++made;
  EXPECT_EQ(made, 998);  // one block plus a split per allocation
  EXPECT_EQ(GXTMU[0].blockCount, 999);
}

TEST_F(GlideTextures, BMPsBecomeChainsOrSingleLevelsOfTheBoardsSize) {
  Start("0:4:1:2");
  AddBMP("chain", 64, 96);
  AddBMP("square", 64, 64);
  AddBMP("huge", 512, 512);
  AddBMP("hugechain", 512, 768);
  GXGlideTexture* chain = Load("chain");
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->base.mipmapped, 1);
  EXPECT_EQ(chain->base.levels, 7);
  EXPECT_EQ(chain->texInfo.largeLod, 2);
  EXPECT_EQ(chain->texInfo.smallLod, 8);
  EXPECT_EQ(chain->texInfo.format, GlideTexFmtP8);
  EXPECT_EQ(chain->texInfo.aspectRatio, 3);
  GXGlideTexture* square = Load("square");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->base.mipmapped, 0);
  EXPECT_EQ(square->texInfo.smallLod, square->texInfo.largeLod);
  // 512 x 512 has no board size: refused, with a report. Its chain starts
  // at the 256 level.
  EXPECT_EQ(Load("huge"), nullptr);
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports.back().find("at most 256 x 256"), std::string::npos);
  GXGlideTexture* hugeChain = Load("hugechain");
  ASSERT_NE(hugeChain, nullptr);
  EXPECT_EQ(hugeChain->texInfo.largeLod, 0);
  EXPECT_EQ(hugeChain->base.levels, 9);

  // The levels of the chain: level 6 (32 x 32) is the image's block below
  // the top level, (0, 64) on; level 5 sits at (32, 64).
  GXImage level{};
  ASSERT_EQ(ctx.lockTexture(&level, &chain->base, 0, 6), -1);
  EXPECT_EQ(level.width, 32);
  EXPECT_EQ(level.pixels, static_cast<uint8_t*>(chain->texInfo.data) + 64 * 64);
  EXPECT_EQ(level.pixels[0], uint8_t(0 + 3 * 64));
  EXPECT_EQ(level.pixels[1 * 32 + 2], uint8_t(2 + 3 * 65));
  EXPECT_EQ(chain->base.lockBits, 1u << 6);
  ctx.unlockTexture(&chain->base, 6);
  ASSERT_EQ(ctx.lockTexture(&level, &chain->base, 0, 5), -1);
  EXPECT_EQ(level.pixels, static_cast<uint8_t*>(chain->texInfo.data) + 64 * 64 + 32 * 32);
  EXPECT_EQ(level.pixels[0], uint8_t(32 + 3 * 64));
  ctx.unlockTexture(&chain->base, 5);
  EXPECT_EQ(chain->base.lockBits, 0u);
  // Levels outside the chain and locked textures give nothing.
  EXPECT_EQ(ctx.lockTexture(&level, &chain->base, 0, 8), 1);
  EXPECT_EQ(ctx.lockTexture(&level, &chain->base, 0, 0), 1);
  chain->base.locked = 1;
  EXPECT_EQ(ctx.lockTexture(&level, &chain->base, 0, 7), 5);
  chain->base.locked = 0;
}

TEST_F(GlideTextures, DownloadBindAndPalettesOncePerScene) {
  Start("0:4:1:2");
  AddBMP("chain", 64, 96);
  AddBMP("other", 32, 32);
  GXGlideTexture* chain = Load("chain");
  GXGlideTexture* other = Load("other");
  ASSERT_TRUE(chain && other);
  GXBeginScene(0, 0, 639, 479);
  trace.Start();
  Bind(chain);
  EXPECT_EQ(trace.Calls("grTexDownloadMipMap"), Calls{"grTexDownloadMipMap(0, 0, 3, ptr)"});
  EXPECT_EQ(trace.Calls("grTexSource"), Calls{"grTexSource(0, 0, 3, ptr)"});
  EXPECT_EQ(trace.Calls("grTexDownloadTable"), Calls{"grTexDownloadTable(0, 2, ptr)"});
  EXPECT_EQ(trace.Calls("grChromakey"), (Calls{"grChromakeyMode(1)", "grChromakeyValue(16711935)"}));
  EXPECT_EQ(chain->base.resident, 1);
  EXPECT_EQ(chain->base.backEndHandle, 7);
  EXPECT_EQ(Block(0, 0).size, 5464u);  // 64 x 64 down to 1 x 1, rounded to 8
  EXPECT_EQ(Block(0, 0).owner, &chain->base);

  // The same palette again in the scene is not sent; another texture's is,
  // and so is the first one's after it, and after a new scene.
  trace.Start();
  ctx.setTexture(&chain->base);
  EXPECT_TRUE(trace.Calls("grTexDownloadTable").empty());
  Bind(other);
  Bind(chain);
  EXPECT_EQ(trace.Calls("grTexDownloadTable").size(), 2u);
  EXPECT_EQ(trace.Calls("grTexSource"), (Calls{"grTexSource(0, 0, 3, ptr)", "grTexSource(0, 5464, 3, ptr)",
                                               "grTexSource(0, 0, 3, ptr)"}));
  GXEndScene();
  GXBeginScene(0, 0, 639, 479);
  trace.Start();
  ctx.setTexture(&chain->base);
  EXPECT_EQ(trace.Calls("grTexDownloadTable").size(), 1u);

  // A new palette for a resident texture evicts it; the next bind downloads
  // texture and palette.
  uint32_t palette[256];
  for (uint32_t& p : palette) p = 0xFF123456u;
  EXPECT_EQ(ctx.updateTexturePalette(&chain->base, palette, 256), -1);
  EXPECT_EQ(chain->base.resident, 0);
  EXPECT_EQ(chain->palette[7], 0x00123456u);
  trace.Start();
  Bind(other);
  Bind(chain);
  EXPECT_EQ(trace.Calls("grTexDownloadMipMap").size(), 1u);
  EXPECT_EQ(trace.Calls("grTexDownloadTable").size(), 2u);
  GXEndScene();
}

TEST_F(GlideTextures, SecondUnitTexturesAndAFullPreferredUnit) {
  Start("0:4:2:2");
  AddBMP("second", 64, 64);
  GXGlideTexture* t = Load("second", GXLoadSecondUnit);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->base.unitChoice, 1);
  trace.Start();
  Bind(t);
  EXPECT_EQ(t->unit, 1);
  EXPECT_EQ(trace.Calls("grTexDownloadMipMap"), Calls{"grTexDownloadMipMap(1, 0, 3, ptr)"});
  EXPECT_EQ(trace.Calls("grTexDetailControl"), Calls{"grTexDetailControl(0, 31, 7, 1)"});
  ctx.unloadVideoTexture(&t->base);
  EXPECT_EQ(GXTMU[1].usedCount, 0);
  // Unit 1 full, unit 0 empty: the texture that wants unit 1 finds no room.
  GXTexture owner{};
  uint32_t at;
  int unit, index;
  ASSERT_EQ(GXAllocTMUMemory(&at, &unit, &index, 1, 0x200000, &owner), -1);
  t->base.resident = 0;
  EXPECT_EQ(ctx.loadVideoTexture(&t->base, t->base.levels, t->base.levels), 2);
  EXPECT_EQ(GXTMU[0].usedCount, 0);
  // A locked level stops a download.
  t->base.lockBits = 1;
  EXPECT_EQ(ctx.loadVideoTexture(&t->base, t->base.levels, t->base.levels), 6);
  t->base.lockBits = 0;
}

}  // namespace
