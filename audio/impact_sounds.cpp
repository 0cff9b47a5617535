// The impact sounds of damage events and the creaks and rips of structural
// stress.
#include "audio/ambient_sound.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"

namespace {

// Turns damage events into sounds, radio calls and jolts. PlayDamageEventSounds unpacks the
// payload and branches on its kind; gun and cannon kinds go through BulletHit, which draws lots
// between a burst, a ricochet and a single hit. Kinds that do not return early then reach a second
// stage that adds an explosion by amount, so one event can play two sounds. The radio and jolt
// calls go through AmbientWorld hooks, which may be unset. PlayStressEffect stands apart and only
// chooses the side a stress sound comes from.
constexpr float kHalfPi = 1.57079632679f;

bool Soldierly(const SimEntity* e) {
  const int32_t s = e->Subtype();
  return s == 0x301D || s == 0x3025 || s == 0x4014;
}

void Radio(int32_t kind, SimEntity* speaker) {
  if (AmbientWorld.radioSay) AmbientWorld.radioSay(kind, speaker);
}

bool PlayerSide(SimEntity* e) { return AmbientWorld.playerSide ? AmbientWorld.playerSide(e) != 0 : false; }

void Jolt(SimEntity* victim, int strength) {
  // Only the player's own entity is jolted; for other victims the strength is dropped.
  if (victim == PlayerEntity && AmbientWorld.forceJolt) AmbientWorld.forceJolt(strength);
}

// Gun and cannon rounds: a burst of hits, a ricochet or a single hit.
void BulletHit(SimEntity* victim, float amount, float bearing, int percentPerAmount, int32_t single, bool gun) {
  if (Soldierly(victim)) {
    PlayEffect(HUMAN_DIE, victim, 0, 0.0f);
    return;
  }
  // The caller has already dropped vehicle hits under 2, so this covers 2 up to 3: a ricochet or
  // nothing.
  if (victim->Category() == CategoryVehicle && amount < 3.0f) {
    if (RandomPercent(30)) PlayEffect(RICOCHET, victim, 0, bearing);
    return;
  }
  // The burst chance grows with the amount: 6 at 5 percent per unit gives 30, at 3 per unit 18.
  // The ricochet is a second draw, made only when this one fails.
  if (RandomPercent(static_cast<int16_t>(static_cast<int>(amount * static_cast<float>(percentPerAmount)))))
    PlayEffect(HIT_MULTIPLE, victim, 0, bearing);
  else if (RandomPercent(15))
    PlayEffect(RICOCHET, victim, 0, bearing);
  else {
    PlayEffect(single, victim, 0, bearing);
    // Played on top of the single hit, not instead of it.
    if (gun && RandomPercent(10)) PlayEffect(HIT_GUNB, victim, 0, bearing);
  }
}

}  // namespace

void PlayDamageEventSounds(SimEntity* victim, const uint8_t* payload, float) {
  if (!victim || !payload) return;
  const int32_t shooter = EventWord(payload, 0);
  const int32_t kind = EventWord(payload, 3);
  const float amount = EventFloat(payload, 4);
  const float bearing = EventFloat(payload, 8);
  // Leaves before the switch, so such a hit is not reported on the radio either.
  if (victim->Category() == CategoryVehicle && amount < 2.0f) return;
  const bool aircraft = victim->Category() == CategoryAircraft;
  switch (kind) {
    case 0:
    case 1:
      BulletHit(victim, amount, bearing, kind == 0 ? 5 : 3, kind == 0 ? HIT_GUN : HIT_CANNON, kind == 0);
      if (AmbientWorld.radioReportHit) AmbientWorld.radioReportHit(victim, shooter);
      break;
    case 2:
      PlayEffect(HIT_FLAK, victim, 0, bearing);
      if (aircraft && PlayerSide(victim)) Radio(9, victim);
      break;
    case 3:
      PlayEffect(MIDAIR_CRASH, victim, 0, bearing);
      Jolt(victim, 8);
      if (aircraft && PlayerSide(victim)) Radio(11, victim);
      break;
    case 4: {
      const float speed = victim->speed;
      if (speed > 110.0f) PlayEffect(CRASH_1, victim, 0, bearing), Jolt(victim, 8);
      else if (speed > 40.0f) PlayEffect(BELLY_HIT, victim, 0, bearing), Jolt(victim, 8);
      else if (speed > 20.0f) PlayEffect(BELLY_SCRAPE, victim, 0, bearing), Jolt(victim, 6);
      if (victim != PlayerEntity && speed > 20.0f && PlayerSide(victim)) Radio(1, victim);
      break;
    }
    case 9:
    case 10: PlayEffect(HIT_SHELL, victim, 0, bearing); break;
    default: break;
  }
  // Kind 8 has its own thresholds and returns, so it never gets a second explosion below. An
  // amount of 80 is medium here but large for the other kinds.
  if (kind == 8) {
    if (amount > 90.0f) {
      PlayEffect(EXPLOSION_LG, victim, 0, bearing);
      Radio(11, victim);
    } else if (amount > 70.0f) {
      PlayEffect(EXPLOSION_MED, victim, 0, bearing);
    } else if (amount > 40.0f) {
      PlayEffect(EXPLOSION_SM, victim, 0, bearing);
    }
    return;
  }
  // A kind 4 event at speed 105 with amount 60 plays BELLY_HIT above and EXPLOSION_MED here; at
  // 100 or less it keeps only the first.
  if (kind == 5 || (kind == 4 && victim->speed <= 100.0f)) return;
  if (amount > 70.0f) PlayEffect(EXPLOSION_LG, victim, 0, bearing);
  else if (amount > 50.0f) PlayEffect(EXPLOSION_MED, victim, 0, bearing);
  else if (amount > 25.0f) PlayEffect(EXPLOSION_SM, victim, 0, bearing);
}

void PlayStressEffect(int32_t id, SimEntity* entity, int firstSide, int secondSide) {
  if (!firstSide && !secondSide) return;
  // One side gives plus or minus a quarter turn; both cancel to 0, straight ahead.
  const float offset = (firstSide ? kHalfPi : 0.0f) + (secondSide ? -kHalfPi : 0.0f);
  PlayEffect(id, entity, 0, offset);
}
