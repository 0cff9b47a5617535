/*
 * Keeps the render state of the current context packed into a few words, and runs the scene and
 * frame boundaries, the gamma tables and the frustum corners. Single states are read and written
 * through a table of bit fields, while push and pop move the whole record; a change raises
 * stateDirty. GXBeginScene sets the clock and viewport that later drawing and statistics read, and
 * GXEndScene closes what it opened. GXEndFrame comes after the scene, since the overlay it draws
 * opens a scene of its own. The functions work on GXCurrent, so a context must be current before
 * they are called.
 */
#include "gx/GXState.h"

#include <cmath>
#include <cstring>

#include "gx/GXClock.h"
#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"

namespace {
// Where each state id lives: word, lowest bit, width in bits (0: no field).
struct Field {
  int word, shift, bits;
};
// Indexed by state id, so the order of the rows matters. Fields within a word do not overlap; a
// new one must take free bits, or setting it would change its neighbour.
const Field kFields[18] = {
    {1, 0, 2},   // 0 address u
    {1, 2, 2},   // 1 address v
    {1, 8, 1},   // 2 perspective
    {0, 0, 24},  // 3 plane mask
    {1, 9, 1},   // 4 depth write
    {1, 10, 4},  // 5 depth compare
    {1, 4, 4},   // 6 blend mode
    {1, 14, 1},  // 7 dither
    {1, 15, 4},  // 8 mag filter
    {1, 19, 4},  // 9 min filter
    {0, 0, 0},   // 10 no field
    {1, 23, 4},  // 11 depth bias
    {2, 0, 32},  // 12 LOD bias
    {0, 28, 4},  // 13 detail cap
    {0, 24, 4},  // 14 residency level
    {1, 27, 1},  // 15 sub-pixel
    {1, 29, 1},  // 16 reserved flag
    {1, 28, 1},  // 17 two-sided
};

// Bits a field covers within its word: depth compare {1, 10, 4} gives 15 << 10 = 0x3C00. A width
// of 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t MaskOf(const Field& f) { return f.bits >= 32 ? 0xFFFFFFFFu : ((1u << f.bits) - 1u) << f.shift; }
}  // namespace

// Replaces one field and leaves the rest of its word alone. Values too wide for the field lose
// their upper bits: 18 in a 4-bit field is stored as 2. The dirty flag is raised even when the
// value is unchanged, and ids without a field are ignored.
void GXSetState(int id, int value) {
  if (id < 0 || id > 17 || kFields[id].bits == 0) return;
  GXC* c = GXCurrent;
  const Field& f = kFields[id];
  uint32_t mask = MaskOf(f);
  uint32_t word = static_cast<uint32_t>(c->state[f.word]);
  word = (word & ~mask) | ((static_cast<uint32_t>(value) << f.shift) & mask);
  c->state[f.word] = static_cast<int32_t>(word);
  c->stateDirty = 1;
}

// Returns the field without sign extension: -1 stored in the 4-bit depth bias reads back as 15,
// while the 32-bit LOD bias keeps its sign. An id without a field reads as 0.
int GXGetState(int id) {
  if (id < 0 || id > 17 || kFields[id].bits == 0) return 0;
  const Field& f = kFields[id];
  uint32_t word = static_cast<uint32_t>(GXCurrent->state[f.word]);
  return static_cast<int>((word & MaskOf(f)) >> f.shift);
}

void GXPushState() {
  GXC* c = GXCurrent;
  if (c->stateStackDepth >= GXStateStackSize) {
    GXReport("state stack full (%d entries), push refused", GXStateStackSize);
    return;
  }
  std::memcpy(c->stateStack[c->stateStackDepth], c->state, sizeof c->state);
  c->stateStackDepth += 1;
}

void GXPopState() {
  GXC* c = GXCurrent;
  if (c->stateStackDepth <= 0) {
    GXReport("state stack empty, pop refused");
    return;
  }
  c->stateStackDepth -= 1;
  // Restoring through the comparing copy leaves stateDirty alone when nothing changed between push
  // and pop.
  GXSetStateWords(c->stateStack[c->stateStackDepth]);
}

void GXSetStateWords(const int32_t* record) {
  GXC* c = GXCurrent;
  for (int i = 0; i < GXStateWords; ++i) {
    if (c->state[i] != record[i]) {
      c->state[i] = record[i];
      c->stateDirty = 1;
    }
  }
}

void GXGetStateWords(int32_t* destination) { std::memcpy(destination, GXCurrent->state, sizeof GXCurrent->state); }

// Selector 0 replaces the whole clip mask; selector 1 changes just the low two bits of drawMode.
// Other selectors do nothing.
void GXSetClipControl(int which, int value) {
  GXC* c = GXCurrent;
  if (which == 0) c->clipMask = value;
  if (which == 1) c->drawMode = (c->drawMode & ~3) | (value & 3);
}

void GXPushClipControl() {
  GXC* c = GXCurrent;
  if (c->clipStackDepth >= GXClipStackSize) {
    GXReport("clip-control stack full (%d entries), push refused", GXClipStackSize);
    return;
  }
  c->clipStack[c->clipStackDepth][0] = c->clipMask;
  c->clipStack[c->clipStackDepth][1] = c->drawMode;
  c->clipStackDepth += 1;
}

