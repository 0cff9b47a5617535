// Short-lived particles: smoke, dust, sparks, debris and explosion sprites.
// Every kind uses one fixed-size record kept in doubly linked lists, one list
// per height band (so the draw list can interleave them with cloud layers),
// plus slot tables of 200 lists per band for the per-emitter smoke. Records
// come from a bounded pool through a free list; a spawn past the bound is
// dropped and counted, so a long flight can never grow the particle memory.
#pragma once

#include <cstdint>

#include "gx/GX.h"

class SimEntity;

constexpr int ParticleBands = 6;
constexpr int ParticleSlots = 200;
// Pool growth step and the hard bound of live particles.
constexpr int ParticleBlock = 400;
constexpr int MaxLiveParticles = 16000;

struct Particle {
  uint32_t colour;  // flags, RGB colour or visibility word
  float variant;    // "bright" flag, size or kind code
  float lift;       // height lift factor, owner flag or chip shape
  float velocity[3];
  float position[3];
  float inverseLife;  // 1 / lifetime (seconds)
  float drag;         // drag per second (or the band of a debris puff)
  float unused11;
  float spin;      // degrees (drag per second of debris puffs and chips)
  float fade;      // fade exponent or multiplier
  float size;      // size word, random 0..1, or vertical acceleration
  float unused15;
  float lastUpdate;  // game clock seconds
  float birth;       // game clock seconds
  Particle* next;
  Particle* previous;
};

struct ParticleList {
  Particle* head;
  Particle* tail;
  int32_t insertAtTail;
  int32_t count;
};

struct ParticleSlotTable {
  ParticleList* lists[ParticleBands][ParticleSlots];
  int32_t bandCount[ParticleBands];
};

// Pool state. LiveParticleCount counts records taken and not released;
// DroppedParticles counts spawns refused at the bound since the last init.
extern int32_t LiveParticleCount;
extern int32_t DroppedParticles;
extern int32_t PooledParticles;  // records the pool holds (live + free)
extern ParticleList FreeParticleList;

extern ParticleList* FlakSmokeLists[ParticleBands];
extern ParticleList* TrailPuffLists[ParticleBands];
extern ParticleList* GunSmokeLists[ParticleBands];
extern ParticleList* SurfaceDustLists[ParticleBands];
extern ParticleList* ImpactPuffLists[ParticleBands];
extern ParticleList* SparkLists[ParticleBands];
extern ParticleList* SmokePuffLists[ParticleBands];
extern ParticleList* ExplosionLists[ParticleBands];
extern ParticleList* DebrisChipLists[ParticleBands];
extern ParticleSlotTable DebrisPuffTable;
extern ParticleSlotTable SmokeTrailTable;
extern ParticleSlotTable PathSmokeTable;

// Shared effect values: the constant wind, the emission pacing and smoke
// duration set from the effect detail, the ground light colour, and the
// capability word (1: blended sprites with alpha; 0: opaque grey ones).
extern const float Wind[3];
extern float SmokeEmitInterval;
extern float ParticleSmokeDuration;
extern uint32_t GroundLightColour;
extern int32_t ParticleBlendCapable;
// 1 while the main view is drawn: particles only move in that pass.
extern int32_t ParticleMainPass;
// The game clock and its scaled frame step the particles age by.
extern float& ParticleClock;
extern float& ParticleStep;

void InitParticleEffects();
void FreeParticleEffects();
// 1 once InitParticleEffects has laid out the lists (the display's start).
int ParticleEffectsReady();

void ParticleListAdd(ParticleList* list, Particle* p);
Particle* ParticleListRemove(ParticleList* list, Particle* p);
// A zeroed record from the free list or the pool; null (and one more drop)
// at the bound.
Particle* TakeParticle();
// Unlinks p from its list and gives it back to the free list.
void ReleaseParticle(ParticleList* list, Particle* p);

// drag^w without a power function: a blend of the float bit patterns.
float DragPower(float drag, float w);
// sqrt(squared) from a bit-pattern guess and one Newton step.
float EstimateDistance(float squared);
int ClampInt(int value, int low, int high);
// Nearest integer, halves to even.
int NearestInt(float x);
// Alpha 0..1 to 0..255 as the sprites pack it.
uint32_t PackAlpha(float alpha);

// The particle band of a height: the cloud band (the number of cloud layers
// at or below it), kept within the lists.
int ParticleBandAt(float height);

