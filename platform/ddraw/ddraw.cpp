// Display-driver stand-in on SDL surfaces. Each surface's pixels are one SDL
// surface in the surface's pixel format (4-bit surfaces keep packed nibbles
// of their own, depth buffers plain bytes); video-memory surfaces count
// against the driver's budget for as long as they live.
#include "platform/ddraw/ddraw.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace dd {

namespace {

std::vector<DriverConfig> DefaultDrivers() { return std::vector<DriverConfig>(1); }

// The list is built from the default on first use, then shared by EnumerateDrivers and
// Display::Create. SetDrivers and ResetDrivers replace its contents.
std::vector<DriverConfig>& List() {
  static std::vector<DriverConfig> drivers = DefaultDrivers();
  return drivers;
}

bool SameGuid(const Guid& a, const Guid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

// Asking for 15 bits gives the 5-5-5 masks but a bitCount of 16, because a pixel still fills two
// bytes. Size and pitch sums that go through BitsOf rely on that.
PixelFormat RGBFormat(int bits) {
  PixelFormat f{};
  f.flags = FormatRGB;
  f.bitCount = bits;
  if (bits == 16) {
    f.redMask = 0xF800;
    f.greenMask = 0x07E0;
    f.blueMask = 0x001F;
  } else if (bits == 15) {
    f.bitCount = 16;
    f.redMask = 0x7C00;
    f.greenMask = 0x03E0;
    f.blueMask = 0x001F;
  } else {
    f.redMask = 0xFF0000;
    f.greenMask = 0x00FF00;
    f.blueMask = 0x0000FF;
  }
  return f;
}

// SDL pixel format of a surface format; SDL_PIXELFORMAT_UNKNOWN when SDL
// has none (4-bit, depth).
uint32_t SDLFormat(const PixelFormat& f) {
  if (f.flags & FormatPaletteIndexed8) return SDL_PIXELFORMAT_INDEX8;
  if (!(f.flags & FormatRGB)) return SDL_PIXELFORMAT_UNKNOWN;
  return SDL_MasksToPixelFormatEnum(f.bitCount, f.redMask, f.greenMask, f.blueMask,
                                    (f.flags & FormatAlphaPixels) ? f.alphaMask : 0);
}

// Depth is tested first, since a depth buffer's size comes from zBufferBitDepth and not from its
// pixel format.
int BitsOf(const SurfaceDesc& d) {
  if (d.caps & CapsZBuffer) return d.zBufferBitDepth;
  if (d.format.flags & FormatPaletteIndexed4) return 4;
  if (d.format.flags & FormatPaletteIndexed8) return 8;
  return d.format.bitCount;
}

// Bytes charged to the video budget, rounded up once for the whole surface: 5 x 1 pixels at 4 bits
// are 20 bits, so (20 + 7) / 8 = 3 bytes. The product is taken in 64 bits so that large sizes
// don't overflow an int.
int64_t BytesOf(int width, int height, int bits) { return (int64_t(width) * height * bits + 7) / 8; }

}  // namespace

std::vector<DisplayMode> StandardModes() {
  std::vector<DisplayMode> modes;
  for (int bits : {16, 32})
    for (DisplayMode m : {DisplayMode{640, 480, 0}, DisplayMode{800, 600, 0}, DisplayMode{1024, 768, 0},
                          DisplayMode{1280, 1024, 0}}) {
      m.bitsPerPixel = bits;
      modes.push_back(m);
    }
  return modes;
}

void SetDrivers(const std::vector<DriverConfig>& drivers) { List() = drivers; }
void ResetDrivers() { List() = DefaultDrivers(); }

// The primary driver is reported with a null GUID, the same value that selects it in
// Display::Create. A callback that returns false ends the walk, and the result is still ResultOk;
// an empty list is an error.
Result EnumerateDrivers(const std::function<bool(const Guid*, const char*, const char*)>& callback) {
  if (List().empty()) return ResultGeneric;
  // A copy: the callback may open drivers.
  const std::vector<DriverConfig> drivers = List();
  for (const DriverConfig& d : drivers)
    if (!callback(d.primary ? nullptr : &d.guid, d.name.c_str(), d.description.c_str())) break;
  return ResultOk;
}

// ---- palettes -------------------------------------------------------------------

Result Palette::GetEntries(int start, int count, PaletteEntry* out) const {
  // The range must lie inside the palette's own size: with 16 entries, start 10 and count 7 reach
  // 17 and are refused. A count of zero is accepted.
  if (!out || start < 0 || count < 0 || start + count > size_) return ResultInvalid;
  std::memcpy(out, entries_ + start, size_t(count) * sizeof *out);
  return ResultOk;
}

Result Palette::SetEntries(int start, int count, const PaletteEntry* entries) {
  if (!entries || start < 0 || count < 0 || start + count > size_) return ResultInvalid;
  std::memcpy(entries_ + start, entries, size_t(count) * sizeof *entries);
  ++version_;
  return ResultOk;
}

void Palette::Release() {
  if (--refs_ <= 0) delete this;
}

// ---- surfaces -------------------------------------------------------------------

Surface::~Surface() {
  // Each surface holds one reference to the next in its chain, so releasing the first surface
  // takes down the back buffers or mip levels behind it, unless someone else still holds them.
  if (attached_) attached_->Release();
  if (zBuffer_) zBuffer_->Release();
  if (palette_) palette_->Release();
  if (sdl_) SDL_FreeSurface(sdl_);
  if (owner_) {
    // Forget must come before Release: the surface's reference may be the last one, and Release
    // would then delete the display.
    owner_->Forget(this);
    owner_->Release();
  }
}

void Surface::Release() {
  if (--refs_ <= 0) delete this;
}

// Pixels and Pitch choose their storage by the same test on sdl_, so the two always describe the
// same memory and must be changed together.
uint8_t* Surface::Pixels() {
  if (sdl_) return static_cast<uint8_t*>(sdl_->pixels);
  return nibbles_.data();
}

int Surface::Pitch() const {
  if (sdl_) return sdl_->pitch;
  return (desc_.width * BitsOf(desc_) + 7) / 8;
}

// Rounds up, so a 4-bit surface reports 1 although two of its pixels share a byte.
int Surface::BytesPerPixel() const { return (BitsOf(desc_) + 7) / 8; }

Result Surface::GetSurfaceDesc(SurfaceDesc* out) const {
  if (!out) return ResultInvalid;
  *out = desc_;
  out->pitch = Pitch();
  // The address is given out by Lock alone; a plain query leaves it null.
  out->pixels = nullptr;
  out->flags |= DescPitch;
  return ResultOk;
}

// Locks don't nest: a second call fails until Unlock. With a device attached, its ReadSurface runs
// before the pixels are handed out, unless the caller promises only to write. The flags are kept
// because Unlock decides from them whether anything may have changed.
Result Surface::Lock(SurfaceDesc* out, uint32_t flags) {
  if (!out) return ResultInvalid;
  if (lost_) return ResultSurfaceLost;
  if (locked_) return ResultLocked;
  if (device_ && !(flags & LockWriteOnly)) device_->ReadSurface(this);
  locked_ = true;
  lockFlags_ = flags;
  // This writes the whole description and sets pixels to null, so the address has to be filled in
  // afterwards.
  GetSurfaceDesc(out);
  out->pixels = Pixels();
  return ResultOk;
}

// There is no test for a lost surface here, so a lock taken before LoseSurfaces can still be
// closed. A read-only lock neither bumps the version nor sends pixels to the device.
Result Surface::Unlock() {
  if (!locked_) return ResultNotLocked;
  locked_ = false;
  if (!(lockFlags_ & LockReadOnly)) {
    ++version_;
    if (device_) device_->WriteSurface(this);
  }
  return ResultOk;
}

// Looks only at this surface's direct neighbours, the next in the chain before the depth buffer,
// and needs every bit of caps to be present. To go down a mip chain, call it again on each result.
// The surface comes back with a reference added, which the caller must release.
Result Surface::GetAttachedSurface(uint32_t caps, Surface** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  for (Surface* s : {attached_, zBuffer_})
    if (s && (s->desc_.caps & caps) == caps) {
      s->AddRef();
      *out = s;
      return ResultOk;
    }
  return ResultNotFound;
}

Result Surface::AddAttachedSurface(Surface* surface) {
  if (!surface || surface == this) return ResultInvalid;
  // Only a depth buffer can be attached this way, and only one; chain links are made in
  // CreateSurface. The reference taken below is dropped by the destructor.
  if (!(surface->desc_.caps & CapsZBuffer) || zBuffer_) return ResultInvalid;
  surface->AddRef();
  zBuffer_ = surface;
  return ResultOk;
}

// A null key turns keying off. Surfaces without an SDL surface just remember the key.
Result Surface::SetColourKey(const ColourKey* key) {
  hasKey_ = key != nullptr;
  if (key) key_ = *key;
  if (sdl_ && sdl_->format->BitsPerPixel >= 8) {
    // SDL keys one value; the low end of the range is the key of a blit.
    SDL_SetColorKey(sdl_, key ? SDL_TRUE : SDL_FALSE, key ? key->low : 0);
  }
  ++version_;
  return ResultOk;
}

Result Surface::GetColourKey(ColourKey* out) const {
  if (!out) return ResultInvalid;
  if (!hasKey_) return ResultNoColourKey;
  *out = key_;
  return ResultOk;
}

Result Surface::SetPalette(Palette* palette) {
  if (!(desc_.format.flags & (FormatPaletteIndexed8 | FormatPaletteIndexed4))) return ResultInvalid;
  // The new palette is referenced before the old one is released. If both are the same object with
  // one reference, the count goes 1, 2, 1; the other order would delete it on the way. Null
  // detaches the palette.
  if (palette) palette->AddRef();
  if (palette_) palette_->Release();
  palette_ = palette;
  ++version_;
  return ResultOk;
}

// Fills a rectangle or copies one from source. The destination is clipped to this surface, and
// nothing left after clipping counts as success. A copy then goes one of two ways: rows are moved
// directly when size and format agree and no key is asked for; otherwise SDL converts, scales or
// keys, which needs an SDL surface on both sides.
Result Surface::Blt(const Rect* destination, Surface* source, const Rect* sourceRect, uint32_t flags,
                    uint32_t fill) {
  if (lost_ || (source && source->lost_)) return ResultSurfaceLost;
  if (locked_ || (source && source->locked_)) return ResultLocked;
  Rect d = destination ? *destination : Rect{0, 0, desc_.width, desc_.height};
  d.left = std::max(d.left, 0);
  d.top = std::max(d.top, 0);
  d.right = std::min(d.right, desc_.width);
  d.bottom = std::min(d.bottom, desc_.height);
  if (d.right <= d.left || d.bottom <= d.top) return ResultOk;
  ++version_;
  if (flags & BltColourFill) {
    // With a device attached the fill is left entirely to it; the pixels held here are not
    // written.
    if (device_) {
      device_->FillSurface(this, d, fill);
      return ResultOk;
    }
    if (sdl_) {
      SDL_Rect r{d.left, d.top, d.right - d.left, d.bottom - d.top};
      return SDL_FillRect(sdl_, &r, fill) == 0 ? ResultOk : ResultGeneric;
    }
    // Packed nibbles and depth bytes: fill whole bytes of the rows.
    const int bits = BitsOf(desc_), bpp = std::max(1, bits / 8);
    for (int y = d.top; y < d.bottom; ++y) {
      uint8_t* row = Pixels() + size_t(y) * Pitch();
      if (bits == 4) {
        for (int x = d.left; x < d.right; ++x) {
          uint8_t& b = row[x / 2];
          // The even pixel of a pair sits in the high nibble, the odd one in the low, and the
          // neighbour must survive. Filling x = 5 with 3 touches row[2]: 0xAB becomes 0xA3.
          b = (x & 1) ? uint8_t((b & 0xF0) | (fill & 15)) : uint8_t((b & 0x0F) | ((fill & 15) << 4));
        }
      } else {
        for (int x = d.left; x < d.right; ++x) std::memcpy(row + size_t(x) * bpp, &fill, size_t(std::min(bpp, 4)));
      }
    }
    return ResultOk;
  }
  if (!source) return ResultInvalid;
  Rect s = sourceRect ? *sourceRect : Rect{0, 0, source->desc_.width, source->desc_.height};
  // Unlike the destination, the source rectangle isn't clipped: one that is empty or reaches
  // outside the source is refused.
  if (s.left < 0 || s.top < 0 || s.right > source->desc_.width || s.bottom > source->desc_.height ||
      s.right <= s.left || s.bottom <= s.top)
    return ResultInvalid;
  // The copies below read the source's own memory, so its device is asked to read the surface back
  // first.
  if (source->device_) source->device_->ReadSurface(source);
  const bool sameSize = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
  // The masks are compared as well as the depth, so 5-5-5 and 5-6-5 surfaces, both 16 bits, are
  // not taken for equal and go through SDL's conversion.
  const bool sameFormat = BitsOf(desc_) == BitsOf(source->desc_) &&
                          std::memcmp(&desc_.format, &source->desc_.format, sizeof desc_.format) == 0;
  Result result = ResultOk;
  if (sameSize && sameFormat && !(flags & BltKeySource)) {
    // A plain copy of the rows (palette indices copied as they are).
    const int bits = BitsOf(desc_);
    for (int y = 0; y < d.bottom - d.top; ++y) {
      const uint8_t* from = source->Pixels() + size_t(s.top + y) * source->Pitch();
      uint8_t* to = Pixels() + size_t(d.top + y) * Pitch();
      if (bits == 4) {
        for (int x = 0; x < d.right - d.left; ++x) {
          const int sx = s.left + x, dx = d.left + x;
          // Source and destination may start on different halves of a byte, so nibbles are moved
          // singly: sx = 3 reads the low half of from[1], and dx = 4 writes the high half of
          // to[2].
          const uint8_t v = (sx & 1) ? (from[sx / 2] & 15) : (from[sx / 2] >> 4);
          uint8_t& b = to[dx / 2];
          b = (dx & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
        }
      } else {
        const int bpp = bits / 8;
        std::memcpy(to + size_t(d.left) * bpp, from + size_t(s.left) * bpp, size_t(d.right - d.left) * bpp);
      }
    }
  } else if (sdl_ && source->sdl_) {
    SDL_Rect from{s.left, s.top, s.right - s.left, s.bottom - s.top};
    SDL_Rect to{d.left, d.top, d.right - d.left, d.bottom - d.top};
    const bool keyed = (flags & BltKeySource) && source->hasKey_;
    // SDL keeps the key as state of the source surface, and SetColourKey leaves it switched on. It
    // is set here to suit this blit's flags, or an unkeyed blit would drop key-coloured pixels,
    // and put back afterwards.
    SDL_SetColorKey(source->sdl_, keyed ? SDL_TRUE : SDL_FALSE, source->key_.low);
    const int r = sameSize ? SDL_BlitSurface(source->sdl_, &from, sdl_, &to)
                           : SDL_BlitScaled(source->sdl_, &from, sdl_, &to);
    SDL_SetColorKey(source->sdl_, source->hasKey_ ? SDL_TRUE : SDL_FALSE, source->key_.low);
    result = r == 0 ? ResultOk : ResultGeneric;
  } else {
    result = ResultInvalid;
  }
  if (device_ && result == ResultOk) device_->WriteSurface(this);
  return result;
}

// Shows the back buffer by exchanging pixel storage, not surface objects, so callers' pointers
// keep their front and back roles. An override is accepted only if it is the attached surface
// itself. Neither surface may be locked, as a locked address would end up belonging to the other
// one.
Result Surface::Flip(Surface* override, uint32_t flags) {
  if (!(desc_.caps & CapsFlip) || !attached_) return ResultInvalid;
  Surface* back = override ? override : attached_;
  if (back != attached_) return ResultInvalid;
  if (lost_ || back->lost_) return ResultSurfaceLost;
  if (locked_ || back->locked_) return ResultLocked;
  for (;;) {
    // A countdown of flips that report a busy driver, kept in the display's own copy of the
    // configuration. With 2 left, two calls without FlipWait return ResultWasStillDrawing and the
    // third flips; a single call with FlipWait uses up both and flips.
    int& still = owner_->config_.stillDrawingFlips;
    if (still <= 0) break;
    --still;
    if (!(flags & FlipWait)) return ResultWasStillDrawing;
  }
  if (back->device_) {
    back->device_->Present(!(flags & FlipNoVSync));
  } else {
    std::swap(sdl_, back->sdl_);
    std::swap(nibbles_, back->nibbles_);
  }
  ++version_;
  ++back->version_;
  return ResultOk;
}

Result Surface::Restore() {
  // A surface that isn't lost keeps its contents; only a lost one is cleared to zero.
  if (!lost_) return ResultOk;
  lost_ = false;
  // The contents of a restored surface are gone.
  if (sdl_) SDL_FillRect(sdl_, nullptr, 0);
  std::fill(nibbles_.begin(), nibbles_.end(), uint8_t(0));
  ++version_;
  return ResultOk;
}

// ---- the display object -------------------------------------------------------

Result Display::Create(const Guid* guid, Display** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  for (const DriverConfig& d : List()) {
    // A null GUID picks the primary driver, and a given GUID is compared with the non-primary ones
    // only. The first match decides, even when it is set to fail.
    const bool match = guid ? (!d.primary && SameGuid(d.guid, *guid)) : d.primary;
    if (!match) continue;
    if (d.failCreate) return ResultGeneric;
    Display* display = new Display;
    // The configuration is copied, so a later SetDrivers doesn't affect displays already open.
    display->config_ = d;
    if (display->config_.modes.empty()) display->config_.modes = StandardModes();
    *out = display;
    return ResultOk;
  }
  return ResultNotFound;
}

// Every surface holds a reference to its display, so the object outlives the caller's own Release
// until the last surface is gone.
void Display::Release() {
  if (--refs_ <= 0) delete this;
}

// Called from the surface's destructor: returns its bytes to the budget and removes the pointer,
// which LoseSurfaces would otherwise follow after the surface is deleted.
void Display::Forget(Surface* s) {
  videoUsed_ -= s->videoBytes_;
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), s), surfaces_.end());
}

