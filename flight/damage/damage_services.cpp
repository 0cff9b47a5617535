/*
 * Forwards damage sounds and log lines to the damage services when their slot is filled, otherwise
 * to the world events' slot, and drops them when both are empty.
 */
#include "flight/damage/damage_services.h"

#include "core/world/world_events.h"

DamageServices DamageHooks = {};

void PlayDamageEffect(int effect, SimEntity* entity, float argument) {
  if (DamageHooks.playEffect) DamageHooks.playEffect(effect, entity, argument);
  else if (WorldEventHooks.playEffect) WorldEventHooks.playEffect(effect, entity, 0, 0);
}

void AddDamageMessage(const char* text, uint32_t colour) {
  if (DamageHooks.addMessage) DamageHooks.addMessage(text, colour);
  else if (WorldEventHooks.addMessage) WorldEventHooks.addMessage(text, colour);
}
