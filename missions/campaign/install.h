// The start-up wiring of the results into the lower rooms (the spine calls
// it once): the weapons' gunnery count.
#pragma once

void InstallCampaignServices();
