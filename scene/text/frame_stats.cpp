/*
 * Keeps a running frame-rate average with its extremes and draws it with the display settings as
 * four lines of text. DrawFrameStatsOverlay drives it once per frame: it updates the shared
 * FrameRateStats record, has FrameStatsLines format the text from that record and the current GX
 * context, then draws it. Frames are counted only while the overlay is shown or the gauge test
 * runs, so the figures cover those periods and not the whole session.
 */
#include "scene/text/frame_stats.h"

#include <cstdio>

#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "gx/GX.h"
#include "scene/text/text_layer.h"

FrameRateStatsRecord FrameRateStats = {};
GXFont* FrameStatsFont = nullptr;

namespace {

constexpr uint32_t kOverlayColour = 0xFF00CC00u;

const char* ApiName(int api) {
  switch (api) {
    case 0: return "D3D";
    case 1: return "Glide";
    case 2: return "OpenGL";
    default: return "UNKNOWN";
  }
}

GXFont* OverlayFont() {
  if (FrameStatsFont) return FrameStatsFont;
  if (GameTextLayer && GameTextLayer->fonts[0]) return GameTextLayer->fonts[0];
  return GXCurrent ? &GXCurrent->systemFont : nullptr;
}

}  // namespace

void ResetFrameStats() {
  const int32_t overlay = FrameRateStats.overlay;
  FrameRateStats = {0, 0.0, 0.0, 0.0, 0.0, overlay};
}

void ToggleFrameStats() { FrameRateStats.overlay = !FrameRateStats.overlay; }

// The test is written as !(dt > 0) so that zero, negative and NaN times all leave the average
// alone and never reach the division. With an average of 60 and a frame of 0.02 s (50 per second),
// the gauge test gives 55 and normal play about 59.7.
double FrameRateAverage(double average, double dt, int gaugeTest) {
  if (!(dt > 0)) return average;
  const double a = gaugeTest ? 1.0 : 30.0;
  return (a * average + 1.0 / dt) / (a + 1.0);
}

// Works without a GX context too: the device then reads UNKNOWN and the resolution is all zeros.
void FrameStatsLines(char lines[4][96], int showFps) {
  if (showFps)
    std::snprintf(lines[0], 96, "FPS: %4.2f", FrameRateStats.averageFps);
  else
    lines[0][0] = 0;
  const GXC* gx = GXCurrent;
  const int api = gx ? gx->api : -1;
  std::snprintf(lines[1], 96, "3D Device: %s %s %s", ApiName(api), gx && gx->secondaryDevice ? "Secondary" : "Primary",
                api == 0 ? "Hardware" : "");
  std::snprintf(lines[2], 96, "Resolution: %dx%dx%d", gx ? gx->screenWidth : 0, gx ? gx->screenHeight : 0,
                gx ? gx->colourDepth : 0);
  std::snprintf(lines[3], 96, "ZBuffer: %s", Settings.ZBufferDepth == 16 ? "speed" : "accuracy");
}

void DrawFrameStatsOverlay(double dt, double gameTime, int gaugeTest) {
  FrameRateStatsRecord& s = FrameRateStats;
  if (!s.overlay && !gaugeTest) return;
  const int counting = gameTime > 1.0;
  if (counting) {
    s.averageFps = FrameRateAverage(s.averageFps, dt, gaugeTest);
    s.frames += 1;
    s.realSeconds += dt;
    // The first counted frame sets both extremes.
    if (s.frames == 1 || s.averageFps < s.lowestFps) s.lowestFps = s.averageFps;
    if (s.frames == 1 || s.averageFps > s.highestFps) s.highestFps = s.averageFps;
  }
  GXC* gx = GXCurrent;
  GXFont* font = OverlayFont();
  // Comes after the counting on purpose: the statistics advance even when there is no context or
  // font to draw with.
  if (!gx || !font) return;
  char lines[4][96];
  FrameStatsLines(lines, counting);
  GXBeginScene(0, 0, gx->screenWidth, gx->screenHeight);
  GXBeginTextEx(font, 2, 1);
  // An empty FPS line is skipped but keeps its row, so the other three stay at 50, 74 and 98 and
  // do not jump when the rate appears.
  for (int k = 0; k < 4; ++k)
    if (lines[k][0]) GXDrawText(kOverlayColour, lines[k], 10, float(26 + 24 * k));
  GXEndText();
  GXEndScene();
}

void HandleFrameStatsKey(int key, int shift, int ctrl, int alt) {
  if (MatchCommandKey(CmdDebugFontTest, key, shift, ctrl, alt)) ToggleFrameStats();
}
