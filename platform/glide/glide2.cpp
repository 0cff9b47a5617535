// The board library: the modelled boards (from VARNHOLD_GLIDE_BOARDS), the
// state every call sets, texture memory per unit, the fog tables and the call
// record for tests. Drawing is in glide2_draw.cpp.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/glide/glide2_internal.h"

namespace glide {

// The one State that the exported calls share. It is built on the first call and lives until the
// program ends. grGlideInit and grGlideShutdown assign over it instead of replacing it, so a
// reference taken before them still refers to the current state.
State& S() {
  static State state;
  return state;
}

// The split relies on the numbering of the format codes: those from 8 up take two bytes a texel,
// those below take one. So P8 (5) gives 1 and RGB565 (10) gives 2. A new format code must keep to
// this order.
int TexelBytes(int format) { return format >= GlideTexFmtARGB8332 ? 2 : 1; }

// Level 0 is 256 texels a side, level 3 is 32 and level 8 is 1. A level out of range gives 0, and
// the test also keeps the shift count valid.
int LodSize(int lod) { return lod >= 0 && lod <= 8 ? 256 >> lod : 0; }

// The levels from largeLod to smallLod (square textures), each rounded up to
// the 8-byte units texture memory is addressed in.
uint32_t TextureBytes(const GlideTexInfo* info) {
  if (!info) return 0;
  int large = info->largeLod, small = info->smallLod;
  // Level numbers grow as the textures shrink, so smallLod must not be below largeLod. The result
  // 0 doubles as the error value: grTexSource and grTexDownloadMipMap both take it to mean an
  // unusable texture.
  if (large < 0 || large > 8 || small < large || small > 8) return 0;
  uint32_t total = 0;
  for (int lod = large; lod <= small; ++lod) {
    uint32_t side = uint32_t(LodSize(lod));
    total += side * side * uint32_t(TexelBytes(info->format));
  }
  // Levels 7 to 8 in a two-byte format take 2*2*2 + 1*1*2 = 10 bytes, which rounds up to 16. All
  // nine levels at one byte a texel take 87381, which rounds up to 87384.
  return (total + 7u) & ~7u;
}

namespace {

// ---- the record of calls --------------------------------------------------------------

bool tracing = false;
// Grows by one line per recorded call. Stopping the record leaves the text in place; starting it
// again empties it.
std::string traceText;

// The attribute has the compiler check the arguments against the format as it does for printf:
// parameter 2 is the format and the values start at 3.
void Trace(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Trace(const char* name, const char* format, ...) {
  // This return saves the formatting, but the caller has evaluated the arguments by then. A call
  // that must read through a pointer to build them has to test tracing itself, as the draw calls
  // do.
  if (!tracing) return;
  char args[256];
  va_list list;
  va_start(list, format);
  // The argument text is cut at 255 characters to fit the buffer, and it is always terminated.
  std::vsnprintf(args, sizeof args, format, list);
  va_end(list);
  traceText += name;
  traceText += '(';
  traceText += args;
  traceText += ")\n";
}

// Records whether a pointer was given but not its address, which would differ from run to run and
// spoil comparisons of the text.
const char* Ptr(const void* p) { return p ? "ptr" : "null"; }


// ---- the boards ----------------------------------------------------------------------

// "type:frameBufferMB:textureUnits:textureMBPerUnit[:sli]" per board.
int ReadBoards(GlideBoardConfig* out) {
  const char* text = std::getenv("VARNHOLD_GLIDE_BOARDS");
  // The default stands in only for an unset variable. One that is set but empty skips the loop
  // below and gives no boards.
  if (!text) text = "0:4:1:2";
  int count = 0;
  const char* p = text;
  while (*p && count < GlideMaxBoards) {
    // An entry counts only with at least four numbers, so of these defaults just the last, sli
    // off, can reach a board.
    int values[5] = {0, 4, 1, 2, 0};
    int n = 0;
    while (n < 5) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      // strtol leaves end at p when there is no number to read, which ends the entry with the
      // values found so far.
      if (end == p) break;
      values[n++] = int(v);
      p = end;
      if (*p != ':') break;
      ++p;
    }
    if (n == 1 && values[0] == 0 && count == 0 && (*p == '\0')) return 0;  // "0": no board
    // An entry with fewer than four numbers is dropped without using up a slot, so later boards
    // move up. Odd values are adjusted, not refused: "0:0:5:64" becomes a board with 1 MB of frame
    // buffer and two units of 2 MB each.
    if (n >= 4) {
      GlideBoardConfig& b = out[count++];
      std::memset(&b, 0, sizeof b);
      b.type = values[0];
      b.frameBufferMB = values[1] > 0 ? values[1] : 1;
      b.tmuCount = values[2] >= 2 ? 2 : 1;
      b.sli = values[4] ? 1 : 0;
      b.revision = 1;
      for (int t = 0; t < b.tmuCount; ++t) {
        b.tmus[t].revision = 1;
        b.tmus[t].ramMB = values[3] > 0 && values[3] <= 16 ? values[3] : 2;
      }
    }
    while (*p && *p != ',') ++p;
    // Whatever is left of the entry has been skipped up to the comma. Stepping over it makes each
    // pass move forward, so malformed text cannot hold the loop.
    if (*p == ',') ++p;
  }
  return count;
}

// Reads the environment afresh on each query. The record is cleared first, so the slots after the
// last board hold zeros.
void FillConfig(GlideHwConfig* hw) {
  std::memset(hw, 0, sizeof *hw);
  hw->boardCount = ReadBoards(hw->boards);
}

// Screen sizes of the resolution codes; 0 where there is none.
void ResolutionSize(int code, int* width, int* height) {
  // The resolution code is the index into this table, so the order is part of the interface: code
  // 7 is 640x480 and code 12 is 1024x768.
  static const int kSizes[][2] = {{320, 200}, {320, 240}, {400, 256},  {512, 384},   {640, 200},  {640, 350},
                                  {640, 400}, {640, 480}, {800, 600},  {960, 720},   {856, 480},  {512, 256},
                                  {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};
  if (code >= 0 && code < int(sizeof kSizes / sizeof kSizes[0])) {
    *width = kSizes[code][0];
    *height = kSizes[code][1];
  } else {
    *width = *height = 0;
  }
}

// Null stands for a unit the board does not have, such as unit 1 on a board with one. The setters
// for texture units then leave the state alone.
Tmu* UnitOf(int tmu) {
  State& s = S();
  if (tmu < 0 || tmu >= s.board().config.tmuCount) return nullptr;
  return &s.board().tmus[tmu];
}

// Sets pieces of state to new values. Only a real change ends the batch
// gathered so far (drawn with the state it was gathered under): programs set
// the same state again and again, and each batch ended costs a draw.
template <typename T, size_t N>
void Change(T (&fields)[N], const T (&values)[N]) {
  // The array is compared and replaced as a whole, so a call that sets several values together
  // ends the batch at most once.
  if (std::equal(fields, fields + N, values)) return;
  StateChanged();
  std::copy(values, values + N, fields);
}
// The form for a single value. T is deduced from both arguments, so the new value must have
// exactly the field's type; that is why callers pass an int or mask with an unsigned constant.
template <typename T>
void Change(T& field, const T& value) {
  // A float NaN never equals itself, so setting it again counts as a change each time.
  if (field == value) return;
  StateChanged();
  field = value;
}

}  // namespace

// An FNV-1a style hash taken over whole 32-bit words instead of bytes; the multiplication wraps on
// purpose. A result of 0 is turned into 1, so 0 is never the hash of real data.
uint32_t HashWords(const uint32_t* words, int count) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < count; ++i) h = (h ^ words[i]) * 16777619u;
  return h ? h : 1;
}
}  // namespace glide

