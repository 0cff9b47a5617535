// 3D device stand-in: the device objects of a display driver (dd::Display)
// that draw indexed triangle lists of transformed vertices into the back
// buffer of a flip chain, with render states, viewports and their
// background material, textures made from surfaces, and the capability
// words. It draws with OpenGL (platform/opengl) through the screen-space
// rasteriser (screen_raster.h), on the window given to the display's
// cooperative level when that window was made for OpenGL, otherwise on a
// window of its own.
//
// The capability words describe what the device does; tests can replace
// them (SetCapsOverride) to see how callers react to a weaker device. The
// device records every render state it is sent (Log) for tests.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/d3d/screen_raster.h"

namespace d3d {

using dd::Result;

enum RenderState {
  RsTextureHandle = 1, RsAntialias, RsTextureAddressU, RsTextureAddressV, RsTexturePerspective, RsZEnable,
  RsFillMode, RsShadeMode, RsPlaneMask, RsZWriteEnable, RsAlphaTestEnable, RsTextureMag, RsTextureMin,
  RsSrcBlend, RsDestBlend, RsTextureMapBlend, RsZFunc, RsAlphaRef, RsAlphaFunc, RsDitherEnable,
  RsAlphaBlendEnable, RsFogEnable, RsSpecularEnable, RsSubPixel, RsFogColour, RsFogTableMode, RsFogTableStart,
  RsFogTableEnd, RsFogTableDensity, RsColourKeyEnable, RsZBias, RsMipMapLodBias, RsFlushBatch,
  RsCount
};
const char* RenderStateName(int state);

enum LightState { LsFogMode = 1, LsFogStart, LsFogEnd, LsFogDensity, LsCount };

// Values (compare, blend and filter values are those of screen_raster.h).
enum TextureBlend { TBlendDecal = 1, TBlendModulate, TBlendDecalAlpha, TBlendModulateAlpha, TBlendDecalMask,
                    TBlendModulateMask, TBlendCopy, TBlendAdd };
enum ShadeMode { ShadeFlat = 1, ShadeGouraud, ShadePhong };
enum FillMode { FillPoint = 1, FillWireframe, FillSolid };
enum FogMode { FogModeNone = 0, FogModeExp, FogModeExp2, FogModeLinear };

// Capability bits.
enum : uint32_t { ColourModelMono = 0x1, ColourModelRGB = 0x2 };
enum : uint32_t { DevCapsTextureVideoMemory = 0x1, DevCapsTextureSystemMemory = 0x2, DevCapsTLVertex = 0x4,
                  DevCapsDrawPrimitives2 = 0x8 };
enum : uint32_t { RasterDither = 0x1, RasterFogVertex = 0x2, RasterFogTable = 0x4, RasterSubPixel = 0x8,
                  RasterZBias = 0x10, RasterMipMapLodBias = 0x20, RasterZTest = 0x40 };
enum : uint32_t { ShadeCapsColourGouraud = 0x1, ShadeCapsSpecularGouraud = 0x2, ShadeCapsAlphaFlatBlend = 0x4,
                  ShadeCapsAlphaGouraudBlend = 0x8, ShadeCapsFogGouraud = 0x10 };
enum : uint32_t { TextureCapsPerspective = 0x1, TextureCapsAlpha = 0x2, TextureCapsTransparency = 0x4,
                  TextureCapsPow2 = 0x8 };
// Filter, compare, blend, texture-blend and address caps: bit (value - 1).
inline constexpr uint32_t Bit(int value) { return 1u << (value - 1); }
// Depth-buffer bit depths.
enum : uint32_t { Depth8 = 0x1, Depth16 = 0x2, Depth24 = 0x4, Depth32 = 0x8 };

struct PrimCaps {
  uint32_t misc, raster, zCompare, sourceBlend, destBlend, alphaCompare, shade, texture, textureFilter,
      textureBlend, textureAddress;
};

struct DeviceDesc {
  uint32_t colourModel;
  uint32_t devCaps;
  PrimCaps triangles, lines;
  uint32_t depthBits;
  int32_t maxVertices;
};

// What the device does, as it reports it.
DeviceDesc NativeCaps();
// Replaces what every device reports (null: back to NativeCaps).
void SetCapsOverride(const DeviceDesc* caps);

struct ViewportDesc {
  int32_t x, y, width, height;
  float clipX, clipY, clipWidth, clipHeight, minZ, maxZ;
};

struct MaterialDesc {
  float diffuse[4], ambient[4], specular[4], emissive[4];
  float power;
  int32_t rampSize;
};

enum : uint32_t { ClearTarget = 0x1, ClearZBuffer = 0x2 };
enum Primitive { PrimTriangleList = 4 };
enum VertexType { VertexTL = 3 };
enum : uint32_t { DrawDoNotClip = 0x4, DrawDoNotUpdateExtents = 0x1 };

class Device;
class Direct3D;

class Material {
 public:
  Result SetMaterial(const MaterialDesc& desc);
  Result GetHandle(Device* device, uint32_t* handle);
  void Release();
  const MaterialDesc& Desc() const { return desc_; }

