// Smoke trails from damaged parts, path smoke along a moving object, dense
// puffs from burning parts, and the gun smoke the aircraft code spawns.
#include <cmath>
#include <unordered_map>

#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "gx/GXContext.h"
#include "objects/aircraft/gun_flashes.h"
#include "scene/effects/particles.h"

namespace {

// Holds, by entity id, the ParticleClock value at which an entity began to smoke. EmitSmokeTrail
// and EmitBurnSmoke both go through it, so the two kinds of smoke use up one shared allowance of
// time. An expired entry stays, which keeps the entity from starting again until it is erased.
std::unordered_map<uint32_t, float> SmokeStarts;

// The remainder runs from 0 to 8190 and the factor is 1/8191, so the result starts at 0 and stays
// just below 1.
float RandomUnit() { return (RuntimeRand() % 8191) * 0.00012208521f; }
float RandomAngle() { return (RuntimeRand() % 8191) * 0.043950677f; }
float RandomIn(float a, float b) { return a + RandomUnit() * (b - a); }

// vel turned about y, x and z by random angles within +-limit degrees.
void TurnRandomly(float out[3], const float vel[3], float limit) {
  // Each turn works on the result of the one before, so the order y, x, z matters. Rotations keep
  // the length, so only the direction of the velocity changes, not its speed.
  float v[3] = {vel[0], vel[1], vel[2]};
  const float ay = RandomIn(-limit, limit) * 0.017453292f;
  const float ax = RandomIn(-limit, limit) * 0.017453292f;
  const float az = RandomIn(-limit, limit) * 0.017453292f;
  float t[3] = {v[0] * std::cos(ay) + v[2] * std::sin(ay), v[1], -v[0] * std::sin(ay) + v[2] * std::cos(ay)};
  float u[3] = {t[0], t[1] * std::cos(ax) - t[2] * std::sin(ax), t[1] * std::sin(ax) + t[2] * std::cos(ax)};
  out[0] = u[0] * std::cos(az) - u[1] * std::sin(az);
  out[1] = u[0] * std::sin(az) + u[1] * std::cos(az);
  out[2] = u[2];
}

// The velocity smoke leaves an emitter with and its drag per second: slow
// emitters give rising, spreading smoke, fast ones a thin trail.
float EmissionVelocity(const SimEntity* e, float m, float v[3]) {
  for (int a = 0; a < 3; ++a) v[a] = e->velocity[a] * m;
  // The speed is measured before the upward push is added. A standing emitter counts as speed 4,
  // so k is 0.2, the push is 40 and the drag 5.6 is cut to 0.97. At a scaled speed of 49, k is
  // 0.02, the push is 4 and the drag 0.56.
  float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (s < 5.0f) s = 4.0f;
  const float k = 1.0f / (s + 1.0f);
  v[1] += 200.0f * k;
  return std::fmin(std::fmax(28.0f * k, 0.0f), 0.97f);
}

// The inverse of the height above ground, held at 1 from one unit down, which also avoids dividing
// by zero. At 4 units it is 0.25. Sprite multiplies it by the sprite's size, so smoke near the
// ground is raised as it grows.
float LiftFactor(SimEntity* e) {
  const float h = e->position[1] - e->GroundHeight(nullptr);
  return h > 1.0f ? 1.0f / h : 1.0f;
}

// Ids that differ by a multiple of ParticleSlots land in the same slot, and their particles then
// share one list and one reference point in DrawSlot.
int Slot(const SimEntity* e) { return static_cast<int>((e->id & 0x7fffffffu) % ParticleSlots); }

// Starts the entity's smoking time; 0 once it has smoked its full time.
int StillSmoking(const SimEntity* e) {
  // The first call for an entity records the current time, so asking has a side effect: the
  // smoking time starts to run even if the caller then emits nothing.
  auto it = SmokeStarts.find(e->id);
  if (it == SmokeStarts.end()) it = SmokeStarts.emplace(e->id, ParticleClock).first;
  return ParticleClock - it->second <= ParticleSmokeDuration;
}

// With blending, alpha goes in the top byte and must already be packed to 0..255. Without it the
// sprite is opaque, rgb is ignored and the fade shows as a grey level instead.
uint32_t SmokeColour(uint32_t alpha, uint32_t rgb, float level) {
  if (ParticleBlendCapable) return (alpha << 24) | (rgb & 0xFFFFFF);
  const uint32_t g = PackAlpha(level);
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

void Sprite(const Particle* p, float lift, float size, uint32_t colour, int set, int index) {
  const ParticleSprite s{{p->position[0], p->position[1] + lift * size, p->position[2]}, size, p->spin, colour, set,
                         index};
  DrawParticleSprite(s);
  ++ParticleSpritesDrawn;
}

// Drag is applied before the step, so the position moves with the reduced velocity. Wind is added
// to the position only; it never enters the velocity and so is not worn down by drag.
void Move(Particle* p, int wind) {
  const float k = DragPower(p->drag, ParticleStep);
  for (float& v : p->velocity) v *= k;
  p->position[0] += ParticleStep * (p->velocity[0] + (wind ? Wind[0] : 0.0f));
  p->position[1] += ParticleStep * p->velocity[1];
  p->position[2] += ParticleStep * (p->velocity[2] + (wind ? Wind[2] : 0.0f));
}


// The shared walk of the trail and path slots: the first particle is the
// reference the others are edge-faded against.
void DrawSlot(ParticleSlotTable* table, int band, int slot, const float viewDir[3], int path) {
  ParticleList* list = table->lists[band][slot];
  bool first = true;
  float ref[3] = {0, 0, 0};
  for (Particle* p = list->head; p;) {
    // Read before the particle can be released, because p must not be followed once it has left
    // the list.
    Particle* next = p->next;
    float edge;
    if (first) {
      // The first particle becomes the reference even if it is released below. In a trail its edge
      // of 0 keeps it from being drawn; in a path it gets a faint 0.1.
      for (int a = 0; a < 3; ++a) ref[a] = p->position[a];
      edge = path ? 0.1f : 0.0f;
      first = false;
    } else {
      float d[3] = {ref[0] - p->position[0], ref[1] - p->position[1], ref[2] - p->position[2]};
      const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // With a unit viewDir, c is the cosine between the view and the line to the reference. Seen
      // end-on, c is 1 or -1 and edge drops to the variant alone; seen from the side it is variant
      // + 1. Both powers are even, so the sign does not matter. At c = 0.5 a trail particle gets
      // variant + 0.9375. Coinciding positions count as end-on.
      const float c = n > 0 ? (d[0] * viewDir[0] + d[1] * viewDir[1] + d[2] * viewDir[2]) / n : 1.0f;
      edge = p->variant + 1.0f - std::pow(c, path ? 16.0f : 4.0f);
    }
    const float age = ParticleClock - p->birth;
    const float f = age * p->inverseLife;
    // Trail smoke thickens over its first ten seconds, from 0.25 at birth through 0.55 at age 4 to
    // 1. Path smoke has full strength at once.
    const float ramp = path ? 1.0f : age < 10.0f ? 0.25f + 0.075f * age : 1.0f;
    // The test for f comes first because pow of a negative base with a fractional exponent is not
    // a number.
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, p->fade);
    // The release depends on fade alone, not on edge, since edge changes with the view and a
    // particle hidden now may show again later.
    if (f >= 1.0f || 2.0f * fade <= 0.025f) {
      ReleaseParticle(list, p);
      // Balances the increment made when the particle was spawned into this band.
      --table->bandCount[band];
      p = next;
      continue;
    }
    // Motion and spin advance only in the main pass, so drawing the slot in another pass does not
    // move the smoke a second time.
    if (ParticleMainPass) {
      Move(p, !path);
      p->spin += 80.0f * ParticleStep * fade * fade;
    }
    const float size = path ? 37.0f * std::pow(f, 1.35f) + 2.0f * p->size : 120.0f * std::pow(f, 1.05f) + 2.5f * p->size;
    const float alpha = 2.0f * fade * edge * ramp;
    if (alpha > 0.025f)
      Sprite(p, path ? 0.0f : p->lift, size, SmokeColour(PackAlpha(alpha), p->colour, alpha), SmokeSet,
             NearestInt(p->size * 0.097222224f));
    p = next;
  }
}

}  // namespace