// Either pointer may be null. The memory reported is the configured total, not what is still free.
Result Display::GetCaps(DriverCaps* hardware, DriverCaps* emulation) const {
  if (config_.failCaps) return ResultGeneric;
  if (hardware) *hardware = DriverCaps{config_.caps, config_.videoMemory};
  if (emulation) *emulation = DriverCaps{DriverCapsBlt | DriverCapsColourKey, 0};
  return ResultOk;
}

Result Display::EnumDisplayModes(const std::function<bool(const DisplayMode&)>& callback) const {
  for (const DisplayMode& m : config_.modes)
    if (!callback(m)) break;
  return ResultOk;
}

Result Display::SetCooperativeLevel(void* window, uint32_t flags) {
  window_ = window;
  coop_ = flags;
  return ResultOk;
}

// Size and depth must all match a listed mode; otherwise the current mode stays. The mode set here
// gives later primary surfaces their size and format, while existing surfaces are left alone.
Result Display::SetDisplayMode(int width, int height, int bitsPerPixel) {
  for (const DisplayMode& m : config_.modes)
    if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel) {
      mode_ = m;
      return ResultOk;
    }
  return ResultUnsupportedMode;
}

Result Display::FlipToGDISurface() {
  ++flipsToGDI;
  return ResultOk;
}

