// The front end's display and the shell's drawing layer.
//
// Bitmaps arrive through the resource layer as Windows BMP file images (the
// layout is in platform/gdi/gdi.h); the shell takes 24-bit uncompressed
// ones and converts them once into the display's 16-bit format.
#include "gui/shell/shell_display.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "core/base/error_exit.h"
#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/opengl/gl_layer.h"

// Declared ahead because ShellEnumDisplayMode searches the table before the function's definition
// below.
static int ShellFindDisplayMode(int width, int height, int bits);

// The 16-bit pixel of a 24-bit colour in the display's format.
static uint16_t ShellPixel(uint8_t red, uint8_t green, uint8_t blue);

const char* const ShellTextNoDirectDraw = "Unable to initialize DirectDraw.  Is DirectX installed?";
const char* const ShellTextCooperativeLevel = "DirectDraw: Unable to set cooperative level.";
const char* const ShellTextDisplayMode = "DirectDraw: Unable to set display to 800x600x16";
const char* const ShellTextVideoSurface = "DirectDraw: Unable to create video memory surface.";

FrontEndDisplayRecord FrontEndDisplay = {nullptr, nullptr, nullptr, {}, {}, -1, false};
ShellSurfaceSlots ShellSurfaces = {};
// The scroll starts at 0 and composedScroll at -1, so the first compose makes a full copy.
ShellDisplayState ShellState = {0, -1, 0, 0, 0, 0, 0, false, {}};
ShellServicesRecord ShellServices;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A function-local static, so the presenter is built at its first use and not during static
// initialisation.
dd::Presenter& Presenter() {
  static dd::Presenter presenter;
  return presenter;
}

// Tells whether a surface is also held by one of the three panorama slots. Another slot pointing
// at it, such as currentPanorama, only borrows it and must not release it.
bool IsKeptPanorama(const dd::Surface* s) {
  return s && (s == ShellSurfaces.infoPanorama || s == ShellSurfaces.warPanorama || s == ShellSurfaces.hangarPanorama);
}

// The description names no pixel format, so as usual in DirectDraw the surface takes the display's
// own; CopyImage relies on that when it writes ShellPixel values. The caller owns the result and
// must be ready for null.
dd::Surface* MakeSurface(int width, int height, bool video) {
  if (!FrontEndDisplay.display) return nullptr;
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = video ? dd::CapsVideoMemory : dd::CapsSystemMemory;
  d.width = width;
  d.height = height;
  dd::Surface* s = nullptr;
  if (FrontEndDisplay.display->CreateSurface(d, &s) != dd::ResultOk) return nullptr;
  return s;
}

// Low and high key are both 0, so exactly the pixel value 0 is transparent, and only in blits that
// ask for the source key. Very dark colours fall in too: in a 5-6-5 format (7, 3, 7) shifts down
// to 0.
void SetBlackKey(dd::Surface* s) {
  if (!s) return;
  const dd::ColourKey key{0, 0};
  s->SetColourKey(&key);
}

// Derives the shifts from the channel masks: the left shift is the mask's lowest set bit, the
// right shift drops the bits that the channel cannot hold. A red mask of 0xF800 has its lowest bit
// at 11 and five bits set, giving left 11 and right 3. An absent mask gives right 8, which turns
// any 8-bit value into 0.
void ReadPixelFormat(dd::Surface* primary, FrontEndPixelFormat* out) {
  const dd::PixelFormat& f = primary->Desc().format;
  auto one = [](uint32_t mask, uint8_t* right, uint8_t* left) {
    *left = uint8_t(mask ? std::countr_zero(mask) : 0);
    *right = uint8_t(8 - std::min(8, std::popcount(mask)));
  };
  one(f.redMask, &out->rRight, &out->rLeft);
  one(f.greenMask, &out->gRight, &out->gLeft);
  one(f.blueMask, &out->bRight, &out->bLeft);
}

