// Glide back end: textures and the texture memory of the board's units.
//
// Every texture keeps a system copy of all its levels in the board's format
// (texInfo.data): the top level first, then each smaller level down to 1x1
// for a mip chain; a level of size s takes bytesPerPixel x s x s bytes, rows
// top first. A resident texture also has a block in one unit's memory, where
// one download sends the whole chain.
//
// Texture memory of a unit: a list of blocks {start, size, used, owner}
// ordered by address, first one free block per 2 MB. Allocation takes the
// best fit and splits it; freeing marks the block free (the unit starts
// afresh when its last block goes); compaction merges free neighbours into
// a second list, never across a 2 MB boundary.
#include <cstring>
#include <vector>

#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXStats.h"
#include "gx/glide/GXGlide.h"

// Board texture format of a GX format id; 0 for ids without one.
static int GXGlideFormat(int id);

GXTMUMemory GXTMU[2];

namespace {

GXGlideTexture* G(GXTexture* t) { return reinterpret_cast<GXGlideTexture*>(t); }

// The alpha plane of the last BMP load, read by the texture manager while it
// fills the levels.
std::vector<uint8_t> lastAlpha;

int BytesPerPixel(const GXTexture* t) { return t->format.bytesPerPixel > 0 ? t->format.bytesPerPixel : 1; }

// The board holds textures of up to 256 x 256 (size level 9).
enum { MaxLevel = 9 };

void InitUnit(int unit) {
  GXTMUMemory& m = GXTMU[unit];
  m.blockCount = 0;
  m.currentList = 0;
  m.usedCount = 0;
  GXTMUBlock* list = m.lists[0];
  for (uint32_t at = m.lowAddress; at < m.highAddress && m.blockCount < GXTMUListSize;) {
    uint32_t end = at + GXTMUBoundary;
    if (end > m.highAddress || end < at) end = m.highAddress;
    list[m.blockCount++] = GXTMUBlock{at, end - at, 0, nullptr};
    at = end;
  }
}

// Index of the best-fitting free block, or -1.
int BestFit(int unit, uint32_t size) {
  GXTMUMemory& m = GXTMU[unit];
  if (m.blockCount >= GXTMUListSize - 1) return -1;
  const GXTMUBlock* list = m.lists[m.currentList];
  uint32_t bestSize = 100000000u;
  int best = -1;
  for (int i = 0; i < m.blockCount; ++i) {
    const GXTMUBlock& b = list[i];
    if (b.used || b.size < size || b.size >= bestSize) continue;
    best = i;
    bestSize = b.size;
    if (b.size == size) break;
  }
  return best;
}

void Take(int unit, int index, uint32_t size, GXTexture* owner) {
  GXTMUMemory& m = GXTMU[unit];
  GXTMUBlock* list = m.lists[m.currentList];
  GXTMUBlock& b = list[index];
  if (b.size > size) {
    std::memmove(&list[index + 2], &list[index + 1], sizeof(GXTMUBlock) * size_t(m.blockCount - index - 1));
    list[index + 1] = GXTMUBlock{b.start + size, b.size - size, 0, nullptr};
    ++m.blockCount;
  }
  b.size = size;
  b.used = 1;
  b.owner = owner;
  ++m.usedCount;
}

bool TryUnit(int unit, uint32_t size, GXTexture* owner, uint32_t* address) {
  const int index = BestFit(unit, size);
  if (index < 0) return false;
  Take(unit, index, size, owner);
  *address = GXTMU[unit].lists[GXTMU[unit].currentList][index].start;
  return true;
}

}  // namespace

// ---- texture memory ---------------------------------------------------------------------

void GXInitTextureMemory(int unitCount) {
  std::memset(GXTMU, 0, sizeof GXTMU);
  for (int unit = 0; unit < 2; ++unit) {
    if (unit < unitCount && unitCount <= 2) {
      GXTMU[unit].lowAddress = glide.grTexMinAddress(unit);
      GXTMU[unit].highAddress = glide.grTexMaxAddress(unit);
      InitUnit(unit);
    }
  }
}

void GXClearTextureMemory() { std::memset(GXTMU, 0, sizeof GXTMU); }

