/*
 * Each frame this points the guns of an aircraft, sets or clears their triggers, and leaves the
 * shooting to the fireGuns hook. BomberGunners chooses a station table by aircraft type and
 * ServeStations works through it gun by gun, while both fighter routines go through ForwardGuns,
 * which has one target and one trigger decision for the whole battery. Target choices persist
 * between frames in the brain's targetIds, where -1 is an empty slot. Aim vectors live in the
 * target nodes, so a node must be led or solved before a gun is turned to it, and checks that
 * clear a trigger must follow the aiming that sets it.
 */
#include "ai/pilot/gunners.h"

#include <algorithm>
#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_tables.h"

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TurretRate = 2.0f;  // radians per second
// Applies to turrets and fixed guns alike, both when a station looks for a target and when a
// trigger is set.
constexpr float GunReach = 1000.0f;
// Largest swing of a fixed gun, in radians (about 2.6 degrees). AimFixedGun uses it for yaw and
// also for pitch around the mounted angle.
constexpr float FixedYaw = 0.0457321f;

enum Sector { Above, Below, Left, Right, Behind, Ahead };
// Lead goes through LeadTargetWithOwnSpeed, Solution through GunSolution from the gun's own
// muzzle, and LeadOrSolution changes between them at a distance of 500.
enum Aim { Lead, Solution, LeadOrSolution };

// gunId finds the gun and also indexes the brain's target slots, so two stations of one table must
// not share it. blink is added to the entity id to choose a blink toggle, which lets the stations
// of one aircraft fire out of step.
struct Station {
  int32_t gunId;
  Sector sector;
  Aim aim;
  int32_t blink;
  bool tailGuard;
};

constexpr Station B17Stations[] = {{0, Above, Lead, 0, true},  {1, Below, Lead, 1, false},
                                   {2, Left, Lead, 2, false},  {3, Right, Lead, 3, false},
                                   {4, Behind, Solution, 4, false}};
constexpr Station B24Stations[] = {{0, Above, Lead, 0, true}, {1, Below, Lead, 1, false}, {2, Left, Lead, 2, false},
                                   {3, Right, Lead, 3, false}, {4, Behind, Lead, 4, false},
                                   {5, Ahead, Lead, 5, false}};
// Guns 0, 3 and 4 all cover the front. Each has its own target slot, so they may settle on the
// same enemy.
constexpr Station B26Stations[] = {{1, Above, Lead, 1, true},  {6, Left, Lead, 6, false},
                                   {5, Right, Lead, 5, false}, {2, Behind, LeadOrSolution, 2, false},
                                   {0, Ahead, Lead, 0, false}, {3, Ahead, Lead, 3, false},
                                   {4, Ahead, Lead, 4, false}};
constexpr Station HE111Stations[] = {
    {2, Above, Lead, 1, true}, {1, Ahead, Lead, 1, false}, {0, Below, LeadOrSolution, 0, false}};
constexpr Station JU88Stations[] = {{0, Above, LeadOrSolution, 0, true}};

// Strictly inside the sector (acquiring), or admitting 0 (keeping).
bool InSector(Sector s, const float* aim, bool admitZero) {
  // Only one component is tested, so a sector is a whole half-space and sectors overlap: an aim of
  // (300, 50, -200) is Right, Above and Behind at once.
  const int axis = s == Above || s == Below ? 1 : s == Left || s == Right ? 0 : 2;
  const float v = aim[axis];
  const bool positive = s == Above || s == Right || s == Ahead;
  if (admitZero) return positive ? v >= 0 : v <= 0;
  return positive ? v > 0 : v < 0;
}

// Stations and ForwardGuns both empty their slot when the target they hold carries this flag.
bool Doomed(const TargetNode* n) { return (n->flags & TargetCrippledMate) != 0; }

GunNode* FindGun(Armament* arm, int32_t id) {
  for (GunNode* g = arm ? arm->guns : nullptr; g; g = g->next)
    if (g->gunId == id) return g;
  return nullptr;
}

