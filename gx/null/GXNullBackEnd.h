// The null back end: a headless GX device that fills all 29 slots, draws
// nothing and records every call it gets (slot, arguments, the render-state
// words at the time) in order. Its results can be set, so the failure paths of
// GX and of code drawn through GX can be tested.
//
// Use:
//   GXNullReset();              // empty log, default results
//   GXNullRegister(GXApiOpenGL); // stand in for a back end (0, 1 or 2)
//   GXInit(ctx, ..., GXApiOpenGL, ...);
//   ... GXNullState().calls, GXNullSlotsCalled() ...
#pragma once
#include <array>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "gx/GXContext.h"

// Slot numbers as in GXBackEnd (1-29); 0 is the back end's own start.
enum GXNullSlot {
  GXNullStart = 0,
  GXNullApplyState, GXNullResolveTextureFormat, GXNullPresent, GXNullSuspend, GXNullRestore,
  GXNullClear, GXNullBeginScene, GXNullEndScene, GXNullProbeCaps, GXNullSelectRenderBuffer,
  GXNullSetFog, GXNullSetTexture, GXNullLockTexture, GXNullUnlockTexture, GXNullCreateTextureSurface,
  GXNullLoadTextureBMP, GXNullUpdateTexturePalette, GXNullSetTextureColorKey, GXNullLoadVideoTexture,
  GXNullUnloadVideoTexture, GXNullFreeTexture, GXNullDrawTriangles, GXNullDrawPoints, GXNullDrawLines,
  GXNullShutdown, GXNullLockFrameBuffer, GXNullUnlockFrameBuffer, GXNullWriteFrameBuffer,
  GXNullReadFrameBuffer,
  GXNullSlotCount
};

struct GXNullCall {
  int slot;
  std::vector<double> args;            // numeric arguments in order (ints, floats, colours)
  std::string text;                    // the name argument of loadTextureBMP
  const void* object = nullptr;        // texture or lock record argument
  std::array<int32_t, 7> state{};      // the context's render-state words at the call
  std::vector<GXVertex> vertices;      // draw slots: the vertices handed over
  std::vector<int16_t> indices;        // draw slots: the indices handed over
};

struct GXNullDevice {
  std::vector<GXNullCall> calls;

  // Start: fails while startFailures > 0 (counting down), and whenever the
  // context asks for a secondary device and failSecondary is set.
  int startFailures = 0;
  bool failSecondary = false;

  // Result of every slot that returns an int, by slot number. Defaults: -1
  // for the texture and frame-buffer slots, 0 for unlockFrameBuffer, 1 else.
  int results[GXNullSlotCount];
  // resolveTextureFormat gives this id, or the wanted one while it is 0.
  int resolvedFormat = 0;
  // loadTextureBMP gives null while set; else a zeroed texture of this size.
  bool loadTextureFails = false;
  int textureSize = 0;

  // What probeCaps writes into the context.
  int32_t caps[GXCapCount] = {};
  int32_t blendPath = 0;
  int32_t preferredMinFilter = 2, preferredMagFilter = 2;

  // Devices the enumeration appends.
  std::vector<GXDeviceInfo> devices;

  // A frame buffer for the lock, read and write slots; empty: the lock still
  // succeeds but gives no pixels and reads and writes copy nothing.
  std::vector<uint8_t> frameBuffer;
  int frameWidth = 0, frameHeight = 0, framePitch = 0;
  GXPixelFormat frameFormat{};

  // Files the loadFile callback of GXNullInitContext finds, by exact name.
  std::map<std::string, std::vector<uint8_t>> files;
};

GXNullDevice& GXNullState();
void GXNullReset();
// Installs the 29 slots into a context (what the start does).
void GXNullInstall(GXC* context);
// Registers the null back end as the driver of an api (0-2).
int GXNullRegister(int api);
const char* GXNullSlotName(int slot);
// The slot numbers of the log, in order.
std::vector<int> GXNullSlotsCalled();
// Starts a context on the null back end in 800x600x16 with plain malloc/free
// callbacks and a loadFile that reads GXNullState().files; returns GXInit's
// result.
int GXNullInitContext(GXC* context, int api = GXApiOpenGL);
