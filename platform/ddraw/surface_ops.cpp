// Fast blits, pixel conversion and presentation of RGB surfaces.
#include "platform/ddraw/surface_ops.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace dd {

namespace {

// Copies, converts, saves and shows the pixels of 2- and 4-byte RGB surfaces. Colour conversion
// works from the format's channel masks; the PNG writer and Presenter::Present both get their
// colours through ReadPixel and then PixelToColour. BltFast moves raw pixels with its own row
// loops, while FillSurface hands over to Surface::Blt. A Presenter needs a window from Open or
// Attach before Present shows anything; Present then fills a 565 texture that the renderer
// stretches over the window.
struct Channel {
  int shift, bits;
};

Channel ChannelOf(uint32_t mask) {
  if (!mask) return {0, 0};
  return {std::countr_zero(mask), std::popcount(mask)};
}

// Narrows an 8-bit value by dropping its low bits, then moves it into place: 255 in a 5-bit
// channel at shift 11 becomes 31 << 11 = 0xF800. A channel with no mask adds nothing.
uint32_t Put(uint32_t value8, Channel c) {
  if (c.bits == 0) return 0;
  return c.bits >= 8 ? (value8 << (c.shift + c.bits - 8)) : ((value8 >> (8 - c.bits)) << c.shift);
}

// The inverse of Put, except that the dropped low bits are filled from the top ones: in 5 bits, 8
// gives 64 | 2 = 66 and 31 gives 248 | 7 = 255.
uint32_t Get(uint32_t pixel, Channel c) {
  if (c.bits == 0) return 0;
  uint32_t v = (pixel >> c.shift) & ((1u << c.bits) - 1);
  if (c.bits >= 8) return v >> (c.bits - 8);
  // Widen by repeating the top bits, so full channels read back as 255.
  return (v << (8 - c.bits)) | (v >> (2 * c.bits - 8 > 0 ? 2 * c.bits - 8 : 0));
}

bool Usable(const Surface* s) { return s && s->Desc().width > 0 && (s->BytesPerPixel() == 2 || s->BytesPerPixel() == 4); }

}  // namespace

// Red comes from the lowest byte and the top byte is ignored. On a 565 surface 0x004080FF gives
// 0xF800 | 0x0400 | 0x0008 = 0xFC08; alpha bits, if the format has them, stay zero.
uint32_t ColourToPixel(const Surface* surface, uint32_t colour) {
  const PixelFormat& f = surface->Desc().format;
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return Put(r, ChannelOf(f.redMask)) | Put(g, ChannelOf(f.greenMask)) | Put(b, ChannelOf(f.blueMask));
}

// Not an exact inverse of ColourToPixel: the 565 pixel 0xFC08 reads back as 0x004282FF, since the
// bits lost in narrowing are refilled by Get.
uint32_t PixelToColour(const Surface* surface, uint32_t pixel) {
  const PixelFormat& f = surface->Desc().format;
  return Get(pixel, ChannelOf(f.redMask)) | Get(pixel, ChannelOf(f.greenMask)) << 8 |
         Get(pixel, ChannelOf(f.blueMask)) << 16;
}

