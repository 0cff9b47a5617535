// Inside the board library: the modelled boards, the state the calls set and
// the drawing half (glide2_draw.cpp) that turns it into OpenGL.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/glide/glide2.h"

#define GLIDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace glide {

struct Tmu {
  std::vector<uint8_t> memory;  // the unit's texture memory
  // Per-unit state.
  int clampS = 0, clampT = 0;
  int minFilter = 1, magFilter = 1;
  int mipMode = 0, lodBlend = 0;
  float lodBias = 0.0f;
  int combine[6] = {1, 0, 1, 0, 0, 0};  // rgb function, factor, alpha function, factor, rgb/alpha invert
  int detailScale = 0, detailBias = 0;
  float detailMax = 0.0f;
  bool sourced = false;
  uint32_t sourceAddress = 0;
  GlideTexInfo source{};
  uint32_t palette[256] = {};
  uint32_t paletteHash = 0;
};

struct Board {
  GlideBoardConfig config{};
  Tmu tmus[2];
};

struct State {
  bool initialised = false;
  int boardCount = 0;
  Board boards[GlideMaxBoards];
  int selected = 0;

  // The open window.
  bool open = false;
  int width = 0, height = 0;
  void* window = nullptr;
  bool ownWindow = false;
  void* context = nullptr;
  bool glLoaded = false;

  // Pipeline state.
  int renderBuffer = 1;
  int clip[4] = {0, 0, 0, 0};
  int colourMask = 1, alphaMask = 1;
  uint32_t constantColour = 0;
  int depthMode = 0, depthFunction = 1, depthMask = 1, depthBias = 0;
  int dither = 1;
  int blend[4] = {4, 0, 4, 0};
  int colourCombine[5] = {1, 0, 0, 0, 0};
  int alphaCombine[5] = {1, 0, 0, 0, 0};
  int alphaTest = 7;
  uint32_t alphaReference = 0;
  int chromaMode = 0;
  uint32_t chromaValue = 0;
  int fogMode = 0;
  uint32_t fogColour = 0;
  uint8_t fogTable[64] = {};

  // A locked frame buffer: 16-bit copy of the buffer's pixels.
  bool locked = false;
  int lockType = 0, lockBuffer = 1;
  std::vector<uint16_t> lockPixels;

  Board& board() { return boards[selected]; }
};

State& S();

// Bytes of one texel of a texture format (1 or 2).
int TexelBytes(int format);
// Side of a level of detail: 256 for 0 down to 1 for 8.
int LodSize(int lod);
uint32_t TextureBytes(const GlideTexInfo* info);
// A hash of 32-bit words (never 0): palettes, batch set-ups.
uint32_t HashWords(const uint32_t* words, int count);

// Drawing (glide2_draw.cpp).
int OpenDisplay(void* window, int width, int height);
void CloseDisplay();
void StateChanged();                 // ends the batch; state goes to GL before the next one
int DrawCount();                     // batches drawn so far
void TexturesChanged(int tmu, uint32_t start, uint32_t end);  // memory written
void DrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c);
void DrawLine(const GlideVertex* a, const GlideVertex* b);
void DrawPoint(const GlideVertex* a);
void Clear(uint32_t colour, uint32_t depth);
void Swap(int interval);
int LockBuffer(int type, int buffer, GlideLfbInfo* info);
void UnlockBuffer();
void ForgetTextures();  // the display is closing: drop every GL texture

}  // namespace glide
