// Fire and smoke of damaged objects: a part in its smoking band smokes, a
// burning vehicle burns down, fire eats a flying aircraft's structure; one
// smoke puff of a hit; the frame counter and texture names of a flak burst.
#pragma once

#include <cstdint>

class SimEntity;

// What the fire reaches of the scene until the particle effects land: each
// does nothing (or gives ground level 0) while empty.
struct DamageFireHooksRecord {
  void (*emitBurnSmoke)(SimEntity* entity, int32_t nodePartId, float value);
  void (*spawnSmokePuff)(const float position[3], const float velocity[3], const float angles[3], float size,
                         uint32_t sourceId);
  float (*terrainHeight)(const float position[3], uint32_t id);
};
extern DamageFireHooksRecord DamageFireHooks;

// Source kind of the fire's hits.
constexpr int HitSourceFire = 5;

// One frame of a damaged part: only while low <= value < high and the game
// runs. It smokes; a vehicle burns on; a smoking aircraft part spreads fire
// about once in 14 s.
void UpdateDamageEffects(SimEntity* entity, int32_t nodePartId, float value, float low, float high);
// The fire's hits on each main structure component above 50, when the
// aircraft flies at 5 or faster.
void SpreadFireDamage(SimEntity* aircraft);
// One smoke puff from a hit object: trailing behind a flying aircraft, else
// a rising column.
void EmitDamageSmoke(SimEntity* entity);

// The flak burst's frame counter after this frame: one picture on every
// 1/12-second tick, two with less than 4 MB of texture memory.
int32_t AdvanceFlakFrame(int32_t frame, int tickRaised, int32_t megsOfTextureMemory);
// Whether frame `frame` of a burst with `limit` frames is still shown.
int FlakFrameShown(int32_t frame, int32_t limit);
// The texture of frame `frame`: "flak" and the frame with at least two
// digits, every frame its own name ("flak07", "flak123").
void FlakTextureName(int32_t frame, char* out, int size);
