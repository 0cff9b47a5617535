// The skin cache, the skin-painting window procedure, and the in-flight
// drawing of skins as GX textured quads.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXMath.h"
#include "gx/GXState.h"
#include "gx/GXTexture.h"

// This first declaration gives the function internal linkage, and the definition further down
// keeps it although it does not repeat static.
static float GUIGXNearZ();

namespace {

bool gCacheOpen = false;
std::map<std::string, GUICdib*, GUINameLess>& Cache() {
  static std::map<std::string, GUICdib*, GUINameLess> cache;
  return cache;
}

// Only the first 39 characters count, so two names that differ later share one cache entry.
std::string Key(const char* name) { return std::string(name).substr(0, 39); }

// The lambdas capture nothing and only pass on to GX, so the record holds no state of its own.
GUIGXOpsRecord DefaultOps() {
  GUIGXOpsRecord ops;
  ops.pushTextureByName = [](const char* name, int formatClass, int flags) -> void* {
    return GXPushTextureByName(name, formatClass, flags);
  };
  ops.drawVertexBuffer = [](int32_t header, const void* vertices, int count, const int16_t* indices, int indexCount) {
    GXDrawVertexBuffer(header, static_cast<const GXVertex*>(vertices), count, indices, indexCount, 0);
  };
  ops.popTexture = [] { GXPopTexture(); };
  ops.fillRect = [](int x0, int y0, int x1, int y1, uint32_t colour) { GXFillRect(x0, y0, x1, y1, colour); };
  ops.drawText = [](void* font, uint32_t colour, const char* text, float x, float y) {
    GXBeginText(static_cast<GXFont*>(font));
    GXDrawText(colour, text, x, y);
    GXEndText();
  };
  ops.beginOverlay = [](int width, int height, float fov) {
    GXBeginScene(0, 0, width, height);
    // A height of 0 or less is replaced by 1, which keeps the aspect ratio free of a division by
    // zero.
    GXPerspective(fov, float(width) / float(height > 0 ? height : 1), 1.0f, 80.0f);
    // The state saved here is restored by endOverlay, so each beginOverlay needs its endOverlay,
    // or the overlay's settings stay in force.
    GXPushState();
    GXSetState(6, 1);
    GXSetState(4, 0);
    GXSetState(5, 4);
  };
  ops.endOverlay = [](int endFrame) {
    GXPopState();
    GXEndScene();
    if (endFrame) GXEndFrame();
  };
  return ops;
}

}  // namespace

// GUI drawing in flight goes through this replaceable record. FillRectGX and DrawTextGX test their
// entry for null, but DrawQuad does not, so a replacement must fill the two texture entries and
// drawVertexBuffer.
GUIGXOpsRecord GUIGXOps = DefaultOps();
void GUIResetGXOps() { GUIGXOps = DefaultOps(); }

float GUIGXTexelOffset() { return GXCurrent ? GXCurrent->texelOffset : 0.5f; }
// DrawQuad divides by this value, so a missing context or a near plane that is not positive yields
// 1.
float GUIGXNearZ() { return (GXCurrent && GXCurrent->nearZ > 0) ? GXCurrent->nearZ : 1.0f; }

int GUISkinCacheInit() {
  if (gCacheOpen) return 0;
  Cache().clear();
  gCacheOpen = true;
  return 1;
}

// Deletes each cached bitmap whatever its reference count. A GUIReleaseSkin that comes later
// returns at its gCacheOpen test and does not touch the freed bitmap.
int GUISkinCacheShutdown() {
  if (!gCacheOpen) return 0;
  for (auto& entry : Cache()) delete entry.second;
  Cache().clear();
  gCacheOpen = false;
  return 1;
}

size_t GUISkinCacheSize() { return Cache().size(); }

