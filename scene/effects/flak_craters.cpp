// Flak-burst smoke and bomb craters.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/random.h"
#include "core/world/world_events.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/clouds.h"

int32_t FlakInCloudPass = 0;
Crater Craters[CraterCapacity];
int32_t CraterPoolSize = 100;
int32_t LiveCraters = 0;
int32_t CratersInitialised = 0;
// The three hooks may stay null: the crater then takes the height of the given point, counts as in
// view, and is not drawn.
float (*CraterGroundHeight)(float x, float z, float normal[3]) = nullptr;
int (*CraterInView)(const Crater& crater) = nullptr;
void (*DrawCraterDecal)(const Crater& crater) = nullptr;

namespace {

// Whole numbers from 0 to 8190. The odd factors below divide by 8191 and scale in one step:
// 0.00012208521 gives 0 to 1, 0.012208521 gives 0 to 100.
float R() { return static_cast<float>(RuntimeRand() % 8191); }

// Casts a ray from pos along dir and asks for the surface class of what it meets. Without a ray
// hook, or with no hit, the answer is no.
int IsWater(const float pos[3], const float dir[3]) {
  GXVec4 hit{};
  uint32_t colour = 0;
  return ImpactRayHit && ImpactRayHit(&hit, &colour, pos, dir, 0) && SurfaceClass(colour) == 2;
}

// Clears every record and not just the pool's, so a pool enlarged later finds no stale craters.
void ResetCraters(int size) {
  CraterPoolSize = size;
  for (Crater& c : Craters) c.fade = 0;
  LiveCraters = 0;
  CratersInitialised = 1;
}

}  // namespace

void SpawnFlakSmokeParticle(float time, const float pos[3], ParticleList* list) {
  Particle* p = TakeParticle();
  // With no free particle the puff is dropped without notice.
  if (!p) return;
  // The sideways part is at most 0.35 of the upward part, and dividing by n makes the direction a
  // unit vector. Puffs therefore rise in a narrow cone at 0 to 25 units a second.
  const float x = R() * 0.000042729826f, n = std::sqrt(x * x + 1.0f);
  const float yaw = R() * 0.043950677f * 0.017453292f, speed = R() * 0.0030521303f;
  p->velocity[0] = speed * std::cos(yaw) * x / n;
  p->velocity[1] = speed / n;
  p->velocity[2] = -speed * std::sin(yaw) * x / n;
  for (int a = 0; a < 3; ++a) p->position[a] = pos[a];
  // A life of 20 s with blending and 5 s without.
  p->inverseLife = ParticleBlendCapable ? 0.05f : 0.2f;
  p->spin = 0.45f;
  p->fade = 4.0f + R() * 0.00024417043f;
  p->size = R() * 0.043950677f;
  p->birth = p->lastUpdate = time;
  ParticleListAdd(list, p);
}

// Makes one puff for certain and up to four more by chance, and returns how many were tried. All
// go into the list of the burst's own height band, even when the offsets carry them out of it.
int FlakBurstParticles(float x, float y, float z) {
  float at[3] = {x, y, z};
  if (WorldEventHooks.playEffectAt) WorldEventHooks.playEffectAt(SoundExplosionFlak, at, 0, 0);
  ParticleList* list = FlakSmokeLists[ParticleBandAt(y)];
  SpawnFlakSmokeParticle(ParticleClock, at, list);
  int puffs = 1;
  static const float chances[4] = {0.5f, 0.4f, 0.5f, 0.4f};
  for (float c : chances) {
    if (R() * 0.00012208521f >= c) continue;
    // The offset of up to 50 units each way is added to the last position, not to the burst's
    // centre, so the puffs form a wandering chain.
    for (float& a : at) a += R() * 0.012208521f - 50.0f;
    SpawnFlakSmokeParticle(ParticleClock, at, list);
    ++puffs;
  }
  return puffs;
}

namespace {

// Ages and moves one flak puff and gives its sprite; 0 when it is released.
int StepFlakPuff(ParticleList* list, Particle* p, float accelY, float windX, float windY, float windZ,
                 ParticleSprite* sprite, uint32_t* level) {
  const float f = (ParticleClock - p->birth) * p->inverseLife;
  // A smooth step that is complete after 1/160 of the life, about 0.13 s of 20; it makes the puff
  // burst open before the slow growth takes over.
  const float g = std::fmin(160.0f * f, 1.0f), growth = g * g * (3.0f - 2.0f * g);
  // The root makes the puff thin quickly at first: a fade of 4 starts at 3 and is down to 1.5
  // after a quarter of the life.
  const float fade = (1.0f - std::sqrt(std::fmax(f, 0.0f))) * p->fade * 0.75f;
  if (fade <= 0.0099f || f > 1.0f) {
    ReleaseParticle(list, p);
    return 0;
  }
  // Only the main pass moves a puff, so drawing the scene a second time in the same frame does not
  // advance it twice.
  if (ParticleMainPass) {
    p->velocity[1] += ParticleStep * accelY;
    p->position[0] += ParticleStep * (p->velocity[0] + windX);
    p->position[1] += ParticleStep * (p->velocity[1] + windY);
    p->position[2] += ParticleStep * (p->velocity[2] + windZ);
  }
  *level = PackAlpha(fade);
  *sprite = ParticleSprite{{p->position[0], p->position[1], p->position[2]},
                           (growth + 2.0f * f) * (4.0f + p->size / 4.0f) + 5.0f,
                           p->size,
                           0,
                           SmokeSet,
                           NearestInt(p->size * 0.097222224f)};
  return 1;
}

}  // namespace

