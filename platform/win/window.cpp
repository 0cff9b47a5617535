#include "platform/win/window.h"

#include "platform/opengl/gl_layer.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct WinWindow {
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  int width = 0, height = 0;
  bool destroyed = false;
};

namespace {

std::string gClassName;
WinProc gProcedure = nullptr;
WinWindow* gWindow = nullptr;
std::deque<WinMessage> gQueue;
uint32_t gUserEvent = 0;
bool gVideoStarted = false;

struct Timer {
  WinWindow* window;
  uintptr_t id;
  uint32_t period;
  uint32_t due;
};
std::vector<Timer> gTimers;

// Termination signals caught and whether the close request went out.
std::atomic<int> gTerminationSignals{0};
bool gTerminationDelivered = false;

extern "C" void OnTerminationSignal(int signal) {
  // Only async-signal-safe work here: count, and end at once on the second.
  if (gTerminationSignals.fetch_add(1) > 0) _exit(128 + signal);
}

bool StartVideo() {
  if (gVideoStarted) return true;
  // Leave the screen saver as the system has it: the game switches it off
  // and on itself.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  gVideoStarted = true;
  return true;
}

bool EventsStarted() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

uint32_t UserEventType() {
  if (gUserEvent == 0 && EventsStarted()) {
    uint32_t type = SDL_RegisterEvents(1);
    if (type != static_cast<uint32_t>(-1)) gUserEvent = type;
  }
  return gUserEvent;
}

// Turns one SDL event into a window message; false when it has none.
bool Translate(const SDL_Event& e, WinMessage* out) {
  WinWindow* w = gWindow;
  if (e.type == SDL_QUIT) {
    if (w) *out = {w, WinMsgClose, 0, 0};
    else *out = {nullptr, WinMsgQuit, 0, 0};
    return true;
  }
  if (e.type == SDL_WINDOWEVENT) {
    if (!w) return false;
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE: *out = {w, WinMsgClose, 0, 0}; return true;
      case SDL_WINDOWEVENT_FOCUS_GAINED: *out = {w, WinMsgActivateApp, 1, 0}; return true;
      case SDL_WINDOWEVENT_FOCUS_LOST: *out = {w, WinMsgActivateApp, 0, 0}; return true;
      case SDL_WINDOWEVENT_ENTER: *out = {w, WinMsgSetCursor, 0, 0}; return true;
      default: return false;
    }
  }
  if (gUserEvent != 0 && e.type == gUserEvent) {
    uint32_t message = static_cast<uint32_t>(e.user.code);
    *out = {message == WinMsgQuit ? nullptr : w, message, reinterpret_cast<uintptr_t>(e.user.data1),
            reinterpret_cast<intptr_t>(e.user.data2)};
    return true;
  }
  return false;
}

// Moves the SDL events, a caught termination signal and the due timers into
// the queue.
void Gather() {
  if (!gTerminationDelivered && gTerminationSignals.load() > 0) {
    gTerminationDelivered = true;
    if (gWindow) gQueue.push_back({gWindow, WinMsgClose, 0, 0});
    else gQueue.push_back({nullptr, WinMsgQuit, 0, 0});
  }
  if (EventsStarted()) {
    UserEventType();
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      WinMessage m;
      if (Translate(e, &m)) gQueue.push_back(m);
    }
  }
  if (!gTimers.empty()) {
    uint32_t now = SDL_GetTicks();
    for (Timer& t : gTimers) {
      if (static_cast<int32_t>(now - t.due) < 0) continue;
      t.due = now + t.period;
      // One timer message waits at a time, as a system timer does.
      bool waiting = false;
      for (const WinMessage& m : gQueue)
        waiting = waiting || (m.message == WinMsgTimer && m.window == t.window && m.wParam == t.id);
      if (!waiting) gQueue.push_back({t.window, WinMsgTimer, t.id, 0});
    }
  }
}

}  // namespace

int WinRegisterClass(const char* className, WinProc procedure) {
  if (!className || !className[0] || !procedure) return 0;
  gClassName = className;
  gProcedure = procedure;
  return 1;
}

WinWindow* WinCreateWindow(const char* className, const char* title) {
  if (!className || gClassName != className || gWindow) return nullptr;
  if (!StartVideo()) return nullptr;
  SDL_DisplayMode mode{};
  int width = 640, height = 480;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    width = mode.w;
    height = mode.h;
  }
  // The window can carry an OpenGL context where the system has OpenGL, so
  // the 3D display draws into it; without OpenGL it is a plain window.
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
  auto* sdl = static_cast<SDL_Window*>(GLCreateWindowWithFlags(title, 0, 0, width, height, flags));
  if (!sdl) sdl = SDL_CreateWindow(title ? title : "", 0, 0, width, height, flags);
  if (!sdl) return nullptr;
  auto* w = new WinWindow;
  w->sdl = sdl;
  w->sdlId = SDL_GetWindowID(sdl);
  w->width = width;
  w->height = height;
  gWindow = w;
  UserEventType();
  return w;
}

void WinDestroyWindow(WinWindow* window) {
  if (!window || window != gWindow || window->destroyed) return;
  window->destroyed = true;
  if (gProcedure) gProcedure(window, WinMsgDestroy, 0, 0);
  std::erase_if(gTimers, [window](const Timer& t) { return t.window == window; });
  GLDestroyWindow(window->sdl);
  window->sdl = nullptr;
  gWindow = nullptr;
  // Messages still queued for it go to nobody.
  for (WinMessage& m : gQueue)
    if (m.window == window) m.message = WinMsgNull, m.window = nullptr;
  delete window;
}

