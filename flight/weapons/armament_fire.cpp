// The per-frame firing pass of an armament, the release of a marked store
// station, and the start-up that hands the core its weapon slots.
#include <cmath>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/input/force_feedback.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/model/fuel.h"
#include "flight/weapons/armament_build.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_sounds.h"
#include "flight/weapons/weapon_tables.h"

namespace {

// Carries out what the armament's triggers and marks ask for, and connects the weapons to the
// core. FireGuns works out the muzzle position and direction of each triggered gun, passes them to
// FireGun, and books the ammunition on the gun and its group. ReleaseStation turns a marked
// station into a flying store with the owner's motion, then clears the mark and reports the new
// count. InstallWeaponServices fills the hook tables through which the core reaches these
// functions, so it has to run before the core uses them.
Attitude OwnerAttitude(const SimEntity* e) { return {e->yaw, e->pitch, e->roll}; }

// The top byte of an entity id is compared with that of the local id base: 0x02000015 belongs here
// if the base is 0x02000000. FireGuns lowers ammunition for such owners alone.
bool OwnedHere(const SimEntity* e) { return (e->id & 0xFF000000u) == (EntityIdBase() & 0xFF000000u); }

// Firing bits that light the machine-gun and cannon flashes, by type.
void SetFlashBits(Armament* a) {
  // Bit n of a mask stands for gun id n. Type 0x1003 has machine guns 0x6, ids 1 and 2, and
  // cannons 0x19, ids 0, 3 and 4. A type without a row gets no flash bits.
  struct Masks {
    int32_t type;
    uint32_t machineGuns, cannons;
  };
  static const Masks kMasks[] = {
      {0x1001, 0x1e, 0x1}, {0x1007, 0, 0x1},     {0x1002, 0xff, 0},  {0x1003, 0x6, 0x19},
      {0x1004, 0, 0xf},    {0x1005, 0x30, 0x3cf}, {0x1008, 0x6, 0x1}, {0x1009, 0x1, 0},
      {0x100a, 0x7f, 0},   {0x100b, 0x7f, 0},    {0x100c, 0xf, 0x30}, {0x1000, 0x3f, 0},
      {0x1006, 0x3f, 0},
  };
  int32_t type = a->owner->Subtype();
  for (const Masks& m : kMasks)
    if (m.type == type) {
      if (a->firingBits & m.machineGuns) a->firingBits |= FiringMachineGuns;
      if (a->firingBits & m.cannons) a->firingBits |= FiringCannons;
    }
}

void GunRanDry(Armament* a, GunNode* g) {
  SimEntity* owner = a->owner;
  bool fifty = g->calibre == Calibre50Cal;
  if (WeaponHooks.stopEffect) WeaponHooks.stopEffect(fifty ? weapon_sounds::Guns : weapon_sounds::Cannon, owner);
  if (owner == PlayerEntity && Settings.UseForceFeedback && WeaponHooks.stopForceSlot)
    WeaponHooks.stopForceSlot(fifty ? 0 : 1);
  bool playerSide = PlayerEntity && owner->side == PlayerEntity->side;
  // The radio call waits until all three groups are used up, so FireGuns must lower the group
  // total before it calls this.
  if (owner->Category() == CategoryAircraft && playerSide && a->ammoGroup[0] <= 0 && a->ammoGroup[1] <= 0 &&
      a->ammoGroup[2] <= 0 && WeaponHooks.radioSay) {
    int speaker = WeaponHooks.playerFlightPosition ? WeaponHooks.playerFlightPosition(owner, 0) : -1;
    WeaponHooks.radioSay(12, speaker, 0, 2, 8, Settings.MildLanguage);
  }
}

// The owner's attitude pitched up by the station's launch pitch.
Attitude LaunchAttitude(const SimEntity* owner, float launchPitchDegrees) {
  // Adding the launch pitch to the owner's pitch would be right in level flight only. The tilted
  // forward vector is rotated into the world and its yaw and pitch are read back: in a 90 degree
  // bank the tilt becomes a turn of the heading.
  Attitude att = OwnerAttitude(owner);
  float lp = launchPitchDegrees * 0.017452007f;
  Vector3 forward;
  RotateOutOfFrame(att, {0, std::sin(lp), std::cos(lp)}, &forward);
  float horizontal = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  return {WrapAngle(std::atan2(forward.x, forward.z)), std::atan2(forward.y, horizontal), owner->roll};
}

bool CockpitView(int mode) { return (mode >= 2 && mode <= 6) || mode == 11; }

}  // namespace