int GXAllocTMUMemory(uint32_t* address, int* unit, int* unitIndex, int choice, uint32_t size, GXTexture* owner) {
  size = (size + 7u) & ~7u;
  uint32_t at = 0;
  int found = -1;
  if (choice == -1) {
    if (TryUnit(0, size, owner, &at)) found = 0;
    else if (TryUnit(1, size, owner, &at)) found = 1;
    else {
      GXCompactTMU(0);
      GXCompactTMU(1);
      if (TryUnit(1, size, owner, &at)) found = 1;
      else if (TryUnit(0, size, owner, &at)) found = 0;
    }
  } else if (choice == 0 || choice == 1) {
    if (TryUnit(choice, size, owner, &at)) found = choice;
    else {
      GXCompactTMU(choice);
      if (TryUnit(choice, size, owner, &at)) found = choice;
    }
  }
  if (found < 0) return 0x3000000;
  if (address) *address = at;
  if (unit) *unit = found;
  if (unitIndex) *unitIndex = found;
  return -1;
}

void GXCompactTMU(int unit) {
  if (unit < 0 || unit > 1) return;
  GXTMUMemory& m = GXTMU[unit];
  const GXTMUBlock* from = m.lists[m.currentList];
  GXTMUBlock* to = m.lists[m.currentList ^ 1];
  int n = 0;
  for (int i = 0; i < m.blockCount; ++i) {
    const GXTMUBlock& b = from[i];
    const bool boundary = ((b.start - m.lowAddress) % GXTMUBoundary) == 0;
    if (!b.used && n > 0 && !to[n - 1].used && !boundary) {
      to[n - 1].size += b.size;
    } else {
      to[n++] = b;
    }
  }
  m.blockCount = n;
  m.currentList ^= 1;
}

void GXFreeTMUMemory(int unit, uint32_t address) {
  if (unit < 0 || unit > 1) return;
  GXTMUMemory& m = GXTMU[unit];
  GXTMUBlock* list = m.lists[m.currentList];
  int low = 0, high = m.blockCount - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (list[mid].start == address) {
      if (!list[mid].used) return;  // freed already
      list[mid].used = 0;
      list[mid].owner = nullptr;
      if (--m.usedCount <= 0) InitUnit(unit);
      return;
    }
    if (list[mid].start < address) low = mid + 1;
    else high = mid - 1;
  }
}

void GXDrawTMUMaps() {
  GXC* c = GXCurrent;
  const int scale = c->screenWidth > 640 ? 32 : 64;
  const int x0 = int(c->viewport[0]), y0 = int(c->viewport[1]), x1 = int(c->viewport[2]);
  for (int unit = 0; unit < (c->textureUnits == 2 ? 2 : 1); ++unit) {
    const int top = y0 + (unit == 0 ? 40 : 260);
    GXBeginText(&c->systemFont);
    GXDrawText(0xFFFFFFFFu, unit == 0 ? "TMU_0" : "TMU_1", float(x0 + 10), float(top));
    GXEndText();
    const GXTMUMemory& m = GXTMU[unit];
    const GXTMUBlock* list = m.lists[m.currentList];
    int x = x0 + 20, y = top + 8;
    bool brightUsed = true, firstFree = true;
    for (int i = 0; i < m.blockCount; ++i) {
      const GXTMUBlock& b = list[i];
      uint32_t colour;
      if (b.used) {
        const float bright = brightUsed ? 1.0f : 0.75f;
        brightUsed = !brightUsed;
        float r = 1.0f, score = 0.0f;
        if (const GXTexture* t = b.owner) {
          r = 1.0f / (float(t->framesUnused) * c->recencyWeight + 1.0f);
          const float q = 1.0f - 1.0f / (float(t->framesResident) * c->ageWeight + 1.0f);
          const float h = 1.0f - 1.0f / (float(t->heat) * c->heatWeight + 1.0f);
          score = r * q * (1.0f + h);
          score = score < 0.0f ? 0.0f : score > 1.0f ? 1.0f : score;
        }
        const uint32_t red = uint32_t((1.0f - r) * bright * 255.0f), blue = uint32_t(score * bright * 255.0f);
        colour = 0xD9000000u | (red << 16) | blue;
      } else {
        colour = firstFree ? 0xD900BF00u : 0xD9FFFF00u;
        firstFree = !firstFree;
      }
      // A run of size / scale pixels in rows one pixel high.
      int run = int(b.size / uint32_t(scale));
      while (run > 0) {
        int room = (x1 - 20) - x;
        if (room <= 0) {
          x = x0 + 20;
          ++y;
          continue;
        }
        const int n = run < room ? run : room;
        GXFillRect(x, y, x + n, y + 1, colour);
        x += n;
        run -= n;
      }
    }
  }
}

// ---- formats and levels -------------------------------------------------------------

int GXGlideFormat(int id) {
  switch (id) {
    case GXFormatRGB565: return GlideTexFmtRGB565;
    case GXFormatPal8: return GlideTexFmtP8;
    case GXFormatARGB1555: return GlideTexFmtARGB1555;
    case GXFormatARGB8332: return GlideTexFmtARGB8332;
    case GXFormatARGB4444: return GlideTexFmtARGB4444;
    default: return 0;
  }
}

