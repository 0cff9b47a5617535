// One frame of the panorama shell at 800 x 600 x 16: the panorama scrolled
// by one step and composed on the work surface (the kept columns moved
// within it, a strip fetched from the panorama, the whole copied to the back
// buffer), the cursor drawn with its save-under, and the flip. Beside it the
// same surfaces through SDL's own blitter: the scrolled panorama copied to
// the back buffer, the save-under taken and the cursor drawn keyed.
// Prints frames per second of each and the ratio shell/SDL per round.
//
//   shell_frame_bench [rounds]    (default 15)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/rounds.h"
#include "gui/shell/shell_display.h"

namespace {

constexpr int kFrames = 400;  // frames per round and side
constexpr int kPanoramaWidth = 3200;

dd::Surface* Make(int w, int h, uint32_t caps) {
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = caps;
  d.width = w;
  d.height = h;
  dd::Surface* s = nullptr;
  FrontEndDisplay.display->CreateSurface(d, &s);
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Back and forth across the panorama, one scroll step per frame.
int16_t Step(int frame) {
  const int span = (kPanoramaWidth - 800) / ShellScrollStep;
  const int k = frame % (2 * span);
  return int16_t(ShellScrollStep * (k < span ? k : 2 * span - k));
}

double ShellFrames() {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    ShellState.scroll = Step(i);
    ShellState.redrawCount = 1;
    ShellState.mouseX = 100 + (i * 7) % 600;
    ShellState.mouseY = 100 + (i * 3) % 400;
    ShellScrollPanorama(kPanoramaWidth);
    ShellDrawCursor();
    ShellFlip();
  }
  return kFrames / Seconds(start);
}

double SdlFrames(dd::Surface* saveUnder) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    const int s = Step(i);
    const dd::Rect view{s, 0, s + 800, 600};
    dd::SdlBlit(FrontEndDisplay.back, 0, 0, ShellSurfaces.currentPanorama, &view, false);
    const int x = 100 + (i * 7) % 600, y = 100 + (i * 3) % 400;
    const dd::Rect under{x, y, x + 17, y + 16};
    dd::SdlBlit(saveUnder, 0, 0, FrontEndDisplay.back, &under, false);
    dd::SdlBlit(FrontEndDisplay.back, x, y, ShellSurfaces.cursor, nullptr, true);
    FrontEndDisplay.primary->Flip(nullptr, dd::FlipWait);
  }
  return kFrames / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  ShellServices.appActive = [] { return 1; };
  ShellInitDirectDraw();
  ShellSurfaces.currentPanorama = Make(kPanoramaWidth, 600, dd::CapsSystemMemory);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < kPanoramaWidth; ++x) dd::WritePixel(ShellSurfaces.currentPanorama, x, y, uint32_t(x * 13 + y));
  ShellSurfaces.work = Make(800, 600, dd::CapsVideoMemory);
  ShellState.useWorkSurface = true;
  ShellState.composedScroll = -1;
  ShellSurfaces.cursor = Make(16, 16, dd::CapsVideoMemory);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dd::WritePixel(ShellSurfaces.cursor, x, y, x <= y ? 0xFFFFu : 0u);
  const dd::ColourKey black{0, 0};
  ShellSurfaces.cursor->SetColourKey(&black);
  for (ShellSaveUnder& u : ShellState.saveUnders) u.surface = Make(17, 16, dd::CapsVideoMemory);
  dd::Surface* sdlSaveUnder = Make(17, 16, dd::CapsVideoMemory);

  bench_rounds::Rounds r;
  r.Run(rounds, ShellFrames, [&] { return SdlFrames(sdlSaveUnder); });
  std::printf("shell frame (compose, cursor, flip) 800x600x16: %.0f frames/s (median of %d rounds; goal >= 1000)\n",
              bench_rounds::Median(r.a), rounds);
  std::printf("SDL blits of the same surfaces:                 %.0f frames/s\n", bench_rounds::Median(r.b));
  r.PrintRatio("shell/SDL frames per second");
  sdlSaveUnder->Release();
  ShellShutdown();
  return 0;
}