int Armament::FireGuns() {
  bool fired = false;
  for (GunNode* g = guns; g; g = g->next) {
    // A gun damaged to 100 is out of action. The rate of fire is not checked here; FireGun decides
    // whether a round is due.
    if (!g->trigger || g->ammunition <= 0 || g->damage >= 100) continue;
    Attitude att = OwnerAttitude(owner);
    GunMountAim aim{{g->muzzle[0], g->muzzle[1], g->muzzle[2]}, g->mountYaw, g->mountPitch};
    float angles[3];
    Vector3 offset;
    GunMountToWorld(angles, &offset, aim, att);
    // The mount gives the yaw and pitch, but the roll is the owner's own.
    angles[2] = owner->roll;
    float muzzle[3] = {owner->position[0] + offset.x, owner->position[1] + offset.y, owner->position[2] + offset.z};
    float casing[3] = {muzzle[0], muzzle[1], muzzle[2]};
    if (g->ejectsCasings) {
      Vector3 c;
      // The casing port turns with the owner and ignores the mount's angles. Guns that eject
      // nothing pass the muzzle position instead.
      RotateOutOfFrame(att, {g->casing[0], g->casing[1], g->casing[2]}, &c);
      casing[0] = owner->position[0] + c.x;
      casing[1] = owner->position[1] + c.y;
      casing[2] = owner->position[2] + c.z;
    }
    bool remote = (owner->flags & EntityFlagRemote) != 0;
    // The local player's own aircraft lets its pilot brain's gun assist aim
    // first. A computer pilot has aimed its guns already (its turrets too,
    // which the fixed-gun deflection would pull back to the nose).
    if ((owner->flags & EntityFlagPlayer) && !remote && WeaponHooks.aimGunAtTarget) WeaponHooks.aimGunAtTarget(owner, g);
    FireGun(g, muzzle, casing, owner->velocity, angles, remote, owner);
    fired = true;
    // The id is cut to 0 to 31 to stay inside the word, so ids 32 apart would share a bit.
    firingBits |= 1u << (g->gunId & 31);

    bool forced = WeaponHooks.forceUnlimitedGuns && WeaponHooks.forceUnlimitedGuns();
    bool playerFree = owner == PlayerEntity && Settings.UnlimitedGuns == 2;
    if (OwnedHere(owner) && !forced && !playerFree) {
      float f = Settings.UnlimitedGuns == 1 ? 1.0f / 3.0f : 1.0f;
      // Ammunition is spent by time and not by shells created: at rate 10 and a step of 0.05 a
      // held trigger uses 0.5 of a round. With UnlimitedGuns at 1 it is a third of that.
      float used = f * FrameStep * g->rate;
      g->ammunition -= used;
      ammoGroup[g->group >= 0 && g->group <= 2 ? g->group : 0] -= used;
      if (g->ammunition <= 0) {
        g->ammunition = 0;
        GunRanDry(this, g);
      }
    }
  }
  // The flash bits are derived from the gun bits, so this comes after the loop and before the bits
  // are passed on for syncing.
  if (fired && owner->Category() == CategoryAircraft) SetFlashBits(this);
  if (fired && WeaponHooks.armamentSyncMark) WeaponHooks.armamentSyncMark(owner->id, firingBits);
  return 1;
}