void Fire(SimEntity* own) {
  if (PilotHooks.fireGuns) PilotHooks.fireGuns(own);
}

// Gives 0 when the object, the hook or the shape row is missing. The strict comparisons in
// PickTarget then fail for that node.
float ContactRadius(const TargetNode* n) {
  const float* row = n->object && PilotHooks.shapeRow ? PilotHooks.shapeRow(n->object->Subtype()) : nullptr;
  return row ? row[0] : 0.0f;
}

// Takes each station through damage and blink, then either the search for a target or the aiming
// at the one it holds. A slot filled in this frame is first aimed in a later one. The aircraft
// must not be null, which BomberGunners checks.
void ServeStations(PilotBrain* b, const Station* stations, int count) {
  SimEntity* own = b->controlled;
  auto* a = AsAircraftEntity(own);
  Armament* arm = own->GetArmament();
  RefreshBearings(b, &b->enemyAircraft);
  for (int k = 0; k < count; ++k) {
    const Station& s = stations[k];
    GunNode* gun = FindGun(arm, s.gunId);
    // The brain has twelve target slots, so a gun id outside 0 to 11 could not be given one.
    if (!gun || s.gunId < 0 || s.gunId >= 12) continue;
    // Only ids 0 to 6 are looked up in the component damage; a higher id counts as undamaged.
    const float damage = a && s.gunId < 7 ? a->componentDamage[DamageGunnerStation0 + s.gunId] : 0.0f;
    const int toggle = static_cast<int>((own->id + static_cast<uint32_t>(s.blink)) % kBlinkToggleCount);
    // The target slot is left alone here, so after a pause the station resumes with the enemy it
    // had.
    if (damage >= 50.0f || !BlinkToggles[toggle]) {
      gun->trigger = 0;
      continue;
    }
    int32_t& slot = b->targetIds[s.gunId];
    if (slot == -1) {
      // A random delay before the search, so gunners do not all react in the first frame an enemy
      // is near.
      if (!ChanceThisFrame(1.5f)) continue;
      TargetNode* best = nullptr;
      // The strict comparison keeps the earlier node on a tie: of 800, 600 and 600 the second is
      // taken.
      for (TargetNode* n = b->enemyAircraft; n; n = n->next)
        if (n->distance < GunReach && InSector(s.sector, n->aim, false) && !Doomed(n) &&
            (!best || n->distance < best->distance))
          best = n;
      if (best) {
        slot = best->objectId;
        b->targetSlotValues[s.gunId] = 0;
      }
      continue;
    }
    TargetNode* node = FindTargetNode(b->enemyAircraft, slot);
    if (!node) {
      slot = -1;
      continue;
    }
    // The trigger is cleared together with the slot, because it still holds what AimTurret last
    // wrote.
    if (Doomed(node) || !(node->flags & TargetSeen) || !InSector(s.sector, node->aim, true)) {
      slot = -1;
      gun->trigger = 0;
      continue;
    }
    const bool lead = s.aim == Lead || (s.aim == LeadOrSolution && node->distance >= 500.0f);
    if (lead) {
      LeadTargetWithOwnSpeed(b, node);
    } else {
      const float mount[3] = {gun->muzzle[0], gun->muzzle[1], gun->muzzle[2]};
      // A gun without a muzzle speed is solved with 750 here, while the forward guns fall back on
      // 700.
      GunSolution(b, node, mount, gun->muzzleSpeed > 0 ? gun->muzzleSpeed : 750.0f);
    }
    // The tolerance is about 5 degrees. AimTurret writes the trigger, so the two tests below have
    // to come after it; they can only take the shot away.
    AimTurret(b, gun, 0.0873f, node);
    if (FirstTargetInTurretCone(b, gun, node->distance, b->friendAircraft) != -1) gun->trigger = 0;
    // Holds fire while the gun points almost straight back (beyond about 175 degrees) and less
    // than about 9 degrees up, where its own tail stands.
    if (s.tailGuard && std::fabs(gun->mountYaw) > 3.05f && gun->mountPitch < 0.16f) gun->trigger = 0;
  }
  Fire(own);
}

