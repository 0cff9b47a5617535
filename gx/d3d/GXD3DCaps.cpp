// Direct3D back end: capability self-tests. Small scenes drawn through the
// GX pipeline with the test texture "tex1", read back from the back buffer
// at fixed screen points, set the context's capability flags; their pattern
// picks the applyState routine, and a second pass with that routine gives
// the final flags. A last test finds the texel offset under which glyphs of
// "k7font256" land on the pixels they should.
//
// "tex1" (64 x 64, painted by tools/texgen/tex1gen.cpp) is laid out in texture
// coordinates as: top half, u < 0.5 the key colour (and alpha 0), u >= 0.5
// white; bottom half, u < 0.25 blue, 0.25 <= u < 0.45 the key colour,
// u >= 0.45 black; all opaque outside the keyed parts.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gx/GXMath.h"
#include "gx/GXState.h"
#include "gx/d3d/GXD3D.h"

namespace {

// The four tests leave gaps between their ranges so that rounding in a shallow back buffer does
// not decide a result: a channel of exactly 0x40 is neither dark nor half, and one of 0xC0 neither
// half nor bright.
bool Dark(uint32_t p) { return ((p >> 16) & 255) < 0x40 && ((p >> 8) & 255) < 0x40 && (p & 255) < 0x40; }
bool Black(uint32_t p) { return ((p >> 16) & 255) < 0x20 && ((p >> 8) & 255) < 0x20 && (p & 255) < 0x20; }
bool Bright(uint32_t p) { return ((p >> 16) & 255) > 0xC0 && ((p >> 8) & 255) > 0xC0 && (p & 255) > 0xC0; }
// Holds when each channel lies from 0x41 to 0xBF. White drawn at alpha 0x80 over black gives about
// 0x80, the middle of that range.
bool Half(uint32_t p) {
  for (int shift : {16, 8, 0}) {
    const uint32_t v = (p >> shift) & 255;
    if (v <= 0x40 || v >= 0xC0) return false;
  }
  return true;
}

struct Point {
  int x, y;
};

int W() { return GXCurrent->screenWidth; }
int H() { return GXCurrent->screenHeight; }
// The points keep 20 pixels off the screen edge. With the default quad on a 640 x 480 screen this
// one samples u = 0.1 + 0.8 * 20 / 640 = 0.125 and v = 0.1 + 0.3 / 2 = 0.25, which is inside the
// key colour of "tex1".
Point L() { return {20, H() / 2}; }
Point TL() { return {20, 20}; }
Point TR() { return {W() - 20, 20}; }
Point MR() { return {W() - 20, H() / 2}; }
Point BL() { return {20, H() - 20}; }
Point BR() { return {W() - 20, H() - 20}; }
// Just off the centre on purpose: on a 640 x 480 screen a quad with v from 0.1 to 0.9 samples u =
// 0.5025, v = 0.517 here, black texels right below the edge of the texture's top half.
Point C() { return {W() / 2 + 2, H() / 2 + 10}; }
Point MR2() { return {W() - 20, H() / 2 + 10}; }

// The back buffer as it stands, read where a probe looks: a rectangle
// given at the start (a glyph's cell) is read at once, any other pixel when
// it is asked for. A lock would read the whole picture back for the few
// pixels each probe looks at, and the probes run at every start of the
// device. A pixel whose read failed, or outside the buffer, counts as
// black: a test never passes on a buffer it could not see.
class FrameRead {
 public:
  FrameRead() : FrameRead(0, 0, 0, 0) {}
  FrameRead(int x, int y, int width, int height) {
    GXStateDX* s = GXGetStateDX();
    device_ = s ? s->lpD3DDevice : nullptr;
    if (!device_) {
      GXReport("Unable to read lpBackBuffer in GXReadFB: the device is not open.");
      return;
    }
    // The device draws at once; there is no batch to wait for.
    device_->SetRenderState(d3d::RsFlushBatch, 0);
    // The colour channels of the back buffer; its pixels as the device
    // reads them, two bytes at 16 bits and four at any other depth.
    const GXPixelFormat& b = s->backBufferFormat;
    GXDescribeFormat(&format_, b.redMask, b.greenMask, b.blueMask, 0, b.bitsPerPixel);
    bpp_ = b.bitsPerPixel == 16 ? 2 : 4;
    if (width > 0 && height > 0) {
      x_ = x, y_ = y, width_ = width, height_ = height;
      pixels_.assign(size_t(width) * size_t(height) * size_t(bpp_), 0);
      // When the block read fails the rectangle is emptied, so later lookups fall through to
      // single-pixel reads instead of returning the zeroed buffer.
      if (!device_->ReadBackBuffer(x, y, width, height, pixels_.data(), width * bpp_)) width_ = height_ = 0;
    }
  }
  // Tells only whether a device was there to read from. A read that failed afterwards shows as
  // black pixels, not here.
  bool ok() const { return device_ != nullptr; }
  // The colour of a pixel (0x00RRGGBB).
  uint32_t operator()(int x, int y) const {
    if (!device_) return 0;
    // Large enough for either pixel size; at 16 bits only the first two bytes are filled and used.
    uint8_t one[4] = {};
    const uint8_t* p = one;
    if (x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_)
      p = pixels_.data() + (std::ptrdiff_t(y - y_) * width_ + (x - x_)) * bpp_;
    else if (!device_->ReadBackBuffer(x, y, 1, 1, one, bpp_))
      return 0;
    // The bytes are joined low byte first. The top byte is widened to unsigned before its shift,
    // because shifting it by 24 as an int could run into the sign bit.
    const uint32_t raw = bpp_ == 2 ? uint32_t(p[0] | p[1] << 8)
                                   : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    return GXPixelToColor(&format_, raw);
  }
  uint32_t operator()(Point p) const { return (*this)(p.x, p.y); }

