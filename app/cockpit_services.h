// The cockpit's slots filled by the spine at start-up.
#pragma once

void InstallCockpitServices();
// Loads the player's cockpit and seeds its pop-up instruments: at the
// mission start, a restart and a take-over.
void LoadFlightCockpit();