// Slot 0 holds the single target of all forward guns. While the player flies, the target and its
// aim are still kept up to date but the triggers are not touched.
void ForwardGuns(PilotBrain* b, float minRange, float maxRange) {
  SimEntity* own = b->controlled;
  if (!own) return;
  RefreshBearings(b, &b->enemyAircraft);
  PickTarget(b, 0);
  // PickTarget leaves a held id as it is when the list is empty, so it is dropped here.
  if (!b->enemyAircraft) b->targetIds[0] = -1;
  if (b->targetIds[0] == -1) return;
  TargetNode* node = FindTargetNode(b->enemyAircraft, b->targetIds[0]);
  if (!node || Doomed(node)) {
    b->targetIds[0] = -1;
    return;
  }
  // Has to precede the test of aim[2] below, since it rewrites the node's aim.
  const bool aimed = AimForwardGuns(b, node);
  if (b->PlayerFlies()) return;
  Armament* arm = own->GetArmament();
  const bool friendInWay = FirstTargetInGunCone(b, node->distance, b->friendAircraft) != -1;
  const bool fire = aimed && !friendInWay && node->aim[2] >= 0 && node->distance >= minRange &&
                    node->distance <= maxRange;
  // One gun that bears is enough to fire them all, including guns that AimFixedGun has just put
  // back to rest.
  for (GunNode* g = arm ? arm->guns : nullptr; g; g = g->next) g->trigger = fire ? 1 : 0;
  Fire(own);
}

}  // namespace

float FoldHalfPi(float p) {
  while (p > Pi / 2 || p < -Pi / 2) p = p > Pi / 2 ? Pi - p : -Pi - p;
  return p;
}

bool AimTurret(PilotBrain*, GunNode* gun, float tolerance, const TargetNode* node) {
  // Without a target the wanted angles stay 0, so the turret swings back toward straight ahead at
  // its normal rate instead of stopping.
  bool fire = node && node->objectId != -1;
  float yaw = 0, pitch = 0;
  if (fire) {
    const float x = node->aim[0], y = node->aim[1], z = node->aim[2];
    yaw = std::atan2(x, z);
    pitch = std::atan2(y, std::sqrt(x * x + z * z));
  }
  const float step = TurretRate * FrameStep;
  const float yawError = WrapPi(yaw) - WrapPi(gun->mountYaw);
  // The error is the one before this frame's slew. A turret that only now comes within tolerance
  // gets its trigger in the next frame at the earliest.
  if (std::fabs(yawError) > tolerance) fire = false;
  gun->mountYaw += std::clamp(yawError, -step, step);
  const float pitchWanted = FoldHalfPi(pitch - gun->mountPitch);
  if (std::fabs(pitchWanted) > tolerance) fire = false;
  gun->mountPitch += std::clamp(pitchWanted, -step, step);
  // The stops are applied after the step. With yawMax 1.0 and a target at 1.2 an error of 0.2
  // remains, which is above the stations' tolerance and keeps the trigger off.
  gun->mountYaw = WrapPi(std::clamp(gun->mountYaw, gun->yawMin, gun->yawMax));
  gun->mountPitch = FoldHalfPi(std::clamp(gun->mountPitch, gun->pitchMin, gun->pitchMax));
  if (node && node->distance > GunReach) fire = false;
  gun->trigger = fire ? 1 : 0;
  return fire;
}

void RestGun(GunNode* gun) {
  gun->mountYaw = gun->row ? gun->row->mountYaw : 0.0f;
  gun->mountPitch = gun->row ? gun->row->mountPitch : 0.0f;
}