 private:
  d3d::Device* device_ = nullptr;
  std::vector<uint8_t> pixels_;
  GXPixelFormat format_{};
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, bpp_ = 2;
};

bool HasFormat(int id) {
  GXC* c = GXCurrent;
  for (int i = 0; i < c->deviceFormatCount; ++i)
    if (c->deviceFormats[i].id == id) return true;
  return false;
}

// The order of the list is the order of preference. 0 stands for "none of them", and the callers
// skip their test on it.
int FirstFormat(std::initializer_list<int> ids) {
  for (int id : ids)
    if (HasFormat(id)) return id;
  return 0;
}

d3d::PrimCaps TriangleCaps() {
  // Both descriptions start zeroed, so whatever GetCaps does not fill in reads as a missing
  // capability. Only the hardware description's triangle part is used.
  d3d::DeviceDesc hal{}, hel{};
  GXGetStateDX()->lpD3DDevice->GetCaps(&hal, &hel);
  return hal.triangles;
}

// Leaves the scene open: the caller must end it, through Finish when it has pushed a texture or
// with GXEndScene when it has not. Textures are freed first because they are looked up by name,
// and the next test needs "tex1" loaded in its own format, without texels an earlier test painted.
void SetUpScene() {
  GXFreeAllTextures();
  GXBeginScene(0, 0, W(), H());
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(float(M_PI / 2.0), float(W()) / float(H()), 1.0f, 200.0f);
  GXClear(0, 3);
  GXSelectMatrixStack(GXStackView);
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXSelectMatrixStack(GXStackModel);
  GXResetTestStatesDX();
}

// A quad over the whole screen. The default coordinates stay in the top half of "tex1", so the
// left of the screen shows the key colour and the right shows white; a v1 of 0.9 brings in the
// bottom half as well.
struct Quad {
  uint32_t colour[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t specular[4] = {0, 0, 0, 0};
  float u0 = 0.1f, v0 = 0.1f, u1 = 0.9f, v1 = 0.4f;
  bool far = false;
  bool swapU = false;
};

// Corners run clockwise from the top left, so colour and specular entries 0 and 1 belong to the
// top edge, 2 and 3 to the bottom. Near quads get depth 0 and far ones depth 1, each with the
// reciprocal of the matching plane distance. As all four corners share one depth, texture
// coordinates run evenly across the screen.
void GXBuildTestQuadDX(GXVertex out[4], const Quad& q) {
  GXC* c = GXCurrent;
  const float x[4] = {0, float(W()), float(W()), 0}, y[4] = {0, 0, float(H()), float(H())};
  float u[4] = {q.u0, q.u1, q.u1, q.u0};
  const float v[4] = {q.v0, q.v0, q.v1, q.v1};
  // Mirrors the texture left to right: u becomes 0.9, 0.1, 0.1, 0.9 with the default values.
  if (q.swapU) std::swap(u[0], u[1]), std::swap(u[2], u[3]);
  for (int i = 0; i < 4; ++i) {
    out[i] = GXVertex{x[i], y[i], q.far ? 1.0f : 0.0f, 1.0f / (q.far ? c->farZ : c->nearZ),
                      q.colour[i], q.specular[i], u[i], v[i]};
  }
}

void DrawQuad(const Quad& q) {
  static const int16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  GXVertex v[4];
  GXBuildTestQuadDX(v, q);
  GXDrawVertexBuffer(GXBatchPackedWords, v, 4, kIndices, 6, 1);
}

// Undoes the one texture push and the scene begin of a test. The back buffer is read after this.
void Finish() {
  GXPopTexture();
  GXEndScene();
}

// Test scene, "tex1" in the format, blend mode, one quad; the caller reads.
void Run(int format, int flags, int blend, const Quad& q, bool clearAgain = false) {
  SetUpScene();
  if (clearAgain) GXClear(0, 3);
  GXPushTextureByName("tex1", format, flags);
  GXSetState(GXStateBlendMode, blend);
  DrawQuad(q);
  Finish();
}

void Fog() {
  GXC* c = GXCurrent;
  // Green through the gamma tables.
  const float red = c->gammaRed[0] / 255.0f, green = c->gammaGreen[255] / 255.0f, blue = c->gammaBlue[0] / 255.0f;
  c->setFog(3, red, green, blue, 0, 0, 0.1f);
}

// Both limits are exclusive. With 0x10 and 0xF8 green must be at least 0xF9, so only a pixel
// almost wholly fogged passes.
bool FogGreen(uint32_t p, int low, int high) {
  return int((p >> 16) & 255) < low && int((p >> 8) & 255) > high && int(p & 255) < low;
}

// The far quad shows the whole texture height, and both points used with this test fall on black
// texels, so green read there can only come from the fog.
void FogTest(int flag, int formatClass, int blend, Point at, int low, int high) {
  GXC* c = GXCurrent;
  c->caps[flag] = 0;
  SetUpScene();
  GXClear(0, 3);
  GXPushTextureByName("tex1", formatClass, 3);
  GXSetState(GXStateBlendMode, blend);
  GXSetState(GXStateMagFilter, 2);
  GXSetState(GXStateMinFilter, 2);
  Fog();
  Quad q;
  q.far = true;
  q.v1 = 0.9f;
  DrawQuad(q);
  Finish();
  const FrameRead frame;
  c->caps[flag] = FogGreen(frame(at), low, high);
  // Fog goes off again so that it does not tint what is drawn next.
  c->setFog(0, 0, 0, 0, 0, 0, 0);
}

// The order matters. The filter probe reads blendPath; the blend-alpha and key-alpha tests read
// capAlphaKey, the former also capBlendRGB2; the filter-key test reads capDeviceA,
// capKeyPalettized and capKeyRGB. Moving one ahead of its inputs makes it judge by the values of
// an earlier pass or of start-up.
void RunPass() {
  GXC* c = GXCurrent;
  // Neutral gamma, so that the colours read back can be compared with fixed limits.
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  SetUpScene();
  GXEndScene();
  c->blendPath = GXGetStateDX()->device.hardware;
  GXProbeFilterCapsDX();
  GXTestAlphaKeyDX();
  GXTestAlphaBlendDX();
  GXTestBlendRGBDX();
  GXTestBlendRGB2DX();
  GXTestBlendAlphaDX();
  GXTestKeyAlphaDX();
  GXTestKeyPalettizedDX();
  GXTestKeyRGBDX();
  GXTestKeyAlpha2DX();
  GXTestFilterKeyDX();
  GXTestFogKeyDX();
  GXTestFogKey2DX();
  GXTestFogBlendDX();
  GXTestOpaqueDX();
  GXTestDoubleKeyDX();
  GXTestTextAlignmentDX();
}

GXFont testFont;

}  // namespace

// Reads one row as a single block. Returns 0 and leaves `out` untouched when the device is not
// open; otherwise returns 1, with 0 stored for pixels that could not be read.
int GXReadFB(uint32_t* out, int x, int y, int count) {
  const FrameRead frame(x, y, count, 1);
  if (!frame.ok()) return 0;
  for (int i = 0; i < count; ++i) out[i] = frame(x + i, y);
  return 1;
}

void GXResetTestStatesDX() {
  GXC* c = GXCurrent;
  static const int kStates[][2] = {{0, 1}, {1, 1},  {2, 1},   {3, -1},  {4, 1},  {5, 4}, {6, 0}, {8, 2},
                                   {9, 2}, {7, 1},  {15, 1},  {14, 10}, {13, 10}, {16, 0}, {17, 0}};
  for (const auto& s : kStates) GXSetState(s[0], s[1]);
  GXSetClipControl(1, 1);
  GXSetClipControl(0, 255);
  c->setFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0, 0, 0);
  // Forces the states out through the routine installed at the moment, so in the second pass the
  // tests run with the one GXChoosePathDX picked. Clearing the dirty mark afterwards records that
  // nothing is pending.
  c->applyState(1);
  c->stateDirty = 0;
}

