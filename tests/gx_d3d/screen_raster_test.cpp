// The screen-space rasteriser under the 3D device: calls of one state
// gathered into one draw, batches ended where the order of the passes
// matters, vertices streamed through a buffer object, and the probes'
// read-only locks of the back buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d3d_fixture.h"
#include "platform/d3d/screen_raster.h"
#include "platform/opengl/gl_layer.h"

using namespace dxtest;

namespace {

std::map<std::string, int> calls;
void Count(const char* name) { ++calls[name]; }

// The GL calls made while `body` runs, by name.
template <typename Body>
std::map<std::string, int> CallsDuring(Body body) {
  calls.clear();
  GLTraceStart(Count);
  body();
  GLTraceStop();
  return calls;
}

// A square of two triangles from (x0, y0) to (x1, y1) at depth z.
struct Square {
  sr::Vertex v[4];
  uint16_t i[6] = {0, 1, 2, 0, 2, 3};
  Square(float x0, float y0, float x1, float y1, float z, uint32_t diffuse, uint32_t specular) {
    const float x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) v[k] = sr::Vertex{x[k], y[k], z, 1.0f, diffuse, specular, 0.0f, 0.0f};
  }
  void Draw(const sr::State& s) const { sr::DrawTriangles(s, nullptr, v, 4, i, 6); }
};

// One pixel of the back buffer as 0xRRGGBB, read at full precision.
uint32_t Rgb(int x, int y) {
  uint8_t bgra[4] = {};
  sr::ReadPixels(x, y, 1, 1, 32, bgra, 4);
  return uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

void ExpectNear(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), tolerance)
        << std::hex << "got " << got << " want " << want;
}

class ScreenRaster : public D3DTest {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    sr::Clear(0, 0, 640, 480, true, 0, true, 1.0f);
    sr::Flush();
  }
  static sr::State Opaque() {
    sr::State s;
    s.specular = true;
    return s;
  }
  static sr::State Blended() {
    sr::State s = Opaque();
    s.blend = true;
    s.source = sr::BlendSrcAlpha;
    s.destination = sr::BlendInvSrcAlpha;
    return s;
  }
};

