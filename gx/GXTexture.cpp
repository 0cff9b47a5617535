// Texture manager: textures loaded by name from "<name>.bmp" (with an
// optional alpha companion "<name>a.bmp"), cached in the context for its
// whole life, the bind stack, residency in the back end's texture memory by
// detail level, eviction by an ageing score when that memory is full, and
// texel access.
#include "gx/GXTexture.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXSkipList.h"
#include "gx/GXState.h"

// ---- size levels ---------------------------------------------------------------

int GXLevelToSize(int level) {
  static const int kSizes[12] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
  return level >= 0 && level < 12 ? kSizes[level] : 0;
}

int GXSizeToLevel(int size) {
  for (int level = 2; level <= 10; ++level)
    if (GXLevelToSize(level) == size) return level;
  return 1;
}

int GXCheckLevel(int level) { return level >= 0 && level <= 10 ? level : -1; }

int32_t GXTextureBytes(const GXTexture* t, int level, int mipmapped) {
  int64_t size = GXLevelToSize(level);
  int64_t texels = size * size;
  int64_t total = 0;
  if (!mipmapped) {
    total = texels * t->format.bitsPerPixel / 8;
  } else {
    for (int64_t n = texels; n > 0; n /= 4) {
      int64_t term = n * t->format.bitsPerPixel / 8;
      if (term <= 0) break;
      total += term;
    }
  }
  return int32_t(total);
}

// Bytes a texture takes while resident (or would at its full size).
static int32_t HeldBytes(const GXTexture* t) {
  return GXTextureBytes(t, t->resident ? t->residentLevel : t->levels, t->mipmapped);
}

static bool NameFits(const char* name) {
  if (name && std::strlen(name) < sizeof(GXTexture::name)) return true;
  GXReport("texture name '%.40s' is longer than %d characters", name ? name : "",
           int(sizeof(GXTexture::name)) - 1);
  return false;
}

// ---- formats -------------------------------------------------------------------

void GXChooseTextureFormats() {
  GXC* c = GXCurrent;
  struct Preference {
    int formatClass;
    int ids[6];
  };
  static const Preference kPreferences[] = {
      {17, {17, 18, 5, 3, 7}},    {18, {18, 37, 5, 6, 7, 8}}, {3, {3, 18, 5, 7, 8}},
      {5, {5, 6, 18, 7, 8}},      {6, {6, 5, 18, 7, 8}},      {7, {7, 8, 6, 5}},
      {67, {67, 71, 68, 37}},     {68, {68, 67, 37, 71}},     {37, {37, 18, 68, 71, 67}},
      {71, {71, 68, 5, 18, 37}},  {73, {73, 67, 68, 37, 71}},
  };
  for (int32_t& f : c->formatForClass) f = -1;
  int count = c->deviceFormatCount;
  if (count <= 0) return;  // a device without formats serves no class
  if (count > GXMaxDeviceFormats) count = GXMaxDeviceFormats;
  for (const Preference& p : kPreferences) {
    int slot = -1;
    for (int id : p.ids) {
      if (!id) break;
      for (int s = 0; s < count && slot < 0; ++s)
        if (c->deviceFormats[s].id == id) slot = s;
      if (slot >= 0) break;
    }
    c->formatForClass[p.formatClass] = slot >= 0 ? slot : 0;
  }
}

// ---- life of the manager ---------------------------------------------------------

int GXInitTextures() {
  GXC* c = GXCurrent;
  c->textureList = GXSkipListCreate(12);
  c->residentList = GXSkipListCreate(12);
  c->priorityWeight = 1.0f;
  c->recencyWeight = 0.1f;
  c->heatWeight = 0.05f;
  c->ageWeight = 0.05f;
  c->textureSerial = 1;
  std::memset(&c->nullTexture, 0, sizeof c->nullTexture);
  std::strcpy(c->nullTexture.name, "NULL TEXTURE");
  c->residentBytes = c->usedBytes = c->sceneTextureBytes = c->evictedBytes = 0;
  c->workingSetRatio = 0.0f;
  c->textureStackDepth = 0;
  c->appliedTexture = &c->nullTexture;
  GXChooseTextureFormats();
  GXPushNullTexture();
  return 1;
}

