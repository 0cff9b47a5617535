// Sound slots of the model code.
#include "objects/render/object_sounds.h"

#include "core/world/entity_services.h"
#include "core/world/world_events.h"

// Forwards each request to the core slot that handles it; an empty slot turns the call into
// nothing, so callers need no check of their own.
void PlayObjectSound(int effect, SimEntity* entity, int loop) {
  if (WorldEventHooks.playEffect) WorldEventHooks.playEffect(effect, entity, loop, 0);
}

void StopObjectSound(int effect, SimEntity* entity) {
  if (WorldEventHooks.stopEffect) WorldEventHooks.stopEffect(effect, entity);
}

void StopObjectSounds(SimEntity* entity) {
  if (EntityHooks.stopEntitySounds) EntityHooks.stopEntitySounds(entity);
}