// Draws nothing and decides from the device's capability bits alone. It needs blendPath set
// beforehand.
void GXProbeFilterCapsDX() {
  GXC* c = GXCurrent;
  const uint32_t f = TriangleCaps().textureFilter;
  if (!c->blendPath || !(f & d3d::Bit(sr::FilterLinear))) {
    c->caps[capDeviceA] = 0;
    return;
  }
  c->caps[capDeviceA] = 1;
  // The first supported mip filter in this order wins. It is provisional: the last step replaces
  // it where FilterLinearMipLinear exists.
  if (f & d3d::Bit(sr::FilterLinearMipNearest)) c->preferredMinFilter = sr::FilterLinearMipNearest;
  else if (f & d3d::Bit(sr::FilterMipLinear)) c->preferredMinFilter = sr::FilterMipLinear;
  else if (f & d3d::Bit(sr::FilterMipNearest)) c->preferredMinFilter = sr::FilterMipNearest;
  if (f & (d3d::Bit(sr::FilterLinearMipNearest) | d3d::Bit(sr::FilterMipLinear) | d3d::Bit(sr::FilterMipNearest))) {
    c->caps[capDeviceB] = 1;
    c->preferredMagFilter = sr::FilterLinear;
  } else {
    c->caps[capDeviceB] = 0;
    // Without one of the three mip filters, both directions fall back to plain linear filtering.
    c->preferredMinFilter = c->preferredMagFilter = sr::FilterLinear;
  }
  // Independent of the choice above. A device offering FilterMipNearest and FilterLinearMipLinear
  // first gets the former, with capDeviceB set, and then ends with the latter and capDeviceC set
  // as well.
  if (f & d3d::Bit(sr::FilterLinearMipLinear)) {
    c->caps[capDeviceC] = 1;
    c->preferredMagFilter = sr::FilterLinear;
    c->preferredMinFilter = sr::FilterLinearMipLinear;
  } else {
    c->caps[capDeviceC] = 0;
  }
}