// One sprite of a kind at a world position: size, spin (degrees), ARGB
// colour and texture (set and index). The default draws through GX; tests
// count through their own.
enum ParticleTextureSet : int32_t {
  SmokeSet,
  FireSet,
  HitTexture,
  PuffTexture,
  RingTexture,
  BlastTexture,
  ChipTexture,
  RippleTexture
};
// How a sprite's quad is laid: facing the camera (without its roll) centred
// on the position; lying flat in the world's x-z plane (rings, ripples); or
// facing the camera with its lower edge on the position (dust standing on
// the ground), `height` then scaling it upwards (0: as `size`).
enum ParticleSpriteLayout : int32_t { SpriteFacing = 0, SpriteFlat = 1, SpriteStanding = 2 };
struct ParticleSprite {
  float position[3];
  float size;
  float spin;
  uint32_t colour;
  int32_t textureSet;
  int32_t textureIndex;
  int32_t layout = SpriteFacing;
  float height = 0;
};
// The default draws sprites wholly on the screen in runs: consecutive
// sprites of one texture under one render state wait and go to GX as one
// vertex buffer when the next sprite differs or the run is flushed. Every
// drawer of sprite lists flushes before it returns; FlushParticleSprites
// is there for any other caller of DrawParticleSprite.
extern void (*DrawParticleSprite)(const ParticleSprite& sprite);
void FlushParticleSprites();
// The four screen corners of a sprite as its layout lays it; 0 when a corner
// does not project (in range: also beyond the far plane).
int ProjectParticleSprite(const ParticleSprite& sprite, GXVertex out[4], int inRange);
// The texture of a set and index (name and pixel format), and its push.
void ParticleTextureName(int set, int index, char* name, int size, int* format);
void PushParticleTexture(int set, int index);
extern int64_t ParticleSpritesDrawn;

// Aging and drawing of one band (the two halves of a particle draw-list
// entry) and of the lists this room owns.
void DrawBandParticles(int band);
void DrawBandParticleEffects(int band);
// The direction the camera of the pass looks (the trails thin along it).
void ParticleViewDirection(float out[3]);
void SpawnTrailParticle(float time, const float point[3], float size, float fadeExponent, ParticleList* list);
void DrawTrailPuffList(ParticleList* list, float accelY, float driftX, float driftY, float driftZ);
// Debris puffs: a new cluster around an origin; its puffs age in fixed
// 0.03 s steps.
int NewDebrisCluster(const float origin[3], float textureOffset);
void SpawnDebrisPuff(float time, int cluster, const float offset[3], const float velocity[3], float drag, float accelY,
                     int trail, float fadeExponent, float life);
void DrawParticleBatch(ParticleSlotTable* table, int band, int slot);

// Smoke trails, path smoke and smoke puffs.
void EmitSmokeTrail(SimEntity* e, const float point[3], float value, uint32_t colour, float low, float high);
void EmitSmokeAlongPath(SimEntity* e, const float point[3], float intensity);
void EmitBurnSmoke(SimEntity* e, const float point[3], float fireValue);
void SpawnParticle(float time, const float pos[3], const float vel[3], float heightFactor, float drag, float u,
                   float fadeExponent, ParticleSlotTable* table, int band, int slot, uint32_t colour);
void SpawnPathSmokeParticle(float time, const float pos[3], const float vel[3], float drag, float u,
                            float fadeExponent, ParticleSlotTable* table, int band, int slot, uint32_t colour);
void SpawnSmokePuff(const float pos[3], const float vel[3]);
void SpawnSmokeParticle(float time, const float pos[3], const float vel[3], ParticleList* list, uint32_t colour,
                        float heightFactor);
void DrawSmokeTrailSlot(ParticleSlotTable* table, int band, int slot, const float viewDir[3]);
void DrawPathSmokeSlot(ParticleSlotTable* table, int band, int slot, const float viewDir[3]);
void DrawSmokePuffList(ParticleList* list);
// Gun smoke from the aircraft code, and its drawing.
void SpawnGunSmoke(float time, const float position[3], const float velocity[3], float drag, float size,
                   float fadeExponent, int band, uint32_t colour, int ownerFlag);
// Drawn in the lit colour of the smoke material, not the emitter's; the
// player's own smoke is hidden while HideOwnGunSmoke is set.
void DrawGunSmokeList(ParticleList* list);

// Smoke start times of entities (negative until one first smokes). Revived
// and repaired objects call ResetSmokeStart so they can smoke again.
float SmokeStartTime(const SimEntity* e);
void ResetSmokeStart(const SimEntity* e);
void ClearSmokeStarts();

// Fills the slots other rooms left for the particles.
void InstallParticleEffects();
// The hit effects of rounds, shells, explosions and ground contact: the
// weapons', the world events' and the ground code's slots.
void InstallImpactEffects();
// The frame's part: its slots for the effects (flash lights, shock rings,
// flak queueing, craters, chips, band and smoke-sprite entries, overlays).
void InstallFrameEffects();
// Per frame before the draw list: the eye, the far plane, the capability,
// the pass and the used smoke sprites.
void BeginParticleFrame();
// A particle-band entry: the band's particles and effects under their states.
void DrawParticleBand(int band);

