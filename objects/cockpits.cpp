/*
 * Counts the requests to load cockpit models and loads nothing.
 */
#include "objects/cockpits.h"

int32_t CockpitModelLoads = 0;

void LoadCockpitModels() { ++CockpitModelLoads; }
