// Statistics rings and the overlay: texture-memory figures, thumbnails of
// the resident textures and a 12-second bar graph of one ring.
#include "gx/GXStats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXSkipList.h"
#include "gx/GXState.h"
#include "gx/GXTexture.h"

// ---- rings ---------------------------------------------------------------------

void GXStatRingInit(GXStatRing* ring) {
  std::memset(ring->slots, 0, sizeof ring->slots);
  GXStatRingEnable(ring);
}

void GXStatRingEnable(GXStatRing* ring) {
  ring->enabled = 1;
  ring->mask = -1;
}

// A zero mask matters beyond this ring: for ring 0, GXUpdateTextureResidency then skips the scene
// byte count and leaves framesUnused alone.
void GXStatRingDisable(GXStatRing* ring) {
  ring->enabled = 0;
  ring->mask = 0;
}

void GXStatRingClear(GXStatRing* ring, int slot) { ring->slots[slot & 255] = 0; }

// Adds to the slot of the current tenth of a second; the 256 slots hold 25.6 seconds before they
// are reused. The following slot is zeroed so that its old figure is gone when the clock reaches
// it: at clock 300, slot 44 grows and slot 45 is cleared.
void GXStatRingAdd(GXStatRing* ring, int32_t value) {
  if (!ring->enabled) return;
  int32_t now = GXCurrent->statsClock;
  ring->slots[(now + 1) & 255] = 0;
  ring->slots[now & 255] += value;
}

int32_t GXStatRingGet(const GXStatRing* ring, int slot) { return ring->slots[slot & 255]; }

// ---- overlay -------------------------------------------------------------------

static void Text(uint32_t colour, float x, float y, const char* text) {
  GXC* c = GXCurrent;
  GXBeginText(&c->systemFont);
  GXDrawText(colour, text, x, y);
  GXEndText();
}

static uint32_t Channel(float value) { return uint32_t(std::lrint(value)) & 255; }

void GXDrawStatGraph(int ring, const char* title, const char* valueFormat, int divisor, float colourScale,
                     int heightDivisor) {
  GXC* c = GXCurrent;
  if (ring < 0 || ring >= GXStatRingCount || divisor == 0 || heightDivisor == 0) return;
  const GXStatRing& r = c->statRings[ring];
  int x0 = int(c->viewport[0]), y1 = int(c->viewport[3]);
  int base = y1 - 30;
  const uint32_t kRed = 0xBFFF0000u;
  Text(kRed, float(x0 + 10), float(y1 - 2), title);
  GXFillRect(x0 + 2, y1 - 30, x0 + 602, y1 - 28, kRed);

  // 120 slots of 5 pixels fill the 600-pixel base line drawn above.
  int now = c->statsClock, first = now - 119;
  // One bar per whole second (ten slots starting at a multiple of ten).
  for (int s = first; s <= now; ++s) {
    // The second remainder handles the negative slots seen while the clock is below 119: -5 gives
    // 5, not -5.
    if (((s % 10) + 10) % 10 != 0) continue;
    // The running second is cut off at now, and its bar is narrower. With now at 123, the last bar
    // covers slots 120 to 123 and is 20 pixels wide.
    int last = s + 9 < now ? s + 9 : now;
    // 64 bits wide, since ten 32-bit slots can overflow an int.
    int64_t sum = 0;
    for (int k = s; k <= last; ++k) sum += GXStatRingGet(&r, k);
    int m = int(sum / divisor);
    float u = float(m) * colourScale;
    // Clamped to 0..1, so the bar goes from green to full red. A scale of 0.000025 reaches red at
    // m = 40000.
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    int gx = x0 + 2 + 5 * (s - first), gxEnd = x0 + 2 + 5 * (last - first + 1);
    uint32_t rgb = (Channel(255 * u) << 16) | (Channel(255 * (1 - u)) << 8);
    if (m / heightDivisor > 0) GXFillRect(gx, base - m / heightDivisor, gxEnd, base, 0xBF000000u | rgb);
    if (m > 0) {
      char number[32];
      // valueFormat has to take exactly one int.
      std::snprintf(number, sizeof number, valueFormat, m);
      Text(0xFF000000u | rgb, float(gx), float(y1 - 14), number);
    }
  }
  for (int k = 0; k < 120; ++k) {
    int x = x0 + 2 + 5 * k;
    // Single slots are drawn over the one-second bars. Their unit is fixed at 1024, whatever the
    // divisor: 262144 bytes with a heightDivisor of 128 gives 2 pixels.
    int h = (GXStatRingGet(&r, first + k) / 1024) / heightDivisor;
    if (h > 0) GXFillRect(x, base - h, x + 5, base, kRed);
  }
}

static uint32_t Round255(double v) { return uint32_t(std::lrint(255.0 * v)) & 255; }

void (*GXDrawTextureMemoryMap)() = nullptr;

