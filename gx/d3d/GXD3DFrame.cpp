// Direct3D back end: present and lost surfaces, suspend and restore, clear,
// scenes, the four applyState routines (GX render-state words to device
// render states), fog, triangles, points as diamonds, lines as one-pixel
// quads, and frame-buffer access.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gx/GXClip.h"
#include "gx/GXState.h"
#include "gx/d3d/GXD3D.h"

namespace {

// Sends the current context's state, clears, fog and primitives to the Direct3D device, and looks
// after the surfaces behind them. The wanted state words are compared with copies of what was last
// applied, so that unchanged fields cost no device call. Points and lines are first built as
// triangles in small local arrays, then clipped through one shared batch and drawn by the same
// indexed call as triangles. Frame-buffer rows are copied through a lock record, which must be
// filled by the lock routine before a read or write. A started back end is assumed nearly
// throughout: the device pointer is used without a test.
d3d::Device* Device() { return GXGetStateDX()->lpD3DDevice; }

void RS(int state, uint32_t value) { Device()->SetRenderState(state, value); }

// The cast to unsigned makes the shift bring in zeros even when bit 31 is set. Field(0x128, 4, 4)
// shifts to 0x12 and keeps the low four bits, giving 2. The width must stay below 32, or the shift
// that builds the mask is undefined.
uint32_t Field(int32_t word, int shift, int bits) { return (uint32_t(word) >> shift) & ((1u << bits) - 1u); }

// Restores lost surfaces; when any came back, clears both buffers and
// evicts every texture (their video copies went with the display).
void RestoreLostSurfaces(GXStateDX* s) {
  bool restored = false;
  for (dd::Surface* surface : {s->lpPrimary, s->lpBackBuffer, s->lpZBuffer}) {
    // Only the surface-lost result leads to Restore; a missing surface, or any other answer from
    // IsLost, is passed over.
    if (!surface || surface->IsLost() != dd::ResultSurfaceLost) continue;
    dd::Result r = surface->Restore();
    if (r != dd::ResultOk) {
      GXReport("GX:DX: Failed to restore surface, Restore returned %x", unsigned(r));
      // One failure does not end the loop, so the remaining surfaces still get their turn.
      continue;
    }
    restored = true;
  }
  // Done once after the loop, so that the clear works on every surface that could be brought back.
  if (restored) {
    GXClearSurfacesDX(s);
    GXEvictTextures(1, 1.0f, 1.0f, 1.0f);
  }
}

// The flip: with vsync it waits for the retrace, without it shows the frame
// at once. A flip that reports "still drawing" is retried a bounded number
// of times; after that the frame is dropped and the next one tries again.
dd::Result Flip(GXStateDX* s) {
  const uint32_t flags = GXCurrent->vsync ? 0u : dd::FlipNoVSync;
  // Starting from "still drawing" lets the loop's own test admit the first attempt; any other
  // result, success included, ends the retries.
  dd::Result r = dd::ResultWasStillDrawing;
  for (int attempt = 0; attempt < GXFlipRetriesDX && r == dd::ResultWasStillDrawing; ++attempt)
    r = s->lpPrimary->Flip(s->lpBackBuffer, flags);
  return r;
}

// Tells the four applyState routines apart. They share ApplyState and BlendGroup, and differ in
// their blend settings, their texture filters and the sub-pixel state.
enum Variant { kBase, kDX1, kDX2, kDX3 };

// Sends the device states that belong to one value of the blend field in state word 1. Values
// other than 0, 1 and 2 send nothing. A state that a branch does not name keeps whatever an
// earlier call gave it, so the result can depend on the mode that came before.
void BlendGroup(Variant v, int mode) {
  GXStateDX* s = GXGetStateDX();
  // ChooseBlendValues picked these at start-up from what the device reports. kBase and kDX3 use
  // them, while kDX1 and kDX2 send fixed values.
  const int opaqueTMB = s->texBlendOpaque, opaqueSRC = s->srcBlendOpaque, opaqueDST = s->dstBlendOpaque;
  const int alphaTMB = s->texBlendAlpha, alphaSRC = s->srcBlendAlpha, alphaDST = s->dstBlendAlpha;
  auto opaque = [&] {
    RS(d3d::RsTextureMapBlend, opaqueTMB);
    RS(d3d::RsSrcBlend, opaqueSRC);
    RS(d3d::RsDestBlend, opaqueDST);
  };
  auto alpha = [&] {
    RS(d3d::RsTextureMapBlend, alphaTMB);
    RS(d3d::RsSrcBlend, alphaSRC);
    RS(d3d::RsDestBlend, alphaDST);
  };
  // Taken from the wanted word, so that kDX3 can put the requested filter back on leaving mode 1,
  // which forces nearest.
  const uint32_t magFromState = Field(GXCurrent->state[1], 15, 4);
  switch (v) {
    case kBase:
      if (mode == 0) {
        opaque();
        RS(d3d::RsAlphaBlendEnable, 0);
        RS(d3d::RsSpecularEnable, 1);
        RS(d3d::RsAlphaTestEnable, 0);
      } else if (mode == 1) {
        opaque();
        RS(d3d::RsAlphaBlendEnable, 0);
        RS(d3d::RsColourKeyEnable, 1);
        RS(d3d::RsSpecularEnable, 1);
        RS(d3d::RsAlphaTestEnable, 1);
        RS(d3d::RsAlphaFunc, sr::CmpGreaterEqual);
        // With greater-or-equal, an alpha of 207 passes and 206 is rejected.
        RS(d3d::RsAlphaRef, 207);
      } else if (mode == 2) {
        alpha();
        RS(d3d::RsAlphaBlendEnable, 1);
        RS(d3d::RsSpecularEnable, 0);
        RS(d3d::RsAlphaTestEnable, 1);
        RS(d3d::RsAlphaFunc, sr::CmpGreater);
        RS(d3d::RsAlphaRef, 0);
      }
      break;
    case kDX1:
      if (mode == 0) {
        RS(d3d::RsTextureMapBlend, d3d::TBlendModulate);
        RS(d3d::RsSrcBlend, sr::BlendSrcColour);
        RS(d3d::RsDestBlend, sr::BlendZero);
        RS(d3d::RsColourKeyEnable, 0);
      } else if (mode == 1 || mode == 2) {
        // Both modes only switch the colour key on here; the blend values stay as they were.
        RS(d3d::RsColourKeyEnable, 1);
      }
      break;
    case kDX2:
      if (mode == 0) {
        RS(d3d::RsTextureMapBlend, d3d::TBlendModulate);
        RS(d3d::RsSrcBlend, sr::BlendSrcColour);
        RS(d3d::RsDestBlend, sr::BlendZero);
        RS(d3d::RsAlphaBlendEnable, 0);
        RS(d3d::RsSpecularEnable, 0);
        RS(d3d::RsAlphaTestEnable, 0);
      } else if (mode == 1 || mode == 2) {
        RS(d3d::RsTextureMapBlend, d3d::TBlendModulateAlpha);
        RS(d3d::RsSrcBlend, sr::BlendSrcAlpha);
        RS(d3d::RsDestBlend, sr::BlendInvSrcAlpha);
        // Mode 1 is a cut-out: blending is off and alpha must exceed 192, so 193 passes and 192
        // fails. Mode 2 blends and rejects nothing but alpha 0.
        RS(d3d::RsAlphaBlendEnable, mode == 2);
        RS(d3d::RsSpecularEnable, 0);
        RS(d3d::RsAlphaTestEnable, 1);
        RS(d3d::RsAlphaFunc, sr::CmpGreater);
        RS(d3d::RsAlphaRef, mode == 1 ? 192 : 0);
      }
      break;
    case kDX3:
      if (mode == 0) {
        opaque();
        RS(d3d::RsAlphaBlendEnable, 0);
        RS(d3d::RsSpecularEnable, 1);
        RS(d3d::RsAlphaTestEnable, 0);
        RS(d3d::RsTextureMag, magFromState);
      } else if (mode == 1) {
        alpha();
        RS(d3d::RsAlphaBlendEnable, 1);
        RS(d3d::RsColourKeyEnable, 1);
        RS(d3d::RsSpecularEnable, 1);
        // Nearest sampling keeps the key colour from being averaged with neighbouring texels,
        // where it would no longer match the key.
        RS(d3d::RsTextureMag, sr::FilterNearest);
      } else if (mode == 2) {
        alpha();
        RS(d3d::RsAlphaBlendEnable, 1);
        RS(d3d::RsSpecularEnable, 0);
        RS(d3d::RsTextureMag, magFromState);
      }
      break;
  }
}

// Brings the device into line with the three state words. Each word is compared with its applied
// copy, the changed fields are sent, and then the copy is updated, so a second call with the same
// words sends nothing.
void ApplyState(Variant v, int force) {
  GXC* c = GXCurrent;
  int32_t* now = c->state;
  int32_t* was = c->appliedState;
  // The complement differs from the wanted word in every bit, so each comparison below sees a
  // change and the whole state is sent again. A wanted 5 is set against 0xFFFFFFFA, for example.
  if (force)
    for (int i = 0; i < 3; ++i) was[i] = ~now[i];
  if (now[0] != was[0]) {
    // Only the low 24 bits form the mask; a change in the top byte alone updates the copy without
    // a device call.
    if ((now[0] ^ was[0]) & 0xFFFFFF) RS(d3d::RsPlaneMask, uint32_t(now[0]) & 0xFFFFFF);
    was[0] = now[0];
  }
  if (now[1] != was[1]) {
    const int32_t b = now[1], o = was[1];
    auto changed = [&](int shift, int bits) { return Field(b, shift, bits) != Field(o, shift, bits); };
    if (changed(0, 2)) RS(d3d::RsTextureAddressU, Field(b, 0, 2));
    if (changed(2, 2)) RS(d3d::RsTextureAddressV, Field(b, 2, 2));
    // This comes before the filter tests below, so when both fields change, the filter sent there
    // is the one that stays.
    if (changed(4, 4)) BlendGroup(v, int(Field(b, 4, 4)));
    if (changed(8, 1)) RS(d3d::RsTexturePerspective, Field(b, 8, 1));
    if (changed(9, 1)) RS(d3d::RsZWriteEnable, Field(b, 9, 1));
    if (changed(10, 4)) {
      // The word has no separate bit for depth testing here: it is switched on along with each new
      // comparison.
      RS(d3d::RsZEnable, 1);
      RS(d3d::RsZFunc, Field(b, 10, 4));
    }
    if (v == kBase && changed(27, 1)) RS(d3d::RsSubPixel, Field(b, 27, 1));
    if (changed(14, 1)) RS(d3d::RsDitherEnable, Field(b, 14, 1));
    // kDX1 leaves both texture filters alone, though a change in their fields still reaches the
    // applied copy.
    if (v != kDX1) {
      if (changed(15, 4)) {
        // In blend mode 1 a newly requested filter must not undo the nearest filter that
        // BlendGroup set for keyed textures.
        if (v == kDX3)
          RS(d3d::RsTextureMag, Field(b, 4, 4) == 1 ? uint32_t(sr::FilterNearest) : uint32_t(sr::FilterLinear));
        else
          RS(d3d::RsTextureMag, Field(b, 15, 4));
      }
      if (changed(19, 4)) RS(d3d::RsTextureMin, Field(b, 19, 4));
    }
    if (changed(23, 4)) RS(d3d::RsZBias, Field(b, 23, 4));
    was[1] = now[1];
  }
  if (now[2] != was[2]) {
    // The word goes over bit for bit, because Direct3D reads this bias as the pattern of a float.
    RS(d3d::RsMipMapLodBias, uint32_t(now[2]));
    was[2] = now[2];
  }
  c->stateDirty = 0;
}

// Clips screen-space triangles against the viewport and draws them.
GXBatch batch;

// Packs the vertices that the indices use into the batch, clips them there and draws what is left.
// The batch is a single shared object, so two calls must not overlap.
void ClipAndDraw(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  if (indexCount <= 0) return;
  // The batch still holds the previous call's contents, so these are reset before it is filled
  // again.
  batch.header = GXBatchPackedWords;
  batch.full = 0;
  if (!GXBuildDistinct(&batch, indices, indexCount, vertexCount)) return;
  // Each entry of distinct is a position in the caller's array, so the packed vertices follow the
  // batch's own numbering.
  for (int i = 0; i < batch.vertexCount; ++i) batch.store[i] = vertices[batch.distinct[i]];
  GXClipTriangles2D(&batch);
  // The counts are read after the clip; triangles that lie wholly outside leave none, and no draw
  // is made.
  if (batch.indexCount > 0) GXDrawTrianglesDX(batch.store, batch.vertexCount, batch.indices, batch.indexCount);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(float f) { return int(std::lround(f)); }

}  // namespace

// ---- frame -------------------------------------------------------------------

void GXPresentDX() {
  GXStateDX* s = GXGetStateDX();
  if (!s || !s->lpPrimary) return;
  // The lost frame is not flipped again after the restore; the picture comes back with the next
  // present.
  if (Flip(s) == dd::ResultSurfaceLost) RestoreLostSurfaces(s);
}

// Textures are evicted first, then the GDI surface is brought to the front so that ordinary
// windows can be seen. The return value is the display's result code, unlike the plain 1 from
// GXRestoreDX.
int GXSuspendDX() {
  GXStateDX* s = GXGetStateDX();
  GXEvictTextures(0, 1.0f, 1.0f, 1.0f);
  return s->lpDD->FlipToGDISurface();
}

int GXRestoreDX() {
  GXStateDX* s = GXGetStateDX();
  if (Flip(s) == dd::ResultSurfaceLost) RestoreLostSurfaces(s);
  // Runs even when the flip succeeded, since a flip tells nothing about the depth surface. If
  // everything is already back, IsLost finds nothing to do.
  RestoreLostSurfaces(s);
  return 1;
}

void GXClearDX(uint32_t colour, int flags) {
  GXC* c = GXCurrent;
  GXStateDX* s = GXGetStateDX();
  // The background material is sent only when the colour changes. CreateViewport sets a black
  // material and records colour 0, so the two agree from the start.
  if (colour != s->lastClearColour) {
    static d3d::MaterialDesc m{};
    m.rampSize = 1;
    // The factor is 1/255, which maps 0..255 to 0..1: 0xFF8000 gives about 1.0, 0.502 and 0.
    m.diffuse[0] = float((colour >> 16) & 255) * 0.003921569f;
    m.diffuse[1] = float((colour >> 8) & 255) * 0.003921569f;
    m.diffuse[2] = float(colour & 255) * 0.003921569f;
    s->lpBackground->SetMaterial(m);
    s->lastClearColour = colour;
  }
  // The viewport's right and bottom edges are its last column and row
  // (GXBeginScene's width is x1 - x0 + 1); the device's rectangle ends past
  // them, cut to the screen.
  dd::Rect r{int(c->viewport[0]), int(c->viewport[1]), std::min(int(c->viewport[2]) + 1, c->screenWidth),
             std::min(int(c->viewport[3]) + 1, c->screenHeight)};
  // Flag bits other than the colour and depth ones are masked off before they reach the device.
  s->lpViewport->Clear(1, &r, uint32_t(flags) & (d3d::ClearTarget | d3d::ClearZBuffer));
}

// The rectangle is not used here; the parameters are there to fit the slot in the back-end table.
void GXBeginSceneDX(int, int, int, int) { Device()->BeginScene(); }
void GXEndSceneDX() { Device()->EndScene(); }

// ---- state ---------------------------------------------------------------------

void GXApplyStateDX(int force) { ApplyState(kBase, force); }
void GXApplyStateDX1(int force) { ApplyState(kDX1, force); }
void GXApplyStateDX2(int force) { ApplyState(kDX2, force); }
void GXApplyStateDX3(int force) { ApplyState(kDX3, force); }

// Turns a requested format number into the id of a format the device offers, falling back on the
// first entry. That entry must exist, which GXInitDX ensures by refusing a driver without usable
// texture formats.
int GXResolveTextureFormatDX(int format, int colourKeyed) {
  GXC* c = GXCurrent;
  // Without RGB colour keying the key has to live in an alpha channel, so 5 and 6 become 37
  // (5-5-5-1) and 7 and 8 become 71 (8-8-8-8).
  if (colourKeyed && !c->caps[capKeyRGB]) {
    if (format == 5 || format == 6) format = 37;
    else if (format == 7 || format == 8) format = 71;
  }
  if (colourKeyed && !c->caps[capKeyPalettized] && (format == 17 || format == 18)) format = 37;
  // This bounds the index into formatForClass, so it must come before the lookup.
  if (format < 0 || format > 255) return c->deviceFormats[0].id;
  const int slot = c->formatForClass[format];
  if (slot < 0 || slot >= c->deviceFormatCount) return c->deviceFormats[0].id;
  return c->deviceFormats[slot].id;
}

void GXSetFogDX(int mode, float red, float green, float blue, float, float, float density) {
  GXC* c = GXCurrent;
  // Each component should lie in 0..1: 0.5 becomes 127.5 and rounds to 128, while anything above
  // 255 would spill into the next colour's byte.
  const uint32_t colour = uint32_t(Round(red * 255.0f)) << 16 | uint32_t(Round(green * 255.0f)) << 8 |
                          uint32_t(Round(blue * 255.0f));
  d3d::DeviceDesc hal{}, hel{};
  Device()->GetCaps(&hal, &hel);
  // Render states are passed as 32-bit words, and Direct3D reads the fog range and density as
  // float patterns, so 1.0f must go over as 0x3F800000 and not as the integer 1.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // Vertex fog is preferred when the hardware has it: the factor then travels with each vertex,
  // which fogFactorInAlpha tells the rest of GX, and table fog is turned off. Otherwise the device
  // works out the fog itself from its table mode.
  if (hal.triangles.raster & d3d::RasterFogVertex) {
    if (mode == 0) {
      RS(d3d::RsFogEnable, 0);
      RS(d3d::RsFogColour, 0);
      c->fogFactorInAlpha = 0;
    } else {
      RS(d3d::RsFogEnable, 1);
      RS(d3d::RsFogColour, colour);
      RS(d3d::RsFogTableMode, d3d::FogModeNone);
      c->fogFactorInAlpha = 1;
    }
  } else {
    c->fogFactorInAlpha = 0;
    if (mode == 0) {
      RS(d3d::RsFogEnable, 0);
      RS(d3d::RsFogColour, 0);
    } else if (mode == 2 || mode == 3) {
      RS(d3d::RsFogEnable, 1);
      RS(d3d::RsFogColour, colour);
      RS(d3d::RsFogTableMode, mode == 2 ? d3d::FogModeExp : d3d::FogModeExp2);
      RS(d3d::RsFogTableStart, bits(0.0f));
      RS(d3d::RsFogTableEnd, bits(1.0f));
      RS(d3d::RsFogTableDensity, bits(density));
    }
  }
  c->fogMode = mode;
  c->fogRed = red;
  c->fogGreen = green;
  c->fogBlue = blue;
  c->fogDensity = density;
}

// ---- primitives ------------------------------------------------------------------

void GXDrawTrianglesDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  // The vertices are already in screen space, and the flags tell the device not to clip, so
  // callers must clip first, as ClipAndDraw does.
  dd::Result r = Device()->DrawIndexedPrimitive(d3d::PrimTriangleList, d3d::VertexTL, vertices, vertexCount,
                                                reinterpret_cast<const uint16_t*>(indices), indexCount,
                                                d3d::DrawDoNotClip | d3d::DrawDoNotUpdateExtents);
  if (r != dd::ResultOk) GXReport("DrawIndexedPrim() returned %x", unsigned(r));
}

