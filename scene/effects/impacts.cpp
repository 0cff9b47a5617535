// What a hit on the ground or an object leaves: an explosion particle, dust
// or a splash coloured by the ground, an impact puff, sparks, smoke, and
// debris thrown up as smoking lumps and tumbling chips.
#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "gx/GXContext.h"
#include "scene/effects/particles.h"
#include "scene/world/terrain_rays.h"

// Both slots start with the terrain functions but may be emptied: the code here tests them before
// each call and treats an empty ray slot as a miss.
int (*ImpactRayHit)(GXVec4* hit, uint32_t* colour, const float* pos, const float* vel, uint32_t key) = TerrainRayHit;
int (*ImpactLineOfSight)(float x, float y, float z, float stepsPerUnit, float maxDistance) = TerrainLineOfSight;

namespace {

// R() runs from 0 to 8190 for a non-negative RuntimeRand(), and U() scales it by 1/8191, so U()
// reaches 0.99988 but not 1. The odd factors below are ranges divided by 8191 in the same way.
uint32_t R() { return static_cast<uint32_t>(RuntimeRand() % 8191); }
float U() { return R() * 0.00012208521f; }

int Gamma(int i) { return GXCurrent ? GXCurrent->gammaRed[i] : i; }

// (0, 1, 0) turned about y and then about x by random whole-turn angles.
void RandomDirection(float d[3]) {
  // The first factor gives 0 to just under 360 degrees, the second turns them into radians. As ax
  // is spread evenly, directions gather near straight up and straight down.
  const float ay = R() * 0.043950677f * 0.017453292f, ax = R() * 0.043950677f * 0.017453292f;
  // The turn about x tips (0, 1, 0); the turn about y swings it round.
  d[0] = 0.0f;
  d[1] = std::cos(ax);
  d[2] = std::sin(ax);
  // Both results are computed before either is stored, since each needs the old x and z.
  const float x = d[0] * std::cos(ay) + d[2] * std::sin(ay), z = -d[0] * std::sin(ay) + d[2] * std::cos(ay);
  d[0] = x, d[2] = z;
}

// The fixed 0.03 s step of debris chips; 0 when the chip is released.
int StepChip(ParticleList* list, Particle* p) {
  // Catches up in whole steps until lastUpdate passes the clock. A chip 0.07 s behind takes three
  // steps and ends 0.02 s ahead; one already ahead takes none and returns 1.
  while (p->lastUpdate <= ParticleClock) {
    const float f = (p->lastUpdate - p->birth) * p->inverseLife;
    p->lastUpdate += 0.03f;
    // The power falls below 0.05 at about f = 0.61, so a chip goes well before its nominal life
    // ends. The test for f above 1 is still needed: the even power grows again there, giving about
    // 2.07 at f = 2.
    if (f > 1.0f || std::pow(1.2f * (1.0f - f), 4.0f) < 0.05f) {
      ReleaseParticle(list, p);
      return 0;
    }
    // For chips, size holds the vertical acceleration, a negative number set by SpawnDebrisChip.
    p->velocity[1] += 0.03f * p->size;
    const float k = DragPower(0.2f, 0.03f);
    for (float& v : p->velocity) v *= k;
    // The random term shifts the position by up to 0.3 units a step on each level axis. It is not
    // added to the velocity, so it never builds up speed.
    p->position[0] += 0.03f * (p->velocity[0] + R() * 0.0024417043f - 10.0f);
    p->position[2] += 0.03f * (p->velocity[2] + R() * 0.0024417043f - 10.0f);
    p->position[1] += 0.03f * p->velocity[1];
  }
  return 1;
}

float EyeDistance(const float p[3]) {
  const float dx = p[0] - ParticleEye[0], dy = p[1] - ParticleEye[1], dz = p[2] - ParticleEye[2];
  return EstimateDistance(dx * dx + dy * dy + dz * dz);
}

// Dust and impact puffs: they only stand still and fade. Without blending
// they are never made, so nothing waits here unaged.
void DrawStanding(ParticleList* list, int dust) {
  for (Particle* p = list->head; p;) {
    // The next link is read first, because p may be released before the loop moves on.
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    // At f past 1 the base would be negative, and a fractional exponent such as 0.8 would then
    // give NaN. With exponent 3 the fade reaches 0.025 at about f = 0.71, which ends dust early.
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, p->fade);
    if (f >= 1.0f || fade <= 0.025f) {
      ReleaseParticle(list, p);
    } else if (EyeDistance(p->position) < ParticleFarPlane) {
      // Both stand on the ground with their lower edge at the impact point:
      // dust wider when large, puffs half as wide again; a splash twice as
      // high as dust.
      const float size = p->spin, kind = p->variant;
      // The sprite grows almost in step with its age: size 1 at half life gives about 3.9.
      const float s = std::pow(f, 1.05f) * size * 8.0f;
      const float width = dust ? (size > 2.0f ? 2.0f * s : s) : 1.5f * s;
      const uint32_t colour = (PackAlpha(fade) << 24) | (p->colour & 0xFFFFFF);
      const ParticleSprite sprite{{p->position[0], p->position[1], p->position[2]},
                                  width,
                                  0,
                                  colour,
                                  dust ? HitTexture : PuffTexture,
                                  static_cast<int32_t>(kind),
                                  SpriteStanding,
                                  2.0f * kind * s};
      DrawParticleSprite(sprite);
      ++ParticleSpritesDrawn;
      // A small splash leaves a ripple lying on the water.
      if (dust && kind == 3.0f && size < 4.0f) {
        const ParticleSprite ripple{
            {p->position[0], p->position[1] + 0.5f, p->position[2]}, s, 0, colour, RippleTexture, 0, SpriteFlat};
        DrawParticleSprite(ripple);
        ++ParticleSpritesDrawn;
      }
    }
    p = next;
  }
}

}  // namespace

