// The display-driver stand-in on its own: surfaces, chains, palettes, keys,
// the video budget, flips and lost surfaces.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ddraw/ddraw.h"

namespace {

// Each test gets its own display, opened with a null guid and set to 640x480 at 16 bits. The
// driver list is reset before and after, so no test sees another's drivers. TearDown releases only
// the display; a test releases the surfaces and palettes it creates.
struct DisplayTest : ::testing::Test {
  void SetUp() override {
    dd::ResetDrivers();
    ASSERT_EQ(dd::Display::Create(nullptr, &display), dd::ResultOk);
    ASSERT_EQ(display->SetDisplayMode(640, 480, 16), dd::ResultOk);
  }
  void TearDown() override {
    display->Release();
    dd::ResetDrivers();
  }
  // Describes a square texture; `memory` chooses system or video memory. With `mips` at 0 the mip
  // flag, caps and count are all left out, which asks for a single surface.
  dd::SurfaceDesc Texture(int size, uint32_t memory, int mips, dd::PixelFormat format) {
    dd::SurfaceDesc d{};
    d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight | dd::DescPixelFormat;
    d.caps = dd::CapsTexture | memory;
    d.width = d.height = size;
    d.format = format;
    if (mips) {
      d.flags |= dd::DescMipMapCount;
      d.caps |= dd::CapsMipMap | dd::CapsComplex;
      d.mipMapCount = mips;
    }
    return d;
  }
  dd::Display* display = nullptr;
};

const dd::PixelFormat kRGB565{dd::FormatRGB, 16, 0xF800, 0x07E0, 0x001F, 0};
// No colour masks, because a pixel is an index into a 16-entry palette.
const dd::PixelFormat kPal4{dd::FormatPaletteIndexed4, 4, 0, 0, 0, 0};

}  // namespace

TEST_F(DisplayTest, MipChainsHangBelowTheirTopLevel) {
  dd::Surface* top = nullptr;
  ASSERT_EQ(display->CreateSurface(Texture(64, dd::CapsSystemMemory, 7, kRGB565), &top), dd::ResultOk);
  dd::Surface* s = top;
  // The loop releases each surface it visits, the top one included, so this extra reference keeps
  // `top` alive for the final Release.
  s->AddRef();
  int levels = 0, size = 64;
  while (s) {
    EXPECT_EQ(s->Desc().width, size);
    size /= 2;
    ++levels;
    // Must start as null: the smallest level has nothing attached, and a null `next` is what ends
    // the walk. Sizes run 64, 32, 16, 8, 4, 2, 1, hence seven levels.
    dd::Surface* next = nullptr;
    s->GetAttachedSurface(dd::CapsTexture | dd::CapsMipMap, &next);
    s->Release();
    s = next;
  }
  EXPECT_EQ(levels, 7);
  top->Release();
}

TEST_F(DisplayTest, VideoSurfacesCountAgainstTheBudgetUntilReleased) {
  // Room for exactly one two-level chain at 2 bytes per pixel: 8192 bytes for 64x64 plus 2048 for
  // 32x32, 10240 in all.
  display->Config().videoMemory = 64 * 64 * 2 + 32 * 32 * 2;
  dd::Surface* a = nullptr;
  dd::Surface* b = nullptr;
  ASSERT_EQ(display->CreateSurface(Texture(64, dd::CapsVideoMemory, 2, kRGB565), &a), dd::ResultOk);
  EXPECT_EQ(display->VideoMemoryFree(), 0);
  // Even 128 bytes no longer fit, and the refused call leaves the output pointer null.
  EXPECT_EQ(display->CreateSurface(Texture(8, dd::CapsVideoMemory, 0, kRGB565), &b), dd::ResultOutOfVideoMemory);
  EXPECT_EQ(b, nullptr);
  // System memory is not counted.
  ASSERT_EQ(display->CreateSurface(Texture(64, dd::CapsSystemMemory, 0, kRGB565), &b), dd::ResultOk);
  b->Release();
  // Releasing the top level gives back the bytes of the whole chain, so usage returns to 0.
  a->Release();
  EXPECT_EQ(display->VideoMemoryUsed(), 0);
}