// Which calls share a draw: calls of one state and texture while no
// specular pass waits, or opaque depth-written triangles, which also wait
// in a bucket of their own state beside the others (each bucket one draw,
// and one more for its shine) until the flush; blended triangles after
// other waiting ones, or after a specular pass, have those drawn first.
// Blended calls are translucent (vertex alpha 128) unless the case says
// otherwise: at full alpha without a texture the blend weighs nothing, and
// they are drawn as opaque ones.
TEST_F(ScreenRaster, CallsOfOneStateShareADrawUnlessTheOrderOfPassesMatters) {
  sr::State biased = Opaque();
  biased.depthBias = 2;
  sr::State masked = Opaque();
  masked.planeMask = 0x00FF00;
  struct Case {
    const char* name;
    std::vector<sr::State> calls;
    uint32_t specular;
    int drawsAtLastCall, drawsAtFlush;
    bool fullAlpha = false;
  } cases[] = {
      {"same state, no shine", {Opaque(), Opaque()}, 0, 0, 1},
      {"another opaque state waits beside the first", {Opaque(), biased}, 0, 0, 2},
      {"back to the first state: its bucket again", {Opaque(), biased, Opaque()}, 0, 0, 2},
      {"blended after opaque: the opaque one is drawn first", {Opaque(), Blended()}, 0, 1, 1},
      {"some channels only: drawn in turn", {Opaque(), masked}, 0, 1, 1},
      {"opaque with shine: one main and one specular draw", {Opaque(), Opaque()}, 0x404040, 0, 2},
      {"blended with shine: the first batch's passes come first", {Blended(), Blended()}, 0x404040, 2, 2},
      {"blended at full alpha: opaque, in the first one's bucket", {Opaque(), Blended()}, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    int before = 0;
    for (size_t k = 0; k < c.calls.size(); ++k) {
      const float at = 10.0f + 20.0f * float(k);
      const uint32_t colour = c.calls[k].blend && !c.fullAlpha ? 0x80808080u : 0xFF808080u;
      const Square square(at, at, at + 40, at + 40, 0.5f - 0.1f * float(k), colour, c.specular);
      if (k + 1 == c.calls.size()) before = sr::DrawCalls();
      square.Draw(c.calls[k]);
    }
    EXPECT_EQ(sr::DrawCalls() - before, c.drawsAtLastCall) << c.name;
    sr::Flush();
    EXPECT_EQ(sr::DrawCalls() - before, c.drawsAtLastCall + c.drawsAtFlush) << c.name;
  }
}

// The pictures the gathering must not change. Two half-transparent white
// squares with a red shine over black: each adds its shine after its own
// blend, so the top one mixes over the first one's shine. Two opaque ones
// sharing a batch: the nearer shows with only its own shine.
TEST_F(ScreenRaster, GatheredPassesDrawThePictureOfTheCallsInTurn) {
  const Square far(10, 10, 50, 50, 0.6f, 0xFF202020u, 0x00400000u), nearer(30, 30, 70, 70, 0.3f, 0xFF606060u, 0x00004000u);
  far.Draw(Opaque());
  nearer.Draw(Opaque());
  const Square first(100, 100, 140, 140, 0.5f, 0x80FFFFFFu, 0x00400000u), second(100, 100, 140, 140, 0.5f, 0x80FFFFFFu,
                                                                                 0x00400000u);
  first.Draw(Blended());
  second.Draw(Blended());
  sr::Flush();
  ExpectNear(Rgb(20, 20), 0x602020, 4);
  ExpectNear(Rgb(40, 40), 0x60A060, 4);
  // 128 + 32 after the first; 0.5 x 255 + 0.5 x (160, 128, 128) + (32, 0, 0) after the second.
  ExpectNear(Rgb(120, 120), 0xF0C0C0, 4);
}

// Opaque calls of two states in turn wait in two buckets and are drawn
// bucket by bucket: the depth test still leaves the nearest square at each
// pixel, with its own shine, and a blended square after them mixes over
// that finished picture.
TEST_F(ScreenRaster, SortedBucketsLeaveTheNearestSurfaceAndBlendOverIt) {
  sr::State flat = Opaque();
  flat.gouraud = false;
  const Square red(200, 10, 260, 70, 0.5f, 0xFF800000u, 0x00000040u), green(230, 40, 290, 100, 0.3f, 0xFF008000u, 0),
      blue(250, 60, 310, 120, 0.2f, 0xFF000080u, 0x00400000u), farther(240, 0, 320, 130, 0.9f, 0xFFFFFFFFu, 0);
  red.Draw(Opaque());
  green.Draw(flat);
  blue.Draw(Opaque());  // waits with the red square, before the green one
  farther.Draw(flat);   // behind everything: only where nothing else is
  const Square glass(235, 45, 245, 55, 0.1f, 0x80FFFFFFu, 0);
  glass.Draw(Blended());
  sr::Flush();
  ExpectNear(Rgb(210, 20), 0x800040, 2);
  ExpectNear(Rgb(255, 50), 0x008000, 2);
  ExpectNear(Rgb(270, 80), 0x400080, 2);
  ExpectNear(Rgb(315, 125), 0xFFFFFF, 2);
  // Half white over the green square: 0.5 x 255 + 0.5 x (0, 128, 0).
  ExpectNear(Rgb(240, 50), 0x80C080, 4);
}

// A blended call at full vertex alpha: a texture with alpha still blends by
// its texels; one without alpha covers what lies behind, as the blend of an
// alpha of 1 does.
TEST_F(ScreenRaster, FullAlphaBlendsOnlyThroughTheTexelsAlpha) {
  sr::Texture halfAlpha, opaque;
  sr::Upload(&halfAlpha, {{0x80FFFFFFu}}, 1, 1, true);
  sr::Upload(&opaque, {{0xFFFFFFFFu}}, 1, 1, false);
  const Square red(400, 10, 480, 90, 0.5f, 0xFFFF0000u, 0);
  red.Draw(Opaque());
  sr::State modulate = Blended();
  modulate.combine = sr::CombineModulate;
  const Square left(400, 10, 440, 90, 0.2f, 0xFFFFFFFFu, 0), right(440, 10, 480, 90, 0.2f, 0xFFFFFFFFu, 0);
  sr::DrawTriangles(modulate, &halfAlpha, left.v, 4, left.i, 6);
  sr::DrawTriangles(modulate, &opaque, right.v, 4, right.i, 6);
  sr::Flush();
  ExpectNear(Rgb(420, 50), 0xFF8080, 4);  // half white over red
  ExpectNear(Rgb(460, 50), 0xFFFFFF, 2);
  sr::Release(&halfAlpha);
  sr::Release(&opaque);
}

// More vertices than the stream buffer holds at first: it is given more
// storage, and every triangle is drawn from it by index.
TEST_F(ScreenRaster, VerticesAreStreamedThroughABufferThatGrows) {
  if (!gl.BindBuffer) GTEST_SKIP() << "the driver has no buffer objects";
  const Square s(200, 200, 260, 260, 0.5f, 0xFF00FF00u, 0);
  // The square 16,000 times over, each with vertices of its own: 64,000
  // vertices of 32 bytes, past the first megabyte.
  std::vector<sr::Vertex> vertices;
  std::vector<uint16_t> indices;
  for (int r = 0; r < 16000; ++r) {
    for (int n : s.i) indices.push_back(uint16_t(vertices.size() + size_t(n)));
    vertices.insert(vertices.end(), s.v, s.v + 4);
  }
  const auto seen = CallsDuring([&] {
    sr::DrawTriangles(Opaque(), nullptr, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
    sr::Flush();
  });
  EXPECT_EQ(seen.count("glBufferData") ? seen.at("glBufferData") : 0, 1);
  // One copy of the vertices and one of the indices after them.
  EXPECT_EQ(seen.count("glBufferSubData") ? seen.at("glBufferSubData") : 0, 2);
  EXPECT_EQ(seen.count("glDrawElements") ? seen.at("glDrawElements") : 0, 1);
  ExpectNear(Rgb(230, 230), 0x00FF00, 0);
  ExpectNear(Rgb(190, 230), 0x000000, 0);
}

// A 16-bit read gives the pixels the driver's own 5:6:5 read gives, for
// every level of every channel.
TEST_F(ScreenRaster, SixteenBitReadsPackAsTheDriverDoes) {
  // A row of 256 pixels, pixel k of red, green and blue level k (in turns).
  std::vector<sr::Vertex> v;
  std::vector<uint16_t> i;
  for (int k = 0; k < 256; ++k) {
    const uint32_t level = uint32_t(k);
    const uint32_t colour = 0xFF000000u | level << 16 | ((level * 7) & 255) << 8 | ((level * 13) & 255);
    const float x0 = float(k) * 2.0f, x1 = x0 + 2.0f;
    const uint16_t base = uint16_t(v.size());
    for (float x : {x0, x1})
      for (float y : {0.0f, 4.0f}) v.push_back(sr::Vertex{x - 0.5f, y - 0.5f, 0.5f, 1.0f, colour, 0, 0, 0});
    for (int n : {0, 1, 2, 1, 3, 2}) i.push_back(uint16_t(base + n));
  }
  sr::State flat;
  flat.specular = false;
  flat.gouraud = false;
  sr::DrawTriangles(flat, nullptr, v.data(), int(v.size()), i.data(), int(i.size()));
  std::vector<uint16_t> ours(512 * 4), driver(512 * 4);
  sr::ReadPixels(0, 0, 512, 4, 16, reinterpret_cast<uint8_t*>(ours.data()), 1024);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 480 - 4, 512, 4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, driver.data());
  // The driver's rows come bottom first.
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 512; ++x)
      ASSERT_EQ(ours[size_t(r) * 512 + size_t(x)], driver[size_t(3 - r) * 512 + size_t(x)]) << "row " << r << " x " << x;
}

// Each probe reads the back buffer once and writes nothing back.
TEST_F(D3DTest, ProbesReadTheBackBufferWithoutWritingItBack) {
  const auto seen = CallsDuring([] { GXProbeCapsDX(); });
  EXPECT_GT(seen.count("glReadPixels") ? seen.at("glReadPixels") : 0, 0);
  EXPECT_EQ(seen.count("glDrawPixels"), 0u);
}

}  // namespace