// Returns 1 for bright ground, 2 for water and 3 for the rest; the alpha is ignored. The limits
// pass through the gamma table so that they match gamma-corrected colours. With no table, 0xE0E0E0
// gives 1, 0x285080 gives 2 and 0x393929 gives 3.
int SurfaceClass(uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  const int g64 = Gamma(64), g69 = Gamma(69), g192 = Gamma(192);
  if (r > g192 && g > g192 && b > g192) return 1;
  if (r < g69 && g > g64 && g < g192 && b > g64) return 2;
  return 3;
}

// The class is returned even when no particle is made, for want of blending or of a free particle,
// so callers can use it either way.
int SpawnSurfaceDust(float time, const float pos[3], ParticleList* list, uint32_t colour, float size) {
  const int c = SurfaceClass(colour);
  if (!ParticleBlendCapable) return c;
  Particle* p = TakeParticle();
  if (!p) return c;
  // Class 3 dust lasts 0.33 s in a fixed colour; the other classes last 2 to 2.15 s and take the
  // ground light's colour.
  if (c == 3) {
    p->variant = 1;
    p->colour = 0x393929;
    p->inverseLife = 3.030303f;
  } else {
    p->variant = c == 2 ? 3.0f : 1.0f;
    p->colour = GroundLightColour;
    p->inverseLife = 1.0f / (2.0f + R() * 0.000018312783f);
  }
  p->lastUpdate = p->birth = time;
  for (int a = 0; a < 3; ++a) p->position[a] = pos[a];
  p->spin = size;
  p->fade = 3.0f;
  ParticleListAdd(list, p);
  return c;
}

