// The world event dispatcher: drains queue 0 once a frame and acts on each
// event; hits and explosions apply their damage here, so every machine
// applies the same hits in the same order.
//
// Events from a peer carry the sender's slot. Those that create, remove,
// move, deactivate, revive or re-arm an entity, or change its control
// state, flags or waypoints, are taken only for entities that peer owns (the
// top byte of the id is the owner's slot); hits only from a source it owns
// (or, without a source, on a target it owns); chat and radio calls only
// under a speaker it owns. Kill credits come from the victim's machine for a killer it does not
// own, so they cannot be checked this way.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/event_dispatch.h"
#include "core/world/event_helpers.h"
#include "core/base/random.h"
#include "core/world/replicas.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "core/base/net_interface.h"
#include "platform/win/clock.h"

namespace {

// Turns queued world events into changes to entities, mission tallies and the held start of a
// session. DispatchWorldEvents copies each payload of acceptable length and passes it to Dispatch,
// which validates the length for the code and lets one case or helper act on it. An explosion
// changes no damage itself: the machine that owns its source works out the hits and schedules
// them, and hit events go through Hit to the aircraft, vehicle or structure handler. Sound,
// effects and other services are reached through WorldEventHooks, whose entries may be null.
// Random numbers are drawn before the hook tests, so a missing hook does not shift the sequence.
constexpr int EffectExplosion = 79;
constexpr int ExplosionImpactKind = 6;
constexpr int SurfaceWater = 2;
constexpr int SoundGuns = 126;
constexpr int SoundCannons = 124;
constexpr uint32_t GunsFiring = 0x40000000;
constexpr uint32_t CannonsFiring = 0x20000000;

uint32_t LocalMachine() { return EntityIdBase() >> 24; }
// The cast to unsigned keeps the shift from copying the sign bit: id -1 gives machine 0xFF, not a
// negative number.
uint32_t Machine(int32_t id) { return static_cast<uint32_t>(id) >> 24; }
// A negative origin means no peer sent the event, and it passes for any id. Otherwise the top byte
// decides: 0x03000012 passes for origin 3 and no other peer.
bool OwnedBy(int32_t id, int origin) { return origin < 0 || Machine(id) == static_cast<uint32_t>(origin); }
bool IsLocal(const SimEntity* e) { return !(e->flags & EntityFlagRemote); }
bool IsBridge(int32_t s) { return s == 0x2000 || s == 0x2002 || s == 0x2004; }
bool IsMediumBomber(int32_t s) { return (s >= 0x1007 && s <= 0x1009) || s == 0x100B; }
bool IsHeavyBomber(int32_t s) { return s == 0x1006 || s == 0x100A; }
bool IsRocket(int32_t s) { return s == 0x5007 || s == 0x5008; }

void Message(const char* text) {
  if (WorldEventHooks.addMessage) WorldEventHooks.addMessage(text, EventChatColour);
}
void Smoke(SimEntity* e) {
  if (WorldEventHooks.emitDamageSmoke) WorldEventHooks.emitDamageSmoke(e);
}
void Tally(int32_t subtype, float share) {
  if (WorldEventHooks.tallyKill) WorldEventHooks.tallyKill(subtype, share);
}
void Sounds(SimEntity* e, const uint8_t* payload, float previous) {
  if (WorldEventHooks.playDamageEventSounds) WorldEventHooks.playDamageEventSounds(e, payload, previous);
}
void SoundAt(int effect, const float* position) {
  if (WorldEventHooks.playEffectAt) WorldEventHooks.playEffectAt(effect, position, 0, 0);
}
// The result is the kind of surface struck. Without a hook it is 0, which is not SurfaceWater, so
// an explosion still goes on to its crater and sound.
int Impact(const float* position, const float* direction, float size, int kind) {
  return WorldEventHooks.spawnImpactEffect ? WorldEventHooks.spawnImpactEffect(position, direction, size, kind) : 0;
}
bool GroupMember(SimEntity* v) { return WorldEventHooks.isGroupMember && WorldEventHooks.isGroupMember(v); }
void GroupStrength(SimEntity* v, float amount) {
  if (WorldEventHooks.updateGroupStrength) WorldEventHooks.updateGroupStrength(v, amount);
}
// 7 or 6, drawn whether or not a soldier service is installed, so that
// every machine draws the same numbers.
int FallState() { return RandomOneToN(2) == 1 ? 7 : 6; }

// Null in gives null out, so callers can pass the result of FindEntity straight in.
AircraftEntity* AsAircraft(SimEntity* e) {
  return e && e->Category() == CategoryAircraft ? dynamic_cast<AircraftEntity*>(e) : nullptr;
}

// The result indexes the per-class arrays of MissionKills; -1, as for 0x100D, marks a subtype that
// is not counted.
int VictimClass(int32_t s) {
  if ((s >= 0x1000 && s <= 0x1005) || s == 0x100C) return 0;
  if (s >= 0x1006 && s <= 0x100B) return 1;
  if (s == 0x100E || s == 0x100F) return 2;
  return -1;
}

}  // namespace

