// Direct3D back end: driver, mode and device enumeration, the choice of a
// driver and device, the flip chain, depth buffer, viewport and background
// material, the default render states, the texture formats and the blend
// values, release and shut-down.
//
// The display drivers of this platform need no time to settle, so nothing
// here waits between drivers.
#include <cstdio>
#include <cstring>

#include "gx/d3d/GXD3D.h"

// Finds, starts and stops the Direct3D back end. Registration hands over two callbacks, one that
// lists the hardware drivers and one that starts a chosen one. Starting allocates the state and
// tries drivers in order of preference; opening a driver goes through cooperative level, mode,
// surfaces, device and viewport, each step resting on those before it. A failed step releases what
// was built and marks the driver or device as tried, so the search moves on and ends. Only when
// all of it has worked are the back end's routines copied into the context, and shut-down then
// releases the state and frees it.
static void GXNoOpDX(int buffer);

namespace {

// Fixed room for what an enumeration callback reports, as in the two lists below. Only the first
// count entries are valid, and the callbacks stop the enumeration once the array is full.
struct ModeList {
  dd::DisplayMode modes[GXMaxModesDX];
  int count = 0;
};

struct DriverList {
  GXDriverRecordDX drivers[GXMaxDriversDX];
  int count = 0;
};

struct DeviceList {
  GXDeviceRecordDX devices[GXMaxDevicesDX];
  int count = 0;
};

// The destination needs 80 bytes. strncpy writes no terminator when the source has 79 characters
// or more, hence the explicit one; a null source gives an empty name.
void CopyName(char* destination, const char* source) {
  std::strncpy(destination, source ? source : "", 79);
  destination[79] = '\0';
}

bool AllZero(const uint8_t* id) {
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

// DirectDraw takes a null GUID as the default display driver, and the records hold that driver as
// sixteen zero bytes. The pointer returned is to the caller's storage, which must live as long as
// it is used.
const dd::Guid* GuidOf(const uint8_t* id, dd::Guid* storage) {
  if (AllZero(id)) return nullptr;
  std::memcpy(storage->bytes, id, 16);
  return storage;
}

void EnumerateDrivers(DriverList* list) {
  list->count = 0;
  dd::Result r = dd::EnumerateDrivers([list](const dd::Guid* guid, const char* name, const char* description) {
    if (list->count >= GXMaxDriversDX) return false;
    dd::Display* display = nullptr;
    // Each driver is opened just long enough to read its capabilities; one that cannot be opened
    // or queried is not listed.
    if (dd::Display::Create(guid, &display) == dd::ResultOk) {
      // The record is filled in at the end of the list but counted only on success, so a failed
      // one is overwritten by the next driver.
      GXDriverRecordDX& d = list->drivers[list->count];
      std::memset(&d, 0, sizeof d);
      if (display->GetCaps(&d.halCaps, &d.helCaps) == dd::ResultOk) {
        if (guid) std::memcpy(d.driverId, guid->bytes, 16);
        d.primary = guid == nullptr;
        CopyName(d.name, name);
        CopyName(d.description, description);
        ++list->count;
      }
      display->Release();
    }
    return list->count < GXMaxDriversDX;
  });
  // A failed enumeration discards whatever had been gathered.
  if (r != dd::ResultOk) list->count = 0;
}

void EnumerateModes(dd::Display* display, ModeList* list) {
  list->count = 0;
  dd::Result r = display->EnumDisplayModes([list](const dd::DisplayMode& m) {
    if (list->count >= GXMaxModesDX) return false;
    list->modes[list->count++] = m;
    return list->count < GXMaxModesDX;
  });
  if (r != dd::ResultOk) list->count = 0;
}

int EnumerateDevices(d3d::Direct3D* d3d, DeviceList* list) {
  list->count = 0;
  dd::Result r = d3d->EnumDevices([list](const dd::Guid* guid, const char* name, const char* description,
                                         const d3d::DeviceDesc& hal, const d3d::DeviceDesc& hel) {
    if (list->count >= GXMaxDevicesDX) return false;
    GXDeviceRecordDX& d = list->devices[list->count];
    std::memset(&d, 0, sizeof d);
    CopyName(d.name, name);
    CopyName(d.description, description);
    if (guid) std::memcpy(d.deviceGuid, guid->bytes, 16);
    // A hardware description with the RGB colour model marks a hardware device; otherwise the
    // software description is the one kept.
    if (hal.colourModel & d3d::ColourModelRGB) {
      d.hardware = 1;
      d.textureVideoMemory = (hal.devCaps & d3d::DevCapsTextureVideoMemory) != 0;
      d.desc = hal;
    } else {
      d.desc = hel;
    }
    // A device counts only with perspective-correct texturing, some depth format and RGB colour.
    // One that falls short leaves its slot to be cleared and used by the next.
    if ((d.desc.triangles.texture & d3d::TextureCapsPerspective) && d.desc.depthBits &&
        (d.desc.colourModel & d3d::ColourModelRGB))
      ++list->count;
    return list->count < GXMaxDevicesDX;
  });
  // Failure is reported apart from an empty list, which still returns 1.
  if (r != dd::ResultOk) {
    list->count = 0;
    return 0;
  }
  return 1;
}

// The order here must match the members of GXBackEnd. Some neighbours share a signature, so a swap
// could compile unnoticed.
const GXBackEnd kSlots = {
    GXApplyStateDX,        GXResolveTextureFormatDX, GXPresentDX,           GXSuspendDX,
    GXRestoreDX,           GXClearDX,                GXBeginSceneDX,        GXEndSceneDX,
    GXProbeCapsDX,         GXNoOpDX,                 GXSetFogDX,            GXSelectTextureDX,
    GXLockTextureDX,       GXUnLockTextureDX,        GXCreateTextureSurfaceDX, GXLoadTextureBMPDX,
    GXUpdateTexturePalette, GXSetTextureColorKeyDX,  GXLoadVideoTextureDX,  GXUnloadVideoTextureDX,
    GXFreeTextureDX,       GXDrawTrianglesDX,        GXDrawPointsDX,        GXDrawLinesDX,
    GXShutdownDX,          GXLockFrameBufferDX,      GXUnLockFrameBufferDX, GXWriteFrameBufferDX,
    GXReadFrameBufferDX,
};

// Clearing the pointer along with the release makes a second call do nothing, which lets the
// release routines run on a half-built state.
template <typename T>
void ReleaseOne(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A request for 16 bits takes the shallowest of 16, 24 and 32 on offer; any other request takes
// the deepest. With 16 and 24 available, asking for 16 gives 16 and asking for 32 gives 24. Zero
// means no match, which CreateSurfaces treats as failure.
int DepthFromMask(uint32_t mask, int zDepth) {
  struct Choice {
    uint32_t bit;
    int bits;
  };
  static const Choice k16[] = {{d3d::Depth16, 16}, {d3d::Depth24, 24}, {d3d::Depth32, 32}};
  static const Choice kDeep[] = {{d3d::Depth32, 32}, {d3d::Depth24, 24}, {d3d::Depth16, 16}, {d3d::Depth8, 8}};
  if (zDepth == 16) {
    for (const Choice& c : k16)
      if (mask & c.bit) return c.bits;
  } else {
    for (const Choice& c : kDeep)
      if (mask & c.bit) return c.bits;
  }
  return 0;
}

int CreateSurfaces(GXStateDX* s) {
  // OpenDriver may come here once for each device, so surfaces left from the last attempt go
  // first.
  GXReleaseSurfacesDX(s);
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescBackBufferCount;
  d.caps = dd::CapsPrimary | dd::CapsFlip | dd::CapsComplex | dd::Caps3DDevice | dd::CapsVideoMemory;
  d.backBufferCount = 1;
  if (s->lpDD->CreateSurface(d, &s->lpPrimary) != dd::ResultOk) return 0;
  dd::SurfaceDesc back{};
  // The back buffer was made together with the primary, so it is fetched from the chain rather
  // than created.
  if (s->lpPrimary->GetAttachedSurface(dd::CapsBackBuffer, &s->lpBackBuffer) != dd::ResultOk ||
      GXGetSurfaceDescDX(s->lpBackBuffer, &back) != dd::ResultOk) {
    GXReleaseSurfacesDX(s);
    return 0;
  }
  dd::SurfaceDesc z{};
  z.flags = dd::DescCaps | dd::DescHeight | dd::DescWidth | dd::DescZBufferBitDepth;
  z.width = s->width;
  z.height = s->height;
  z.caps = dd::CapsZBuffer | dd::CapsVideoMemory;
  z.zBufferBitDepth = DepthFromMask(s->device.desc.depthBits, s->zDepth);
  dd::SurfaceDesc zDesc{};
  // The chain stops at the first failure, so the surface is created only with a known depth and
  // attached only once it exists. Its description is read back to make sure that it really is in
  // video memory.
  if (!z.zBufferBitDepth || s->lpDD->CreateSurface(z, &s->lpZBuffer) != dd::ResultOk ||
      s->lpBackBuffer->AddAttachedSurface(s->lpZBuffer) != dd::ResultOk ||
      GXGetSurfaceDescDX(s->lpZBuffer, &zDesc) != dd::ResultOk || !(zDesc.caps & dd::CapsVideoMemory)) {
    GXReleaseSurfacesDX(s);
    return 0;
  }
  // This format is what the frame-buffer lock later reports to its callers.
  if (!GXDescribePixelFormatDX(&s->backBufferFormat, &back)) {
    GXReleaseSurfacesDX(s);
    return 0;
  }
  return 1;
}

int CreateViewport(GXStateDX* s) {
  d3d::ViewportDesc v{};
  v.width = s->width;
  v.height = s->height;
  v.clipX = -1.0f;
  // Keeps the units square: at 640 by 480 the top is 0.75 and the height 1.5, against a width of
  // 2.
  v.clipY = float(s->height) / float(s->width);
  v.clipWidth = 2.0f;
  v.clipHeight = 2.0f * float(s->height) / float(s->width);
  v.minZ = 0.0f;
  v.maxZ = 1.0f;
  d3d::MaterialDesc m{};
  m.rampSize = 1;
  uint32_t handle = 0;
  // Any nonzero result counts as failure and skips the rest. The order matters: the viewport joins
  // the device before it is set up, and the material needs its handle before it can become the
  // background.
  if (s->lpD3D->CreateViewport(&s->lpViewport) != dd::ResultOk || s->lpD3DDevice->AddViewport(s->lpViewport) ||
      s->lpViewport->SetViewport2(v) || s->lpD3D->CreateMaterial(&s->lpBackground) ||
      s->lpBackground->SetMaterial(m) || s->lpBackground->GetHandle(s->lpD3DDevice, &handle) ||
      s->lpViewport->SetBackground(handle) || s->lpD3DDevice->SetCurrentViewport(s->lpViewport)) {
    ReleaseOne(s->lpBackground);
    ReleaseOne(s->lpViewport);
    return 0;
  }
  // Matches the black material just set, so GXClearDX sends a new one only for another colour.
  s->lastClearColour = 0;
  GXSetDefaultRenderStatesDX(s);
  return 1;
}

// Opens one driver and tries its hardware devices in turn until one gives surfaces, a device and a
// viewport. On success everything stays in the state; on failure all interfaces are released, but
// the state block itself still belongs to GXInitDX.
int OpenDriver(GXStateDX* s, const GXDriverRecordDX* driver) {
  GXC* c = GXCurrent;
  dd::Guid guid;
  if (dd::Display::Create(GuidOf(driver->driverId, &guid), &s->lpDD) != dd::ResultOk) {
    GXReleaseDX(s);
    return 0;
  }
  s->driver = *driver;
  std::memcpy(s->deviceId, driver->driverId, 16);
  // Exclusive full-screen access has to come before the mode change and the flip chain, which
  // depend on it.
  if (s->lpDD->SetCooperativeLevel(s->window, dd::CoopExclusive | dd::CoopFullScreen) != dd::ResultOk) {
    GXReleaseDX(s);
    return 0;
  }
  // Tells GXReleaseDX that the normal cooperative level has to be put back.
  s->exclusive = 1;
  ModeList modes;
  EnumerateModes(s->lpDD, &modes);
  bool found = false;
  // The size and colour depth must match a listed mode exactly; no nearest mode is looked for.
  for (int i = 0; i < modes.count; ++i)
    found = found || (modes.modes[i].width == s->width && modes.modes[i].height == s->height &&
                      modes.modes[i].bitsPerPixel == s->colourDepth);
  DeviceList devices;
  if (!found || d3d::Direct3D::Create(s->lpDD, &s->lpD3D) != dd::ResultOk || !EnumerateDevices(s->lpD3D, &devices)) {
    GXReleaseDX(s);
    return 0;
  }
  // Each pass takes the first hardware device not yet tried, and every failure marks one, so the
  // loop ends after at most one pass per device.
  for (;;) {
    GXDeviceRecordDX* device = nullptr;
    for (int i = 0; i < devices.count && !device; ++i)
      if (!devices.devices[i].tried && devices.devices[i].hardware) device = &devices.devices[i];
    if (!device) break;
    // Copied before CreateSurfaces, which reads the depth formats from it.
    s->device = *device;
    // The result of this first mode is not looked at; the requested mode set next decides.
    if (c->secondaryDevice) s->lpDD->SetDisplayMode(512, 384, s->colourDepth);
    if (s->lpDD->SetDisplayMode(s->width, s->height, s->colourDepth) != dd::ResultOk || !CreateSurfaces(s) ||
        !GXClearSurfacesDX(s)) {
      device->tried = 1;
      continue;
    }
    dd::Guid deviceGuid;
    std::memcpy(deviceGuid.bytes, device->deviceGuid, 16);
    if (s->lpD3D->CreateDevice(deviceGuid, s->lpBackBuffer, &s->lpD3DDevice) != dd::ResultOk || !CreateViewport(s)) {
      // The device goes before the surfaces it draws on. CreateViewport has already released its
      // own objects if it was the step that failed.
      ReleaseOne(s->lpD3DDevice);
      GXReleaseSurfacesDX(s);
      device->tried = 1;
      continue;
    }
    return 1;
  }
  GXReleaseDX(s);
  return 0;
}

// Picks, for opaque and for alpha drawing, the first blend setting in order of preference that the
// device reports. The last choice in each chain is used even when the device reports none of them.
void ChooseBlendValues(GXStateDX* s) {
  d3d::DeviceDesc hal{}, hel{};
  s->lpD3DDevice->GetCaps(&hal, &hel);
  const d3d::PrimCaps& t = hal.triangles;
  auto tb = [&](int v) { return (t.textureBlend & d3d::Bit(v)) != 0; };
  auto src = [&](int v) { return (t.sourceBlend & d3d::Bit(v)) != 0; };
  auto dst = [&](int v) { return (t.destBlend & d3d::Bit(v)) != 0; };
  s->texBlendOpaque = tb(d3d::TBlendModulate) ? d3d::TBlendModulate : tb(d3d::TBlendAdd) ? d3d::TBlendAdd : d3d::TBlendCopy;
  // A device with modulate but not modulate-alpha gets modulate here, the same value as for opaque
  // drawing.
  s->texBlendAlpha = tb(d3d::TBlendModulateAlpha) ? d3d::TBlendModulateAlpha
                     : tb(d3d::TBlendModulate)    ? d3d::TBlendModulate
                     : tb(d3d::TBlendAdd)         ? d3d::TBlendAdd
                                                  : d3d::TBlendCopy;
  // Source alpha can stand in for one, and inverse source alpha for zero: at full alpha they give
  // source times 1 plus destination times 0, the same picture.
  s->srcBlendOpaque = src(sr::BlendOne) ? sr::BlendOne : src(sr::BlendSrcAlpha) ? sr::BlendSrcAlpha : sr::BlendOne;
  s->dstBlendOpaque = dst(sr::BlendZero) ? sr::BlendZero : dst(sr::BlendInvSrcAlpha) ? sr::BlendInvSrcAlpha : sr::BlendZero;
  s->srcBlendAlpha = src(sr::BlendSrcAlpha) ? sr::BlendSrcAlpha : sr::BlendOne;
  s->dstBlendAlpha = dst(sr::BlendInvSrcAlpha) ? sr::BlendInvSrcAlpha : dst(sr::BlendOne) ? sr::BlendOne : sr::BlendZero;
}

void EnumerateDriver(GXDeviceInfo* table, int* count, int capacity) {
  if (!table || !count || *count >= capacity) return;
  GXEnumDevicesDX(table, count);
}

// The context argument is not needed, because GXInitDX works on GXCurrent.
int StartDriver(GXC*, int width, int height, int colourDepth, int zDepth, const uint8_t* deviceId) {
  return GXInitDX(width, height, colourDepth, zDepth, deviceId);
}

}  // namespace

// Gives null when there is no context, and after GXShutdownDX has cleared the pointer.
GXStateDX* GXGetStateDX() { return GXCurrent ? static_cast<GXStateDX*>(GXCurrent->DX) : nullptr; }

int GXGetSurfaceDescDX(dd::Surface* surface, dd::SurfaceDesc* desc) {
  std::memset(desc, 0, sizeof *desc);
  return surface->GetSurfaceDesc(desc);
}

// Returns 1 when the format gets an id and 0 when it is unknown, in which case the record may be
// partly filled.
int GXDescribePixelFormatDX(GXPixelFormat* f, const dd::SurfaceDesc* desc) {
  std::memset(f, 0, sizeof *f);
  const dd::PixelFormat& p = desc->format;
  f->bitsPerPixel = p.bitCount;
  f->bytesPerPixel = p.bitCount / 8;
  // The palette flags are tested before the RGB one, since a palettized surface can carry both.
  if (p.flags & dd::FormatPaletteIndexed8) {
    f->paletteBits = 8;
    f->id = GXFormatPal8;
    return 1;
  }
  if (p.flags & dd::FormatPaletteIndexed4) {
    f->paletteBits = 4;
    f->id = GXFormatPal4;
    return 1;
  }
  if (!(p.flags & dd::FormatRGB)) return 0;
  // A mask of 0xF800 gives 5 bits, shift 11 and a loss of 3, the bits dropped from an 8-bit value.
  // An empty mask gives 0 bits, shift 32 and loss 8.
  auto channel = [](uint32_t mask, int32_t& bits, int32_t& shift, int32_t& loss) {
    bits = GXBitCount(mask);
    shift = mask ? GXLowestBit(mask) : 32;
    loss = 8 - bits;
  };
  f->redMask = p.redMask;
  f->greenMask = p.greenMask;
  f->blueMask = p.blueMask;
  channel(p.redMask, f->redBits, f->redShift, f->redLoss);
  channel(p.greenMask, f->greenBits, f->greenShift, f->greenLoss);
  channel(p.blueMask, f->blueBits, f->blueShift, f->blueLoss);
  if (p.flags & dd::FormatAlphaPixels) {
    f->alphaMask = p.alphaMask;
    channel(p.alphaMask, f->alphaBits, f->alphaShift, f->alphaLoss);
  } else {
    // alphaBits stays 0 from the memset, which is what the layouts without alpha are matched on.
    f->alphaShift = f->alphaLoss = 31;
  }
  struct Layout {
    int r, g, b, a, id;
  };
  static const Layout kLayouts[] = {{5, 5, 5, 1, 37}, {4, 4, 4, 4, 68}, {3, 3, 2, 8, 67}, {8, 8, 8, 8, 71},
                                    {5, 6, 5, 0, 6},  {5, 5, 5, 0, 5},  {8, 8, 8, 0, 7},  {3, 3, 2, 0, 3}};
  // All four widths must agree: 5-6-5 without alpha gives 6, while 5-5-5 gives 37 or 5 depending
  // on its alpha bit.
  for (const Layout& l : kLayouts)
    if (f->redBits == l.r && f->greenBits == l.g && f->blueBits == l.b && f->alphaBits == l.a) {
      f->id = l.id;
      return 1;
    }
  return 0;
}

void GXReleaseSurfacesDX(GXStateDX* s) {
  ReleaseOne(s->lpBackBuffer);
  ReleaseOne(s->lpPrimary);
  ReleaseOne(s->lpZBuffer);
}

// Releases objects before those they were made from, with the display last. Missing ones are
// skipped, so this can follow a failure at any step, and the size, window and other settings
// survive for the next driver.
void GXReleaseDX(GXStateDX* s) {
  ReleaseOne(s->lpBackground);
  ReleaseOne(s->lpViewport);
  // The cooperative level must be restored while the display object still exists.
  if (s->exclusive == 1 && s->lpDD) {
    s->lpDD->SetCooperativeLevel(s->window, dd::CoopNormal);
    s->exclusive = 0;
  }
  ReleaseOne(s->lpD3DDevice);
  GXReleaseSurfacesDX(s);
  ReleaseOne(s->lpD3D);
  ReleaseOne(s->lpDD);
}

// Fills the primary and back buffer with 0 and leaves the depth surface alone. A missing surface
// is no failure, but the first one that cannot be described or filled ends the work with 0.
int GXClearSurfacesDX(GXStateDX* s) {
  for (dd::Surface* surface : {s->lpPrimary, s->lpBackBuffer}) {
    if (!surface) continue;
    dd::SurfaceDesc d;
    if (GXGetSurfaceDescDX(surface, &d) != dd::ResultOk) return 0;
    dd::Rect r{0, 0, d.width, d.height};
    if (surface->Blt(&r, nullptr, nullptr, dd::BltColourFill | dd::BltWait, 0) != dd::ResultOk) return 0;
  }
  return 1;
}

// Sends a starting state straight to a new device. The applied copies that ApplyState compares
// against are not touched, so they do not reflect these values.
void GXSetDefaultRenderStatesDX(GXStateDX* s) {
  d3d::Device* d = s->lpD3DDevice;
  d->SetRenderState(d3d::RsShadeMode, d3d::ShadeGouraud);
  d->SetRenderState(d3d::RsTexturePerspective, 0);
  d->SetRenderState(d3d::RsZEnable, 1);
  d->SetRenderState(d3d::RsZWriteEnable, 1);
  d->SetRenderState(d3d::RsZFunc, sr::CmpLessEqual);
  d->SetRenderState(d3d::RsTextureMag, sr::FilterLinear);
  d->SetRenderState(d3d::RsTextureMin, sr::FilterLinear);
  d->SetRenderState(d3d::RsTextureMapBlend, d3d::TBlendModulate);
  d->SetRenderState(d3d::RsFillMode, d3d::FillSolid);
  d->SetRenderState(d3d::RsDitherEnable, 1);
  d->SetRenderState(d3d::RsSpecularEnable, 1);
  d->SetRenderState(d3d::RsAntialias, 0);
  d->SetRenderState(d3d::RsFogEnable, 0);
  d->SetRenderState(d3d::RsFogColour, 0);
  d->SetRenderState(d3d::RsSubPixel, 1);
  d->SetLightState(d3d::LsFogMode, 0);
  d->SetLightState(d3d::LsFogStart, 0);
  d->SetLightState(d3d::LsFogEnd, 0);
}

int GXEnumDevicesDX(GXDeviceInfo* table, int* count) {
  DriverList drivers;
  EnumerateDrivers(&drivers);
  for (int i = 0; i < drivers.count; ++i) {
    const GXDriverRecordDX& driver = drivers.drivers[i];
    dd::Display* display = nullptr;
    dd::Guid guid;
    if (dd::Display::Create(GuidOf(driver.driverId, &guid), &display) != dd::ResultOk) continue;
    ModeList modes;
    EnumerateModes(display, &modes);
    d3d::Direct3D* d3d = nullptr;
    // With no modes the test stops before a Direct3D object is made, so only the display needs
    // releasing.
    if (modes.count == 0 || d3d::Direct3D::Create(display, &d3d) != dd::ResultOk) {
      display->Release();
      continue;
    }
    DeviceList devices;
    EnumerateDevices(d3d, &devices);
    bool hardware = false;
    for (int k = 0; k < devices.count; ++k) hardware = hardware || devices.devices[k].hardware;
    // One hardware device is enough for the driver to be listed; a driver with software devices
    // alone gets no entry.
    if (hardware) {
      // A full table ends the search with 0, after releasing both objects; entries already added
      // stay.
      if (*count >= GXMaxDevices) {
        d3d->Release();
        display->Release();
        return 0;
      }
      GXDeviceInfo& info = table[*count];
      std::memset(&info, 0, sizeof info);
      info.api = GXApiDirect3D;
      // Index 0 marks the primary driver and 1 any other, so the id is what tells several
      // secondary ones apart.
      info.index = driver.primary ? 0 : 1;
      std::memcpy(info.deviceId, driver.driverId, 16);
      std::snprintf(info.name, sizeof info.name, "D3D %s", driver.description);
      for (int m = 0; m < modes.count && info.modeCount < GXMaxDeviceModes; ++m) {
        const dd::DisplayMode& mode = modes.modes[m];
        if (GXIsSupportedMode(mode.width, mode.height, mode.bitsPerPixel))
          info.modes[info.modeCount++] = GXDisplayMode{mode.width, mode.height, mode.bitsPerPixel};
      }
      ++*count;
    }
    d3d->Release();
    display->Release();
  }
  return 1;
}

// Allocates the state and works through the drivers until one can be opened and offers a texture
// format GX knows. Returns 1 with the back end installed, or 0 with the context's DX pointer null.
int GXInitDX(int width, int height, int colourDepth, int zDepth, const uint8_t deviceId[16]) {
  GXC* c = GXCurrent;
  GXStateDX* s = c->allocate ? static_cast<GXStateDX*>(c->allocate(sizeof(GXStateDX))) : nullptr;
  c->DX = s;
  if (!s) return 0;
  // Every interface pointer must start as null, because GXReleaseDX may run before any of them is
  // set.
  std::memset(s, 0, sizeof *s);
  s->width = width;
  s->height = height;
  s->colourDepth = colourDepth;
  s->zDepth = zDepth;
  if (deviceId) std::memcpy(s->deviceId, deviceId, 16);
  s->window = c->window;
  s->keyScale = 1.0f;
  // An id of zeros, which is also what a null argument leaves, means that no particular driver was
  // asked for.
  const bool wanted = !AllZero(s->deviceId);
  uint8_t wantedId[16];
  // OpenDriver overwrites the id in the state with that of the driver it tries, so the request is
  // kept apart for later passes.
  std::memcpy(wantedId, s->deviceId, 16);

  DriverList drivers;
  EnumerateDrivers(&drivers);
  for (;;) {
    GXDriverRecordDX* chosen = nullptr;
    // Takes the first untried driver that fits the rule, and does nothing once an earlier rule has
    // chosen one.
    auto pick = [&](auto rule) {
      for (int i = 0; i < drivers.count && !chosen; ++i)
        if (!drivers.drivers[i].tried && rule(drivers.drivers[i])) chosen = &drivers.drivers[i];
    };
    // The driver asked for comes first, then the primary one (or a secondary one if the context
    // wants that), then any with 3D hardware. Tried drivers are left out, so if the requested one
    // fails, the later rules take over.
    if (wanted) pick([&](const GXDriverRecordDX& d) { return std::memcmp(d.driverId, wantedId, 16) == 0; });
    if (!chosen) pick([&](const GXDriverRecordDX& d) { return c->secondaryDevice ? !d.primary : d.primary != 0; });
    if (!chosen) pick([](const GXDriverRecordDX& d) { return (d.halCaps.caps & dd::DriverCaps3D) != 0; });
    if (!chosen) break;
    if (!OpenDriver(s, chosen)) {
      chosen->tried = 1;
      continue;
    }
    c->deviceFormatCount = 0;
    dd::Result r = s->lpD3DDevice->EnumTextureFormats([&](const dd::SurfaceDesc& desc) {
      if (c->deviceFormatCount >= GXMaxDeviceFormats) return false;
      // The description and the format share an index. An unknown format is not counted, so the
      // next one overwrites both.
      s->textureFormatDescs[c->deviceFormatCount] = desc;
      if (GXDescribePixelFormatDX(&c->deviceFormats[c->deviceFormatCount], &desc)) ++c->deviceFormatCount;
      // Returning true after an unknown format keeps the enumeration going.
      return true;
    });
    if (r != dd::ResultOk) c->deviceFormatCount = 0;
    // Without a single format GXResolveTextureFormatDX would have nothing to fall back on, so the
    // driver is given up.
    if (c->deviceFormatCount == 0) {
      GXReleaseDX(s);
      chosen->tried = 1;
      continue;
    }
    c->textureResidency = s->device.textureVideoMemory;
    // Assigns only the GXBackEnd part of the context. It waits until here so that a failed start
    // leaves the earlier routines in place.
    static_cast<GXBackEnd&>(*c) = kSlots;
    GXClearSurfacesDX(s);
    ChooseBlendValues(s);
    // Every device draws through the screen rasteriser, whose projection
    // puts pixel centres on whole coordinates and which moves each corner
    // up by a sixty-fourth of a pixel (the rule for centres on a horizontal
    // edge): the samples lie at (i, j + 1/64) of the positions handed over.
    c->samplesKnown = 1;
    c->sampleOffset[0] = 0.0f;
    c->sampleOffset[1] = 1.0f / 64.0f;
    return 1;
  }
  // No driver is left to try; the block is freed and the pointer cleared, so GXGetStateDX gives
  // null.
  GXReleaseDX(s);
  c->free(s);
  c->DX = nullptr;
  return 0;
}

// The interfaces are released before the block that holds their pointers is freed. With the
// pointer cleared, a second call returns at once.
void GXShutdownDX() {
  GXC* c = GXCurrent;
  GXStateDX* s = GXGetStateDX();
  if (!s) return;
  GXReleaseDX(s);
  c->free(s);
  c->DX = nullptr;
  c->samplesKnown = 0;
}

// Fills the one slot in kSlots for which this back end has no work.
void GXNoOpDX(int) {}

// Nothing is opened here: drivers are listed or started only when the two callbacks are called.
int GXRegisterD3D() {
  GXBackEndDriver driver{GXApiDirect3D, "Direct3D", EnumerateDriver, StartDriver};
  return GXRegisterBackEnd(&driver);
}