int SpawnImpactPuff(float time, const float pos[3], ParticleList* list, uint32_t colour, float size) {
  const int c = SurfaceClass(colour);
  if (!ParticleBlendCapable) return c;
  Particle* p = TakeParticle();
  if (!p) return c;
  // DrawStanding reads this as the size. An impact of size 120 arrives here as 10 and is stored as
  // 5.
  p->spin = size * 0.5f;
  if (c == 1) {
    p->variant = 1, p->colour = GroundLightColour, p->fade = 2.0f;
    p->inverseLife = 1.0f / (2.0f + R() * 0.000030521303f);
  } else if (c == 2) {
    p->variant = 2, p->colour = GroundLightColour, p->fade = 0.8f;
    p->inverseLife = 1.0f / (1.0f + R() * 0.000030521303f);
  } else {
    p->variant = 1, p->colour = 0x393929, p->fade = 0.8f, p->inverseLife = 1.0f;
  }
  p->lastUpdate = p->birth = time;
  for (int a = 0; a < 3; ++a) p->position[a] = pos[a];
  ParticleListAdd(list, p);
  return c;
}

namespace {
// Where the path behind a moving point met the ground: the hit, its colour
// (opaque) and the moment, back-dated by the distance over the speed.
bool GroundHit(const float pos[3], const float vel[3], uint32_t key, float hit[3], uint32_t* colour, float* time) {
  GXVec4 h{};
  *time = ParticleClock;
  // On a miss the time is already the current clock, which SpawnImpactEffect goes on to use, but
  // hit is left unset and the caller must fill it.
  if (!ImpactRayHit || !ImpactRayHit(&h, colour, pos, vel, key)) return false;
  *colour |= 0xFF000000u;
  hit[0] = h.x, hit[1] = h.y, hit[2] = h.z;
  const float speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  // A point almost at rest keeps the current time, which avoids dividing by nearly zero. At speed
  // 500, a point 10 units past the ground is dated back 0.02 s.
  if (speed > 0.0001f) {
    const float d[3] = {pos[0] - hit[0], pos[1] - hit[1], pos[2] - hit[2]};
    *time -= std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / speed;
  }
  return true;
}
}  // namespace

// Returns 0 when the ray misses, which cannot be confused with a surface class, as those run from
// 1 to 3.
int SpawnGroundHitDust(const float pos[3], const float vel[3], uint32_t key) {
  float hit[3], time;
  uint32_t colour = 0;
  if (!GroundHit(pos, vel, key, hit, &colour, &time)) return 0;
  return SpawnSurfaceDust(time, hit, SurfaceDustLists[ParticleBandAt(hit[1])], colour, 1.0f);
}

int SpawnImpactEffect(const float pos[3], const float vel[3], float size, int flags) {
  uint32_t colour = 0;
  float hit[3], time;
  if (!GroundHit(pos, vel, 0, hit, &colour, &time)) {
    // With no ground found the effect stands at the point itself. This colour has no blue, so it
    // fails the tests for classes 1 and 2 and counts as class 3.
    colour = 0xFF00FF00u;
    for (int a = 0; a < 3; ++a) hit[a] = pos[a];
  }
  const int band = ParticleBandAt(hit[1]);
  const int c = SurfaceClass(colour);
  auto explosion = [&] {
    Particle* p = TakeParticle();
    if (!p) return;
    p->lastUpdate = p->birth = time;
    // For an explosion, colour carries the line of sight result instead of a colour, or 1 when the
    // slot is empty.
    p->colour = ImpactLineOfSight ? static_cast<uint32_t>(ImpactLineOfSight(hit[0], hit[1], hit[2], 0.01f, 4000.0f)) : 1u;
    for (int a = 0; a < 3; ++a) p->position[a] = hit[a];
    p->fade = 3.0f;
    p->size = size;
    // The life is size / 300 seconds, so an explosion of size 150 lasts half a second.
    p->inverseLife = 300.0f / size;
    ParticleListAdd(ExplosionLists[band], p);
  };
  // Water gets the splash and, if asked for, the explosion, then returns before any debris, puff
  // or smoke.
  if (c == 2) {
    SpawnSurfaceDust(time, hit, SurfaceDustLists[band], colour, 5.0f);
    if (flags & ImpactExplosion) explosion();
    return 2;
  }
  if (flags & ImpactExplosion) explosion();
  if (flags & ImpactDebris) {
    // The sideways drift runs from -3 to 3 and the rise grows with size: size 200 gives 2 to 3.
    // Equal speed limits below throw all 18 pieces at 180.
    const float base[3] = {R() * 0.0007325113f - 3.0f, U() + 0.01f * size, R() * 0.0007325113f - 3.0f};
    SpawnDebrisBurst(hit, base, 180, 180, 8, 20, 18, 0);
  }
  SpawnImpactPuff(time, hit, ImpactPuffLists[band], colour, size / 12.0f);
  for (int i = 0; i < 4; ++i) {
    const float up[3] = {0, 0.4f + U(), 0};
    // Smoke starts at the current clock, not at the back-dated hit time used for the dust, puff
    // and explosion.
    SpawnSmokeParticle(ParticleClock, hit, up, SmokePuffLists[band], 0x01010101u, 0.0f);
  }
  return c;
}