// Books a destroyed aircraft as a loss or a kill, seen from the player's side. The count goes up
// by one whatever the share, while the credit goes up by the share. Without a player entity it is
// booked as a loss.
void CountAircraftKill(AircraftEntity* a, float share) {
  const int c = VictimClass(a->Subtype());
  if (c < 0) return;
  if (!PlayerEntity || a->side == PlayerEntity->side) {
    MissionKills.losses[c] += 1;
    MissionKills.lossCredit[c] += share;
    return;
  }
  MissionKills.kills[c] += 1;
  MissionKills.killCredit[c] += share;
  if (c != 0) return;
  if (a->velocity[0] > 20 || a->velocity[1] > 20 || a->velocity[2] > 20) {
    MissionKills.fastKillTotal += share;
    // The total is not reset here, so once it reaches 7 each further kill that gets this far rolls
    // again. RollUfoChance comes last so that it runs only when the other two conditions hold.
    if (MissionKills.fastKillTotal >= 7.0f && UfoAllowed && RollUfoChance()) {
      int kind = RandomOneToN(2) - 1;
      if (WorldEventHooks.spawnUfo) WorldEventHooks.spawnUfo(PlayerEntity, kind);
    }
  }
  MissionKills.fighterCredit[(a->flags & EntityFlagPlayerToo) ? 1 : 0] += share;
}

