// Particle aging and drawing at 1,000 and 10,000 live particles: smoke
// puffs, gun smoke and smoke-trail slots kept at a steady count (released
// particles are respawned each frame), every band drawn once through a
// sprite sink that only counts (the particle code alone) and once through
// GX on the headless device with the band's render states and textures (the
// sprites projected, clipped and handed over). Prints particles updated and
// sprites drawn per second for each count, in interleaved rounds of the two
// ways, and GX's time a frame over the sink's (median of the rounds with the
// lowest and highest beside it), with the machine's load before and after.
//
//   particles_bench [frames [rounds]]    (default 600 frames, 3 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/rounds.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"
#include "scene/effects/particles.h"

namespace {

void Sink(const ParticleSprite&) {}

void TopUp(int target) {
  while (LiveParticleCount < target) {
    const float p[3] = {static_cast<float>(RuntimeRand() % 1000), 500, 0}, v[3] = {10, 20, 0};
    switch (LiveParticleCount % 3) {
      case 0: SpawnSmokeParticle(GameTime, p, v, SmokePuffLists[0], 0xFFFFFFFF, 0); break;
      case 1: SpawnGunSmoke(GameTime, p, v, 0.5f, 4, 2, 0, 0x404040, 0); break;
      default: SpawnParticle(GameTime, p, v, 0, 0.5f, 0.5f, 2, &SmokeTrailTable, 0, LiveParticleCount % 200, 0);
    }
  }
}

void (*const GXSprite)(const ParticleSprite&) = DrawParticleSprite;

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// One run; returns its milliseconds a frame.
double Run(int live, int frames, bool throughGX) {
  InitParticleEffects();
  DrawParticleSprite = throughGX ? GXSprite : Sink;
  GameTime = 100;
  FrameStep = 1.0f / 30.0f;
  TopUp(live);
  int64_t updated = 0, draws = 0;
  const int64_t drawnBefore = ParticleSpritesDrawn;
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    GameTime += FrameStep;
    updated += LiveParticleCount;
    for (int band = 0; band < ParticleBands; ++band) {
      if (throughGX) {
        DrawParticleBand(band);
      } else {
        DrawBandParticles(band);
        DrawBandParticleEffects(band);
      }
    }
    if (throughGX) {
      for (const GXNullCall& call : GXNullState().calls) draws += call.slot == GXNullDrawTriangles;
      GXNullState().calls.clear();  // the device's log would only grow
    }
    TopUp(live);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-5s %6d live: %12.0f updated/s %12.0f drawn/s (%.2f ms a frame", throughGX ? "GX" : "sink", live,
              updated / s, (ParticleSpritesDrawn - drawnBefore) / s, 1000.0 * s / frames);
  if (throughGX) std::printf(", %.0f device draws", double(draws) / frames);
  std::printf(")\n");
  FreeParticleEffects();
  return 1000.0 * s / frames;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::printf("load average before: %s\n", Load().c_str());
  SeedRandom(1);
  // The headless device at 800 x 600, the particles in front of the camera.
  GXC context{};
  GXNullReset();
  GXNullState().caps[capAlphaKey] = GXNullState().caps[capAlphaBlend] = 1;
  // Small textures under every particle texture name, and the system font.
  Settings.EffectDetail = 3;
  ParticleBlendCapable = 1;
  const std::vector<uint8_t> texture = GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0xFFFFFFFF});
  for (int set = SmokeSet; set <= ChipTexture; ++set)
    for (int index = 0; index < 37; ++index) {
      char name[32];
      int format = 0;
      ParticleTextureName(set, index, name, sizeof name, &format);
      GXNullState().files[std::string(name) + ".bmp"] = texture;
    }
  GXNullState().files["k7font.bmp"] = GXNullFontBMP();
  if (!GXNullInitContext(&context)) {
    std::fprintf(stderr, "particles_bench: the headless device did not start\n");
    return 1;
  }
  ParticleBlendCapable = 1;
  GXBeginScene(0, 0, 799, 599);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(0.8f, 4.0f / 3.0f, 2, 15000);
  GXSelectMatrixStack(GXStackView);
  GXSetCamera(500, 500, -1500, 0, 0, 0);
  GXSelectMatrixStack(GXStackModel);
  for (int live : {1000, 10000}) {
    bench_rounds::Rounds r;
    r.Run(rounds, [&] { return Run(live, frames, true); }, [&] { return Run(live, frames, false); });
    char label[48];
    std::snprintf(label, sizeof label, "GX / sink at %d live", live);
    r.PrintRatio(label);
  }
  GXEndScene();
  GXShutdown(&context);
  std::printf("load average after: %s\n", Load().c_str());
  return 0;
}
