/*
 * Stands in for a graphics device without drawing: each slot function logs its call, then answers
 * from settings held in one shared device object. GXNullRegister offers the driver to GX, Start
 * installs the slot table into a context, and calls through that context then land here. Contexts
 * share the log, texture stores, memory count and frame buffer. Settings that Start reads must be
 * in place before GXInit, and after any reset, which discards them.
 */
#include "gx/null/GXNullBackEnd.h"

#include <cstdlib>
#include <cstring>

// The order matters: all results become 1 first, then the exceptions overwrite theirs. The results
// array has no initializer of its own, so a new device needs this call before a slot reads it.
static void DefaultResults(GXNullDevice& d) {
  for (int& r : d.results) r = 1;
  for (int s : {GXNullLockTexture, GXNullUnlockTexture, GXNullCreateTextureSurface, GXNullUpdateTexturePalette,
                GXNullLoadVideoTexture, GXNullUnloadVideoTexture, GXNullLockFrameBuffer, GXNullWriteFrameBuffer,
                GXNullReadFrameBuffer})
    d.results[s] = -1;
  d.results[GXNullUnlockFrameBuffer] = 0;
}

static GXNullDevice gxNull = [] {
  GXNullDevice d;
  DefaultResults(d);
  return d;
}();

GXNullDevice& GXNullState() { return gxNull; }

void GXNullReset() {
  // Assigns into the same object, so a reference from GXNullState stays valid, but pointers into
  // its log or texture stores do not.
  gxNull = GXNullDevice{};
  DefaultResults(gxNull);
}

// The returned reference points into the calls vector and holds only until the next Record, which
// may move the entries; finish filling one call before logging another.
static GXNullCall& Record(int slot, std::initializer_list<double> args = {}) {
  GXNullCall call;
  call.slot = slot;
  call.args = args;
  // Without a current context the words stay zero. The length is that of the context's array, so
  // GXNullCall::state must be at least as large.
  if (GXCurrent) std::memcpy(call.state.data(), GXCurrent->state, sizeof GXCurrent->state);
  gxNull.calls.push_back(std::move(call));
  return gxNull.calls.back();
}

// Copies the arrays so that the log stays readable after the caller reuses its buffers.
static void RecordDraw(int slot, const GXVertex* v, int n, const int16_t* idx, int count) {
  GXNullCall& c = Record(slot, {double(n), double(count)});
  if (v && n > 0) c.vertices.assign(v, v + n);
  if (idx && count > 0) c.indices.assign(idx, idx + count);
}

