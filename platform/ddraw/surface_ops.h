// Fast blits and presentation of 16-bit front-end surfaces.
//
// BltFast copies a rectangle of one surface to a point of another (or of the
// same surface: overlapping copies move the pixels as if through a temporary
// buffer), opaque or with the source's colour key. It clips nothing: a
// rectangle that does not fit either surface is refused, as the blitter would.
//
// A Presenter shows a primary surface: in an SDL window scaled to the
// window's size when there is a display, and in any case it can write the
// picture to a PNG file (headless runs and golden images).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/ddraw.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace dd {

enum : uint32_t { BltFastNoColourKey = 0x0, BltFastSourceColourKey = 0x1, BltFastWait = 0x10 };

Result BltFast(Surface* destination, int x, int y, Surface* source, const Rect* sourceRect, uint32_t flags);

// The same copy through SDL's own blitter (for comparisons): both surfaces
// wrapped as SDL surfaces, keyed by the source's colour key when asked. Not
// for copies within one surface.
Result SdlBlit(Surface* destination, int x, int y, Surface* source, const Rect* sourceRect, bool keyed);

// Fills a rectangle (null: the whole surface) with a raw pixel value.
Result FillSurface(Surface* surface, const Rect* rect, uint32_t pixel);

// Converts between 0x00BBGGRR colours and raw pixels of the surface's format
// (16-bit 565 or 555, or 32-bit).
uint32_t ColourToPixel(const Surface* surface, uint32_t colour);
uint32_t PixelToColour(const Surface* surface, uint32_t pixel);
uint32_t ReadPixel(Surface* surface, int x, int y);
void WritePixel(Surface* surface, int x, int y, uint32_t pixel);

// The surface as 8-bit RGB triples, rows top-down.
std::vector<uint8_t> SurfaceRGB(Surface* surface);
// Writes the surface as an RGB PNG file: true on success.
bool WriteSurfacePng(Surface* surface, const std::string& path);

class Presenter {
 public:
  Presenter() = default;
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Opens a window of the given size showing a width x height picture;
  // false when there is no video driver (the presenter then only counts).
  bool Open(const char* title, int windowWidth, int windowHeight, int width, int height);
  // Draws into an existing SDL window (SDL_Window*) instead; Close then
  // leaves the window open.
  bool Attach(void* sdlWindow, int width, int height);
  void Close();
  // Gives the window a new size; the picture is scaled to fill it.
  void ResizeWindow(int width, int height);
  bool HasWindow() const { return window_ != nullptr; }
  // Shows the surface scaled to the window; counts every call.
  void Present(Surface* surface);
  // The window's picture as RGB triples (window size), for tests.
  std::vector<uint8_t> ReadWindow(int* width, int* height);
  int presented = 0;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  bool ownsVideo_ = false;
  bool ownsWindow_ = false;
};

}  // namespace dd