// Each successful call hands the caller one reference. For a name already cached the flags are not
// looked at: the bitmap stays as its first loading made it.
GUICdib* GUIAcquireSkin(const char* fileName, uint32_t flags) {
  if (!gCacheOpen || !fileName || !fileName[0]) return nullptr;
  const std::string key = Key(fileName);
  auto it = Cache().find(key);
  if (it != Cache().end()) {
    ++it->second->refCount;
    return it->second;
  }
  GUICdib* b = new GUICdib(key.c_str(), flags);
  // A bitmap without pixels is a failed load and is thrown away, except in flight, where DrawQuad
  // needs only the texture name.
  if (b->dib || b->surface || (flags & GUICDIB_INFLIGHT)) {
    // GUIReleaseSkin looks the entry up by the bitmap's own name, so it must not stay empty.
    if (!b->name[0]) std::strncpy(b->name, key.c_str(), sizeof b->name - 1);
    Cache()[key] = b;
    ++b->refCount;
    return b;
  }
  delete b;
  return nullptr;
}

int GUIReleaseSkin(GUICdib* bitmap) {
  if (!gCacheOpen || !bitmap) return 0;
  auto it = Cache().find(bitmap->name);
  if (it != Cache().end() && it->second == bitmap) Cache().erase(it);
  if (--bitmap->refCount < 1) {
    delete bitmap;
    return 1;
  }
  return 0;
}

// ---- in flight ------------------------------------------------------------------

int32_t GUICdib::DrawQuad(const float r[4], const gdi::Rect* source, float z) {
  if (!name3d[0]) return 0;
  const float o = GUIGXTexelOffset(), s = GXCurrent ? GXCurrent->texelBias : 0.0f;
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  // Without a known size the whole texture is used and source has no effect.
  if (width_ && height_) {
    const float l = source ? float(source->left) : 0, t = source ? float(source->top) : 0;
    const float rr = source ? float(source->right) : float(width_), b = source ? float(source->bottom) : float(height_);
    // Texels become texture coordinates: with width 64, offset 0.5 and bias 0, a source from 16 to
    // 48 gives u from 16.5 / 64 to 48.5 / 64.
    u0 = (l + o) / (float(width_) - s);
    u1 = (rr + o) / (float(width_) - s);
    v0 = (t + o) / (float(height_) - s);
    v1 = (b + o) / (float(height_) - s);
  }
  if (GUIScreenWidth <= 0 || GUIScreenHeight <= 0) return 0;
  // The rectangle is in GUI units; with an 800 wide GUI on a 1600 wide renderer, x = 100 lands on
  // pixel 200.
  const float sx = float(GUIRendererWidth) / float(GUIScreenWidth), sy = float(GUIRendererHeight) / float(GUIScreenHeight);
  const float rhw = 1.0f / GUIGXNearZ();
  const float x0 = r[0] * sx, y0 = r[1] * sy, x1 = r[2] * sx, y1 = r[3] * sy;
  const GXVertex v[4] = {
      {x0, y0, z, rhw, 0xFFFFFFFFu, 0, u0, v0},
      {x1, y0, z, rhw, 0xFFFFFFFFu, 0, u1, v0},
      {x1, y1, z, rhw, 0xFFFFFFFFu, 0, u1, v1},
      {x0, y1, z, rhw, 0xFFFFFFFFu, 0, u0, v1},
  };
  // Two triangles share the diagonal from the top left to the bottom right corner.
  static const int16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  GUIGXOps.pushTextureByName(name3d, 37, 3);
  GUIGXOps.drawVertexBuffer(0x1000, v, 4, kIndices, 6);
  GUIGXOps.popTexture();
  return 1;
}

int32_t GUICdib::DrawStateQuad(const float r[4], int32_t state) {
  // The range test guards the index into GUIStateImages; a skin without regions has no state
  // pictures to choose from.
  if (regions.empty() || state < 0 || state > 5) return 0;
  const gdi::Rect* part = Part(GUIStateImages[state]);
  return part ? DrawQuad(r, part, 0) : 0;
}

int32_t GUICdib::DrawSelectionQuad(const float r[4], int32_t n) {
  const char* part = SelectionRegion(n);
  return part ? DrawQuad(r, Part(part), 0) : 0;
}

