// Text layer tests: a null GX context with generated fonts of known cell
// sizes (every glyph 6 pixels wide), the pool the layer comes from, and a
// reading of the characters GX was asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "scene/text/text_layer.h"
#include "tests/gx/gx_null_context.h"

namespace texttest {

constexpr int GlyphWidth = 6;

// A font sheet of 16 x 16 framed cells, each GlyphWidth x height, in a
// one-pixel margin of background.
inline std::vector<uint8_t> FontSheet(int height) {
  int w = 16 * (GlyphWidth + 1) + 3, h = 16 * (height + 1) + 3;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
  for (int r = 1; r < h - 1; ++r)
    for (int c = 1; c < w - 1; ++c)
      if ((r - 1) % (height + 1) == 0 || (c - 1) % (GlyphWidth + 1) == 0) pixels[size_t(r) * size_t(w) + size_t(c)] = 1;
  return GXNullMakeBMP(w, h, pixels, {0xFF000000, 0xFFFF00FF});
}

// Characters drawn at one place in one colour.
struct DrawnText {
  float x, bottom;
  uint32_t colour;
  int characters;
};

class TextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();
    if (!Pools::SimLiteUsage) Pools::SimLiteUsage = CreateMemoryPool(0);
    saved = Settings;
    savedClocks[0] = RealTime, savedClocks[1] = GameTime, savedClocks[2] = FrameTime, savedClocks[3] = FrameStep;
    RealTime = 100, GameTime = 50, FrameTime = 0.02f, FrameStep = 0.02f;
    Settings.NumScrollLines = 5;
    Settings.NumSecondsDisplayText = 7;
    Settings.FontSize = 1;
    Settings.TextShadow = 0;
    Settings.SmallPopUps = 0;
    TextLayerHooks = {};
    ClearStatusTexts();
    const char* names[] = {"Abadi10", "Abadi12", "lucidaj10", "lucidaj12", "lucidaj14"};
    int heights[] = {8, 10, 12, 14, 16};
    for (int k = 0; k < 5; ++k) GXNullState().files[std::string(names[k]) + ".bmp"] = FontSheet(heights[k]);
    layer = TextLayerCreate();
    ASSERT_NE(layer, nullptr);
    GXNullState().calls.clear();
  }
  void TearDown() override {
    TextLayerDestroy();
    TextLayerHooks = {};
    ClearStatusTexts();
    Settings = saved;
    RealTime = savedClocks[0], GameTime = savedClocks[1], FrameTime = savedClocks[2], FrameStep = savedClocks[3];
  }
  // A colour as GX hands it to the device (through the gamma tables).
  uint32_t Mapped(uint32_t c) const {
    GXC* x = GXCurrent;
    return uint32_t(x->gammaAlpha[c >> 24]) << 24 | uint32_t(x->gammaRed[(c >> 16) & 255]) << 16 |
           uint32_t(x->gammaGreen[(c >> 8) & 255]) << 8 | x->gammaBlue[c & 255];
  }
  // The texts drawn since the last call: consecutive glyph quads of one
  // colour on one line, each at most a glyph width right of the one before.
  std::vector<DrawnText> Drawn() {
    std::vector<DrawnText> out;
    float lastX = 0;
    for (const GXNullCall& call : GXNullState().calls) {
      if (call.slot != GXNullDrawTriangles) continue;
      for (size_t q = 0; q + 3 < call.vertices.size(); q += 4) {
        const GXVertex& v = call.vertices[q];
        const GXVertex& low = call.vertices[q + 1];
        if (!out.empty() && out.back().colour == v.colour && out.back().bottom == low.y && v.x > lastX &&
            v.x - lastX <= GlyphWidth) {
          ++out.back().characters;
        } else {
          out.push_back({v.x, low.y, v.colour, 1});
        }
        lastX = v.x;
      }
    }
    GXNullState().calls.clear();
    return out;
  }
  // Characters drawn in a colour.
  int CharactersIn(const std::vector<DrawnText>& drawn, uint32_t colour) const {
    int n = 0;
    for (const DrawnText& d : drawn) n += d.colour == Mapped(colour) ? d.characters : 0;
    return n;
  }

  NullContext gx;
  TextLayer* layer = nullptr;
  SettingsBlock saved{};
  float savedClocks[4] = {};
};

}  // namespace texttest
