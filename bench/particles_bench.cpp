// Particle aging and drawing at 1,000 and 10,000 live particles: smoke
// puffs, gun smoke and smoke-trail slots kept at a steady count (released
// particles are respawned each frame), every band drawn through a sprite
// sink that only counts. Prints particles updated and sprites drawn per
// second for each count.
//
//   particles_bench [frames]    (default 600)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/base/random.h"
#include "core/base/timer.h"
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

void Run(int live, int frames) {
  InitParticleEffects();
  DrawParticleSprite = Sink;
  GameTime = 100;
  FrameStep = 1.0f / 30.0f;
  TopUp(live);
  int64_t updated = 0;
  const int64_t drawnBefore = ParticleSpritesDrawn;
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    GameTime += FrameStep;
    updated += LiveParticleCount;
    for (int band = 0; band < ParticleBands; ++band) {
      DrawBandParticles(band);
      DrawBandParticleEffects(band);
    }
    TopUp(live);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%6d live: %12.0f updated/s %12.0f drawn/s (%.2f ms a frame)\n", live, updated / s,
              (ParticleSpritesDrawn - drawnBefore) / s, 1000.0 * s / frames);
  FreeParticleEffects();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  SeedRandom(1);
  Run(1000, frames);
  Run(10000, frames);
  return 0;
}