namespace {

// The least hit handler while the damage model has none: the amount goes
// onto the total; 100 or more is a kill.
int DefaultHit(SimEntity* e, float amount, int, int) {
  auto* a = static_cast<AircraftEntity*>(e);
  a->totalDamage += amount;
  return a->totalDamage >= 100.0f;
}

// Applies one hit to an aircraft. The order matters: bomber scaling comes before the smoke test,
// the player's invulnerability setting after it, and the sounds at the end see the final amount
// together with the damage from before the hit.
void HitAircraft(AircraftEntity* a, SimEntity* source, const uint8_t* p, float amount) {
  const int32_t zone = EventWord(p, 2);
  const int32_t kind = EventWord(p, 3);
  const int32_t s = a->Subtype();
  // Kept because the hit handler changes totalDamage, while smoke and sounds depend on the state
  // before the hit.
  const float previous = a->totalDamage;
  const bool isPlayer = a == PlayerEntity;
  if (kind == 3 || kind == 4) {
    // The factors stack for 0x100A, which is in the heavy group: an amount of 10 becomes 20 and
    // then 25.
    if (IsMediumBomber(s)) amount *= 1.6f;
    if (IsHeavyBomber(s)) amount *= 2.0f;
    if (s == 0x100A) amount *= 1.25f;
  }
  if (amount > 25 && previous < 100) Smoke(a);
  bool damage = true;
  if (isPlayer) {
    // Setting 2 skips damage, attacker tracking and the push on the aircraft, but the sounds below
    // still play. Setting 1 lets 40 percent through, so 50 becomes 20.
    if (Settings.Invulnerable == 2)
      damage = false;
    else if (Settings.Invulnerable == 1)
      amount *= 0.4f;
  }
  if (damage) {
    // Zones from 10 up are the propellers. They bypass the hit handler, so they neither record an
    // attacker nor count a kill here.
    if (zone >= 10) {
      if (WorldEventHooks.applyAircraftDamage) WorldEventHooks.applyAircraftDamage(a, zone, amount);
    } else {
      // The pair shifts only when the attacker changes; repeated hits by one aircraft would
      // otherwise push the earlier attacker out of previousAttacker.
      if (source && source->Category() == CategoryAircraft && a->lastAttacker != static_cast<int32_t>(source->id)) {
        a->previousAttacker = a->lastAttacker;
        a->lastAttacker = static_cast<int32_t>(source->id);
      }
      auto handler = reinterpret_cast<AircraftHitFn>(a->hitHandler);
      int killed = (handler ? handler : DefaultHit)(a, amount, zone, kind);
      // A hit that gets here leaves at least 1 on the total, even when its amount was 0.
      if (a->totalDamage < 1.0f) a->totalDamage = 1.0f;
      // Aircraft other than the player's count as killed before reaching 100: above 72 when slower
      // than 20, or above 40 when the hit is of kind 4. This affects the accounting only;
      // totalDamage is not raised.
      if (!isPlayer && ((a->totalDamage > 72 && a->speed < 20) || (kind == 4 && a->totalDamage > 40))) killed = 1;
      // killCounted limits the credit to once per life, since hits may go on landing on a wreck.
      // Revive clears it.
      if (killed && !a->killCounted) {
        a->killCounted = 1;
        float share = WorldEventHooks.killCreditShare
                          ? WorldEventHooks.killCreditShare(a, PlayerEntity ? PlayerEntity->id : 0)
                          : 1.0f;
        Tally(s, share);
        if (isPlayer) AnnouncePlayerKilled();
        CountAircraftKill(a, share);
      }
    }
    // Only the machine on which the aircraft is not a replica alters its motion.
    if ((kind == 3 || kind == 8) && IsLocal(a)) {
      if (WorldEventHooks.addBodyRates) WorldEventHooks.addBodyRates(a, EventFloat(p, 5), EventFloat(p, 7), EventFloat(p, 6));
      // Zones 5 and 6 slow the aircraft six times as much: an amount of 100 leaves 0.8 of the
      // velocity there and about 0.967 elsewhere. From 500 up the factor for zones 5 and 6 would
      // turn negative and reverse the flight, hence the clamp.
      float factor = (zone == 5 || zone == 6) ? 1.0f - amount * 0.002f : 1.0f - amount * 0.00033333333f;
      if (factor < 0) factor = 0;
      if (a->speed < 5) factor *= 0.5f;
      if (WorldEventHooks.scaleEntityVelocity) WorldEventHooks.scaleEntityVelocity(a, factor);
    }
  }
  if (isPlayer || amount > 1.5f) Sounds(a, p, previous);
}

// Applies one hit to a vehicle. The new amount is added near the end, so the tests before that
// compare the damage before the hit with what it will become.
void HitVehicle(VehicleEntity* v, SimEntity* source, const uint8_t* p, float amount) {
  const int32_t s = v->Subtype();
  const float previous = v->damage;
  const bool local = IsLocal(v);
  if (s == 0x301D) {
    // The soldier falls on the first damaging hit only; after that damage is above 0.
    if (amount > 0 && v->damage <= 0) {
      int state = FallState();
      if (WorldEventHooks.setSoldierState) WorldEventHooks.setSoldierState(v, state);
    }
  } else if (s != 0x3025 && amount > 10 && previous < 90) {
    Smoke(v);
  }
  // The kill is tallied when damage crosses 60, well before the explosion at 100. With 50 before
  // the hit and an amount of 15 it counts now; the next hit starts at 65 and does not.
  if (previous < 60 && previous + amount >= 60) {
    Tally(s, source && source == PlayerEntity ? 1.0f : 0.0f);
    if (local && GroupMember(v) && WorldEventHooks.countDivisionLoss) WorldEventHooks.countDivisionLoss(v);
  }
  // The same crossing test makes the vehicle blow up once. Subtypes 0x301D and 0x3025 are left
  // out, as they fall instead of exploding.
  if (previous < 100 && previous + amount >= 100 && s != 0x301D && s != 0x3025) {
    const float down[3] = {0, -100, 0};
    // Drawn into a variable ahead of the call, so the draw takes place even when no impact hook is
    // installed.
    float size = RandomFloat(100) + 60;
    Impact(v->position, down, size, 0);
    SoundAt(EffectExplosion, v->position);
    if (local) {
      if (RandomOneToN(10) > 5 && WorldEventHooks.spawnRunningSoldier) WorldEventHooks.spawnRunningSoldier(v->position);
      // A second, separate draw: one wreck can release no soldier, one or two, and the second
      // starts a little to the side of the first.
      if (RandomOneToN(10) > 5 && WorldEventHooks.spawnRunningSoldier) {
        const float beside[3] = {v->position[0] + 1, v->position[1], v->position[2] + 3};
        WorldEventHooks.spawnRunningSoldier(beside);
      }
      if (GroupMember(v)) GroupStrength(v, 100 - previous);
    }
  }
  if (local && previous < 100 && GroupMember(v)) GroupStrength(v, amount);
  if (s != 0x3025) v->damage += amount;
  if (amount > 1.5f) Sounds(v, p, previous);
}

// Applies one hit to a structure. As with vehicles, damage is raised near the end, so the crossing
// of 100 is seen once and the tally, effect and sound follow from it.
void HitStructure(StructureEntity* st, SimEntity* source, const uint8_t* p, float amount) {
  const int32_t s = st->Subtype();
  const float previous = st->damage;
  if (previous < 90 && amount > 10) Smoke(st);
  if (previous < 100 && previous + amount >= 100) {
    float share = source && source == PlayerEntity ? 1.0f : 0.0f;
    Tally(s, share);
    // The side is used as an array index, so other values must be kept out.
    if (st->side == 1 || st->side == 2) {
      MissionKills.structureLosses[st->side] += 1;
      MissionKills.structureCredit[st->side] += share;
    }
    const float down[3] = {0, -100, 0};
    float size = RandomFloat(90) + 80;
    Impact(st->position, down, size, 0);
    SoundAt(EffectExplosion, st->position);
  }
  // These two subtypes set off an explosion of their own while their earlier damage is below 10.
  // It is queued, not handled here, so the damage of this hit has been added by the time it is
  // dispatched.
  if ((s == 0x2038 || s == 0x2039) && previous < 10) {
    // The zero fill also supplies the direction, words 6 to 8, which are not set below.
    uint8_t blast[36] = {};
    SetEventWord(blast, 0, static_cast<int32_t>(st->id));
    SetEventWord(blast, 1, 0x5002);
    SetEventFloat(blast, 2, 80.0f);
    SetEventFloat(blast, 3, st->position[0]);
    SetEventFloat(blast, 4, EntityTerrainHeight(st->position, nullptr, st->id) + 4.0f);
    SetEventFloat(blast, 5, st->position[2]);
    // Posted as local because each machine that applies the hit posts its own copy; Explosion then
    // works out hits only on the machine that owns the structure.
    PostWorldEvent(36, EventExplosion, blast, WorldEventLocal);
  }
  st->damage += amount;
  if (amount > 1.5f) Sounds(st, p, previous);
}

// The largest amount a hit of each source kind a peer may send can carry:
// .50-cal rounds (0), shells (1, a tank shell on a vehicle the largest),
// collisions (3, held to a full kill twice over), flak (9), stores (10).
float PeerHitMaximum(int32_t kind) {
  switch (kind) {
    case 0: return 4.5f * 1.22f;
    case 1: return 85.0f * 1.22f;
    case 3: return 200.0f;
    case 9: return 18.0f * 1.22f;
    case 10: return 200.0f;
    // A negative maximum marks a kind that peers may not send, and PeerHitAcceptable drops the
    // hit.
    default: return -1.0f;
  }
}

// A hit from a peer: only the source kinds a peer posts, a zone that hit
// events carry (aircraft: 1..9, and 10/11 for the propellers), and the
// amount held to its kind's maximum (in place).
bool PeerHitAcceptable(uint8_t* p) {
  const int32_t kind = EventWord(p, 3);
  const float maximum = PeerHitMaximum(kind);
  if (maximum < 0) return false;
  // An unknown target is no reason to refuse here, since Hit ignores a target it cannot find. The
  // zone is checked for aircraft only.
  if (SimEntity* target = FindEntity(static_cast<uint32_t>(EventWord(p, 1)))) {
    const int32_t zone = EventWord(p, 2);
    if (target->Category() == CategoryAircraft && (zone < 1 || zone > 11)) return false;
  }
  const float amount = EventFloat(p, 4);
  // A shell hit of 150 is cut to 85 x 1.22 = 103.7. Negative amounts and NaN pass this test and
  // become 0 in Hit.
  if (amount > maximum) SetEventFloat(p, 4, maximum);
  return true;
}

// Common entry for hits from this machine and from peers: words 0 to 3 are source, target, zone
// and kind, float 4 is the amount. The source may be unknown, so the handlers test it before use.
void Hit(const uint8_t* p) {
  SimEntity* target = FindEntity(static_cast<uint32_t>(EventWord(p, 1)));
  SimEntity* source = FindEntity(static_cast<uint32_t>(EventWord(p, 0)));
  // While the player's revival counts down the hit is dropped whole, before even hitMarker is
  // touched.
  if (target && target == PlayerEntity && ReviveCountdown > 0) return;
  float amount = EventFloat(p, 4);
  // The negated test also catches NaN, which fails every comparison and would otherwise spread
  // into the damage totals.
  if (!(amount > 0)) amount = 0;
  if (!target) return;
  target->hitMarker = -1.0f;
  switch (target->Category()) {
    case CategoryAircraft:
      if (auto* a = AsAircraft(target)) HitAircraft(a, source, p, amount);
      break;
    case CategoryVehicle:
      if (auto* v = dynamic_cast<VehicleEntity*>(target)) HitVehicle(v, source, p, amount);
      break;
    case CategoryStructure:
      if (auto* st = dynamic_cast<StructureEntity*>(target)) HitStructure(st, source, p, amount);
      break;
    default: break;
  }
}

float Distance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Delays a blast hit by its travel time at 300 units per unit of GameTime: a target 150 away is
// hit 0.5 later. Without a scheduler the hit is posted at once and the delay is lost.
void Schedule(int32_t source, const SimEntity* target, int32_t zone, float amount, float distance) {
  HitRecord hit{source, static_cast<int32_t>(target->id), zone, 7, amount, {0, 0, 0}, 0};
  float when = distance / 300.0f + GameTime;
  if (WorldEventHooks.scheduleDamage) {
    WorldEventHooks.scheduleDamage(&hit, when);
    return;
  }
  uint8_t payload[36];
  HitRecordToPayload(hit, payload);
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

// The factor scales both the reach of a blast and its strength in Explosion, so a lower value
// means a sturdier vehicle. Unlisted subtypes get the weakest protection, 0.44.
float VehicleFactor(int32_t s) {
  switch (s) {
    case 0x3000: return 0.18f;
    case 0x3002: case 0x3004: case 0x3006: case 0x3007: case 0x301A: return 0.2f;
    case 0x3008: case 0x300B: case 0x300C: case 0x300D: case 0x300E: case 0x3010: case 0x3016: case 0x3017:
    case 0x3019: case 0x301B: case 0x3020: case 0x3021: case 0x3022: return 0.33f;
    case 0x3024: return 0.15f;
    default: return 0.44f;
  }
}

void ExplosionSizes(int32_t store, float r, float* effect, float* crater) {
  switch (store) {
    case 0x5000: *effect = 150; *crater = 3 * r; break;
    case 0x5001: *effect = 200; *crater = 6.2f * r; break;
    case 0x5002: *effect = 240; *crater = 10 * r; break;
    case 0x5003: *effect = 200; *crater = 3.5f * r; break;
    case 0x5004: *effect = 280; *crater = 8.5f * r; break;
    case 0x5005: *effect = 340; *crater = 13 * r; break;
    case 0x5007: case 0x5008: *effect = 100; *crater = 1.5f * r; break;
    // An effect size of 0 makes Explosion skip effect, crater and sound; the damage part still
    // runs.
    case 0x5009: case 0x500A: case 0x500B: case 0x500C: *effect = 0; *crater = 0; break;
    default: *effect = 160; *crater = 1.5f * r; break;
  }
}

// Shows the blast on every machine that gets the event, then works out hits on the source's
// machine alone. Float 2 of the payload, W, sets reach and strength for the three target loops,
// each with its own formula.
void Explosion(const uint8_t* p) {
  const int32_t source = EventWord(p, 0);
  const int32_t store = EventWord(p, 1);
  const float W = EventFloat(p, 2);
  const float P[3] = {EventFloat(p, 3), EventFloat(p, 4), EventFloat(p, 5)};
  const float direction[3] = {EventFloat(p, 6), EventFloat(p, 7), EventFloat(p, 8)};
  // Damage and sound are centred 8 above the terrain under the burst, whatever height the event
  // gives; the visible effect uses the event's own position.
  const float at[3] = {P[0], EntityTerrainHeight(P, nullptr, 0) + 8.0f, P[2]};
  float r = RandomFloat(0.8f) + 0.5f;
  float effect, crater;
  ExplosionSizes(store, r, &effect, &crater);
  // On water there is neither crater nor explosion sound. The test depends on Impact having
  // spawned the effect and returned the surface.
  if (effect > 0 && Impact(P, direction, effect, ExplosionImpactKind) != SurfaceWater) {
    if (crater > 0 && WorldEventHooks.addCrater) WorldEventHooks.addCrater(P, direction, crater);
    SoundAt(EffectExplosion, at);
  }
  // If each machine went on from here, every target would be hit once per machine.
  if (Machine(source) != LocalMachine()) return;
  const bool rocket = IsRocket(store);

  // NextAircraft takes no argument, so the walk keeps its place outside this loop; nothing in the
  // body may start another walk over aircraft.
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    // A cheap box test ahead of the square root in Distance.
    if (std::fabs(e->position[0] - at[0]) >= 300 || std::fabs(e->position[2] - at[2]) >= 300) continue;
    float d = Distance(at, e->position);
    if (d >= 0.11f * W) continue;
    // Strength falls with the square of the gap to the rim. With W = 500 the reach is 55, and at d
    // = 25 the amount is 30 x 30 x 0.15 = 135.
    float amount = (0.11f * W - d) * (0.11f * W - d) * 0.15f;
    bool fast = e->speed > 25;
    // The reduction for fast aircraft reaches the player only while the autopilot flies.
    if (e == PlayerEntity) fast = fast && WorldEventHooks.playerAutopilot && WorldEventHooks.playerAutopilot();
    if (fast) amount *= 0.6f;
    if (amount > 200) amount = 200;
    int zone = RandomOneToN(6);
    if (amount > 1.5f) Schedule(source, e, zone, amount, d);
  }
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) {
    if (std::fabs(e->position[0] - at[0]) >= 200 || std::fabs(e->position[2] - at[2]) >= 200) continue;
    const int32_t s = e->Subtype();
    float factor = VehicleFactor(s);
    // Soldiers and troops in the box fall without a distance check. Their factor of 0 makes the
    // reach 0, so the test below skips them and no hit is scheduled.
    if (s == 0x301D) {
      int state = FallState();
      if (WorldEventHooks.setSoldierState) WorldEventHooks.setSoldierState(e, state);
      factor = 0;
    } else if (s == 0x3025) {
      // One draw per member, so the members of a troop can fall in different ways.
      for (int m = 0; m < TroopMemberCount; ++m) {
        int state = FallState();
        if (WorldEventHooks.setTroopMemberState) WorldEventHooks.setTroopMemberState(e, m, state);
      }
      factor = 0;
    }
    float d = Distance(at, e->position);
    if (d >= factor * W * 0.35f) continue;
    // With W = 100 and a factor of 0.44 the reach is 15.4; at d = 5 q is 0.44 x 95 x 0.14 = 5.85
    // and the amount about 34.
    float q = factor * (W - d) * 0.14f;
    if (q < 0) q = 0;
    float amount = q * q;
    int zone = RandomOneToN(6);
    if (amount > 1.0f) Schedule(source, e, zone, amount, d);
  }
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
    if (std::fabs(e->position[0] - at[0]) >= 300 || std::fabs(e->position[2] - at[2]) >= 300) continue;
    float d = Distance(at, e->position);
    if (d >= 0.25f * W) continue;
    const int32_t s = e->Subtype();
    if (IsBridge(s)) {
      float samples[3];
      // A bridge takes three hits, one per sample point, with the point's index as zone. For W =
      // 200 and a sample 30 away q is 50 and the amount 15, or 1.8 for a rocket. Points out of
      // range are scheduled with 0.
      BridgeSampleDistances(at, e, samples);
      for (int j = 0; j < 3; ++j) {
        float q = 0.4f * W - samples[j];
        if (q < 0) q = 0;
        if (rocket) q *= 0.12f;
        float amount = 0.3f * q;
        if (d > 50) amount *= 0.5f;
        Schedule(source, e, j, amount, d);
      }
    } else if (s == 0x2038 || s == 0x2039) {
      float amount = 0.25f * W - d;
      if (d > 40) amount *= 0.5f;
      if (rocket) amount *= 0.7f;
      Schedule(source, e, 0, amount, d);
    } else {
      // The amount uses 0.3 W but the reach is 0.25 W, so damage does not fade to 0 at the rim:
      // with W = 400 and d = 80 it is 40, cut to 13.3 because d is over 60.
      float amount = 0.3f * W - d;
      if (d > 60) amount *= 0.33333334f;
      if (rocket) amount *= 0.7f;
      Schedule(source, e, 0, amount, d);
    }
  }
}