static void ApplyState(int force) {
  Record(GXNullApplyState, {double(force)});
  // A back end keeps the record it applied.
  std::memcpy(GXCurrent->appliedState, GXCurrent->state, sizeof GXCurrent->state);
}
static int ResolveTextureFormat(int format, int keyed) {
  Record(GXNullResolveTextureFormat, {double(format), double(keyed)});
  return gxNull.resolvedFormat ? gxNull.resolvedFormat : format;
}
static void Present() { Record(GXNullPresent, {double(GXCurrent->vsync)}); }
static int Suspend() {
  Record(GXNullSuspend);
  return gxNull.results[GXNullSuspend];
}
static int Restore() {
  Record(GXNullRestore);
  return gxNull.results[GXNullRestore];
}
static void Clear(uint32_t colour, int flags) { Record(GXNullClear, {double(colour), double(flags)}); }
static void BeginScene(int x0, int y0, int x1, int y1) {
  Record(GXNullBeginScene, {double(x0), double(y0), double(x1), double(y1)});
}
static void EndScene() { Record(GXNullEndScene); }
static void ProbeCaps() {
  Record(GXNullProbeCaps);
  std::memcpy(GXCurrent->caps, gxNull.caps, sizeof gxNull.caps);
  GXCurrent->blendPath = gxNull.blendPath;
  GXCurrent->preferredMinFilter = gxNull.preferredMinFilter;
  GXCurrent->preferredMagFilter = gxNull.preferredMagFilter;
}
static void SelectRenderBuffer(int buffer) { Record(GXNullSelectRenderBuffer, {double(buffer)}); }
static void SetFog(int mode, float r, float g, float b, float start, float end, float density) {
  Record(GXNullSetFog, {double(mode), r, g, b, start, end, density});
  GXC* c = GXCurrent;
  c->fogMode = mode;
  c->fogRed = r;
  c->fogGreen = g;
  c->fogBlue = b;
  c->fogDensity = density;
}
static int SetTexture(GXTexture* t) {
  Record(GXNullSetTexture).object = t;
  return gxNull.results[GXNullSetTexture];
}
// 4-bit rows pack two pixels to a byte and round up, so 5 pixels take 3 bytes. Other formats count
// at least 1 byte per pixel, even when bytesPerPixel is 0.
static int PixelRowBytes(const GXPixelFormat& f, int size) {
  return f.bitsPerPixel == 4 ? (size + 1) / 2 : size * (f.bytesPerPixel > 0 ? f.bytesPerPixel : 1);
}
static int LockTexture(GXImage* image, GXTexture* t, int mode, int level) {
  Record(GXNullLockTexture, {double(mode), double(level)}).object = t;
  int result = gxNull.results[GXNullLockTexture];
  // Only -1 lets the lock go on; another result goes back with image untouched. Stores are indexed
  // directly by level, 1 to 11, so entry 0 of the 12 is unused.
  if (result != -1 || !t || !image || level < 1 || level > 11) return result;
  int size = GXLevelToSize(level);
  GXNullDevice::Levels& store = gxNull.textures[t];
  std::vector<uint8_t>& bytes = store.level[level];
  int pitch = PixelRowBytes(t->format, size);
  // The store outlives the lock: locking the same level again finds the bytes written before, and
  // added bytes start as zero. A level of size 64 at 2 bytes per pixel has pitch 128 and takes
  // 8192 bytes.
  bytes.resize(size_t(pitch) * size_t(size));
  std::memset(image, 0, sizeof *image);
  image->pixels = bytes.data();
  image->width = image->height = size;
  image->pitch = pitch;
  image->format = t->format;
  std::memcpy(image->palette, store.palette, sizeof store.palette);
  return result;
}
static int UnlockTexture(GXTexture* t, int level) {
  Record(GXNullUnlockTexture, {double(level)}).object = t;
  return gxNull.results[GXNullUnlockTexture];
}
static int CreateTextureSurface(GXTexture* t) {
  Record(GXNullCreateTextureSurface).object = t;
  return gxNull.results[GXNullCreateTextureSurface];
}
static GXTexture* LoadTextureBMP(const char* name, GXImage* image, int format, int flags, int two,
                                 GXFileData colour, GXFileData alpha) {
  GXNullCall& c = Record(GXNullLoadTextureBMP,
                         {double(format), double(flags), double(two), double(colour.size), double(alpha.size)});
  // c.text serves as the texture's name further down, so no other Record may come in between: it
  // could move c.
  c.text = name ? name : "";
  if (gxNull.loadTextureFails || !GXCurrent->allocate) return nullptr;
  GXImage main{};
  // GXReadBMP serves here as a test of the bytes: a readable BMP drops through to the real load
  // below, anything else becomes a texture of textureSize, with no pixels stored and image left as
  // it was.
  if (gxNull.acceptAnyFile && GXReadBMP(&main, colour.data, colour.size) != GXBMPOk) {
    // A device of the tests that takes any bytes for a texture of its size.
    int mip = gxNull.textureMipChain ? GXLoadMipChain : 0;
    return GXCreateTextureRecord(c.text.c_str(), format, (flags & ~GXLoadMipChain) | mip,
                                 GXSizeToLevel(gxNull.textureSize));
  }
  std::vector<uint8_t> grey;
  if (!GXReadTextureBMP(c.text.c_str(), colour, alpha, &main, &grey)) return nullptr;
  // The file's shape decides the mip flag, whatever the caller passed: 64x96 is a chain, since 64
  // + 32 = 96, while 64x64 is not.
  int mip = main.height == main.width + main.width / 2 ? GXLoadMipChain : 0;
  GXTexture* t = GXCreateTextureRecord(c.text.c_str(), format, (flags & ~GXLoadMipChain) | mip,
                                       GXSizeToLevel(main.width));
  if (!t) return nullptr;
  GXNullDevice::Levels& store = gxNull.textures[t];
  // The store takes over the alpha bytes so that image->alpha, set below, outlives this function;
  // it dies with the store in FreeTexture or GXNullReset.
  store.alpha = std::move(grey);
  if (image) {
    *image = main;
    image->alpha = store.alpha.empty() ? nullptr : store.alpha.data();
  }
  return t;
}
static int UpdateTexturePalette(GXTexture* t, const uint32_t* palette, int count) {
  Record(GXNullUpdateTexturePalette, {double(count)}).object = t;
  // Entries beyond count keep their earlier values. A count of 300 copies 256 entries, the size of
  // the store, though the log shows 300.
  if (t && palette && count > 0) std::memcpy(gxNull.textures[t].palette, palette, sizeof(uint32_t) * size_t(count > 256 ? 256 : count));
  return gxNull.results[GXNullUpdateTexturePalette];
}
static void SetTextureColorKey(GXTexture* t, uint32_t key) { Record(GXNullSetTextureColorKey, {double(key)}).object = t; }
static int LoadVideoTexture(GXTexture* t, int first, int last) {
  Record(GXNullLoadVideoTexture, {double(first), double(last)}).object = t;
  int result = gxNull.results[GXNullLoadVideoTexture];
  if (result != -1 || !t) return result;
  int32_t bytes = GXTextureBytes(t, last, t->mipmapped);
  // An exact fit passes: with a limit of 1000 and 900 in use, 100 bytes load, while 101 give 0 and
  // leave count and texture unchanged.
  if (gxNull.textureMemory > 0 && gxNull.textureMemoryUsed + bytes > gxNull.textureMemory) return 0;
  gxNull.textureMemoryUsed += bytes;
  gxNull.uploadedBytes[t] = bytes;
  t->residentLevel = last;
  return result;
}
static int UnloadVideoTexture(GXTexture* t) {
  Record(GXNullUnloadVideoTexture).object = t;
  int result = gxNull.results[GXNullUnloadVideoTexture];
  if (result == -1) {
    auto it = gxNull.uploadedBytes.find(t);
    // Gives back the amount noted at upload; the erase keeps a second unload from subtracting it
    // again.
    if (it != gxNull.uploadedBytes.end()) {
      gxNull.textureMemoryUsed -= it->second;
      gxNull.uploadedBytes.erase(it);
    }
  }
  return result;
}
// The texture manager frees the record itself; the device drops its copies.
static void FreeTexture(GXTexture* t) {
  Record(GXNullFreeTexture).object = t;
  // Stores are keyed by address, so a new record allocated at this address would otherwise inherit
  // the old pixels and palette.
  gxNull.textures.erase(t);
  gxNull.uploadedBytes.erase(t);
}
static void DrawTriangles(const GXVertex* v, int n, const int16_t* idx, int count) {
  RecordDraw(GXNullDrawTriangles, v, n, idx, count);
}
static void DrawPoints(const GXVertex* v, int n, const int16_t* idx, int count) {
  RecordDraw(GXNullDrawPoints, v, n, idx, count);
}
static void DrawLines(const GXVertex* v, int n, const int16_t* idx, int count) {
  RecordDraw(GXNullDrawLines, v, n, idx, count);
}
// Only logs: texture stores and the memory count survive until GXNullReset.
static void Shutdown() { Record(GXNullShutdown); }