void WinShowWindow(WinWindow* window, int show) {
  if (!window || !window->sdl) return;
  if (show) SDL_ShowWindow(window->sdl);
  else SDL_HideWindow(window->sdl);
}

int WinFitHeadlessWindow(WinWindow* window, int width, int height) {
  if (!window || window != gWindow || !window->sdl || width <= 0 || height <= 0) return 0;
  // A real window system resizes a window's buffers with it, and a window
  // without OpenGL draws through a software surface that follows its size.
  // The offscreen driver keeps an OpenGL window's buffer at the size it was
  // made, so only a new window is drawn at another size.
  const Uint32 flags = SDL_GetWindowFlags(window->sdl);
  if (!WinVideoHeadless() || !(flags & SDL_WINDOW_OPENGL)) return 1;
  if (window->width == width && window->height == height) return 1;
  const std::string title = SDL_GetWindowTitle(window->sdl);
  // Not full screen: a full-screen window is made at the desktop's size.
  const Uint32 shown = (flags & SDL_WINDOW_SHOWN) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  auto* sdl = static_cast<SDL_Window*>(
      GLCreateWindowWithFlags(title.c_str(), 0, 0, width, height, SDL_WINDOW_BORDERLESS | shown));
  if (!sdl) return 0;
  GLDestroyWindow(window->sdl);
  window->sdl = sdl;
  window->sdlId = SDL_GetWindowID(sdl);
  window->width = width;
  window->height = height;
  return 1;
}

WinWindow* WinMainWindow() { return gWindow; }
int WinWindowWidth(WinWindow* window) { return window ? window->width : 0; }
int WinWindowHeight(WinWindow* window) { return window ? window->height : 0; }
void* WinNativeWindow(WinWindow* window) { return window ? window->sdl : nullptr; }

intptr_t WinDefWindowProc(WinWindow* window, uint32_t message, uintptr_t, intptr_t) {
  if (message == WinMsgClose) WinDestroyWindow(window);
  return 0;
}

intptr_t WinSendMessage(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!window || window != gWindow || !gProcedure) return 0;
  return gProcedure(window, message, wParam, lParam);
}

intptr_t WinDispatchMessage(const WinMessage* message) {
  if (!message || !message->window) return 0;
  return WinSendMessage(message->window, message->message, message->wParam, message->lParam);
}

int WinPeekMessage(WinMessage* out, int remove) {
  Gather();
  while (!gQueue.empty() && gQueue.front().message == WinMsgNull && gQueue.front().window == nullptr)
    gQueue.pop_front();
  if (gQueue.empty()) return 0;
  if (out) *out = gQueue.front();
  if (remove) gQueue.pop_front();
  return 1;
}

void WinPostMessage(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  gQueue.push_back({window, message, wParam, lParam});
}

void WinPostQuitMessage(int code) {
  gQueue.push_back({nullptr, WinMsgQuit, static_cast<uintptr_t>(static_cast<intptr_t>(code)), 0});
}

void WinFlushMessages() {
  gQueue.clear();
  gTimers.clear();
  if (EventsStarted()) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

uint32_t WinUserEventType() { return UserEventType(); }

int WinSetTimer(WinWindow* window, uintptr_t id, uint32_t milliseconds) {
  if (!window || window != gWindow) return 0;
  if (!SDL_WasInit(SDL_INIT_TIMER)) SDL_InitSubSystem(SDL_INIT_TIMER);
  uint32_t period = milliseconds ? milliseconds : 1;
  WinKillTimer(window, id);
  gTimers.push_back({window, id, period, SDL_GetTicks() + period});
  return 1;
}

int WinKillTimer(WinWindow* window, uintptr_t id) {
  size_t before = gTimers.size();
  std::erase_if(gTimers, [&](const Timer& t) { return t.window == window && t.id == id; });
  std::erase_if(gQueue, [&](const WinMessage& m) {
    return m.message == WinMsgTimer && m.window == window && m.wParam == id;
  });
  return gTimers.size() != before ? 1 : 0;
}

void WinShowCursor(int show) {
  if (gVideoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void WinSetForegroundWindow(WinWindow* window) {
  if (window && window->sdl) SDL_RaiseWindow(window->sdl);
}

int WinScreenSaverActive() { return gVideoStarted && SDL_IsScreenSaverEnabled() ? 1 : 0; }

void WinSetScreenSaverActive(int active) {
  if (!gVideoStarted) return;
  if (active) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

void WinShutdownVideo() {
  if (gWindow) WinDestroyWindow(gWindow);
  gQueue.clear();
  gTimers.clear();
  if (gVideoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gVideoStarted = false;
  }
}

int WinCatchTerminationSignals() {
  // SDL would otherwise turn SIGINT and SIGTERM into quit events of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Once per process: a signal caught before a second call is not forgotten.
  static bool installed = false;
  if (installed) return 1;
  installed = true;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  int ok = 1;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    if (sigaction(signal, &action, nullptr) != 0) ok = 0;
  return ok;
}

int WinVideoHeadless() {
  if (!gVideoStarted) return 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) ? 1 : 0;
}

int WinVideoFellBack() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return WinVideoHeadless() && !(asked && asked[0]) ? 1 : 0;
}

int WinDisplayRefreshRate() {
  if (!gVideoStarted) return 0;
  SDL_DisplayMode mode{};
  int display = gWindow && gWindow->sdl ? SDL_GetWindowDisplayIndex(gWindow->sdl) : 0;
  if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void WinSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void WinExitProcess(int code) { std::exit(code); }