// Converts the image rows into a locked 16-bit surface of at most w x h.
void CopyImage(const gdi::BmpImage& image, dd::Surface* s, int w, int h) {
  dd::SurfaceDesc locked{};
  if (s->Lock(&locked, dd::LockWriteOnly | dd::LockWait) != dd::ResultOk) return;
  // The smaller of both sizes bounds the copy, so neither the image nor the surface is overrun;
  // surface pixels beyond the image keep what they held.
  const int rows = std::min(h, image.height), cols = std::min(w, image.width);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = image.Row(y);
    // Rows are stepped by the pitch, which may be larger than two bytes times the width.
    uint8_t* dst = locked.pixels + size_t(y) * locked.pitch;
    for (int x = 0; x < cols; ++x) {
      const uint8_t* p = src + size_t(x) * 3;
      // BMP stores a pixel as blue, green, red, hence the reversed indexes.
      const uint16_t v = ShellPixel(p[2], p[1], p[0]);
      // The low byte goes first, written bytewise, so the stored order does not depend on the host
      // processor.
      dst[2 * x] = uint8_t(v);
      dst[2 * x + 1] = uint8_t(v >> 8);
    }
  }
  s->Unlock();
}

// The named item as a checked 24-bit image; false when it is missing or
// anything else.
bool LoadImage(const char* name, ResourceHandle* handle, gdi::BmpImage* image) {
  // The caller supplies the handle, so the opened data is not tied to this function's scope while
  // CopyImage reads the rows afterwards.
  if (!name || !handle->Open(nullptr, name, 1)) return false;
  if (gdi::ParseBmp(static_cast<const uint8_t*>(handle->data), size_t(handle->size), image) != 0) return false;
  return image->bitsPerPixel == 24;
}

// Accepts null surfaces and reports false for them. The drawing code below ignores the result, so
// a failed blit merely leaves the old pixels in place.
bool Blit(dd::Surface* dst, int x, int y, dd::Surface* src, const dd::Rect* r, uint32_t flags) {
  return dst && src && dd::BltFast(dst, x, y, src, r, flags | dd::BltFastWait) == dd::ResultOk;
}

void PlayClick() {
  if (ShellServices.playEffect) ShellServices.playEffect(SoundMouseDown);
}

}  // namespace

dd::Presenter& ShellPresenter() { return Presenter(); }

// The service callback takes precedence; the input layer's flag serves only while no callback is
// set.
int ShellAppActive() { return ShellServices.appActive ? ShellServices.appActive() : InputAppActive; }

// Uses the shifts that ReadPixelFormat stored, so it is meaningful only once the display has
// started. In a 5-6-5 format (255, 128, 0) gives 31 << 11 plus 32 << 5, which is 0xFC00.
uint16_t ShellPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const FrontEndPixelFormat& f = FrontEndDisplay.format;
  return uint16_t(((red >> f.rRight) << f.rLeft) | ((green >> f.gRight) << f.gLeft) | ((blue >> f.bRight) << f.bLeft));
}

// Collects modes in the order they are reported. With 40 entries stored, further modes are dropped
// and 1 is returned, except for a missing 800x600x16, which replaces entry 39 and returns 0
// because nothing else is needed.
int ShellEnumDisplayMode(const dd::DisplayMode& mode) {
  ShellDisplayModeTable& t = FrontEndDisplay.modes;
  const ShellDisplayMode m{uint16_t(mode.width), uint16_t(mode.height), uint16_t(mode.bitsPerPixel)};
  if (t.count < ShellDisplayModeTable::kCapacity) {
    t.entries[t.count++] = m;
    return 1;
  }
  // The table is full: only the shell's own mode may still come in, over
  // the last entry, so a long mode list cannot hide it.
  if (m.width == kWidth && m.height == kHeight && m.bitsPerPixel == 16 &&
      ShellFindDisplayMode(kWidth, kHeight, 16) < 0) {
    t.entries[t.count - 1] = m;
    return 0;
  }
  return 1;
}

// Returns the index of the first exact match, or -1; the caller uses that sign as its failure
// test.
int ShellFindDisplayMode(int width, int height, int bits) {
  const ShellDisplayModeTable& t = FrontEndDisplay.modes;
  for (int i = 0; i < t.count; ++i)
    if (t.entries[i].width == width && t.entries[i].height == height && t.entries[i].bitsPerPixel == bits) return i;
  return -1;
}

