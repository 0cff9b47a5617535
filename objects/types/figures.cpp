// Soldiers, troop groups, deer, parachutists, the UFO, trees, rockets and
// broken-off parts.
#include "objects/types/figures.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/resources/model_part_names.h"
#include "core/base/random.h"
#include "core/resources/shape_cache.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/vehicle_motion.h"
#include "core/world/world_events.h"
#include "gx/GX.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/object_sounds.h"
#include "objects/render/render_services.h"
#include "core/text/settings.h"
#include "flight/damage/damage_fire.h"
#include "flight/ground/callback_object.h"
#include "objects/types/structures.h"

// The first frame and frame count of a soldier state.
static void SoldierStateFrames(int state, int* first, int* count);

// Frame n of a figure's shape (null past the last).
static ModelNode* FigureFrame(SimEntity* figure, int n);

const GXMaterial SoldierMaterial = {{0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
const GXMaterial TreeMaterial = {{0.4f, 0.4f, 0.4f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20};

namespace {

constexpr int FigureTextureFormat = GXFormatARGB1555;
constexpr int FigureTextureFlags = 259;
constexpr float MaxFigureHeight = 1600.0f;

// True once per frame for an entity while the interval flag is raised: the
// figures advance their frames from their draw, which may run in several
// passes of one frame.
bool FrameTick(SimEntity* e, int tick) {
  // The flag is tested before the stamp is written, so a frame without a tick does not use up the
  // entity's turn.
  if (!IntervalTickFlags[tick]) return false;
  AircraftModelState* s = ModelStateOf(e);
  if (s->figureStamp == GameTime) return false;
  s->figureStamp = GameTime;
  return true;
}

// The position is a separate argument because a troop member stands away from its group's own
// position, while the attitude comes from the entity. A null frame draws nothing, yet the pushes
// and pops still balance.
void DrawFigure(SimEntity* e, ModelNode* frame, const char* texture, const float* position) {
  GXPushMatrix();
  GXPushMaterial(&SoldierMaterial);
  GXPushTextureByName(texture, FigureTextureFormat, FigureTextureFlags);
  GXTranslate(position[0], position[1], position[2]);
  GXRotateY(e->yaw);
  GXRotateX(-e->pitch);
  GXRotateZ(-e->roll);
  DrawFrameMeshes(frame);
  GXPopMaterial();
  GXPopMatrix();
  GXPopTexture();
}

// A slot answer below one is raised to one, so CrowdSound gets a usable count.
int CrowdSize(SimEntity* soldier) {
  int n = ObjectHooks.crowdSize ? ObjectHooks.crowdSize(soldier) : 1;
  return n < 1 ? 1 : n;
}

// Picks one of three consecutive effect numbers: one figure gives first, two or three give first +
// 1, more give first + 2. With first 99, a crowd of five plays 101.
int CrowdSound(int first, int crowd) { return first + (crowd == 1 ? 0 : crowd <= 3 ? 1 : 2); }

// The state change shared by soldiers and troop members: count, counter and
// velocity; the sound and damage for the entity itself when `sounds`.
bool ApplySoldierState(SimEntity* e, int* state, int* counter, int s, bool sounds) {
  // Dying is final, and asking for the current state changes nothing; false tells the caller to
  // store nothing.
  if (s == *state || *state == SoldierDying || *state == SoldierDying2) return false;
  int first, count;
  SoldierStateFrames(s, &first, &count);
  *state = s;
  auto setVelocity = [e](float z) {
    e->velocity[0] = e->velocity[1] = 0;
    e->velocity[2] = z;
  };
  if (s <= SoldierStill3) {
    *counter = 0;
    setVelocity(0);
    if (sounds) StopObjectSounds(e);
  } else if (s == SoldierWalking || s == SoldierRunning) {
    *counter = RuntimeRand() % count;
    setVelocity(s == SoldierWalking ? 2.0f : 6.0f);
    if (sounds) {
      StopObjectSounds(e);
      PlayObjectSound(CrowdSound(s == SoldierWalking ? SoundHumanWalk1 : SoundHumanRun1, CrowdSize(e)), e, 1);
    }
  } else if (s == SoldierDying || s == SoldierDying2) {
    *counter = 0;
    setVelocity(0);
    if (sounds) {
      // The damage goes to the entity only when sounds is set; for a troop member,
      // SetTroopMemberState decides when the whole group counts as destroyed.
      if (auto* v = dynamic_cast<VehicleEntity*>(e)) v->damage = 100.0f;
      StopObjectSounds(e);
      PlayObjectSound(SoundHumanDie, e, 0);
    }
  } else if (s == SoldierGettingUp) {
    *counter = 0;
    setVelocity(3.0f);
  }
  return true;
}

// A figure's frames are the root and its siblings in order, so frame n is found by n steps. Past
// the end the result is null, which DrawFrameMeshes accepts.
ModelNode* FrameOfShape(Shape* shape, int n) {
  if (!shape || n < 0) return nullptr;
  ModelNode* f = shape->root;
  for (int i = 0; f && i < n; ++i) f = f->sibling;
  return f;
}

CallbackObject* AsObject(SimEntity* e) { return dynamic_cast<CallbackObject*>(e); }


// Passes the entity's own id to the height query and adds 0.2, so figures rest slightly above the
// height returned.
float GroundUnder(SimEntity* e) { return EntityTerrainHeight(e->position, nullptr, e->id) + 0.2f; }

// The visitor and its target are kept as ids, not pointers, so an entity that has been removed
// shows up as a failed lookup.
uint32_t UfoId = 0;
uint32_t UfoTargetId = 0;

// Turns a yaw, which is 0 along +z, into an angle measured from +x. With yaw and bearing 0 the
// angle is 1.571, so d is added to z; with yaw 1.571 it is 0, and d is added to x. Height is
// copied unchanged.
void OffsetAtBearing(SimEntity* e, float bearing, float d, float out[3]) {
  const float a = 1.571f - bearing - e->yaw;
  out[0] = e->position[0] + d * std::cos(a);
  out[1] = e->position[1];
  out[2] = e->position[2] + d * std::sin(a);
}

int32_t Part(const char* name) { return ClassifyPartName(name); }

}  // namespace

ModelNode* FigureFrame(SimEntity* figure, int n) { return figure ? FrameOfShape(figure->model, n) : nullptr; }

// The rows are indexed by the state's value, so the enum and the table must keep the same order.
// An unknown state gives frame 0 and a count of 1, which keeps the modulo in ApplySoldierState
// away from zero.
void SoldierStateFrames(int state, int* first, int* count) {
  static const int table[9][2] = {{11, 1}, {12, 1}, {13, 1}, {14, 1}, {7, 4}, {26, 10}, {15, 5}, {20, 6}, {0, 5}};
  if (state < 0 || state > 8) {
    *first = 0;
    *count = 1;
    return;
  }
  *first = table[state][0];
  *count = table[state][1];
}

// The still states ignore the counter, as each has a single picture.
int SoldierFrameIndex(int state, int counter) {
  int first, count;
  SoldierStateFrames(state, &first, &count);
  if (state <= SoldierStill3) return first;
  // Getting up shows f0, then f3 to f6.
  if (state == SoldierGettingUp) return counter == 0 ? 0 : 2 + counter;
  return first + counter;
}

// At the end of its frames a dying figure holds the last one, a figure getting up becomes a
// runner, and the others start again at 0. Only the two values are changed: the velocity and sound
// of the new state are left to the caller.
void StepSoldierCounter(int* state, int* counter) {
  int first, count;
  SoldierStateFrames(*state, &first, &count);
  if (++*counter < count) return;
  if (*state == SoldierDying || *state == SoldierDying2) {
    *counter = count - 1;
  } else if (*state == SoldierGettingUp) {
    *counter = 0;
    *state = SoldierRunning;
  } else {
    *counter = 0;
  }
}

// Works on copies and writes them back after ApplySoldierState accepts the change; frameCount is
// then refreshed to match the new state. Entities that are not vehicles are ignored.
void SetSoldierState(SimEntity* soldier, int s) {
  auto* v = dynamic_cast<VehicleEntity*>(soldier);
  if (!v) return;
  int state = v->soldierState, counter = v->frameCounter;
  // Absence bypasses the shared change: counter, velocity and sounds stay as they are, and a dying
  // soldier cannot become absent.
  if (s == SoldierAbsent) {
    if (state != SoldierDying && state != SoldierDying2) v->soldierState = s;
    return;
  }
  if (!ApplySoldierState(v, &state, &counter, s, true)) return;
  int first;
  v->soldierState = state;
  v->frameCounter = counter;
  SoldierStateFrames(state, &first, &v->frameCount);
}

// The animation advances here, in the draw, with FrameTick limiting it to one step per tick, so a
// soldier that is not drawn keeps its frame.
void HUMANRUNDrawModel(SimEntity* soldier, int) {
  auto* v = dynamic_cast<VehicleEntity*>(soldier);
  if (!v || v->soldierState == SoldierAbsent) return;
  if (FrameTick(v, kTickTenthSecond)) {
    int state = v->soldierState, counter = v->frameCounter;
    StepSoldierCounter(&state, &counter);
    if (state != v->soldierState) {
      // StepSoldierCounter changes the state only from getting up to running. The entity must
      // still hold the old state here, because SetSoldierState refuses a change to the state
      // already held and would then set no velocity and start no sound.
      v->soldierState = SoldierGettingUp;  // leaves it through the state change
      SetSoldierState(v, SoldierRunning);
    } else {
      v->frameCounter = counter;
    }
  }
  DrawFigure(v, FigureFrame(v, SoldierFrameIndex(v->soldierState, v->frameCounter)),
             v->side == 1 ? "USTroop" : "GermTroop128", v->position);
}

// Returns null when the type is unknown, no block is available or registration fails. The model,
// brain and motion are set up before the entity is registered.
SimEntity* SpawnRunningSoldier(float x, float y, float z, int side) {
  EntityType* type = GetEntityType("HUMANRUN");
  if (!type) return nullptr;
  auto* h = NewEntity<HumanEntity>();
  if (!h) return nullptr;
  h->type = type;
  BindEntityModel(h, 0);
  h->AttachBrain(1);
  InitVehicleMotion(h);
  h->side = side;
  h->position[0] = x;
  h->position[1] = y;
  h->position[2] = z;
  h->flags = 0;
  h->id = 0;
  h->yaw = h->pitch = h->roll = 0;
  h->velocity[0] = h->velocity[1] = 0;
  h->velocity[2] = 7.0f;
  // After a failed registration the soldier is still held here, so it is destroyed before
  // returning.
  if (!RegisterEntity(h, 1, -1)) {
    DestroyEntity(h, 1);
    return nullptr;
  }
  ModelBakeRootOffset(h->model);
  return h;
}

// The first count records become runners scattered around the group and the rest are marked
// absent. HUMANGROUPDrawModel stops at the first absent record, so the members in use must come
// first.
void InitTroopGroupMembers(SimEntity* group, int count) {
  auto* g = dynamic_cast<VehicleEntity*>(group);
  if (!g || !g->troopMembers) return;
  for (int i = 0; i < TroopMemberCount; ++i) {
    TroopMember& m = g->troopMembers[i];
    if (i < count) {
      // One random number gives both distance and side: with count 5, 7 gives 2 and is odd, so the
      // offset is -2, while 8 gives +3. The modulo is reached only when i < count, so count is at
      // least 1 here.
      int r = RuntimeRand();
      m.xOffset = float(r % count) * ((r & 1) ? -1.0f : 1.0f);
      r = RuntimeRand();
      m.zOffset = float(r % count) * ((r & 1) ? -1.0f : 1.0f);
      m.y = g->position[1];
      m.state = SoldierRunning;
      m.frame = RuntimeRand() % 9;
    } else {
      m.state = SoldierAbsent;
    }
  }
}

// Changes one member's record through the shared rules, with the sounds turned off. An index
// outside the array or a group without records is ignored.
void SetTroopMemberState(SimEntity* group, int s, int member) {
  auto* g = dynamic_cast<VehicleEntity*>(group);
  if (!g || !g->troopMembers || member < 0 || member >= TroopMemberCount) return;
  TroopMember& m = g->troopMembers[member];
  int state = m.state, counter = m.frame;
  if (s == SoldierAbsent) {
    if (state != SoldierDying && state != SoldierDying2) m.state = s;
    return;
  }
  if (!ApplySoldierState(g, &state, &counter, s, false)) return;
  m.state = state;
  m.frame = counter;
  // Only a death can complete the group's loss, so other changes skip the count below.
  if (s != SoldierDying && s != SoldierDying2) return;
  // The group stops and is destroyed once every member it has is dying
  // (absent records do not count: a group of three dies with its three).
  int present = 0, dying = 0;
  for (int i = 0; i < TroopMemberCount; ++i) {
    const int st = g->troopMembers[i].state;
    if (st == SoldierAbsent) continue;
    ++present;
    dying += st == SoldierDying || st == SoldierDying2;
  }
  if (present > 0 && dying == present) {
    g->velocity[0] = g->velocity[1] = g->velocity[2] = 0;
    g->damage = 100.0f;
  }
}

// The group faces along its horizontal velocity, and each member is drawn with that same yaw.
void HUMANGROUPDrawModel(SimEntity* group, int) {
  auto* g = dynamic_cast<VehicleEntity*>(group);
  if (!g || !g->troopMembers) return;
  g->yaw = std::atan2(g->velocity[0], g->velocity[2]);
  // Asked once before the loop: FrameTick is true just once per tick for an entity, so a call per
  // member would advance the first one alone.
  const bool tick = FrameTick(g, kTickTenthSecond);
  for (int i = 0; i < TroopMemberCount; ++i) {
    TroopMember& m = g->troopMembers[i];
    if (m.state == SoldierAbsent) break;
    if (tick) {
      int state = m.state, counter = m.frame;
      StepSoldierCounter(&state, &counter);
      if (state != m.state) {
        // The record must hold the old state when SetTroopMemberState runs, or the change to
        // running would be refused as no change.
        m.state = SoldierGettingUp;
        m.frame = counter;
        // The member state change runs on a figure that is getting up.
        SetTroopMemberState(g, SoldierRunning, i);
      } else {
        m.frame = counter;
      }
    }
    // The offsets follow the group's x and z, while the height is the member's own.
    const float at[3] = {g->position[0] + m.xOffset, m.y, g->position[2] + m.zOffset};
    DrawFigure(g, FigureFrame(g, SoldierFrameIndex(m.state, m.frame)), g->side == 1 ? "USTroop" : "GermTroop128",
               at);
  }
}

// Only raises a flag; for a deer, the next DEERDrawModel turns it into the death frames and sound.
void MarkFigureHit(SimEntity* figure) {
  if (CallbackObject* o = AsObject(figure)) o->partMask = 1;
}

// The height argument is unnamed and unused: the deer starts at 0, and DeerMove lifts it to the
// ground when it lies below. The last argument is ignored as well.
CallbackObject* SpawnDeer(float x, float, float z, float lifetime, int) {
  EntityType* type = GetEntityType("DEER");
  if (!type) return nullptr;
  CallbackObject* d = NewCallbackObject();
  if (!d) return nullptr;
  d->type = type;
  BindEntityModel(d, 0);
  d->update = DeerMove;
  d->position[0] = x;
  d->position[1] = 0;
  d->position[2] = z;
  d->velocity[2] = 8.0f;
  d->lifetime = lifetime;
  d->stage = 0;
  // One more than the last running frame, so a living deer, whose stage wraps from 7 to 1, stays
  // below the limit DeerMove tests.
  d->stageLimit = 7;
  if (!RegisterEntity(d, 1, -1)) {
    DestroyEntity(d, 1);
    return nullptr;
  }
  ModelBakeRootOffset(d->model);
  return d;
}

void DEERDrawModel(SimEntity* e, int) {
  CallbackObject* d = AsObject(e);
  if (!d) return;
  // Runs once per hit deer, because stage is 8 or more afterwards. Frames 8 to 13 then play, and
  // at 14 DeerMove finds the limit reached and removes the deer.
  if (d->partMask && d->stage < 8) {
    d->stageLimit = 14;
    d->stage = 8;
    PlayObjectSound(SoundAnimalDie, d, 0);
  }
  // Fetched before the tick, so the new stage is first seen in the next draw.
  ModelNode* frame = FigureFrame(d, d->stage);
  const char* texture = d->model && d->model->bitmapCount > 0 ? d->model->bitmapNames[0] : "";
  if (FrameTick(d, kTickSeventhSecond)) {
    ++d->stage;
    if (!d->partMask && d->stage >= 7) d->stage = 1;  // running frames f1..f6
  }
  DrawFigure(d, frame, texture, d->position);
}

// Integrates a simple fall with spin, while DEERDrawModel advances the frames. The two meet in
// stage: drawing raises it, and this function ends the deer when it reaches the limit.
void DeerMove(CallbackObject* d, float dt) {
  d->lifetime -= dt;
  // The deer stays while it has time left, frames left and a height of at least 0; failing one of
  // these removes it, and the object is not touched after that.
  if (!(d->lifetime > 0 && d->stage < d->stageLimit && d->position[1] >= 0)) {
    RemoveCallbackObject(d);
    return;
  }
  d->pitch += d->rates[0] * dt;
  d->yaw += d->rates[1] * dt;
  d->roll += d->rates[2] * dt;
  d->velocity[1] -= 9.8f * dt;
  for (int i = 0; i < 3; ++i) d->position[i] += d->velocity[i] * dt;
  // High figures skip the terrain query.
  if (d->position[1] > MaxFigureHeight) return;
  const float g = GroundUnder(d);
  if (d->position[1] < g) {
    d->position[1] = g;
    // Bounces back at a fifth of the falling speed, so a fall at 5 rises at 1, and cuts the spin
    // to a tenth.
    d->velocity[1] *= -0.2f;
    for (float& r : d->rates) r *= 0.1f;
  }
}

// The object's general fields become the jump's state: stage is the frame, variant the ticks the
// frame still holds, and landed marks an early landing. ParachuteMove does the rest from there.
CallbackObject* SpawnParachute(float x, float y, float z, float vx, float vy, float vz, float heading, float pitch,
                               float roll, float lifetime, uint32_t ownerId) {
  EntityType* type = GetEntityType("PARACHUTE");
  if (!type) return nullptr;
  CallbackObject* p = NewCallbackObject();
  if (!p) return nullptr;
  p->type = type;
  BindEntityModel(p, 0);
  // The side is copied at once, so the choice of pilot texture does not depend on the owner still
  // existing later.
  if (SimEntity* owner = FindEntity(ownerId)) p->side = owner->side;
  p->ownerId = static_cast<int32_t>(ownerId);
  const float pos[3] = {x, y, z}, vel[3] = {vx, vy, vz};
  std::memcpy(p->position, pos, sizeof pos);
  std::memcpy(p->velocity, vel, sizeof vel);
  p->yaw = heading;
  p->pitch = pitch;
  p->roll = roll;
  p->lifetime = lifetime;
  p->update = ParachuteMove;
  p->landed = 0;
  p->stage = 0;
  p->stageLimit = 20;
  p->variant = 1;
  if (!RegisterEntity(p, 1, -1)) {
    DestroyEntity(p, 1);
    return nullptr;
  }
  PlayObjectSound(SoundParachuteWind, p, 1);
  ModelBakeRootOffset(p->model);
  return p;
}

void SpawnParachuteAt(const float* p, const float* v, float heading, float pitch, float roll, float lifetime,
                      uint32_t ownerId) {
  SpawnParachute(p[0], p[1], p[2], v[0], v[1], v[2], heading, pitch, roll, lifetime, ownerId);
}

// A stage at the limit draws nothing, which hides a folded parachute during its last moments
// before removal.
void PARACHUTEDrawModel(SimEntity* e, int) {
  CallbackObject* p = AsObject(e);
  if (!p || p->stage >= p->stageLimit) return;
  DrawFigure(p, FigureFrame(p, p->stage), p->side == 1 ? "USPilot" : "GermPilot", p->position);
}

// Runs a frame-driven sequence: free fall, opening, swinging under the canopy, then landing. Timed
// steps come from the 1/12 second tick, while height above the ground forces some frames early.
// The order matters, as the ground tests at the end set frames that the next update's events react
// to.
void ParachuteMove(CallbackObject* p, float dt) {
  int& frame = p->stage;
  int& hold = p->variant;
  // 1. Frame events.
  if ((frame == 1 || frame == 2) && hold == 1) {
    p->roll = 0.11f;
    p->yaw = p->pitch = 0;
  }
  if (frame == 5) {
    PlayObjectSound(SoundParachuteOpen, p, 0);
    if (!p->landed) p->velocity[1] *= 0.4f;
  }
  if (frame == 8) {
    StopObjectSound(SoundParachuteWind, p);
    PlayObjectSound(SoundJumpLanding, p, 0);
  }
  // 2. The 1/12 s ticks: the fall, the swing and the frame steps.
  if (IntervalTickFlags[kTickTwelfthSecond]) {
    if (frame == 1) p->pitch -= 0.3f;
    if (frame == 6) {
      // The swing direction lives in the heading word as +-0.001.
      if (p->roll > 0.18f) p->yaw = -0.001f;
      else if (p->roll < -0.18f) p->yaw = 0.001f;
      // A heading of exactly 0 means the swing has not started. Afterwards roll moves 0.005 per
      // tick and turns round beyond 0.18 on either side, so one sweep takes about six seconds.
      if (p->yaw == 0.0f) {
        p->yaw = 0.001f;
        p->roll = 0.0f;
      } else {
        p->roll += p->yaw > 0 ? 0.005f : -0.005f;
      }
    }
    // Frame 0 leaves on its first tick and sets the hold to 20, so frame 1 lasts 20 ticks, about
    // 1.7 seconds, unless the ground is near. Later steps reset the hold to 1, giving one frame
    // per tick.
    if (hold > 0) --hold;
    if (hold == 0) {
      hold = 1;
      // Frames 6 and 7 are left through the height tests below, not by time. After an early
      // landing frames 3 to 9 do not advance either, because the opening then runs backwards.
      const bool waits = frame == 6 || frame == 7 || (p->landed && frame >= 3 && frame <= 9);
      if (!waits) {
        if (frame == 0) hold = 20;
        ++frame;
      }
    }
    // Folds the half-opened canopy again: frame 5 goes to 4, then 3, and waits there until the
    // ground test moves it to 10.
    if (p->landed && frame >= 4 && frame <= 9) --frame;
  }
  // 3. Lifetime.
  p->lifetime -= dt;
  if (p->lifetime <= 0 || frame > p->stageLimit) {
    RemoveCallbackObject(p);
    return;
  }
  // 4. Motion.
  const float k = std::pow(0.92f, dt);
  // The factor is a power of dt, so the sideways speed loses 8 percent in a second however many
  // updates that second is cut into. Gravity is added after the drag.
  p->velocity[1] = k * p->velocity[1] - 9.8f * dt;
  p->velocity[0] *= k;
  p->velocity[2] *= k;
  for (float& r : p->rates) r *= k;
  for (int i = 0; i < 3; ++i) p->position[i] += dt * p->velocity[i];
  if (p->position[1] > MaxFigureHeight) return;
  // 5. Near the ground.
  const float g = GroundUnder(p);
  // Measured once, before the corrections below, so the later tests of this update use the same
  // height.
  const float above = p->position[1] - g;
  if (above < 1.0f) {
    p->velocity[1] *= 0.3f;
    if (frame == 7) frame = 8;
    if (p->landed && frame < 10) frame = 10;
  }
  // Near the ground the opening starts early, but not before the hold is under 12: from 20 that
  // takes nine ticks, or 0.75 seconds, of free fall.
  if (above < 250.0f && frame == 1 && hold < 12) frame = 2;
  // Below 40 with the canopy not yet at frame 6 the jump counts as landed, which takes the folding
  // path instead of frames 7 and 8.
  if (above < 40.0f && frame < 6) p->landed = 1;
  // The last stretch removes nearly all sideways drift. A swinging canopy moves on to frame 7,
  // which becomes 8, the landing sound's frame, within 1 unit of the ground.
  if (above < 20.0f) {
    p->velocity[0] *= 0.02f;
    p->velocity[2] *= 0.02f;
    if (frame == 6) frame = 7;
  }
  if (above < 0.0f) {
    p->position[1] = g;
    p->velocity[1] = 0;
    p->velocity[0] *= 0.15f;
    p->velocity[2] *= 0.15f;
    for (float& r : p->rates) r *= 0.06f;
    // Small remaining speeds and spins are damped further so that the figure comes to rest.
    for (float* c : {&p->velocity[0], &p->velocity[2], &p->rates[0], &p->rates[1], &p->rates[2]})
      if (std::fabs(*c) < 0.3f) *c *= 0.6f;
    // A landing with this much sideways speed left adds a random spin of up to 0.2 either way on
    // each axis.
    if (std::fabs(p->velocity[0]) + std::fabs(p->velocity[2]) > 12.0f)
      for (float& r : p->rates) r += RandomFloat(0.4f) - 0.2f;
  }
  // 6. Landed and folded: gone on the next update.
  if (p->landed && frame == 12) frame = p->stageLimit;
}

// Fills the parachute's own words, 18 to 24, of the record; BuildParachuteReplica reads them by
// the same numbers, so the two must change together.
void WriteParachuteRecord(const SimEntity* e, uint8_t* r) {
  auto* p = dynamic_cast<const CallbackObject*>(e);
  if (!p) return;
  SetEventWord(r, 18, p->ownerId);
  SetEventWord(r, 19, static_cast<int32_t>(p->partMask));
  SetEventFloat(r, 20, p->lifetime);
  SetEventWord(r, 21, p->stage);
  SetEventWord(r, 22, p->stageLimit);
  SetEventWord(r, 23, p->variant);
  SetEventWord(r, 24, p->landed);
}

// Rebuilds the object from a record under the id it carries, then runs the same ParachuteMove as
// the original. It does not register the replica and reads no position or velocity here.
SimEntity* BuildParachuteReplica(EntityType* type, const uint8_t* r) {
  CallbackObject* p = NewCallbackObject();
  if (!p) return nullptr;
  p->flags = 0;
  p->id = static_cast<uint32_t>(EventWord(r, 0));
  p->missionTag = EventWord(r, 1);
  p->type = type;
  BindEntityModel(p, 0);
  p->update = ParachuteMove;
  p->side = EventWord(r, 17);
  p->ownerId = EventWord(r, 18);
  p->partMask = static_cast<uint32_t>(EventWord(r, 19));
  p->lifetime = EventFloat(r, 20);
  p->stage = EventWord(r, 21);
  p->stageLimit = EventWord(r, 22);
  p->variant = EventWord(r, 23);
  p->landed = EventWord(r, 24);
  // A peer's frame numbers index the frame list: keep them in its range.
  if (p->stageLimit < 0 || p->stageLimit > 20) p->stageLimit = 20;
  // Tested after the limit, which has to be in range before the stage can be measured against it.
  if (p->stage < 0 || p->stage > p->stageLimit) p->stage = 0;
  PlayObjectSound(SoundParachuteWind, p, 1);
  ModelBakeRootOffset(p->model);
  return p;
}

// Looks the visitor up by id each time. One that is gone, of another class or already on its way
// out clears the id, which lets SpawnUfo start a new visit.
CallbackObject* ActiveUfo() {
  if (!UfoId) return nullptr;
  CallbackObject* u = AsObject(FindEntity(UfoId));
  if (!u || u->removalPosted) {
    UfoId = 0;
    return nullptr;
  }
  return u;
}

// Allows one visitor at a time. Stage keeps the kind, which MoveUfo uses for the escort distance,
// and stageLimit keeps the phase, starting at 0.
CallbackObject* SpawnUfo(SimEntity* near, int kind) {
  if (!near || ActiveUfo() || (kind != 0 && kind != 1)) return nullptr;
  EntityType* type = GetEntityType(kind == 0 ? "UFO" : "UFO2");
  if (!type) return nullptr;
  CallbackObject* u = NewCallbackObject();
  if (!u) return nullptr;
  u->type = type;
  BindEntityModel(u, 0);
  u->update = MoveUfo;
  float at[3];
  OffsetAtBearing(near, 0.0f, 60.0f, at);
  u->position[0] = at[0];
  // It starts 1000 above and sinks at 200 per second; for a level target and kind 0, which escorts
  // 20 above, the descent takes about 4.9 seconds.
  u->position[1] = near->position[1] + 1000.0f;
  u->position[2] = at[2];
  u->velocity[1] = -200.0f;
  u->rates[1] = 0.1f;
  u->lifetime = 15.0f;
  u->stage = kind;
  u->stageLimit = 0;
  if (!RegisterEntity(u, 1, -1)) {
    DestroyEntity(u, 1);
    return nullptr;
  }
  UfoId = u->id;
  UfoTargetId = near->id;
  PlayObjectSound(kind == 0 ? SoundUfo1 : SoundUfo2, u, 1);
  if (kind == 0) ModelBakeRootOffset(u->model);
  return u;
}

// Three phases share the 15 second lifetime: sinking to the escort point, spinning there, and
// flying off for the last 5 seconds. The escort point is worked out afresh in each update, so it
// follows the target.
void MoveUfo(CallbackObject* u, float dt) {
  // Kind 0 escorts 100 ahead and 20 above the target, kind 1 200 ahead and 30 above.
  const float c = u->stage == 0 ? 100.0f : 200.0f, h = u->stage == 0 ? 20.0f : 30.0f;
  u->lifetime -= dt;
  // The target is held by id: a target removed meanwhile ends the visit.
  SimEntity* target = FindEntity(UfoTargetId);
  if (u->lifetime <= 0 || !target) {
    UfoTargetId = 0;
    RemoveCallbackObject(u);
    return;
  }
  u->pitch = u->roll = 0;
  float escort[3];
  OffsetAtBearing(target, 0.0f, c, escort);
  escort[1] += h;
  const Vector3 e{escort[0], escort[1], escort[2]};
  // While sinking, x and z are pinned to the escort point and only the height moves freely.
  if (u->stageLimit == 0) {
    float e1 = 0, e2 = 0;
    ComputeBearing(Vector3{u->position[0], u->position[1], u->position[2]}, e, nullptr, &e1, nullptr);
    u->position[0] = escort[0];
    u->position[2] = escort[2];
    u->position[1] += u->velocity[1] * dt;
    ComputeBearing(Vector3{u->position[0], u->position[1], u->position[2]}, e, nullptr, &e2, nullptr);
    // The bearing result to the escort point is compared before and after the step; a jump of 1 or
    // more ends the descent, and the object is set exactly on the point.
    if (std::fabs(std::trunc(e1 - e2)) >= 1.0f) {
      std::memcpy(u->position, escort, sizeof escort);
      std::memcpy(u->velocity, target->velocity, sizeof u->velocity);
      u->rates[1] = 3.14f;
      u->stageLimit = 1;
    }
  } else if (u->stageLimit == 1) {
    // Held on the escort point while turning about half a turn per second.
    std::memcpy(u->position, escort, sizeof escort);
    u->yaw += u->rates[1] * dt;
    if (u->lifetime <= 5.0f) u->stageLimit = 2;
  } else {
    // The heading comes from a point 1000 ahead of the target, so the object leaves in the
    // target's direction, at 2000 forward and 100 up per second.
    float ahead[3];
    OffsetAtBearing(target, 0.0f, 1000.0f, ahead);
    float heading = 0;
    ComputeBearing(Vector3{target->position[0], target->position[1], target->position[2]},
                   Vector3{ahead[0], ahead[1] + 1000.0f, ahead[2]}, &heading, nullptr, nullptr);
    u->yaw = heading;
    u->velocity[0] = 2000.0f * std::sin(heading);
    u->velocity[2] = 2000.0f * std::cos(heading);
    u->position[0] += 2000.0f * std::sin(heading) * dt;
    u->position[1] += 100.0f * dt;
    u->position[2] += 2000.0f * std::cos(heading) * dt;
  }
}

// Draws a whole clump as one entity: the level of detail and texture are picked once, then the
// same mesh is drawn at each stored position.
void LARGEPINEDrawModel(SimEntity* e, int) {
  CallbackObject* t = AsObject(e);
  if (!t || !t->model || !GXCurrent) return;
  float d;
  GetCameraDistance(t, &d);
  Shape* entry = t->model;
  // A list's levels follow one another through next, so the count keeps the search from running
  // into the entry after them. With two levels at 100 and 300, a distance of 150 picks the second
  // and 400 draws nothing.
  const int levels = entry->listName[0] ? entry->listLength : 1;
  int i = 0;
  while (entry && entry->threshold < d) {
    entry = ++i < levels ? entry->next : nullptr;
  }
  if (!entry || !entry->root) return;  // farther than the last level
  // The top material is overwritten in place, not pushed, so this copy has to be put back before
  // the function returns.
  const GXMaterial saved = *GXCurrent->materialTop;
  *GXCurrent->materialTop = TreeMaterial;
  GXPushTextureByName(entry->bitmapCount > 0 ? entry->bitmapNames[0] : "", FigureTextureFormat, FigureTextureFlags);
  // Three floats per tree, used as complete positions: the entity's own position is not added. A
  // null list draws no trees.
  const float* p = static_cast<const float*>(t->extra);
  for (int k = 0; p && k < t->extraCount; ++k) {
    GXPushMatrix();
    GXTranslate(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
    DrawFrameMeshes(entry->root->child);
    GXPopMatrix();
  }
  *GXCurrent->materialTop = saved;
  GXPopTexture();
}

// The material is pushed for the main and damaged passes alone, and the same flag guards the pop,
// so the stack balances in each pass.
void RocketDrawModel(SimEntity* rocket, int pass) {
  Shape* shape = SelectLod(rocket, pass);
  if (!shape) return;
  const bool material = pass == PassMain || pass == PassDamaged;
  if (material) GXPushMaterial(&VehicleMaterial);
  DrawModel(rocket, shape, pass);
  if (material) GXPopMaterial();
}

// The main pass draws the rocket by default, the translucent pass exists for its flame, and the
// rest skip it.
int RocketChooseNode(void**, SimEntity* rocket, ModelNode* node, int pass) {
  static const int32_t flame = Part("RocketFlm");
  if (pass == PassMain) return ChoiceInherit;
  if (pass != PassTranslucent) return ChoiceSkip;
  // Hide, not skip: the walk must still go down through the root to reach the flame node, while
  // the parts in between inherit hidden and are not drawn.
  if (node->partId == PartModelRoot || node->partId == PartCockpitRoot) return ChoiceHide;
  // The sprites are drawn from inside the choice, when the node's pose is already on the matrix
  // stack; the node itself is then skipped.
  if (node->partId == flame) {
    if (ObjectHooks.rocketMotorBurning && ObjectHooks.rocketMotorBurning(rocket) && ObjectHooks.drawFlameSprites)
      ObjectHooks.drawFlameSprites(rocket, node);
    return ChoiceSkip;
  }
  return ChoiceInherit;
}

// Emits smoke at the flame part under the same burning test that lights the flame in
// RocketChooseNode.
void RocketDamageEffects(SimEntity* rocket) {
  static const int32_t flame = Part("RocketFlm");
  if (ObjectHooks.rocketMotorBurning && ObjectHooks.rocketMotorBurning(rocket) && ObjectHooks.emitNodeSmoke)
    ObjectHooks.emitNodeSmoke(rocket, flame);
}

// Shows a broken-off piece with the aircraft's model by leaving out what it lacks. The tests run
// from the strongest to the weakest: markings go, the fragment's own part stays, then the fixed
// skips and the mask decide, and what is left inherits.
int FragmentChooseNode(void** out, SimEntity* e, ModelNode* node, int) {
  struct Row {
    const char* name;
    uint32_t bit;  // 0: always skipped
    int32_t id;
  };
  static Row rows[] = {
      {"AileronLft", 0x20, 0},           {"AileronRgt", 0x40, 0},           {"ElevatorLft", 0x800, 0},
      {"ElevatorRgt", 0x1000, 0},        {"FuseFntTop", 0x200, 0},          {"FuseLftAft_Grp", 0x800000, 0},
      {"FuseRgtAft_Grp", 0x1000000, 0},  {"GearMainLft_Grp", 0x1, 0},       {"GearMainRgt_Grp", 0x1, 0},
      {"GearNose_Grp", 0x1, 0},          {"GearMainLftStrut_Grp", 0x2, 0},  {"GearMainRgtStrut_Grp", 0x4, 0},
      {"GearNoseStrut_Grp", 0x8, 0},     {"HstabLft_Grp", 0x2000, 0},       {"HstabRgt_Grp", 0x4000, 0},
      {"Rudder_Grp", 0x400, 0},          {"RudderLft_Grp", 0x8000, 0},      {"RudderRgt_Grp", 0x10000, 0},
      {"FuseLftAll_Grp", 0x80000, 0},    {"FuseRgtAll_Grp", 0x100000, 0},   {"WingTipLft_Grp", 0x200000, 0},
      {"WingTipRgt_Grp", 0x400000, 0},
  };
  static const int32_t doorLeft = Part("GearMainDoorLft"), doorRight = Part("GearMainDoorRgt");
  static bool named = false;
  // The names are turned into ids on the first call and kept in the static rows, so later nodes
  // compare numbers only.
  if (!named) {
    for (Row& r : rows) r.id = Part(r.name);
    named = true;
  }
  CallbackObject* f = AsObject(e);
  const int32_t id = node->partId;
  if (id & PartClassMarking) return ChoiceSkip;
  // Comes before the mask test, so the part this fragment stands for is shown even if its own bit
  // is set.
  if (f && ObjectHooks.partCodeToModelPart) {
    const int32_t own = ObjectHooks.partCodeToModelPart(f->partCode);
    if (own && id == own) return ChoiceShow;
  }
  const uint32_t mask = f ? f->partMask : 0;
  for (int32_t bay : {101, 105, 109, 110, 113, 114})
    if (id == bay) return ChoiceSkip;
  if (id >= 0x100B0 && id <= 0x100B9) return ChoiceSkip;
  // The doors read bit 0x1 the opposite way to the gear groups in the table: set, they are kept;
  // clear, they are skipped.
  if (id && (id == doorLeft || id == doorRight)) return mask & 0x1 ? ChoiceInherit : ChoiceSkip;
  // A set bit means the part is lost. With a mask of 0x2001 the three gear groups and HstabLft_Grp
  // are skipped, while HstabRgt_Grp stays. A row whose name gave id 0 is passed over.
  for (const Row& r : rows)
    if (r.id && id == r.id) return mask & r.bit ? ChoiceSkip : ChoiceInherit;
  // The pushed material covers the node and its subtree; PopRenderState takes it off after them.
  if (id == PartClassDamagedOnly || id == 0x4000000) {
    GXPushMaterial(&VehicleMaterial);
    SetPostDraw(out, PopRenderState);
  }
  return ChoiceInherit;
}

// Lets the ailerons of a falling piece flap once per second of game time. The left one's X angle
// swings between -0.175 and 0.193 radians around its centre of 0.009.
void FragmentAnimateNode(SimEntity* e, ModelNode* node) {
  static const int32_t left = Part("AileronLft"), right = Part("AileronRgt");
  CallbackObject* f = AsObject(e);
  const int32_t code = f ? f->partCode : 0;
  const float s = std::sin(6.28f * GameTime);
  // A fragment with this code does not swing the left aileron; the right one has its own code
  // below.
  if (node->partId == left && code != 0x2000018) {
    GXRotateX(0.009f + 0.184f * s);
    GXRotateY(0.16f - 0.067f * s);
  } else if (node->partId == right && code != 0x2000019) {
    GXRotateX(0.082f - 0.237f * s);
    GXRotateZ(0.178f);
    GXRotateY(-0.174f + 0.077f * s);
  }
}

void P47DamageEffects(SimEntity* e) { RunTimedEffects(e); }

namespace {

// Pale yellow, self-lit and half transparent.
const GXMaterial FlakBurstMaterial = {{0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {1.0f, 1.0f, 0.8f, 0}, 0};

// The burst's quad: the first mesh of its model's root (or of the root's
// first child when the root only carries the model's offset).
TerrainMesh* FlakBurstMesh(const Shape* shape) {
  if (!shape || !shape->root) return nullptr;
  if (shape->root->meshes) return shape->root->meshes;
  return shape->root->child ? shape->root->child->meshes : nullptr;
}

}  // namespace

// Draws the burst as a camera-facing quad whose texture is chosen by frame, in the translucent
// pass only. FlakBurstMove watches the same stage to decide when the burst ends.
void DrawFlakBurst(SimEntity* e, int pass) {
  CallbackObject* b = AsObject(e);
  if (!b || pass != 2) return;
  int32_t f = b->stage;
  // The frame steps once per tick, however many passes draw it.
  if (FrameTick(b, kTickTwelfthSecond)) f = AdvanceFlakFrame(f, 1, Settings.MegsOfTextureMem);
  TerrainMesh* mesh = FlakBurstMesh(b->model);
  float halfWidth = 0, halfHeight = 0;
  const GXVec3 centre{b->position[0], b->position[1], b->position[2]};
  // A burst too small on screen is not drawn, with the half height having to exceed 2. The context
  // is tested before the extent is asked for.
  if (FlakFrameShown(f, b->stageLimit) && mesh && GXCurrent &&
      GXSphereScreenExtent(&halfWidth, &halfHeight, &centre, 14.5f) && halfHeight > 2.0f) {
    GXPushMaterial(&FlakBurstMaterial);
    GXPushMatrix();
    GXTranslate(b->position[0], b->position[1], b->position[2]);
    GXPushState();
    GXSetState(GXStateBlendMode, 2);
    GXSetState(GXStateDepthWrite, 0);
    GXPushMatrix();
    LoadBillboardMatrix();
    char name[16];
    FlakTextureName(f, name, sizeof name);
    GXPushTextureByName(name, 68, 3);
    GXDrawMesh(reinterpret_cast<const K7DVertex*>(mesh->vertices), mesh->vertexCount, mesh->indices,
               3 * mesh->faceCount, reinterpret_cast<const float*>(mesh->planes), 1);
    GXPopTexture();
    GXPopState();
    GXPopMatrix();
    GXPopMatrix();
    GXPopMaterial();
  }
  // Stored even when nothing was drawn, so the frames of a distant burst still run on.
  b->stage = f;
}

// Ends the burst on its frames or its lifetime, whichever runs out first; the position stays
// fixed.
void FlakBurstMove(CallbackObject* b, float dt) {
  b->lifetime -= dt;
  if (!FlakFrameShown(b->stage, b->stageLimit) || b->lifetime <= 0) RemoveCallbackObject(b);
}

// The lifetime allows twelve frames per second plus one second, so a limit of 24 gives 3 seconds.
CallbackObject* SpawnFlakBurst(float x, float y, float z, int32_t frameLimit) {
  EntityType* type = GetEntityType("BOOM");
  if (!type) return nullptr;
  CallbackObject* b = NewCallbackObject();
  if (!b) return nullptr;
  b->type = type;
  BindEntityModel(b, 0);
  b->update = FlakBurstMove;
  b->position[0] = x;
  b->position[1] = y;
  b->position[2] = z;
  b->stage = 0;
  b->stageLimit = frameLimit;
  // Gone a little after its pictures even where it is never drawn (the
  // frames only step while it is in view).
  b->lifetime = float(frameLimit) / 12.0f + 1.0f;
  if (!RegisterEntity(b, 1, -1)) {
    DestroyEntity(b, 1);
    return nullptr;
  }
  return b;
}

// Callbacks are registered under these strings, so renaming a function does not rename its key.
void RegisterFigureCallbacks() {
  RegisterDrawModel("DrawFlakBurst", DrawFlakBurst);
  RegisterDrawModel("HUMANRUNDrawModel", HUMANRUNDrawModel);
  RegisterDrawModel("HUMANGROUPDrawModel", HUMANGROUPDrawModel);
  RegisterDrawModel("DEERDrawModel", DEERDrawModel);
  RegisterDrawModel("PARACHUTEDrawModel", PARACHUTEDrawModel);
  RegisterDrawModel("LARGEPINEDrawModel", LARGEPINEDrawModel);
  RegisterDrawModel("RocketDrawModel", RocketDrawModel);
  RegisterChooseNode("RocketChooseNode", RocketChooseNode);
  RegisterDamageEffects("RocketDamageEffects", RocketDamageEffects);
  RegisterChooseNode("FragmentChooseNode", FragmentChooseNode);
  RegisterAnimateNode("FragmentAnimateNode", FragmentAnimateNode);
  RegisterDamageEffects("P47DamageEffects", P47DamageEffects);
}
