// The display side of the player: the pixel format of the target, the two
// frame surfaces (current and previous, swapped after every frame), locking
// and decoding by kind, and the presentation onto the caller's target,
// centred, line-doubled or stretched.
#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/movie/movie_player.h"
#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"

namespace {
// Turns queued video bodies into pixels on the caller's target. MovieInitDisplay settles the pixel
// format and builds the colour tables, MovieDecodeFrame locks the front and back frames and runs
// the decoder for the slot's kind, MoviePresentFrame blits the front frame, and MovieSwapFrames
// then makes that picture the back frame of the next decode. The frame surfaces come into being
// with the first decoded frame, at its size, and last until MovieCloseDisplay. In memory-only mode
// the caller's two buffers take their place and nothing is presented.
void StoreFormat(MovieParams* params, const MoviePixelFormat& f) {
  params->redBits = f.redBits;
  params->greenBits = f.greenBits;
  params->blueBits = f.blueBits;
  params->redShift = f.redShift;
  params->greenShift = f.greenShift;
  params->blueShift = f.blueShift;
  params->pixelDepth = f.pixelDepth;
}

MoviePixelFormat FormatOf(const MovieParams* params) {
  return {params->redBits, params->greenBits, params->blueBits, params->redShift,
          params->greenShift, params->blueShift, params->pixelDepth};
}

bool DoubleWidth(const MoviePlayer* p) { return (p->params->flags & MovieDoubleWidth) != 0; }
}  // namespace

void MovieInitDisplay(MoviePlayer* p) {
  MovieParams* params = p->params;
  params->frontFrame = params->backFrame = nullptr;
  // In memory-only mode no target is asked, so the format fields the caller put into the block are
  // used as they stand.
  if (!(params->flags & MovieMemoryOnly)) {
    p->areaWidth = 320;
    p->areaHeight = 240;
    dd::SurfaceDesc desc{};
    if (params->target && params->target->GetSurfaceDesc(&desc) == dd::ResultOk) {
      MoviePixelFormat f{};
      if (desc.format.bitCount == 8 || (desc.format.flags & dd::FormatPaletteIndexed8))
        f.pixelDepth = 8;
      else
        f = MoviePixelFormatFromMasks(desc.format.redMask, desc.format.greenMask, desc.format.blueMask);
      StoreFormat(params, f);
    }
    // An 8-bit target needs a palette; one is made here unless the caller brought its own. The
    // entries start zeroed, and MoviePresentFrame fills in the picture's colours before each blit.
    if (params->pixelDepth == 8 && !(params->flags & MoviePaletteGiven) && params->directDraw) {
      params->paletteEntries = static_cast<dd::PaletteEntry*>(AllocBlock(p->pool, 1024, POOL_ZERO_INIT));
      if (params->paletteEntries &&
          params->directDraw->CreatePalette(dd::PaletteBits8 | dd::PaletteAllow256, params->paletteEntries,
                                            &params->palette) != dd::ResultOk)
        params->palette = nullptr;
      if (params->palette && params->target) params->target->SetPalette(params->palette);
    }
  }
  if (!(params->flags & MovieBrightnessGiven)) params->brightness = 100;
  p->pixelFormat = FormatOf(params);
  MovieBuildColourTables(&p->colour, p->pixelFormat, params->brightness, DoubleWidth(p));
  // MovieDecodeFrame initialises the display itself while this is 0, and MovieCloseDisplay does
  // nothing then, so a second close has no effect.
  p->displayReady = 1;
}

void MovieCloseDisplay(MoviePlayer* p) {
  MovieParams* params = p->params;
  if (!p->displayReady) return;
  if (!(params->flags & MovieMemoryOnly)) {
    for (dd::Surface** s : {&params->frontFrame, &params->backFrame})
      if (*s) {
        (*s)->Release();
        *s = nullptr;
      }
    // A palette the caller gave stays attached and alive. Our own is taken off the target before
    // its reference is dropped.
    if (params->palette && !(params->flags & MoviePaletteGiven)) {
      if (params->target) params->target->SetPalette(nullptr);
      params->palette->Release();
      params->palette = nullptr;
    }
  }
  p->vq = MovieVqState{};
  p->displayReady = 0;
}

