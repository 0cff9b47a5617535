// A screenshot of a program window as the X server holds it: the window's
// pixels read back from the server (XGetImage), as RGB triples, rows
// top-down. Include it after every other header (the X headers define
// short macro names).
#pragma once
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace guitest {

// Empty when the window is not an X window or cannot be read.
inline std::vector<uint8_t> CaptureXWindow(void* sdlWindow, int* width, int* height) {
  std::vector<uint8_t> rgb;
  *width = *height = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  auto* window = static_cast<SDL_Window*>(sdlWindow);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return rgb;
  Display* display = info.info.x11.display;
  XSync(display, False);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, info.info.x11.window, &a) || a.map_state != IsViewable) return rgb;
  // A failed read is an empty result, not the end of the test program.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                            ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image) return rgb;
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
  };
  const int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
  rgb.resize(size_t(a.width) * size_t(a.height) * 3);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      uint8_t* out = &rgb[(size_t(y) * size_t(a.width) + size_t(x)) * 3];
      out[0] = uint8_t((p & image->red_mask) >> rs);
      out[1] = uint8_t((p & image->green_mask) >> gs);
      out[2] = uint8_t((p & image->blue_mask) >> bs);
    }
  XDestroyImage(image);
  *width = a.width;
  *height = a.height;
  return rgb;
}

}  // namespace guitest
