#include "scene/effects/particles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "gx/GX.h"
#include "gx/GXContext.h"
#include "gx/GXState.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/clouds.h"

int32_t LiveParticleCount = 0;
int32_t DroppedParticles = 0;
int32_t PooledParticles = 0;
ParticleList FreeParticleList = {};

ParticleList* FlakSmokeLists[ParticleBands];
ParticleList* TrailPuffLists[ParticleBands];
ParticleList* GunSmokeLists[ParticleBands];
ParticleList* SurfaceDustLists[ParticleBands];
ParticleList* ImpactPuffLists[ParticleBands];
ParticleList* SparkLists[ParticleBands];
ParticleList* SmokePuffLists[ParticleBands];
ParticleList* ExplosionLists[ParticleBands];
ParticleList* DebrisChipLists[ParticleBands];
ParticleSlotTable DebrisPuffTable;
ParticleSlotTable SmokeTrailTable;
ParticleSlotTable PathSmokeTable;

const float Wind[3] = {15.0f, 0.0f, 0.0f};
float SmokeEmitInterval = 1.0f / 30.0f;
float ParticleSmokeDuration = 180.0f;
uint32_t GroundLightColour = 0x808080;
int32_t ParticleBlendCapable = 1;
int32_t ParticleMainPass = 1;
float& ParticleClock = GameTime;
float& ParticleStep = FrameStep;
int64_t ParticleSpritesDrawn = 0;