// The order matters: exclusive access comes before the mode change, and the mode change before the
// flip chain, whose format then fixes the shifts for every bitmap converted later. Surfaces cannot
// be loaded before this has run.
void ShellInitDirectDraw() {
  FrontEndDisplayRecord& fe = FrontEndDisplay;
  if (dd::Display::Create(nullptr, &fe.display) != dd::ResultOk || !fe.display) {
    fe.display = nullptr;
    ErrorExit("%s", ShellTextNoDirectDraw);
  }
  if (fe.display->SetCooperativeLevel(ShellServices.window, dd::CoopExclusive | dd::CoopFullScreen) != dd::ResultOk) {
    fe.display->Release();
    fe.display = nullptr;
    ErrorExit("%s", ShellTextCooperativeLevel);
  }
  // The table starts empty at every start, so each start sees the modes once.
  fe.modes.count = 0;
  fe.display->EnumDisplayModes(ShellEnumDisplayMode);
  fe.selectedMode = int16_t(ShellFindDisplayMode(kWidth, kHeight, 16));
  // Undoes the exclusive mode and drops the display before the error is reported, so the desktop
  // is given back and the record holds no dangling pointer.
  auto fail = [&](const char* text) {
    fe.display->SetCooperativeLevel(ShellServices.window, dd::CoopNormal);
    fe.display->Release();
    fe.display = nullptr;
    ErrorExit("%s", text);
  };
  if (fe.selectedMode < 0) fail(ShellTextDisplayMode);
  const ShellDisplayMode& m = fe.modes.entries[fe.selectedMode];
  if (fe.display->SetDisplayMode(m.width, m.height, m.bitsPerPixel) != dd::ResultOk) fail(ShellTextDisplayMode);
  // The mouse is kept to the display, and GUI screens take its size.
  GUISetDisplayRect(m.width, m.height);
  // One back buffer makes a chain of two. That number is behind the two save-unders and the redraw
  // count of 2 used throughout the shell.
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescBackBufferCount;
  d.caps = dd::CapsPrimary | dd::CapsFlip | dd::CapsComplex | dd::CapsVideoMemory;
  d.backBufferCount = 1;
  if (fe.display->CreateSurface(d, &fe.primary) != dd::ResultOk || !fe.primary) {
    fe.primary = nullptr;
    fail(ShellTextVideoSurface);
  }
  fe.primary->GetAttachedSurface(dd::CapsBackBuffer, &fe.back);
  // GetAttachedSurface hands out a reference of its own; the chain keeps
  // the back buffer alive as long as the primary lives.
  if (fe.back) fe.back->Release();
  // Must precede any bitmap loading, since ShellPixel reads these shifts.
  ReadPixelFormat(fe.primary, &fe.format);
  // The window takes the size the settings ask for; the picture is scaled
  // to fill it.
  if (ShellServices.window && !Presenter().HasWindow()) Presenter().Attach(ShellServices.window, kWidth, kHeight);
  // The pointer's movements are counted in the picture's pixels.
  if (ShellServices.window) GLSetPictureSize(ShellServices.window, kWidth, kHeight);
  // A quarter of a second for the window to settle, taking its messages;
  // a clock that does not run (not started yet) ends the wait too.
  if (ShellServices.pumpMessages) {
    const int64_t start = TimerMilliseconds(), until = start + 250;
    for (int stalled = 0; TimerMilliseconds() < until && stalled < 1000;) {
      ShellServices.pumpMessages();
      if (TimerMilliseconds() == start) ++stalled;
    }
  }
  ShellClearScreens();
  fe.initialised = true;
}