// Puts an aircraft back into service with the pose from the event and clears what its last life
// left behind, so that hits and kills are counted afresh.
void Revive(AircraftEntity* a, const uint8_t* p) {
  // Only the height is sent; x and z stay as they are on this machine.
  a->position[1] = EventFloat(p, 1);
  for (int i = 0; i < 3; ++i) a->velocity[i] = EventFloat(p, 2 + i);
  a->yaw = EventFloat(p, 5);
  a->pitch = EventFloat(p, 6);
  a->roll = EventFloat(p, 7);
  a->hitMarker = -1.0f;
  // A replica built without a load-out has no armament to re-arm.
  if (a->armament) {
    if (WorldEventHooks.reloadGuns) WorldEventHooks.reloadGuns(a->armament);
    if (WorldEventHooks.resetStores) WorldEventHooks.resetStores(a->armament);
  }
  a->killCounted = 0;
  a->lastAttacker = -1;
  a->previousAttacker = -1;
  // A revival costs one kill, but the count does not go below 0.
  if (a->killCount > 0) a->killCount -= 1;
  if (a->netMotion && WorldEventHooks.netMotionStateReset) WorldEventHooks.netMotionStateReset(a);
  a->ResetControlState();
  if (WorldEventHooks.repairAircraft) WorldEventHooks.repairAircraft(a);
}