static bool AlphaBlendCaps() {
  const d3d::PrimCaps t = TriangleCaps();
  return (t.sourceBlend & d3d::Bit(sr::BlendSrcAlpha)) && (t.destBlend & d3d::Bit(sr::BlendInvSrcAlpha));
}

// Draws the default quad over black. The keyed texels at the left must leave the cleared pixel
// exactly 0 while the white at the top right shows; a faint trace of the key colour already fails.
static void KeyTest(int flag, std::initializer_list<int> formats) {
  GXC* c = GXCurrent;
  const int format = FirstFormat(formats);
  if (!AlphaBlendCaps() || !format) {
    c->caps[flag] = 0;
    return;
  }
  Run(format, 3, 1, Quad{});
  const FrameRead frame;
  c->caps[flag] = frame(L()) == 0 && frame(TR()) != 0;
}

void GXTestAlphaKeyDX() { KeyTest(capAlphaKey, {37, 68, 67, 71}); }
void GXTestAlphaBlendDX() { KeyTest(capAlphaBlend, {68, 67, 71}); }

// Checks that one vertex alpha for the whole quad blends a texture: white at alpha 0x80 over black
// must read as mid grey at both the top and the bottom right.
void GXTestBlendRGBDX() {
  GXC* c = GXCurrent;
  const int format = FirstFormat({5, 6, 18, 37, 7, 71});
  if (!(TriangleCaps().shade & d3d::ShadeCapsAlphaFlatBlend) || !format) {
    c->caps[capBlendRGB] = 0;
    return;
  }
  Quad q;
  for (uint32_t& colour : q.colour) colour = 0x80FFFFFFu;
  Run(format, 3, 2, q);
  const FrameRead frame;
  c->caps[capBlendRGB] = Half(frame(TR())) && Half(frame(BR()));
}

