// Direct3D back end: textures. Every texture lives in a system-memory
// surface with its whole mip chain; a resident texture also has a copy of a
// range of its levels in a video-memory surface, made by Blt level by level
// and dropped again at will. Palettes and colour keys sit on the system
// surface and go with each copy.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gx/d3d/GXD3D.h"

namespace {

// The cast relies on the record having been allocated with sizeof(GXTextureDX), as
// GXLoadTextureBMPDX does, and on the GX record coming first in it.
GXTextureDX* DX(GXTexture* t) { return reinterpret_cast<GXTextureDX*>(t); }

// Clearing the pointer makes a second call harmless, so clean-up paths can run over a half-built
// texture.
template <typename T>
void ReleaseOne(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Steps one level down a chain; the surface given is released. Null with a
// report when the chain ends.
dd::Surface* NextLevel(dd::Surface* s, bool mipmapped) {
  dd::Surface* next = nullptr;
  const uint32_t caps = mipmapped ? (dd::CapsTexture | dd::CapsMipMap) : dd::CapsTexture;
  dd::Result r = s->GetAttachedSurface(caps, &next);
  // The attached surface came with its own reference, so the one above can go whether or not the
  // step succeeded. A walk thus holds a single reference at any time, and after a failure the
  // caller has nothing left to release.
  s->Release();
  if (r != dd::ResultOk) {
    GXReport("GetAttachedSurface() failed.  Error code: 0x%x", unsigned(r));
    return nullptr;
  }
  return next;
}

// The system surface of a level (a reference the caller releases), or null.
dd::Surface* FindLevel(GXTexture* t, int level) {
  dd::Surface* s = DX(t)->lpSystemSurfaceDX;
  if (!s) return nullptr;
  // Without a chain there is just one surface, and the level asked for is ignored.
  if (!t->mipmapped) {
    s->AddRef();
    return s;
  }
  if (level < 1 || level > t->levels) return nullptr;
  s->AddRef();
  // Levels count upwards with size: the root surface is level t->levels and level 1 is the end of
  // the chain. With levels 9, asking for level 7 takes two steps down, to a quarter of the width
  // and height.
  for (int l = t->levels; l > level && s; --l) s = NextLevel(s, true);
  return s;
}

// Halvings with the remainder dropped until 1 is reached: 256 gives 8, 100 gives 6 (50, 25, 12, 6,
// 3, 1). Sizes of 1 or less give 0.
int Halvings(int size) {
  int n = 0;
  while (size > 1) {
    size /= 2;
    ++n;
  }
  return n;
}

}  // namespace

// Returns a DirectDraw result, not the -1 for success that the other calls here use. If the final
// query fails, the surface stays in the record for the caller to drop with GXFreeTextureDX.
int GXCreateTextureSurfaceDX(GXTexture* texture) {
  GXC* c = GXCurrent;
  GXStateDX* s = GXGetStateDX();
  GXTextureDX* t = DX(texture);
  const int id = texture->format.id;
  int slot = id >= 0 && id < 256 ? c->formatForClass[id] : -1;
  // A format id without a usable device format falls back to slot 0.
  if (slot < 0 || slot >= c->deviceFormatCount) slot = 0;
  dd::SurfaceDesc d = s->textureFormatDescs[slot];
  d.flags = dd::DescCaps | dd::DescHeight | dd::DescWidth | dd::DescPixelFormat;
  d.caps = dd::CapsTexture | dd::CapsSystemMemory;
  d.width = texture->width;
  d.height = texture->height;
  if (texture->mipmapped) {
    d.flags |= dd::DescMipMapCount;
    d.caps |= dd::CapsMipMap | dd::CapsComplex;
    // The count includes the full-size level: a height of 256 has 8 halvings and so 9 levels.
    d.mipMapCount = Halvings(texture->height) + 1;
  }
  // Kept because GXLoadVideoTextureDX derives the video surface's description from it.
  t->surfaceDescDX = d;
  dd::Result r = s->lpDD->CreateSurface(d, &t->lpSystemSurfaceDX);
  if (r != dd::ResultOk) return r;
  return d3d::Texture::Query(t->lpSystemSurfaceDX, &t->lpSystemTextureDX);
}

GXTexture* GXLoadTextureBMPDX(const char* name, GXImage* image, int format, int flags, int, GXFileData colour,
                              GXFileData alpha) {
  // The alpha plane of the last texture loaded, read while its levels fill.
  static std::vector<uint8_t> lastAlpha;
  GXImage main{};
  if (!GXReadTextureBMP(name, colour, alpha, &main, &lastAlpha)) return nullptr;
  const int w = main.width, h = main.height;
  // The shape of the bitmap decides, whatever flag the caller passed: 256 wide by 384 high (256 +
  // 128) is taken to hold a mip chain, 256 by 256 is not.
  if (h == w + w / 2) flags |= GXLoadMipChain;
  else flags &= ~GXLoadMipChain;
  GXTexture* t = GXCreateTextureRecord(name, format, flags, GXSizeToLevel(w), sizeof(GXTextureDX));
  if (!t) return nullptr;
  GXTextureDX* x = DX(t);
  // -1 stands for "no colour key"; GXLoadVideoTextureDX tests for it before keying a copy.
  x->colorKeyLowDX = x->colorKeyHighDX = -1;
  if (GXCreateTextureSurfaceDX(t) != dd::ResultOk) {
    GXFreeTextureDX(t);
    GXCurrent->free(t);
    return nullptr;
  }
  *image = main;
  // The pointer leads into the static buffer, so it holds only until the next load refills it. The
  // caller must not free it.
  image->alpha = lastAlpha.empty() ? nullptr : lastAlpha.data();
  return t;
}

// Returns -1 on success, 5 when the texture is already locked and 1 on other failures. A
// successful call has to be paired with GXUnLockTextureDX for the same level, since a set lock bit
// stops both binding and loading to video memory.
int GXLockTextureDX(GXImage* image, GXTexture* texture, int mode, int level) {
  GXTextureDX* t = DX(texture);
  if (texture->locked) return 5;
  // Any mode but 0 drops the video copy first, as it would not follow changes made to the system
  // surface.
  if (mode != 0 && texture->resident) GXEvictTexture(texture);
  dd::Surface* s = FindLevel(texture, level);
  if (!s) return 1;
  dd::SurfaceDesc d{};
  dd::Result r = s->Lock(&d, 0);
  // Only the walk's reference goes here; the texture's own reference keeps the chain alive while
  // it is locked, and the unlock finds the level again by number.
  s->Release();
  if (r != dd::ResultOk) {
    GXReport("Lock() system texture in GXLockTextureDX() failed.  Error code: 0x%x", unsigned(r));
    return 1;
  }
  std::memset(image, 0, sizeof *image);
  image->pixels = d.pixels;
  image->width = d.width;
  image->height = d.height;
  image->pitch = d.pitch;
  image->format = texture->format;
  if (texture->format.id == GXFormatPal8 && t->lpPaletteDX) {
    dd::PaletteEntry e[256];
    t->lpPaletteDX->GetEntries(0, 256, e);
    for (int i = 0; i < 256; ++i) image->palette[i] = uint32_t(e[i].red) << 16 | uint32_t(e[i].green) << 8 | e[i].blue;
  }
  // An unchained texture uses the bit of its top level whatever level was passed.
  // GXUnLockTextureDX computes the bit the same way, so the two must change together.
  const int bit = texture->mipmapped ? level : texture->levels;
  texture->lockBits |= 1u << (bit & 31);
  return -1;
}

int GXUnLockTextureDX(GXTexture* texture, int level) {
  dd::Surface* s = FindLevel(texture, level);
  if (!s) return 1;
  dd::Result r = s->Unlock();
  s->Release();
  const int bit = texture->mipmapped ? level : texture->levels;
  // The bit is cleared even when Unlock() failed, so the texture does not stay barred from
  // binding.
  texture->lockBits &= ~(1u << (bit & 31));
  if (r != dd::ResultOk) {
    GXReport("UnLock() system texture in GXUnLockTextureDX() failed.  Error code: 0x%x", unsigned(r));
    return 1;
  }
  return -1;
}

int GXUpdateTexturePalette(GXTexture* texture, const uint32_t* entries, int count) {
  GXStateDX* s = GXGetStateDX();
  GXTextureDX* t = DX(texture);
  dd::PaletteEntry e[256];
  for (int i = 0; i < 256; ++i) {
    // Entries are 0xRRGGBB: 0x123456 becomes red 0x12, green 0x34, blue 0x56. Slots from count
    // upwards, or all 256 when entries is null, turn black with 0x80 in the last byte.
    if (i < count && entries) e[i] = dd::PaletteEntry{uint8_t(entries[i] >> 16), uint8_t(entries[i] >> 8), uint8_t(entries[i]), 0};
    else e[i] = dd::PaletteEntry{0, 0, 0, 0x80};
  }
  // The video copy had the old palette attached; the next load attaches the new one.
  if (texture->resident) GXEvictTexture(texture);
  ReleaseOne(t->lpPaletteDX);
  const uint32_t caps = texture->format.bitsPerPixel == 4 ? (dd::PaletteBits4 | dd::PaletteInitialise)
                                                          : (dd::PaletteBits8 | dd::PaletteInitialise | dd::PaletteAllow256);
  dd::Result r = s->lpDD->CreatePalette(caps, e, &t->lpPaletteDX);
  if (r != dd::ResultOk) {
    GXReport("CreatePalette() failed in GXUpdateTexturePalette()... error code: 0x%x", unsigned(r));
    return 1;
  }
  r = t->lpSystemSurfaceDX ? t->lpSystemSurfaceDX->SetPalette(t->lpPaletteDX) : dd::ResultInvalid;
  if (r != dd::ResultOk) {
    GXReport("SetPalette() failed in GXUpdateTexturePalette()... error code: 0x%x", unsigned(r));
    // A palette that could not be attached is not kept. The previous one is gone by now, so the
    // texture is left with none.
    ReleaseOne(t->lpPaletteDX);
    return 1;
  }
  return -1;
}

// The key is 0xRRGGBB. A paletted texture needs its palette first, because the key is stored as
// the index of a matching entry; with no palette or no match the stored key stays -1.
void GXSetTextureColorKeyDX(GXTexture* texture, uint32_t key) {
  GXStateDX* s = GXGetStateDX();
  GXTextureDX* t = DX(texture);
  t->colorKeyLowDX = t->colorKeyHighDX = -1;
  if (!t->lpSystemSurfaceDX) return;
  if (texture->format.paletteBits) {
    if (!t->lpPaletteDX) return;
    dd::PaletteEntry e[256];
    const int n = t->lpPaletteDX->Size();
    t->lpPaletteDX->GetEntries(0, n, e);
    for (int i = 0; i < n; ++i)
      if (e[i].red == ((key >> 16) & 255) && e[i].green == ((key >> 8) & 255) && e[i].blue == (key & 255)) {
        t->colorKeyLowDX = t->colorKeyHighDX = i;
        dd::ColourKey k{uint32_t(i), uint32_t(i)};
        t->lpSystemSurfaceDX->SetColourKey(&k);
        // The first match wins; later entries of the same colour are not keyed.
        return;
      }
    return;
  }
  const float r = float((key >> 16) & 255) / 255.0f, g = float((key >> 8) & 255) / 255.0f, b = float(key & 255) / 255.0f;
  auto pack = [](float rr, float gg, float bb) {
    // Rounds to the nearest byte: 255 scaled by 0.5 is 127.5 and gives 128.
    auto byte = [](float f) { return uint32_t(std::lround(f * 255.0f)) & 255; };
    return byte(rr) << 16 | byte(gg) << 8 | byte(bb);
  };
  const float k = s->keyScale;
  // True-colour textures are keyed by a range, from the colour darkened by keyScale up to the
  // colour itself, both packed in the texture's own pixel format.
  const uint32_t low = GXColorToPixel(&texture->format, pack(r * k, g * k, b * k));
  const uint32_t high = GXColorToPixel(&texture->format, pack(r, g, b));
  t->colorKeyLowDX = int32_t(low);
  t->colorKeyHighDX = int32_t(high);
  dd::ColourKey ck{low, high};
  t->lpSystemSurfaceDX->SetColourKey(&ck);
}

// Copies levels first to last into a new video surface. Returns -1 on success, 6 while a level is
// locked, 2 when video memory is full and 1 on other failures. No video copy may exist on entry,
// because the surface pointer is overwritten without a release.
int GXLoadVideoTextureDX(GXTexture* texture, int first, int last) {
  GXC* c = GXCurrent;
  GXStateDX* s = GXGetStateDX();
  GXTextureDX* t = DX(texture);
  if (texture->lockBits) return 6;
  if (!t->lpSystemSurfaceDX) return 1;
  const bool chain = texture->mipmapped && c->caps[capDeviceB];
  if (!texture->mipmapped) last = texture->levels;
  // Without a chain just the level `last` is copied, which for an unmipmapped texture is its only
  // one.
  if (!chain) first = last;
  if (GXCheckLevel(first) < 0 || GXCheckLevel(last) < 0 || first > last || last > texture->levels) return 1;
  dd::SurfaceDesc d = t->surfaceDescDX;
  d.caps = dd::CapsTexture | dd::CapsVideoMemory | dd::CapsLocalVideoMemory;
  if (chain) {
    d.flags |= dd::DescMipMapCount;
    d.caps |= dd::CapsMipMap | dd::CapsComplex;
    d.mipMapCount = last - first + 1;
  } else {
    d.flags &= ~dd::DescMipMapCount;
    d.mipMapCount = 0;
  }
  dd::Surface* system = t->lpSystemSurfaceDX;
  system->AddRef();
  // Brings the system surface and the description down to level `last` together: from 256 by 256
  // with levels 9 and last 7, two steps give 64 by 64. Sides stop at 1.
  for (int l = texture->levels; l > last && system; --l) {
    system = NextLevel(system, texture->mipmapped);
    d.width = d.width > 1 ? d.width / 2 : 1;
    d.height = d.height > 1 ? d.height / 2 : 1;
  }
  if (!system) return 1;
  dd::Result r = s->lpDD->CreateSurface(d, &t->lpVideoSurfaceDX);
  // Full video memory gets its own code and no report, unlike the other errors.
  if (r == dd::ResultOutOfVideoMemory) {
    system->Release();
    return 2;
  }
  if (r != dd::ResultOk) {
    GXReport("GXC->DX->lpDD->CreateSurface() failed in GXLoadVideoTextureDX() with error: 0x%x", unsigned(r));
    system->Release();
    return 1;
  }
  auto fail = [&] {
    system->Release();
    ReleaseOne(t->lpVideoTextureDX);
    ReleaseOne(t->lpVideoSurfaceDX);
    return 1;
  };
  if (texture->format.id == GXFormatPal4 || texture->format.id == GXFormatPal8) {
    r = t->lpVideoSurfaceDX->SetPalette(t->lpPaletteDX);
    if (r != dd::ResultOk) {
      GXReport("SetPalette() failed in GXUpdateTexturePalette()... error code: 0x%x", unsigned(r));
      return fail();
    }
  }
  r = d3d::Texture::Query(t->lpVideoSurfaceDX, &t->lpVideoTextureDX);
  if (r != dd::ResultOk) {
    GXReport("lpVideoSurfaceDX->QueryInterface() failed in GXLoadVideoTextureDX() with error code: 0x%x", unsigned(r));
    return fail();
  }
  texture->residentLevel = last;
  texture->backEndHandle = last - first + 1;
  dd::Surface* video = t->lpVideoSurfaceDX;
  // NextLevel releases the surface it is given, so the walk needs a reference apart from the one
  // the texture keeps.
  video->AddRef();
  dd::Rect rect{0, 0, d.width, d.height};
  for (int level = last;; --level) {
    // Sends off batched drawing before the blit.
    s->lpD3DDevice->SetRenderState(d3d::RsFlushBatch, 0);
    video->Blt(&rect, system, &rect, 0, 0);
    if (t->colorKeyLowDX != -1) {
      dd::ColourKey k{uint32_t(t->colorKeyLowDX), uint32_t(t->colorKeyHighDX)};
      video->SetColourKey(&k);
    }
    if (level <= first || level <= 1) break;
    system = NextLevel(system, true);
    // When the system chain ends early the video reference is released here, as NextLevel is not
    // called to do it.
    video = system ? NextLevel(video, true) : (video->Release(), nullptr);
    if (!system || !video) {
      if (system) system->Release();
      ReleaseOne(t->lpVideoTextureDX);
      ReleaseOne(t->lpVideoSurfaceDX);
      texture->residentLevel = 0;
      texture->backEndHandle = 0;
      return 1;
    }
    // The rectangle shrinks in step with both chains, again never below 1.
    rect.right = rect.right > 1 ? rect.right / 2 : 1;
    rect.bottom = rect.bottom > 1 ? rect.bottom / 2 : 1;
  }
  system->Release();
  video->Release();
  return -1;
}

int GXUnloadVideoTextureDX(GXTexture* texture) {
  GXStateDX* s = GXGetStateDX();
  GXTextureDX* t = DX(texture);
  // Batched triangles may still use this texture, so they are flushed before its surface goes. The
  // system surface stays, and the texture can be loaded again from it.
  s->lpD3DDevice->SetRenderState(d3d::RsFlushBatch, 0);
  texture->backEndHandle = 0;
  texture->residentLevel = 0;
  ReleaseOne(t->lpVideoTextureDX);
  ReleaseOne(t->lpVideoSurfaceDX);
  return -1;
}

void GXFreeTextureDX(GXTexture* texture) {
  GXTextureDX* t = DX(texture);
  // A resident copy goes too: nothing may point at a freed record.
  ReleaseOne(t->lpVideoTextureDX);
  ReleaseOne(t->lpVideoSurfaceDX);
  ReleaseOne(t->lpPaletteDX);
  ReleaseOne(t->lpSystemTextureDX);
  // The record itself is left to the caller, who must free it after this call, since the pointers
  // are read from it.
  ReleaseOne(t->lpSystemSurfaceDX);
}

int GXSetTextureDX(GXTexture* texture) {
  GXC* c = GXCurrent;
  GXStateDX* s = GXGetStateDX();
  // A null pointer or a record with serial 0 means no texture: handle 0 unbinds, and the result is
  // -1 even if the device refuses.
  if (!texture || texture->serial == 0) {
    dd::Result r = s->lpD3DDevice->SetRenderState(d3d::RsTextureHandle, 0);
    if (r != dd::ResultOk) GXReport("SetRenderState() in GXSetTextureDX() returned 0x%x (!= D3D_OK)", unsigned(r));
    return -1;
  }
  if (texture->lockBits) return 6;
  GXTextureDX* t = DX(texture);
  // With residency 1 only the video copy will do; a texture not loaded there returns 3.
  d3d::Texture* face = c->textureResidency == 1 ? t->lpVideoTextureDX : t->lpSystemTextureDX;
  if (!face) return 3;
  uint32_t handle = 0;
  dd::Result r = dd::ResultGeneric;
  for (int attempt = 0; attempt < 8; ++attempt) {
    r = face->GetHandle(s->lpD3DDevice, &handle);
    // Other errors are tried again, up to 8 times in all; a lost surface ends the loop at once, as
    // asking again does not restore it.
    if (r == dd::ResultOk || r == dd::ResultSurfaceLost) break;
  }
  if (r != dd::ResultOk) return 3;
  s->lpD3DDevice->SetRenderState(d3d::RsTextureHandle, handle);
  return -1;
}

int GXSelectTextureDX(GXTexture* texture) {
  int r = GXSetTextureDX(texture);
  // Only 3, no usable handle, leads to an eviction and a single retry. A locked texture's 6 goes
  // straight back.
  if (r == 3) {
    GXEvictTextures(1, 1.0f, 1.0f, 1.0f);
    r = GXSetTextureDX(texture);
  }
  return r;
}