using namespace glide;

// ---- the record ---------------------------------------------------------------------

GLIDE_EXPORT void vhGlideTraceStart(void) {
  // Emptying the text here also invalidates a pointer that vhGlideTraceText returned earlier.
  traceText.clear();
  tracing = true;
}
GLIDE_EXPORT void vhGlideTraceStop(void) { tracing = false; }
// The pointer leads into the live record. Copy the text before making more recorded calls, since
// an append may move the buffer.
GLIDE_EXPORT const char* vhGlideTraceText(void) { return traceText.c_str(); }
// Batches drawn since the library was loaded (for tests of what ends one).
GLIDE_EXPORT int vhGlideDrawCount(void) { return DrawCount(); }

// ---- start-up, boards, window ----------------------------------------------------------

GLIDE_EXPORT int grSstQueryBoards(GlideHwConfig* hw) {
  Trace("grSstQueryBoards", "%s", Ptr(hw));
  // Only describes the boards to the caller. Unlike grSstQueryHardware it leaves the shared state
  // alone, so it does not prepare a board for opening.
  if (!hw) return 0;
  FillConfig(hw);
  return 1;
}

// Fills the caller's record and also sets up the shared boards, with their texture memory. It
// belongs after grGlideInit, which wipes the boards, and before grSstWinOpen, which refuses to
// open with no boards.
GLIDE_EXPORT int grSstQueryHardware(GlideHwConfig* hw) {
  Trace("grSstQueryHardware", "%s", Ptr(hw));
  if (!hw) return 0;
  FillConfig(hw);
  State& s = S();
  s.boardCount = hw->boardCount;
  for (int b = 0; b < s.boardCount; ++b) {
    s.boards[b].config = hw->boards[b];
    // Both slots are reset, so settings and texels from an earlier query do not linger. Only units
    // the board has get memory: 2 MB becomes 2 << 20 = 2097152 zeroed bytes.
    for (int t = 0; t < 2; ++t) {
      Tmu& unit = s.boards[b].tmus[t];
      unit = Tmu{};
      if (t < hw->boards[b].tmuCount) unit.memory.assign(size_t(hw->boards[b].tmus[t].ramMB) << 20, 0);
    }
  }
  // With no boards the result is 0, though the caller's record has still been filled.
  return hw->boardCount > 0 ? 1 : 0;
}

