// 3D device stand-in on OpenGL: device objects, render states turned into the
// rasteriser's state, textures uploaded from their surfaces when bound, and
// the back buffer read and written through the rasteriser.
#include "platform/d3d/d3d.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/opengl/gl_layer.h"

namespace d3d {

namespace {

const dd::Guid kHardware = {{0x56, 0x48, 0x44, 0x33, 0x44, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
const dd::Guid kEmulation = {{0x56, 0x48, 0x44, 0x33, 0x44, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};

// While set, overrideCaps replaces the native capabilities wherever Caps() is asked, including the
// fog choice in RasterState.
bool haveOverride = false;
DeviceDesc overrideCaps{};

// The device whose context the rasteriser is gathering triangles for, or null. MakeCurrent and
// CreateDevice set it, and the destructor clears it.
Device* currentDevice = nullptr;

// Render states are stored as 32-bit integers, so float states travel as bit patterns: 1.0f is
// 0x3F800000. FloatBits is the reverse, and memcpy does it without breaking the aliasing rules.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Expands the masked channel of a pixel to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // An absent channel is 0. The test also protects the search for the lowest set bit below, which
  // would not end on an empty mask.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  int bits = 0;
  // A channel in the top bits (alpha 0xFF000000) ends at bit 31.
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  uint32_t v = (pixel & mask) >> shift;
  // Channels of eight bits or more keep their top eight.
  if (bits >= 8) return v >> (bits - 8);
  // Replicate the high bits into the low ones (31 -> 255).
  uint32_t out = 0;
  // Appends the value until at least eight bits are filled, then drops the surplus. For a 5-bit 16
  // two rounds give 528 in ten bits, and the shift of 2 * 5 - 8 = 2 makes 132.
  for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
  return (out >> (((8 + bits - 1) / bits) * bits - 8)) & 255;
}

uint32_t ReadRaw(const uint8_t* row, int x, int bits) {
  switch (bits) {
    // Two texels share a byte, the even one in the high half.
    case 4: return (x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4);
    case 8: return row[x];
    case 16: return uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
    case 24: return uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
    // Every other depth is read as four bytes in the machine's own byte order, while the 16 and 24
    // bit cases put the low byte first explicitly.
    default: {
      uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      return v;
    }
  }
}

// ARGB texels of one surface; keyed texels (raw value in the key range)
// become 0 when `keyed`.
std::vector<uint32_t> Texels(dd::Surface* s, bool keyed) {
  const dd::SurfaceDesc& d = s->Desc();
  const dd::PixelFormat& f = d.format;
  // The palette flags outrank bitCount in deciding how wide a texel is.
  const int bits = (f.flags & dd::FormatPaletteIndexed4) ? 4 : (f.flags & dd::FormatPaletteIndexed8) ? 8 : f.bitCount;
  // Starts zeroed, so entries the palette does not supply, or all of them when there is no
  // palette, give black texels.
  dd::PaletteEntry palette[256] = {};
  if (dd::Palette* p = s->GetPalette()) p->GetEntries(0, p->Size(), palette);
  dd::ColourKey key{};
  const bool useKey = keyed && s->GetColourKey(&key) == dd::ResultOk;
  std::vector<uint32_t> out(size_t(d.width) * d.height);
  const uint8_t* base = s->Pixels();
  for (int y = 0; y < d.height; ++y) {
    // Steps by the pitch, not the width, because rows may be padded.
    const uint8_t* row = base + size_t(y) * s->Pitch();
    for (int x = 0; x < d.width; ++x) {
      const uint32_t raw = ReadRaw(row, x, bits);
      uint32_t argb;
      // Keys compare the colour bits: a texel's own alpha does not hide it
      // from the key.
      const uint32_t colourBits = raw & ~f.alphaMask;
      // Both ends of the key range are included. On a paletted surface the raw value is the index,
      // so the key is compared with indices and not with colours.
      if (useKey && colourBits >= (key.low & ~f.alphaMask) && colourBits <= (key.high & ~f.alphaMask)) {
        argb = 0;
      } else if (bits <= 8) {
        const dd::PaletteEntry& e = palette[raw & 255];
        // Palette entries supply colour alone, so a paletted texel is opaque unless the key has
        // removed it.
        argb = 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
      } else {
        const uint32_t a = (f.flags & dd::FormatAlphaPixels) ? Channel(raw, f.alphaMask) : 255;
        argb = a << 24 | Channel(raw, f.redMask) << 16 | Channel(raw, f.greenMask) << 8 | Channel(raw, f.blueMask);
      }
      out[size_t(y) * d.width + x] = argb;
    }
  }
  return out;
}

// One number for a whole mip chain, which BoundTexture compares to notice changed pixels. The
// levels are summed with wrap-around, and as the factor is odd, a changed version in one level
// changes the sum.
uint32_t ChainVersion(dd::Surface* s) {
  uint32_t v = 0;
  // The loop releases each surface it leaves, so the first one needs a reference of its own to
  // balance that. Later levels come with one from GetAttachedSurface.
  s->AddRef();
  while (s) {
    v += s->Version() * 2654435761u;
    // Stays null when there is no further level, which ends the loop.
    dd::Surface* next = nullptr;
    s->GetAttachedSurface(dd::CapsMipMap, &next);
    s->Release();
    s = next;
  }
  return v;
}

dd::SurfaceDesc TextureFormat(uint32_t flags, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  dd::SurfaceDesc d{};
  // Marks just the caps and the pixel format as valid: an enumerated format has no size.
  d.flags = dd::DescCaps | dd::DescPixelFormat;
  d.caps = dd::CapsTexture;
  d.format = dd::PixelFormat{flags, bits, r, g, b, a};
  return d;
}

}  // namespace

const char* RenderStateName(int state) {
  // Indexed by state number, so the order must follow the Rs constants. Numbers outside the table
  // give "?".
  static const char* const kNames[RsCount] = {
      "?", "TEXTUREHANDLE", "ANTIALIAS", "TEXTUREADDRESSU", "TEXTUREADDRESSV", "TEXTUREPERSPECTIVE", "ZENABLE",
      "FILLMODE", "SHADEMODE", "PLANEMASK", "ZWRITEENABLE", "ALPHATESTENABLE", "TEXTUREMAG", "TEXTUREMIN",
      "SRCBLEND", "DESTBLEND", "TEXTUREMAPBLEND", "ZFUNC", "ALPHAREF", "ALPHAFUNC", "DITHERENABLE",
      "ALPHABLENDENABLE", "FOGENABLE", "SPECULARENABLE", "SUBPIXEL", "FOGCOLOR", "FOGTABLEMODE", "FOGTABLESTART",
      "FOGTABLEEND", "FOGTABLEDENSITY", "COLORKEYENABLE", "ZBIAS", "MIPMAPLODBIAS", "FLUSHBATCH"};
  return state > 0 && state < RsCount ? kNames[state] : "?";
}

DeviceDesc NativeCaps() {
  DeviceDesc d{};
  d.colourModel = ColourModelRGB;
  d.devCaps = DevCapsTextureVideoMemory | DevCapsTLVertex;
  PrimCaps& t = d.triangles;
  t.raster = RasterDither | RasterFogVertex | RasterFogTable | RasterSubPixel | RasterZBias | RasterZTest;
  t.zCompare = t.alphaCompare = 0xFF;  // all eight compare functions
  t.sourceBlend = t.destBlend = 0x3FF;  // all ten blend factors
  t.shade = ShadeCapsColourGouraud | ShadeCapsSpecularGouraud | ShadeCapsAlphaFlatBlend |
            ShadeCapsAlphaGouraudBlend | ShadeCapsFogGouraud;
  t.texture = TextureCapsPerspective | TextureCapsAlpha | TextureCapsTransparency | TextureCapsPow2;
  t.textureFilter = 0x3F;  // nearest, linear and the four mip filters
  // Copy has no case of its own in RasterState and is drawn like Decal by the default there.
  t.textureBlend = Bit(TBlendDecal) | Bit(TBlendModulate) | Bit(TBlendModulateAlpha) | Bit(TBlendCopy) |
                   Bit(TBlendAdd);
  t.textureAddress = Bit(sr::AddressWrap) | Bit(sr::AddressMirror) | Bit(sr::AddressClamp);
  d.lines = t;
  d.depthBits = Depth16 | Depth24;
  // Indices are 16 bits wide, which bounds how many vertices one call can address.
  d.maxVertices = 65535;
  return d;
}

void SetCapsOverride(const DeviceDesc* caps) {
  haveOverride = caps != nullptr;
  // The structure is copied, so the caller's need not outlive the call. Null returns to the native
  // capabilities.
  if (caps) overrideCaps = *caps;
}

static DeviceDesc Caps() { return haveOverride ? overrideCaps : NativeCaps(); }

// ---- materials and viewports ---------------------------------------------------

Result Material::SetMaterial(const MaterialDesc& desc) {
  desc_ = desc;
  return dd::ResultOk;
}

// The handle was fixed when the material was created, so the device argument plays no part.
Result Material::GetHandle(Device*, uint32_t* handle) {
  if (!handle) return dd::ResultInvalid;
  *handle = handle_;
  return dd::ResultOk;
}

void Material::Release() {
  // The slot is emptied, not erased, because handles are positions in the list and the others must
  // keep theirs. The owner is null when the interface was released first.
  if (owner_) owner_->materials_[handle_ - 1] = nullptr;
  delete this;
}

Result Viewport::SetViewport2(const ViewportDesc& desc) {
  // An empty area is refused before anything is stored, so the previous viewport stays in force.
  if (desc.width <= 0 || desc.height <= 0) return dd::ResultInvalid;
  desc_ = desc;
  return dd::ResultOk;
}

Result Viewport::SetBackground(uint32_t handle) {
  // The handle must name a live material at this moment. If it is released later, Clear falls back
  // to black.
  if (!owner_ || !owner_->MaterialOf(handle)) return dd::ResultInvalid;
  background_ = handle;
  return dd::ResultOk;
}

Result Viewport::Clear(int count, const dd::Rect* rects, uint32_t flags) {
  if (!device_ || count < 0 || (count > 0 && !rects)) return dd::ResultInvalid;
  if (!device_->MakeCurrent()) return dd::ResultGeneric;
  // Black is used when no background is set or its material is gone.
  uint32_t rgb = 0;
  if (Material* m = owner_->MaterialOf(background_)) {
    // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    rgb = byte(m->Desc().diffuse[0]) << 16 | byte(m->Desc().diffuse[1]) << 8 | byte(m->Desc().diffuse[2]);
  }
  for (int i = 0; i < count; ++i) {
    const dd::Rect& r = rects[i];
    // Each rectangle is cut to the viewport: with x 100 and width 200, a rectangle from 50 to 400
    // clears 100 to 300. Depth is cleared to 1.0. With a count of 0 nothing is cleared.
    sr::Clear(std::max(r.left, desc_.x), std::max(r.top, desc_.y), std::min(r.right, desc_.x + desc_.width),
              std::min(r.bottom, desc_.y + desc_.height), (flags & ClearTarget) != 0, rgb,
              (flags & ClearZBuffer) != 0, 1.0f);
  }
  return dd::ResultOk;
}

void Viewport::Release() {
  // The device keeps a plain pointer to its current viewport, which would dangle after the delete.
  if (device_ && device_->current_ == this) device_->current_ = nullptr;
  delete this;
}

// ---- textures ------------------------------------------------------------------

Result Texture::Query(dd::Surface* surface, Texture** out) {
  if (!out) return dd::ResultInvalid;
  *out = nullptr;
  if (!surface || !(surface->Desc().caps & dd::CapsTexture)) return dd::ResultInvalid;
  Texture* t = new Texture;
  // The texture holds this reference until its destructor, so the surface outlives the wrapper.
  surface->AddRef();
  t->surface_ = surface;
  *out = t;
  return dd::ResultOk;
}

Result Texture::GetHandle(Device* device, uint32_t* handle) {
  if (!device || !handle) return dd::ResultInvalid;
  if (surface_->IsLost() != dd::ResultOk) return dd::ResultSurfaceLost;
  // The first call ties the texture to the device and gives it a handle, and later calls return
  // the same one. A second device is refused, since the OpenGL texture belongs to one device's
  // context.
  if (device_ != device) {
    if (device_) return dd::ResultInvalid;
    device_ = device;
    device->textures_.push_back(this);
    // Taken after the push, so the first handle is 1 and 0 stays free to mean no texture.
    handle_ = uint32_t(device->textures_.size());
  }
  *handle = handle_;
  return dd::ResultOk;
}

Texture::~Texture() {
  if (device_) {
    // Emptied, not erased, to keep the other handles valid. BoundTexture treats the empty slot as
    // no texture.
    device_->textures_[handle_ - 1] = nullptr;
    // An OpenGL name can be deleted just in its own context, so the device is made current first.
    if (gl_.name && device_->MakeCurrent()) sr::Release(&gl_);
  }
  surface_->Release();
}

void Texture::Release() { delete this; }

// ---- the device ----------------------------------------------------------------

Device::~Device() {
  // Textures may outlive the device. Their OpenGL objects go while the context still exists, and
  // clearing device_ keeps their own destructors from touching this device later.
  for (Texture* t : textures_)
    if (t) {
      if (t->gl_.name && MakeCurrent()) sr::Release(&t->gl_);
      t->device_ = nullptr;
    }
  if (backBuffer_) {
    // Others may still hold the surface, so its link back to this device is cut before the
    // reference is given up.
    backBuffer_->SetDevice(nullptr);
    backBuffer_->Release();
  }
  if (primary_) {
    primary_->SetDevice(nullptr);
    primary_->Release();
  }
  // Teardown runs inwards out: the rasteriser forgets the context, then the context goes, then the
  // window if CreateDevice made it, and the library last.
  if (currentDevice == this) currentDevice = nullptr;
  sr::ForgetContext(context_);
  if (context_) GLDestroyContext(context_);
  if (ownWindow_ && window_) GLDestroyWindow(window_);
  GLLibraryUnload();
}

void Device::Release() {
  if (--refs_ <= 0) delete this;
}

bool Device::MakeCurrent() {
  // Another OpenGL user of the thread may have made its context current
  // behind the device's back; the device's own state is kept in its context.
  if (currentDevice == this) return GLUseContext(window_, context_) != 0;
  // What the other device gathered is drawn in its own context first.
  if (currentDevice) sr::Flush();
  // On failure currentDevice is unchanged, so the next call tries the switch again.
  if (!GLMakeCurrent(window_, context_)) return false;
  currentDevice = this;
  // Must follow the switch, as the rasteriser starts on the context that is now current.
  sr::Begin(width_, height_, context_);
  return true;
}

Result Device::SetRenderState(int state, uint32_t value) {
  if (state <= 0 || state >= RsCount) return dd::ResultInvalid;
  if (recording_) log_.push_back(StateChange{state, value});
  // Just stored: the rasteriser sees it when the next draw builds its state, so several changes
  // between draws cost nothing extra. A device that is not current has no triangles waiting, since
  // MakeCurrent flushed them on the switch.
  states_[state] = value;
  // The triangles gathered so far are drawn, so that the buffers show them.
  if (state == RsFlushBatch && currentDevice == this) sr::Flush();
  return dd::ResultOk;
}

Result Device::GetRenderState(int state, uint32_t* value) const {
  if (state <= 0 || state >= RsCount || !value) return dd::ResultInvalid;
  *value = states_[state];
  return dd::ResultOk;
}

Result Device::SetLightState(int state, uint32_t value) {
  if (state <= 0 || state >= LsCount) return dd::ResultInvalid;
  lightStates_[state] = value;
  return dd::ResultOk;
}

Result Device::GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) const {
  if (hardware) *hardware = Caps();
  // The emulation side is reported empty.
  if (emulation) *emulation = DeviceDesc{};
  return dd::ResultOk;
}

Result Device::EnumTextureFormats(const std::function<bool(const dd::SurfaceDesc&)>& callback) const {
  const dd::SurfaceDesc formats[] = {
      TextureFormat(dd::FormatRGB, 16, 0xF800, 0x07E0, 0x001F, 0),
      TextureFormat(dd::FormatRGB, 16, 0x7C00, 0x03E0, 0x001F, 0),
      TextureFormat(dd::FormatRGB | dd::FormatAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
      TextureFormat(dd::FormatRGB | dd::FormatAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
      TextureFormat(dd::FormatPaletteIndexed8, 8, 0, 0, 0, 0),
      TextureFormat(dd::FormatRGB | dd::FormatAlphaPixels, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000u),
  };
  // The callback stops the list by returning false, and the result is still success.
  for (const dd::SurfaceDesc& f : formats)
    if (!callback(f)) break;
  return dd::ResultOk;
}

Result Device::AddViewport(Viewport* viewport) {
  // A viewport belongs to one device. Adding it again to the same device succeeds and changes
  // nothing.
  if (!viewport || (viewport->device_ && viewport->device_ != this)) return dd::ResultInvalid;
  viewport->device_ = this;
  return dd::ResultOk;
}

Result Device::SetCurrentViewport(Viewport* viewport) {
  // AddViewport must come first. No reference is taken here; Viewport::Release clears the pointer.
  if (!viewport || viewport->device_ != this) return dd::ResultInvalid;
  current_ = viewport;
  return dd::ResultOk;
}

Result Device::BeginScene() {
  // Scenes do not nest: a second BeginScene before EndScene is refused.
  if (inScene_) return dd::ResultInvalid;
  inScene_ = true;
  return MakeCurrent() ? dd::ResultOk : dd::ResultGeneric;
}

Result Device::EndScene() {
  if (!inScene_) return dd::ResultInvalid;
  // Submits nothing itself; triangles still gathered are flushed at Present at the latest.
  inScene_ = false;
  return dd::ResultOk;
}

// Builds the rasteriser's state afresh from the stored values on each draw. Enumerated values are
// clamped to their valid range, so a compare function of 0 becomes 1 and one of 9 becomes 8.
sr::State Device::RasterState() const {
  const uint32_t* s = states_;
  sr::State r;
  r.depthTest = s[RsZEnable] != 0;
  r.depthWrite = s[RsZWriteEnable] != 0;
  r.depthFunc = sr::Compare(std::clamp<uint32_t>(s[RsZFunc], 1, 8));
  r.depthBias = int(std::min<uint32_t>(s[RsZBias], 16));
  r.blend = s[RsAlphaBlendEnable] != 0;
  r.source = sr::Blend(std::clamp<uint32_t>(s[RsSrcBlend], 1, 10));
  r.destination = sr::Blend(std::clamp<uint32_t>(s[RsDestBlend], 1, 10));
  r.alphaTest = s[RsAlphaTestEnable] != 0;
  r.alphaFunc = sr::Compare(std::clamp<uint32_t>(s[RsAlphaFunc], 1, 8));
  // Keeps the low eight bits, so 256 acts as 0 rather than 255.
  r.alphaRef = int(s[RsAlphaRef] & 255);
  r.colourKey = s[RsColourKeyEnable] != 0;
  r.specular = s[RsSpecularEnable] != 0;
  // Every mode other than flat is shaded smoothly.
  r.gouraud = s[RsShadeMode] != ShadeFlat;
  r.dither = s[RsDitherEnable] != 0;
  r.planeMask = s[RsPlaneMask] & 0xFFFFFF;
  r.fogColour = s[RsFogColour] & 0xFFFFFF;
  // Table fog comes before vertex fog: vertex fog is used when no table mode is chosen and the
  // capabilities offer it, so an override without that bit turns it off.
  if (s[RsFogEnable]) {
    switch (s[RsFogTableMode]) {
      case FogModeExp: r.fog = sr::FogExp; break;
      case FogModeExp2: r.fog = sr::FogExp2; break;
      case FogModeLinear: r.fog = sr::FogLinear; break;
      default: r.fog = (Caps().triangles.raster & RasterFogVertex) ? sr::FogVertex : sr::FogNone;
    }
  }
  r.fogStart = AsFloat(s[RsFogTableStart]);
  r.fogEnd = AsFloat(s[RsFogTableEnd]);
  r.fogDensity = AsFloat(s[RsFogTableDensity]);
  switch (s[RsTextureMapBlend]) {
    case TBlendModulate: r.combine = sr::CombineModulate; break;
    case TBlendModulateAlpha: r.combine = sr::CombineModulateAlpha; break;
    case TBlendAdd: r.combine = sr::CombineAdd; break;
    // Takes Decal, Copy and any value not named above.
    default: r.combine = sr::CombineDecal;
  }
  r.magFilter = sr::Filter(std::clamp<uint32_t>(s[RsTextureMag], 1, 6));
  r.minFilter = sr::Filter(std::clamp<uint32_t>(s[RsTextureMin], 1, 6));
  r.addressU = sr::Address(std::clamp<uint32_t>(s[RsTextureAddressU], 1, 3));
  r.addressV = sr::Address(std::clamp<uint32_t>(s[RsTextureAddressV], 1, 3));
  return r;
}

// Returns the texture for the current handle, uploading it first if needed. Null means the
// triangles are drawn without a texture: handle 0, an unknown handle, a released texture or a lost
// surface. Needs the device's context to be current.
sr::Texture* Device::BoundTexture() {
  const uint32_t h = states_[RsTextureHandle];
  if (h == 0 || h > textures_.size() || !textures_[h - 1]) return nullptr;
  Texture* t = textures_[h - 1];
  dd::Surface* top = t->surface_;
  if (top->IsLost() != dd::ResultOk) return nullptr;
  // Keying needs both the render state and a key on the surface. It is part of the upload, because
  // keyed texels are written as 0 into the image itself.
  const int keyed = states_[RsColourKeyEnable] != 0 && top->HasColourKey();
  const uint32_t version = ChainVersion(top);
  // Uploads when there is no OpenGL texture yet, when a level's pixels have changed or when keying
  // was switched. Drawing one texture alternately with and without its key therefore uploads it on
  // every change.
  if (!t->gl_.name || t->uploadedVersion_ != version || t->uploadedKeyed_ != keyed) {
    std::vector<std::vector<uint32_t>> levels;
    dd::Surface* s = top;
    s->AddRef();
    while (s) {
      levels.push_back(Texels(s, keyed));
      dd::Surface* next = nullptr;
      s->GetAttachedSurface(dd::CapsMipMap, &next);
      s->Release();
      s = next;
    }
    // A keyed upload needs alpha even if the surface format has none, since the keyed texels are
    // told apart by alpha 0.
    const bool alpha = keyed || (top->Desc().format.flags & dd::FormatAlphaPixels);
    sr::Upload(&t->gl_, levels, top->Desc().width, top->Desc().height, alpha);
    // Both values are remembered after the upload, to be compared at the next draw.
    t->uploadedVersion_ = version;
    t->uploadedKeyed_ = keyed;
  }
  return &t->gl_;
}

Result Device::DrawIndexedPrimitive(int primitive, int vertexType, const void* vertices, int vertexCount,
                                    const uint16_t* indices, int indexCount, uint32_t) {
  // Accepts triangle lists of already transformed vertices and nothing else.
  if (primitive != PrimTriangleList || vertexType != VertexTL || !vertices || !indices || vertexCount < 0 ||
      indexCount < 0)
    return dd::ResultInvalid;
  if (backBuffer_->IsLost() != dd::ResultOk) return dd::ResultSurfaceLost;
  if (!MakeCurrent()) return dd::ResultGeneric;
  if (recording_) {
    const sr::Vertex* v = static_cast<const sr::Vertex*>(vertices);
    // The recording holds one vertex per index, so a vertex shared by two triangles appears twice.
    // Indices beyond the vertex count are left out of it.
    for (int i = 0; i < indexCount; ++i)
      if (indices[i] < vertexCount) drawn_.push_back(v[indices[i]]);
  }
  // Comes after MakeCurrent, because it may upload into the current context.
  sr::Texture* texture = BoundTexture();
  sr::DrawTriangles(RasterState(), texture, static_cast<const sr::Vertex*>(vertices), vertexCount, indices,
                    indexCount);
  return dd::ResultOk;
}

uint32_t Device::PixelToRGB(uint32_t pixel) const {
  const dd::PixelFormat& f = backBuffer_->Desc().format;
  // Turns a back buffer pixel into 0xRRGGBB whatever its format: 0xF800 with 5-6-5 masks gives
  // 0xFF0000.
  return Channel(pixel, f.redMask) << 16 | Channel(pixel, f.greenMask) << 8 | Channel(pixel, f.blueMask);
}

void Device::ReadSurface(dd::Surface* surface) {
  if (!MakeCurrent()) return;
  // The front buffer is read once here. After that Present refreshes its pixels, so later locks
  // return at once with the last kept frame.
  if (surface == primary_) {
    // What the window system shows cannot be read back everywhere: from the
    // first front-buffer lock on, each present keeps a copy of its frame.
    if (!keepFront_) sr::ReadPixels(0, 0, width_, height_, bits_, surface->Pixels(), surface->Pitch(), true);
    keepFront_ = true;
    return;
  }
  // Any other surface gets the contents of the back buffer.
  sr::ReadPixels(0, 0, width_, height_, bits_, surface->Pixels(), surface->Pitch());
}

bool Device::ReadBackBuffer(int x, int y, int width, int height, uint8_t* out, int pitch) {
  // The request is cut to the buffer, and pixels of the output outside it are left untouched.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, width_), y1 = std::min(y + height, height_);
  // A lost back buffer cannot be locked, so it cannot be read either.
  if (!out || x0 >= x1 || y0 >= y1 || !backBuffer_ || backBuffer_->IsLost() != dd::ResultOk || !MakeCurrent())
    return false;
  const int bytes = bits_ == 16 ? 2 : 4;
  // The output pointer stands for the requested corner, so it moves on by what was cut. With x =
  // -10 on a 16-bit buffer, reading starts at column 0 and writing 20 bytes into the row.
  sr::ReadPixels(x0, y0, x1 - x0, y1 - y0, bits_, out + std::ptrdiff_t(y0 - y) * pitch + std::ptrdiff_t(x0 - x) * bytes,
                 pitch);
  return true;
}

void Device::WriteSurface(dd::Surface* surface) {
  // Just the back buffer is written; changes made to the front buffer's pixels are not sent on.
  if (surface != backBuffer_ || !MakeCurrent()) return;
  sr::WritePixels(0, 0, width_, height_, bits_, surface->Pixels(), surface->Pitch());
}

void Device::FillSurface(dd::Surface* surface, const dd::Rect& r, uint32_t pixel) {
  if (surface != backBuffer_ || !MakeCurrent()) return;
  // Fills colour and leaves the depth buffer as it is.
  sr::Clear(r.left, r.top, r.right, r.bottom, true, PixelToRGB(pixel), false, 1.0f);
}

void Device::Present(bool vsync) {
  if (!MakeCurrent()) return;
  ++presents_;
  lastVSync_ = vsync;
  // The remaining triangles must be drawn before the frame is copied or shown.
  sr::Flush();
  // The copy is made before the swap, after which the back buffer's contents are undefined. It is
  // skipped while the front buffer is locked, so the holder's pixels do not change under it.
  if (keepFront_ && primary_ && !primary_->Locked())
    sr::ReadPixels(0, 0, width_, height_, bits_, primary_->Pixels(), primary_->Pitch());
  GLSwapWindow(window_, vsync ? 1 : 0);
}

// ---- the 3D interface ------------------------------------------------------------

Result Direct3D::Create(dd::Display* display, Direct3D** out) {
  if (!out) return dd::ResultInvalid;
  *out = nullptr;
  // A display without 3D in its driver capabilities has no 3D interface.
  if (!display || !(display->Config().caps & dd::DriverCaps3D)) return dd::ResultNotFound;
  Direct3D* d = new Direct3D;
  // Held until the last Release of the interface.
  display->AddRef();
  d->display_ = display;
  *out = d;
  return dd::ResultOk;
}

void Direct3D::Release() {
  if (--refs_ > 0) return;
  // Materials may outlive the interface. Clearing their owner keeps their Release from writing
  // into a list that is gone.
  for (Material* m : materials_)
    if (m) m->owner_ = nullptr;
  display_->Release();
  delete this;
}

Material* Direct3D::MaterialOf(uint32_t handle) const {
  // Handles count from 1, so 0, a number past the end and a released material all give null.
  return handle >= 1 && handle <= materials_.size() ? materials_[handle - 1] : nullptr;
}

Result Direct3D::EnumDevices(const std::function<bool(const dd::Guid*, const char*, const char*,
                                                      const DeviceDesc&, const DeviceDesc&)>& callback) const {
  const DeviceDesc none{};
  const DeviceDesc caps = Caps();
  // Returning false here ends the enumeration before the emulation device is offered.
  if (!callback(&kHardware, "Varnhold GL device", "Transformed vertices drawn with OpenGL", caps, none)) return dd::ResultOk;
  callback(&kEmulation, "Varnhold emulation", "Emulation device (cannot be opened)", none, NativeCaps());
  return dd::ResultOk;
}

Result Direct3D::CreateViewport(Viewport** out) {
  if (!out) return dd::ResultInvalid;
  *out = new Viewport;
  (*out)->owner_ = this;
  return dd::ResultOk;
}

Result Direct3D::CreateMaterial(Material** out) {
  if (!out) return dd::ResultInvalid;
  Material* m = new Material;
  m->owner_ = this;
  materials_.push_back(m);
  // Taken after the push, so it is the position plus one, as MaterialOf expects.
  m->handle_ = uint32_t(materials_.size());
  *out = m;
  return dd::ResultOk;
}

Result Direct3D::CreateDevice(const dd::Guid& guid, dd::Surface* backBuffer, Device** out) {
  if (!out) return dd::ResultInvalid;
  *out = nullptr;
  if (std::memcmp(guid.bytes, kHardware.bytes, 16) != 0) return dd::ResultNotFound;
  // The back buffer must be made for 3D and not yet belong to a device.
  if (!backBuffer || !(backBuffer->Desc().caps & dd::Caps3DDevice) || backBuffer->Device()) return dd::ResultInvalid;
  if (!GLLibraryLoad(nullptr)) return dd::ResultGeneric;
  // Functions are looked up in the library loaded just above, so a failure has to unload it again.
  // From here on the device's destructor does that.
  if (!GLBindFunctions()) {
    GLLibraryUnload();
    return dd::ResultGeneric;
  }
  Device* d = new Device;
  d->owner_ = this;
  d->width_ = backBuffer->Desc().width;
  d->height_ = backBuffer->Desc().height;
  // Any depth other than 16 is handled as 32 bits in reads and writes.
  d->bits_ = backBuffer->Desc().format.bitCount == 16 ? 16 : 32;
  void* window = display_->Window();
  // Draws into the display's own window if it can carry a context. Otherwise a separate window is
  // made, and ownWindow_ makes the destructor destroy it.
  if (window && GLIsContextWindow(window)) {
    d->window_ = window;
  } else {
    d->window_ = GLCreateWindow("Varnhold", d->width_, d->height_, 0);
    d->ownWindow_ = true;
  }
  // The new context becomes current: what another device gathered is drawn first.
  if (currentDevice) sr::Flush();
  if (d->window_) {
    GLSetWindowSize(d->window_, d->width_, d->height_);
    d->context_ = GLCreateContext(d->window_, nullptr);
  }
  // Catches a missing window as well as a failed context. Deleting the device cleans up what
  // exists, and no surface has been attached to it yet.
  if (!d->context_) {
    delete d;
    return dd::ResultGeneric;
  }
  GLBindFogCoordinates();
  GLBindBufferObjects();
  // Set directly instead of through MakeCurrent, as creating the context has made it current.
  currentDevice = d;
  sr::Begin(d->width_, d->height_, d->context_);
  // Starts with a black picture and the depth buffer at 1.0, not with undefined contents.
  sr::Clear(0, 0, d->width_, d->height_, true, 0, true, 1.0f);

  // The device's starting render states.
  uint32_t* s = d->states_;
  // Set explicitly because these defaults are not zero; states missing from this list are not
  // touched here.
  s[RsTextureAddressU] = s[RsTextureAddressV] = sr::AddressWrap;
  s[RsTexturePerspective] = 1;
  s[RsZEnable] = 1;
  s[RsFillMode] = FillSolid;
  s[RsShadeMode] = ShadeGouraud;
  s[RsPlaneMask] = 0xFFFFFFFFu;
  s[RsZWriteEnable] = 1;
  s[RsTextureMag] = s[RsTextureMin] = sr::FilterNearest;
  s[RsSrcBlend] = sr::BlendOne;
  s[RsDestBlend] = sr::BlendZero;
  s[RsTextureMapBlend] = TBlendModulate;
  s[RsZFunc] = sr::CmpLessEqual;
  s[RsAlphaFunc] = sr::CmpAlways;
  s[RsSpecularEnable] = 1;
  s[RsSubPixel] = 1;
  // Stored as bits, the form RasterState reads them back in.
  s[RsFogTableEnd] = FloatBits(1.0f);
  s[RsFogTableDensity] = FloatBits(1.0f);

  // The reference keeps the buffer alive, and SetDevice lets its locks reach this device. The
  // destructor undoes both.
  backBuffer->AddRef();
  backBuffer->SetDevice(d);
  d->backBuffer_ = backBuffer;
  // The front buffer of the chain is the surface this back buffer is
  // attached to: its locks read what was presented last.
  if (dd::Surface* front = backBuffer->Parent(); front && !front->Device()) {
    front->AddRef();
    front->SetDevice(d);
    d->primary_ = front;
  }
  *out = d;
  return dd::ResultOk;
}

}  // namespace d3d