// Does no checking: x and y must lie inside the surface and its pixels must be 2 or 4 bytes. The
// 2-byte case is put together low byte first, the other is copied whole, so neither needs an
// aligned address.
uint32_t ReadPixel(Surface* surface, int x, int y) {
  const uint8_t* p = surface->Pixels() + size_t(y) * surface->Pitch() + size_t(x) * surface->BytesPerPixel();
  if (surface->BytesPerPixel() == 2) return uint32_t(p[0]) | uint32_t(p[1]) << 8;
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void WritePixel(Surface* surface, int x, int y, uint32_t pixel) {
  uint8_t* p = surface->Pixels() + size_t(y) * surface->Pitch() + size_t(x) * surface->BytesPerPixel();
  if (surface->BytesPerPixel() == 2) {
    p[0] = uint8_t(pixel);
    p[1] = uint8_t(pixel >> 8);
  } else {
    std::memcpy(p, &pixel, 4);
  }
}

Result BltFast(Surface* destination, int x, int y, Surface* source, const Rect* sourceRect, uint32_t flags) {
  if (!Usable(destination) || !Usable(source)) return ResultInvalid;
  if (destination->IsLost() != ResultOk || source->IsLost() != ResultOk) return ResultSurfaceLost;
  if (destination->Locked() || source->Locked()) return ResultLocked;
  // Pixels move as raw values, with no conversion between formats; pixel size is the one thing
  // compared.
  if (destination->BytesPerPixel() != source->BytesPerPixel()) return ResultInvalid;
  const SurfaceDesc& sd = source->Desc();
  const SurfaceDesc& dd = destination->Desc();
  const Rect s = sourceRect ? *sourceRect : Rect{0, 0, sd.width, sd.height};
  const int w = s.right - s.left, h = s.bottom - s.top;
  if (s.left < 0 || s.top < 0 || s.right > sd.width || s.bottom > sd.height || w <= 0 || h <= 0) return ResultInvalid;
  if (x < 0 || y < 0 || x + w > dd.width || y + h > dd.height) return ResultInvalid;
  const int bpp = source->BytesPerPixel();
  const size_t rowBytes = size_t(w) * bpp;
  ColourKey key{};
  // Asking for a key the source does not have falls back to an opaque copy.
  const bool keyed = (flags & BltFastSourceColourKey) && source->GetColourKey(&key) == ResultOk;
  // Rows go bottom-up when a copy within one surface moves down, so no row
  // is overwritten before it has been read; memmove handles the columns.
  const bool same = source == destination;
  // Example: 10 rows moved from top 0 to y 2 start with row 9 going to 11, so rows 2 to 9 are read
  // before they are written over.
  const bool upward = !(same && y > s.top);
  for (int i = 0; i < h; ++i) {
    const int row = upward ? i : h - 1 - i;
    const uint8_t* from = source->Pixels() + size_t(s.top + row) * source->Pitch() + size_t(s.left) * bpp;
    uint8_t* to = destination->Pixels() + size_t(y + row) * destination->Pitch() + size_t(x) * bpp;
    if (!keyed) {
      std::memmove(to, from, rowBytes);
      continue;
    }
    if (same) {
      // Keyed copy within one surface: through a copy of the row.
      std::vector<uint8_t> copy(from, from + rowBytes);
      // The row copy matters when x is to the right of s.left: reading straight from the row would
      // pick up pixels this loop has already changed.
      for (int c = 0; c < w; ++c) {
        uint32_t v = 0;
        std::memcpy(&v, &copy[size_t(c) * bpp], size_t(bpp));
        if (v < key.low || v > key.high) std::memcpy(to + size_t(c) * bpp, &v, size_t(bpp));
      }
      continue;
    }
    if (bpp == 2) {
      const uint16_t* f = reinterpret_cast<const uint16_t*>(from);
      uint16_t* t = reinterpret_cast<uint16_t*>(to);
      for (int c = 0; c < w; ++c)
        if (f[c] < key.low || f[c] > key.high) t[c] = f[c];
    } else {
      const uint32_t* f = reinterpret_cast<const uint32_t*>(from);
      uint32_t* t = reinterpret_cast<uint32_t*>(to);
      for (int c = 0; c < w; ++c)
        if (f[c] < key.low || f[c] > key.high) t[c] = f[c];
    }
  }
  return ResultOk;
}

Result SdlBlit(Surface* destination, int x, int y, Surface* source, const Rect* sourceRect, bool keyed) {
  if (!Usable(destination) || !Usable(source) || destination == source) return ResultInvalid;
  auto wrap = [](Surface* s) {
    const PixelFormat& f = s->Desc().format;
    // The wrapper borrows the surface's own pixels, so the blit writes straight into the
    // destination and freeing the wrapper leaves them in place. Alpha mask 0 makes SDL treat the
    // pixels as opaque.
    return SDL_CreateRGBSurfaceFrom(s->Pixels(), s->Desc().width, s->Desc().height, s->BytesPerPixel() * 8, s->Pitch(),
                                    f.redMask, f.greenMask, f.blueMask, 0);
  };
  SDL_Surface* d = wrap(destination);
  SDL_Surface* src = wrap(source);
  ColourKey key{};
  // SDL takes a single key value, so just key.low is skipped, where BltFast skips the whole range.
  if (src && keyed && source->GetColourKey(&key) == ResultOk) SDL_SetColorKey(src, SDL_TRUE, key.low);
  const Rect r = sourceRect ? *sourceRect : Rect{0, 0, source->Desc().width, source->Desc().height};
  SDL_Rect from{r.left, r.top, r.right - r.left, r.bottom - r.top}, to{x, y, 0, 0};
  const int result = (d && src) ? SDL_BlitSurface(src, &from, d, &to) : -1;
  SDL_FreeSurface(src);
  SDL_FreeSurface(d);
  return result == 0 ? ResultOk : ResultGeneric;
}

Result FillSurface(Surface* surface, const Rect* rect, uint32_t pixel) {
  if (!surface) return ResultInvalid;
  return surface->Blt(rect, nullptr, nullptr, BltColourFill | BltWait, pixel);
}

std::vector<uint8_t> SurfaceRGB(Surface* surface) {
  std::vector<uint8_t> out;
  if (!Usable(surface)) return out;
  const int w = surface->Desc().width, h = surface->Desc().height;
  out.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = PixelToColour(surface, ReadPixel(surface, x, y));
      uint8_t* p = &out[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  return out;
}

bool WriteSurfacePng(Surface* surface, const std::string& path) {
  std::vector<uint8_t> rgb = SurfaceRGB(surface);
  if (rgb.empty()) return false;
  const int w = surface->Desc().width, h = surface->Desc().height;
  // Written to a temporary name first, so no half-written picture is left.
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  // A libpng error jumps back here with a nonzero result, which skips the body and goes on to the
  // cleanup with ok still false. ok is volatile so that its value stays defined across the jump.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgb[size_t(y) * w * 3]);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose writes out what is still buffered, so a full disk may show up only here; a failed close
  // therefore discards the picture.
  const bool closed = std::fclose(f) == 0;
  ok = closed && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// ---- the presenter ------------------------------------------------------------

Presenter::~Presenter() { Close(); }

bool Presenter::Open(const char* title, int windowWidth, int windowHeight, int width, int height) {
  Close();
  width_ = width;
  height_ = height;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    ownsVideo_ = true;
  }
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth, windowHeight,
                             SDL_WINDOW_SHOWN);
  ownsWindow_ = window_ != nullptr;
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
  // Each step above runs only if the one before it worked, so a missing texture stands for a
  // failure of the window, renderer or texture; Close then frees what was made.
  if (!texture_) {
    Close();
    return false;
  }
  return true;
}

bool Presenter::Attach(void* sdlWindow, int width, int height) {
  Close();
  if (!sdlWindow) return false;
  width_ = width;
  height_ = height;
  window_ = static_cast<SDL_Window*>(sdlWindow);
  ownsWindow_ = false;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    Close();
    return false;
  }
  return true;
}