float SmokeStartTime(const SimEntity* e) {
  const auto it = SmokeStarts.find(e->id);
  return it == SmokeStarts.end() ? -1.0f : it->second;
}
// The next StillSmoking call then starts a new, full smoking time.
void ResetSmokeStart(const SimEntity* e) { SmokeStarts.erase(e->id); }
void ClearSmokeStarts() { SmokeStarts.clear(); }

void SpawnParticle(float time, const float pos[3], const float vel[3], float heightFactor, float drag, float u,
                   float fadeExponent, ParticleSlotTable* table, int band, int slot, uint32_t colour) {
  const float e = ParticleClock - time;
  // The longest life given below is just under 16 seconds, so an older particle would be expired
  // already and need not take one from the pool.
  if (e > 16.0f) return;
  Particle* p = TakeParticle();
  if (!p) return;
  float t[3];
  TurnRandomly(t, vel, 2.0f);
  // A particle born between frames is brought up to the present: its velocity is dragged for e
  // seconds, then it is moved by that velocity and the wind.
  const float k = DragPower(drag, e);
  for (int a = 0; a < 3; ++a) {
    p->velocity[a] = t[a] * k;
    p->position[a] = pos[a] + e * (p->velocity[a] + Wind[a]);
  }
  const float r = static_cast<float>(RuntimeRand() % 8191);
  const float w = RandomUnit();
  p->colour = colour;
  // The fourth power reaches 0.6 only when w is about 0.88 or more, so roughly one particle in
  // eight gets variant 1. Those keep an edge of at least 1 in DrawSlot and stay visible when the
  // trail is seen end-on.
  p->variant = w * w * w * w >= 0.6f ? 1.0f : 0.0f;
  p->lift = heightFactor;
  p->inverseLife = 1.0f / (10.0f + 0.0007325113f * r);
  p->drag = drag;
  p->spin = RandomAngle();
  p->fade = fadeExponent;
  p->size = u;
  p->lastUpdate = p->birth = time;
  ++table->bandCount[band];
  ParticleListAdd(table->lists[band][slot], p);
}