// Board level of detail of a size level (1..9: 8 for 1x1 down to 0 for
// 256x256); -1 for levels the board cannot hold.
static int GXGlideLod(int level) { return level >= 1 && level <= MaxLevel ? MaxLevel - level : -1; }

static void SetInfo(GXTexture* t) {
  GXGlideTexture* g = G(t);
  g->texInfo.format = GXGlideFormat(t->format.id);
  g->texInfo.aspectRatio = GlideAspect1x1;
  g->texInfo.largeLod = GXGlideLod(t->levels);
  g->texInfo.smallLod = t->mipmapped ? 8 : g->texInfo.largeLod;
}

int GXCreateTextureGlide(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t || GXGlideLod(t->levels) < 0) return 0;
  GXGlideTexture* g = G(t);
  SetInfo(t);
  const uint32_t bytes = glide.grTexTextureMemRequired(GlideMipMapLevelMaskBoth, &g->texInfo);
  g->texInfo.data = bytes ? c->allocate(bytes) : nullptr;
  if (!g->texInfo.data) return 0;
  std::memset(g->texInfo.data, 0, bytes);
  return -1;
}

GXTexture* GXLoadTextureBMPGlide(const char* name, GXImage* image, int format, int flags, int, GXFileData colour,
                                 GXFileData alpha) {
  GXC* c = GXCurrent;
  const char* n = name ? name : "";
  GXImage main{};
  if (!GXReadTextureBMP(n, colour, alpha, &main, &lastAlpha)) return nullptr;
  const bool chain = main.height == main.width + main.width / 2;
  int level = GXSizeToLevel(main.width);
  if (level > MaxLevel) {
    // The board's largest texture is 256 x 256. A mip chain starts at its
    // 256 level; a single larger level has nothing the board can hold.
    if (!chain) {
      GXReport("texture '%s' is %d x %d; the board takes at most 256 x 256", n, main.width, main.width);
      return nullptr;
    }
    level = MaxLevel;
  }
  GXTexture* t = GXCreateTextureRecord(n, format, chain ? (flags | GXLoadMipChain) : (flags & ~GXLoadMipChain), level,
                                       sizeof(GXGlideTexture));
  if (!t) return nullptr;
  if (GXCreateTextureGlide(t) != -1) {
    c->free(t);
    return nullptr;
  }
  if (image) {
    *image = main;
    image->alpha = lastAlpha.empty() ? nullptr : lastAlpha.data();
  }
  return t;
}

// ---- binding ----------------------------------------------------------------------

void GXGlideSourceTexture(GXTexture* t) {
  GXC* c = GXCurrent;
  GXGlideState* s = GXGetGlideState();
  GXGlideTexture* g = G(t);
  if (s) s->sourcedTexture = t;
  glide.grTexSource(g->unit, g->startAddress, GlideMipMapLevelMaskBoth, &g->texInfo);
  if (c->textureUnits == 2) {
    if (g->unitIndex == 0) glide.grTexDetailControl(0, 0, 7, 0.0f);
    else glide.grTexDetailControl(0, 31, 7, 1.0f);
  }
  GXStatRingAdd(&c->statRings[GXRingStateChanges], 1);
  if ((t->format.id == GXFormatPal4 || t->format.id == GXFormatPal8) && s && g->palette &&
      g->palette != s->lastPalette) {
    glide.grTexDownloadTable(c->textureUnits == 2 ? g->unit : 0, GlideTexTablePalette, g->palette);
    GXStatRingAdd(&c->statRings[GXRingTextureBytes], 1024);
    s->lastPalette = g->palette;
  }
  glide.grChromakeyMode(g->chromaKeyMode);
  if (g->chromaKeyMode == 1) glide.grChromakeyValue(g->chromaKeyValue);
}

int GXSelectTextureGlide(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t) t = &c->nullTexture;
  const bool isNull = t->serial == 0;
  const bool wasNull = !c->appliedTexture || c->appliedTexture->serial == 0;
  if (isNull != wasNull) {
    // The colour combine switches between texture and constant colour.
    c->appliedState[1] = (c->appliedState[1] & ~0xF0) | (~c->state[1] & 0xF0);
    c->applyState(0);
  }
  if (isNull) return -1;
  if (t->lockBits) return 6;
  GXGlideSourceTexture(t);
  return -1;
}

// ---- levels ------------------------------------------------------------------------