void GXFreeAllTextures() {
  GXC* c = GXCurrent;
  if (!c->textureList) return;
  // Each record leaves the list as it is freed: the walk takes the next node
  // first.
  for (GXSkipNode n = GXSkipListFirst(c->textureList), next; n; n = next) {
    next = GXSkipListNext(n);
    auto* t = static_cast<GXTexture*>(GXSkipListItem(n));
    if (t->resident) GXEvictTexture(t);
    if (c->residentList) GXSkipListRemove(c->residentList, t->name);
    c->freeTexture(t);
    GXSkipListRemove(c->textureList, t->name);
    c->free(t);
  }
  // Nothing on the bind stack may point at a freed record.
  c->textureStackDepth = 0;
  GXPushNullTexture();
  c->appliedTexture = &c->nullTexture;
}

int GXShutdownTextures() {
  GXC* c = GXCurrent;
  if (c->textureResidency) GXEvictTextures(1, 1.0f, 1.0f, 1.0f);
  GXFreeAllTextures();
  if (c->textureList) GXSkipListDestroy(c->textureList);
  if (c->residentList) GXSkipListDestroy(c->residentList);
  c->textureList = c->residentList = nullptr;
  return 1;
}

void GXReleaseTextures() { GXShutdownTextures(); }

// ---- records and loading -------------------------------------------------------------

GXTexture* GXCreateTextureRecord(const char* name, int formatClass, int flags, int level, uint32_t recordBytes) {
  GXC* c = GXCurrent;
  if (!NameFits(name) || formatClass < 0 || formatClass > 255) return nullptr;
  int slot = c->formatForClass[formatClass];
  if (slot < 0 || slot >= GXMaxDeviceFormats) return nullptr;
  if (recordBytes < sizeof(GXTexture)) recordBytes = sizeof(GXTexture);
  GXTexture* t = static_cast<GXTexture*>(c->allocate(recordBytes));
  if (!t) return nullptr;
  std::memset(t, 0, recordBytes);
  int cap = GXGetState(GXStateDetailCap);
  if (GXLevelToSize(level) > GXLevelToSize(cap)) level = cap;
  std::strcpy(t->name, name);
  t->levels = level;
  t->mipmapped = (flags & GXLoadMipChain) != 0;
  t->mipCount = t->mipmapped ? (level >= 1 && level <= 10 ? level : 0) : 1;
  t->unitChoice = c->textureUnits < 2            ? 0
                  : (flags & GXLoadFirstUnit)  ? 0
                  : (flags & GXLoadSecondUnit) ? 1
                                               : -1;
  t->width = t->height = GXLevelToSize(level);
  t->lastFrame = -1;  // not yet counted in any frame
  t->serial = c->textureSerial++;
  t->format = c->deviceFormats[slot];
  t->format.keyEnabled = 1;
  t->format.hasAlpha = t->format.alphaMask != 0;
  t->format.keyLow = t->format.keyHigh =
      t->format.paletteBits ? c->colourKey : GXColorToPixel(&t->format, c->colourKey);
  return t;
}

GXTexture* GXCreateTextureRecord(const char* name, int formatClass, int flags, int level) {
  return GXCreateTextureRecord(name, formatClass, flags, level, sizeof(GXTexture));
}