TEST_F(DisplayTest, FourBitSurfacesKeepNibblesAndCopyWithTheirPalette) {
  dd::Surface* a = nullptr;
  dd::Surface* b = nullptr;
  ASSERT_EQ(display->CreateSurface(Texture(8, dd::CapsSystemMemory, 0, kPal4), &a), dd::ResultOk);
  ASSERT_EQ(display->CreateSurface(Texture(8, dd::CapsVideoMemory, 0, kPal4), &b), dd::ResultOk);
  EXPECT_EQ(a->Pitch(), 4);
  // The right edge is exclusive, so this covers pixels 3 and 4 of the first row. They lie in
  // different bytes, which shows that a fill leaves the other nibble of each byte alone.
  const dd::Rect right{3, 0, 5, 1};
  ASSERT_EQ(a->Blt(&right, nullptr, nullptr, dd::BltColourFill, 0xA), dd::ResultOk);
  dd::SurfaceDesc d{};
  ASSERT_EQ(a->Lock(&d, dd::LockReadOnly), dd::ResultOk);
  EXPECT_EQ(d.pixels[1], 0x0A);  // pixel 3: low nibble of byte 1
  EXPECT_EQ(d.pixels[2], 0xA0);  // pixel 4: high nibble of byte 2
  a->Unlock();
  ASSERT_EQ(b->Blt(nullptr, a, nullptr, 0, 0), dd::ResultOk);
  ASSERT_EQ(b->Lock(&d, 0), dd::ResultOk);
  EXPECT_EQ(d.pixels[1], 0x0A);
  b->Unlock();
  dd::PaletteEntry entries[16] = {};
  // Entry 10 is the index 0xA that the fill wrote.
  entries[10] = dd::PaletteEntry{1, 2, 3, 0};
  dd::Palette* p = nullptr;
  ASSERT_EQ(display->CreatePalette(dd::PaletteBits4 | dd::PaletteInitialise, entries, &p), dd::ResultOk);
  EXPECT_EQ(p->Size(), 16);
  // Attaching a palette has to change the version although no pixel is written, since the same
  // indices now show other colours.
  const uint32_t before = a->Version();
  ASSERT_EQ(a->SetPalette(p), dd::ResultOk);
  EXPECT_NE(a->Version(), before);
  dd::PaletteEntry e{};
  a->GetPalette()->GetEntries(10, 1, &e);
  EXPECT_EQ(e.blue, 3);
  p->Release();  // the surface holds its own reference
  a->Release();
  b->Release();
}

TEST_F(DisplayTest, ScaledBltAndLockRules) {
  dd::Surface* small = nullptr;
  dd::Surface* big = nullptr;
  ASSERT_EQ(display->CreateSurface(Texture(2, dd::CapsSystemMemory, 0, kRGB565), &small), dd::ResultOk);
  ASSERT_EQ(display->CreateSurface(Texture(8, dd::CapsSystemMemory, 0, kRGB565), &big), dd::ResultOk);
  ASSERT_EQ(small->Blt(nullptr, nullptr, nullptr, dd::BltColourFill, 0x07E0), dd::ResultOk);
  ASSERT_EQ(big->Blt(nullptr, small, nullptr, 0, 0), dd::ResultOk);
  dd::SurfaceDesc d{};
  ASSERT_EQ(big->Lock(&d, 0), dd::ResultOk);
  uint16_t corner;
  // Reads the last pixel, row 7 and column 7 at 2 bytes each, to show that the 2x2 source was
  // stretched over all of the 8x8 target.
  std::memcpy(&corner, d.pixels + 7 * d.pitch + 7 * 2, 2);
  EXPECT_EQ(corner, 0x07E0);
  // While a lock is held, both a second lock and a blit into the surface are refused; one Unlock
  // ends it, and another is an error.
  EXPECT_EQ(big->Lock(&d, 0), dd::ResultLocked);
  EXPECT_EQ(big->Blt(nullptr, small, nullptr, 0, 0), dd::ResultLocked);
  big->Unlock();
  EXPECT_EQ(big->Unlock(), dd::ResultNotLocked);
  // This is the source rectangle, and it reaches beyond the 2x2 surface `small`.
  const dd::Rect outside{0, 0, 9, 9};
  EXPECT_EQ(big->Blt(nullptr, small, &outside, 0, 0), dd::ResultInvalid);
  small->Release();
  big->Release();
}

