/*
 * Turns the burn state of damaged objects into smoke, damage and hit events, and does the frame
 * arithmetic of a flak burst. UpdateDamageEffects checks the band and the clock, then adds damage
 * straight to a vehicle, while an aircraft goes through SpreadFireDamage, which posts hits and
 * leaves the components alone. Smoke and terrain are reached through DamageFireHooks, whose
 * entries are tested before each call.
 */
#include "flight/damage/damage_fire.h"

#include <cstdio>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "flight/damage/damage_kinds.h"
#include "flight/model/flight_records.h"

// Damage per second of game time that a burning vehicle takes at this frame
// step: 2 up to 0.05 s, 7 up to 0.1 s, 25 up to 0.16 s, 55 above.
static float VehicleBurnRate(float frameStep);

DamageFireHooksRecord DamageFireHooks = {};

namespace {

constexpr float Pi = 3.14159265f;

}  // namespace

void UpdateDamageEffects(SimEntity* entity, int32_t nodePartId, float value, float low, float high) {
  // The negated comparisons also turn away a NaN value or frame step.
  if (!entity || !(low <= value && value < high) || !(FrameStep > 0)) return;
  if (DamageFireHooks.emitBurnSmoke) DamageFireHooks.emitBurnSmoke(entity, nodePartId, value);
  switch (entity->Category()) {
    case CategoryVehicle:
      // The rate grows with the step as well: 0.04 s adds 2 * 0.04 = 0.08, but 0.2 s adds 55 * 0.2
      // = 11.
      if (auto* v = dynamic_cast<VehicleEntity*>(entity)) v->damage += VehicleBurnRate(FrameStep) * FrameStep;
      break;
    case CategoryAircraft:
      // Comparing with FrameStep makes the chance FrameStep / 14 per frame, independent of the
      // frame rate. Remote aircraft are skipped because PostHit already reaches every peer.
      if (RandomFloat(14.0f) < FrameStep && !(entity->flags & EntityFlagRemote)) SpreadFireDamage(entity);
      break;
    default: break;
  }
}

void SpreadFireDamage(SimEntity* aircraft) {
  auto* a = dynamic_cast<AircraftEntity*>(aircraft);
  if (!a || a->speed < 5) return;
  struct Part {
    int component, zone;
    float bearing;
  } const parts[] = {{DamageLeftWing, 1, Pi / 4},
                     {DamageRightWing, 3, -Pi / 4},
                     {DamageFrontFuselage, 5, -Pi / 4},
                     {DamageAftFuselage, 6, 0}};
  for (const Part& p : parts)
    if (a->componentDamage[p.component] > 50) PostHit(a, p.zone, RandomFloat(5.0f), HitSourceFire, p.bearing);
}

void EmitDamageSmoke(SimEntity* entity) {
  if (!entity) return;
  entity->hitMarker = -1.0f;
  float u[3] = {0.962f * entity->velocity[0], 0.962f * entity->velocity[1] + 0.8f, 0.962f * entity->velocity[2]};
  const float* e = entity->position;
  float p[3] = {e[0], e[1] + 0.7f, e[2]};
  float ground = DamageFireHooks.terrainHeight ? DamageFireHooks.terrainHeight(e, entity->id) : 0.0f;
  auto* a = dynamic_cast<AircraftEntity*>(entity);
  if (e[1] + 0.7f >= ground + 15 && a && a->motionModel) {
    // Trailing behind the flying aircraft, a little slower than it.
    for (float& c : u) c /= 1 + 0.001f * RandomFloat(80.0f);
    for (int i = 0; i < 3; ++i) p[i] -= 0.011f * u[i];
  } else {
    float r = RandomFloat(6.0f);
    u[0] *= 0.3f;
    // The rise replaces the object's own vertical speed and lies between 16 and 22.
    u[1] = r + 16;
    u[2] *= 0.3f;
    p[0] = e[0] - 0.011f * u[0];
    p[1] = e[1] + 1.7f;
    p[2] = e[2] - 0.011f * u[2];
  }
  // Subtracting half the range centres the scatter: 2 either way horizontally, 1.5 vertically.
  p[0] += RandomFloat(4.0f) - 2;
  p[1] += RandomFloat(3.0f) - 1.5f;
  p[2] += RandomFloat(4.0f) - 2;
  const float angles[3] = {entity->yaw, entity->pitch, entity->roll};
  if (DamageFireHooks.spawnSmokePuff) DamageFireHooks.spawnSmokePuff(p, u, angles, 1.6f, entity->id);
}

float VehicleBurnRate(float frameStep) {
  // The rate steps up with the frame step: 2, 7, 25 or 55 a second.
  float rate = 2;
  // The tests add up: 0.12 s passes the first two, so 2 + 5 + 18 = 25.
  if (frameStep > 0.05f) rate += 5;
  if (frameStep > 0.1f) rate += 18;
  if (frameStep > 0.16f) rate += 30;
  return rate;
}

int32_t AdvanceFlakFrame(int32_t frame, int tickRaised, int32_t megsOfTextureMemory) {
  if (!tickRaised) return frame;
  return frame + (megsOfTextureMemory < 4 ? 2 : 1);
}

// The last four frames are not shown: with limit 20, frame 15 is the last one visible.
int FlakFrameShown(int32_t frame, int32_t limit) { return frame + 4 < limit; }

void FlakTextureName(int32_t frame, char* out, int size) {
  if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "flak%02d", frame);
}