static Quad TopClearBottomOpaque() {
  Quad q;
  q.colour[0] = q.colour[1] = 0x00FFFFFFu;
  q.colour[2] = q.colour[3] = 0xFFFFFFFFu;
  return q;
}

void GXTestBlendRGB2DX() {
  GXC* c = GXCurrent;
  const int format = FirstFormat({5, 6, 18, 37, 7, 71});
  if (!(TriangleCaps().shade & d3d::ShadeCapsAlphaGouraudBlend) || !format) {
    c->caps[capBlendRGB2] = 0;
    return;
  }
  Run(format, 3, 2, TopClearBottomOpaque());
  const FrameRead frame;
  c->caps[capBlendRGB2] = Dark(frame(TR())) && Half(frame(MR())) && Bright(frame(BR()));
}

// Adds texture alpha to the vertex alpha ramp. The bottom left point decides it: the vertex alpha
// there is nearly full, so it stays dark only if the texel's alpha of 0 counts too.
void GXTestBlendAlphaDX() {
  GXC* c = GXCurrent;
  const int format = FirstFormat({37, 68, 67, 71});
  if (!c->caps[capAlphaKey] || !c->caps[capBlendRGB2] || !format) {
    c->caps[capBlendAlpha] = 0;
    return;
  }
  Run(format, 3, 2, TopClearBottomOpaque());
  const FrameRead frame;
  c->caps[capBlendAlpha] = Dark(frame(TL())) && Dark(frame(TR())) && Dark(frame(BL())) && Bright(frame(BR()));
}

// Checks that keyed texels leave no depth behind. The near quad is drawn first, then a mirrored
// far one with its white at the left. White shows at the left only if the near quad's transparent
// half did not block it, while the near quad's own white must remain at the right.
void GXTestKeyAlphaDX() {
  GXC* c = GXCurrent;
  const int format = FirstFormat({37, 68, 67, 71});
  const uint32_t cmp = TriangleCaps().alphaCompare;
  if (!c->caps[capAlphaKey] || !(cmp & (d3d::Bit(sr::CmpGreaterEqual) | d3d::Bit(sr::CmpGreater))) || !format) {
    c->caps[capKeyAlpha] = 0;
    return;
  }
  SetUpScene();
  GXPushTextureByName("tex1", format, 3);
  GXSetState(GXStateBlendMode, 1);
  DrawQuad(Quad{});
  Quad behind;
  behind.far = true;
  behind.swapU = true;
  DrawQuad(behind);
  Finish();
  const FrameRead frame;
  c->caps[capKeyAlpha] = Bright(frame(L())) && Bright(frame(MR()));
}

// Tests keying by colour on a texture loaded with flags 0x103: the key half must leave the black
// background and the white half must show.
static void KeyedTest(int flag, int format, uint32_t colour) {
  GXC* c = GXCurrent;
  if (!format) {
    c->caps[flag] = 0;
    return;
  }
  Quad q;
  for (uint32_t& v : q.colour) v = colour;
  Run(format, 0x103, 1, q);
  const FrameRead frame;
  c->caps[flag] = Black(frame(L())) && Bright(frame(MR()));
}

// Drawn with vertex alpha 0, so the white half passes only if that alpha does not fade it.
void GXTestKeyPalettizedDX() { KeyedTest(capKeyPalettized, HasFormat(18) ? 18 : 0, 0x00FFFFFFu); }
void GXTestKeyRGBDX() { KeyedTest(capKeyRGB, FirstFormat({6, 5, 7, 8}), 0xFFFFFFFFu); }

