// What the results fill of the lower rooms at start-up.
#include "missions/campaign/install.h"

#include "flight/weapons/weapon_services.h"
#include "missions/session/results.h"

void InstallCampaignServices() {
  // Every hit test of the player's rounds against an aircraft, and its hits:
  // the kiosk's hit percentage.
  WeaponHooks.countGunnery = [](int hit) {
    ++MissionStatistics.playerHitTests;
    if (hit) ++MissionStatistics.playerHits;
  };
}
