// Explosions: a flat ring spreading over the ground, a short fireball and a
// flash light while the blast is young. A front that sweeps past the eye
// raises the camera jitter the next frame shakes with.
#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "gx/GXLight.h"
#include "scene/effects/particles.h"

int (*ParticleSetLight)(int slot, const GXLight* light) = GXSetLight;
int32_t ParticleCameraJitter = 0;
float ParticleEye[3] = {0, 0, 0};
float ParticleFarPlane = 1e9f;

namespace {

// EstimateDistance takes the squared distance, so no root is taken here.
float EyeDistance(const Particle* p) {
  const float dx = p->position[0] - ParticleEye[0], dy = p->position[1] - ParticleEye[1],
              dz = p->position[2] - ParticleEye[2];
  return EstimateDistance(dx * dx + dy * dy + dz * dz);
}

// Fires only while the front is less than 60 units past the eye: at radius 300 an eye 250 away
// shakes, one 200 away no longer does. It only ever sets the flag; clearing it is left to the
// reader.
void Jitter(float eyeDistance, float radius) {
  const float d = eyeDistance - radius;
  if (d > -60.0f && d < 0.0f) ParticleCameraJitter = 1;
}

// The two flash-light records; only position and intensity change per use.
GXLight FlashLight(float r, float g, float b, const float specularColour[3], float attenuation) {
  GXLight l{};
  l.type = 2;
  l.diffuse[0] = r, l.diffuse[1] = g, l.diffuse[2] = b, l.diffuseAlpha = 1.0f;
  for (int a = 0; a < 3; ++a) l.specular[a] = specularColour[a];
  l.attenuation[1] = attenuation;
  // Copies the bits of the integer 4 unchanged into the field, without a numeric conversion.
  const int32_t four = 4;
  std::memcpy(&l.unused29, &four, 4);
  return l;
}

}  // namespace

// Draws the rings of one list and is also where explosion particles are released. The next pointer
// is read first because the release may reuse the link.
void DrawShockRingList(ParticleList* list, int visibility) {
  for (Particle* p = list->head; p;) {
    Particle* next = p->next;
    const float f = (ParticleClock - p->birth) * p->inverseLife;
    // The cubic fade drops to the 0.025 limit at about 71 % of the life, so a ring is released
    // well before its time is up.
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, 3.0f);
    if (f >= 1.0f || fade <= 0.025f) {
      ReleaseParticle(list, p);
      p = next;
      continue;
    }
    // Grows evenly with age, which makes size the spreading speed in units a second.
    const float radius = (ParticleClock - p->birth) * p->size;
    const float d = EyeDistance(p);
    // The colour field holds a visibility tag here, not a colour. A ring with another tag or
    // beyond the far plane is not drawn and raises no jitter, but it still ages and is released
    // above.
    if (d < ParticleFarPlane && static_cast<int>(p->colour) == visibility) {
      Jitter(d, radius);
      // Without blending the ring steps through five textures by its fade.
      const int index = ParticleBlendCapable ? 0 : fade > 0.8f ? 1 : fade > 0.6f ? 2 : fade > 0.4f ? 3 : fade > 0.2f ? 4 : 5;
      // The ring lies flat over the ground, four units above the blast.
      const ParticleSprite s{{p->position[0], p->position[1] + 4.0f, p->position[2]},
                             radius,
                             0,
                             (PackAlpha(fade) << 24) | 0xFFFFFFu,
                             RingTexture,
                             index,
                             SpriteFlat};
      DrawParticleSprite(s);
      ++ParticleSpritesDrawn;
    }
    p = next;
  }
}

// Flushes once after all the bands, so their sprites go out together.
void DrawShockRings() {
  for (int band = 0; band < ParticleBands; ++band) DrawShockRingList(ExplosionLists[band], 1);
  FlushParticleSprites();
}

// Walks the same kind of particle as the rings but never releases one, so it can step through the
// list directly.
void DrawFireballList(ParticleList* list) {
  if (!ParticleBlendCapable) return;
  for (Particle* p = list->head; p; p = p->next) {
    const float age = ParticleClock - p->birth;
    // The factor is 1 / 0.09, so the fireball lasts 0.09 s whatever the particle's own life. The
    // small exponent keeps it bright almost to the end: halfway through, the fade is still 0.87.
    const float f = age * 11.111111f;
    const float fade = f >= 1.0f ? 0.0f : std::pow(1.0f - f, 0.2f);
    if (f >= 1.0f || fade <= 0.025f) continue;  // the ring releases the particle
    // Three times as fast as the ring of the same blast.
    const float radius = 3.0f * age * p->size;
    const float d = EyeDistance(p);
    if (d >= ParticleFarPlane) continue;
    Jitter(d, radius);
    const ParticleSprite s{{p->position[0], p->position[1] + 8.0f, p->position[2]}, radius, 0,
                           (PackAlpha(fade) << 24) | 0xFFFFFFu, BlastTexture, 0};
    DrawParticleSprite(s);
    ++ParticleSpritesDrawn;
  }
}

// Fills slots 6 to 9 with the first four blasts that are bright enough, in band and list order,
// and keeps slot 5 for the player's own light. The result counts only the blast lights.
int SetupFlashLights(const SimEntity* player) {
  static const float explosionSpecular[3] = {0.30f, 0.20f, 0.10f}, none[3] = {0, 0, 0};
  int slot = 6;
  for (int band = 0; band < ParticleBands && slot <= 9; ++band)
    for (Particle* p = ExplosionLists[band]->head; p && slot <= 9; p = p->next) {
      const float b = (ParticleClock - p->birth) * p->inverseLife;
      if (b >= 1.0f) continue;
      // The eighth power falls below 0.01 at about 44 % of the life, which frees the slot for a
      // younger blast.
      const float c = std::pow(1.0f - b, 8.0f);
      if (c <= 0.01f) continue;
      GXLight l = FlashLight(0.98f, 0.60f, 0.30f, explosionSpecular, 0.0003f);
      l.position[0] = p->position[0], l.position[1] = p->position[1] + 100.0f, l.position[2] = p->position[2];
      l.intensity = 1.5f * c;
      if (ParticleSetLight) ParticleSetLight(slot, &l);
      ++slot;
    }
  if (player && player->stateWord != 0) {
    const float t = ParticleClock;
    GXLight l = FlashLight(0.95f, 0.60f, 0.20f, none, 0.005f);
    l.position[0] = player->position[0], l.position[1] = player->position[1] + 2.0f,
    l.position[2] = player->position[2];
    // Three sines of unrelated pace make an irregular flicker around 0.6. Together they can swing
    // by 0.65, so the sum can fall just below zero and has to be clamped.
    l.intensity = std::fmax(
        0.0f, 0.6f + 0.25f * (std::sin(19.17f * t) + 0.75f * std::sin(27.25f * t) + 0.85f * std::sin(23.23f * t)));
    if (ParticleSetLight) ParticleSetLight(5, &l);
  }
  return slot - 6;
}