// Turns each point into four copies of its vertex and two triangles. The arrays hold six points,
// and are drawn and emptied whenever they fill.
void GXDrawPointsDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  GXVertex local[24];
  int16_t list[36];
  int n = 0, k = 0;
  for (int i = 0; i < indexCount; ++i) {
    if (indices[i] < 0 || indices[i] >= vertexCount) continue;
    const GXVertex& p = vertices[indices[i]];
    const int x = Round(p.x), y = Round(p.y);
    const float fx = float(x), fy = float(y);
    // A point at (10.3, 20.6) rounds to (10, 21), and its corners fall at y 20, x 11, y 22 and x
    // 9, one pixel out each way.
    const float corners[4][2] = {{fx, float(Round(fy - 0.875f))},
                                 {float(Round(fx + 0.875f)), fy},
                                 {fx, float(Round(fy + 0.875f))},
                                 {float(Round(fx - 0.875f)), fy}};
    const int b = n;
    for (const auto& corner : corners) {
      // The whole vertex is copied first, so depth, colour and the rest carry over and only the
      // position changes.
      local[n] = p;
      local[n].x = corner[0];
      local[n].y = corner[1];
      ++n;
    }
    // Corners top, right, bottom, left: the two halves either side of the
    // vertical diagonal cover the whole diamond once.
    const int16_t tri[6] = {int16_t(b), int16_t(b + 1), int16_t(b + 2), int16_t(b), int16_t(b + 2), int16_t(b + 3)};
    for (int16_t t : tri) list[k++] = t;
    // The count grows by six, so the first value above 34 is 36, exactly when both arrays are
    // full.
    if (k > 34) {
      ClipAndDraw(local, n, list, k);
      n = k = 0;
    }
  }
  // Draws the last partial group; with nothing gathered, ClipAndDraw returns at once.
  ClipAndDraw(local, n, list, k);
}

void GXDrawLinesDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  GXVertex local[80];
  int16_t list[120];
  int n = 0, k = 0;
  // Indices are taken in pairs, and an odd one at the end is ignored.
  for (int i = 0; i + 1 < indexCount; i += 2) {
    if (indices[i] < 0 || indices[i] >= vertexCount || indices[i + 1] < 0 || indices[i + 1] >= vertexCount) continue;
    const GXVertex& p0 = vertices[indices[i]];
    const GXVertex& p1 = vertices[indices[i + 1]];
    const float dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
    // Coinciding end points give no direction, and would divide by zero below.
    if (len2 < 0.00001f) continue;
    // The offset is half a pixel at right angles to the line. From (0, 0) to (10, 0) the squared
    // length is 100 and the scale 0.05, so ox is 0 and oy 0.5: the quad runs from y -0.5 to 0.5.
    const float scale = 0.5f / std::sqrt(len2), ox = scale * dy, oy = scale * dx;
    const int b = n;
    local[n] = p0;
    local[n].x = p0.x + ox;
    local[n++].y = p0.y - oy;
    local[n] = p0;
    local[n].x = p0.x - ox;
    local[n++].y = p0.y + oy;
    local[n] = p1;
    local[n].x = p1.x + ox;
    local[n++].y = p1.y - oy;
    local[n] = p1;
    local[n].x = p1.x - ox;
    local[n++].y = p1.y + oy;
    // The vertices were stored as a pair at each end, so these two triangles share the diagonal
    // from the first to the last of them.
    const int16_t tri[6] = {int16_t(b), int16_t(b + 2), int16_t(b + 3), int16_t(b), int16_t(b + 3), int16_t(b + 1)};
    for (int16_t t : tri) list[k++] = t;
    // Twenty lines give 80 vertices and 120 indices, which fills both arrays.
    if (k > 114) {
      ClipAndDraw(local, n, list, k);
      n = k = 0;
    }
  }
  ClipAndDraw(local, n, list, k);
}