namespace {
// The frame size a body announces, before anything is decoded.
bool FrameSize(MoviePlayer* p, const MovieVideoSlot& slot, int32_t* width, int32_t* height) {
  if (slot.kind == 1) {
    if (slot.bytes < 4) return false;
    *width = MovieLe16(slot.body);
    *height = MovieLe16(slot.body + 2);
  } else if (slot.kind == 2) {
    *width = p->vq.width;
    *height = p->vq.height;
  } else {
    // DCT sizes are read as signed 16-bit values, so the bytes FF FF give -1 and fail the range
    // test below, while 40 01 give 320.
    if (slot.bytes < 4) return false;
    *width = int16_t(MovieLe16(slot.body));
    *height = int16_t(MovieLe16(slot.body + 2));
  }
  return *width > 0 && *height > 0 && *width <= ZqMaxDimension && *height <= ZqMaxDimension;
}

bool CreateFrameSurfaces(MoviePlayer* p, int32_t width, int32_t height) {
  MovieParams* params = p->params;
  if (!params->directDraw) return false;
  dd::SurfaceDesc desc{};
  desc.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  // Surface widths count pixels, and with double width each sample takes two: a 320-sample frame
  // needs 640.
  desc.width = DoubleWidth(p) ? 2 * width : width;
  desc.height = height;
  dd::SurfaceDesc targetDesc{};
  // The decoders write pixels in the layout taken from this same target, so the frame surfaces
  // have to share its format.
  if (params->target && params->target->GetSurfaceDesc(&targetDesc) == dd::ResultOk) {
    desc.flags |= dd::DescPixelFormat;
    desc.format = targetDesc.format;
  }
  const bool system = (params->flags & (MovieStretchWidth | MovieStretchHeight)) != 0;
  for (dd::Surface** s : {&params->frontFrame, &params->backFrame}) {
    desc.caps = system ? dd::CapsSystemMemory : dd::CapsVideoMemory;
    if (params->directDraw->CreateSurface(desc, s) != dd::ResultOk) {
      desc.caps = dd::CapsSystemMemory;  // out of video memory: system memory serves
      // When the second surface fails, the first one already exists; MovieDecodeFrame releases
      // whichever were made.
      if (params->directDraw->CreateSurface(desc, s) != dd::ResultOk) return false;
    }
  }
  return true;
}

bool LockSurface(dd::Surface* s, uint32_t flags, dd::SurfaceDesc* desc) {
  // Restore gives a lost surface its memory back, not its old pixels. If it fails, the frame is
  // skipped and the next one tries again.
  if (s->IsLost() != dd::ResultOk && s->Restore() != dd::ResultOk) return false;
  return s->Lock(desc, flags | dd::LockWait) == dd::ResultOk;
}
}  // namespace

int32_t MovieDecodeFrame(MoviePlayer* p, const MovieVideoSlot& slot) {
  MovieParams* params = p->params;
  if (!p->displayReady) MovieInitDisplay(p);
  const size_t size = size_t(slot.bytes);
  if (slot.kind == 1) {
    // The header goes first because a palette frame has to be checked before its size is trusted
    // to pick or create surfaces.
    const MovieDecodeResult r = MovieReadPaletteHeader(&p->vq, slot.body, size, params->brightness);
    if (r != MovieDecodeDone) return r;
  } else if (slot.kind == 2 && !p->vq.havePictures) {
    return MovieDecodeDone;  // no key frame yet: nothing to build on
  }
  int32_t width = 0, height = 0;
  if (!FrameSize(p, slot, &width, &height)) return MovieDecodeDamaged;
  params->width = width;
  params->height = height;
  const bool memoryOnly = (params->flags & MovieMemoryOnly) != 0;
  const bool eightBit = p->pixelFormat.pixelDepth == 8;
  const bool packed = p->pixelFormat.pixelDepth == 15 || p->pixelFormat.pixelDepth == 16;
  // DCT frames are written as 16-bit pixels only; palette frames also as indices.
  if (!packed && !(eightBit && slot.kind <= 2)) return MovieDecodeFailed;
  // A 16-bit sample with double width takes 4 bytes, a plain palette index 1.
  const int bytesPerSample = (eightBit ? 1 : 2) * (DoubleWidth(p) ? 2 : 1);
  MovieFrameTarget target{};
  target.doubleWidth = DoubleWidth(p) ? 1 : 0;
  dd::SurfaceDesc front{}, back{};
  if (memoryOnly) {
    target.pitch = width * bytesPerSample;
    // The product is taken in 64 bits so that it cannot overflow before the comparison. A 320x240
    // frame of single 16-bit pixels has a pitch of 640 and needs 153600 bytes in each buffer.
    if (!params->frontMemory || !params->backMemory || int64_t(target.pitch) * height > params->memoryBytes)
      return MovieDecodeFailed;
    target.front = reinterpret_cast<uint8_t*>(params->frontMemory);
    target.back = reinterpret_cast<const uint8_t*>(params->backMemory);
    target.width = width;
    target.height = height;
  } else {
    // Surfaces are created once and kept for later frames. After a failure both pointers go back
    // to null, so the next frame starts the creation afresh.
    if (!params->frontFrame && !CreateFrameSurfaces(p, width, height)) {
      for (dd::Surface** s : {&params->frontFrame, &params->backFrame})
        if (*s) {
          (*s)->Release();
          *s = nullptr;
        }
      return MovieDecodeFailed;
    }
    if (!LockSurface(params->frontFrame, dd::LockWriteOnly, &front)) return MovieDecodeFailed;
    if (!LockSurface(params->backFrame, dd::LockReadOnly, &back)) {
      // The front lock is already held here and must be given back, or the surface would stay
      // locked after the return.
      params->frontFrame->Unlock();
      return MovieDecodeFailed;
    }
    // Both surfaces have the size of the first frame; a later frame of
    // another size is clipped to them.
    target.front = front.pixels;
    target.back = back.pixels;
    target.pitch = front.pitch;
    // Back from pixels to samples: a 640-pixel surface with double width holds 320.
    target.width = front.width / (DoubleWidth(p) ? 2 : 1);
    target.height = front.height;
  }
  MovieDecodeResult r = MovieDecodeDone;
  switch (slot.kind) {
    case 1:
      r = MovieDecodeKeyFrame(&p->vq, slot.body, size);
      if (r == MovieDecodeDone) {
        // The pixel table follows the key frame's palette, so it is rebuilt with each key frame
        // and reused by the delta frames after it. Indexed output needs no table.
        if (!eightBit) MovieBuildPixelTable(&p->vq, p->pixelFormat, target.doubleWidth);
        MovieOutputPicture(p->vq, target, eightBit);
      }
      break;
    case 2:
      r = MovieDecodeVqFrame(&p->vq, slot.body, size);
      if (r == MovieDecodeDone) MovieOutputPicture(p->vq, target, eightBit);
      break;
    case 3: r = ZqDecodeKind3(slot.body, size, p->colour, target); break;
    case 4: {
      Zq2FrameInfo info{};
      r = Zq2DecodeFrame(slot.body, size, p->colour, target, &info);
      p->quality = info.quality;
      p->studioRange = info.studioRange;
      p->allCoded = info.allCoded;
      break;
    }
    default: break;
  }
  if (!memoryOnly) {
    // Both locks end before the return on success and on damage alike, because DirectDraw does not
    // blit from a locked surface.
    params->frontFrame->Unlock();
    params->backFrame->Unlock();
  }
  return r;
}