namespace {

// Nine band list sets and the 3 x 6 x 200 slot lists.
constexpr int ListSets = 9;
ParticleList BandLists[ListSets][ParticleBands];
ParticleList SlotLists[3][ParticleBands][ParticleSlots];
std::vector<std::unique_ptr<Particle[]>> Blocks;
int32_t BlockUsed = ParticleBlock;  // records handed out of the last block

float DebrisOrigins[ParticleSlots][4];
int32_t DebrisClusterIndex = 0;

void ClearTable(ParticleSlotTable& t, ParticleList (&lists)[ParticleBands][ParticleSlots]) {
  for (int b = 0; b < ParticleBands; ++b) {
    t.bandCount[b] = 0;
    for (int s = 0; s < ParticleSlots; ++s) {
      lists[b][s] = ParticleList{};
      t.lists[b][s] = &lists[b][s];
    }
  }
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

constexpr int32_t kSpriteHeader = 0x5200;  // packed, coloured, texture coordinates final
const int16_t kQuad[6] = {0, 1, 2, 0, 2, 3};

// The sprites waiting to be drawn: all of one texture and render state, in
// the order they came, each wholly inside the viewport (so none needs the
// screen clipper). At most one batch of GX vertices.
struct SpriteRun {
  GXC* context = nullptr;
  int32_t set = 0, index = 0;
  int32_t state[7] = {};
  float viewport[4] = {};
  std::vector<GXVertex> vertices;
  std::vector<int16_t> indices;
};
SpriteRun Waiting;
constexpr size_t kRunVertices = GXBatchMaxVertices / 4 * 4;

bool InViewport(const GXVertex& v, const float* vp) {
  return v.x >= vp[0] && v.x <= vp[2] && v.y >= vp[1] && v.y <= vp[3];
}

// Whether a sprite may join the waiting run.
bool JoinsRun(const GXC* c, const ParticleSprite& s) {
  return Waiting.context == c && Waiting.set == s.textureSet && Waiting.index == s.textureIndex &&
         Waiting.vertices.size() + 4 <= kRunVertices && !std::memcmp(Waiting.state, c->state, sizeof Waiting.state) &&
         !std::memcmp(Waiting.viewport, c->viewport, sizeof Waiting.viewport);
}

// One sprite through GX under its kind's texture: on the screen's edge at
// once through the clipper, wholly inside into the run.
void DrawSpriteGX(const ParticleSprite& s) {
  GXVertex v[4];
  if (!ProjectParticleSprite(s, v, 1)) return;
  GXC* c = GXCurrent;
  const bool inside =
      InViewport(v[0], c->viewport) && InViewport(v[1], c->viewport) && InViewport(v[2], c->viewport) &&
      InViewport(v[3], c->viewport);
  if (!Waiting.vertices.empty() && !(inside && JoinsRun(c, s))) FlushParticleSprites();
  if (!inside) {
    PushParticleTexture(s.textureSet, s.textureIndex);
    GXDrawVertexBuffer(kSpriteHeader, v, 4, kQuad, 6, 1);
    GXPopTexture();
    return;
  }
  if (Waiting.vertices.empty()) {
    Waiting.context = c;
    Waiting.set = s.textureSet;
    Waiting.index = s.textureIndex;
    std::memcpy(Waiting.state, c->state, sizeof Waiting.state);
    std::memcpy(Waiting.viewport, c->viewport, sizeof Waiting.viewport);
  }
  const int16_t base = int16_t(Waiting.vertices.size());
  Waiting.vertices.insert(Waiting.vertices.end(), v, v + 4);
  for (int16_t k : kQuad) Waiting.indices.push_back(int16_t(base + k));
}

}  // namespace

void FlushParticleSprites() {
  if (Waiting.vertices.empty()) return;
  GXC* c = GXCurrent;
  // A run of a context gone (or not current) is dropped, never drawn into
  // another one.
  if (c && c == Waiting.context) {
    // Drawn under the state its sprites came with, should a caller have
    // changed it since.
    const bool restate = std::memcmp(Waiting.state, c->state, sizeof Waiting.state) != 0;
    if (restate) {
      GXPushState();
      GXSetStateWords(Waiting.state);
    }
    PushParticleTexture(Waiting.set, Waiting.index);
    GXDrawVertexBuffer(kSpriteHeader, Waiting.vertices.data(), int(Waiting.vertices.size()), Waiting.indices.data(),
                       int(Waiting.indices.size()), 0);
    GXPopTexture();
    if (restate) GXPopState();
  }
  Waiting.vertices.clear();
  Waiting.indices.clear();
  Waiting.context = nullptr;
}

void (*DrawParticleSprite)(const ParticleSprite& sprite) = DrawSpriteGX;

namespace {

// Row i of a x b, summed in the order GXMatrixMultiply sums it.
void RowTimes(double out[4], const double a[4], const GXMatrix b) {
  for (int j = 0; j < 4; ++j) out[j] = a[0] * b[0][j] + a[1] * b[1][j] + a[2] * b[2][j] + a[3] * b[3][j];
}

// The sprite's corners as the matrix stack would project them (the sprite's
// matrix pushed on the model stack, its product with view and projection,
// each corner through GXProjectPoint), without the stack: only rows 0, 1
// and 3 of the product are needed for corners in the quad's plane (z = 0,
// w = 1).
int ProjectSpriteRows(const ParticleSprite& s, GXVertex out[4], int inRange, const float corners[4][4]) {
  GXC* c = GXCurrent;
  const GXMatrixStack& model = c->matrixStacks[GXStackModel];
  const double (*top)[4] = model.matrices[model.depth];
  double m[4][4];
  std::memcpy(m, top, sizeof m);
  // GXTranslate.
  const double x = s.position[0], y = s.position[1], z = s.position[2];
  for (int j = 0; j < 4; ++j) m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
  if (s.layout == SpriteFlat) {
    // GXRotateX by the quarter turn.
    static const double qc = std::cos(double(1.5707964f)), qs = std::sin(double(1.5707964f));
    for (int j = 0; j < 4; ++j) {
      const double r1 = m[1][j], r2 = m[2][j];
      m[1][j] = qc * r1 + qs * r2;
      m[2][j] = -qs * r1 + qc * r2;
    }
  } else {
    // GXLoadViewRotationInverseNoRoll: rows 0 to 2 and the corner.
    const GXMatrix& r = c->viewRotationInverseNoRoll;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = r[i][j];
    m[3][3] = r[3][3];
  }
  const bool standing = s.layout == SpriteStanding;
  const float sx = s.size, sy = standing && s.height > 0 ? s.height : s.size;
  for (int j = 0; j < 4; ++j) {
    m[0][j] *= sx;
    m[1][j] *= sy;
  }
  if (s.spin != 0) {
    const float angle = s.spin * 0.017453292f;
    const double co = std::cos(double(angle)), si = std::sin(double(angle));
    for (int j = 0; j < 4; ++j) {
      const double r0 = m[0][j], r1 = m[1][j];
      m[0][j] = co * r0 + si * r1;
      m[1][j] = -si * r0 + co * r1;
    }
  }
  // View and projection in one product, kept by the context until either
  // changes (as GXProjectWorldPoint keeps it): one product a row, not two.
  if (!(c->validProducts & GXValidViewProjection)) {
    const GXMatrixStack& view = c->matrixStacks[GXStackView];
    const GXMatrixStack& projection = c->matrixStacks[GXStackProjection];
    GXMatrixMultiply(c->viewProjection, view.matrices[view.depth], projection.matrices[projection.depth]);
    c->validProducts |= GXValidViewProjection;
  }
  double rows[3][4];
  for (int k = 0; k < 3; ++k) RowTimes(rows[k], m[k == 2 ? 3 : k], c->viewProjection);
  const float* vp = c->viewport;
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    const double in[2] = {corners[i][0], standing ? corners[i][1] + 1.0 : corners[i][1]};
    double clip[4];
    // (x, y, 0, 1) through the product: the zero leaves out its row.
    for (int j = 0; j < 4; ++j) clip[j] = in[0] * rows[0][j] + in[1] * rows[1][j] + rows[2][j];
    GXVertex& v = out[i];
    v = GXVertex{0, 0, 0, 0, s.colour, 0, corners[i][2], corners[i][3]};
    if (!all) continue;
    if (clip[2] < 0.0 || (inRange && clip[2] > clip[3]) || !(clip[3] > 0.0)) {
      all = false;
      continue;
    }
    const double inv = 1.0 / clip[3];
    double depth = clip[2] * inv;
    if (depth < 0.0) depth = 0.0;
    if (depth > 1.0) depth = 1.0;
    v.x = float(vp[6] * clip[0] * inv + vp[8]);
    v.y = float(vp[7] * clip[1] * inv + vp[9]);
    v.z = float(depth);
    v.w = float(inv);
  }
  return all ? 1 : 0;
}

}  // namespace