// Each corner of the screen looks at a different part of the texture: the repainted quarter,
// white, blue and black. Keying must remove the first and leave the others as they are.
void GXTestKeyAlpha2DX() {
  GXC* c = GXCurrent;
  const int format = FirstFormat({37, 68, 67, 71});
  if (!format) {
    c->caps[capKeyAlpha2] = 0;
    return;
  }
  SetUpScene();
  GXTexture* t = GXPushTextureByName("tex1", format, 0x103);
  if (t) {
    // Converted to the texture's own pixel format, since texels are written raw. Were this colour
    // drawn, the top left would read magenta, so black there means it was keyed out.
    const uint32_t magenta = GXColorToPixel(&t->format, 0xFFFF00FFu);
    for (int y = 0; y < t->height / 2; ++y)
      for (int x = 0; x < t->width / 2; ++x) GXSetTexel(t, x, y, magenta);
  }
  GXSetState(GXStateBlendMode, 1);
  Quad q;
  q.v1 = 0.9f;
  DrawQuad(q);
  Finish();
  const FrameRead frame;
  const uint32_t bl = frame(BL());
  c->caps[capKeyAlpha2] = Black(frame(TL())) && ((bl >> 16) & 255) < 0x20 && ((bl >> 8) & 255) < 0x20 &&
                          (bl & 255) > 0xC0 && Bright(frame(TR())) && Black(frame(BR()));
}

void GXTestFilterKeyDX() {
  GXC* c = GXCurrent;
  c->caps[capFilterKey] = 0;
  int format = 0;
  if (c->caps[capKeyPalettized] && HasFormat(18)) format = 18;
  else if (c->caps[capKeyRGB]) format = FirstFormat({5, 6, 7, 8});
  // Needs linear filtering and a keyed format that passed its own test earlier in the pass.
  if (!c->caps[capDeviceA] || !format) return;
  SetUpScene();
  GXClear(0, 3);
  GXPushTextureByName("tex1", format, 0x103);
  GXSetState(GXStateBlendMode, 1);
  GXSetState(GXStateMagFilter, 2);
  GXSetState(GXStateMinFilter, 2);
  Quad q;
  q.v1 = 0.9f;
  DrawQuad(q);
  Finish();
  const FrameRead frame;
  c->caps[capFilterKey] = Black(frame(C()));
}

void GXTestFogKeyDX() { FogTest(capFogKey, 6, 1, C(), 0x20, 0xC0); }
void GXTestFogKey2DX() { FogTest(capFogKey2, 37, 1, MR2(), 0x20, 0xC0); }
void GXTestFogBlendDX() { FogTest(capFogBlend, 37, 2, MR2(), 0x10, 0xF8); }

void GXTestOpaqueDX() {
  GXC* c = GXCurrent;
  c->caps[capOpaque] = 0;
  Quad q;
  q.colour[0] = q.colour[1] = 0xFF000000u;
  q.v1 = 0.49f;
  Run(6, 3, 0, q, true);
  const FrameRead frame;
  c->caps[capOpaque] = Black(frame(TR())) && Bright(frame(BR()));
}

void GXTestDoubleKeyDX() {
  GXC* c = GXCurrent;
  c->caps[capDoubleKey] = 0;
  SetUpScene();
  GXClear(0, 3);
  GXPushTextureByName("tex1", 37, 3);
  GXSetState(GXStateBlendMode, 1);
  // The near quad's right edge lies at u = 0.4, so both points read later fall on its key texels.
  // Its green specular towards the bottom would show there if those texels were drawn.
  Quad a;
  a.specular[2] = a.specular[3] = 0x0000FF00u;
  a.u1 = 0.4f;
  a.v1 = 0.9f;
  DrawQuad(a);
  // The far quad samples only the bottom half of the texture, black at the right. Its bottom right
  // can turn bright only through the added white specular, and only if the near quad left neither
  // colour nor depth there.
  Quad b;
  b.far = true;
  b.specular[2] = b.specular[3] = 0x00FFFFFFu;
  b.v0 = 0.51f;
  b.v1 = 0.9f;
  DrawQuad(b);
  Finish();
  const FrameRead frame;
  c->caps[capDoubleKey] = Black(frame(TR())) && Bright(frame(BR()));
}