// A single square picture of a texture size larger than its texture (the
// detail cap made the texture smaller) is sampled down to the texture's size, every n-th texel of every
// n-th row, so the texture shows the picture instead of staying blank. The
// copy is top-down; its pixels and alpha live in the two buffers.
// The buffers come from the context's allocator; the caller frees them.
static bool ShrinkImage(const GXImage& image, int size, GXImage* out) {
  GXC* c = GXCurrent;
  GXImage small = image;
  const int step = image.width / size;
  const int bits = image.format.bitsPerPixel > 0 ? image.format.bitsPerPixel : 8 * image.format.bytesPerPixel;
  small.width = small.height = size;
  small.bottomUp = 0;
  small.pitch = (size * bits + 31) / 32 * 4;
  const size_t pixelBytes = size_t(small.pitch) * size;
  auto* pixels = static_cast<uint8_t*>(c->allocate(pixelBytes));
  uint8_t* alpha = image.alpha ? static_cast<uint8_t*>(c->allocate(size_t(size) * size)) : nullptr;
  if (!pixels || (image.alpha && !alpha)) {
    if (pixels) c->free(pixels);
    if (alpha) c->free(alpha);
    return false;
  }
  std::memset(pixels, 0, pixelBytes);
  small.pixels = pixels;
  small.alpha = alpha;
  for (int y = 0; y < size; ++y) {
    int row = y * step;
    int stored = image.bottomUp ? image.height - 1 - row : row;
    for (int x = 0; x < size; ++x) {
      GXImageSetPixel(&small, x, y, GXImageGetPixel(&image, x * step, stored));
      if (alpha) alpha[size_t(y) * size + x] = image.alpha[std::ptrdiff_t(stored) * image.width + x * step];
    }
  }
  *out = small;
  return true;
}

// Copies the top level and, for a mip chain, the smaller levels laid side by
// side in a row below it, into the texture's levels.
static void FillLevels(GXTexture* t, const GXImage& image) {
  if (!t->mipmapped && t->width > 0 && image.width > t->width && image.height >= image.width &&
      GXLevelToSize(GXSizeToLevel(image.width)) == image.width) {
    GXImage small{};
    if (!ShrinkImage(image, t->width, &small)) {
      GXReport("no memory to sample %s down to %dx%d", t->name, t->width, t->width);
      return;
    }
    FillLevels(t, small);
    GXCurrent->free(small.pixels);
    if (small.alpha) GXCurrent->free(small.alpha);
    return;
  }
  GXC* c = GXCurrent;
  int s = image.width;
  int level = GXSizeToLevel(s);
  int last = t->mipmapped ? 1 : t->levels;
  int x = 0, y = 0, step = 0;
  for (int guard = 0; guard < 12 && s > 0; ++guard) {
    if (s <= t->width) {
      GXImage dest{};
      if (c->lockTexture(&dest, t, 2, level) == -1) {
        GXBlitImage(&dest, 0, 0, &image, x, y, s, s);
        c->unlockTexture(t, level);
      }
    }
    if (level == last) break;
    x += step;
    y = image.width;
    step = s / 2;
    s /= 2;
    if (level != 1) --level;
  }
}

namespace {

// Reads one BMP of a texture, reporting a failure in the words of the
// header, info or palette step that failed; `suffix` follows the name in
// the report (the colour file is named without its extension).
bool ReadTextureFile(GXImage* image, GXFileData file, const char* name, const char* suffix) {
  switch (GXReadBMP(image, file.data, file.size)) {
    case GXBMPOk:
      return true;
    case GXBMPBadFileHeader:
      GXReport("BMP_BitmapFileHeader() failed on file '%s%s'.\n", name, suffix);
      return false;
    case GXBMPBadInfoHeader:
      GXReport("BMP_BitmapInfoHeader() failed on file '%s%s'.\n", name, suffix);
      return false;
    default:
      GXReport("BMP_BitmapPalette() failed on file '%s%s'.\n", name, suffix);
      return false;
  }
}

}  // namespace

