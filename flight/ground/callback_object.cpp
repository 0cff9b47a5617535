/*
 * Throws broken-off parts from an aircraft and moves them until they expire. SpawnPartFragment
 * takes a pool block, places it at the part's node, gives it the aircraft's motion plus a push
 * chosen from the part code, and registers it. From then on MoveDebris runs as its update
 * callback. Removal goes through a posted event and not a direct delete, so an object may still be
 * updated after its end has been decided.
 */
#include "flight/ground/callback_object.h"

#include <cmath>
#include <initializer_list>

#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/ground/ground_services.h"
#include "flight/model/flight_records.h"

CallbackObject::CallbackObject() : update(MoveDebris) {}

CallbackObject* NewCallbackObject() { return NewEntity<CallbackObject>(); }

void PostRemoveEntity(SimEntity* entity) {
  uint8_t payload[4];
  SetEventWord(payload, 0, static_cast<int32_t>(entity->id));
  PostWorldEvent(4, EventEntityRemoved, payload, WorldEventLocal);
}

void RemoveCallbackObject(CallbackObject* object) {
  // MoveDebris asks again on each update while the object waits to be removed; the flag keeps it
  // to one event.
  if (object->removalPosted) return;
  object->removalPosted = 1;
  PostRemoveEntity(object);
}

void MoveDebris(CallbackObject* o, float dt) {
  o->lifetime -= dt;
  // Creators that keep this mover must hold `stage` under `stageLimit`, or the object goes at its
  // first update.
  if (o->lifetime <= 0 || o->stage >= o->stageLimit || o->position[1] < 0) {
    RemoveCallbackObject(o);
    return;
  }
  const float a = std::pow(0.92f, dt);
  for (float& v : o->velocity) v *= a;
  for (float& r : o->rates) r *= a;
  o->velocity[1] -= 9.8f * dt;
  o->pitch += o->rates[0] * dt;
  o->yaw += o->rates[1] * dt;
  o->roll += o->rates[2] * dt;
  for (int k = 0; k < 3; ++k) o->position[k] += o->velocity[k] * dt;
  // No terrain look-up above this height, so nothing bounces there.
  if (o->position[1] > 1600.0f) return;
  const float g = EntityTerrainHeight(o->position, nullptr, o->id) + 0.2f;
  if (g <= o->position[1]) return;
  // A bounce: a fifth of the vertical speed back up, most of the rest gone.
  o->position[1] = g;
  // A fall at 20 comes back up at 4.
  o->velocity[1] *= -0.2f;
  o->velocity[0] *= 0.25f;
  o->velocity[2] *= 0.25f;
  for (float& r : o->rates) r *= 0.1f;
  // Reached when the fall was slower than 1.5. Extra damping lets the part settle: a sideways
  // speed of 1 becomes 0.25, then 0.15, then 0.09.
  if (std::fabs(o->velocity[1]) < 0.3f) {
    for (float& v : o->velocity) v *= 0.6f;
    for (float& r : o->rates) r *= 0.6f;
    for (int k : {0, 2})
      if (std::fabs(o->velocity[k]) < 0.3f) o->velocity[k] *= 0.6f;
  }
  // Tested after the cut to a quarter, so on an ordinary bounce the part came in with a summed
  // horizontal speed above 48.
  if (std::fabs(o->velocity[0]) + std::fabs(o->velocity[2]) > 12.0f)
    for (float& r : o->rates) r += RandomFloat(0.4f) - 0.2f;
}

int IsLeftSidePart(int32_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  return c == 0x1016 || c == 0x1000020 || (u >= 0x20000000u && u <= 0x20000002u);
}
int IsRightSidePart(int32_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  return c == 0x1017 || c == 0x1000021 || (u >= 0x10000003u && u <= 0x10000005u);
}
// Bit tests, so any code carrying the bit matches, unlike the side tests with their fixed codes.
// The canopy code lacks the bit and is named apart.
int IsUpwardPart(int32_t c) { return c == PartCodeCanopy || c == 8 || (c & 0x2000) != 0; }
int IsDownwardPart(int32_t c) { return (c & 0x8000) != 0; }
int IsForwardPart(int32_t c) {
  // These codes have the top bit set and are negative as int32_t, hence the unsigned comparison.
  const uint32_t u = static_cast<uint32_t>(c);
  return u == 0x80000006u || u == 0x80000007u;
}

EntityType* GetFragmentType(int32_t subtype) {
  // Also the P47's own answer, as it has no case below.
  const char* name = "P47FRAG";
  switch (subtype) {
    case SubtypeP51: name = "P51FRAG"; break;
    case SubtypeP38: name = "P38FRAG"; break;
    case SubtypeBF109: name = "ME109FRAG"; break;
    case SubtypeME262: name = "ME262FRAG"; break;
    case SubtypeFW190: name = "FW190FRAG"; break;
    case SubtypeB24: name = "B24FRAG"; break;
    case SubtypeAR234: name = "AR234FRAG"; break;
    case SubtypeHE111: name = "HE111FRAG"; break;
    case SubtypeJU88: name = "JU88FRAG"; break;
    case SubtypeB17: name = "B17FRAG"; break;
    case SubtypeB26: name = "B26FRAG"; break;
    case SubtypeSPITFIRE: name = "SPITFRAG"; break;
    case SubtypeC47: name = "C47FRAG"; break;
    case SubtypeV1: name = "V1FRAG"; break;
    default: break;
  }
  return GetEntityType(name);
}