bool AimFixedGun(PilotBrain* b, GunNode* gun, TargetNode* node, float chance) {
  const int skill = std::min(b->skill, 100);
  // The chance passed in counts only for the player's aircraft. For others skill replaces it: 49
  // gives 0.35 and 50 gives 0.65.
  if (b->controlled != PlayerEntity)
    chance = skill < 25 ? 0.1f : skill < 50 ? 0.35f : skill < 75 ? 0.65f : 1.0f;
  // A failed draw leaves the gun at the angles it already had; RestGun is not reached.
  if (RandomFloat(1.0f) > chance) return false;
  bool fire = node && node->objectId != -1;
  if (fire) {
    // Components larger than the box are pulled toward zero by its size, so near misses count as
    // aimed. With RealSize an aim of (10, 0.3, 400) becomes (8, 0.3, 399). The change stays in the
    // node, where AimForwardGuns reads it for its mean.
    const float f = Settings.RealSize ? 1.0f : 1.65f;
    const float box[3] = {2 * f, 0.5f * f, f};
    for (int i = 0; i < 3; ++i)
      if (std::fabs(node->aim[i]) > box[i]) node->aim[i] -= std::copysign(box[i], node->aim[i]);
    const float x = node->aim[0], y = node->aim[1], z = node->aim[2];
    float yaw = std::atan2(x, z), pitch = std::atan2(y, std::sqrt(x * x + z * z));
    const float rest = gun->row ? gun->row->mountPitch : 0.0f;
    if (yaw > FixedYaw) {
      if (!(yaw < 0.1143191f)) fire = false;
      yaw = FixedYaw;
    } else if (yaw < -FixedYaw) {
      yaw = -FixedYaw;
      fire = false;
    }
    // The band follows the mounting: a rest pitch of 0.02 allows about -0.026 to 0.066.
    if (pitch > rest + FixedYaw || pitch < rest - FixedYaw) {
      pitch = std::clamp(pitch, rest - FixedYaw, rest + FixedYaw);
      fire = false;
    }
    gun->mountYaw = yaw;
    gun->mountPitch = pitch;
    if (node->distance > GunReach) fire = false;
  }
  // The deflection set above lasts only if the gun fires.
  if (!fire) RestGun(gun);
  return fire;
}

void AimGunAtTarget(PilotBrain* b, GunNode* gun, int listKind) {
  if (listKind != 0 && listKind != 1) return;
  TargetNode* list = listKind == 0 ? b->enemyAircraft : b->enemyVehicles;
  TargetNode* node = b->targetIds[0] == -1 ? nullptr : FindTargetNode(list, b->targetIds[0]);
  if (!node) {
    RestGun(gun);
    return;
  }
  // GunneryDifficulty matters only when the controlled aircraft is PlayerEntity, because
  // AimFixedGun replaces the chance for others.
  AimFixedGun(b, gun, node, Settings.GunneryDifficulty);
}

bool AimForwardGuns(PilotBrain* b, TargetNode* node) {
  Armament* arm = b->controlled ? b->controlled->GetArmament() : nullptr;
  bool any = false;
  float sum[3] = {0, 0, 0};
  int n = 0;
  for (GunNode* g = arm ? arm->guns : nullptr; g; g = g->next) {
    if (!(node->flags & TargetSolutionDone)) {
      const float mount[3] = {g->muzzle[0], g->muzzle[1], g->muzzle[2]};
      GunSolution(b, node, mount, g->muzzleSpeed > 0 ? g->muzzleSpeed : 700.0f);
    }
    if (!b->PlayerFlies() && AimFixedGun(b, g, node, 1.0f)) any = true;
    for (int i = 0; i < 3; ++i) sum[i] += node->aim[i];
    ++n;
  }
  // The node ends up with the mean of the aims seen by the guns: x values of 4 and 6 leave 5. With
  // no guns the aim stays as it was.
  if (n)
    for (int i = 0; i < 3; ++i) node->aim[i] = sum[i] / n;
  return any;
}