// Tries the offsets in order and keeps the first under which the glyphs match their texels.
// Success is simply an early return, which leaves texelOffset and texelBias at that candidate; if
// none fits, the last one stays in place.
void GXTestTextAlignmentDX() {
  GXC* c = GXCurrent;
  static const float kCandidates[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}};
  static const char kText[] = "eaP$9";
  for (const auto& candidate : kCandidates) {
    SetUpScene();
    GXClear(0, 3);
    c->texelOffset = candidate[0];
    c->texelBias = candidate[1];
    std::memset(&testFont, 0, sizeof testFont);
    // GXLoadFont's result of -1 is the one taken as success. On another result this candidate is
    // given up and the next is tried.
    bool failed = GXLoadFont(&testFont, "k7font256", 0, 0, 37, 0x103) != -1;
    if (!failed) {
      GXBeginTextEx(&testFont, 2, 1);
      for (int k = 0; k < 5 && !failed; ++k) {
        const char text[2] = {kText[k], 0};
        // A quarter pixel right of the pixel grid, as text that flows from
        // glyph widths lands: an offset that only holds on whole pixels
        // samples the cell frame beside the glyph there.
        const int x = 21 * k + 10;
        GXDrawText(0xFFFFFFFFu, text, float(x) + 0.25f, 74.0f);
        GXTexture* t = GXFindTexture("k7font256");
        // A glyph without a texture or with a width outside 1 to 64 is skipped and does not count
        // against the candidate.
        if (!t) continue;
        const GXGlyph& g = testFont.glyphs[uint8_t(kText[k])];
        const int cellHeight = int(testFont.cellHeight), width = int(g.width);
        if (width <= 0 || width > 64) continue;
        // Read while the scene is still open and before the next glyph is drawn. Glyphs start only
        // 21 pixels apart, so a wide cell could otherwise contain part of its neighbour.
        const FrameRead frame(x, 74 - cellHeight, width, cellHeight);  // the glyph's cell
        for (int r = 0; r < cellHeight && !failed; ++r) {
          for (int col = 1; col < width && !failed; ++col) {  // the first column lies left of the quad
            const uint32_t texel = GXGetTexelAt(t, int(g.x) + col, int(g.y) + r);
            const float tr = float((texel >> 16) & 255) / 255.0f, tg = float((texel >> 8) & 255) / 255.0f,
                        tb = float(texel & 255) / 255.0f;
            // Magenta texels count as black, because keying leaves the cleared background in their
            // place. Other texels become a grey from 0 to 0.99.
            const float texelGrey = (tr > 0.75f && tg < 0.25f && tb > 0.75f) ? 0.0f : (tr + tg + tb) * 0.33f;
            const uint32_t p = frame(x + col, 74 - cellHeight + r);
            const float pixelGrey = float(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 255.0f * 0.33f;
            // Allows for filtering and colour rounding: for a white texel (0.99) a pixel of 200 in
            // each channel gives 0.78 and passes, while 128 gives 0.50 and fails.
            failed = std::fabs(texelGrey - pixelGrey) > 0.25f;
          }
        }
      }
      GXEndText();
    }
    // Wipes the test glyphs from the back buffer before the scene ends.
    GXClear(0, 3);
    GXEndScene();
    if (!failed) return;
  }
  GXReport("No texel offset draws the glyphs of k7font256 on their pixels; text may show its cell frames.");
}

// Packs the flags with the first entry in bit 12 and blendPath, marked by -1, in bit 0. The case
// values of GXChoosePathDX depend on this order, so reordering or inserting an entry means
// recomputing them.
int GXCapsPatternDX() {
  GXC* c = GXCurrent;
  const int bits[13] = {capDoubleKey, capOpaque, capFogBlend, capFogKey2, capFogKey, capKeyAlpha, capBlendAlpha,
                        capBlendRGB2, capBlendRGB, capAlphaKey, capDeviceB, capDeviceA, -1};
  int pattern = 0;
  for (int i = 0; i < 13; ++i) {
    const int value = bits[i] < 0 ? c->blendPath : c->caps[bits[i]];
    pattern = (pattern << 1) | (value ? 1 : 0);
  }
  return pattern;
}

// Only exact patterns match; one differing bit leads to the default, which keeps the current
// routine and keyedAlpha. For example 0x809 has bits 11, 3 and 0 set: capOpaque, capAlphaKey and
// blendPath.
void GXChoosePathDX(int pattern) {
  GXC* c = GXCurrent;
  switch (pattern) {
    case 0x809:
      c->applyState = GXApplyStateDX1;
      c->keyedAlpha = 1;
      break;
    case 0xE33:
    case 0xF33:
      c->keyedAlpha = 1;
      break;
    case 0xF9F:
      c->applyState = GXApplyStateDX2;
      break;
    case 0x1F1F:
      c->applyState = GXApplyStateDX3;
      break;
    default:
      break;
  }
}

// The pattern is taken once, from the first pass. The flags of the second pass replace those of
// the first but do not choose a path again.
void GXProbeCapsDX() {
  RunPass();
  GXChoosePathDX(GXCapsPatternDX());
  RunPass();
}