int32_t GUICdib::DrawFrameQuad(const float r[4], int32_t row) {
  row = std::clamp(row, 0, 3);
  const gdi::Rect* p[9];
  for (int i = 0; i < 9; ++i) {
    p[i] = Part(GUIFrameParts[row][i]);
    // A part missing from this row is taken from row 0, so a skin may define only the parts that
    // differ.
    if (!p[i]) p[i] = Part(GUIFrameParts[0][i]);
    if (!p[i]) return 0;  // in flight a frame is drawn whole or not at all
  }
  // Parts 0 to 3 are the left, right, top and bottom edges, 4 to 7 the top left, top right, bottom
  // left and bottom right corners, and 8 is the centre.
  const float L = float(p[0]->Width()), R = float(p[1]->Width()), T = float(p[2]->Height()), B = float(p[3]->Height());
  // The area inside the edges: a frame of 0, 0, 200, 100 with side edges 8 wide and top and bottom
  // edges 6 high leaves 8, 6, 192, 94.
  const float in[4] = {r[0] + L, r[1] + T, r[2] - R, r[3] - B};
  auto quad = [&](const gdi::Rect* part, float l, float t, float rr, float b) {
    const float q[4] = {l, t, rr, b};
    DrawQuad(q, part, 0);
  };
  // The centre and edges stretch, while the corners keep their own size. Corners come last, so one
  // larger than the edges lies over them.
  quad(p[8], in[0], in[1], in[2], in[3]);
  quad(p[0], r[0], in[1], in[0], in[3]);
  quad(p[1], in[2], in[1], r[2], in[3]);
  quad(p[2], in[0], r[1], in[2], in[1]);
  quad(p[3], in[0], in[3], in[2], r[3]);
  quad(p[4], r[0], r[1], r[0] + float(p[4]->Width()), r[1] + float(p[4]->Height()));
  quad(p[5], r[2] - float(p[5]->Width()), r[1], r[2], r[1] + float(p[5]->Height()));
  quad(p[6], r[0], r[3] - float(p[6]->Height()), r[0] + float(p[6]->Width()), r[3]);
  quad(p[7], r[2] - float(p[7]->Width()), r[3] - float(p[7]->Height()), r[2], r[3]);
  return 1;
}

int32_t GUICdib::DrawBarQuad(const float r[4], int32_t orientation) {
  // Any value but 0 means a horizontal bar.
  const int o = orientation ? 1 : 0;
  const gdi::Rect* start = Part(GUIBarParts[o][0]);
  const gdi::Rect* fill = Part(GUIBarParts[o][1]);
  const gdi::Rect* end = Part(GUIBarParts[o][2]);
  if (!start || !fill || !end) return 0;
  if (o) {
    const float S = float(start->Width()), E = float(end->Width());
    // The end pieces keep their length along the bar and the fill stretches between them: a bar
    // from 0 to 100 with ends of 10 and 15 has its fill from 10 to 85.
    const float f[4] = {r[0] + S, r[1], r[2] - E, r[3]}, a[4] = {r[0], r[1], r[0] + S, r[3]}, b[4] = {r[2] - E, r[1], r[2], r[3]};
    DrawQuad(f, fill, 0);
    DrawQuad(a, start, 0);
    DrawQuad(b, end, 0);
  } else {
    const float S = float(start->Height()), E = float(end->Height());
    const float f[4] = {r[0], r[1] + S, r[2], r[3] - E}, a[4] = {r[0], r[1], r[2], r[1] + S}, b[4] = {r[0], r[3] - E, r[2], r[3]};
    DrawQuad(f, fill, 0);
    DrawQuad(a, start, 0);
    DrawQuad(b, end, 0);
  }
  return 1;
}

// ---- the skin-painting procedure ---------------------------------------------------

int32_t GUISkinProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(window)) return 0;
  // The qualified name calls the basic handler directly, even for a class that overrides it.
  if (msg != GUIMSG_PAINT) return window->GUIWindow::HandleMessage(msg, a, b);
  if (!window->skin) return 1;
  gdi::DC* dc = window->BeginPaint(0);
  if (!dc) return 1;
  // Eight named regions are enough to treat the skin as a frame; with fewer the whole bitmap is
  // stretched over the window.
  if (window->skin->RegionCount() >= 8)
    window->skin->DrawFrame(dc, window->rect, 0, 0);
  else
    window->skin->BlitToDC(dc, window->rect.left, window->rect.top, window->rect.right, window->rect.bottom, nullptr, 0);
  window->EndPaint(dc);
  return 1;
}
