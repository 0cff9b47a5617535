/*
 * Keeps the process-wide side of GX: the current context, the capped report output, the driver
 * table indexed by api number and a cached device list. A driver has to be registered before
 * GXInit, which makes the caller's context current, lets the driver fill the GXBackEnd function
 * slots and then sets defaults through them. GXShutdown releases the textures before it calls the
 * back end's own shutdown. Nothing here takes a lock, so calls from several threads must not
 * overlap.
 */
#include "gx/GXContext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gx/GXSkipList.h"
#include "gx/GXStats.h"

GXC* GXCurrent = nullptr;

// ---- reports ---------------------------------------------------------------

static int gxReportCount = 0;
static void (*gxReportHook)(const char* line) = nullptr;

void GXReport(const char* format, ...) {
  if (gxReportCount >= GXReportLimit) return;
  // "GX: " + text + "\r\n" fits 256 bytes with its terminator: the text is cut
  // at 249 characters. The line ending is the sink's business.
  char line[256];
  std::memcpy(line, "GX: ", 4);
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + 4, sizeof line - 4 - 2, format, args);
  va_end(args);
  // Counted before the hook runs, so a hook that itself calls GXReport stops recursing at
  // GXReportLimit.
  ++gxReportCount;
  if (gxReportHook) {
    // The line lives on this stack frame; a hook that keeps it must copy it.
    gxReportHook(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

void GXSetReportHook(void (*hook)(const char* line)) { gxReportHook = hook; }
int GXReportCount() { return gxReportCount; }
void GXResetReportCount() { gxReportCount = 0; }

// ---- back ends and devices -------------------------------------------------

static GXBackEndDriver gxDrivers[3];
static bool gxDriverSet[3];

// Copies the driver record, replacing an earlier one with the same api. start is required, while
// enumerate may be null and is then skipped by GXEnumDevices.
int GXRegisterBackEnd(const GXBackEndDriver* driver) {
  if (!driver || driver->api < 0 || driver->api > 2 || !driver->start) return 0;
  gxDrivers[driver->api] = *driver;
  gxDriverSet[driver->api] = true;
  return 1;
}

void GXUnregisterBackEnd(int api) {
  if (api >= 0 && api <= 2) gxDriverSet[api] = false;
}

static GXDeviceInfo gxDevices[GXMaxDevices];
static int gxDeviceCount = 0;
static bool gxDevicesEnumerated = false;

void GXResetDeviceTable() {
  gxDeviceCount = 0;
  gxDevicesEnumerated = false;
}

// Drivers are asked once and the result is cached, so one registered later shows up only after
// GXResetDeviceTable. If capacity is too small, it returns 0 and leaves destination and *count
// untouched.
int GXEnumDevices(GXDeviceInfo* destination, int* count, int capacity) {
  if (!gxDevicesEnumerated) {
    gxDevicesEnumerated = true;
    gxDeviceCount = 0;
    // Direct3D, Glide, OpenGL: each appends while there is room.
    for (int api = 0; api < 3; ++api) {
      if (!gxDriverSet[api] || !gxDrivers[api].enumerate) continue;
      if (gxDeviceCount >= GXMaxDevices) break;
      gxDrivers[api].enumerate(gxDevices, &gxDeviceCount, GXMaxDevices);
      if (gxDeviceCount > GXMaxDevices) gxDeviceCount = GXMaxDevices;
    }
  }
  if (capacity < gxDeviceCount) return 0;
  std::memcpy(destination, gxDevices, sizeof(GXDeviceInfo) * gxDeviceCount);
  *count = gxDeviceCount;
  return 1;
}

int GXIsSupportedMode(int width, int height, int colourDepth) {
  static const int kModes[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  bool size = false;
  // Width and height must match as a pair: 800 x 600 passes, 800 x 768 does not.
  for (const auto& m : kModes) size = size || (m[0] == width && m[1] == height);
  bool depth = colourDepth == 15 || colourDepth == 16 || colourDepth == 24 || colourDepth == 32;
  return size && depth ? 1 : 0;
}

// ---- start-up and shut-down ------------------------------------------------

static int StartBackEnd(GXC* c, int width, int height, int depth, int zDepth, const uint8_t deviceId[16]) {
  if (c->api < 0 || c->api > 2 || !gxDriverSet[c->api]) return 0;
  if (!gxDrivers[c->api].start(c, width, height, depth, zDepth, deviceId)) return 0;
  // Every slot must be installed: GX calls them without looking.
  void (*const* slots)() = reinterpret_cast<void (*const*)()>(static_cast<GXBackEnd*>(c));
  // Walks the GXBackEnd part of the context as a plain array of function pointers, so that struct
  // must hold nothing but GXBackEndSlots pointers. Reports number the slots from 1.
  for (int i = 0; i < GXBackEndSlots; ++i) {
    if (!slots[i]) {
      GXReport("back end %s left slot %d empty", gxDrivers[c->api].name ? gxDrivers[c->api].name : "?", i + 1);
      return 0;
    }
  }
  return 1;
}

int GXInit(GXC* context, GXAllocateFn allocate, GXFreeFn free, GXLoadFileFn loadFile, GXFreeFileFn freeFile,
           GXReservedFn reserved, void* window, int api, int secondaryDevice, int width, int height,
           int colourDepth, int zDepth, const uint8_t deviceId[16]) {
  // Refused before anything is touched: the context and GXCurrent stay as they were.
  if (!GXIsSupportedMode(width, height, colourDepth)) return 0;

  GXC* previous = GXCurrent;
  GXCurrent = context;
  std::memset(context, 0, sizeof *context);

  context->allocate = allocate;
  context->free = free;
  context->loadFile = loadFile;
  context->freeFile = freeFile;
  context->reserved = reserved;
  context->window = window;
  context->api = api;
  context->secondaryDevice = secondaryDevice;
  // Set before the back end starts, so values its start function writes here are kept.
  context->texelOffset = 0.5f;
  context->texelBias = 0.0f;
  context->textureUnits = 1;

  static const uint8_t kNoDevice[16] = {};
  if (!deviceId) deviceId = kNoDevice;
  int started = StartBackEnd(context, width, height, colourDepth, zDepth, deviceId);
  if (!started && context->secondaryDevice && (api == GXApiDirect3D || api == GXApiGlide)) {
    context->secondaryDevice = 0;
    GXReport(api == GXApiDirect3D ? "Unable to initialize non-primary D3D device, attempting primary..."
                                  : "Unable to initialize non-primary Glide device, attempting primary...");
    // Wipes the slots left by the failed attempt; otherwise stale pointers could pass the
    // empty-slot check in StartBackEnd.
    std::memset(static_cast<GXBackEnd*>(context), 0, sizeof(GXBackEnd));
    started = StartBackEnd(context, width, height, colourDepth, zDepth, deviceId);
  }
  if (!started) {
    // The earlier context becomes current again, but the one passed in has already been
    // overwritten.
    GXCurrent = previous;
    GXReport("Unable to initialize...");
    return 0;
  }

  GXInitTextures();
  std::memset(context->state, 0, sizeof context->state);
  std::memset(context->appliedState, 0, sizeof context->appliedState);
  // After a fallback to the primary device secondaryDevice is 0, so 1.7 applies.
  float gamma = context->secondaryDevice ? 1.0f : 1.7f;
  GXSetGamma(gamma, gamma, gamma, 1.0f);
  // Two triangles per quad, sharing the edge between corners 0 and 1. For q = 1, b is 4 and the
  // indices are 4, 5, 6 and 4, 7, 5; the last quad ends at vertex 255.
  for (int q = 0; q < 64; ++q) {
    int16_t b = static_cast<int16_t>(q * 4);
    int16_t* i = &context->quadIndices[q * 6];
    i[0] = b; i[1] = b + 1; i[2] = b + 2;
    i[3] = b; i[4] = b + 3; i[5] = b + 1;
  }
  // Needs the installed slots, and follows GXSetGamma because the fog colour is read from the
  // gamma tables.
  GXResetState(1);
  context->inScene = 0;
  context->statsFlags = 0;
  context->screenWidth = width;
  context->screenHeight = height;
  context->colourDepth = colourDepth;
  context->frameCount = 0;
  context->colourKey = 0x00FF00FFu;
  context->vsync = 1;
  context->residentBytes = context->usedBytes = context->sceneTextureBytes = context->evictedBytes = 0;
  GXSetInverseMethod(1);

  context->probeCaps();

  GXLoadFont(&context->systemFont, "k7font", 1.0f, 2.0f, GXFormatARGB1555, 0x103);
  GXBuildSpheres();
  GXSelectRenderBuffer(1);
  for (GXStatRing& ring : context->statRings) GXStatRingInit(&ring);
  context->statsGraph = 0;
  return 1;
}

int GXShutdown(GXC* context) {
  GXCurrent = context;
  GXReleaseTextures();
  if (context->shutdown) context->shutdown();
  // Tested again because the back end's shutdown could have changed GXCurrent. An earlier context
  // is not restored.
  if (GXCurrent == context) GXCurrent = nullptr;
  return 1;
}

// ---- scene defaults ----------------------------------------------------------

void GXResetState(int force) {
  // GXCurrent must be set and its back end started, since setFog and applyState are called
  // unchecked.
  GXC* c = GXCurrent;
  for (int i = 0; i < 6; ++i) c->viewport[i] = 0.0f;
  GXResetDeferred();
  c->stateStackDepth = 0;
  c->clipStackDepth = 0;

  GXResetLights();

  GXMaterial& m = c->materialStack[0];
  m = GXMaterial{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 5.0f};
  c->materialTop = &m;

  GXResetMatrixStacks();
  c->lightStackDepth = 0;

  // Entry 0 of each gamma table, scaled from 0..255 to 0..1, gives the fog colour.
  c->setFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0.0f, 0.0f, 0.0f);

  // Pairs of state number and value, set in the order listed; state 10 gets no default here.
  static const int kDefaults[][2] = {{0, 3},  {1, 3},  {2, 1},   {3, -1},  {4, 1},  {5, 4},
                                     {6, 0},  {8, 2},  {9, 2},   {11, 0},  {12, 0}, {7, 1},
                                     {15, 1}, {14, 10}, {13, 10}, {17, 0}, {16, 0}};
  for (const auto& d : kDefaults) GXSetState(d[0], d[1]);
  GXSetClipControl(0, 255);
  GXSetClipControl(1, 1);

  GXResetTextureStack();
  c->applyState(force);
  // Cleared only after applyState has run, so that changes made above don't remain marked as
  // pending.
  c->stateDirty = 0;
  GXUpdateTextureResidency(force);
}