int ProjectParticleSprite(const ParticleSprite& s, GXVertex out[4], int inRange) {
  static const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
  GXC* c = GXCurrent;
  if (c->currentStack == &c->matrixStacks[GXStackModel]) return ProjectSpriteRows(s, out, inRange, corners);
  GXPushMatrix();
  GXTranslate(s.position[0], s.position[1], s.position[2]);
  if (s.layout == SpriteFlat) {
    GXRotateX(1.5707964f);  // the quad's x-y plane onto the ground
  } else {
    GXLoadViewRotationInverseNoRoll();
  }
  const bool standing = s.layout == SpriteStanding;
  GXScale(s.size, standing && s.height > 0 ? s.height : s.size, s.size);
  if (s.spin != 0) GXRotateZ(s.spin * 0.017453292f);
  GXUpdateModelViewProjection();
  bool all = true;
  for (int i = 0; i < 4 && all; ++i) {
    // The standing quad runs from its lower edge on the origin up to 2.
    GXVec4 in{corners[i][0], standing ? corners[i][1] + 1.0f : corners[i][1], 0, 1}, projected{};
    all = (inRange ? GXProjectPointInRange(&projected, &in) : GXProjectPoint(&projected, &in)) != 0;
    out[i] = GXVertex{projected.x, projected.y, projected.z, projected.w, s.colour, 0, corners[i][2], corners[i][3]};
  }
  GXPopMatrix();
  return all ? 1 : 0;
}

void ParticleTextureName(int set, int index, char* name, int size, int* format) {
  const bool rich = ParticleBlendCapable && Settings.EffectDetail >= 2;
  switch (set) {
    case SmokeSet: {
      if (rich) {
        std::snprintf(name, size_t(size), "nas5%02d", ClampInt(index, 0, 36));
        *format = 67;
      } else {
        int j = (index < 0 ? 0 : index) % 12 + 1;
        if (j >= 5 && j <= 7) j = 10;
        std::snprintf(name, size_t(size), "flakb%02d", j);
        *format = 37;
      }
      return;
    }
    case FireSet:
      if (rich) {
        std::snprintf(name, size_t(size), "explosion%d", ClampInt(index, 0, 8));
        *format = 68;
      } else {
        std::snprintf(name, size_t(size), "bullet%d", (index < 0 ? 0 : index) % 5 + 1);
        *format = 37;
      }
      return;
    default: break;
  }
  static const char* const fixed[] = {"hitpf2", "expuff", "cmprssn", "blast", "doritos", "ripplex"};
  static const int formats[] = {67, 68, 67, 67, 37, 67};
  const int i = ClampInt(set - HitTexture, 0, 5);
  std::snprintf(name, size_t(size), "%s", fixed[i]);
  *format = formats[i];
}