// Starts from a fresh state, closing a display left open before its record is lost. Boards from an
// earlier query are gone afterwards, so the hardware must be queried again.
GLIDE_EXPORT void grGlideInit(void) {
  Trace("grGlideInit", "%s", "");
  State& s = S();
  if (s.open) CloseDisplay();
  for (Board& b : s.boards) b = Board{};
  s = State{};
  // Must follow the reset, which would overwrite it. grSstWinOpen checks this flag.
  s.initialised = true;
}

GLIDE_EXPORT void grGlideShutdown(void) {
  Trace("grGlideShutdown", "%s", "");
  State& s = S();
  if (s.open) CloseDisplay();
  for (Board& b : s.boards) b = Board{};
  s = State{};
}

GLIDE_EXPORT void grSstSelect(int board) {
  Trace("grSstSelect", "%d", board);
  State& s = S();
  // A board number outside the queried range is ignored and the earlier choice stays.
  if (board >= 0 && board < s.boardCount) s.selected = board;
}

GLIDE_EXPORT int grSstWinOpen(void* window, int resolution, int refresh, int colourFormat, int origin,
                              int colourBuffers, int auxBuffers) {
  Trace("grSstWinOpen", "%s, %d, %d, %d, %d, %d, %d", Ptr(window), resolution, refresh, colourFormat, origin,
        colourBuffers, auxBuffers);
  State& s = S();
  // Opening needs grGlideInit, then a hardware query that found a board, and no window already
  // open.
  if (!s.initialised || s.boardCount <= 0 || s.open) return 0;
  int width = 0, height = 0;
  ResolutionSize(resolution, &width, &height);
  if (width == 0) return 0;
  // The colour and auxiliary buffers must fit the board's frame buffer.
  const int64_t need = int64_t(width) * height * 2 * (colourBuffers + auxBuffers);
  const GlideBoardConfig& b = s.board().config;
  // Two bytes a pixel for each buffer: 640x480 with three buffers needs 1843200 bytes and fits in
  // 4 MB, while 1024x768 with three needs 4718592 and does not. A type 3 board with sli counts its
  // memory twice. The 64-bit sums keep large sizes from overflowing.
  const int64_t have = (int64_t(b.frameBufferMB) << 20) * (b.type == 3 && b.sli ? 2 : 1);
  if (colourBuffers < 1 || colourBuffers > 3 || auxBuffers < 0 || need > have) return 0;
  // The fields below are set only once the display is there, so a refused opening does not mark
  // the state as open.
  if (!OpenDisplay(window, width, height)) return 0;
  s.open = true;
  s.width = width;
  s.height = height;
  // A new window starts with the clip rectangle covering all of it, whatever was set before.
  s.clip[0] = s.clip[1] = 0;
  s.clip[2] = width;
  s.clip[3] = height;
  s.renderBuffer = 1;
  StateChanged();
  return 1;
}

