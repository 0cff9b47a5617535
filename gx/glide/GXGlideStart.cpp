// Glide back end: the board library loaded by name, program start-up and
// exit, device enumeration by board memory, start-up of a context on a board,
// the window, the frame slots, capabilities, format resolution, shut-down and
// the frame-buffer locks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gx/GXState.h"
#include "gx/GXStats.h"
#include "gx/glide/GXGlide.h"
#include "platform/win/files.h"
#include "platform/win/library.h"

// Connects the renderer to a Glide board through a library loaded at run time, whose entry points
// all go through one function table. Registration starts the library and queries the boards once
// per process; enumeration then reads that stored hardware record, and starting a context opens a
// window and copies the slot table into it. From then on the renderer calls these functions
// through the context's slots. One owner context and its state are kept at file level, and the
// accessor gives the state out while that owner is current. Slots that draw, swap, clear or lock
// first flush the waiting specular pass, so that it lands in the buffer and state it was meant
// for.
static void GXEndSceneGlide();

GXGlideFunctions glide;
GXGlideLibrary GXGlide;

namespace {

std::string libraryName = "libvhglide2.so";
bool startupRan = false;

GXC* owner = nullptr;
GXGlideState* state = nullptr;

const char* LibraryName() {
  const char* env = std::getenv("VARNHOLD_GLIDE_LIBRARY");
  // A non-empty environment variable wins over the configured name. The fallback pointer belongs
  // to libraryName and goes stale when that string is next assigned.
  return env && *env ? env : libraryName.c_str();
}

void* OpenLibrary(const char* name) {
  // A name with a slash counts as a path and skips the program folder. A bare name is tried there
  // first, then handed unchanged to the loader.
  if (!std::strchr(name, '/')) {
    // The program's own folder first: that is where the build puts it.
    char path[4096];
    std::string windows = std::string("<EXE>\\") + name;
    if (WinHostPath(windows.c_str(), path, sizeof path))
      if (void* handle = WinLoadLibrary(path)) return handle;
  }
  return WinLoadLibrary(name);
}

// The five formats of the board, in order: 5-6-5, 4-4-4-4, 8-3-3-2 (alpha
// in the high byte), 1-5-5-5 and 8-bit palettized.
void FillDeviceFormats(GXC* c) {
  static const int kIds[5] = {GXFormatRGB565, GXFormatARGB4444, GXFormatARGB8332, GXFormatARGB1555, GXFormatPal8};
  for (int i = 0; i < 5; ++i) {
    GXPixelFormat& f = c->deviceFormats[i];
    GXStandardFormat(&f, kIds[i]);
    // Loss is the number of low bits an 8-bit channel gives up: 5-6-5 gets 3, 2 and 3, and 4-4-4-4
    // gets 4 throughout. Without alpha, both loss and shift are 31, so that an 8-bit alpha shifted
    // right by the loss becomes 0. The palettized format has no channel bits to derive this from
    // and is left as it is.
    if (f.paletteBits == 0) {
      f.redLoss = 8 - f.redBits;
      f.greenLoss = 8 - f.greenBits;
      f.blueLoss = 8 - f.blueBits;
      f.alphaLoss = f.alphaBits ? 8 - f.alphaBits : 31;
      if (!f.alphaBits) f.alphaShift = 31;
    }
    f.keyLow = f.keyHigh = 0;
  }
  c->deviceFormatCount = 5;
}

// The initializer is positional: the entries must stay in the member order of GXBackEnd, or a slot
// will call the wrong function.
const GXBackEnd kSlots = {
    GXApplyStateGlide,        GXResolveTextureFormatGlide, GXPresentGlide,          GXSuspendGlide,
    GXRestoreGlide,           GXClearGlide,                GXBeginSceneGlide,       GXEndSceneGlide,
    GXProbeCapsGlide,         GXSelectRenderBufferGlide,   GXSetFogGlide,           GXSelectTextureGlide,
    GXLockTextureGlide,       GXUnLockTextureFlag,         GXCreateTextureGlide,    GXLoadTextureBMPGlide,
    GXUpdateTexturePaletteGlide, GXSetTextureColorKeyGlide, GXLoadVideoTextureGlide, GXUnloadVideoTextureGlide,
    GXFreeTextureGlide,       GXDrawTrianglesGlide,        GXDrawPointsGlide,       GXDrawLinesGlide,
    GXShutdownGlide,          GXLockFrameBufferGlide,      GXUnLockFrameBufferGlide, GXWriteFrameBufferGlide,
    GXReadFrameBufferGlide,
};

int StartDriver(GXC*, int width, int height, int, int, const uint8_t*) {
  // GXInitGlide reports success as -1 and failure as 0; the driver interface gets 1 and 0.
  return GXInitGlide(width, height) == -1 ? 1 : 0;
}

void EnumerateDriver(GXDeviceInfo* table, int* count, int capacity) {
  if (*count >= capacity) return;
  GXEnumDevicesGlide(table, count);
}

}  // namespace