// Marks video-memory surfaces as lost, after which Lock, Blt and Flip refuse them until Restore is
// called on each.
void Display::LoseSurfaces() {
  for (Surface* s : surfaces_)
    if (s->desc_.caps & CapsVideoMemory) s->lost_ = true;
}

Result Display::CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  if (!(caps & (PaletteBits4 | PaletteBits8))) return ResultInvalid;
  Palette* p = new Palette;
  // If both size bits are given, the 16-entry size wins. With PaletteInitialise, entries must hold
  // that many colours, 16 or 256.
  p->size_ = (caps & PaletteBits4) ? 16 : 256;
  if ((caps & PaletteInitialise) && entries) std::memcpy(p->entries_, entries, size_t(p->size_) * sizeof *entries);
  *out = p;
  return ResultOk;
}

Result Display::MakeSurface(const SurfaceDesc& desc, int width, int height, bool video, Surface** out) {
  Surface* s = new Surface;
  // The owner and its reference are set before anything can fail, because deleting the surface on
  // the error path below runs the destructor, which releases the owner.
  s->owner_ = this;
  AddRef();
  s->desc_ = desc;
  s->desc_.width = width;
  s->desc_.height = height;
  s->desc_.flags |= DescWidth | DescHeight | DescPixelFormat | DescCaps;
  // The memory flags are rewritten to say where the surface really went, which may differ from the
  // request. LoseSurfaces goes by them.
  s->desc_.caps &= ~(CapsVideoMemory | CapsSystemMemory | CapsLocalVideoMemory);
  s->desc_.caps |= video ? (CapsVideoMemory | CapsLocalVideoMemory) : CapsSystemMemory;
  const uint32_t format = SDLFormat(s->desc_.format);
  if (format != SDL_PIXELFORMAT_UNKNOWN && !(desc.caps & CapsZBuffer)) {
    s->sdl_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format);
    if (!s->sdl_) {
      delete s;
      return ResultGeneric;
    }
    SDL_FillRect(s->sdl_, nullptr, 0);
  } else {
    // Pitch works from desc_, so the width and format must already be stored at this point.
    s->nibbles_.assign(size_t(s->Pitch()) * size_t(height), 0);
  }
  if (video) {
    // The same sum as in CreateSurface's budget check; it is remembered so that Forget gives back
    // exactly what was charged.
    s->videoBytes_ = BytesOf(width, height, BitsOf(s->desc_));
    videoUsed_ += s->videoBytes_;
  }
  surfaces_.push_back(s);
  *out = s;
  return ResultOk;
}