GLIDE_EXPORT void grSstWinClose(void) {
  Trace("grSstWinClose", "%s", "");
  State& s = S();
  if (!s.open) return;
  CloseDisplay();
  s.open = false;
  // Texture memory does not survive the closed window.
  for (Tmu& t : s.board().tmus) {
    // The bytes are zeroed but the size stays, so the same board can be opened again without a new
    // query. Clearing sourced makes the next grTexSource set the texture anew even if it names the
    // same one.
    std::fill(t.memory.begin(), t.memory.end(), uint8_t(0));
    t.sourced = false;
  }
}

// ---- buffers --------------------------------------------------------------------

GLIDE_EXPORT void grBufferClear(uint32_t colour, uint32_t alpha, uint32_t depth) {
  Trace("grBufferClear", "%u, %u, %u", colour, alpha, depth);
  if (S().open) Clear(colour, depth);
}

GLIDE_EXPORT void grBufferSwap(int interval) {
  Trace("grBufferSwap", "%d", interval);
  if (S().open) Swap(interval);
}

GLIDE_EXPORT void grRenderBuffer(int buffer) {
  Trace("grRenderBuffer", "%d", buffer);
  // Other buffer numbers are ignored and the current one stays.
  if (buffer == 0 || buffer == 1) Change(S().renderBuffer, buffer);
}

GLIDE_EXPORT void grClipWindow(uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY) {
  Trace("grClipWindow", "%u, %u, %u, %u", minX, minY, maxX, maxY);
  // Converted to int to match the type of the stored clip, as Change requires. The rectangle is
  // not checked against the window here.
  const int clip[4] = {int(minX), int(minY), int(maxX), int(maxY)};
  Change(S().clip, clip);
}

GLIDE_EXPORT int grLfbLock(int type, int buffer, int writeMode, int origin, int pixelPipeline, GlideLfbInfo* info) {
  Trace("grLfbLock", "%d, %d, %d, %d, %d, %s", type, buffer, writeMode, origin, pixelPipeline, Ptr(info));
  State& s = S();
  // One lock at a time, and only with a window open. The caller must set info->size beforehand; a
  // smaller record is refused because it could not hold the answer.
  if (!s.open || s.locked || !info || info->size < int32_t(sizeof(GlideLfbInfo))) return 0;
  if ((type != GlideLfbReadOnly && type != GlideLfbWriteOnly) || (buffer != 0 && buffer != 1)) return 0;
  // Only 5-6-5 writes and the upper-left origin are modelled.
  if (writeMode != 0 && writeMode != 0xFF) return 0;
  if (origin != 0) return 0;
  // Ends the batch before the buffer is handed out, so triangles issued before the lock are drawn
  // ahead of the caller's access.
  StateChanged();
  return LockBuffer(type, buffer, info);
}

GLIDE_EXPORT int grLfbUnlock(int type, int buffer) {
  Trace("grLfbUnlock", "%d, %d", type, buffer);
  State& s = S();
  // An unlock must name the same type and buffer as the lock. A mismatch returns 0 and leaves the
  // lock held.
  if (!s.locked || type != s.lockType || buffer != s.lockBuffer) return 0;
  UnlockBuffer();
  return 1;
}

// ---- pipeline state ---------------------------------------------------------------

GLIDE_EXPORT void grColorMask(int rgb, int alpha) {
  Trace("grColorMask", "%d, %d", rgb, alpha);
  // Flags are reduced to 0 or 1 before the comparison, so 1 followed by 5 is no change and does
  // not end a batch.
  Change(S().colourMask, rgb ? 1 : 0);
  Change(S().alphaMask, alpha ? 1 : 0);
}

GLIDE_EXPORT void grConstantColorValue(uint32_t colour) {
  Trace("grConstantColorValue", "%u", colour);
  Change(S().constantColour, colour);
}

GLIDE_EXPORT void grDepthBufferMode(int mode) {
  Trace("grDepthBufferMode", "%d", mode);
  Change(S().depthMode, mode);
}