// Brings back the complete drawMode, so changes made since the push to its upper bits are undone
// too.
void GXPopClipControl() {
  GXC* c = GXCurrent;
  if (c->clipStackDepth <= 0) {
    GXReport("clip-control stack empty, pop refused");
    return;
  }
  c->clipStackDepth -= 1;
  c->clipMask = c->clipStack[c->clipStackDepth][0];
  c->drawMode = c->clipStack[c->clipStackDepth][1];
}

void GXBeginScene(int x0, int y0, int x1, int y1) {
  GXC* c = GXCurrent;
  // Clock in tenths of a second, which picks the statistics slot: 12345 ms gives 123. It stands
  // still until the next scene begins.
  c->statsClock = static_cast<int32_t>(GXMilliseconds() / 100u);
  c->inScene = 1;
  c->evictedBytes = 0;
  c->beginScene(x0, y0, x1, y1);
  GXResetState(0);
  GXResetDeferred();
  // The corners are inclusive: 0 to 639 is 640 pixels wide.
  float width = float(x1 - x0 + 1), height = float(y1 - y0 + 1);
  float* v = c->viewport;
  v[0] = float(x0);
  v[1] = float(y0);
  v[2] = float(x1);
  v[3] = float(y1);
  v[4] = width;
  v[5] = height;
  v[6] = width - 1.0f;
  // Negative because screen y grows downwards. v[9] is the bottom row, and v[9] + v[7] is y0
  // again, so a height of 0..1 runs from the bottom row to the top.
  v[7] = -(height - 1.0f);
  v[8] = float(x0);
  v[9] = float(y0) + height - 1.0f;
}

void GXEndScene() {
  GXC* c = GXCurrent;
  // Deferred drawing must go out while the back end's scene is still open.
  GXFlushDeferred();
  c->endScene();
  c->inScene = 0;
}

void GXClear(uint32_t colour, int flags) {
  GXC* c = GXCurrent;
  uint32_t a = c->gammaAlpha[(colour >> 24) & 255], r = c->gammaRed[(colour >> 16) & 255];
  uint32_t g = c->gammaGreen[(colour >> 8) & 255], b = c->gammaBlue[colour & 255];
  c->clear((a << 24) | (r << 16) | (g << 8) | b, flags);
}

void GXEndFrame() {
  GXC* c = GXCurrent;
  // Ageing comes first because it computes the usedBytes that the overlay prints.
  // sceneTextureBytes is cleared after the overlay has shown it, and the new frameCount lets
  // GXUpdateTextureResidency count each texture once more.
  GXAgeTextures();
  GXDrawStatistics();
  c->sceneTextureBytes = 0;
  c->frameCount += 1;
  c->present();
}

void GXSelectRenderBuffer(int buffer) {
  GXC* c = GXCurrent;
  c->selectRenderBuffer(buffer);
  c->renderBuffer = buffer;
}

// A gamma of zero, a negative one or not-a-number has no curve (x^(1/0));
// such a channel keeps the identity table.
static void FillGamma(uint8_t* table, float gamma, const char* channel) {
  double g = gamma;
  if (!(g > 0.0) || !std::isfinite(g)) {
    GXReport("gamma %g for %s is not usable, using 1.0", g, channel);
    g = 1.0;
  }
  for (int i = 0; i < 256; ++i) {
    // The ends stay at 0 and 255 for a usable gamma; a gamma above 1 lifts the values between.
    // With gamma 2, entry 64 becomes 255 * sqrt(64 / 255) = 127.7, stored as 127.
    double y = 255.0 * std::pow(i / 255.0, 1.0 / g);
    int value = static_cast<int>(y);  // toward zero
    table[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
}

void GXSetGamma(float red, float green, float blue, float /*alpha: the alpha table stays linear*/) {
  GXC* c = GXCurrent;
  FillGamma(c->gammaRed, red, "red");
  FillGamma(c->gammaGreen, green, "green");
  FillGamma(c->gammaBlue, blue, "blue");
  for (int i = 0; i < 256; ++i) c->gammaAlpha[i] = static_cast<uint8_t>(i);
}

// Writes eight points, so out needs room for them: four near corners, then the four far ones in
// the same order.
void GXGetFrustumCorners(GXVec4* out) {
  GXC* c = GXCurrent;
  if (!(c->validProducts & GXValidClipToWorld)) GXUpdateClipToWorld();
  float n = c->nearZ, f = c->farZ;
  // Clip x and y run from 0 to w, with w the plane's distance; z is 0 on the near plane and w on
  // the far one.
  const GXVec4 clip[8] = {{0, n, 0, n}, {n, n, 0, n}, {n, 0, 0, n}, {0, 0, 0, n},
                          {0, f, f, f}, {f, f, f, f}, {f, 0, f, f}, {0, 0, f, f}};
  for (int i = 0; i < 8; ++i) GXTransformVec4(&out[i], &clip[i], c->clipToWorld);
}