int GXLockTextureGlide(GXImage* image, GXTexture* t, int mode, int level) {
  if (!t) return 1;
  if (t->locked) return 5;
  // Texels about to change: a waiting pass that reads them goes first.
  if (mode != 0) GXGlideDrawWaitingSpecular();
  if (mode != 0 && t->resident) GXEvictTexture(t);
  GXGlideTexture* g = G(t);
  if (!g->texInfo.data) return 1;
  const int bpp = BytesPerPixel(t);
  int size = GXLevelToSize(t->levels);
  size_t offset = 0;
  if (t->mipmapped) {
    // A level the chain does not have gives nothing.
    if (level < 1 || level > t->levels) return 1;
    for (int l = t->levels; l > level; --l) {
      offset += size_t(bpp) * size_t(size) * size_t(size);
      size /= 2;
    }
  }
  if (image) {
    std::memset(image, 0, sizeof *image);
    image->pixels = static_cast<uint8_t*>(g->texInfo.data) + offset;
    image->width = image->height = size;
    image->pitch = bpp * size;
    image->format = t->format;
    image->bottomUp = 0;
    image->alpha = nullptr;
    if (t->format.id == GXFormatPal8 && g->palette)
      for (int i = 0; i < 256; ++i) image->palette[i] = g->palette[i] & 0x00FFFFFFu;
  }
  if (level >= 0 && level < 32) t->lockBits |= 1u << level;
  return -1;
}

int GXUnLockTextureFlag(GXTexture* t, int level) {
  if (t && level >= 0 && level < 32) t->lockBits &= ~(1u << level);
  return -1;
}

int GXUpdateTexturePaletteGlide(GXTexture* t, const uint32_t* palette, int count) {
  GXC* c = GXCurrent;
  if (!t) return 1;
  GXGlideDrawWaitingSpecular();
  if (t->resident) GXEvictTexture(t);
  GXGlideTexture* g = G(t);
  if (!g->palette) {
    g->palette = static_cast<uint32_t*>(c->allocate(1024));
    if (!g->palette) return 1;
    std::memset(g->palette, 0, 1024);
  }
  if (count > 256) count = 256;
  for (int i = 0; palette && i < count; ++i) g->palette[i] = palette[i] & 0x00FFFFFFu;
  // Same record, new colours: the next bind sends it again.
  if (GXGlideState* s = GXGetGlideState())
    if (s->lastPalette == g->palette) s->lastPalette = nullptr;
  return -1;
}

void GXSetTextureColorKeyGlide(GXTexture* t, uint32_t colour) {
  if (!t) return;
  GXGlideDrawWaitingSpecular();
  G(t)->chromaKeyMode = 1;
  G(t)->chromaKeyValue = colour;
}

// ---- residency ----------------------------------------------------------------------

int GXLoadVideoTextureGlide(GXTexture* t, int first, int last) {
  GXC* c = GXCurrent;
  if (!t) return 1;
  if (t->lockBits) return 6;
  GXGlideTexture* g = G(t);
  const int large = GXGlideLod(last), small = GXGlideLod(first);
  if (large < 0 || small < 0 || small < large) return 1;
  g->texInfo.largeLod = large;
  g->texInfo.smallLod = small;
  const uint32_t need = glide.grTexTextureMemRequired(GlideMipMapLevelMaskBoth, &g->texInfo);
  if (GXAllocTMUMemory(&g->startAddress, &g->unit, &g->unitIndex, t->unitChoice, need, t) != -1) return 2;
  GXImage level{};
  if (c->lockTexture(&level, t, 0, last) != -1) {
    GXFreeTMUMemory(g->unit, g->startAddress);
    return 1;
  }
  GlideTexInfo info = g->texInfo;
  info.data = level.pixels;
  GXGlideDrawWaitingSpecular();
  glide.grTexDownloadMipMap(g->unit, g->startAddress, GlideMipMapLevelMaskBoth, &info);
  c->unlockTexture(t, last);
  t->backEndHandle = last - first + 1;
  t->residentLevel = last;
  return -1;
}

int GXUnloadVideoTextureGlide(GXTexture* t) {
  if (!t) return -1;
  GXGlideDrawWaitingSpecular();
  GXGlideTexture* g = G(t);
  GXFreeTMUMemory(g->unit, g->startAddress);
  t->backEndHandle = 0;
  t->residentLevel = 0;
  return -1;
}

void GXFreeTextureGlide(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t) return;
  GXGlideDrawWaitingSpecular();
  if (GXGlideState* s = GXGetGlideState())
    if (s->sourcedTexture == t) s->sourcedTexture = nullptr;
  GXGlideTexture* g = G(t);
  if (g->texInfo.data) c->free(g->texInfo.data);
  if (g->palette) c->free(g->palette);
  g->texInfo.data = nullptr;
  g->palette = nullptr;
}