static int LockFrameBuffer(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode) {
  Record(GXNullLockFrameBuffer, {double(buffer), double(mode)}).object = lock;
  int result = gxNull.results[GXNullLockFrameBuffer];
  if (result != -1) return result;
  lock->buffer = buffer;
  lock->mode = mode;
  // Points straight into frameBuffer, so writes through the lock change it at once, and resizing
  // the vector invalidates the pointer.
  lock->pixels = gxNull.frameBuffer.empty() ? nullptr : gxNull.frameBuffer.data();
  lock->pitch = gxNull.framePitch;
  lock->bytesPerPixel = gxNull.frameFormat.bytesPerPixel;
  if (format) *format = gxNull.frameFormat;
  return result;
}
static int UnlockFrameBuffer(GXFrameBufferLock* lock) {
  Record(GXNullUnlockFrameBuffer).object = lock;
  return gxNull.results[GXNullUnlockFrameBuffer];
}
// The byte range of row y from pixel x, or null when it leaves the buffer.
static uint8_t* RowBytes(int x, int y, int bytes) {
  int bpp = gxNull.frameFormat.bytesPerPixel;
  // Negative values must be refused before the casts to size_t, where a bytes of -1 would wrap and
  // slip past the end check.
  if (gxNull.frameBuffer.empty() || x < 0 || y < 0 || y >= gxNull.frameHeight || bytes < 0) return nullptr;
  // With pitch 1600 and 2 bytes per pixel, x 10 in row 2 starts at 3200 + 20 = 3220.
  size_t start = size_t(y) * size_t(gxNull.framePitch) + size_t(x) * size_t(bpp);
  if (start + size_t(bytes) > gxNull.frameBuffer.size()) return nullptr;
  return gxNull.frameBuffer.data() + start;
}
static int WriteFrameBuffer(GXFrameBufferLock* lock, int x, int y, int bytes, const void* source) {
  Record(GXNullWriteFrameBuffer, {double(x), double(y), double(bytes)}).object = lock;
  if (uint8_t* row = RowBytes(x, y, bytes)) std::memcpy(row, source, size_t(bytes));
  return gxNull.results[GXNullWriteFrameBuffer];
}
static int ReadFrameBuffer(GXFrameBufferLock* lock, int x, int y, int bytes, void* destination) {
  Record(GXNullReadFrameBuffer, {double(x), double(y), double(bytes)}).object = lock;
  if (uint8_t* row = RowBytes(x, y, bytes)) std::memcpy(destination, row, size_t(bytes));
  return gxNull.results[GXNullReadFrameBuffer];
}