void ReleaseStation(Armament* a, StoreNode* s, int index) {
  SimEntity* owner = a->owner;
  if (!owner) return;
  // Starts from the hardpoint stored when the armament was built, which stands if there is no
  // model to ask.
  float p[3] = {s->hardpoint[0], s->hardpoint[1], s->hardpoint[2]};
  Shape* shape = owner->model;
  // In a cockpit view the player's rockets start from the cockpit model's node instead of the
  // outer model's.
  if (owner == PlayerEntity && IsRocketKind(s->kind) && WeaponHooks.mainViewMode &&
      CockpitView(WeaponHooks.mainViewMode()) && WeaponHooks.cockpitModel)
    shape = WeaponHooks.cockpitModel();
  if (shape && WeaponHooks.modelNodePosition) WeaponHooks.modelNodePosition(shape, s->partCode, p);

  Attitude att = OwnerAttitude(owner);
  Attitude launch = LaunchAttitude(owner, s->launchPitch);
  Vector3 offset, spin;
  RotateOutOfFrame(att, {p[0], p[1], p[2]}, &offset);
  float q1 = owner->rates[1], q2 = owner->rates[2];
  RotateOutOfFrame(launch, {-p[1] * q2, p[2] * q1 - p[0] * q2, p[1] * q1}, &spin);
  float position[3] = {owner->position[0] + offset.x, owner->position[1] + offset.y, owner->position[2] + offset.z};
  float velocity[3] = {owner->velocity[0] + spin.x, owner->velocity[1] + spin.y, owner->velocity[2] + spin.z};
  float angles[3] = {launch.yaw, launch.pitch, launch.roll};
  // A quarter turn whose sign depends on the side of the hardpoint; a centre station gets 0.
  float side = p[0] < 0 ? 1.570796f : (p[0] > 0 ? -1.570796f : 0.0f);
  int mark = s->releaseMark;
  // Marks 2 and 6 create the store unarmed, and bit 4 makes it quiet. Mark 1 from the arming
  // methods gives an armed store, mark 6 an unarmed quiet one.
  CreateOrdnance(s->storeType, position, velocity, angles, owner, (owner->flags & EntityFlagRemote) != 0,
                 mark != 2 && mark != 6, (mark & 4) != 0, side);
  if (IsDropTankKind(s->kind)) {
    // The fuel in the tank leaves with it.
    ClearDropTankFuel(owner, s->kind);
    s->releaseMark = -1;
  } else {
    s->releaseMark = 0;
  }
  // The player's unlimited stores keep their count, so there is no change to post.
  if (owner == PlayerEntity && Settings.UnlimitedWeapons) return;
  s->count -= 1;
  // Carries the count after the release, with the list position that SetStoreCount expects.
  int32_t payload[3] = {static_cast<int32_t>(owner->id), index, s->count};
  PostWorldEvent(12, EventArmament, payload, WorldEventPeers);
}

namespace {
// Adapts CreateOrdnance to the hook's signature; the last argument is ignored and the side angle
// is 0.
SimEntity* CreateOrdnanceFromRecord(int32_t subtype, const float* position, const float* velocity,
                                    const float* angles, SimEntity* owner, int remote, int32_t armed,
                                    int32_t quiet, int) {
  return CreateOrdnance(subtype, position, velocity, angles, owner, remote, armed, quiet, 0);
}

void WriteStoreRecord(const SimEntity* e, uint8_t* record) {
  auto* s = dynamic_cast<const StoreEntity*>(e);
  // An entity that is no store leaves the record as it was.
  if (!s) return;
  SetEventWord(record, 2, static_cast<int32_t>(s->launcherId));
  SetEventWord(record, 18, s->armed);
  SetEventWord(record, 19, s->quiet);
}

float StoreLifetimeLeft(SimEntity* e) {
  auto* s = dynamic_cast<StoreEntity*>(e);
  return s ? s->lifetime : 0;
}
}  // namespace

// The lambdas turn method calls into plain function calls for the hook tables. Those that take an
// armament do not test it, so the core must pass a valid one.
void InstallWeaponServices() {
  WorldEventHooks.buildArmament = BuildArmament;
  WorldEventHooks.reloadGuns = [](Armament* a) { a->ReloadGuns(); };
  WorldEventHooks.resetStores = [](Armament* a) { a->ResetStores(); };
  WorldEventHooks.storeCount = [](Armament* a) { return a->StationCount(); };
  WorldEventHooks.setStoreCount = [](Armament* a, int index, int count) { a->SetStoreCount(index, count); };
  WorldEventHooks.createOrdnance = CreateOrdnanceFromRecord;
  WorldEventHooks.writeStoreRecord = WriteStoreRecord;
  EntityHooks.fireGuns = [](SimEntity* owner) {
    // An owner that is null or carries no armament is ignored.
    if (Armament* a = owner ? owner->GetArmament() : nullptr) a->FireGuns();
  };
  EntityHooks.storeLifetimeLeft = StoreLifetimeLeft;
  // The guns', cannons' and rockets' kicks on the player's stick.
  WeaponHooks.startForceSlot = [](int slot) { StartForceSlot(slot); };
  WeaponHooks.stopForceSlot = [](int slot) { StopForceSlot(slot); };
}
