// Textures of the Direct3D back end: system surfaces with their mip chains,
// locks, palettes, colour keys, and video copies under the driver's memory
// budget.
#include "tests/gx_d3d/d3d_fixture.h"

using namespace dxtest;

namespace {

// An 8-bit BMP of w x h texels, index = (x + y) & 3, palette black, red,
// green, blue.
std::vector<uint8_t> MakeBMP(int w, int h) {
  std::vector<uint8_t> pixels(size_t(w) * size_t(h));
  // Row 0 starts 0, 1, 2, 3, which is black, red, green, blue. In a picture 256 high the last row
  // starts with 3, so the first texel also shows whether the rows come out the right way up.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = uint8_t((x + y) & 3);
  const uint32_t palette[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // The buffer must have room for the headers and the four palette entries as well as the texels,
  // hence the size from GXBMP8FileSize.
  std::vector<uint8_t> file(size_t(GXBMP8FileSize(w, h, 4)));
  GXWriteBMP8(file.data(), int32_t(file.size()), pixels.data(), w, h, palette, 4);
  return file;
}

// Holds only for textures made by this back end, whose record begins with the shared GXTexture
// part.
GXTextureDX* DXOf(GXTexture* t) { return reinterpret_cast<GXTextureDX*>(t); }

}  // namespace

TEST_F(D3DTest, BitmapHeightGivesTheMipChainAndLocksWalkIt) {
  // A height of one and a half times the width marks a file with a mip chain; a square file has
  // the top level alone. 256 down to 1 makes nine levels.
  Files()["chain.bmp"] = MakeBMP(256, 384);
  Files()["plain.bmp"] = MakeBMP(256, 256);
  GXTexture* chain = GXLoadTexture("chain", GXFormatRGB565, 0);
  GXTexture* plain = GXLoadTexture("plain", GXFormatRGB565, 0);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(chain->mipmapped, 1);
  EXPECT_EQ(chain->levels, 9);
  EXPECT_EQ(DXOf(chain)->surfaceDescDX.mipMapCount, 9);
  EXPECT_EQ(plain->mipmapped, 0);

  GXImage image{};
  // Levels are numbered from the smallest: level 1 is 1 x 1, level 3 is 4 x 4 and level 9 is 256 x
  // 256. The lock sets the bit of its level number, here bit 3, and the unlock clears it. Success
  // is -1, not 0.
  ASSERT_EQ(context_.lockTexture(&image, chain, 0, 3), -1);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(chain->lockBits, 1u << 3);
  EXPECT_EQ(context_.unlockTexture(chain, 3), -1);
  EXPECT_EQ(chain->lockBits, 0u);
  // Valid levels run from 1 to 9, so 0 and 10 lie just outside and are refused with 1.
  EXPECT_EQ(context_.lockTexture(&image, chain, 0, 0), 1);
  EXPECT_EQ(context_.lockTexture(&image, chain, 0, 10), 1);
  // The top level holds the file's top square in the device format.
  ASSERT_EQ(context_.lockTexture(&image, plain, 0, plain->levels), -1);
  EXPECT_EQ(image.width, 256);
  const uint16_t* row = reinterpret_cast<const uint16_t*>(image.pixels);
  EXPECT_EQ(row[0], 0x0000);
  // Index 1 is red, 0xFF0000, which is 0xF800 in 5:6:5.
  EXPECT_EQ(row[1], 0xF800);
  context_.unlockTexture(plain, plain->levels);
}

TEST_F(D3DTest, WriteLockTakesATextureOutOfVideoMemoryAndReadLockDoesNot) {
  Files()["chain.bmp"] = MakeBMP(64, 96);
  GXTexture* t = GXPushTextureByName("chain", GXFormatRGB565, 0);
  ASSERT_NE(t, nullptr);
  GXUpdateTextureResidency(1);
  ASSERT_EQ(t->resident, 1);
  GXImage image{};
  // The third argument chooses the kind of lock: 0 reads and leaves the video copy alone, 1
  // writes. A write changes the system surface, so a copy kept in video memory would no longer
  // match it.
  ASSERT_EQ(context_.lockTexture(&image, t, 0, t->levels), -1);
  EXPECT_EQ(t->resident, 1);
  // Bound while a level is locked: refused, the binding stays.
  EXPECT_EQ(GXSetTextureDX(t), 6);
  context_.unlockTexture(t, t->levels);
  ASSERT_EQ(context_.lockTexture(&image, t, 1, t->levels), -1);
  EXPECT_EQ(t->resident, 0);
  EXPECT_EQ(DXOf(t)->lpVideoSurfaceDX, nullptr);
  context_.unlockTexture(t, t->levels);
  GXPopTexture();
}

TEST_F(D3DTest, ColourKeysByFormat) {
  // Palettized with the key colour in the palette: the key is its index.
  GXTexture* keyed = GXLoadTexture("tex1", GXFormatPal8, 0x103);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(DXOf(keyed)->colorKeyLowDX, 3);
  EXPECT_EQ(DXOf(keyed)->colorKeyHighDX, 3);
  // RGB: the key colour in the texture's format (the cache holds one tex1).
  GXFreeAllTextures();
  GXTexture* rgb = GXLoadTexture("tex1", GXFormatRGB565, 0x103);
  ASSERT_NE(rgb, nullptr);
  // Full red and full blue with no green: 31 << 11 | 31 in 5:6:5.
  EXPECT_EQ(DXOf(rgb)->colorKeyLowDX, 0xF81F);
  // A palette without the key colour: no key, and none on the video copy.
  Files()["nokey.bmp"] = MakeBMP(64, 64);
  // The palette of MakeBMP has black, red, green and blue but not the key colour, so both ends of
  // the key stay at -1 and the upload must set no key on the surface.
  GXTexture* none = GXLoadTexture("nokey", GXFormatPal8, 0x103);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(DXOf(none)->colorKeyLowDX, -1);
  EXPECT_EQ(DXOf(none)->colorKeyHighDX, -1);
  ASSERT_EQ(context_.loadVideoTexture(none, none->levels, none->levels), -1);
  dd::ColourKey key{};
  EXPECT_EQ(DXOf(none)->lpVideoSurfaceDX->GetColourKey(&key), dd::ResultNoColourKey);
  // The palette goes with the copy.
  EXPECT_EQ(DXOf(none)->lpVideoSurfaceDX->GetPalette(), DXOf(none)->lpPaletteDX);
  context_.unloadVideoTexture(none);
}

TEST_F(D3DTest, PaletteUpdateFillsTheRestBlackAndEvicts) {
  GXTexture* t = GXPushTextureByName("tex1", GXFormatPal8, 0x103);
  ASSERT_NE(t, nullptr);
  GXUpdateTextureResidency(1);
  ASSERT_EQ(t->resident, 1);
  // Two colours for a palette of 256: entries 0 and 1 are replaced and the rest, from entry 2 on,
  // turn black. The texture leaves video memory and has to be uploaded again to show the new
  // colours.
  const uint32_t two[2] = {0x123456, 0xABCDEF};
  EXPECT_EQ(context_.updateTexturePalette(t, two, 2), -1);
  EXPECT_EQ(t->resident, 0);
  dd::PaletteEntry e[256];
  DXOf(t)->lpPaletteDX->GetEntries(0, 256, e);
  EXPECT_EQ(e[1].red, 0xAB);
  EXPECT_EQ(e[1].blue, 0xEF);
  EXPECT_EQ(e[2].red, 0);
  EXPECT_EQ(e[2].flags, 0x80);
  GXImage image{};
  ASSERT_EQ(context_.lockTexture(&image, t, 0, t->levels), -1);
  // A lock hands the palette back as packed 0xRRGGBB values, the form in which it was given.
  EXPECT_EQ(image.palette[0], 0x123456u);
  context_.unlockTexture(t, t->levels);
  GXPopTexture();
}

TEST_F(D3DTest, WithoutMipFiltersOnlyTheLargestWantedLevelGoesToVideoMemory) {
  Files()["chain.bmp"] = MakeBMP(256, 384);
  GXTexture* t = GXLoadTexture("chain", GXFormatRGB565, 0);
  ASSERT_NE(t, nullptr);
  context_.caps[capDeviceB] = 0;
  // Levels 1 to 9 are asked for, but with this cap at 0 the copy is a single surface of the
  // largest, 256 wide. backEndHandle holds the number of levels copied, here 1.
  ASSERT_EQ(context_.loadVideoTexture(t, 1, 9), -1);
  EXPECT_EQ(t->backEndHandle, 1);
  EXPECT_EQ(t->residentLevel, 9);
  EXPECT_EQ(DXOf(t)->lpVideoSurfaceDX->Desc().width, 256);
  dd::Surface* next = nullptr;
  EXPECT_NE(DXOf(t)->lpVideoSurfaceDX->GetAttachedSurface(dd::CapsMipMap, &next), dd::ResultOk);
  context_.unloadVideoTexture(t);
  context_.caps[capDeviceB] = 1;
  ASSERT_EQ(context_.loadVideoTexture(t, 3, 8), -1);
  // Levels 3 to 8 are 4, 8, 16, 32, 64 and 128 texels wide: six surfaces, the widest 128.
  EXPECT_EQ(t->backEndHandle, 6);
  EXPECT_EQ(DXOf(t)->lpVideoSurfaceDX->Desc().width, 128);
  // The copied levels hold the system levels' texels.
  dd::Surface* level = DXOf(t)->lpVideoSurfaceDX;
  // The walk releases each surface as it leaves it, so it needs a reference of its own to the
  // first one; otherwise it would give up the texture's.
  level->AddRef();
  // Five steps, from level 8 down to level 3.
  for (int l = 8; l > 3; --l) {
    dd::Surface* below = nullptr;
    ASSERT_EQ(level->GetAttachedSurface(dd::CapsMipMap, &below), dd::ResultOk);
    level->Release();
    level = below;
  }
  EXPECT_EQ(level->Desc().width, 4);
  GXImage image{};
  ASSERT_EQ(context_.lockTexture(&image, t, 0, 3), -1);
  // Four texels of two bytes: the first row of the 4 x 4 level.
  EXPECT_EQ(std::memcmp(image.pixels, level->Pixels(), 4 * 2), 0);
  context_.unlockTexture(t, 3);
  level->Release();
  context_.unloadVideoTexture(t);
}

TEST_F(D3DTest, UploadBeyondTheVideoBudgetReturnsTwoAndTheManagerEvicts) {
  Files()["a.bmp"] = MakeBMP(128, 128);
  Files()["b.bmp"] = MakeBMP(128, 128);
  dd::Display* display = State()->lpDD;
  // Room for one 128 x 128 16-bit texture, not two.
  display->Config().videoMemory = display->VideoMemoryUsed() + 128 * 128 * 2 + 1000;
  GXTexture* a = GXPushTextureByName("a", GXFormatRGB565, 0);
  GXUpdateTextureResidency(1);
  ASSERT_EQ(a->resident, 1);
  GXTexture* b = GXLoadTexture("b", GXFormatRGB565, 0);
  ASSERT_NE(b, nullptr);
  // A direct upload evicts nothing: it returns 2 and leaves no surface behind on the texture.
  EXPECT_EQ(context_.loadVideoTexture(b, b->levels, b->levels), 2);
  EXPECT_EQ(DXOf(b)->lpVideoSurfaceDX, nullptr);
  // Through the manager: a makes room for b.
  GXReplaceTexture(b);
  // b has taken a's place on the texture stack, so a is no longer wanted and may be evicted.
  GXUpdateTextureResidency(1);
  EXPECT_EQ(b->resident, 1);
  EXPECT_EQ(a->resident, 0);
  EXPECT_GT(context_.evictedBytes, 0);
  uint32_t handle = 0;
  Device()->GetRenderState(d3d::RsTextureHandle, &handle);
  EXPECT_NE(handle, 0u);
  GXPopTexture();
}

TEST_F(D3DTest, BindingATextureThatCannotBeResidentEvictsAllAndLeavesItUnbound) {
  Files()["big.bmp"] = MakeBMP(256, 256);
  GXTexture* small = GXPushTextureByName("tex1", GXFormatRGB565, 0x103);
  GXUpdateTextureResidency(1);
  ASSERT_EQ(small->resident, 1);
  dd::Display* display = State()->lpDD;
  // The 256 x 256 texture needs 131,072 bytes, more than the 1,000 spare bytes and the small
  // texture's room together. Binding it therefore returns 3, and the small texture has been
  // evicted on the way.
  display->Config().videoMemory = display->VideoMemoryUsed() + 1000;
  GXTexture* big = GXLoadTexture("big", GXFormatRGB565, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(context_.setTexture(big), 3);
  EXPECT_EQ(small->resident, 0);
  GXPopTexture();
}

TEST_F(D3DTest, BrokenBitmapsAreRefusedWithTheirReader) {
  std::vector<std::string> lines;
  // The hook is a plain function pointer, so its lambda can't capture lines and reaches it through
  // this static pointer.
  static std::vector<std::string>* sink;
  sink = &lines;
  GXSetReportHook([](const char* line) { sink->push_back(line); });
  GXResetReportCount();
  std::vector<uint8_t> bad = MakeBMP(8, 8);
  // Spoils the BM signature at the start of the file header; the rest of the file stays valid.
  bad[0] = 'X';
  const GXFileData none{nullptr, 0};
  GXImage image{};
  EXPECT_EQ(GXLoadTextureBMPDX("bad", &image, GXFormatRGB565, 0, 2, GXFileData{bad.data(), int32_t(bad.size())}, none),
            nullptr);
  // Both files are valid on their own; just their sizes differ, so the second report comes from
  // the comparison of the pair.
  std::vector<uint8_t> main = MakeBMP(8, 8), alpha = MakeBMP(16, 16);
  EXPECT_EQ(GXLoadTextureBMPDX("pair", &image, GXFormatRGB565, 0, 2, GXFileData{main.data(), int32_t(main.size())},
                               GXFileData{alpha.data(), int32_t(alpha.size())}),
            nullptr);
  // Taken off before lines goes out of scope, or a later report would write through a dangling
  // pointer.
  GXSetReportHook(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("BMP_BitmapFileHeader() failed on file 'bad.bmp'"), std::string::npos);
  EXPECT_NE(lines[1].find("not same as alpha BMP file"), std::string::npos);
}