void GXNullInstall(GXC* context) {
  // Entries match the members of GXBackEnd by position. Some neighbours share a signature, such as
  // the three draw slots, so a swapped pair compiles and misroutes calls silently.
  static const GXBackEnd kTable = {
      ApplyState,         ResolveTextureFormat, Present,
      Suspend,            Restore,              Clear,
      BeginScene,         EndScene,             ProbeCaps,
      SelectRenderBuffer, SetFog,               SetTexture,
      LockTexture,        UnlockTexture,        CreateTextureSurface,
      LoadTextureBMP,     UpdateTexturePalette, SetTextureColorKey,
      LoadVideoTexture,   UnloadVideoTexture,   FreeTexture,
      DrawTriangles,      DrawPoints,           DrawLines,
      Shutdown,           LockFrameBuffer,      UnlockFrameBuffer,
      WriteFrameBuffer,   ReadFrameBuffer,
  };
  static_cast<GXBackEnd&>(*context) = kTable;
}

static int Start(GXC* context, int width, int height, int depth, int zDepth, const uint8_t* deviceId) {
  if (deviceId) std::memcpy(gxNull.startDeviceId, deviceId, sizeof gxNull.startDeviceId);
  Record(GXNullStart, {double(width), double(height), double(depth), double(zDepth),
                       double(context->secondaryDevice)});
  // With startFailures at 2, two starts return 0 and the third goes on. Refused starts are already
  // logged and leave the context as it was.
  if (gxNull.startFailures > 0) {
    --gxNull.startFailures;
    return 0;
  }
  if (gxNull.failSecondary && context->secondaryDevice) return 0;
  GXNullInstall(context);
  context->deviceFormatCount = 0;
  // Formats beyond GXMaxDeviceFormats are dropped without an error.
  for (int id : gxNull.textureFormats)
    if (context->deviceFormatCount < GXMaxDeviceFormats)
      GXStandardFormat(&context->deviceFormats[context->deviceFormatCount++], id);
  context->textureResidency = gxNull.textureResidency;
  return 1;
}