// Impacts: the surface class of a terrain colour (1 snow, 2 water, 3 other
// ground) by the gamma table of the red channel, and the effects of a hit.
int SurfaceClass(uint32_t colour);
// The ground under an impact and the camera's sight of a point; the terrain
// rays unless replaced (tests place their own ground).
extern int (*ImpactRayHit)(GXVec4* hit, uint32_t* colour, const float* pos, const float* vel, uint32_t key);
extern int (*ImpactLineOfSight)(float x, float y, float z, float stepsPerUnit, float maxDistance);
enum ImpactFlags : int32_t { ImpactDebris = 2, ImpactExplosion = 4 };
int SpawnImpactEffect(const float pos[3], const float vel[3], float size, int flags);
int SpawnSurfaceDust(float time, const float pos[3], ParticleList* list, uint32_t colour, float size);
int SpawnImpactPuff(float time, const float pos[3], ParticleList* list, uint32_t colour, float size);
void SpawnGroundDustUnder(const float point[3]);
// Dust where the last path of a round (its position, velocity and the ray
// cache slot of its shooter) met the ground, back-dated to that moment: the
// surface class, or 0 when the path does not meet the ground.
int SpawnGroundHitDust(const float pos[3], const float vel[3], uint32_t key);
void SpawnSpark(float time, const float pos[3], ParticleList* list, uint32_t colour);
void SpawnDebrisBurst(const float pos[3], const float vel[3], float minSpeed, float maxSpeed, float minSize,
                      float maxSize, int count, int trail);
void SpawnDebrisChip(float time, const float pos[3], const float vel[3], float minSpeed, float maxSpeed,
                     float minSize, float maxSize, ParticleList* list);
// Bullet and shell hits on an aircraft (4), by a vehicle (4), on a structure (7).
int SpawnHitDebris(const float point[3], const float targetVelocity[3]);
int SpawnGroundBurst(const float point[3]);
int SpawnSmallHitDebris(const float point[3]);
void DrawSurfaceDustList(ParticleList* list);
void DrawImpactPuffList(ParticleList* list);
void DrawSparkList(ParticleList* list);
// Chips tumble as triangles of the "doritos" texture, one corner triangle
// each; the draw call of a chip (GXDrawMesh unless a test records them).
void DrawDebrisChips(ParticleList* list);
extern void (*DrawChipMesh)(const K7DVertex* vertices, int count, const int16_t* indices, int indexCount);

// Explosions: the shock ring (the particle's life, size / 300 s), the
// fireball of its first 0.09 s, and up to four flash lights a frame.
void DrawShockRingList(ParticleList* list, int visibility);
void DrawShockRings();
void DrawFireballList(ParticleList* list);
// Places the explosion lights (slots 6..9) and the burning player's fire
// light (slot 5); returns the number of explosion lights set.
int SetupFlashLights(const SimEntity* player);
extern int (*ParticleSetLight)(int slot, const GXLight* light);
// Raised when a ring or fireball front sweeps past the eye this frame.
extern int32_t ParticleCameraJitter;
// The eye and the far plane the drawers measure against.
extern float ParticleEye[3];
extern float ParticleFarPlane;

// Flak bursts: the burst's sound (EXPLOSION_FLAK through the world events'
// sound slot) and one to five dark puffs that drift with the wind.
constexpr int SoundExplosionFlak = 127;
int FlakBurstParticles(float x, float y, float z);
void SpawnFlakSmokeParticle(float time, const float pos[3], ParticleList* list);
void DrawFlakSmokeList(ParticleList* list, float accelY, float windX, float windY, float windZ);
// 1 while 3D clouds draw the flak puffs among their own (not the band draw).
extern int32_t FlakInCloudPass;
// With 3D clouds each flak puff is a draw-list entry of its own, sorted
// among the cloud puffs: its projected sprite waits in a record of the frame.
constexpr int MaxSmokeSprites = 1000;
struct SmokeSprite {
  GXVertex vertices[4];
  int32_t textureSet;
  int32_t textureIndex;
};
extern SmokeSprite SmokeSprites[MaxSmokeSprites];
extern int32_t SmokeSpriteCount;  // records used this frame
// Ages, moves and queues the puffs of a list; stops once the frame's records
// are used. Returns the number queued.
int QueueFlakSmokeList(ParticleList* list, float accelY, float windX, float windY, float windZ);
void QueueFlakSmoke();
void DrawSmokeSprite(const SmokeSprite* sprite);

// Bomb craters: decals laid on the ground that fade by time and never lie
// on water. The pool size follows the effect detail.
constexpr int CraterCapacity = 130;
struct Crater {
  float position[3];
  float size;
  float turn;
  float tiltX, tiltZ;
  float fade;  // free at 0 or less
  char texture[20];
};
extern Crater Craters[CraterCapacity];
extern int32_t CraterPoolSize;
extern int32_t LiveCraters;
extern int32_t CratersInitialised;
int CraterPoolSizeFor(int effectDetail);
// The ground height and normal under a point; the terrain unless replaced.
extern float (*CraterGroundHeight)(float x, float z, float normal[3]);
// 1 when a crater is in view (the pool replaces those out of view first).
extern int (*CraterInView)(const Crater& crater);
// Adds a crater; returns the size it was fitted to, 0 when none was made.
float AddCrater(const float point[3], const float direction[3], float size);
// Every crater gone, the pool laid out afresh at the next ageing (a new
// mission).
void ClearCraters();
// Fades every crater by the elapsed time and draws those in view.
void AgeCraters(int effectDetail);
extern void (*DrawCraterDecal)(const Crater& crater);
// The decal laid on the ground through GX (the default of the slot).
void DrawCraterDecalGX(const Crater& crater);