void Presenter::Close() {
  // The order matters: destroying a renderer also frees its textures, so the texture has to go
  // first. The pointers are cleared afterwards, which lets Close run again from Open, Attach or
  // the destructor.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_ && ownsWindow_) SDL_DestroyWindow(window_);
#if SDL_VERSION_ATLEAST(2, 28, 0)
  // A borrowed window gives its software surface back, so a 3D context can
  // be made on it later.
  if (window_ && !ownsWindow_) SDL_DestroyWindowSurface(window_);
#endif
  ownsWindow_ = false;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  // The video subsystem stays up once started: quitting it unloads the
  // window system's libraries while memory they keep is still referenced.
  ownsVideo_ = false;
}

void Presenter::ResizeWindow(int width, int height) {
  if (window_ && width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

void Presenter::Present(Surface* surface) {
  // Counted before any test, so headless runs count frames too.
  ++presented;
  if (!texture_ || !Usable(surface)) return;
  const int w = std::min(width_, surface->Desc().width), h = std::min(height_, surface->Desc().height);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < h; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
    for (int x = 0; x < w; ++x) {
      const uint32_t c = PixelToColour(surface, ReadPixel(surface, x, y));
      // Packs 0x00BBGGRR into 565 by keeping the top 5, 6 and 5 bits: 0x004282FF gives 0xF800 |
      // 0x0400 | 0x0008 = 0xFC08, so a 565 surface is shown without loss.
      row[x] = uint16_t(((c & 0xF8) << 8) | ((c >> 5) & 0x7E0) | ((c >> 19) & 0x1F));
    }
  }
  SDL_UnlockTexture(texture_);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

std::vector<uint8_t> Presenter::ReadWindow(int* width, int* height) {
  std::vector<uint8_t> out;
  if (!renderer_) return out;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // The last picture again, read before it is shown (reading a shown
  // picture is undefined).
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  out.resize(size_t(w) * h * 3);
  // On failure the vector is empty, though width and height are still set; without a renderer they
  // are left untouched.
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, out.data(), w * 3) != 0) out.clear();
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

}  // namespace dd