void PushParticleTexture(int set, int index) {
  // The names of the sets and indices sprites use, made once for each of
  // the two texture choices: a frame asks for one per sprite.
  struct Named {
    char name[32];
    int format;
    bool made;
  };
  static Named names[2][RippleTexture + 1][37];
  if (set >= SmokeSet && set <= RippleTexture && index >= 0 && index < 37) {
    const int rich = ParticleBlendCapable && Settings.EffectDetail >= 2 ? 1 : 0;
    Named& n = names[rich][set][index];
    if (!n.made) {
      n.format = 67;
      ParticleTextureName(set, index, n.name, sizeof n.name, &n.format);
      n.made = true;
    }
    GXPushTextureByName(n.name, n.format, 3);
    return;
  }
  char name[32];
  int format = 67;
  ParticleTextureName(set, index, name, sizeof name, &format);
  GXPushTextureByName(name, format, 3);
}

int ClampInt(int value, int low, int high) { return value < low ? low : value > high ? high : value; }
int NearestInt(float x) { return static_cast<int>(std::nearbyint(x)); }
uint32_t PackAlpha(float alpha) { return static_cast<uint32_t>(ClampInt(NearestInt(alpha * 255.0f), 0, 255)); }

float DragPower(float drag, float w) {
  const double blend = (1.0 - w) * Bits(1.0f) + static_cast<double>(w) * Bits(drag);
  return FromBits(static_cast<uint32_t>(std::nearbyint(blend)));
}

float EstimateDistance(float squared) { return ApproximateSqrt(squared); }

int ParticleBandAt(float height) { return ClampInt(CloudBandAt(height), 0, ParticleBands - 1); }

void ParticleListAdd(ParticleList* list, Particle* p) {
  if (list->insertAtTail) {
    p->next = nullptr;
    p->previous = list->tail;
    if (list->tail) list->tail->next = p;
    else list->head = p;
    list->tail = p;
  } else {
    p->previous = nullptr;
    p->next = list->head;
    if (list->head) list->head->previous = p;
    else list->tail = p;
    list->head = p;
  }
  ++list->count;
}

Particle* ParticleListRemove(ParticleList* list, Particle* p) {
  if (p->previous) p->previous->next = p->next;
  else list->head = p->next;
  if (p->next) p->next->previous = p->previous;
  else list->tail = p->previous;
  p->next = p->previous = nullptr;
  --list->count;
  return p;
}

Particle* TakeParticle() {
  Particle* p = nullptr;
  if (FreeParticleList.count > 0) {
    p = ParticleListRemove(&FreeParticleList,
                           FreeParticleList.insertAtTail ? FreeParticleList.tail : FreeParticleList.head);
  } else {
    if (PooledParticles >= MaxLiveParticles) {
      ++DroppedParticles;
      return nullptr;
    }
    if (BlockUsed >= ParticleBlock) {
      Blocks.push_back(std::make_unique<Particle[]>(ParticleBlock));
      BlockUsed = 0;
    }
    p = &Blocks.back()[BlockUsed++];
    ++PooledParticles;
  }
  *p = Particle{};
  ++LiveParticleCount;
  return p;
}

void ReleaseParticle(ParticleList* list, Particle* p) {
  ParticleListRemove(list, p);
  --LiveParticleCount;
  ParticleListAdd(&FreeParticleList, p);
}

void FreeParticleEffects() {
  Blocks.clear();
  BlockUsed = ParticleBlock;
  PooledParticles = 0;
  LiveParticleCount = 0;
  FreeParticleList = ParticleList{};
  for (auto& set : BandLists)
    for (auto& l : set) l = ParticleList{};
  for (auto& t : SlotLists)
    for (auto& b : t)
      for (auto& l : b) l = ParticleList{};
}

