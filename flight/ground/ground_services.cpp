/*
 * Holds the table of ground service slots and the thin wrappers the ground code calls for sound,
 * force feedback, damage and velocity scaling; a sound or damage request whose world event slot is
 * empty is dropped.
 */
#include "flight/ground/ground_services.h"

#include "core/input/force_feedback.h"
#include "core/text/settings.h"
#include "core/world/world_events.h"
#include "flight/ground/collision_tables.h"
#include "flight/model/flight_model.h"

GroundServices GroundHooks = {};

void PlayGroundSound(int effect, SimEntity* entity) {
  if (WorldEventHooks.playEffect) WorldEventHooks.playEffect(effect, entity, 0, 0);
}

void StopGroundSound(int effect, SimEntity* entity) {
  if (WorldEventHooks.stopEffect) WorldEventHooks.stopEffect(effect, entity);
}

void StartGroundBump(SimEntity* aircraft, int32_t setting) {
  if (IsLocalPlayerAircraft(aircraft) && setting && Settings.UseForceFeedback) StartForceSlot(FFSlotXCollision);
}

void DamageAircraft(SimEntity* aircraft, int kind, float amount) {
  if (WorldEventHooks.applyAircraftDamage) WorldEventHooks.applyAircraftDamage(aircraft, kind, amount);
}

void ScaleEntityVelocity(SimEntity* e, float factor) {
  if (!e) return;
  // Speed is stored apart from velocity, so both take the factor to stay consistent.
  for (float& v : e->velocity) v *= factor;
  e->speed *= factor;
}