void SpawnPathSmokeParticle(float time, const float pos[3], const float vel[3], float drag, float u,
                            float fadeExponent, ParticleSlotTable* table, int band, int slot, uint32_t colour) {
  const float e = ParticleClock - time;
  Particle* p = TakeParticle();
  if (!p) return;
  float t[3];
  TurnRandomly(t, vel, 0.5f);
  const float k = DragPower(drag, e);
  for (int a = 0; a < 3; ++a) {
    // Steps back along the velocity by the particle's age, so older ones lie further behind the
    // point. It uses the undragged velocity and no wind, unlike SpawnParticle.
    p->position[a] = pos[a] - e * t[a];
    p->velocity[a] = t[a] * k;
  }
  p->colour = colour;
  p->variant = RandomUnit();
  // A fixed life of four seconds. The lift is not set here because DrawSlot passes 0 for path
  // smoke.
  p->inverseLife = 0.25f;
  p->drag = drag;
  p->spin = RandomAngle();
  p->fade = fadeExponent;
  p->size = u;
  p->lastUpdate = p->birth = time;
  ++table->bandCount[band];
  ParticleListAdd(table->lists[band][slot], p);
}

void SpawnSmokeParticle(float time, const float pos[3], const float vel[3], ParticleList* list, uint32_t colour,
                        float heightFactor) {
  // Outside a flight (a network event before the session's lists exist)
  // there is nowhere to put the puff.
  if (!list) return;
  const float e = ParticleClock - time;
  Particle* p = TakeParticle();
  if (!p) return;
  float t[3];
  TurnRandomly(t, vel, 1.0f);
  const float k = DragPower(0.88f, e);
  for (int a = 0; a < 3; ++a) {
    p->velocity[a] = t[a] * k;
    p->position[a] = pos[a] + e * (p->velocity[a] + Wind[a]);
  }
  // One draw sets both size and life, so larger puffs last longer: from 0.75 seconds up to just
  // under 2.25.
  const float u = RandomUnit();
  p->colour = colour;
  p->variant = u >= 0.6f ? 1.0f : 0.0f;
  p->lift = heightFactor;
  p->inverseLife = 1.0f / (0.75f + 1.5f * u);
  p->drag = 0.88f;
  p->spin = RandomAngle();
  p->fade = 1.0f;
  p->size = u;
  p->lastUpdate = p->birth = time;
  ParticleListAdd(list, p);
}