void DrawFlakSmokeList(ParticleList* list, float accelY, float windX, float windY, float windZ) {
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    ParticleSprite s{};
    uint32_t level = 0;
    if (StepFlakPuff(list, p, accelY, windX, windY, windZ, &s, &level)) {
      // With blending the fade is the alpha of a black sprite. Without it the fade becomes a grey
      // level in all three colour bytes.
      s.colour = ParticleBlendCapable ? level << 24 : (level << 16) | (level << 8) | level;
      DrawParticleSprite(s);
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
}

SmokeSprite SmokeSprites[MaxSmokeSprites];
int32_t SmokeSpriteCount = 0;

// Ages the puffs like DrawFlakSmokeList but enters them in the depth-sorted draw list. Once the
// sprite array is full the loop ends, and the remaining puffs are neither moved nor released in
// this pass.
int QueueFlakSmokeList(ParticleList* list, float accelY, float windX, float windY, float windZ) {
  int queued = 0;
  for (Particle* p = list->head; p && SmokeSpriteCount < MaxSmokeSprites;) {
    Particle* next = p->next;
    ParticleSprite s{};
    uint32_t level = 0;
    if (StepFlakPuff(list, p, accelY, windX, windY, windZ, &s, &level)) {
      s.colour = level << 24;
      // The record is claimed only by the increment below, so a puff that fails to project leaves
      // it free for the next one.
      SmokeSprite& r = SmokeSprites[SmokeSpriteCount];
      // Without the far-plane test: a puff beyond it but ahead is still drawn.
      if (ProjectParticleSprite(s, r.vertices, 0) && DrawList.count < DrawListCapacity - 1) {
        r.textureSet = s.textureSet;
        r.textureIndex = s.textureIndex;
        const float dx = p->position[0] - ParticleEye[0], dy = p->position[1] - ParticleEye[1],
                    dz = p->position[2] - ParticleEye[2];
        const int band = ParticleBandAt(p->position[1]);
        // The entry keeps a pointer into the static array, so the record must stay untouched until
        // the draw list has been drawn. The third argument is the distance in cloud bands from the
        // camera, always positive or 0.
        AddDrawListEntry(DrawFlakSmoke, EstimateDistance(dx * dx + dy * dy + dz * dz),
                         band > CameraCloudBand ? band - CameraCloudBand : CameraCloudBand - band, &r);
        ++SmokeSpriteCount;
        ++queued;
      }
    }
    p = next;
  }
  return queued;
}

void QueueFlakSmoke() {
  for (ParticleList* list : FlakSmokeLists) QueueFlakSmokeList(list, 0, Wind[0], Wind[1], Wind[2]);
}

void DrawSmokeSprite(const SmokeSprite* sprite) {
  static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
  // Room for the vertices the clipper appends.
  GXVertex v[16];
  for (int i = 0; i < 4; ++i) v[i] = sprite->vertices[i];
  GXPushState();
  PushParticleTexture(sprite->textureSet, sprite->textureIndex);
  GXSetState(6, ParticleBlendCapable ? 2 : 1);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(4, 0);
  GXDrawVertexBuffer(0x1000, v, 4, indices, 6, 1);
  GXPopState();
  GXPopTexture();
}

// A detail outside 0 to 4 keeps the present pool size.
int CraterPoolSizeFor(int effectDetail) {
  static const int sizes[5] = {0, 40, 70, 100, 130};
  return effectDetail >= 0 && effectDetail <= 4 ? sizes[effectDetail] : CraterPoolSize;
}

// Places a crater on the ground, turned at random and tilted to the slope. Returns the size it
// really got, or 0 when there is no pool or no dry spot large enough.
float AddCrater(const float point[3], const float direction[3], float size) {
  if (CraterPoolSize == 0 || IsWater(point, direction)) return 0;
  if (!CratersInitialised) ResetCraters(CraterPoolSize);
  // Gives 0 to 5 for the texture; the next draw gives a turn of 0 to 360 degrees.
  const float v = RuntimeRand() * 0.00015259255f;
  const float phi = RuntimeRand() * 0.010986663f * 0.017453292f;
  float n[3] = {0, 1, 0};
  const float ground = CraterGroundHeight ? CraterGroundHeight(point[0], point[2], n) : point[1];
  // Turns the ground normal into the crater's own heading, so that two tilts are enough to lay it
  // on the slope. On flat ground a and b are 0 and both tilts come out as 0.
  const float a = n[2] * std::sin(phi) - n[0] * std::cos(phi), b = n[2] * std::cos(phi) + n[0] * std::sin(phi);
  const float alpha = std::atan2(b, n[1]), beta = 1.5708f - std::atan2(n[1], a);
  // Shrink by whole units until no point of the 11 x 11 grid of the turned,
  // tilted square lies on water.
  for (;; size -= 1.0f) {
    // Also ends the shrinking loop when every size touches water.
    if (size <= 0) return 0;
    bool water = false;
    for (int i = -5; i <= 5 && !water; ++i)
      for (int j = -5; j <= 5 && !water; ++j) {
        // z turn, then x tilt, then the turn about y, then scale and place.
        float x = i * std::cos(beta), y = i * std::sin(beta), z = static_cast<float>(j);
        const float y2 = y * std::cos(alpha) - z * std::sin(alpha), z2 = y * std::sin(alpha) + z * std::cos(alpha);
        const float x3 = x * std::cos(phi) + z2 * std::sin(phi), z3 = -x * std::sin(phi) + z2 * std::cos(phi);
        const float at[3] = {point[0] + size * x3, point[1] + 0.05f + size * y2, point[2] + size * z3};
        water = IsWater(at, direction);
      }
    if (!water) break;
  }
  Crater* c = nullptr;
  if (LiveCraters < CraterPoolSize) {
    // Depends on LiveCraters matching the number of records with a fade above 0; only then is a
    // free one sure to be found.
    for (int i = 0; i < CraterPoolSize && !c; ++i)
      if (Craters[i].fade <= 0) c = &Craters[i];
    ++LiveCraters;
  } else {
    // With a full pool the first crater out of view is replaced, since nobody sees it vanish. If
    // all are in view the most faded one goes. The live count stays the same either way.
    for (int i = 0; i < CraterPoolSize && !c; ++i)
      if (CraterInView && !CraterInView(Craters[i])) c = &Craters[i];
    if (!c) {
      c = &Craters[0];
      for (int i = 1; i < CraterPoolSize; ++i)
        if (Craters[i].fade < c->fade) c = &Craters[i];
    }
  }
  c->position[0] = point[0], c->position[1] = ground, c->position[2] = point[2];
  c->size = size;
  c->turn = phi;
  c->tiltX = -alpha;
  c->tiltZ = -beta;
  c->fade = 1.0f;
  // Only the very highest draw reaches 5, which is why the name tables have a sixth entry.
  const int k = v >= 5.0f ? 5 : static_cast<int>(v);
  static const char* const blended[6] = {"crator1", "crator2", "crator3", "crator4", "crator5", "crator5"};
  static const char* const plain[6] = {"crater1bit", "crater2bit", "crater3bit",
                                       "crater4bit", "crater2bit", "crater3bit"};
  std::snprintf(c->texture, sizeof c->texture, "%s", ParticleBlendCapable ? blended[k] : plain[k]);
  return size;
}

// Drops the initialised mark as well, so that the next AgeCraters picks the pool size for its
// detail level anew.
void ClearCraters() {
  ResetCraters(CraterPoolSize);
  CratersInitialised = 0;
}

// The first call after a clear only sets up the pool; ageing and drawing start with the next one.
void AgeCraters(int effectDetail) {
  if (!CratersInitialised) {
    ResetCraters(CraterPoolSizeFor(effectDetail));
    return;
  }
  if (LiveCraters == 0) return;
  // Faded by time: 0.3 a second (0.01 a frame at 30 frames a second), or a
  // tenth of that while fewer than half the pool's records are live.
  const float step = ParticleStep * (2 * LiveCraters < CraterPoolSize ? 0.03f : 0.3f);
  // In a pool of 100, 60 live craters fade out in about 3.3 s and 40 in about 33 s. The step is
  // fixed before the loop, so craters that expire during it do not change the pace for the rest.
  for (int i = 0; i < CraterPoolSize; ++i) {
    Crater& c = Craters[i];
    if (c.fade <= 0) continue;
    c.fade -= step;
    if (c.fade <= 0) {
      // The fade at or below 0 is what marks the record as free for AddCrater, so the count has to
      // drop in the same step.
      --LiveCraters;
      continue;
    }
    if (DrawCraterDecal && (!CraterInView || CraterInView(c))) DrawCraterDecal(c);
  }
}