// Replaces the slot's surface. The slot ends up with a new surface even on failure, so the return
// value, not the pointer, tells whether the bitmap was usable; the slot is null only when no
// surface could be made.
uint16_t ShellLoadBitmapSurface(const char* name, dd::Surface** slot) {
  if (!slot) return 0;
  ResourceHandle handle;
  gdi::BmpImage image;
  const bool ok = LoadImage(name, &handle, &image);
  // A borrowed panorama is left alone here, because its own slot still refers to it.
  if (*slot && !IsKeptPanorama(*slot)) (*slot)->Release();
  *slot = nullptr;
  // A missing or unusable bitmap leaves a small black placeholder, so the
  // shell keeps running and shows nothing there.
  const int w = ok ? image.width : 8, h = ok ? image.height : 8;
  *slot = MakeSurface(w, h, false);
  if (!*slot) return 0;
  if (ok) CopyImage(image, *slot, w, h);
  SetBlackKey(*slot);
  return ok ? uint16_t(w) : 0;
}

void ShellLoadCursor(const char* name) {
  // Cursor and save-unders are created together once; later calls only change the picture.
  if (!ShellSurfaces.cursor) {
    ShellSurfaces.cursor = MakeSurface(16, 16, true);
    // One pixel wider than the cursor, matching the 17-pixel strip that ShellDrawCursor saves.
    for (ShellSaveUnder& s : ShellState.saveUnders) s.surface = MakeSurface(17, 16, true);
  }
  if (!ShellSurfaces.cursor) return;
  ResourceHandle handle;
  gdi::BmpImage image;
  // The header's pixel offset and depth are honoured, and a bitmap bigger
  // than the cursor is cut to its 16 x 16.
  if (LoadImage(name, &handle, &image)) {
    // Filling with the key colour first makes everything outside a smaller bitmap transparent and
    // removes the former pointer. When loading fails, the former picture stays.
    dd::FillSurface(ShellSurfaces.cursor, nullptr, 0);
    CopyImage(image, ShellSurfaces.cursor, 16, 16);
  }
  SetBlackKey(ShellSurfaces.cursor);
}

dd::Surface* ShellCreateSurface(int width, int height, bool video) { return MakeSurface(width, height, video); }

// Clears the slot as well, so a second call on it does nothing; a null slot is accepted too.
void ShellReleaseSurface(dd::Surface** slot) {
  if (slot && *slot) (*slot)->Release();
  if (slot) *slot = nullptr;
}

void ShellReleaseSurfaces() {
  ShellSurfaceSlots& s = ShellSurfaces;
  // With the composed picture gone, the recorded scroll no longer describes anything, so it goes
  // back to -1.
  if (s.work) {
    ShellReleaseSurface(&s.work);
    ShellState.composedScroll = -1;
  }
  ShellState.useWorkSurface = false;
  // Has to come before the loop below: once the three panorama slots are cleared, a borrowed
  // panorama would look owned and be released twice.
  if (!IsKeptPanorama(s.currentPanorama) && s.currentPanorama) s.currentPanorama->Release();
  s.currentPanorama = nullptr;
  for (dd::Surface** slot : {&s.movie, &s.infoPanorama, &s.warPanorama, &s.hangarPanorama, &s.backdrop, &s.backButton,
                             &s.shortcutButton, &s.cursor})
    ShellReleaseSurface(slot);
  for (ShellSaveUnder& u : ShellState.saveUnders) {
    ShellReleaseSurface(&u.surface);
    u.valid = false;
  }
  for (dd::Surface*& item : s.items) ShellReleaseSurface(&item);
}

// Releases in reverse of the start: surfaces, presenter, flip chain, then the display. Every
// pointer is cleared, so a repeated call finds nothing left to release.
void ShellShutdown() {
  ShellReleaseSurfaces();
  FrontEndDisplayRecord& fe = FrontEndDisplay;
  Presenter().Close();
  if (fe.display) {
    if (fe.primary) fe.primary->Release();
    fe.primary = nullptr;
    // Only cleared, not released: its extra reference was given up at the start and the primary's
    // chain owns it.
    fe.back = nullptr;
    fe.display->SetCooperativeLevel(ShellServices.window, dd::CoopNormal);
    fe.display->Release();
    fe.display = nullptr;
  }
  fe.initialised = false;
}