// ---- frame buffer ------------------------------------------------------------------

static dd::Surface* SurfaceOf(int buffer) {
  GXStateDX* s = GXGetStateDX();
  return buffer == 0 ? s->lpPrimary : s->lpBackBuffer;
}

// Returns -1 on success and 1 on failure; after a failure neither the lock record nor the format
// has been written.
int GXLockFrameBufferDX(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode) {
  GXStateDX* s = GXGetStateDX();
  // Any other buffer value names a caller's surface; this back end has none
  // to offer, so it is the back buffer.
  dd::Surface* surface = SurfaceOf(buffer);
  const uint32_t flags = mode == 0   ? dd::LockReadOnly | dd::LockWait
                         : mode == 1 ? dd::LockWriteOnly | dd::LockWait
                                     : dd::LockWait;
  dd::SurfaceDesc d{};
  if (!surface || surface->Lock(&d, flags) != dd::ResultOk) return 1;
  lock->buffer = buffer;
  lock->mode = mode;
  lock->pixels = d.pixels;
  lock->pitch = d.pitch;
  // The primary and back buffer belong to one flip chain and share a format, so the back buffer's
  // serves for either.
  lock->bytesPerPixel = s->backBufferFormat.bytesPerPixel;
  if (format) *format = s->backBufferFormat;
  return -1;
}