// Null whenever another context is current, so callers have to test the result before using it.
GXGlideState* GXGetGlideState() { return owner && owner == GXCurrent ? state : nullptr; }

// Takes effect at the next library load; a null or empty name brings back the default.
void GXSetGlideLibraryName(const char* name) { libraryName = name && *name ? name : "libvhglide2.so"; }

// ---- the library ---------------------------------------------------------------------

int GXLoadGlideLibrary(void** handle) {
  *handle = OpenLibrary(LibraryName());
  if (!*handle) return 0;
  // The lookups fill a local table, one pointer after another, so GXGlideFunctions must hold
  // nothing but function pointers in GLIDE_FUNCTIONS order. The global table is replaced after the
  // last lookup succeeds; a missing name unloads the library, nulls the handle and leaves the
  // global table as it was.
  GXGlideFunctions found{};
  void** slot = reinterpret_cast<void**>(&found);
#define GX_GLIDE_LOOKUP(result, name, params)                  \
  *slot = WinGetProcAddress(*handle, #name);                   \
  if (!*slot) {                                                \
    GXReport("Glide: the board library has no %s", #name);     \
    WinFreeLibrary(*handle);                                   \
    *handle = nullptr;                                         \
    return 0;                                                  \
  }                                                            \
  ++slot;
  GLIDE_FUNCTIONS(GX_GLIDE_LOOKUP)
#undef GX_GLIDE_LOOKUP
  glide = found;
  return 1;
}

// Glide is shut down while its code is still mapped, then the library is unloaded. Resetting both
// records afterwards drops the dangling pointers and makes a repeated call harmless.
void GXGlideExit() {
  if (GXGlide.glideReady) glide.grGlideShutdown();
  if (GXGlide.libraryLoaded && GXGlide.handle) WinFreeLibrary(GXGlide.handle);
  GXGlide = GXGlideLibrary{};
  glide = GXGlideFunctions{};
  startupRan = false;
}

void GXGlideStartup() {
  // A second start first tears down the earlier one, so the library handle is not leaked.
  if (startupRan) GXGlideExit();
  startupRan = true;
  GXGlide = GXGlideLibrary{};
  // Set before the load, so that the library finds it in the environment however early it looks.
  setenv("FX_GLIDE_NO_SPLASH", "1", 1);
  // startupRan stays true after a failed load, so GXRegisterGlide does not try again; an explicit
  // call to this function does.
  if (!GXLoadGlideLibrary(&GXGlide.handle)) return;
  GXGlide.libraryLoaded = 1;
  GlideHwConfig boards{};
  // With no board found the library stays loaded but glideReady stays 0, which makes enumeration
  // add nothing and GXInitGlide fail.
  if (glide.grSstQueryBoards(&boards) && boards.boardCount > 0) {
    GXGlide.boardCount = boards.boardCount < GlideMaxBoards ? boards.boardCount : GlideMaxBoards;
    glide.grGlideInit();
    glide.grSstQueryHardware(&GXGlide.hardware);
    GXGlide.glideReady = 1;
  }
  // Exit handlers run in reverse order: registered after this load, the
  // shut-down comes before the library's own static objects go. A second
  // run of the handler finds nothing loaded.
  std::atexit(GXGlideExit);
}

int GXRegisterGlide() {
  GXDrawTextureMemoryMap = GXDrawTMUMaps;
  if (!startupRan) GXGlideStartup();
  GXBackEndDriver driver{GXApiGlide, "Glide", EnumerateDriver, StartDriver};
  return GXRegisterBackEnd(&driver);
}

// ---- devices ------------------------------------------------------------------------

int GXEnumDevicesGlide(GXDeviceInfo* table, int* count) {
  // No usable board counts as success with no entries added; 0 is returned when the table fills up
  // before the last board.
  if (!GXGlide.glideReady) return 1;
  static const GXDisplayMode kModes[5] = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {1280, 1024, 16},
                                          {1600, 1200, 16}};
  for (int b = 0; b < GXGlide.boardCount; ++b) {
    if (*count >= GXMaxDevices) return 0;
    GXDeviceInfo& d = table[*count];
    std::memset(&d, 0, sizeof d);
    d.api = GXApiGlide;
    d.index = b;
    std::strcpy(d.name, "3Dfx Glide 2x");
    const GlideBoardConfig& board = GXGlide.hardware.boards[b];
    // Memory decides how many modes are offered. A type 3 board with 4 MB and sli set counts as 8
    // MB and gets three modes; without sli it counts as 4 and gets two. A type 2 board counts as 2
    // MB and gets 640 x 480 alone.
    int memory = 4;
    switch (board.type) {
      case 0: case 1: memory = board.frameBufferMB; break;
      case 2: memory = 2; break;
      case 3: memory = board.sli ? board.frameBufferMB * 2 : board.frameBufferMB; break;
      default: memory = 4; break;
    }
    d.modeCount = memory == 2 ? 1 : memory == 4 ? 2 : 3;
    for (int m = 0; m < d.modeCount; ++m) d.modes[m] = kModes[m];
    *count += 1;
  }
  return 1;
}

// ---- start-up ----------------------------------------------------------------------

int GXInitGlide(int width, int height) {
  GXC* c = GXCurrent;
  if (!GXGlide.glideReady || !c) return 0;
  // A device index outside the boards found falls back to board 0, and the context is updated to
  // match.
  if (c->secondaryDevice >= GXGlide.boardCount || c->secondaryDevice < 0) c->secondaryDevice = 0;
  const int board = c->secondaryDevice;
  glide.grSstSelect(board);
  const GlideBoardConfig& config = GXGlide.hardware.boards[board];
  // At most two units are used, the number GXTMU has room for; a type 2 board gets one whatever
  // its tmuCount says.
  c->textureUnits = config.type != 2 && config.tmuCount > 1 ? 2 : 1;

  GXGlideState* s = c->allocate ? static_cast<GXGlideState*>(c->allocate(sizeof(GXGlideState))) : nullptr;
  if (!s) return 0;
  std::memset(s, 0, sizeof *s);
  // Set before the window is opened, because GXOpenGlideWindow writes into the state. If opening
  // fails, both pointers are cleared again along with the freed block.
  owner = c;
  state = s;
  if (!GXOpenGlideWindow(width, height)) {
    c->free(s);
    owner = nullptr;
    state = nullptr;
    return 0;
  }
  c->textureResidency = 1;
  // Installed after the window has opened, so a failed start leaves the context's slots untouched.
  static_cast<GXBackEnd&>(*c) = kSlots;
  FillDeviceFormats(c);
  s->lastPalette = nullptr;
  // Needs the selected, opened board: it asks Glide for each unit's address range and builds the
  // free lists from it.
  GXInitTextureMemory(c->textureUnits);
  c->texelOffset = 0.0f;
  c->texelBias = 0.0f;
  // The board samples at pixel centres of the positions it is given. The
  // snap moves a corner to the nearest sixteenth of a pixel (within the
  // drawers' margin) or to the nearest whole pixel, which makes a triangle
  // lying between two centres a line or a point that lights none.
  c->samplesKnown = 1;
  c->sampleOffset[0] = c->sampleOffset[1] = 0.5f;
  return -1;
}

int GXOpenGlideWindow(int width, int height) {
  GXC* c = GXCurrent;
  GXGlideState* s = state;
  int code = 0;
  // Any other size returns 0 before the board is touched. 960 x 720 is accepted here although
  // enumeration does not list it.
  if (width == 640 && height == 480) code = 7;
  else if (width == 800 && height == 600) code = 8;
  else if (width == 960 && height == 720) code = 9;
  else if (width == 1024 && height == 768) code = 12;
  else return 0;
  if (glide.grSstWinOpen(c->window, 3, 0, 0, 0, 2, 0)) glide.grSstWinClose();
  // The same request is made twice, then once more with a different third argument; the function
  // gives up after all three fail.
  if (!glide.grSstWinOpen(c->window, code, 1, 0, 0, 2, 1) && !glide.grSstWinOpen(c->window, code, 1, 0, 0, 2, 1) &&
      !glide.grSstWinOpen(c->window, code, 0, 0, 0, 2, 1))
    return 0;
  if (s) {
    s->swapMode = 2;
    s->sourcedTexture = nullptr;  // the opened board holds no texture
  }
  glide.grConstantColorValue(0);
  // Depth buffering and depth writes go on before the clears, since grBufferClear leaves depth
  // alone while they are off. Both colour buffers are cleared, then the one that becomes the back
  // buffer after the swap is cleared once more.
  glide.grDepthBufferMode(2);
  glide.grDepthMask(1);
  glide.grRenderBuffer(0);
  glide.grBufferClear(0, 0, 0xFFFF);
  glide.grRenderBuffer(1);
  glide.grBufferClear(0, 0, 0xFFFF);
  glide.grBufferSwap(0);
  glide.grBufferClear(0, 0, 0xFFFF);
  return 1;
}

// ---- frame slots ---------------------------------------------------------------------

void GXPresentGlide() {
  // The waiting pass belongs to the finished frame, so it has to be drawn before the swap.
  GXGlideDrawWaitingSpecular();
  glide.grBufferSwap(1);
}

int GXSuspendGlide() {
  GXGlideDrawWaitingSpecular();
  // Textures are evicted while the board is still open, after the waiting pass that may read them.
  GXEvictTextures(1, 1.0f, 1.0f, 1.0f);
  glide.grSstWinClose();
  return 1;
}

int GXRestoreGlide() {
  GXC* c = GXCurrent;
  if (!GXOpenGlideWindow(c->screenWidth, c->screenHeight)) return 0;
  GXApplyStateGlide(1);
  // The reopened board holds no texture: the next draw binds (and
  // downloads) the current one again.
  c->appliedTexture = &c->nullTexture;
  // Palettes are compared by pointer, so forgetting the last one forces a new download at the next
  // bind of a palettized texture.
  if (state) state->lastPalette = nullptr;
  // Clears are limited to the clip window, so it is opened to the full screen for both buffers;
  // the viewport's own window is put back at the end.
  glide.grClipWindow(0, 0, uint32_t(c->screenWidth), uint32_t(c->screenHeight));
  // Read before the selections below, so that the last one can return to it.
  const int previous = c->renderBuffer;
  GXSelectRenderBuffer(0);
  GXClear(0, 3);
  GXSelectRenderBuffer(1);
  GXClear(0, 3);
  GXSelectRenderBuffer(previous);
  const float* v = c->viewport;
  glide.grClipWindow(uint32_t(int(v[0])), uint32_t(int(v[1])), uint32_t(int(v[2])), uint32_t(int(v[3])));
  return 1;
}

void GXSelectRenderBufferGlide(int buffer) {
  GXGlideDrawWaitingSpecular();
  // Any other buffer number leaves the selection unchanged.
  if (buffer == 0) glide.grRenderBuffer(0);
  else if (buffer == 1) glide.grRenderBuffer(1);
}

void GXClearGlide(uint32_t colour, int flags) {
  GXC* c = GXCurrent;
  GXGlideDrawWaitingSpecular();
  // Glide clears what the write masks let through: 1 clears colour, 2 depth, 3 both. Other values
  // use the masks as they stand.
  switch (flags) {
    case 1: glide.grColorMask(1, 0); glide.grDepthMask(0); break;
    case 2: glide.grColorMask(0, 0); glide.grDepthMask(1); break;
    case 3: glide.grColorMask(1, 0); glide.grDepthMask(1); break;
    default: break;
  }
  GXStatRingAdd(&c->statRings[GXRingStateChanges], 2);
  glide.grBufferClear(colour, 0, 0xFFFF);
  // The masks of the state go back at once.
  c->appliedState[0] = (c->appliedState[0] & ~0xFFFFFF) | (~c->state[0] & 0xFFFFFF);
  // Storing the complement of the wanted bit makes applied and wanted state differ whatever the
  // value: with bit 9 set in state[1], the applied bit becomes 0. applyState then has a difference
  // to act on.
  c->appliedState[1] = (c->appliedState[1] & ~(1 << 9)) | (~c->state[1] & (1 << 9));
  c->applyState(0);
}

void GXBeginSceneGlide(int x0, int y0, int x1, int y1) {
  GXC* c = GXCurrent;
  GXGlideDrawWaitingSpecular();
  // The scene rectangle is inclusive; the board's clip window ends past its
  // last column and row. Both are cut to the screen.
  const int right = std::clamp(x1 + 1, 0, c->screenWidth), bottom = std::clamp(y1 + 1, 0, c->screenHeight);
  // The left and top edges are cut against right and bottom rather than the screen, so the window
  // cannot turn inside out: x0 = 50 with x1 = -5 gives 0 to 0. An inclusive x1 of 639 on a
  // 640-wide screen gives a right edge of 640.
  glide.grClipWindow(uint32_t(std::clamp(x0, 0, right)), uint32_t(std::clamp(y0, 0, bottom)), uint32_t(right),
                     uint32_t(bottom));
  GXStatRingAdd(&c->statRings[GXRingStateChanges], 4);
  if (state) state->lastPalette = nullptr;
}

void GXEndSceneGlide() { GXGlideDrawWaitingSpecular(); }

void GXProbeCapsGlide() {
  GXC* c = GXCurrent;
  // Depends on the order of the capability enumeration. The exceptions must follow the loop, which
  // would otherwise overwrite those inside its range.
  for (int f = capAlphaKey; f <= capKeyRGB; ++f) c->caps[f] = 1;
  c->caps[capKeyAlpha2] = 0;
  c->caps[capDeviceA] = 1;
  c->caps[capFilterKey] = 0;
  c->preferredMinFilter = c->preferredMagFilter = 4;
}

void GXShutdownGlide() {
  GXC* c = GXCurrent;
  // A second call, or one from a context that does not own the board, does nothing.
  if (!state || owner != c) return;
  // The waiting pass is dropped, not drawn, as the window is about to close.
  GXGlideForgetWaitingSpecular();
  GXClearTextureMemory();
  glide.grSstWinClose();
  c->samplesKnown = 0;
  c->free(state);
  state = nullptr;
  owner = nullptr;
}

int GXResolveTextureFormatGlide(int id, int colourKeyed) {
  GXC* c = GXCurrent;
  // A keyed format the board cannot key directly is swapped for one with alpha, so that the key
  // can be carried there: keyed RGB565 without capKeyRGB becomes ARGB1555.
  if (colourKeyed) {
    if ((id == GXFormatPal4 || id == GXFormatPal8) && !c->caps[capKeyPalettized]) id = GXFormatARGB1555;
    if ((id == GXFormatRGB555 || id == GXFormatRGB565) && !c->caps[capKeyRGB]) id = GXFormatARGB1555;
    if ((id == GXFormatRGB888 || id == GXFormatRGB888x32) && !c->caps[capKeyRGB]) id = GXFormatARGB8888;
  }
  int slot = id >= 0 && id < 256 ? c->formatForClass[id] : -1;
  // Unknown ids and classes without a match fall back to slot 0, which FillDeviceFormats sets to
  // RGB565.
  if (slot < 0 || slot >= c->deviceFormatCount) slot = 0;
  return c->deviceFormats[slot].id;
}

// ---- frame-buffer locks ------------------------------------------------------------

int GXLockFrameBufferGlide(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode) {
  GXC* c = GXCurrent;
  if (!lock || !state) return 1;
  GXGlideDrawWaitingSpecular();
  // An out-of-range buffer or mode keeps the value already in the lock, so the caller must have
  // filled it in beforehand.
  if (buffer == 0 || buffer == 1) lock->buffer = buffer;
  if (mode == 0 || mode == 1) lock->mode = mode;
  GlideLfbInfo& info = state->lfb;
  std::memset(&info, 0, sizeof info);
  // Glide expects the structure's size to be filled in before the call.
  info.size = sizeof info;
  if (!glide.grLfbLock(lock->mode, lock->buffer, 0xFF, 0, 0, &info)) return 1;
  // A write lock is kept only with write mode 0, Glide's 5-6-5 layout, matching the format
  // reported below. Each failure after this point unlocks first, so the board is not left locked.
  if (lock->mode == 1 && info.writeMode != 0) {
    glide.grLfbUnlock(lock->mode, lock->buffer);
    return 1;
  }
  int slot = c->formatForClass[GXFormatRGB565];
  if (slot < 0 || slot >= c->deviceFormatCount || c->deviceFormats[slot].id != GXFormatRGB565) {
    glide.grLfbUnlock(lock->mode, lock->buffer);
    return 1;
  }
  if (format) *format = c->deviceFormats[slot];
  lock->pixels = static_cast<uint8_t*>(info.lfbPtr);
  lock->pitch = int32_t(info.strideInBytes);
  lock->bytesPerPixel = 2;
  return -1;
}

int GXUnLockFrameBufferGlide(GXFrameBufferLock* lock) {
  if (!lock) return 1;
  glide.grLfbUnlock(lock->mode, lock->buffer);
  // With pixels null, later reads and writes through this lock return 1 instead of touching
  // unmapped memory.
  lock->pixels = nullptr;
  return -1;
}

// Copies stay inside the locked buffer: a row of the screen at most, from
// a position on it.
static uint8_t* LockedAddress(GXFrameBufferLock* lock, int x, int y, int count) {
  GXC* c = GXCurrent;
  // count is in bytes and must be even, as a pixel takes two. With a pitch of 1280, x = 600 and
  // count = 80 just fit (1200 + 80); 82 is refused.
  if (!lock || !lock->pixels || count < 0 || (count & 1) || x < 0 || y < 0 || x >= c->screenWidth ||
      y >= c->screenHeight || x * 2 + count > lock->pitch)
    return nullptr;
  return lock->pixels + size_t(y) * size_t(lock->pitch) + size_t(x) * 2;
}

int GXWriteFrameBufferGlide(GXFrameBufferLock* lock, int x, int y, int count, const void* source) {
  uint8_t* at = LockedAddress(lock, x, y, count);
  // A refused position or a null source returns 1 with nothing copied; a count of 0 at a valid
  // position succeeds.
  if (!at || !source) return 1;
  std::memcpy(at, source, size_t(count));
  return -1;
}

int GXReadFrameBufferGlide(GXFrameBufferLock* lock, int x, int y, int count, void* destination) {
  uint8_t* at = LockedAddress(lock, x, y, count);
  if (!at || !destination) return 1;
  std::memcpy(destination, at, size_t(count));
  return -1;
}
