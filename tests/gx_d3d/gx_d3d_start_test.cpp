// Start-up of the Direct3D back end: enumeration, the choice of driver and
// device, display modes, the flip chain and depth buffer, shut-down.
#include "tests/gx_d3d/d3d_fixture.h"

using namespace dxtest;

namespace {

// A 3D driver besides the primary one. The first guid byte, 0x42, is what the enumeration test
// looks for in the device table; every field not set here keeps the default of DriverConfig, so a
// test changes just the modes or the failure it is about.
dd::DriverConfig Secondary() {
  dd::DriverConfig d;
  d.primary = false;
  d.guid.bytes[0] = 0x42;
  d.name = "addon";
  d.description = "3D add-on board";
  return d;
}

// The driver list, the caps override and the device table outlive a test, so they are put back
// both before and after each one. The context is shut down first in TearDown, while the drivers it
// was opened on are still in place.
class D3DStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dd::ResetDrivers();
    d3d::SetCapsOverride(nullptr);
    ServeTestTexture();
    GXResetDeviceTable();
  }
  void TearDown() override {
    if (started_) GXShutdown(&c_);
    d3d::SetCapsOverride(nullptr);
    dd::ResetDrivers();
    GXResetDeviceTable();
  }
  // Keeps the result in started_, which tells TearDown whether there is a context to shut down. A
  // test that closes c_ itself has to set started_ back to 0.
  int Open(int w = 640, int h = 480, int depth = 16, int secondary = 0, const uint8_t* id = nullptr) {
    started_ = Start(&c_, w, h, depth, secondary, id);
    return started_;
  }
  GXC c_{};
  int started_ = 0;
};

}  // namespace

TEST_F(D3DStart, EnumerationListsUsableDriversWithTheirSupportedModes) {
  dd::DriverConfig second = Secondary();
  // Deliberately unsorted: the table has to keep the driver's own order.
  second.modes = {{800, 600, 16}, {512, 384, 16}, {640, 480, 16}, {800, 600, 24}};
  dd::DriverConfig flat;  // no 3D: not listed
  flat.primary = false;
  flat.guid.bytes[0] = 7;
  flat.caps = dd::DriverCapsBlt;
  dd::SetDrivers({dd::DriverConfig{}, second, flat});
  GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  EXPECT_EQ(GXEnumDevicesDX(table, &count), 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(table[0].name, "D3D Varnhold display");
  EXPECT_EQ(table[0].index, 0);
  EXPECT_EQ(table[1].index, 1);
  EXPECT_EQ(table[1].deviceId[0], 0x42);
  std::vector<std::tuple<int, int, int>> modes;
  for (int i = 0; i < table[1].modeCount; ++i)
    modes.emplace_back(table[1].modes[i].width, table[1].modes[i].height, table[1].modes[i].depth);
  std::vector<std::tuple<int, int, int>> expected;
  // The expected list is filtered through GXIsSupportedMode, so the test holds whichever of the
  // four modes GX accepts.
  for (auto [w, h, d] : {std::tuple{800, 600, 16}, {512, 384, 16}, {640, 480, 16}, {800, 600, 24}})
    if (GXIsSupportedMode(w, h, d)) expected.emplace_back(w, h, d);
  EXPECT_EQ(modes, expected);
  // A full table takes no more.
  count = GXMaxDevices;
  EXPECT_EQ(GXEnumDevicesDX(table, &count), 0);
  EXPECT_EQ(count, GXMaxDevices);
}

TEST_F(D3DStart, OpensThePrimaryDriverWithChainDepthBufferAndViewport) {
  ASSERT_EQ(Open(), 1);
  GXStateDX* s = GXGetStateDX();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->exclusive, 1);
  EXPECT_EQ(s->driver.primary, 1);
  EXPECT_EQ(s->lpDD->CooperativeLevel(), uint32_t(dd::CoopExclusive | dd::CoopFullScreen));
  EXPECT_EQ(s->lpDD->Mode().width, 640);
  EXPECT_EQ(s->backBufferFormat.id, GXFormatRGB565);
  dd::SurfaceDesc z{};
  ASSERT_EQ(GXGetSurfaceDescDX(s->lpZBuffer, &z), dd::ResultOk);
  EXPECT_EQ(z.zBufferBitDepth, 16);
  EXPECT_EQ(c_.deviceFormatCount, 6);
  EXPECT_EQ(c_.textureResidency, 1);
  EXPECT_EQ(s->texBlendOpaque, int(d3d::TBlendModulate));
  EXPECT_EQ(s->texBlendAlpha, int(d3d::TBlendModulateAlpha));
  EXPECT_EQ(s->srcBlendAlpha, int(sr::BlendSrcAlpha));
  EXPECT_EQ(s->dstBlendAlpha, int(sr::BlendInvSrcAlpha));
  EXPECT_EQ(c_.shutdown, &GXShutdownDX);
}