// Settles size and format, checks the budget for the whole chain, then builds it level by level.
// The caller receives one reference, to the first surface, and releasing it frees the rest of the
// chain.
Result Display::CreateSurface(const SurfaceDesc& given, Surface** out) {
  if (!out) return ResultInvalid;
  *out = nullptr;
  SurfaceDesc desc = given;
  desc.pixels = nullptr;
  const uint32_t caps = desc.caps;
  int width = desc.width, height = desc.height;
  if (caps & CapsPrimary) {
    // A primary surface takes its size and format from the display mode, so a mode must be set
    // first.
    if (mode_.width == 0) return ResultInvalid;
    width = mode_.width;
    height = mode_.height;
    desc.format = RGBFormat(mode_.bitsPerPixel);
  } else if (caps & CapsZBuffer) {
    desc.format = PixelFormat{FormatZBuffer, desc.zBufferBitDepth, 0, 0, 0, 0};
    if (desc.zBufferBitDepth != 8 && desc.zBufferBitDepth != 16 && desc.zBufferBitDepth != 24 &&
        desc.zBufferBitDepth != 32)
      return ResultInvalid;
  } else if (!(desc.flags & DescPixelFormat)) {
    desc.format = RGBFormat(mode_.bitsPerPixel ? mode_.bitsPerPixel : 16);
  }
  if (width <= 0 || height <= 0) return ResultInvalid;
  bool video = (caps & CapsVideoMemory) != 0;
  // Such a depth buffer isn't charged to the video budget either.
  if ((caps & CapsZBuffer) && config_.zBufferInSystemMemory) video = false;
  if ((caps & CapsSystemMemory) && !(caps & CapsVideoMemory)) video = false;

  // The whole chain, to weigh it against the budget first.
  int levels = 1;
  // A flippable primary has at least one back buffer: a count of 0 or 1 gives two surfaces, a
  // count of 2 gives three.
  if ((caps & CapsPrimary) && (caps & CapsFlip)) levels = 1 + std::max(1, desc.backBufferCount);
  if ((caps & CapsMipMap) && (desc.flags & DescMipMapCount)) levels = std::max(1, desc.mipMapCount);
  if (video) {
    int64_t need = 0;
    int w = width, h = height;
    for (int i = 0; i < levels; ++i) {
      // Three mip levels from 256 x 256 at 16 bits need 131072 + 32768 + 8192 = 172032 bytes.
      // Sides halve but stop at 1, so 4 x 1 is followed by 2 x 1 and 1 x 1.
      need += BytesOf(w, h, BitsOf(desc));
      if (caps & CapsMipMap) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
      }
    }
    if (videoUsed_ + need > config_.videoMemory) return ResultOutOfVideoMemory;
  }

  Surface* first = nullptr;
  Surface* previous = nullptr;
  int w = width, h = height;
  for (int i = 0; i < levels; ++i) {
    SurfaceDesc level = desc;
    if (caps & CapsPrimary) {
      // Only the first surface stays the primary; those behind it are marked as back buffers and
      // keep CapsFlip.
      level.caps = i == 0 ? (caps | CapsFrontBuffer) : ((caps & ~CapsPrimary) | CapsBackBuffer);
    }
    Surface* s = nullptr;
    if (Result r = MakeSurface(level, w, h, video, &s); r != ResultOk) {
      // The levels built so far hang from the first, so this one call frees them all and returns
      // their bytes.
      if (first) first->Release();
      return r;
    }
    if (previous) {
      // The link takes over the reference the new surface was created with, hence no AddRef. The
      // pointer back to the parent isn't counted, since a cycle of references would keep the chain
      // alive forever.
      previous->attached_ = s;
      s->parent_ = previous;
    } else {
      first = s;
    }
    previous = s;
    if (caps & CapsMipMap) {
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
  *out = first;
  return ResultOk;
}

}  // namespace dd