int GXReadTextureBMP(const char* name, GXFileData colour, GXFileData alphaFile, GXImage* main,
                     std::vector<uint8_t>* alpha) {
  const char* n = name ? name : "";
  *main = GXImage{};
  alpha->clear();
  if (!ReadTextureFile(main, colour, n, ".bmp")) return 0;
  if (!alphaFile.data || alphaFile.size <= 0) return 1;
  GXImage a{};
  if (!ReadTextureFile(&a, alphaFile, n, "")) return 0;
  if (a.width != main->width || a.height != main->height) {
    GXReport("Palettized BMP file width, height not same as alpha BMP file.\n");
    return 0;
  }
  // One byte per pixel, rows of width bytes in the colour file's row order.
  alpha->resize(size_t(main->width) * size_t(main->height));
  for (int y = 0; y < main->height; ++y) {
    const int row = a.bottomUp == main->bottomUp ? y : main->height - 1 - y;
    std::memcpy(&(*alpha)[size_t(y) * size_t(main->width)], a.pixels + size_t(row) * size_t(a.pitch),
                size_t(main->width));
  }
  GXAlphaPaletteToGrey(alpha->data(), int(alpha->size()), a.palette);
  return 1;
}

GXTexture* GXLoadTextureFile(const char* name, int formatClass, int flags) {
  GXC* c = GXCurrent;
  if (!NameFits(name) || formatClass < 0 || formatClass > 255) return nullptr;
  int slot = c->formatForClass[formatClass];
  if (slot < 0 || slot >= GXMaxDeviceFormats) return nullptr;
  char file[32];
  std::snprintf(file, sizeof file, "%s.bmp", name);
  int32_t mainSize = 0, alphaSize = 0;
  void* main = c->loadFile ? c->loadFile(&mainSize, file) : nullptr;
  if (!main) {
    GXReport("Texture load failed on '%s'.", name);
    return nullptr;
  }
  std::snprintf(file, sizeof file, "%sa.bmp", name);
  void* alpha = c->loadFile(&alphaSize, file);
  GXImage image{};
  GXTexture* t = c->loadTextureBMP(name, &image, c->deviceFormats[slot].id, flags, 2, GXFileData{main, mainSize},
                                   GXFileData{alpha, alpha ? alphaSize : 0});
  if (t) {
    for (uint32_t& p : image.palette) {
      p = (uint32_t(c->gammaAlpha[p >> 24]) << 24) | (uint32_t(c->gammaRed[(p >> 16) & 255]) << 16) |
          (uint32_t(c->gammaGreen[(p >> 8) & 255]) << 8) | c->gammaBlue[p & 255];
    }
    if (t->format.paletteBits) c->updateTexturePalette(t, image.palette, 256);
    if (image.pixels && image.width > 0) FillLevels(t, image);
    c->setTextureColorKey(t, c->colourKey);
  }
  if (alpha) c->freeFile(alpha);
  c->freeFile(main);
  return t;
}

GXTexture* GXFindTexture(const char* name) {
  GXC* c = GXCurrent;
  if (!name || !c->textureList) return nullptr;
  GXSkipNode n = GXSkipListFind(c->textureList, name);
  return n ? static_cast<GXTexture*>(GXSkipListItem(n)) : nullptr;
}

static GXTexture* FindOrLoad(const char* name, int formatClass, int flags) {
  GXC* c = GXCurrent;
  if (!NameFits(name)) return nullptr;
  if (GXTexture* t = GXFindTexture(name)) return t;
  GXTexture* t = GXLoadTextureFile(name, formatClass, flags);
  if (t) GXSkipListInsert(c->textureList, t);
  return t;
}

GXTexture* GXPushTextureByName(const char* name, int formatClass, int flags) {
  GXTexture* t = FindOrLoad(name, formatClass, flags);
  GXPushTexture(t);
  return t ? t : &GXCurrent->nullTexture;
}

GXTexture* GXLoadTexture(const char* name, int formatClass, int flags) {
  GXTexture* t = FindOrLoad(name, formatClass, flags | 1);
  return t ? t : &GXCurrent->nullTexture;
}

// ---- the bind stack ------------------------------------------------------------

void GXPushTexture(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t) t = &c->nullTexture;
  if (c->textureStackDepth >= GXTextureStackSize) {
    GXReport("texture stack full (%d entries), push refused", GXTextureStackSize);
    return;
  }
  c->textureStack[c->textureStackDepth++] = t;
  t->useCount += 1;
  c->currentTexture = t;
}