void GXDrawTextureView() {
  GXC* c = GXCurrent;
  if (!c->residentList) return;
  int x0 = int(c->viewport[0]), y0 = int(c->viewport[1]), x1 = int(c->viewport[2]);
  int x = x0 + 10, y = y0 + 20;
  for (GXSkipNode n = GXSkipListFirst(c->residentList); n; n = GXSkipListNext(n)) {
    GXTexture* t = static_cast<GXTexture*>(GXSkipListItem(n));
    GXPushState();
    GXPushTexture(t);
    // Asking for the level the texture already has keeps MakeResident from evicting and reloading
    // it at higher detail, which would also change the list during this walk.
    GXSetState(GXStateResidencyLevel, t->residentLevel);
    GXSetState(GXStateMinFilter, t->mipmapped ? c->preferredMinFilter : 2);
    GXSetState(GXStateMagFilter, t->mipmapped ? c->preferredMagFilter : 2);
    // m falls as a texture goes unused, o as it stays resident, and heat rises with use. Red
    // therefore marks recently loaded textures, green older ones still in use, and blue adds heat.
    // With a recency weight of 0.1, ten unused frames give m = 0.5; with o also 0.5, red and green
    // are both 64.
    double m = 1.0 / (t->framesUnused * double(c->recencyWeight) + 1.0);
    double o = 1.0 / (t->framesResident * double(c->ageWeight) + 1.0);
    double heat = 1.0 - 1.0 / (t->heat * double(c->heatWeight) + 1.0);
    uint32_t colour = 0x66000000u | (Round255(o * m) << 16) | (Round255(m * (1 - o)) << 8) |
                      Round255(m * (1 - o) * heat);
    GXFillRect(x - 2, y - 2, x + 36, y + 36, colour);
    GXDrawImage(x, y, x + 32, y + 32, 0, 0, t->width, t->height, 0.4f);
    int s = GXLevelToSize(t->residentLevel);
    // Bar length shows the resident size: 256 texels fill the 32-pixel thumbnail. Yellow means
    // mip-mapped, green a single level.
    GXFillRect(x, y - 1, x + s / 8, y + 2, t->mipmapped ? 0xFFFFFF00u : 0xFF00FF00u);
    if (t->format.id == GXFormatPal8) GXFillRect(x, y, x + 4, y + 4, 0xFFFF00FFu);
    GXPopTexture();
    GXPopState();
    // The next thumbnail would end at x + 38 + 32, so a new row starts when that passes the right
    // edge.
    if (x1 < x + 70) {
      x = x0 + 10;
      y += 38;
    } else {
      x += 38;
    }
  }
}

void GXDrawStatistics() {
  GXC* c = GXCurrent;
  // Clears one second ahead even with the overlay off, so slots in which nothing is added do not
  // show figures from the previous round of the ring.
  for (GXStatRing& ring : c->statRings)
    for (int k = 1; k <= 10; ++k) GXStatRingClear(&ring, c->statsClock + k);
  if (!(c->statsFlags & GXStatsOverlay)) return;

  GXBeginScene(0, 0, c->screenWidth, c->screenHeight);
  // Rings are off while the overlay draws, so its own triangles and texture uploads stay out of
  // the figures it shows. They are switched on again before the return.
  for (GXStatRing& ring : c->statRings) GXStatRingDisable(&ring);
  GXPushState();
  // Unlit white: only the emissive term and the ambient alpha.
  static const GXMaterial kWhite = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, 2.0f};
  GXPushMaterial(&kWhite);
  GXPushNullTexture();

  if (c->textureResidency) {
    const float* vp = c->viewport;
    float y = vp[1] + 16;
    char line[64];
    std::snprintf(line, sizeof line, "Video: %dK", c->residentBytes / 1024);
    Text(0xFF00FFFFu, vp[0] + 10, y, line);
    std::snprintf(line, sizeof line, "GXTLR_TriList #%d ", c->avgTrianglesPerMesh);
    Text(0xFF00FFFFu, vp[0] + 150, y, line);
    // Leaves out the ratio when nothing is resident, which would divide by zero.
    if (c->residentBytes > 0) {
      std::snprintf(line, sizeof line, "VisRatio: %0.3f", double(c->usedBytes) / double(c->residentBytes));
      Text(0xFF00FFFFu, vp[0] + 350, y, line);
    }
    std::snprintf(line, sizeof line, "Scene: %dK", c->sceneTextureBytes / 1024);
    Text(0xFF00FFFFu, vp[0] + 480, y, line);
    if (c->api == GXApiGlide && c->statsGraph == 1 && GXDrawTextureMemoryMap)
      GXDrawTextureMemoryMap();
    else
      GXDrawTextureView();
  }

  // In the order of the ring numbers, since the ring index picks the title.
  static const char* const kTitles[GXStatRingCount] = {
      "Texture Bandwidth K/Sec", "State Changes K/Sec", "Triangles K/Sec", "Triangles Culled K/Sec",
      "Triangles Outside Viewvolume K/Sec", "Triangles Clipped K/Sec"};
  int ring = c->statsGraph >= 0 && c->statsGraph < GXStatRingCount ? c->statsGraph : 0;
  // Ring 0 counts bytes, so a pixel of height stands for 128K there and for 1K in the other rings.
  GXDrawStatGraph(ring, kTitles[ring], "%dK", 1024, 0.000025f, ring == 0 ? 128 : 1);

  GXPopMaterial();
  GXPopTexture();
  GXPopState();
  for (GXStatRing& ring : c->statRings) GXStatRingEnable(&ring);
  GXEndScene();
}