int ParticleEffectsReady() { return SparkLists[0] != nullptr ? 1 : 0; }

void InitParticleEffects() {
  FreeParticleEffects();
  DroppedParticles = 0;
  ParticleList** sets[ListSets] = {FlakSmokeLists, TrailPuffLists,  GunSmokeLists, SurfaceDustLists, ImpactPuffLists,
                                   SparkLists,     SmokePuffLists, ExplosionLists, DebrisChipLists};
  for (int k = 0; k < ListSets; ++k)
    for (int b = 0; b < ParticleBands; ++b) sets[k][b] = &BandLists[k][b];
  ClearTable(DebrisPuffTable, SlotLists[0]);
  ClearTable(SmokeTrailTable, SlotLists[1]);
  ClearTable(PathSmokeTable, SlotLists[2]);
  std::memset(DebrisOrigins, 0, sizeof DebrisOrigins);
  DebrisClusterIndex = 0;
  ClearSmokeStarts();
  CratersInitialised = 0;
}

// Debris puffs.

int NewDebrisCluster(const float origin[3], float textureOffset) {
  const int s = DebrisClusterIndex;
  DebrisClusterIndex = (DebrisClusterIndex + 1) % ParticleSlots;
  DebrisOrigins[s][0] = origin[0];
  DebrisOrigins[s][1] = origin[1];
  DebrisOrigins[s][2] = origin[2];
  DebrisOrigins[s][3] = textureOffset;
  return s;
}

void SpawnDebrisPuff(float time, int cluster, const float offset[3], const float velocity[3], float drag, float accelY, int trail,
                     float fadeExponent, float life) {
  Particle* p = TakeParticle();
  if (!p) return;
  const int band = ParticleBandAt(DebrisOrigins[cluster][1] + offset[1]);
  p->colour = trail ? 1u : 0u;
  for (int a = 0; a < 3; ++a) p->velocity[a] = velocity[a], p->position[a] = offset[a];
  p->inverseLife = 1.0f / life;
  p->drag = static_cast<float>(band);
  p->spin = drag;
  p->fade = fadeExponent;
  p->size = accelY;
  p->lastUpdate = p->birth = time;
  ++DebrisPuffTable.bandCount[band];
  ParticleListAdd(DebrisPuffTable.lists[band][cluster], p);
}