void GXPushNullTexture() { GXPushTexture(&GXCurrent->nullTexture); }

void GXPopTexture() {
  GXC* c = GXCurrent;
  if (c->textureStackDepth <= 1) {
    GXReport("texture stack holds only its bottom entry, pop refused");
    return;
  }
  GXTexture* t = c->textureStack[--c->textureStackDepth];
  t->useCount -= 1;
  c->currentTexture = c->textureStack[c->textureStackDepth - 1];
}

void GXReplaceTexture(GXTexture* t) {
  GXPopTexture();
  GXPushTexture(t);
}

GXTexture* GXGetCurrentTexture() { return GXCurrent->currentTexture; }

void GXResetTextureStack() {
  GXC* c = GXCurrent;
  for (int i = 0; i < c->textureStackDepth; ++i) c->textureStack[i]->useCount = 0;
  c->textureStackDepth = 0;
  GXPushNullTexture();
}

// ---- residency and eviction ------------------------------------------------------

static bool PassesEviction(const GXTexture* t, float p, float r, float h) {
  GXC* c = GXCurrent;
  if (t->priority * c->priorityWeight > p) return false;
  if (1.0f / (float(t->framesUnused) * c->recencyWeight + 1.0f) <= r) return true;
  return 1.0f - 1.0f / (float(t->heat) * c->heatWeight + 1.0f) <= h;
}

// Calls f on every resident texture in name order. f may evict the texture
// it is given (the walk has taken the next node already), nothing else; no
// memory is taken, so this can run every frame.
template <typename F>
static void ForEachResident(F f) {
  GXSkipList* list = GXCurrent->residentList;
  if (!list) return;
  for (GXSkipNode n = GXSkipListFirst(list), next; n; n = next) {
    next = GXSkipListNext(n);
    f(static_cast<GXTexture*>(GXSkipListItem(n)));
  }
}

int GXEvictTexture(GXTexture* t) {
  GXC* c = GXCurrent;
  if (!t || !t->resident) return -1;
  int32_t bytes = HeldBytes(t);
  c->evictedBytes += bytes;
  int result = c->unloadVideoTexture(t);
  if (result == -1) {
    GXSkipListRemove(c->residentList, t->name);
    c->residentBytes -= bytes;
    t->resident = 0;
    t->backEndHandle = 0;
  }
  return result;
}

void GXEvictTextures(int includeLocked, float p, float r, float h) {
  ForEachResident([&](GXTexture* t) {
    if ((includeLocked || !t->locked) && PassesEviction(t, p, r, h)) GXEvictTexture(t);
  });
}

// The passing texture whose bytes exceed need by the least; textures smaller
// than need cannot make room alone and are left out. The first in name order
// wins a tie.
static void EvictBestFit(float limit, int32_t need) {
  GXTexture* best = nullptr;
  uint32_t bestFit = 0;
  ForEachResident([&](GXTexture* t) {
    if (t->locked || HeldBytes(t) < need || !PassesEviction(t, limit, limit, limit)) return;
    uint32_t fit = uint32_t(HeldBytes(t) - need);
    if (!best || fit < bestFit) {
      best = t;
      bestFit = fit;
    }
  });
  if (best) GXEvictTexture(best);
}

static bool Upload(GXTexture* t, int first, int last) {
  GXC* c = GXCurrent;
  if (c->loadVideoTexture(t, first, last) != -1) return false;
  t->resident = 1;
  t->framesUnused = t->framesResident = t->heat = 0;
  t->priority = 0.0f;
  int32_t bytes = GXTextureBytes(t, t->residentLevel, t->mipmapped);
  c->residentBytes += bytes;
  GXStatRingAdd(&c->statRings[0], bytes);
  GXSkipListInsert(c->residentList, t);
  return true;
}

