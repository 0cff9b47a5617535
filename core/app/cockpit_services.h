// The cockpit's slots filled by the spine at start-up.
#pragma once

void InstallCockpitServices();