void SpawnSmokePuff(const float pos[3], const float vel[3]) {
  SpawnSmokeParticle(ParticleClock, pos, vel, SmokePuffLists[ParticleBandAt(pos[1])], 0x01010101u, 0.0f);
}

void EmitSmokeTrail(SimEntity* e, const float point[3], float value, uint32_t colour, float low, float high) {
  // Aircraft begin to smoke at half the lower limit: a low of 20 becomes 10.
  if (e->Category() == CategoryAircraft) low *= 0.5f;
  if (!StillSmoking(e)) return;
  if (!(low < value && value < high) || ParticleStep <= 0) return;
  const int band = ParticleBandAt(point[1]);
  float v[3];
  const float drag = EmissionVelocity(e, -0.1f, v);
  // Colour 0 asks for a nearly black tint with green and blue of 0 to 8. It is drawn once, so the
  // particles of one call share it.
  if (colour == 0) {
    const uint32_t g = static_cast<uint32_t>(NearestInt(RandomUnit() * 0.03f * 255.0f));
    const uint32_t b = static_cast<uint32_t>(NearestInt(RandomUnit() * 0.03f * 255.0f));
    colour = (g << 8) | b;
  }
  const float lift = LiftFactor(e);
  // One particle for each interval since effectsClock, each with its own birth time, keeps the
  // spacing even across long frames. The clock is not advanced here, so a second call with the
  // same clock emits the span again. SmokeEmitInterval must be above 0 or the loop would not end.
  for (float t = e->effectsClock; t <= ParticleClock; t += SmokeEmitInterval) {
    // A higher value gives a lower exponent and so longer-lasting smoke. With value 50 and draws
    // adding up to 1.5, g is 43. At g = 100 a particle falls below DrawSlot's limit after about 4
    // percent of its life.
    const float g = 100.0f - std::fmin(100.0f, 0.76f * value * (RandomUnit() + RandomUnit() + RandomUnit()));
    const float fadeExponent = g + 20.0f * RandomUnit() + 0.25f;
    SpawnParticle(t, point, v, lift, drag, RandomUnit(), fadeExponent, &SmokeTrailTable, band, Slot(e), colour);
  }
}

void EmitSmokeAlongPath(SimEntity* e, const float point[3], float intensity) {
  if (ParticleStep <= 0 || intensity <= 10.0f) return;
  const int band = ParticleBandAt(point[1]);
  float v[3];
  const float drag = EmissionVelocity(e, 0.1f, v);
  for (float t = e->effectsClock; t <= ParticleClock; t += SmokeEmitInterval) {
    const float g = 100.0f - std::fmin(100.0f, 0.33f * intensity * (RandomUnit() + RandomUnit() + RandomUnit()));
    const float fadeExponent = g + 20.0f * RandomUnit() + 0.25f;
    SpawnPathSmokeParticle(t, point, v, drag, RandomUnit(), fadeExponent, &PathSmokeTable, band, Slot(e),
                           GroundLightColour);
  }
}

void EmitBurnSmoke(SimEntity* e, const float point[3], float fireValue) {
  // Burning smoke needs a fireValue of at least 40.
  if (!StillSmoking(e) || 0.25f * fireValue < 10.0f) return;
  // Set before the step test, so a frame in which no time passes still marks the entity.
  e->stateWord = 1;
  if (ParticleStep <= 0) return;
  float v[3];
  // Only the velocity is wanted; the returned drag is dropped because the puffs use a fixed 0.88.
  EmissionVelocity(e, -0.1f, v);
  const float lift = LiftFactor(e);
  ParticleList* list = SmokePuffLists[ParticleBandAt(point[1])];
  for (float t = e->effectsClock; t <= ParticleClock; t += SmokeEmitInterval)
    SpawnSmokeParticle(t, point, v, list, 0xFFFFFFFFu, lift);
}

