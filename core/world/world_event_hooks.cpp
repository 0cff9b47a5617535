/*
 * Defines the shared hook table with every slot empty at start.
 */
#include "core/world/world_event_hooks.h"

WorldEventServices WorldEventHooks = {};