// Restoring a lost DirectDraw surface brings back its memory but not its picture, so each kind is
// cleared, reloaded or marked for redrawing here. Before the display has started there is nothing
// to do.
int ShellRestoreSurfaces() {
  FrontEndDisplayRecord& fe = FrontEndDisplay;
  if (!fe.initialised) return 1;
  if (fe.primary && fe.primary->IsLost() != dd::ResultOk) {
    fe.primary->Restore();
    if (fe.back) fe.back->Restore();
    ShellClearScreens();
  }
  for (dd::Surface* s : {ShellSurfaces.work, ShellSurfaces.movie})
    if (s && s->IsLost() != dd::ResultOk) s->Restore();
  if (ShellSurfaces.cursor) {
    // The saved backgrounds may belong to lost pictures; drawing them back would leave stray
    // patches.
    ShellForgetSaveUnders();
    ShellState.mouseFlags = 0;
    ShellState.mouseX = 400;
    ShellState.mouseY = 300;
    SetMousePosition(400, 300, 0);
    // One redraw for each of the two buffers in the chain.
    ShellState.redrawCount = 2;
    for (ShellSaveUnder& u : ShellState.saveUnders)
      if (u.surface && u.surface->IsLost() != dd::ResultOk) u.surface->Restore();
    if (ShellSurfaces.cursor->IsLost() != dd::ResultOk) {
      ShellSurfaces.cursor->Restore();
      // The restored surface has undefined contents, so the arrow is loaded afresh.
      ShellLoadCursor("arrow2.bmp");
    }
  }
  // Forces a full copy from the panorama, since the work surface may have lost its picture.
  ShellState.composedScroll = -1;
  return 1;
}

void ShellClearBackBuffer() {
  if (!ShellAppActive() || !FrontEndDisplay.back) return;
  dd::FillSurface(FrontEndDisplay.back, nullptr, 0);
}

void ShellFlip() {
  FrontEndDisplayRecord& fe = FrontEndDisplay;
  if (!fe.primary) return;
  // Shown only after a successful flip, when the primary holds the newly finished picture.
  if (fe.primary->Flip(nullptr, dd::FlipWait) == dd::ResultOk) Presenter().Present(fe.primary);
}

// Each pass clears the back buffer and flips it forward, so four passes cover both buffers of the
// chain twice. While the program is inactive the clearing is skipped and only the flips remain.
void ShellClearScreens() {
  for (int i = 0; i < 4; ++i) {
    ShellClearBackBuffer();
    ShellFlip();
  }
}

// Call this whenever the background is repainted; otherwise ShellDrawCursor would put old pixels
// over the new picture.
void ShellForgetSaveUnders() {
  ShellState.saveIndex = 0;
  for (ShellSaveUnder& u : ShellState.saveUnders) u.valid = false;
}

// Moves the view by one step per call and repaints the back buffer only while redraws are pending.
// A change of scroll requests two, since each flip brings up the other buffer, which still shows
// the old position.
void ShellScrollPanorama(int32_t width) {
  ShellDisplayState& st = ShellState;
  auto key = [](int code) { return (KeyState[code] & 0x80) != 0; };
  // A held key or the pointer near the left edge scrolls. The step is taken only when scroll
  // exceeds it, so the value cannot go negative.
  if (key(0xCB) || st.mouseX < 10) {
    if (st.scroll > ShellScrollStep) {
      st.scroll = int16_t(st.scroll - ShellScrollStep);
      st.redrawCount = 2;
      ShellForgetSaveUnders();
    }
  }
  if (key(0xCD) || st.mouseX > 780) {
    if (st.scroll < width - kWidth) {
      // The limit keeps the 800-pixel view inside the panorama: at width 2000 it is 1200, so a
      // step from 1198 ends at 1200, not 1202.
      st.scroll = int16_t(std::min<int32_t>(st.scroll + ShellScrollStep, width - kWidth));
      st.redrawCount = 2;
      ShellForgetSaveUnders();
    }
  }
  if (st.redrawCount == 0) return;
  // Two ways to the same picture: through the work surface, which reuses the overlap with the last
  // view, or straight from the panorama.
  if (st.useWorkSurface && ShellSurfaces.work) {
    ShellComposePanorama(ShellSurfaces.currentPanorama);
  } else if (ShellAppActive() && ShellSurfaces.currentPanorama) {
    const dd::Rect r{st.scroll, 0, st.scroll + kWidth, kHeight};
    Blit(FrontEndDisplay.back, 0, 0, ShellSurfaces.currentPanorama, &r, 0);
    st.composedScroll = st.scroll;
  }
  --st.redrawCount;
}

