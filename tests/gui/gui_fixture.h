// Fixtures of the front-end tests: BMP and region files made in the test, a
// folder of them mounted as resources, the front end's display started
// headless, and a window procedure that writes down what it receives.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/input/input_queue.h"
#include "core/resources/resource_manager.h"
#include "gui/gui_system.h"
#include "platform/image/image_convert.h"

namespace guitest {

using Colour = std::function<uint32_t(int x, int y)>;  // 0x00BBGGRR

inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A bottom-up BMP file image of 24 bits (or 8 bits with a grey palette).
inline std::vector<uint8_t> Bmp(int w, int h, const Colour& colour, int bits = 24) {
  const size_t row = ((size_t(w) * bits + 31) / 32) * 4;
  const size_t palette = bits == 8 ? 1024 : 0;
  std::vector<uint8_t> f(54 + palette + row * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, uint32_t(54 + palette));
  Put32(f, 14, 40);
  Put32(f, 18, uint32_t(w));
  Put32(f, 22, uint32_t(h));
  f[26] = 1;
  f[28] = uint8_t(bits);
  for (int i = 0; bits == 8 && i < 256; ++i) f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = uint8_t(i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[54 + palette + size_t(h - 1 - y) * row + size_t(x) * (bits / 8)];
      const uint32_t c = colour(x, y);
      if (bits == 8) {
        p[0] = uint8_t(c);
      } else {
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
      }
    }
  return f;
}

struct RegionRecord {
  const char* name;
  int x0, y0, x2, y2;
};
inline std::vector<uint8_t> Rgn(const std::vector<RegionRecord>& records) {
  std::vector<uint8_t> f(4 + 40 * records.size(), 0);
  Put32(f, 0, uint32_t(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t at = 4 + 40 * i;
    std::memcpy(&f[at], records[i].name, std::min<size_t>(4, std::strlen(records[i].name)));
    Put32(f, at + 8, uint32_t(records[i].x0));
    Put32(f, at + 12, uint32_t(records[i].y0));
    Put32(f, at + 24, uint32_t(records[i].x2));
    Put32(f, at + 28, uint32_t(records[i].y2));
  }
  return f;
}

// The nine parts of a frame skin of 3 x 3 cells of `cell` pixels, in rows
// 0 and 1 (the row-1 names are what the default painting asks for).
inline std::vector<RegionRecord> FrameRegions(int cell, bool withCornerBR = true) {
  std::vector<RegionRecord> r;
  const char* names[2][9] = {{"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
                             {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"}};
  const int cx[9] = {0, 2, 1, 1, 0, 2, 0, 2, 1}, cy[9] = {1, 1, 0, 2, 0, 0, 2, 2, 1};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 9; ++i) {
      if (!withCornerBR && i == 7) continue;
      r.push_back({names[row][i], cx[i] * cell, cy[i] * cell, cx[i] * cell + cell, cy[i] * cell + cell});
    }
  return r;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline uint32_t Rgb565(uint32_t colour) {
  return ((colour & 0xF8) << 8) | ((colour >> 5) & 0x7E0) | ((colour >> 19) & 0x1F);
}

// A fresh resource folder per test, the front end's display up (headless)
// and the toolkit started. Files written with File() before Mount() are
// found by name.
class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("vh_gui_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ShellServices = {};
    ShellServices.appActive = [] { return 1; };
    GUIDriverServices = {};
    GUIDriverServices.appActive = [] { return 1; };
    GUIDriverServices.mousePosition = [](int* x, int* y) {
      *x = MouseX;
      *y = MouseY;
    };
    GUIPlayEffect = [](int32_t effect) { Effects.push_back(effect); };
    ShellServices.playEffect = [](int32_t effect) { Effects.push_back(effect); };
    Effects.clear();
    MouseX = MouseY = 0;
    dd::ResetDrivers();
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUISkinCacheShutdown();
    ShellShutdown();
    ShellState = {0, -1, 0, 0, 0, 0, 0, false, {}};
    GUIShutdown();
    UnmountAllResources();
    GUIResetGXOps();
    GUIClock = DefaultClock;
    std::filesystem::remove_all(root_);
    dd::ResetDrivers();
  }
  void File(const std::string& name, const std::vector<uint8_t>& data) { WriteFile(root_ / name, data); }
  void Mount() {
    std::string pattern = "C:" + root_.string() + "/*.*";
    for (char& c : pattern)
      if (c == '/') c = '\\';
    ASSERT_GE(MountResources(pattern.c_str()), 1);
  }
  void StartDisplay() {
    ShellInitDirectDraw();
    GUIInit();
  }
  static uint16_t BackPixel(int x, int y) { return uint16_t(dd::ReadPixel(FrontEndDisplay.back, x, y)); }
  static uint16_t FrontPixel(int x, int y) { return uint16_t(dd::ReadPixel(FrontEndDisplay.primary, x, y)); }

  std::filesystem::path root_;
  static inline std::vector<int32_t> Effects;
  static inline int MouseX = 0, MouseY = 0;
  static inline uint32_t (*DefaultClock)() = GUIClock;
};

// A window procedure that writes "<id>:<message>" for every message it sees
// (except painting and text) and hands each on to the default handling.
struct Journal {
  static inline std::vector<std::string> lines;
  static inline std::vector<uint32_t> ignored = {GUIMSG_PAINT, GUIMSG_DRAWTEXT, GUIMSG_PAINT3D, GUIMSG_MOUSEMOVE};
  static int32_t Proc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
    if (std::find(ignored.begin(), ignored.end(), msg) == ignored.end())
      lines.push_back(std::to_string(w->id) + ":" + std::to_string(msg));
    return w->HandleMessage(msg, a, b);
  }
  static bool Saw(const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  static int Index(const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : int(it - lines.begin());
  }
};

inline void PushMouse(int code, int x, int y) {
  GUIPushInputEvent({GUIInputMouse, code, int((uint32_t(x) << 16) | uint32_t(y))});
}
inline void PushKey(int scan, int mods = 0, bool down = true) {
  GUIPushInputEvent({GUIInputKey, scan | mods | (down ? 0x4000 : 0x8000), 0});
}

// The path of a reference picture of our own under the test data folder.
inline std::string ReferencePicturePath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/" + name;
}

// A reference PNG as RGB triples, rows top-down; empty when it is missing.
inline std::vector<uint8_t> ReferencePictureRgb(const std::string& name, int* w, int* h) {
  std::ifstream in(ReferencePicturePath(name), std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bmp, rgb;
  *w = *h = 0;
  if (png.empty() || !ImageConvertToBmp(png.data(), png.size(), "png", bmp, kImageBmp24)) return rgb;
  uint32_t offset;
  int32_t bw, bh;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&bw, &bmp[18], 4);
  std::memcpy(&bh, &bmp[22], 4);
  const int height = bh < 0 ? -bh : bh;
  const size_t pitch = (size_t(bw) * 3 + 3) & ~size_t(3);
  rgb.resize(size_t(bw) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &bmp[offset + size_t(bh > 0 ? height - 1 - y : y) * pitch];
    for (int x = 0; x < bw; ++x) {
      uint8_t* p = &rgb[(size_t(y) * bw + x) * 3];
      p[0] = row[x * 3 + 2];
      p[1] = row[x * 3 + 1];
      p[2] = row[x * 3];
    }
  }
  *w = bw;
  *h = height;
  return rgb;
}

// Pixels whose channels differ from the reference by more than `tolerance`
// (every pixel when the sizes differ).
inline int DifferingPixels(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& ref, int tolerance) {
  if (rgb.size() != ref.size()) return int(std::max(rgb.size(), ref.size()) / 3);
  int n = 0;
  for (size_t i = 0; i < rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(rgb[i + c]) - int(ref[i + c])) > tolerance) {
        ++n;
        break;
      }
  return n;
}

}  // namespace guitest

