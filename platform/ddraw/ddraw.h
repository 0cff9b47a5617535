// Display-driver stand-in: a list of display drivers, their display modes and
// cooperative levels, surfaces (a primary with its flip chain, back buffer
// and depth buffer; system-memory and "video-memory" textures with palettes,
// colour keys and mip chains), Lock/Unlock, Blt and lost surfaces.
//
// Pixels live in SDL surfaces (RGB565 for 16-bit modes). "Video memory" is a
// byte budget per driver: a video-memory surface that does not fit fails with
// ResultOutOfVideoMemory, so callers' eviction and retry paths really run.
// A surface that a 3D device draws into hands its pixel operations (lock,
// unlock, fill, flip) to that device through SurfaceDevice.
//
// The list of drivers can be set (tests add a second 3D-only driver, shrink
// the budget, make flips report "still drawing" or surfaces lost).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Surface;

namespace dd {

enum Result {
  ResultOk = 0,
  ResultGeneric = 1,
  ResultOutOfVideoMemory = 2,
  ResultSurfaceLost = 3,
  ResultWasStillDrawing = 4,
  ResultNotFound = 5,
  ResultInvalid = 6,
  ResultUnsupportedMode = 7,
  ResultLocked = 8,
  ResultNotLocked = 9,
  ResultNoColourKey = 10,
};

struct Guid {
  uint8_t bytes[16];
};

// Surface capabilities.
enum : uint32_t {
  CapsPrimary = 0x1,
  CapsFlip = 0x2,
  CapsComplex = 0x4,
  Caps3DDevice = 0x8,
  CapsVideoMemory = 0x10,
  CapsSystemMemory = 0x20,
  CapsBackBuffer = 0x40,
  CapsZBuffer = 0x80,
  CapsTexture = 0x100,
  CapsMipMap = 0x200,
  CapsLocalVideoMemory = 0x400,
  CapsFrontBuffer = 0x800,
};

// Which fields of a SurfaceDesc are given.
enum : uint32_t {
  DescCaps = 0x1,
  DescWidth = 0x2,
  DescHeight = 0x4,
  DescPitch = 0x8,
  DescBackBufferCount = 0x10,
  DescPixelFormat = 0x20,
  DescMipMapCount = 0x40,
  DescZBufferBitDepth = 0x80,
};

// Pixel format flags.
enum : uint32_t {
  FormatRGB = 0x1,
  FormatAlphaPixels = 0x2,
  FormatPaletteIndexed8 = 0x4,
  FormatPaletteIndexed4 = 0x8,
  FormatZBuffer = 0x10,
};

struct PixelFormat {
  uint32_t flags;
  int32_t bitCount;
  uint32_t redMask, greenMask, blueMask, alphaMask;
};

struct SurfaceDesc {
  uint32_t flags;
  int32_t width, height;
  int32_t pitch;
  int32_t backBufferCount;
  int32_t mipMapCount;
  int32_t zBufferBitDepth;
  uint32_t caps;
  PixelFormat format;
  uint8_t* pixels;  // set by Lock
};

struct ColourKey {
  uint32_t low, high;
};

struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

struct Rect {
  int32_t left, top, right, bottom;
};

// Driver capability bits.
enum : uint32_t { DriverCaps3D = 0x1, DriverCapsBlt = 0x2, DriverCapsColourKey = 0x4 };

struct DriverCaps {
  uint32_t caps;
  int64_t videoMemory;
};

struct DisplayMode {
  int32_t width, height, bitsPerPixel;
};

// One display driver as the list holds it.
struct DriverConfig {
  bool primary = true;       // the primary display driver has no identifier
  Guid guid{};               // identifier of a non-primary driver
  std::string name = "display";
  std::string description = "Varnhold display";
  uint32_t caps = DriverCaps3D | DriverCapsBlt | DriverCapsColourKey;
  std::vector<DisplayMode> modes;  // empty: the standard list
  int64_t videoMemory = 16 << 20;  // bytes of "video memory"
  bool failCreate = false;         // the driver cannot be opened
  bool failCaps = false;           // GetCaps fails
  bool zBufferInSystemMemory = false;  // depth buffers land in system memory
  int stillDrawingFlips = 0;       // this many flips report "still drawing" first
};

// The standard mode list: 640x480, 800x600, 1024x768 and 1280x1024 at 16 and
// 32 bits per pixel.
std::vector<DisplayMode> StandardModes();
// Replaces the driver list (an empty list means no drivers); ResetDrivers
// puts back the single primary driver.
void SetDrivers(const std::vector<DriverConfig>& drivers);
void ResetDrivers();

// Enumerates the drivers: callback(guid or null for the primary, name,
// description) returns false to stop. ResultOk, or ResultGeneric when there
// are no drivers at all.
Result EnumerateDrivers(const std::function<bool(const Guid*, const char*, const char*)>& callback);

class Surface;
class Palette;
class Display;

// A 3D device that draws into a surface takes over its pixel operations.
class SurfaceDevice {
 public:
  virtual ~SurfaceDevice() = default;
  // Bring the drawn pixels into the surface's memory (before a read lock).
  virtual void ReadSurface(Surface* surface) = 0;
  // Put the surface's memory back into what is drawn (after a write lock).
  virtual void WriteSurface(Surface* surface) = 0;
  // Fill a rectangle of the drawn surface with a pixel value.
  virtual void FillSurface(Surface* surface, const Rect& rect, uint32_t pixel) = 0;
  // Show the back buffer; vsync: wait for the retrace.
  virtual void Present(bool vsync) = 0;
};

// Lock flags.
enum : uint32_t { LockReadOnly = 0x1, LockWriteOnly = 0x2, LockWait = 0x4 };
// Blt flags.
enum : uint32_t { BltColourFill = 0x1, BltWait = 0x2, BltKeySource = 0x4 };
// Flip flags: without FlipNoVSync the flip waits for the retrace; with
// FlipWait it retries internally while the flip is still drawing.
enum : uint32_t { FlipWait = 0x1, FlipNoVSync = 0x2 };
// Cooperative levels.
enum : uint32_t { CoopNormal = 0x1, CoopExclusive = 0x2, CoopFullScreen = 0x4 };
// Palette capabilities.
enum : uint32_t { PaletteBits4 = 0x1, PaletteBits8 = 0x2, PaletteInitialise = 0x4, PaletteAllow256 = 0x8 };

class Palette {
 public:
  Result GetEntries(int start, int count, PaletteEntry* out) const;
  Result SetEntries(int start, int count, const PaletteEntry* entries);
  void AddRef() { ++refs_; }
  void Release();
  int Size() const { return size_; }
  uint32_t Version() const { return version_; }

