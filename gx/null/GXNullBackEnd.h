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
  // The device identifier the last start was given.
  uint8_t startDeviceId[16] = {};

  // Result of every slot that returns an int, by slot number. Defaults: -1
  // for the texture and frame-buffer slots, 0 for unlockFrameBuffer, 1 else.
  int results[GXNullSlotCount];
  // resolveTextureFormat gives this id, or the wanted one while it is 0.
  int resolvedFormat = 0;
  // loadTextureBMP gives null while set. Otherwise a colour file that reads
  // as an 8-bit BMP gives a record of its size and shape (a mip chain when
  // its height is 1.5 times its width) and its pixels and palette; any other
  // file gives, while acceptAnyFile is set, a texture of textureSize texels
  // (a mip chain while textureMipChain is set), else null.
  bool loadTextureFails = false;
  int textureSize = 0;
  bool textureMipChain = false;
  bool acceptAnyFile = true;

  // Texture formats the device offers, in order (format ids), and whether it
  // wants managed residency; both go into the context at start.
  std::vector<int> textureFormats = {6, 37, 68, 18, 71, 67, 5};
  int textureResidency = 0;
  // Texture memory: loadVideoTexture fails with 0 when an upload would take
  // more than textureMemory bytes in all (0: no limit).
  int64_t textureMemory = 0;
  int64_t textureMemoryUsed = 0;
  std::map<const GXTexture*, int32_t> uploadedBytes;
  // Level pixels lockTexture hands out, per texture and level, and the
  // palette last given to updateTexturePalette; kept until freeTexture.
  struct Levels {
    std::vector<uint8_t> level[12];
    std::vector<uint8_t> alpha;  // grey alpha plane of the last load
    uint32_t palette[256] = {};
  };
  std::map<const GXTexture*, Levels> textures;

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
// An 8-bit BMP file of a top-down image of width x height palette indices.
std::vector<uint8_t> GXNullMakeBMP(int width, int height, const std::vector<uint8_t>& pixels,
                                   const std::vector<uint32_t>& palette);
// A small font bitmap with one framed 4x6 cell, for contexts whose start-up
// should find a usable system font.
std::vector<uint8_t> GXNullFontBMP();