// Does not return null, because the result goes straight to a %s in Chat.
const char* SpeakerName(SimEntity* speaker) {
  if (auto* a = AsAircraft(speaker)) return a->callSign;
  const char* name = GetEntityDisplayName(speaker);
  return name ? name : "";
}

// A TimeFactor other than 1 means the start is still held. It is released when the connected peers
// have each been heard from, when 60 seconds have passed since the events were created, or when no
// peer is connected. The check runs only when a speaker is handled, not on a timer.
void StartGate(SimEntity* speaker) {
  if (TimeFactor == 1.0f) return;
  NetPlayerList players{};
  bool list = NetGetPlayerList(&players) != 0;
  uint32_t own = list && players.ownSlot >= 0 && players.ownSlot < NetMaxPlayers ? 1u << players.ownSlot : 0;
  // The own slot is taken out, since nobody waits for himself. Without a player list the mask is 0
  // and the gate opens at once.
  uint32_t connected = list ? players.presentMask & ~own & 0xFFu : 0;
  if (MillisecondTicks() - WorldEventsCreatedAt > 60000 || !connected) {
    TimeFactor = 1.0f;
    return;
  }
  auto* a = AsAircraft(speaker);
  if (!a) return;
  for (int i = 0; i < NetMaxPlayers; ++i) {
    if ((1u << i) == own) continue;
    // The extra byte guarantees a terminator when a name fills its whole field.
    char name[NetPlayerNameLength + 1] = {};
    std::memcpy(name, players.names[i], NetPlayerNameLength);
    if (!name[0]) continue;
    if (std::strcmp(name, a->callSign) == 0 || std::strcmp(name, a->mpCallSign) == 0) {
      ChatStartMask |= 1u << i;
      // With peers in slots 1 and 2 connected is 6: the first line makes the mask 2, the second
      // makes it 6 and time starts.
      if (ChatStartMask == connected) TimeFactor = 1.0f;
      return;
    }
  }
}

