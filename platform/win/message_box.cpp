#include "platform/win/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool HasValue(const char* s) { return s != nullptr && s[0] != '\0'; }

// A box needs a real display: the headless video drivers have none, and
// without an X11 or Wayland display there is nothing to show it on.
bool DisplayAvailable() {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (HasValue(driver) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return false;
  return HasValue(SDL_getenv("DISPLAY")) || HasValue(SDL_getenv("WAYLAND_DISPLAY"));
}

}  // namespace

int ShowErrorMessageBox(const char* title, const char* text) {
  if (title == nullptr) title = "";
  if (text == nullptr) text = "";
  if (DisplayAvailable() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0)
    return 1;
  std::fprintf(stderr, "%s: %s", title, text);
  size_t len = std::strlen(text);
  if (len == 0 || text[len - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
  return 0;
}