TEST_F(D3DStart, SecondaryDeviceOpensTheAddOnAndFallsBackToThePrimary) {
  dd::SetDrivers({dd::DriverConfig{}, Secondary()});
  ASSERT_EQ(Open(640, 480, 16, 1), 1);
  EXPECT_EQ(GXGetStateDX()->driver.primary, 0);
  GXShutdown(&c_);
  // c_ is used again for the second start, and TearDown must not close a context that is already
  // shut down.
  started_ = 0;
  dd::DriverConfig broken = Secondary();
  broken.failCreate = true;
  broken.caps = 0;  // nor does rule c find it
  dd::SetDrivers({dd::DriverConfig{}, broken});
  ASSERT_EQ(Open(640, 480, 16, 1), 1);
  EXPECT_EQ(GXGetStateDX()->driver.primary, 1);
}

TEST_F(D3DStart, AnUnknownDeviceIdFallsBackToTheRules) {
  // An id that matches no driver doesn't fail the start; with secondary at 0 the choice then ends
  // at the primary driver.
  uint8_t id[16] = {9, 9, 9};
  ASSERT_EQ(Open(640, 480, 16, 0, id), 1);
  EXPECT_EQ(GXGetStateDX()->driver.primary, 1);
}

TEST_F(D3DStart, AMissingModeFailsAndShutDownAfterwardsDoesNothing) {
  dd::DriverConfig d;
  // 800 x 600 is on offer, but just at 32 bits, so it is the depth of 16 that makes the start
  // fail.
  d.modes = {{800, 600, 32}, {640, 480, 32}};
  dd::SetDrivers({d});
  EXPECT_EQ(Open(800, 600, 16), 0);
  EXPECT_EQ(c_.DX, nullptr);
  GXShutdownDX();  // DX is null: nothing to release
  EXPECT_EQ(c_.DX, nullptr);
}

TEST_F(D3DStart, DepthBufferBitsFollowTheRequestAndTheDeviceMask) {
  struct Case {
    uint32_t mask;
    int zDepth, bits;
  };
  // The same depth wins if the device has it. Otherwise a request for 16 with 24 and 32 on offer
  // takes 24, the next one up, and a request for 32 with 16 and 24 takes 24, the deepest there is.
  const Case cases[] = {{d3d::Depth24 | d3d::Depth32, 16, 24},
                        {d3d::Depth16 | d3d::Depth24, 32, 24},
                        {d3d::Depth16 | d3d::Depth24 | d3d::Depth32, 32, 32},
                        {d3d::Depth16, 24, 16}};
  for (const Case& k : cases) {
    d3d::DeviceDesc caps = d3d::NativeCaps();
    caps.depthBits = k.mask;
    d3d::SetCapsOverride(&caps);
    GXRegisterD3D();
    // Open has no argument for the depth-buffer bits, so GXInit is called directly, after the back
    // end is registered.
    ASSERT_EQ(GXInit(&c_, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiDirect3D, 0, 640, 480, 16,
                     k.zDepth, nullptr),
              1);
    dd::SurfaceDesc z{};
    GXGetSurfaceDescDX(GXGetStateDX()->lpZBuffer, &z);
    EXPECT_EQ(z.zBufferBitDepth, k.bits) << k.mask << " " << k.zDepth;
    // started_ stays 0 in this test, so each case has to close its own context before the next one
    // reuses c_.
    GXShutdown(&c_);
  }
}

TEST_F(D3DStart, ADepthBufferOutsideVideoMemoryFailsTheDevice) {
  dd::DriverConfig d;
  d.zBufferInSystemMemory = true;
  dd::SetDrivers({d});
  EXPECT_EQ(Open(), 0);
}

TEST_F(D3DStart, JoinsGXThroughItsRegistration) {
  ASSERT_EQ(GXRegisterD3D(), 1);
  GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  ASSERT_EQ(GXEnumDevices(table, &count, GXMaxDevices), 1);
  bool found = false;
  // Looked up by api and not by position, so the order in which back ends are listed doesn't
  // matter.
  for (int i = 0; i < count; ++i) found = found || table[i].api == GXApiDirect3D;
  EXPECT_TRUE(found);
}