void SpawnGroundDustUnder(const float point[3]) {
  // The ray looks along the path behind a moving point, so an upward velocity makes it search
  // downward. Starting one unit higher lets it find ground that lies level with the point.
  const float from[3] = {point[0], point[1] + 1.0f, point[2]}, vel[3] = {0, 100, 0};
  GXVec4 h{};
  uint32_t colour = 0;
  if (!ImpactRayHit || !ImpactRayHit(&h, &colour, from, vel, 0)) return;
  const float hit[3] = {h.x, h.y, h.z};
  SpawnSurfaceDust(ParticleClock, hit, SurfaceDustLists[ParticleBandAt(h.y)], colour | 0xFF000000u, 1.0f);
}

void SpawnSpark(float time, const float pos[3], ParticleList* list, uint32_t colour) {
  if (!ParticleBlendCapable) return;
  Particle* p = TakeParticle();
  if (!p) return;
  float d[3];
  RandomDirection(d);
  // Speeds run from 30 to 40, and the inverse life of 2 below gives half a second.
  const float speed = 30.0f + R() * 0.0012208521f;
  for (int a = 0; a < 3; ++a) p->velocity[a] = d[a] * speed, p->position[a] = pos[a];
  p->colour = colour;
  p->inverseLife = 2.0f;
  p->drag = 0.92f + R() * 0.000048834f;
  p->spin = R() * 0.043950677f;
  p->fade = 0.2f;
  p->lastUpdate = p->birth = time;
  ParticleListAdd(list, p);
}

void SpawnDebrisChip(float time, const float pos[3], const float vel[3], float minSpeed, float maxSpeed,
                     float minSize, float maxSize, ParticleList* list) {
  Particle* p = TakeParticle();
  if (!p) return;
  float d[3];
  RandomDirection(d);
  const float speed = minSpeed + U() * (maxSpeed - minSpeed);
  for (int a = 0; a < 3; ++a) p->velocity[a] = vel[a] + d[a] * speed, p->position[a] = pos[a];
  p->lastUpdate = p->birth = time;
  p->spin = 0.2f;
  p->size = -25.0f - R() * 0.0061042607f;
  p->fade = 40.0f;
  // Picks one of the four chip shapes; DrawDebrisChips turns it back into an index.
  p->lift = static_cast<float>(RuntimeRand() % 4);
  // The fourth power makes most chips small, and larger ones live longer. With limits 8 and 20, u
  // = 0.5 gives g = 0.0625, a size of 8.75 and a life of 2.4 to 3.4 s.
  const float u = U(), g = u * u * u * u;
  p->variant = minSize + (maxSize - minSize) * g;
  p->inverseLife = 1.0f / (2.0f + U() + 6.0f * g);
  ParticleListAdd(list, p);
}

