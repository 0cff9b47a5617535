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
// screen clipper). At most one batch of GX vertices; the indices of a run
// of n sprites are the first 6n of one fixed list (each quad's two
// triangles over its four corners).
constexpr int kRunVertices = GXBatchMaxVertices / 4 * 4;
struct SpriteRun {
  GXC* context = nullptr;
  int32_t set = 0, index = 0;
  int32_t state[7] = {};
  float viewport[4] = {};
  int count = 0;  // vertices waiting
  GXVertex vertices[kRunVertices];
};
SpriteRun Waiting;

const int16_t* RunIndices() {
  static const auto indices = [] {
    std::vector<int16_t> list;
    for (int base = 0; base < kRunVertices; base += 4)
      for (int16_t k : kQuad) list.push_back(int16_t(base + k));
    return list;
  }();
  return indices.data();
}

bool InViewport(const GXVertex& v, const float* vp) {
  return v.x >= vp[0] && v.x <= vp[2] && v.y >= vp[1] && v.y <= vp[3];
}

// Whether a sprite may join the waiting run.
bool JoinsRun(const GXC* c, const ParticleSprite& s) {
  return Waiting.context == c && Waiting.set == s.textureSet && Waiting.index == s.textureIndex &&
         Waiting.count + 4 <= kRunVertices && !std::memcmp(Waiting.state, c->state, sizeof Waiting.state) &&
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
  if (Waiting.count > 0 && !(inside && JoinsRun(c, s))) FlushParticleSprites();
  if (!inside) {
    PushParticleTexture(s.textureSet, s.textureIndex);
    GXDrawVertexBuffer(kSpriteHeader, v, 4, kQuad, 6, 1);
    GXPopTexture();
    return;
  }
  if (Waiting.count == 0) {
    Waiting.context = c;
    Waiting.set = s.textureSet;
    Waiting.index = s.textureIndex;
    std::memcpy(Waiting.state, c->state, sizeof Waiting.state);
    std::memcpy(Waiting.viewport, c->viewport, sizeof Waiting.viewport);
  }
  std::memcpy(&Waiting.vertices[Waiting.count], v, sizeof v);
  Waiting.count += 4;
}

}  // namespace

void FlushParticleSprites() {
  if (Waiting.count == 0) return;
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
    GXDrawVertexBuffer(kSpriteHeader, Waiting.vertices, Waiting.count, RunIndices(), Waiting.count / 4 * 6, 0);
    GXPopTexture();
    if (restate) GXPopState();
  }
  Waiting.count = 0;
  Waiting.context = nullptr;
}

void (*DrawParticleSprite)(const ParticleSprite& sprite) = DrawSpriteGX;

namespace {

// What every sprite of a frame shares, multiplied out once: the sprite's
// matrix (the model top, translated, turned to face the camera or laid
// flat, scaled and spun) times view and projection is linear in the
// sprite's position, size and spin, so each sprite's clip-space rows are a
// few sums of these rows. Kept while the model top, the view-projection
// product and the camera's turn stay as they were.
struct SpriteBasis {
  bool valid = false;
  GXC* context = nullptr;
  double model[4][4], viewProjection[4][4], noRoll[4][4];
  double axis[2][2][4];  // [facing, flat][quad x, quad y] rows through view-projection
  double along[3][4];    // the model top's x, y, z rows (without w) through view-projection
  double origin[4];      // its translation row (without w) through view-projection
  double modelW[4];      // the w column of the model top
  double facingW;        // the w the facing matrix's corner takes
};
SpriteBasis Basis;

// Row a (4 components, or its first 3 when w is false) times b.
void RowTimes(double out[4], const double a[4], const double b[4][4], bool w = true) {
  for (int j = 0; j < 4; ++j) out[j] = a[0] * b[0][j] + a[1] * b[1][j] + a[2] * b[2][j] + (w ? a[3] * b[3][j] : 0.0);
}

const SpriteBasis& CurrentBasis(GXC* c) {
  // View and projection in one product, kept by the context until either
  // changes (as GXProjectWorldPoint keeps it).
  if (!(c->validProducts & GXValidViewProjection)) {
    const GXMatrixStack& view = c->matrixStacks[GXStackView];
    const GXMatrixStack& projection = c->matrixStacks[GXStackProjection];
    GXMatrixMultiply(c->viewProjection, view.matrices[view.depth], projection.matrices[projection.depth]);
    c->validProducts |= GXValidViewProjection;
  }
  const GXMatrixStack& stack = c->matrixStacks[GXStackModel];
  const double(*top)[4] = stack.matrices[stack.depth];
  SpriteBasis& b = Basis;
  if (b.valid && b.context == c && !std::memcmp(b.model, top, sizeof b.model) &&
      !std::memcmp(b.viewProjection, c->viewProjection, sizeof b.viewProjection) &&
      !std::memcmp(b.noRoll, c->viewRotationInverseNoRoll, sizeof b.noRoll))
    return b;
  std::memcpy(b.model, top, sizeof b.model);
  std::memcpy(b.viewProjection, c->viewProjection, sizeof b.viewProjection);
  std::memcpy(b.noRoll, c->viewRotationInverseNoRoll, sizeof b.noRoll);
  const auto& vp = b.viewProjection;
  // Facing: rows 0 and 1 of the camera's turn without its roll.
  RowTimes(b.axis[0][0], b.noRoll[0], vp);
  RowTimes(b.axis[0][1], b.noRoll[1], vp);
  // Flat: the model's x row, and its y row turned a quarter about x.
  static const double qc = std::cos(double(1.5707964f)), qs = std::sin(double(1.5707964f));
  double y[4];
  for (int j = 0; j < 4; ++j) y[j] = qc * b.model[1][j] + qs * b.model[2][j];
  RowTimes(b.axis[1][0], b.model[0], vp);
  RowTimes(b.axis[1][1], y, vp);
  for (int k = 0; k < 3; ++k) RowTimes(b.along[k], b.model[k], vp, false);
  RowTimes(b.origin, b.model[3], vp, false);
  for (int k = 0; k < 4; ++k) b.modelW[k] = b.model[k][3];
  b.facingW = b.noRoll[3][3];
  b.context = c;
  b.valid = true;
  return b;
}

// Sine and cosine of an angle in radians, to well within a float's
// precision, without the library's general path (a sprite's spin is one
// pair a sprite): the angle less its nearest quarter turns, then the
// series to the ninth power.
void SinCos(float angle, double* sine, double* cosine) {
  constexpr double kQuarter = 1.5707963267948966, kPerQuarter = 0.6366197723675814;
  // The nearest whole number of quarter turns (halves away from zero).
  const double turns = double(angle) * kPerQuarter;
  const int64_t quarter = int64_t(turns + (turns < 0 ? -0.5 : 0.5));
  const double r = double(angle) - double(quarter) * kQuarter, r2 = r * r;
  const double s = r * (1 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880)))));
  const double c = 1 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800)))));
  switch (quarter & 3) {
    case 0: *sine = s, *cosine = c; break;
    case 1: *sine = c, *cosine = -s; break;
    case 2: *sine = -s, *cosine = -c; break;
    default: *sine = -c, *cosine = s;
  }
}

