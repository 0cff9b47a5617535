// The cockpit services the application spine calls. Least form until the
// cockpits arrive: loading the cockpit models only counts the calls.
#pragma once

#include <cstdint>

// Loads the player aircraft's cockpit shapes (nothing to load yet).
void LoadCockpitModels();
extern int32_t CockpitModelLoads;
