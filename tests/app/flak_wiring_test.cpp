// A flak burst through the program's own wiring: the flight's services as
// the spine installs them turn a burst of the flak code into its sound, its
// smoke puffs and its flash object.
#include <gtest/gtest.h>

#include <vector>

#include "app/application_flight_modes.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "flight/damage/flak.h"
#include "scene/effects/particles.h"
#include "scene/world/clouds.h"

namespace {

std::vector<int> Played;

TEST(FlakWiring, ABurstSoundsAndSmokesThroughTheInstalledServices) {
  FlakHooks = {};
  InstallFlightSessionServices();
  ASSERT_NE(FlakHooks.burstParticles, nullptr);
  ResetCloudLayers(0, 0, 0);
  InitParticleEffects();
  ParticleBlendCapable = 1;
  Played.clear();
  WorldEventHooks.playEffectAt = [](int effect, const float*, int, int) { Played.push_back(effect); };
  FlakHooks.burstParticles(100, 1200, -300);
  WorldEventHooks.playEffectAt = nullptr;
  EXPECT_EQ(Played, std::vector<int>{127});  // EXPLOSION_FLAK, once
  int puffs = 0;
  for (ParticleList* list : FlakSmokeLists) puffs += list->count;
  EXPECT_GE(puffs, 1);
  EXPECT_LE(puffs, 5);
  FreeParticleEffects();
  FlakHooks = {};
}

}  // namespace