GLIDE_EXPORT void grDepthBufferFunction(int function) {
  Trace("grDepthBufferFunction", "%d", function);
  // The function codes run from 0 to 7; others leave the current function in force.
  if (function >= 0 && function <= 7) Change(S().depthFunction, function);
}

GLIDE_EXPORT void grDepthMask(int on) {
  Trace("grDepthMask", "%d", on);
  Change(S().depthMask, on ? 1 : 0);
}

GLIDE_EXPORT void grDepthBiasLevel(int level) {
  Trace("grDepthBiasLevel", "%d", level);
  Change(S().depthBias, level);
}

GLIDE_EXPORT void grDitherMode(int mode) {
  Trace("grDitherMode", "%d", mode);
  Change(S().dither, mode);
}

GLIDE_EXPORT void grAlphaBlendFunction(int rgbSource, int rgbDestination, int alphaSource, int alphaDestination) {
  Trace("grAlphaBlendFunction", "%d, %d, %d, %d", rgbSource, rgbDestination, alphaSource, alphaDestination);
  // Gathered into an array so that the four factors are compared and replaced together.
  const int blend[4] = {rgbSource, rgbDestination, alphaSource, alphaDestination};
  Change(S().blend, blend);
}

GLIDE_EXPORT void grColorCombine(int function, int factor, int local, int other, int invert) {
  Trace("grColorCombine", "%d, %d, %d, %d, %d", function, factor, local, other, invert);
  const int combine[5] = {function, factor, local, other, invert};
  Change(S().colourCombine, combine);
}

GLIDE_EXPORT void grAlphaCombine(int function, int factor, int local, int other, int invert) {
  Trace("grAlphaCombine", "%d, %d, %d, %d, %d", function, factor, local, other, invert);
  const int combine[5] = {function, factor, local, other, invert};
  Change(S().alphaCombine, combine);
}

GLIDE_EXPORT void grAlphaTestFunction(int function) {
  Trace("grAlphaTestFunction", "%d", function);
  if (function >= 0 && function <= 7) Change(S().alphaTest, function);
}

GLIDE_EXPORT void grAlphaTestReferenceValue(uint32_t value) {
  Trace("grAlphaTestReferenceValue", "%u", value);
  // Only the low eight bits count, so 0x1FF is the same reference as 0xFF.
  Change(S().alphaReference, value & 0xFFu);
}

GLIDE_EXPORT void grChromakeyMode(int mode) {
  Trace("grChromakeyMode", "%d", mode);
  Change(S().chromaMode, mode ? 1 : 0);
}

GLIDE_EXPORT void grChromakeyValue(uint32_t value) {
  Trace("grChromakeyValue", "%u", value);
  // The top byte is dropped, so colours that differ only there are the same key.
  Change(S().chromaValue, value & 0x00FFFFFFu);
}

// ---- fog -------------------------------------------------------------------------

GLIDE_EXPORT void grFogMode(int mode) {
  Trace("grFogMode", "%d", mode);
  Change(S().fogMode, mode);
}

GLIDE_EXPORT void grFogColorValue(uint32_t colour) {
  Trace("grFogColorValue", "%u", colour);
  Change(S().fogColour, colour);
}

GLIDE_EXPORT void grFogTable(const uint8_t* table) {
  Trace("grFogTable", "%s", Ptr(table));
  if (!table) return;
  // Change needs an array of known length, and the parameter is a bare pointer. The caller must
  // supply 64 bytes; they are copied, so its table may be reused afterwards.
  uint8_t entries[64];
  std::memcpy(entries, table, 64);
  Change(S().fogTable, entries);
}

// Entry i of a fog table stands for this w: four entries per power of two.
GLIDE_EXPORT float guFogTableIndexToW(int i) {
  if (i < 0) i = 0;
  if (i > 63) i = 63;
  // Entry 0 gives 8/8 = 1, entry 1 gives 8/7 or about 1.14, entry 4 gives 16/8 = 2 and the last,
  // 63, gives 262144/5 = 52428.8.
  return float(std::ldexp(1.0, 3 + (i >> 2)) / double(8 - (i & 3)));
}

