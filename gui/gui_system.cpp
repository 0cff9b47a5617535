#include "gui/gui_system.h"

#include <memory>

#include "audio/audio_system.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/input/input_queue.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "gui/rooms/splash.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/gdi/gdi.h"
#include "platform/win/window.h"

GUICallCounts GUICalls = {};
void* SplashWindow = nullptr;
GUIModeSlotsRecord GUIModeSlots;

namespace {

// The splash: its picture (the dialog centred on black, the window's size)
// shown in the program's window until the start-up ends.
struct Splash {
  dd::Display* display = nullptr;
  dd::Surface* picture = nullptr;
  dd::Presenter presenter;
  ~Splash() {
    presenter.Close();
    if (picture) picture->Release();
    if (display) display->Release();
  }
};

}  // namespace

void InstallFrontEndServices() {
  // A screen opened over the running flight has no mode of its own: closing
  // it then pops nothing and does not end the flight.
  GUIDriverServices.topModeIsScreen = [] { return GUIModeSlots.topModeIsScreen ? GUIModeSlots.topModeIsScreen() : 1; };
  GUIDriverServices.popMode = [] {
    if (GUIModeSlots.closeShellUi) GUIModeSlots.closeShellUi();
  };
  GUIDriverServices.pumpMessages = [] { return GUIModeSlots.pumpMessages ? (GUIModeSlots.pumpMessages() ? 0 : 1) : 0; };
  GUIDriverServices.appActive = GUIModeSlots.appActive;
  // A modal box runs its own frames: it reads the devices itself.
  GUIDriverServices.pollInput = [] {
    PollKeyboard();
    PollMouse();
  };
  GUIDriverServices.audioPause = AudioPause;
  GUIDriverServices.audioResume = AudioResume;
  // Closing an in-flight screen resumes the sound unless the flight is paused.
  GUIDriverServices.resumeAudioOnClose = [] { return TimeFactor != 0.0f ? 1 : 0; };
  ShellServices.appActive = GUIModeSlots.appActive;
  ShellServices.pumpMessages = [] {
    if (GUIModeSlots.pumpMessages) GUIModeSlots.pumpMessages();
  };
}

void ShellUiModeHandler(int32_t, int32_t) {
  ++GUICalls.frames;
  GUIFrame();
}

void FrontEndActivated() {
  ++GUICalls.shellRestore;
  ShellRestoreSurfaces();
  ++GUICalls.restoreSurface;
  GUIRestoreSurface();
  if (GUIScreenOpen) GUIInvalidateRect(GUIGetRootWindow(), nullptr);
}

SplashTexts SplashShown = {};

void ShowSplash(void*) {
  if (SplashWindow) return;
  ++GUICalls.splashShown;
  auto splash = std::make_unique<Splash>();
  WinWindow* main = WinMainWindow();
  const int32_t w = main && WinWindowWidth(main) > 0 ? WinWindowWidth(main) : 800;
  const int32_t h = main && WinWindowHeight(main) > 0 ? WinWindowHeight(main) : 600;
  if (dd::Display::Create(nullptr, &splash->display) != dd::ResultOk) return;
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsSystemMemory;
  d.width = w;
  d.height = h;
  if (splash->display->CreateSurface(d, &splash->picture) != dd::ResultOk || !splash->picture) return;
  SplashFormatTexts(&SplashShown);
  if (std::unique_ptr<gdi::DC> dc = gdi::DC::ForSurface(splash->picture)) {
    gdi::FillRect(dc.get(), {0, 0, w, h}, 0);
    const gdi::Size size = SplashSize();
    SplashDraw(dc.get(), (w - size.cx) / 2, (h - size.cy) / 2, SplashShown);
  }
  // Shown at once, so it stands while the long start-up steps run.
  if (main && splash->presenter.Attach(WinNativeWindow(main), w, h)) splash->presenter.Present(splash->picture);
  SplashWindow = splash.release();
}

void DestroySplash() {
  if (!SplashWindow) return;
  ++GUICalls.splashDestroyed;
  delete static_cast<Splash*>(SplashWindow);
  SplashWindow = nullptr;
}

dd::Surface* SplashPicture() { return SplashWindow ? static_cast<Splash*>(SplashWindow)->picture : nullptr; }
int SplashPresented() { return SplashWindow ? static_cast<Splash*>(SplashWindow)->presenter.presented : 0; }

void GUIOpenTestScreen() { GUIOpen(nullptr, 0); }

int GUIShellAvailable() {
  ShellMountResources();
  return ResourceExists("info600.bmp") ? 1 : 0;
}