// A peer speaks only for its own aircraft: a line naming a speaker the sender
// does not own is dropped, so nobody can talk (or pass the start gate) under
// another player's call sign.
void Chat(const uint8_t* p, int origin) {
  if (EventWord(p, 0) != -1 && !OwnedBy(EventWord(p, 0), origin)) return;
  char text[128];
  std::memcpy(text, p + 4, sizeof text);
  text[sizeof text - 1] = 0;
  // Speaker -1 marks a line without a speaker. It is shown as it stands and does not touch the
  // start gate.
  SimEntity* speaker = EventWord(p, 0) == -1 ? nullptr : FindEntity(static_cast<uint32_t>(EventWord(p, 0)));
  if (!speaker) {
    Message(text);
    // A peer's line ahead of its speaker's replica: kept for the start gate
    // until the replica is made (the peer says it again only 10 s later).
    if (EventWord(p, 0) != -1 && TimeFactor != 1.0f && origin >= 0 && origin < 8)
      ChatEarlySpeaker[origin] = EventWord(p, 0);
    return;
  }
  char line[200];
  // The longest result is 31 + 2 + 127 characters, which fits in 200.
  std::snprintf(line, sizeof line, "%.31s: %s", SpeakerName(speaker), text);
  Message(line);
  StartGate(speaker);
}