void DrawParticleBatch(ParticleSlotTable* table, int band, int slot) {
  ParticleList* list = table->lists[band][slot];
  const float* origin = DebrisOrigins[slot];
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    auto look = [&](float& size, uint32_t& colour, float& fade) {
      const float f = (p->lastUpdate - p->birth) * p->inverseLife;
      fade = std::pow(1.2f * (1.0f - f), 4.0f);
      size = 1.075f - f;
      colour = PackAlpha(fade) << 24;
      return f;
    };
    float size = 0, fade = 0;
    uint32_t colour = 0;
    bool released = false;
    if (ParticleMainPass) {
      while (p->lastUpdate <= ParticleClock) {
        const float f = look(size, colour, fade);
        p->lastUpdate += 0.03f;
        if (f > 1.0f || fade < 0.05f) {
          ReleaseParticle(list, p);
          --table->bandCount[band];
          released = true;
          break;
        }
        p->velocity[1] += 0.03f * p->size;
        const float k = DragPower(p->spin, 0.03f);
        for (float& v : p->velocity) v *= k;
        p->position[0] += 0.03f * (p->velocity[0] + (RuntimeRand() % 8191) * 0.0024417043f - 10.0f);
        p->position[2] += 0.03f * (p->velocity[2] + (RuntimeRand() % 8191) * 0.0024417043f - 10.0f);
        p->position[1] += 0.03f * p->velocity[1];
        if (fade > 0.1f && (p->colour & 1u)) {
          const float world[3] = {p->position[0] + origin[0], p->position[1] + origin[1], p->position[2] + origin[2]};
          SpawnTrailParticle(p->lastUpdate, world, size * 0.5f, p->fade,
                             TrailPuffLists[ClampInt(NearestInt(p->drag), 0, ParticleBands - 1)]);
        }
      }
    }
    if (!released) {
      look(size, colour, fade);
      const ParticleSprite s{{p->position[0] + origin[0], p->position[1] + origin[1], p->position[2] + origin[2]},
                             size, 0, colour, SmokeSet, 15 + NearestInt(20.0f * origin[3])};
      DrawParticleSprite(s);
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
}

// Trail puffs.

void SpawnTrailParticle(float time, const float point[3], float size, float fadeExponent, ParticleList* list) {
  Particle* p = TakeParticle();
  if (!p) return;
  p->birth = p->lastUpdate = time;
  const float x = (RuntimeRand() % 8191) * 0.000042729826f;
  const float n = std::sqrt(x * x + 1.0f);
  const float yaw = (RuntimeRand() % 8191) * 0.043950677f * 0.017453292f;
  p->velocity[0] = 500.0f * std::cos(yaw) * x / n;
  p->velocity[1] = 500.0f / n;
  p->velocity[2] = -500.0f * std::sin(yaw) * x / n;
  for (int a = 0; a < 3; ++a) p->position[a] = point[a];
  p->spin = (RuntimeRand() % 8191) * 0.043950677f;
  p->inverseLife = 1.0f / (28.0f + (RuntimeRand() % 8191) * 0.00048834085f);
  p->fade = fadeExponent;
  p->size = size;
  ParticleListAdd(list, p);
}

void DrawTrailPuffList(ParticleList* list, float accelY, float driftX, float /*driftY*/, float driftZ) {
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, p->fade);
    if (f >= 1.0f || fade <= 0.005f) {
      ReleaseParticle(list, p);
    } else {
      // The drift applies in every pass that draws the puffs.
      p->velocity[1] += ParticleStep * accelY;
      p->position[0] += ParticleStep * driftX;
      p->position[2] += ParticleStep * driftZ;
      const ParticleSprite s{{p->position[0], p->position[1], p->position[2]},
                             (p->size + 16.0f) * f,
                             p->spin,
                             PackAlpha(fade) << 24,
                             SmokeSet,
                             NearestInt(p->size * 0.097222224f)};
      DrawParticleSprite(s);
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
}

void DrawBandParticles(int band) {
  if (DebrisPuffTable.bandCount[band] != 0)
    for (int s = 0; s < ParticleSlots; ++s) DrawParticleBatch(&DebrisPuffTable, band, s);
  DrawTrailPuffList(TrailPuffLists[band], 0, 5, 0, 0);
  if (!FlakInCloudPass) DrawFlakSmokeList(FlakSmokeLists[band], 0, Wind[0], Wind[1], Wind[2]);
  FlushParticleSprites();
}

// Where the camera looks: (0, 0, 1, 0) through the inverse of the view
// matrix, the view matrix's third column.
void ParticleViewDirection(float out[3]) {
  out[0] = out[1] = 0;
  out[2] = 1;
  if (!GXCurrent) return;
  const GXMatrixStack& view = GXCurrent->matrixStacks[GXStackView];
  const auto& m = view.matrices[view.depth];
  out[0] = float(m[0][2]), out[1] = float(m[1][2]), out[2] = float(m[2][2]);
}

void DrawBandParticleEffects(int band) {
  float view[3];
  ParticleViewDirection(view);
  DrawShockRingList(ExplosionLists[band], 0);
  DrawFireballList(ExplosionLists[band]);
  DrawSparkList(SparkLists[band]);
  DrawSurfaceDustList(SurfaceDustLists[band]);
  DrawGunSmokeList(GunSmokeLists[band]);
  DrawSmokePuffList(SmokePuffLists[band]);
  DrawImpactPuffList(ImpactPuffLists[band]);
  if (SmokeTrailTable.bandCount[band] > 0)
    for (int s = 0; s < ParticleSlots; ++s) DrawSmokeTrailSlot(&SmokeTrailTable, band, s, view);
  if (PathSmokeTable.bandCount[band] > 0)
    for (int s = 0; s < ParticleSlots; ++s) DrawPathSmokeSlot(&PathSmokeTable, band, s, view);
  FlushParticleSprites();
}
