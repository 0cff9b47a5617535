#include "app/display.h"

#include <cstring>

#include "app/application.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "gx/GXContext.h"
#include "platform/opengl/gl_layer.h"
#include "platform/win/window.h"
#include "scene/text/frame_stats.h"
#include "scene/views.h"

DisplayModeTableRecord DisplayModeTable = {};
ScreenPixelFormatRecord ScreenPixelFormat = {};

namespace {

GXC gContext;
GXFont gMainFont;
GXFont gMapFont;

void* GXAllocateBlock(uint32_t size) { return AllocBlock(Pools::K7GX, size, 0); }
void GXFreeBlock(void* block) { FreeBlock(block); }
void* GXLoadFile(int32_t* size, const char* name) { return LoadResource(name, size, Pools::FILM, 1); }
void GXFreeFile(void* block) { FreeBlock(block); }
void GXReservedNoOp() {}

int ListDevices(Settings3DDevice* out, int max) {
  static GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  if (!GXEnumDevices(table, &count, GXMaxDevices)) return -1;
  int n = 0;
  for (int i = 0; i < count && n < max; ++i) out[n++] = Settings3DDevice{table[i].api, table[i].index};
  return n;
}

// Starts GX on the device the settings name. No driver identifier is asked
// for: the back end picks its driver by the device index.
int InitGX() {
  static const uint8_t deviceId[16] = {};
  return GXInit(&gContext, GXAllocateBlock, GXFreeBlock, GXLoadFile, GXFreeFile, GXReservedNoOp,
                WinNativeWindow(MainWindow), Settings.API, Settings.Device, Settings.Width, Settings.Height,
                Settings.ColorDepth, Settings.ZBufferDepth, deviceId);
}

// Trailing zero bits of a non-zero mask.
uint8_t TrailingZeros(uint32_t mask) {
  uint8_t n = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

GXFont* MainFont = &gMainFont;
GXFont* MapFont = &gMapFont;

int AddDisplayMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel) {
  if (DisplayModeTable.count >= DisplayModeTableRecord::kCapacity) return 0;
  DisplayModeTable.entries[DisplayModeTable.count++] = DisplayModeEntry{width, height, bitsPerPixel};
  return DisplayModeTable.count < DisplayModeTableRecord::kCapacity ? 1 : 0;
}

int FindDisplayMode(int16_t width, int16_t height, int16_t bits) {
  for (int i = 0; i < DisplayModeTable.count; ++i) {
    const DisplayModeEntry& e = DisplayModeTable.entries[i];
    if (e.width == static_cast<uint16_t>(width) && e.height == static_cast<uint16_t>(height) &&
        e.bitsPerPixel == static_cast<uint16_t>(bits))
      return i;
  }
  return -1;
}

int ChooseShellDisplayMode() {
  int index = FindDisplayMode(800, 600, 16);
  return index >= 0 ? index : FindDisplayMode(640, 480, 16);
}

bool ReadSurfacePixelFormat(const SurfacePixelDescription* surface, ScreenPixelFormatRecord* out) {
  if (!surface || !out) return false;
  const uint32_t masks[3] = {surface->blueMask, surface->greenMask, surface->redMask};
  uint8_t maximum[3], dropped[3], shift[3];
  for (int i = 0; i < 3; ++i) {
    if (masks[i] == 0) return false;
    shift[i] = TrailingZeros(masks[i]);
    uint32_t m = masks[i] >> shift[i];
    maximum[i] = static_cast<uint8_t>(m > 255 ? 255 : m);
    dropped[i] = m == 31 ? 3 : 2;
  }
  *out = ScreenPixelFormatRecord{maximum[0], maximum[1], maximum[2], dropped[0], dropped[1],
                                 dropped[2], shift[0],   shift[1],   shift[2]};
  return true;
}

GXC* ProgramGXContext() { return &gContext; }

void InstallDisplayDeviceLister() { SetSettings3DDeviceLister(ListDevices); }

int StartDisplay() {
  std::memset(&DisplayOptions, 0, sizeof DisplayOptions);
  DisplayOptions.width = Settings.Width;
  DisplayOptions.height = Settings.Height;
  ResetRenderState();
  InitCamera();

  if (!Pools::K7GX) Pools::K7GX = CreateMemoryPool(0);
  // Headless, the window is made anew at the flight's size, so the buffer
  // drawn and read back is that size; its native window is taken after.
  if (MainWindow) WinFitHeadlessWindow(MainWindow, Settings.Width, Settings.Height);
  // The window's own mode, given back by StopDisplay whichever back end
  // (and whichever copy of the OpenGL layer) sets the flight's.
  void* window = MainWindow ? WinNativeWindow(MainWindow) : nullptr;
  GLKeepWindowMode(window);
  int running = InitGX();
  if (!running && !(Settings.Width == 640 && Settings.Height == 480 && Settings.ColorDepth == 16)) {
    Settings.Width = 640;
    Settings.Height = 480;
    Settings.ColorDepth = 16;
    Settings.ZBufferDepth = 16;
    Settings.API = -1;
    if (ChooseDefault3DDevice()) running = InitGX();
  }
  PumpMessages(nullptr);
  if (!running) return 0;
  // The pointer's movements are counted in the flight picture's pixels.
  GLSetPictureSize(window, Settings.Width, Settings.Height);

  ResetViews(Settings.Width, Settings.Height);
  ActivateView(0);

  // The frame statistics are written in the main font when it loads.
  FrameStatsFont = GXLoadFont(MainFont, "aafont", 0, 0, 68, 259) ? MainFont : nullptr;
  GXLoadFont(MapFont, "MAP4", 0, 0, 37, 259);
  GXSetGamma(Settings.Gamma, Settings.Gamma, Settings.Gamma, 1.0f);
  InitParticleEffects();
  SelectCloudTextures();
  return 1;
}

void StopDisplay() {
  if (GXCurrent == &gContext) GXShutdown(&gContext);
  // The screen gets its own mode back, whichever way the flight ended, so
  // the front end comes back at its size.
  if (MainWindow) GLRestoreWindowSize(WinNativeWindow(MainWindow));
  FreePool(Pools::K7GX);
}