static void MakeResident(GXTexture* t) {
  GXC* c = GXCurrent;
  int cap = GXGetState(GXStateResidencyLevel);
  int first = t->levels, last = t->levels;
  if (t->mipmapped) {
    first = 1;
    last = t->levels < cap ? t->levels : cap;
  }
  // Loaded at a lower detail than now allowed: load it again.
  if (t->resident && t->mipmapped && t->residentLevel < cap && t->residentLevel != t->levels) GXEvictTexture(t);
  if (t->resident) return;
  if (Upload(t, first, last)) return;

  // Texture memory is full: evict by the ladder until the upload fits. Both
  // rows of the ladder hold the same limits, so the working-set ratio that
  // picks the row makes no difference.
  static const float kLimits[5] = {0.001f, 0.01f, 0.1f, 0.4f, 1.0f};
  int32_t need = GXTextureBytes(t, last, t->mipmapped);
  for (int step = 0; step < 2; ++step) {
    EvictBestFit(kLimits[step], need);
    if (Upload(t, first, last)) return;
  }
  for (float limit : kLimits) {
    GXEvictTextures(0, limit, limit, limit);
    if (Upload(t, first, last)) return;
  }
  ForEachResident([&](GXTexture* other) {
    if (other->priority * c->priorityWeight <= 1.0f) GXEvictTexture(other);
  });
  Upload(t, first, last);
}

void GXUpdateTextureResidency(int force) {
  GXC* c = GXCurrent;
  GXTexture* t = c->currentTexture;
  if (!t) t = c->currentTexture = &c->nullTexture;
  if (!force && c->appliedTexture && t->serial == c->appliedTexture->serial) return;
  if (t->serial != 0) {
    if (c->textureResidency) MakeResident(t);
    if (c->statRings[0].mask) {
      if (t->lastFrame != c->frameCount) {
        c->sceneTextureBytes += HeldBytes(t);
        t->lastFrame = c->frameCount;
      }
      t->framesUnused = 0;
    }
  }
  c->setTexture(t);
  c->appliedTexture = t;
}

void GXAgeTextures() {
  GXC* c = GXCurrent;
  c->usedBytes = 0;
  ForEachResident([&](GXTexture* t) {
    if (t->framesUnused == 0) {
      t->heat = t->heat + 8 > 256 ? 256 : t->heat + 8;
      c->usedBytes += HeldBytes(t);
    } else {
      t->heat = t->heat > 0 ? t->heat - 1 : 0;
    }
    t->framesResident += 1;
    t->framesUnused += 1;
  });
  c->workingSetRatio = float(c->usedBytes) / float(c->residentBytes + 1);
}

// ---- texels --------------------------------------------------------------------

void GXSetTexel(GXTexture* t, int x, int y, uint32_t value) {
  GXC* c = GXCurrent;
  GXImage image{};
  if (!t || t->width <= 0 || c->lockTexture(&image, t, 2, t->levels) != -1) return;
  if (image.pixels && x >= 0 && y >= 0 && x < image.width && y < image.height) GXImageSetPixel(&image, x, y, value);
  c->unlockTexture(t, t->levels);
}

uint32_t GXGetTexelAt(GXTexture* t, int x, int y) {
  GXC* c = GXCurrent;
  GXImage image{};
  if (!t || t->width <= 0 || c->lockTexture(&image, t, 0, t->levels) != -1) return 0;
  uint32_t colour = 0;
  if (image.pixels && x >= 0 && y >= 0 && x < image.width && y < image.height) {
    uint32_t pixel = GXImageGetPixel(&image, x, y);
    colour = image.format.id == GXFormatPal8 ? image.palette[pixel & 255] : GXPixelToColor(&image.format, pixel);
  }
  c->unlockTexture(t, t->levels);
  return colour;
}

uint32_t GXGetTexel(GXTexture* t, float u, float v) {
  if (!t || t->width <= 0 || t->height <= 0) return 0;
  int x = int(std::lrint(double(t->width) * u)) & (t->width - 1);
  int y = int(std::lrint(double(t->height) * v)) & (t->height - 1);
  return GXGetTexelAt(t, x, y);
}