// The surface is found again from the buffer number in the record, so that field must stay as the
// lock left it.
int GXUnLockFrameBufferDX(GXFrameBufferLock* lock) {
  dd::Surface* surface = SurfaceOf(lock->buffer);
  return surface ? surface->Unlock() : dd::ResultInvalid;
}

// Row access inside the locked buffer only: a row or column outside it
// copies nothing, and a count running past the row's end is cut there.
static int RowBytes(const GXFrameBufferLock* lock, int x, int y, int bytes) {
  GXC* c = GXCurrent;
  if (!lock || !lock->pixels || x < 0 || y < 0 || x >= c->screenWidth || y >= c->screenHeight || bytes <= 0) return 0;
  // With a 640-pixel row at 2 bytes each, x = 638 leaves room for 4 bytes, so a request for 10
  // copies 4. The result is also cut to an even number: 7 becomes 6, and 1 becomes 0.
  const int room = (c->screenWidth - x) * lock->bytesPerPixel;
  return (bytes < room ? bytes : room) / 2 * 2;
}

int GXWriteFrameBufferDX(GXFrameBufferLock* lock, int x, int y, int bytes, const void* source) {
  const int n = source ? RowBytes(lock, x, y, bytes) : 0;
  if (n == 0) return 0;
  // Rows are stepped by the surface's pitch, which may be larger than the visible width in bytes.
  uint8_t* address = lock->pixels + std::ptrdiff_t(y) * lock->pitch + std::ptrdiff_t(x) * lock->bytesPerPixel;
  std::memcpy(address, source, size_t(n));
  return int(reinterpret_cast<intptr_t>(address));
}

// Follows the same limits as the write. The lock should have been taken with a mode other than 1,
// which asks for write-only access.
int GXReadFrameBufferDX(GXFrameBufferLock* lock, int x, int y, int bytes, void* destination) {
  const int n = destination ? RowBytes(lock, x, y, bytes) : 0;
  if (n == 0) return 0;
  const uint8_t* address = lock->pixels + std::ptrdiff_t(y) * lock->pitch + std::ptrdiff_t(x) * lock->bytesPerPixel;
  std::memcpy(destination, address, size_t(n));
  return int(reinterpret_cast<intptr_t>(address));
}