// About a quarter of the pieces become smoking lumps tied to one cluster, the rest plain chips. A
// count of 0 throws no pieces, which callers that split a total over two bursts rely on.
void SpawnDebrisBurst(const float pos[3], const float vel[3], float minSpeed, float maxSpeed, float minSize,
                      float maxSize, int count, int trail) {
  const int s = NewDebrisCluster(pos, U());
  for (int i = 0; i < count; ++i) {
    // Births are spread over the last 0.6 s, so the pieces do not start as one clump: StepChip
    // replays the missed steps when a chip is first drawn in the main pass.
    const float t = ParticleClock - 0.6f * U();
    if (U() > 0.75f) {
      float d[3];
      RandomDirection(d);
      const float speed = minSpeed + U() * (maxSpeed - minSpeed);
      const float v[3] = {vel[0] + d[0] * speed, vel[1] + d[1] * speed, vel[2] + d[2] * speed};
      const float zero[3] = {0, 0, 0};
      // The start is zero because the burst's position was already given to the cluster.
      SpawnDebrisPuff(t, s, zero, v, 0.2f, -25.0f - R() * 0.0061042607f, trail, 40.0f, 2.0f + U());
    } else {
      SpawnDebrisChip(t, pos, vel, minSpeed, maxSpeed, minSize, maxSize, DebrisChipLists[0]);
    }
  }
}

int SpawnHitDebris(const float point[3], const float targetVelocity[3]) {
  const int band = ParticleBandAt(point[1]);
  for (int n = NearestInt(4 * U()) + 4; n > 0; --n) SpawnSpark(ParticleClock, point, SparkLists[band], 0xFFFFFFFFu);
  // The first value is a multiple of 8 from 0 to 80, and 48 or less comes up about 65 times in
  // 100. The count c is 3 to 7.
  const int a = NearestInt(10 * U()) * 8, c = NearestInt(4 * U()) + 3;
  if (a <= 48) {
    SpawnDebrisBurst(point, targetVelocity, 5, 10, 0.5f, 10, c, 0);
  } else {
    // Splits c between a burst with trail 1 and one with trail 0, so the total stays the same: c =
    // 5 and d = 2 gives 2 and 3.
    const int d = NearestInt(U() * c);
    SpawnDebrisBurst(point, targetVelocity, 5, 10, 0.5f, 10, d, 1);
    SpawnDebrisBurst(point, targetVelocity, 5, 10, 0.5f, 10, c - d, 0);
  }
  return 4;
}

namespace {
// Expects w from 0 to 1. A larger w throws both higher and wider: 0.25 gives 55 upward and at most
// 17.5 to each side, 1 gives 100 and 70.
void ThrownUp(float v[3], float w) {
  v[0] = w * (2 * U() - 1) * 70.0f;
  v[1] = 40.0f + 60.0f * w;
  v[2] = w * (2 * U() - 1) * 70.0f;
}
}  // namespace

int SpawnGroundBurst(const float point[3]) {
  const int band = ParticleBandAt(point[1]);
  for (int n = NearestInt(4 * U()) + 4; n > 0; --n) SpawnSpark(ParticleClock, point, SparkLists[band], 0xFFFFFFFFu);
  const float u = U();
  float v[3];
  ThrownUp(v, u * u);
  if (NearestInt(10 * U()) * 8 > 48) {
    // Rounds to 0 or 1, so exactly one of the two bursts below throws the single piece.
    const int d = NearestInt(U());
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, d, 1);
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, 1 - d, 0);
  } else {
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, 1, 0);
  }
  return 4;
}

int SpawnSmallHitDebris(const float point[3]) {
  if (U() > 0.75f) SpawnSpark(ParticleClock, point, SparkLists[ParticleBandAt(point[1])], 0xFFFFFFFFu);
  const float u = U(), w = u * u;
  float v[3];
  ThrownUp(v, w);
  // As w is a square, it passes 0.75 only when u is above about 0.87, so roughly one hit in eight
  // throws debris. The return value is 7 either way.
  if (w <= 0.75f) return 7;
  // The product is a multiple of 8, so only 80 passes, about one time in 20.
  if (NearestInt(10 * U()) * 8 >= 73) {
    const float u2 = U();
    const int f = NearestInt(u2 * u2);
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, f, 1);
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, 1 - f, 0);
  } else {
    SpawnDebrisBurst(point, v, 2, 8, 3.8f, 8, 1, 0);
  }
  return 7;
}