void MoviePresentFrame(MoviePlayer* p) {
  MovieParams* params = p->params;
  if ((params->flags & MovieMemoryOnly) || !params->target || !params->frontFrame) return;
  const uint32_t flags = params->flags;
  if (params->pixelDepth == 8 && params->palette && params->paletteEntries) {
    // The palette is updated before the blit so that the new indices are shown in their own
    // colours.
    for (int i = 0; i < 256; ++i)
      params->paletteEntries[i] = {p->vq.rgbPalette[i][0], p->vq.rgbPalette[i][1], p->vq.rgbPalette[i][2], 0};
    params->palette->SetEntries(0, 256, params->paletteEntries);
  }
  int32_t sw = params->width, sh = params->height, dw = params->width, dh = params->height;
  if (flags & MovieStretchWidth) dw = params->destWidth;
  if (flags & MovieStretchHeight) dh = params->destHeight;
  // The doubling applies after any stretch size: a 160x120 frame with double width and line
  // doubling covers 320x240 on the target.
  if (flags & MovieDoubleWidth) {
    sw *= 2;
    dw *= 2;
  }
  if (flags & (MovieLineDouble | MovieLineSkip)) {
    sh *= 2;
    dh *= 2;
  }
  // A plain 160x120 frame in the 320x240 area lands at x = 80, y = 60. Offsets are added to the
  // centred position, not used instead of it.
  int32_t x = (flags & MovieCentreX) ? (p->areaWidth - dw) >> 1 : 0;
  int32_t y = (flags & MovieCentreY) ? (p->areaHeight - dh) >> 1 : 0;
  if (flags & MovieAddOffsetX) x += params->offsetX;
  if (flags & MovieAddOffsetY) y += params->offsetY;
  // The source never reaches past the frame surface (a later, larger frame
  // was clipped to it).
  dd::SurfaceDesc source{};
  params->frontFrame->GetSurfaceDesc(&source);
  const int32_t lines = std::min(params->height, source.height);
  sw = std::min(sw, source.width);
  if (sw <= 0 || lines <= 0 || dw <= 0 || dh <= 0) return;
  dd::Surface* target = params->target;
  if (flags & MovieLineSkip) {
    for (int32_t i = 0; i < sh && i / 2 < lines; i += 2) {
      const dd::Rect s{0, i / 2, sw, i / 2 + 1}, d{x, y + i, x + dw, y + i + 1};
      target->Blt(&d, params->frontFrame, &s, dd::BltWait, 0);
    }
  } else if (flags & MovieLineDouble) {
    for (int32_t r = 0; r < lines; ++r) {
      const dd::Rect s{0, r, sw, r + 1}, d{x, y + 2 * r, x + dw, y + 2 * r + 2};
      target->Blt(&d, params->frontFrame, &s, dd::BltWait, 0);
    }
  } else {
    // Any difference between the two rectangles is left to Blt, which stretches.
    const dd::Rect s{0, 0, sw, std::min(sh, lines)}, d{x, y, x + dw, y + dh};
    target->Blt(&d, params->frontFrame, &s, dd::BltWait, 0);
  }
}

// Has to follow the presentation, which reads the front frame. In memory-only mode the newest
// picture is in frontMemory while the callback runs and in backMemory after this swap.
void MovieSwapFrames(MoviePlayer* p) {
  MovieParams* params = p->params;
  std::swap(params->frontFrame, params->backFrame);
  if (params->flags & MovieMemoryOnly) std::swap(params->frontMemory, params->backMemory);
}