static void Enumerate(GXDeviceInfo* table, int* count, int capacity) {
  for (const GXDeviceInfo& d : gxNull.devices) {
    // Appends behind entries already in the table, and capacity counts those too: with count 3 and
    // capacity 4, only the first of two devices is added.
    if (*count >= capacity) return;
    table[(*count)++] = d;
  }
}

int GXNullRegister(int api) {
  GXBackEndDriver driver{api, "null", Enumerate, Start};
  return GXRegisterBackEnd(&driver);
}

const char* GXNullSlotName(int slot) {
  // Names are picked by index, so their order must follow GXNullSlot. A name left out would still
  // compile and leave the last entry null.
  static const char* const kNames[GXNullSlotCount] = {
      "start", "applyState", "resolveTextureFormat", "present", "suspend", "restore", "clear",
      "beginScene", "endScene", "probeCaps", "selectRenderBuffer", "setFog", "setTexture", "lockTexture",
      "unlockTexture", "createTextureSurface", "loadTextureBMP", "updateTexturePalette", "setTextureColorKey",
      "loadVideoTexture", "unloadVideoTexture", "freeTexture", "drawTriangles", "drawPoints", "drawLines",
      "shutdown", "lockFrameBuffer", "unlockFrameBuffer", "writeFrameBuffer", "readFrameBuffer"};
  return (slot >= 0 && slot < GXNullSlotCount) ? kNames[slot] : "?";
}

std::vector<int> GXNullSlotsCalled() {
  std::vector<int> slots;
  for (const GXNullCall& c : gxNull.calls) slots.push_back(c.slot);
  return slots;
}

// malloc(0) may return null, which would look like a failure, so at least one byte is requested.
static void* NullAllocate(uint32_t size) { return std::malloc(size ? size : 1); }
static void NullFree(void* p) { std::free(p); }
static void* NullLoadFile(int32_t* size, const char* name) {
  auto it = gxNull.files.find(name ? name : "");
  if (it == gxNull.files.end()) return nullptr;
  // The caller gets its own malloc copy, which NullFreeFile can free without touching the stored
  // file.
  void* copy = std::malloc(it->second.size() ? it->second.size() : 1);
  if (!copy) return nullptr;
  if (!it->second.empty()) std::memcpy(copy, it->second.data(), it->second.size());
  *size = static_cast<int32_t>(it->second.size());
  return copy;
}
static void NullFreeFile(void* p) { std::free(p); }
static void NullReserved() {}

int GXNullInitContext(GXC* context, int api) {
  GXNullRegister(api);
  static const uint8_t kNoDevice[16] = {};
  return GXInit(context, NullAllocate, NullFree, NullLoadFile, NullFreeFile, NullReserved, nullptr, api, 0, 800, 600,
                16, 16, kNoDevice);
}

std::vector<uint8_t> GXNullMakeBMP(int width, int height, const std::vector<uint8_t>& pixels,
                                   const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> file(size_t(GXBMP8FileSize(width, height, int(palette.size()))));
  // GXWriteBMP8 gets a bare pixel pointer without a length, so a short pixel vector has to be
  // refused here.
  if (file.empty() || pixels.size() < size_t(width) * size_t(height)) return {};
  GXWriteBMP8(file.data(), int32_t(file.size()), pixels.data(), width, height, palette.data(), int(palette.size()));
  return file;
}

std::vector<uint8_t> GXNullFontBMP() {
  // 6x8 pixels: background 0, frame colour 1 around a 4x6 interior of 2.
  const int w = 6, h = 8;
  std::vector<uint8_t> px(size_t(w * h), 2);
  // The frame overwrites a block filled with 2. The bottom row starts at 7 * 6 = 42, which both
  // loops set to 1, so the corner's 0 must be written after them.
  for (int x = 0; x < w; ++x) px[size_t(x)] = px[size_t((h - 1) * w + x)] = 1;
  for (int y = 0; y < h; ++y) px[size_t(y * w)] = px[size_t(y * w + w - 1)] = 1;
  px[size_t((h - 1) * w)] = 0;  // bottom-left: the background index
  return GXNullMakeBMP(w, h, px, {0x00000000u, 0x00FF0000u, 0x00FFFFFFu});
}
