// What the results fill of the lower rooms at start-up.
#include "missions/campaign/install.h"

#include "flight/weapons/weapon_services.h"
#include "missions/session/results.h"

void InstallCampaignServices() {
  // Every round the player fired, and those of them that hit an aircraft:
  // the kiosk's hit percentage.
  WeaponHooks.countGunnery = [](int hit) {
    ++MissionStatistics.playerHitTests;
    if (hit) ++MissionStatistics.playerHits;
  };
}