 private:
  friend class Direct3D;
  Material() = default;
  Direct3D* owner_ = nullptr;
  MaterialDesc desc_{};
  uint32_t handle_ = 0;
};

class Viewport {
 public:
  Result SetViewport2(const ViewportDesc& desc);
  Result SetBackground(uint32_t materialHandle);
  Result Clear(int count, const dd::Rect* rects, uint32_t flags);
  void Release();

 private:
  friend class Direct3D;
  friend class Device;
  Viewport() = default;
  Direct3D* owner_ = nullptr;
  Device* device_ = nullptr;
  ViewportDesc desc_{};
  uint32_t background_ = 0;
};

// A texture interface of a surface (its mip chain hangs below it).
class Texture {
 public:
  static Result Query(dd::Surface* surface, Texture** out);
  Result GetHandle(Device* device, uint32_t* handle);
  void Release();
  dd::Surface* Surface() const { return surface_; }

 private:
  friend class Device;
  Texture() = default;
  ~Texture();
  dd::Surface* surface_ = nullptr;
  Device* device_ = nullptr;
  uint32_t handle_ = 0;
  sr::Texture gl_;
  uint32_t uploadedVersion_ = 0;
  int uploadedKeyed_ = -1;
};

struct StateChange {
  int state;
  uint32_t value;
};

class Device : public dd::SurfaceDevice {
 public:
  Result SetRenderState(int state, uint32_t value);
  Result GetRenderState(int state, uint32_t* value) const;
  Result SetLightState(int state, uint32_t value);
  Result GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) const;
  Result EnumTextureFormats(const std::function<bool(const dd::SurfaceDesc&)>& callback) const;
  Result AddViewport(Viewport* viewport);
  Result SetCurrentViewport(Viewport* viewport);
  Result BeginScene();
  Result EndScene();
  Result DrawIndexedPrimitive(int primitive, int vertexType, const void* vertices, int vertexCount,
                              const uint16_t* indices, int indexCount, uint32_t flags);
  void Release();

  // For tests: while recording, every SetRenderState in order and the
  // vertices of every draw (in index order) are kept.
  void SetRecording(bool on) { recording_ = on; }
  const std::vector<StateChange>& Log() const { return log_; }
  const std::vector<sr::Vertex>& Drawn() const { return drawn_; }
  void ClearLog() {
    log_.clear();
    drawn_.clear();
  }
  int Presents() const { return presents_; }
  bool LastPresentWaited() const { return lastVSync_; }
  bool InScene() const { return inScene_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void* Window() const { return window_; }

  // Reads the back buffer's pixels in a rectangle (from its top-left
  // corner, cut to the buffer) into `out` in the back buffer's format, rows
  // `pitch` bytes apart: what a lock would show there, without reading the
  // rest of the picture. False when nothing of it lies inside the buffer or
  // the buffer is lost.
  bool ReadBackBuffer(int x, int y, int width, int height, uint8_t* out, int pitch);

  // dd::SurfaceDevice
  void ReadSurface(dd::Surface* surface) override;
  void WriteSurface(dd::Surface* surface) override;
  void FillSurface(dd::Surface* surface, const dd::Rect& rect, uint32_t pixel) override;
  void Present(bool vsync) override;

 private:
  friend class Direct3D;
  friend class Texture;
  friend class Viewport;
  Device() = default;
  ~Device() override;
  bool MakeCurrent();
  sr::Texture* BoundTexture();
  sr::State RasterState() const;
  uint32_t PixelToRGB(uint32_t pixel) const;

  Direct3D* owner_ = nullptr;
  dd::Surface* backBuffer_ = nullptr;
  dd::Surface* primary_ = nullptr;
  void* window_ = nullptr;
  bool ownWindow_ = false;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0, bits_ = 16;
  uint32_t states_[RsCount]{};
  uint32_t lightStates_[LsCount]{};
  std::vector<StateChange> log_;
  std::vector<sr::Vertex> drawn_;
  bool recording_ = false;
  int presents_ = 0;
  bool lastVSync_ = false;
  bool keepFront_ = false;  // the front buffer was locked: presents keep a copy
  std::vector<Texture*> textures_;  // by handle - 1
  Viewport* current_ = nullptr;
  bool inScene_ = false;
  int refs_ = 1;
};

class Direct3D {
 public:
  // The 3D interface of a display driver.
  static Result Create(dd::Display* display, Direct3D** out);
  // callback(guid, name, description, hardware, emulation) returns false to stop.
  Result EnumDevices(const std::function<bool(const dd::Guid*, const char*, const char*, const DeviceDesc&,
                                              const DeviceDesc&)>& callback) const;
  Result CreateDevice(const dd::Guid& guid, dd::Surface* backBuffer, Device** out);
  Result CreateViewport(Viewport** out);
  Result CreateMaterial(Material** out);
  void Release();
  Material* MaterialOf(uint32_t handle) const;

 private:
  friend class Material;
  Direct3D() = default;
  dd::Display* display_ = nullptr;
  std::vector<Material*> materials_;
  int refs_ = 1;
};

}  // namespace d3d