// Brings the work surface from composedScroll to the current scroll, copying only what changed,
// then draws it whole into the back buffer. composedScroll must therefore always match what the
// work surface holds.
void ShellComposePanorama(dd::Surface* panorama) {
  if (!ShellAppActive() || !panorama || !ShellSurfaces.work) return;
  ShellDisplayState& st = ShellState;
  dd::Surface* work = ShellSurfaces.work;
  const int32_t s = st.scroll;
  if (st.composedScroll == -1) {
    const dd::Rect r{s, 0, s + kWidth, kHeight};
    Blit(work, 0, 0, panorama, &r, 0);
    st.composedScroll = s;
  }
  const int32_t c = st.composedScroll;
  if (c != s) {
    const int32_t d = s - c;
    if (std::abs(d) >= kWidth / 2) {
      // Too far for the overlap: a full copy gives the same picture.
      const dd::Rect r{s, 0, s + kWidth, kHeight};
      Blit(work, 0, 0, panorama, &r, 0);
    } else if (d > 0) {
      // Moving right, the overlap shifts left. From 100 to 104, d is 4: columns 4 to 796 go to 0,
      // filling 0 to 792 with panorama 104 to 896.
      const dd::Rect keep{d, 0, kWidth - d, kHeight};
      Blit(work, 0, 0, work, &keep, 0);
      // The strip is 2 * d wide because the kept part stops d short of the right edge. In the same
      // example panorama 896 to 904 fills columns 792 to 800.
      const dd::Rect strip{s + kWidth - 2 * d, 0, s + kWidth, kHeight};
      Blit(work, kWidth - 2 * d, 0, panorama, &strip, 0);
    } else {
      const int32_t e = -d;
      // The mirror case, from 104 to 100: columns 4 to 796 move to 8, and panorama 100 to 108
      // fills columns 0 to 8.
      const dd::Rect keep{e, 0, kWidth - e, kHeight};
      Blit(work, 2 * e, 0, work, &keep, 0);
      const dd::Rect strip{s, 0, s + 2 * e, kHeight};
      Blit(work, 0, 0, panorama, &strip, 0);
    }
    st.composedScroll = s;
  }
  Blit(FrontEndDisplay.back, 0, 0, work, nullptr, 0);
}

// Draws one item in its normal or highlighted look and reports a click on it: 0 none, 1 left, 2
// right. Both rectangles are in panorama coordinates, but only the drawing is shifted 10 pixels to
// the right; the hit test uses the hit rectangle as given.
uint8_t ShellPanoramaHotspot(const ShellHotspotRect& draw, const ShellHotspotRect& hit, dd::Surface* highlight,
                             dd::Surface* normal) {
  if (!ShellAppActive()) return 0;
  const ShellDisplayState& st = ShellState;
  if (st.scroll <= draw.x - kWidth || st.scroll >= draw.x + draw.width) return 0;
  int32_t x = draw.x - st.scroll + 10;
  const int32_t y = draw.y;
  dd::Rect src{0, 0, draw.width, draw.height};
  // Cuts the part beyond the right edge: draw.x 700, width 200 and scroll 0 give x 710, so 110
  // columns go and src.right becomes 90.
  if (x + draw.width > kWidth) src.right -= x + draw.width - kWidth;
  // Past the left edge the hidden columns are skipped in the source instead: x -40 starts at
  // source column 40 and screen column 0.
  if (x < 0) {
    src.left = -x;
    x = 0;
  }
  // The pointer is moved into panorama coordinates; only x needs it, as the panorama scrolls
  // sideways only.
  const uint16_t p = uint16_t(st.mouseX + st.scroll);
  const bool hovered = hit.x <= p && p < hit.x + hit.width && hit.y <= st.mouseY && st.mouseY < hit.y + hit.height;
  dd::Surface* look = hovered ? highlight : normal;
  // A missing or fully clipped bitmap skips the drawing, yet the click test below still runs.
  if (look && src.right > src.left && src.bottom > src.top) {
    // The bitmap may be smaller than its draw rectangle.
    src.right = std::min<int32_t>(src.right, look->Desc().width);
    src.bottom = std::min<int32_t>(src.bottom, look->Desc().height);
    src.bottom = std::min<int32_t>(src.bottom, kHeight - y);
    if (src.right > src.left && src.bottom > src.top) Blit(FrontEndDisplay.back, x, y, look, &src, 0);
  }
  if (!hovered) return 0;
  // Tested first, so a left click wins when both bits are set.
  if (st.mouseFlags & 1) {
    PlayClick();
    return 1;
  }
  if (st.mouseFlags & 2) {
    PlayClick();
    return 2;
  }
  return 0;
}