void DrawSurfaceDustList(ParticleList* list) { DrawStanding(list, 1); }
void DrawImpactPuffList(ParticleList* list) { DrawStanding(list, 0); }

void DrawSparkList(ParticleList* list) {
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    // The small exponent keeps a spark bright until near its end: at f = 0.9 the fade is still
    // about 0.63.
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, 0.2f);
    if (f >= 1.0f || fade <= 0.025f) {
      ReleaseParticle(list, p);
    } else {
      // Only the main pass moves sparks, by the frame's step; ageing follows the clock and is
      // worked out in each pass.
      if (ParticleMainPass) {
        const float k = DragPower(p->drag, ParticleStep);
        for (int a = 0; a < 3; ++a) p->velocity[a] *= k, p->position[a] += ParticleStep * p->velocity[a];
      }
      const ParticleSprite s{{p->position[0], p->position[1], p->position[2]},
                             2.8f * std::pow(f, 1.05f),
                             p->spin,
                             (PackAlpha(fade) << 24) | 0xFFFFBFu,
                             BlastTexture,
                             0};
      DrawParticleSprite(s);
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
}

namespace {

// The four chip shapes: one triangle, each taking one corner triangle of
// the "doritos" texture.
const float ChipCorners[4][3][2] = {{{0, 0}, {0.5f, 0.5f}, {1, 0}},
                                    {{0, 0}, {0.5f, 0.5f}, {0, 1}},
                                    {{1, 1}, {0.5f, 0.5f}, {1, 0}},
                                    {{1, 1}, {0.5f, 0.5f}, {0, 1}}};
const GXMaterial ChipMaterial = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};

void DrawChipGX(const K7DVertex* v, int count, const int16_t* indices, int indexCount) {
  GXDrawMesh(v, count, indices, indexCount, nullptr, 1);
}

}  // namespace

// Drawing goes through this slot so the mesh call can be replaced; it is called without a null
// test and must stay filled.
void (*DrawChipMesh)(const K7DVertex*, int, const int16_t*, int) = DrawChipGX;

void DrawDebrisChips(ParticleList* list) {
  // Leaving before the first push keeps the GX stacks balanced when there are no chips.
  if (!list->head) return;
  static const int16_t indices[3] = {0, 1, 2};
  GXPushState();
  GXSetState(6, 1);
  GXSetState(17, 1);
  PushParticleTexture(ChipTexture, 0);
  GXPushMaterial(&ChipMaterial);
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    // Outside the main pass a chip is drawn where it stands. In the main pass a result of 0 means
    // p was released, so it must not be drawn.
    if (!ParticleMainPass || StepChip(list, p)) {
      // The clamp keeps the index inside the table of four shapes.
      const int shape = ClampInt(static_cast<int>(p->lift), 0, 3);
      K7DVertex v[3] = {{-0.5f, 0, 0, 1, 0, 0, 1, 0, 0, 0}, {0, 0.25f, 0, 1, 0, 0, 1, 0, 0, 0},
                        {0.5f, -0.25f, 0, 1, 0, 0, 1, 0, 0, 0}};
      for (int i = 0; i < 3; ++i) v[i].u = ChipCorners[shape][i][0], v[i].v = ChipCorners[shape][i][1];
      // Chips tumble with their vertical speed.
      GXPushMatrix();
      GXTranslate(p->position[0], p->position[1], p->position[2]);
      // Both angles come straight from the vertical speed, so no rotation has to be stored: a
      // speed of -50 gives -15 and -35.
      GXRotateX(p->velocity[1] * 0.3f);
      GXRotateZ(p->velocity[1] * 0.7f);
      // The triangle is one unit wide and half a unit high, so variant is the chip's width in
      // world units.
      GXScale(p->variant, p->variant, p->variant);
      DrawChipMesh(v, 3, indices, 3);
      GXPopMatrix();
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
  GXPopMaterial();
  GXPopTexture();
  GXPopState();
}