TEST_F(DisplayTest, FlipChainSwapsAndLostSurfacesNeedRestore) {
  dd::SurfaceDesc d{};
  // No width or height is given; the chain takes its size from the display mode.
  d.flags = dd::DescCaps | dd::DescBackBufferCount;
  d.caps = dd::CapsPrimary | dd::CapsFlip | dd::CapsComplex | dd::CapsVideoMemory;
  d.backBufferCount = 1;
  dd::Surface* front = nullptr;
  ASSERT_EQ(display->CreateSurface(d, &front), dd::ResultOk);
  dd::Surface* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(dd::CapsBackBuffer, &back), dd::ResultOk);
  EXPECT_EQ(back->Desc().width, 640);
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, dd::BltColourFill, 0xFFFF), dd::ResultOk);
  // The flip exchanges contents, not pointers: `front` now shows the white that was filled into
  // `back`.
  ASSERT_EQ(front->Flip(nullptr, 0), dd::ResultOk);
  dd::SurfaceDesc locked{};
  ASSERT_EQ(front->Lock(&locked, dd::LockReadOnly), dd::ResultOk);
  EXPECT_EQ(locked.pixels[0], 0xFF);
  front->Unlock();
  // While flips are pending, a plain Flip reports that drawing is still going on, whereas FlipWait
  // gets through.
  display->Config().stillDrawingFlips = 2;
  EXPECT_EQ(front->Flip(nullptr, 0), dd::ResultWasStillDrawing);
  EXPECT_EQ(front->Flip(nullptr, dd::FlipWait), dd::ResultOk);
  // Losing surfaces hits both buffers, so each is restored before the next flip.
  display->LoseSurfaces();
  EXPECT_EQ(front->Flip(nullptr, 0), dd::ResultSurfaceLost);
  EXPECT_EQ(back->Lock(&locked, 0), dd::ResultSurfaceLost);
  EXPECT_EQ(front->Restore(), dd::ResultOk);
  EXPECT_EQ(back->Restore(), dd::ResultOk);
  EXPECT_EQ(front->Flip(nullptr, 0), dd::ResultOk);
  back->Release();
  front->Release();
}

// Uses no fixture because it installs its own driver lists, and therefore resets them itself at
// the end.
TEST(DisplayDrivers, EnumerationAndOpeningFollowTheList) {
  dd::DriverConfig addOn;
  addOn.primary = false;
  addOn.guid.bytes[3] = 5;
  addOn.failCreate = true;
  dd::SetDrivers({dd::DriverConfig{}, addOn});
  int seen = 0, withGuid = 0;
  EXPECT_EQ(dd::EnumerateDrivers([&](const dd::Guid* g, const char*, const char*) {
              ++seen;
              // The primary driver is reported with a null guid, so only the add-on counts here.
              withGuid += g != nullptr;
              return true;
            }),
            dd::ResultOk);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(withGuid, 1);
  dd::Display* d = nullptr;
  // A listed driver that fails to open gives the generic error, unlike a guid that is not in the
  // list.
  EXPECT_EQ(dd::Display::Create(&addOn.guid, &d), dd::ResultGeneric);
  dd::Guid unknown{};
  unknown.bytes[0] = 1;
  EXPECT_EQ(dd::Display::Create(&unknown, &d), dd::ResultNotFound);
  ASSERT_EQ(dd::Display::Create(nullptr, &d), dd::ResultOk);
  EXPECT_EQ(d->SetDisplayMode(800, 600, 24), dd::ResultUnsupportedMode);
  d->Release();
  dd::SetDrivers({});
  // With an empty list the enumeration itself fails instead of succeeding without a callback.
  EXPECT_EQ(dd::EnumerateDrivers([](const dd::Guid*, const char*, const char*) { return true; }), dd::ResultGeneric);
  dd::ResetDrivers();
}