bool PickTarget(PilotBrain* b, int slot) {
  int32_t& id = b->targetIds[slot];
  // An empty slot takes the nearest enemy within TargetAxisCutoff. A filled one is changed only by
  // the cone test further down.
  if (id == -1) {
    TargetNode* best = nullptr;
    for (TargetNode* n = b->enemyAircraft; n; n = n->next)
      if (n->distance < TargetAxisCutoff && !Doomed(n) && (!best || n->distance < best->distance)) best = n;
    if (!best) return false;
    id = best->objectId;
    b->targetSlotValues[slot] = 0;
    return true;
  }
  // Despite the name the limits do not widen with distance: a contact radius of 6 allows 30
  // sideways and 20 up or down.
  auto inCone = [](const TargetNode* n) {
    const float r = ContactRadius(n);
    return std::fabs(n->aim[0]) < 5 * r && std::fabs(n->aim[1]) < 5 * r * 0.6666667f && n->distance < 2000.0f;
  };
  TargetNode* current = FindTargetNode(b->enemyAircraft, id);
  if (current && inCone(current)) return false;
  TargetNode* last = nullptr;
  // The walk does not stop at a match, so the last one in the list wins, not the nearest.
  for (TargetNode* n = b->enemyAircraft; n; n = n->next)
    if (n != current && inCone(n)) last = n;
  // With nobody else in the cone the old id stays, even if its target has left the cone.
  if (!last) return false;
  id = last->objectId;
  b->targetSlotValues[slot] = 0;
  return true;
}

int32_t FirstEnemyInForwardCone(PilotBrain* b, float range) {
  for (TargetNode* n = b->enemyAircraft; n; n = n->next) {
    // An aim already computed in this frame is reused; PilotBrain::Think clears the flag before
    // the gun and state routines run.
    if (!(n->flags & TargetAimedThisFrame) && !LeadTarget(b, n)) continue;
    const float x = n->aim[0], y = n->aim[1], z = n->aim[2];
    if (!(n->distance < range) || !(z > 0)) continue;
    // The permitted offset shrinks with distance ahead: three contact radii at z 250, two at 500
    // and one at 750.
    const float r = ContactRadius(n) * (1.0f + 0.004f * (750.0f - z));
    if (x * x + y * y <= r * r) return n->objectId;
  }
  return -1;
}

// A minimum of -1 sets no lower limit. The 2000 is not reached in practice, as AimFixedGun refuses
// a shot beyond GunReach.
void FighterGuns(PilotBrain* b) { ForwardGuns(b, -1.0f, 2000.0f); }
void ShortRangeFighterGuns(PilotBrain* b) { ForwardGuns(b, 7.4f, 750.0f); }

// The counts are written by hand and must match the table lengths, or ServeStations would skip
// stations or read past the end.
void BomberGunners(PilotBrain* b) {
  if (!b->controlled) return;
  switch (b->controlled->Subtype()) {
    case SubtypeB17:
      return ServeStations(b, B17Stations, 5);
    case SubtypeB24:
      return ServeStations(b, B24Stations, 6);
    case SubtypeB26:
      return ServeStations(b, B26Stations, 7);
    case SubtypeHE111:
      return ServeStations(b, HE111Stations, 3);
    case SubtypeJU88:
      return ServeStations(b, JU88Stations, 1);
    default:
      return;
  }
}

void InstallGunners() {
  PilotHooks.fighterGuns = FighterGuns;
  PilotHooks.shortRangeFighterGuns = ShortRangeFighterGuns;
  PilotHooks.gunners = BomberGunners;
  // The assist runs while the setting gives it a chance at all (EASY and
  // MODERATE); at HARD the player's guns stay as mounted.
  WeaponHooks.aimGunAtTarget = [](SimEntity* owner, GunNode* gun) {
    PilotBrain* b = Settings.GunneryDifficulty > 0 ? PilotBrainOf(owner) : nullptr;
    if (b) AimGunAtTarget(b, gun, 0);
  };
}