// The sprite's corners as the matrix stack would project them (the sprite's
// matrix pushed on the model stack, its product with view and projection,
// each corner through GXProjectPoint), from the frame's shared rows.
int ProjectSpriteRows(const ParticleSprite& s, GXVertex out[4], int inRange, const float corners[4][4]) {
  GXC* c = GXCurrent;
  const SpriteBasis& b = CurrentBasis(c);
  const bool flat = s.layout == SpriteFlat, standing = s.layout == SpriteStanding;
  const double x = s.position[0], y = s.position[1], z = s.position[2];
  // The translated corner row's w: the facing matrix takes the camera turn's.
  const double w = flat ? b.modelW[3] + x * b.modelW[0] + y * b.modelW[1] + z * b.modelW[2] : b.facingW;
  double rows[3][4];
  const double sx = s.size, sy = standing && s.height > 0 ? s.height : s.size;
  double co = 1, si = 0;
  if (s.spin != 0) SinCos(s.spin * 0.017453292f, &si, &co);
  const double(*axis)[4] = b.axis[flat ? 1 : 0];
  for (int j = 0; j < 4; ++j) {
    const double ax = sx * axis[0][j], ay = sy * axis[1][j];
    rows[0][j] = co * ax + si * ay;
    rows[1][j] = -si * ax + co * ay;
    rows[2][j] = b.origin[j] + x * b.along[0][j] + y * b.along[1][j] + z * b.along[2][j] + w * b.viewProjection[3][j];
  }
  // The four corners side by side, so the divides go in pairs: (x, y, 0, 1)
  // through the product, the zero leaving out its row.
  // The quad's corners run (-1, 1), (1, 1), (1, -1), (-1, -1) (the standing
  // one's y from 0 to 2): the upper and lower edge, less and plus x.
  double clip[4][4], inv[4];
  const double upper = standing ? 2.0 : 1.0, lower = standing ? 0.0 : -1.0;
  for (int j = 0; j < 4; ++j) {
    const double top = upper * rows[1][j] + rows[2][j], bottom = lower * rows[1][j] + rows[2][j];
    clip[j][0] = top - rows[0][j];
    clip[j][1] = top + rows[0][j];
    clip[j][2] = bottom + rows[0][j];
    clip[j][3] = bottom - rows[0][j];
  }
  // Corners up to the first that does not project are placed.
  int placed = 0;
  while (placed < 4 && !(clip[2][placed] < 0.0 || (inRange && clip[2][placed] > clip[3][placed]) ||
                         !(clip[3][placed] > 0.0)))
    ++placed;
  for (int i = 0; i < 4; ++i) inv[i] = 1.0 / clip[3][i];
  const float* vp = c->viewport;
  for (int i = 0; i < 4; ++i) {
    GXVertex& v = out[i];
    v = GXVertex{0, 0, 0, 0, s.colour, 0, corners[i][2], corners[i][3]};
    if (i >= placed) continue;
    double depth = clip[2][i] * inv[i];
    if (depth < 0.0) depth = 0.0;
    if (depth > 1.0) depth = 1.0;
    v.x = float(vp[6] * clip[0][i] * inv[i] + vp[8]);
    v.y = float(vp[7] * clip[1][i] * inv[i] + vp[9]);
    v.z = float(depth);
    v.w = float(inv[i]);
  }
  return placed == 4 ? 1 : 0;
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