// Takes screen coordinates, without the scroll. The right and bottom edges are exclusive, so
// adjoining rectangles never both claim a click.
bool ShellClickInRect(const ShellHotspotRect& r) {
  const ShellDisplayState& st = ShellState;
  if (!(st.mouseFlags & 1)) return false;
  if (st.mouseX < r.x || st.mouseX >= r.x + r.width || st.mouseY < r.y || st.mouseY >= r.y + r.height) return false;
  PlayClick();
  return true;
}

// Works on the buffer about to be shown: puts back what the pointer covered there, saves the
// pixels at the new place, then draws the pointer. The save index alternates because each
// save-under belongs to one of the two buffers, so this expects one call per flip.
void ShellDrawCursor() {
  if (!ShellAppActive() || !FrontEndDisplay.back) return;
  ShellDisplayState& st = ShellState;
  const int i = st.saveIndex;
  ShellSaveUnder& u = st.saveUnders[i];
  if (u.valid && u.surface) Blit(FrontEndDisplay.back, u.x, u.y, u.surface, nullptr, 0);
  // The limits keep the 17 x 16 saved area on the screen: 800 - 17 is 783 and 600 - 16 is 584.
  const int32_t x = std::clamp(st.mouseX, 0, 783), y = std::clamp(st.mouseY, 0, 584);
  if (!u.surface) ShellLoadCursor("arrow2.bmp");
  if (!u.surface) return;
  const dd::Rect under{x, y, x + 17, y + 16};
  // Must happen before the pointer is drawn, or the pointer itself would be saved as background.
  Blit(u.surface, 0, 0, FrontEndDisplay.back, &under, 0);
  u.valid = true;
  u.x = x;
  u.y = y;
  st.saveIndex = uint8_t(1 - i);
  Blit(FrontEndDisplay.back, x, y, ShellSurfaces.cursor, nullptr, dd::BltFastSourceColourKey);
}

// Looks the movie up in the resources by its upper-case name and returns without touching the
// screen when it has no item or path.
void ShellPlayMovie(const char* name) {
  if (!name) return;
  ResourceQuery query{};
  // Leaves at least one byte of the zeroed name field unused, so the copied name stays terminated.
  const size_t n = std::min<size_t>(std::min<size_t>(32, sizeof query.name - 1), std::strlen(name));
  for (size_t i = 0; i < n; ++i) query.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  ResourceItem* item = FindResourceItem(&query);
  if (!item) return;
  char path[261] = {};
  if (!GetResourceItemPath(item, path, sizeof path)) return;
  ShellClearScreens();
  if (ShellServices.playMovie) ShellServices.playMovie(path, ShellSurfaces.movie);
  if (ShellServices.pumpMessages) {
    ShellServices.pumpMessages();
    // If the program was switched away during the movie, waits here until it is active again or a
    // quit is requested.
    while (!ShellAppActive() && !(ShellServices.quitRequested && ShellServices.quitRequested()))
      ShellServices.pumpMessages();
  }
  ShellClearScreens();
  // Drops clicks made before or during the movie, so they do not trigger an item when the shell
  // returns.
  ShellState.mouseFlags = 0;
  ShellState.composedScroll = -1;
  // Both buffers are black after the clearing, so both need a repaint.
  ShellState.redrawCount = 2;
}