// Fills 64 entries with the share of fog at each entry's w, from 0 for none to 255 for full. With
// density 1, entry 4 (w = 2) becomes 220 in the plain form and 250 in the squared one.
static void GenerateFog(uint8_t* table, float density, bool squared) {
  if (!table) return;
  for (int i = 0; i < 64; ++i) {
    double d = double(density) * guFogTableIndexToW(i);
    double f = 1.0 - std::exp(squared ? -d * d : -d);
    long v = std::lround(f * 255.0);
    table[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// Writes only to the caller's table. The fog in use does not change until that table is given to
// grFogTable.
GLIDE_EXPORT void guFogGenerateExp(uint8_t* table, float density) {
  Trace("guFogGenerateExp", "%s, %g", Ptr(table), double(density));
  GenerateFog(table, density, false);
}

GLIDE_EXPORT void guFogGenerateExp2(uint8_t* table, float density) {
  Trace("guFogGenerateExp2", "%s, %g", Ptr(table), double(density));
  GenerateFog(table, density, true);
}

// ---- primitives --------------------------------------------------------------------

GLIDE_EXPORT void grDrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c) {
  // The test is made here because the arguments read the vertices before Trace could return. It
  // also means that a call with a null vertex leaves no record.
  if (tracing && a && b && c)
    Trace("grDrawTriangle", "%g %g, %g %g, %g %g", double(a->x), double(a->y), double(b->x), double(b->y),
          double(c->x), double(c->y));
  if (S().open && a && b && c) DrawTriangle(a, b, c);
}

GLIDE_EXPORT void grDrawLine(const GlideVertex* a, const GlideVertex* b) {
  if (tracing && a && b) Trace("grDrawLine", "%g %g, %g %g", double(a->x), double(a->y), double(b->x), double(b->y));
  // Without an open window, or with a vertex missing, the line is dropped, though a complete call
  // has still been recorded.
  if (S().open && a && b) DrawLine(a, b);
}

GLIDE_EXPORT void grDrawPoint(const GlideVertex* a) {
  if (tracing && a) Trace("grDrawPoint", "%g %g", double(a->x), double(a->y));
  if (S().open && a) DrawPoint(a);
}

// ---- texture units ------------------------------------------------------------------

GLIDE_EXPORT void grTexClampMode(int tmu, int s, int t) {
  Trace("grTexClampMode", "%d, %d, %d", tmu, s, t);
  if (Tmu* u = UnitOf(tmu)) {
    Change(u->clampS, s);
    Change(u->clampT, t);
  }
}

GLIDE_EXPORT void grTexFilterMode(int tmu, int minify, int magnify) {
  Trace("grTexFilterMode", "%d, %d, %d", tmu, minify, magnify);
  if (Tmu* u = UnitOf(tmu)) {
    Change(u->minFilter, minify);
    Change(u->magFilter, magnify);
  }
}

GLIDE_EXPORT void grTexMipMapMode(int tmu, int mode, int lodBlend) {
  Trace("grTexMipMapMode", "%d, %d, %d", tmu, mode, lodBlend);
  if (Tmu* u = UnitOf(tmu)) {
    Change(u->mipMode, mode);
    Change(u->lodBlend, lodBlend);
  }
}

GLIDE_EXPORT void grTexLodBiasValue(int tmu, float bias) {
  Trace("grTexLodBiasValue", "%d, %g", tmu, double(bias));
  if (Tmu* u = UnitOf(tmu)) Change(u->lodBias, bias);
}

GLIDE_EXPORT void grTexCombine(int tmu, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                               int rgbInvert, int alphaInvert) {
  Trace("grTexCombine", "%d, %d, %d, %d, %d, %d, %d", tmu, rgbFunction, rgbFactor, alphaFunction, alphaFactor,
        rgbInvert, alphaInvert);
  if (Tmu* u = UnitOf(tmu)) {
    // One array for the six settings, so a changed combine ends the batch once and not once per
    // setting.
    const int values[6] = {rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert};
    Change(u->combine, values);
  }
}

GLIDE_EXPORT void grTexDetailControl(int tmu, int bias, int scale, float detailMax) {
  Trace("grTexDetailControl", "%d, %d, %d, %g", tmu, bias, scale, double(detailMax));
  if (Tmu* u = UnitOf(tmu)) {
    Change(u->detailBias, bias);
    Change(u->detailScale, scale);
    Change(u->detailMax, detailMax);
  }
}

GLIDE_EXPORT void grTexSource(int tmu, uint32_t startAddress, uint32_t evenOdd, const GlideTexInfo* info) {
  Trace("grTexSource", "%d, %u, %u, %s", tmu, startAddress, evenOdd, Ptr(info));
  Tmu* u = UnitOf(tmu);
  if (!u || !info) {
    StateChanged();
    return;
  }
  const uint32_t bytes = TextureBytes(info);
  // Added in 64 bits because a start address near the top of the range would wrap: 0xFFFFFFF8 + 16
  // is 8 in 32 bits and would pass. A texture that does not fit leaves the unit with no source.
  if (bytes == 0 || uint64_t(startAddress) + bytes > u->memory.size()) {
    Change(u->sourced, false);
    return;
  }
  // The same texture again changes nothing.
  const GlideTexInfo& was = u->source;
  // Compares the place and the shape, not the caller's data pointer. New texels at the same
  // address are reported by grTexDownloadMipMap instead.
  if (u->sourced && u->sourceAddress == startAddress && was.smallLod == info->smallLod &&
      was.largeLod == info->largeLod && was.aspectRatio == info->aspectRatio && was.format == info->format)
    return;
  StateChanged();
  u->sourced = true;
  u->sourceAddress = startAddress;
  u->source = *info;
  // The caller's pointer is not kept, as its memory may be gone later. Texels come into the unit's
  // own memory through grTexDownloadMipMap.
  u->source.data = nullptr;
}

GLIDE_EXPORT void grTexDownloadMipMap(int tmu, uint32_t startAddress, uint32_t evenOdd, const GlideTexInfo* info) {
  Trace("grTexDownloadMipMap", "%d, %u, %u, %s", tmu, startAddress, evenOdd, Ptr(info));
  Tmu* u = UnitOf(tmu);
  if (!u || !info || !info->data) return;
  uint32_t bytes = TextureBytes(info);
  if (bytes == 0 || uint64_t(startAddress) + bytes > u->memory.size()) return;
  // Must come before the copy: the batch gathered so far may use the texels about to be
  // overwritten.
  StateChanged();
  // The rounding to 8 bytes is room, not data: copy only the levels.
  uint32_t exact = 0;
  // Levels 7 to 8 at two bytes a texel copy 10 bytes although 16 are reserved. Copying the rounded
  // size could read past the end of the caller's data.
  for (int lod = info->largeLod; lod <= info->smallLod; ++lod)
    exact += uint32_t(LodSize(lod) * LodSize(lod) * TexelBytes(info->format));
  std::memcpy(u->memory.data() + startAddress, info->data, exact);
  TexturesChanged(tmu, startAddress, startAddress + bytes);
}

GLIDE_EXPORT void grTexDownloadTable(int tmu, int type, const void* data) {
  Trace("grTexDownloadTable", "%d, %d, %s", tmu, type, Ptr(data));
  Tmu* u = UnitOf(tmu);
  if (!u || !data || type != GlideTexTablePalette) return;
  // Loading the same palette again is common enough to test for: it neither ends the batch nor
  // hashes again. The caller must supply a full palette, since all of it is compared.
  if (std::memcmp(u->palette, data, sizeof u->palette) == 0) return;
  StateChanged();
  std::memcpy(u->palette, data, sizeof u->palette);
  // Kept in step with the palette, so whoever changes the entries must renew the hash too.
  u->paletteHash = HashWords(u->palette, 256);
}

GLIDE_EXPORT uint32_t grTexTextureMemRequired(uint32_t evenOdd, const GlideTexInfo* info) {
  Trace("grTexTextureMemRequired", "%u, %s", evenOdd, Ptr(info));
  // The rounded size, so adding it to an address that is a multiple of 8 gives another such
  // address. Unusable info gives 0.
  return TextureBytes(info);
}

GLIDE_EXPORT uint32_t grTexMinAddress(int tmu) {
  Trace("grTexMinAddress", "%d", tmu);
  return 0;
}

// One past the last byte of the unit's memory.
GLIDE_EXPORT uint32_t grTexMaxAddress(int tmu) {
  Trace("grTexMaxAddress", "%d", tmu);
  Tmu* u = UnitOf(tmu);
  // A 2 MB unit gives 2097152. A unit the board lacks gives 0, the same as its minimum address,
  // and so has no room.
  return u ? uint32_t(u->memory.size()) : 0;
}
