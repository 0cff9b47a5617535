// Shared set-up of the Direct3D back-end tests: a GX context started on the
// back end (its device draws with software OpenGL through SDL's off-screen
// driver in the test environment), the test texture served from the test
// data folder, and pixel reads of the back buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "gx/d3d/GXD3D.h"
#include "tests/support/gx_device_fixture.h"

namespace dxtest {

using gxtest::Allocate;
using gxtest::Files;
using gxtest::Free;
using gxtest::FreeFile;
using gxtest::LoadFile;
using gxtest::Reserved;

inline std::vector<uint8_t> ReadData(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::ifstream in(std::string(root ? root : "tests/data") + "/gx_d3d/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void ServeTestTexture() {
  Files()["tex1.bmp"] = ReadData("tex1.bmp");
  Files()["tex1a.bmp"] = ReadData("tex1a.bmp");
}

inline int Start(GXC* c, int width = 640, int height = 480, int depth = 16, int secondary = 0,
                 const uint8_t* id = nullptr) {
  GXRegisterD3D();
  return GXInit(c, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiDirect3D, secondary, width, height,
                depth, 16, id);
}

// One pixel of the back buffer as ARGB (through the back end's own read).
inline uint32_t Pixel(int x, int y) {
  uint32_t v = 0xDEADBEEFu;
  EXPECT_EQ(GXReadFB(&v, x, y, 1), 1);
  return v & 0xFFFFFFu;
}

// A context on the back end for one test, with the standard driver list.
class D3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dd::ResetDrivers();
    d3d::SetCapsOverride(nullptr);
    ServeTestTexture();
    ASSERT_EQ(Start(&context_), 1);
  }
  void TearDown() override {
    GXShutdown(&context_);
    d3d::SetCapsOverride(nullptr);
    dd::ResetDrivers();
  }
  GXStateDX* State() { return GXGetStateDX(); }
  d3d::Device* Device() { return State()->lpD3DDevice; }

  // A scene over the whole screen, cleared, with screen-space drawing state:
  // no texture, opaque, depth test less-or-equal.
  void BeginFlat() {
    GXBeginScene(0, 0, 639, 479);
    GXClear(0, 3);
    GXSetState(GXStateBlendMode, 0);
    GXPushNullTexture();
  }
  void EndFlat() {
    GXPopTexture();
    GXEndScene();
  }

  GXC context_{};
};

inline GXVertex V(float x, float y, float z, uint32_t colour, float u = 0, float v = 0, uint32_t specular = 0xFF000000u) {
  return GXVertex{x, y, z, 1.0f, colour, specular, u, v};
}

}  // namespace dxtest