void DrawSmokeTrailSlot(ParticleSlotTable* table, int band, int slot, const float viewDir[3]) {
  DrawSlot(table, band, slot, viewDir, 0);
}
void DrawPathSmokeSlot(ParticleSlotTable* table, int band, int slot, const float viewDir[3]) {
  DrawSlot(table, band, slot, viewDir, 1);
}

void DrawSmokePuffList(ParticleList* list) {
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    // Puffs fade linearly and ignore the stored exponent and colour: the sprite below is white.
    const float fade = 1.0f - f;
    if (f >= 1.0f || 2.0f * fade <= 0.025f) {
      ReleaseParticle(list, p);
      p = next;
      continue;
    }
    if (ParticleMainPass) {
      Move(p, 1);
      p->spin += 80.0f * ParticleStep * fade * fade;
    }
    const float size = 0.85f + p->size + 14.0f * std::pow(f, 1.35f);
    const float alpha = 2.0f * fade;
    if (alpha > 0.025f)
      Sprite(p, p->lift, size, SmokeColour(PackAlpha(alpha), 0xFFFFFF, alpha), FireSet, NearestInt(p->size * 8.0f));
    p = next;
  }
}

void SpawnGunSmoke(float time, const float position[3], const float velocity[3], float drag, float size,
                   float fadeExponent, int band, uint32_t colour, int ownerFlag) {
  Particle* p = TakeParticle();
  if (!p) return;
  // The age is not made up for here: the smoke starts exactly at the given position, whatever time
  // says.
  TurnRandomly(p->velocity, velocity, 2.0f);
  for (int a = 0; a < 3; ++a) p->position[a] = position[a];
  p->colour = colour;
  // Two fields have another use in gun smoke: variant holds the starting size and lift the owner
  // flag. DrawGunSmokeList reads them that way, so these lists must not go through the other
  // drawing functions.
  p->variant = size;
  p->lift = static_cast<float>(ownerFlag);
  p->inverseLife = 1.0f / (10.0f + 6.0f * RandomUnit());
  p->drag = drag;
  p->spin = RandomAngle();
  p->fade = fadeExponent;
  p->size = RandomUnit();
  p->lastUpdate = p->birth = time;
  ParticleListAdd(GunSmokeLists[ClampInt(band, 0, ParticleBands - 1)], p);
}

namespace {

// Gun smoke is grey in the scene's light: one vertex facing the light
// under a pale, unlit-diffuse material, lit once per list.
uint32_t GunSmokeLitColour() {
  static const GXMaterial smoke = {{0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  // Without a context nothing can be lit; 0xCC is 204, the material's 0.8 of 255.
  if (!GXCurrent) return 0xCCCCCC;
  static const K7DVertex vertex = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  static const int16_t index[3] = {0, 0, 0};
  GXVertex lit{};
  GXPushMaterial(&smoke);
  GXLightMesh(&lit, &vertex, 1, index, 3);
  GXPopMaterial();
  return lit.colour & 0xFFFFFF;
}

}  // namespace

// Without blended sprites gun smoke is not drawn; it still ages and goes,
// so a device without them does not fill the pool with it.
void DrawGunSmokeList(ParticleList* list) {
  // An empty list returns before the lighting work is done.
  if (!list->head) return;
  const uint32_t colour = ParticleBlendCapable ? GunSmokeLitColour() : 0;
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, p->fade);
    if (f >= 1.0f || 2.0f * fade <= 0.025f) {
      ReleaseParticle(list, p);
      p = next;
      continue;
    }
    // Gun smoke hangs where it was fired: no wind, only its own drift.
    if (ParticleMainPass) {
      Move(p, 0);
      p->spin += 80.0f * ParticleStep * fade * fade;
    }
    const float size = p->variant + 80.0f * std::pow(f, 1.05f);
    // Hidden smoke has already been moved and aged above, so it appears in the right place if
    // HideOwnGunSmoke is switched off.
    if (ParticleBlendCapable && !(HideOwnGunSmoke && p->lift != 0.0f))
      Sprite(p, 0.0f, size, (PackAlpha(2.0f * fade) << 24) | colour, SmokeSet, NearestInt(p->variant * 0.097222224f));
    p = next;
  }
}