 private:
  friend class Display;
  PaletteEntry entries_[256]{};
  int size_ = 256;
  int refs_ = 1;
  uint32_t version_ = 1;
};

class Surface {
 public:
  Result GetSurfaceDesc(SurfaceDesc* out) const;
  Result Lock(SurfaceDesc* out, uint32_t flags);
  Result Unlock();
  // The attached surface with all the given capabilities (back buffer, next
  // mip level, depth buffer).
  Result GetAttachedSurface(uint32_t caps, Surface** out);
  Result AddAttachedSurface(Surface* surface);
  Result SetColourKey(const ColourKey* key);  // null removes the key
  Result GetColourKey(ColourKey* out) const;
  Result SetPalette(Palette* palette);
  Palette* GetPalette() const { return palette_; }
  // Copies source (null: colour fill with fill) into this surface's rect
  // (null: whole surface); sizes may differ (scaled copy).
  Result Blt(const Rect* destination, Surface* source, const Rect* sourceRect, uint32_t flags, uint32_t fill);
  // Flips the chain of this primary surface; override names the back buffer.
  Result Flip(Surface* override, uint32_t flags);
  Result IsLost() const { return lost_ ? ResultSurfaceLost : ResultOk; }
  Result Restore();
  void AddRef() { ++refs_; }
  void Release();

  // For the 3D device and tests.
  uint8_t* Pixels();
  int Pitch() const;
  int BytesPerPixel() const;
  bool Locked() const { return locked_; }
  uint32_t Version() const { return version_ + (palette_ ? palette_->Version() : 0); }
  bool HasColourKey() const { return hasKey_; }
  Display* Owner() const { return owner_; }
  // The surface of the chain this one is attached to (the front buffer of
  // a back buffer, the level above a mip level), or null.
  Surface* Parent() const { return parent_; }
  void SetDevice(SurfaceDevice* device) { device_ = device; }
  SurfaceDevice* Device() const { return device_; }
  void MarkLost() { lost_ = true; }
  int64_t VideoBytes() const { return videoBytes_; }
  const SurfaceDesc& Desc() const { return desc_; }

 private:
  friend class Display;
  Surface() = default;
  ~Surface();
  Display* owner_ = nullptr;
  SurfaceDesc desc_{};
  ::SDL_Surface* sdl_ = nullptr;
  std::vector<uint8_t> nibbles_;  // pixels of a 4-bit surface
  Surface* attached_ = nullptr;   // back buffer, next mip level
  Surface* zBuffer_ = nullptr;
  Surface* parent_ = nullptr;     // surface of the chain that owns this one
  Palette* palette_ = nullptr;
  ColourKey key_{};
  bool hasKey_ = false;
  bool locked_ = false;
  uint32_t lockFlags_ = 0;
  bool lost_ = false;
  int refs_ = 1;
  uint32_t version_ = 1;
  int64_t videoBytes_ = 0;
  SurfaceDevice* device_ = nullptr;
};

class Display {
 public:
  // Opens the driver with this identifier (null: the primary driver).
  static Result Create(const Guid* guid, Display** out);
  Result GetCaps(DriverCaps* hardware, DriverCaps* emulation) const;
  Result EnumDisplayModes(const std::function<bool(const DisplayMode&)>& callback) const;
  Result SetCooperativeLevel(void* window, uint32_t flags);
  Result SetDisplayMode(int width, int height, int bitsPerPixel);
  Result CreateSurface(const SurfaceDesc& desc, Surface** out);
  Result CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out);
  Result FlipToGDISurface();
  void AddRef() { ++refs_; }
  void Release();

  void* Window() const { return window_; }
  uint32_t CooperativeLevel() const { return coop_; }
  DisplayMode Mode() const { return mode_; }
  DriverConfig& Config() { return config_; }
  int64_t VideoMemoryUsed() const { return videoUsed_; }
  int64_t VideoMemoryFree() const { return config_.videoMemory - videoUsed_; }
  // Every video-memory surface becomes lost (the display was taken away).
  void LoseSurfaces();
  int flipsToGDI = 0;

 private:
  friend class Surface;
  Display() = default;
  ~Display() = default;
  Result MakeSurface(const SurfaceDesc& desc, int width, int height, bool video, Surface** out);
  void Forget(Surface* s);
  DriverConfig config_;
  void* window_ = nullptr;
  uint32_t coop_ = CoopNormal;
  DisplayMode mode_{};
  int64_t videoUsed_ = 0;
  int refs_ = 1;
  int stillDrawing_ = 0;
  std::vector<Surface*> surfaces_;
};

}  // namespace dd