uint32_t FragmentPartFlags(const AircraftEntity* a) {
  if (!a) return 0;
  const float* d = a->componentDamage;
  const bool p38 = a->Subtype() == SubtypeP38;
  uint32_t m = 0;
  // The limit itself counts as lost. With the pilot aboard, d[2] = 60 and d[19] = 95 alone give
  // 0x600, or 0x8200 on a P38, where entry 19 sets another bit.
  auto at = [&](int i, float limit, uint32_t bit) {
    if (d[i] >= limit) m |= bit;
  };
  if (!a->pilotAboard) m |= 0x1;
  at(29, 100, 0x2);
  at(30, 100, 0x4);
  at(31, 100, 0x8);
  at(20, 95, 0x20);
  at(21, 95, 0x40);
  at(2, 50, 0x200);
  at(19, 95, p38 ? 0x8000 : 0x400);
  at(17, 95, 0x800);
  at(18, 95, 0x1000);
  at(13, 95, 0x2000);
  at(14, 95, 0x4000);
  at(11, 95, 0x10000);
  at(12, 95, 0x20000);
  at(10, 95, 0x40000);
  at(6, 120, 0x80000);
  at(7, 120, 0x800000);
  at(8, 120, 0x100000);
  at(9, 120, 0x1000000);
  if (p38) {
    at(0, 75, 0x200000);
    at(1, 75, 0x400000);
  }
  return m;
}

void SetFragmentPartFlags(SimEntity* aircraft, CallbackObject* fragment) {
  if (fragment) fragment->partMask = FragmentPartFlags(AsAircraftEntity(aircraft));
}

CallbackObject* SpawnPartFragment(SimEntity* aircraft, int32_t partCode, float lifetime) {
  if (!aircraft) return nullptr;
  EntityType* type = GetFragmentType(aircraft->Subtype());
  if (!type) return nullptr;
  CallbackObject* f = NewCallbackObject();
  if (!f) return nullptr;
  f->type = type;
  // Must come before the node look-up below, which reads f->model.
  BindEntityModel(f, 0);
  f->flags = 0;
  f->id = 0;
  const Attitude att{aircraft->yaw, aircraft->pitch, aircraft->roll};
  Vector3 node{0, 0, 0};
  // Either hook may be unset. Without a model part or node the offset stays zero and the fragment
  // starts at the aircraft's origin.
  const int32_t modelPart = GroundHooks.partCodeToModelPart ? GroundHooks.partCodeToModelPart(partCode) : 0;
  float at[3];
  if (modelPart && GroundHooks.modelNodePosition && GroundHooks.modelNodePosition(f->model, modelPart, at))
    node = {at[0], at[1], at[2]};
  Vector3 offset;
  RotateOutOfFrame(att, node, &offset);
  f->position[0] = aircraft->position[0] + offset.x;
  f->position[1] = aircraft->position[1] + offset.y;
  f->position[2] = aircraft->position[2] + offset.z;
  f->yaw = aircraft->yaw;
  f->pitch = aircraft->pitch;
  f->roll = aircraft->roll;
  for (int k = 0; k < 3; ++k) {
    f->velocity[k] = aircraft->velocity[k];
    f->rates[k] = aircraft->rates[k];
  }
  if (partCode == PartCodeCanopy) {
    // The canopy goes straight up off the aircraft.
    f->velocity[0] += -1.0f;
    // Added in world axes, so the canopy rises even from an inverted aircraft.
    f->velocity[1] += 20.0f;
    f->rates[0] += RandomFloat(1.0f);
    f->rates[2] += RandomFloat(1.0f);
  } else {
    // The push grows with airspeed: at 100, u is 25 and the spin span w is 4.3.
    const float s = aircraft->speed, u = 0.1f * s + 15.0f;
    Vector3 push;
    // The order of the tests decides for a code that fits two groups: left before right, up before
    // down, forward before down.
    push.x = IsLeftSidePart(partCode) ? -RandomFloat(u) : IsRightSidePart(partCode) ? RandomFloat(u)
                                                                                   : RandomFloat(u) - u / 2;
    push.y = IsUpwardPart(partCode) ? RandomFloat(u) : IsDownwardPart(partCode) ? -RandomFloat(u)
                                                                                 : RandomFloat(u) - u / 2;
    // A part that is neither forward nor downward gets its random term shifted back by 0.8 of the
    // airspeed, 80 at a speed of 100.
    push.z = IsForwardPart(partCode) ? RandomFloat(u) : IsDownwardPart(partCode) ? -RandomFloat(2 * s)
                                                                                  : RandomFloat(s) - 0.8f * s;
    // The push is along the aircraft's own axes.
    Vector3 world;
    RotateOutOfFrame(att, push, &world);
    f->velocity[0] += world.x;
    f->velocity[1] += world.y;
    f->velocity[2] += world.z;
    const float w = 0.04f * s + 0.3f;
    for (float& r : f->rates) r += RandomFloat(w) - w / 2;
  }
  f->partMask = 0;
  f->variant = 0;
  f->partCode = partCode;
  SetFragmentPartFlags(aircraft, f);
  f->lifetime = lifetime;
  f->ownerId = static_cast<int32_t>(aircraft->id);
  // Registration comes after all fields are set. If it fails the block is still ours and has to be
  // destroyed here, and no sound is played.
  if (!RegisterEntity(f, 1, -1)) {
    DestroyEntity(f, 1);
    return nullptr;
  }
  if (partCode != PartCodeCanopy) PlayGroundSound(SoundMetalRip, f);
  return f;
}

// Takes lifetime before part code, the reverse of SpawnPartFragment. Both are plain numbers that
// convert silently, so a swapped call would still compile.
CallbackObject* SpawnFragmentWithLifetime(SimEntity* aircraft, float lifetime, int32_t partCode) {
  return SpawnPartFragment(aircraft, partCode, lifetime);
}