// Acts on cleared bits only: it stops the gun and cannon sounds and, for the player's aircraft,
// the matching force slot. A set bit starts nothing here.
void Flags(SimEntity* e, uint32_t flags) {
  if (!IsLocal(e) && WorldEventHooks.netMotionStoreFlags) WorldEventHooks.netMotionStoreFlags(e, static_cast<int32_t>(flags));
  bool ff = e == PlayerEntity && WorldEventHooks.forceFeedbackActive && WorldEventHooks.forceFeedbackActive();
  if (!(flags & GunsFiring)) {
    if (WorldEventHooks.stopEffect) WorldEventHooks.stopEffect(SoundGuns, e);
    if (ff && WorldEventHooks.stopForceSlot) WorldEventHooks.stopForceSlot(0);
  }
  if (!(flags & CannonsFiring)) {
    if (WorldEventHooks.stopEffect) WorldEventHooks.stopEffect(SoundCannons, e);
    if (ff && WorldEventHooks.stopForceSlot) WorldEventHooks.stopForceSlot(1);
  }
}

bool SyncedVehicle(int32_t s) {
  return s == 0x3005 || s == 0x300B || s == 0x300C || s == 0x300D || s == 0x3020 || s == 0x3021;
}

// Runs one event. The length is validated first because the cases read fixed offsets. Peer events
// that fail an ownership check return without effect.
void Dispatch(int32_t code, const uint8_t* p, int32_t length, int origin) {
  if (!WorldEventLengthValid(code, length)) return;
  // For many codes word 0 is an entity id, but it is an effect number for effects, the open count
  // for objectives and the category for a loaded type.
  const int32_t id = EventWord(p, 0);
  switch (code) {
    case EventEntityCreated: {
      if (!OwnedBy(id, origin)) return;
      uint32_t machine = Machine(id);
      // Own entities exist here already, so only those of another machine are built; machine 0xFF
      // is left out as well.
      if (machine != LocalMachine() && machine != 0xFF) {
        CreateRemoteEntity(p, length);
        // The speaker of a line that came before this replica passes the
        // start gate now, under the call sign the replica carries.
        if (origin >= 0 && origin < 8 && ChatEarlySpeaker[origin] == id) {
          ChatEarlySpeaker[origin] = -1;
          if (SimEntity* speaker = FindEntity(static_cast<uint32_t>(id))) StartGate(speaker);
        }
      }
      // The sync list takes the id whether or not a replica was built.
      int32_t category = EventWord(p, 3), subtype = EventWord(p, 4);
      if ((category == CategoryAircraft || (category == CategoryVehicle && SyncedVehicle(subtype))) &&
          WorldEventHooks.armamentSyncAdd)
        WorldEventHooks.armamentSyncAdd(static_cast<uint32_t>(id));
      return;
    }
    case EventEntityRemoved: {
      if (!OwnedBy(id, origin)) return;
      SimEntity* e = FindEntity(static_cast<uint32_t>(id));
      if (!e) return;
      // Unregistering takes the entity out of its group's member array (a
      // V1 from its flight) and clears the links to a group that goes.
      UnregisterEntity(e, 1, 0);
      return;
    }
    case EventTypeLoaded: {
      char name[32];
      std::memcpy(name, p + 8, sizeof name);
      name[sizeof name - 1] = 0;
      // The code is tried first and the name is the fallback. A type that is already loaded comes
      // from the list without calling the poster, so these events do not go on producing each
      // other.
      if (!GetTypeByCode(EventWord(p, 0), EventWord(p, 1))) GetEntityType(name);
      return;
    }
    case EventExplosion: Explosion(p); return;
    case EventAircraftRevived:
      if (!OwnedBy(id, origin)) return;
      if (auto* a = AsAircraft(FindEntity(static_cast<uint32_t>(id)))) Revive(a, p);
      return;
    case EventEntityEffect:
      if (WorldEventHooks.playEffect)
        WorldEventHooks.playEffect(id, FindEntity(static_cast<uint32_t>(EventWord(p, 1))), 0, 0);
      return;
    case EventRadioMessage: {
      // {kind, channel, count, sender, args[5]}. Like chat, a radio call is
      // heard only from the machine that owns its speaker: no peer orders
      // another player's flight. A count outside 0..5 drops the call.
      const int32_t sender = EventWord(p, 3);
      const int32_t count = EventWord(p, 2);
      if (!OwnedBy(sender, origin) || count < 0 || count > 5) return;
      SimEntity* speaker = FindEntity(static_cast<uint32_t>(sender));
      // A call is heard only by players on the speaker's side.
      if (!speaker || !PlayerEntity || speaker->side != PlayerEntity->side || !WorldEventHooks.radioSayFromEvent) return;
      int32_t args[5];
      for (int i = 0; i < 5; ++i) args[i] = EventWord(p, 4 + i);
      WorldEventHooks.radioSayFromEvent(EventWord(p, 0), EventWord(p, 1), static_cast<uint32_t>(sender), count, args);
      return;
    }
    case EventChatLine: Chat(p, origin); return;
    case EventPositionedEffect: {
      float position[3] = {EventFloat(p, 1), EventFloat(p, 2), EventFloat(p, 3)};
      SoundAt(id, position);
      return;
    }
    case EventEntityFlags:
      if (!OwnedBy(id, origin)) return;
      if (SimEntity* e = FindEntity(static_cast<uint32_t>(id))) Flags(e, static_cast<uint32_t>(EventWord(p, 1)));
      return;
    case EventObjectivesComplete:
      // Word 0 is the number of objectives still open; the message appears when it reaches 0.
      MissionKills.openObjectives = id;
      if (id == 0) Message("You have completed all of the mission objectives.");
      return;
    case EventSetWaypoint: {
      if (!OwnedBy(id, origin)) return;
      // Inactive entities are searched too, so a waypoint can be set before the entity is brought
      // back.
      SimEntity* e = FindEntityOrInactive(static_cast<uint32_t>(id), 1);
      int32_t index = EventWord(p, 1);
      if (!e || index < 0 || index >= 20) return;
      // An index in range may still name an empty slot; with the hook installed such a slot is
      // refused.
      if (WorldEventHooks.waypointSlotOccupied && !WorldEventHooks.waypointSlotOccupied(e, index)) return;
      if (auto* a = AsAircraft(e)) a->currentWaypoint = index;
      else if (auto* v = dynamic_cast<VehicleEntity*>(e)) v->currentWaypoint = index;
      return;
    }
    case EventSetWaypointSet: {
      if (!OwnedBy(id, origin)) return;
      SimEntity* e = FindEntityOrInactive(static_cast<uint32_t>(id), 1);
      if (auto* a = AsAircraft(e)) a->waypointSet = EventWord(p, 1);
      else if (auto* v = dynamic_cast<VehicleEntity*>(e)) v->waypointSet = EventWord(p, 1);
      return;
    }
    case EventControlState: {
      if (!OwnedBy(id, origin)) return;
      // Only the lever positions and flap settings an aircraft can have.
      const int32_t lever = EventWord(p, 1), flaps = EventWord(p, 2);
      if (lever < 0 || lever > 2 || (flaps != 0 && flaps != 7 && flaps != 20 && flaps != 40)) return;
      if (auto* a = AsAircraft(FindEntity(static_cast<uint32_t>(id)))) {
        a->gearLever = static_cast<uint8_t>(lever);
        a->flapAngle = static_cast<float>(flaps);
      }
      return;
    }
    case EventAircraftState:
      if (!OwnedBy(id, origin)) return;
      if (auto* a = AsAircraft(FindEntity(static_cast<uint32_t>(id)))) {
        a->canopyState = 2;
        a->pilotAboard = 0;
      }
      return;
    case EventArmament: {
      if (!OwnedBy(id, origin)) return;
      SimEntity* e = FindEntity(static_cast<uint32_t>(id));
      Armament* armament = e ? e->GetArmament() : nullptr;
      int32_t index = EventWord(p, 1);
      int32_t count = EventWord(p, 2);
      // The store index must name one of the armament's stations, and a
      // station holds one store or none.
      if (!armament || !WorldEventHooks.storeCount || !WorldEventHooks.setStoreCount) return;
      if (index < 0 || index >= WorldEventHooks.storeCount(armament)) return;
      if (count != 0 && count != 1) return;
      WorldEventHooks.setStoreCount(armament, index, count);
      return;
    }
    case EventDeactivateEntity: {
      if (!OwnedBy(id, origin)) return;
      SimEntity* e = FindEntityOrInactive(static_cast<uint32_t>(id), 1);
      // The entity may be inactive already, in which case a repeated event does nothing.
      if (e && !e->inactive) DeactivateEntity(e);
      return;
    }
    case EventReactivateEntity: {
      if (!OwnedBy(id, origin)) return;
      if (SimEntity* e = FindInactiveEntity(static_cast<uint32_t>(id))) ReactivateEntity(e);
      return;
    }
    case EventBridgeHit:
    case EventEntityHit: {
      uint8_t hit[36];
      // A working copy, because the bridge index and the limited amount are written back into the
      // payload before Hit reads it.
      std::memcpy(hit, p, sizeof hit);
      // Bridge hits name the bridge by index. It is replaced by the entity id first, as the checks
      // and Hit expect an id in word 1.
      if (code == EventBridgeHit) SetEventWord(hit, 1, GetBridgeByIndex(EventWord(p, 1)));
      if (origin >= 0) {
        // Without a source, an entity hit must be on a target the sender owns; a bridge hit from a
        // peer always needs a source it owns.
        bool owned = id != -1 ? OwnedBy(id, origin) : (code == EventEntityHit && OwnedBy(EventWord(p, 1), origin));
        if (!owned || !PeerHitAcceptable(hit)) return;
      }
      Hit(hit);
      return;
    }
    case EventKillCredit:
      if (auto* a = AsAircraft(FindEntity(static_cast<uint32_t>(id)))) a->killCount += 1;
      return;
    default: return;
  }
}

}  // namespace

void DispatchWorldEvents() {
  WorldEvent event;
  uint8_t payload[WorldEventFrameCapacity];
  while (ReadWorldEvent(0, &event)) {
    // Handling may post (and so move the ring): work on a copy.
    if (event.length < 0 || event.length > WorldEventMaxPayload) continue;
    // The length test above must come first, since it bounds this copy. Bytes beyond the length
    // are left over from earlier events, which is why Dispatch checks the length against the code.
    std::memcpy(payload, event.payload, static_cast<size_t>(event.length));
    Dispatch(event.code, payload, event.length, event.origin);
  }
}
