// Model meshes drawn on the Direct3D back end: the triangles the drawers
// leave out for holding none of the device's sample points would have lit
// no pixel.
#include <cmath>
#include <cstring>
#include <vector>

#include "arkpress/K7.h"
#include "gx/GXState.h"
#include "tests/gx_d3d/d3d_fixture.h"
#include "tests/support/gx_sheet.h"

using namespace dxtest;

namespace {

using gxtest::Sheet;

const int W = 640, H = 480;

struct Case {
  const char* name;
  int fogMode;  // 0 none, 2 exponential
  bool twoSided;
  int blendMode;
  int clip;
  float distance;  // of the sheet from the eye
  bool mostlyDropped;
};

void (*RealDrawTriangles)(const GXVertex*, int, const int16_t*, int) = nullptr;
int64_t TrianglesHandedOver = 0;
void CountingDrawTriangles(const GXVertex* v, int vertexCount, const int16_t* i, int indexCount) {
  TrianglesHandedOver += indexCount / 3;
  RealDrawTriangles(v, vertexCount, i, indexCount);
}

class D3DMesh : public D3DTest {
 protected:
  // The back buffer after one draw of the sheet, lit by an ambient light
  // and a sun, textured and fogged as the case says.
  std::vector<uint16_t> Frame(const Case& k, const Sheet& sheet) {
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF000000u, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, float(W) / float(H), 1.0f, 60.0f);
    GXSelectMatrixStack(GXStackModel);
    GXTranslate(0.0, 0.0, k.distance);
    GXRotateX(-0.9f);
    GXRotateY(0.4f);
    gxtest::SetAmbientAndSun();
    GXMaterial shiny{{1, 1, 1, 1}, {1, 1, 1, 0.7f}, {1, 1, 1, 1}, {0.05f, 0, 0, 1}, 12.0f};
    GXPushMaterial(&shiny);
    if (k.fogMode) context_.setFog(k.fogMode, 0.5f, 0.55f, 0.6f, 2.0f, 7.0f, 0.05f);
    GXPushState();
    GXSetState(GXStateBlendMode, k.blendMode);
    GXSetState(GXStateTwoSided, k.twoSided ? 1 : 0);
    GXPushTextureByName("tex1", GXFormatRGB565, 0x103);
    GXPushClipControl();
    GXDrawMesh(sheet.vertices.data(), int(sheet.vertices.size()), sheet.indices.data(), int(sheet.indices.size()),
               nullptr, k.clip);
    GXPopClipControl();
    GXPopTexture();
    GXPopState();
    GXPopMaterial();
    context_.setFog(0, 0, 0, 0, 0, 0, 0);
    GXEndScene();
    std::vector<uint16_t> frame(size_t(W) * H, 0xABCD);
    EXPECT_TRUE(Device()->ReadBackBuffer(0, 0, W, H, reinterpret_cast<uint8_t*>(frame.data()), W * 2));
    return frame;
  }

  // The frames and triangle counts of one case with the drop off and on,
  // the drop testing against `offset`.
  void WithAndWithout(const Case& k, const Sheet& sheet, const float offset[2], std::vector<uint16_t> frames[2],
                      int64_t handed[2]) {
    const float kept[2] = {context_.sampleOffset[0], context_.sampleOffset[1]};
    context_.sampleOffset[0] = offset[0];
    context_.sampleOffset[1] = offset[1];
    RealDrawTriangles = context_.drawTriangles;
    context_.drawTriangles = CountingDrawTriangles;
    for (int drop = 0; drop < 2; ++drop) {
      context_.samplesKnown = drop;
      TrianglesHandedOver = 0;
      frames[drop] = Frame(k, sheet);
      handed[drop] = TrianglesHandedOver;
    }
    context_.drawTriangles = RealDrawTriangles;
    context_.samplesKnown = 1;
    context_.sampleOffset[0] = kept[0];
    context_.sampleOffset[1] = kept[1];
  }
};

int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

int Lit(const std::vector<uint16_t>& a) {
  int n = 0;
  for (uint16_t p : a) n += p != 0;
  return n;
}

const Case kCases[] = {
    {"far, lit", 0, false, 0, 1, 50.0f, true},
    {"far, fogged, two-sided", 2, true, 0, 1, 46.0f, true},
    {"far, translucent, unclipped", 0, false, 2, 0, 48.0f, true},
    {"near, past the screen edges", 2, false, 0, 1, 3.2f, false},
};

}  // namespace

// A fine sheet far away (most of its triangles smaller than a pixel) and
// near (few so) gives the same frame with the drop as without, while far
// fewer triangles reach the device.
TEST_F(D3DMesh, TrianglesHoldingNoSamplePointWouldHaveLitNoPixel) {
  // The device samples at whole x and at whole y a sixty-fourth down.
  EXPECT_EQ(context_.samplesKnown, 1);
  EXPECT_EQ(context_.sampleOffset[0], 0.0f);
  EXPECT_EQ(context_.sampleOffset[1], 1.0f / 64.0f);
  const float offset[2] = {context_.sampleOffset[0], context_.sampleOffset[1]};
  const Sheet sheet(64);  // 8,192 triangles, about half a pixel a quad far away
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    std::vector<uint16_t> frames[2];
    int64_t handed[2] = {0, 0};
    WithAndWithout(k, sheet, offset, frames, handed);
    EXPECT_EQ(Differing(frames[0], frames[1]), 0);
    EXPECT_GT(Lit(frames[1]), k.mostlyDropped ? 100 : W * H / 10);
    EXPECT_GT(handed[0], 0);
    if (k.mostlyDropped) {
      EXPECT_LT(handed[1] * 3, handed[0] * 2) << handed[1] << " of " << handed[0];
    } else {
      EXPECT_GT(handed[1] * 10, handed[0] * 9) << handed[1] << " of " << handed[0];
    }
  }
}

// The frames above tell the sample point apart: dropping against pixel
// centres, the other back ends' sample point, loses pixels of the far sheet.
TEST_F(D3DMesh, DroppingAgainstAnotherSamplePointLosesPixels) {
  const Sheet sheet(64);
  const float centres[2] = {0.5f, 0.5f};
  std::vector<uint16_t> frames[2];
  int64_t handed[2] = {0, 0};
  WithAndWithout(kCases[0], sheet, centres, frames, handed);
  EXPECT_GT(Differing(frames[0], frames[1]), 0);
}
