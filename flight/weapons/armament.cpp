// Building an armament from the tables, its lists, the gun triggers, the
// store marks and releases, the selection list and the cockpit lines.
#include "flight/weapons/armament_build.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/model/fuel.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_tables.h"

// Turns rows of the gun and load-out tables into an armament's linked lists, then marks, counts
// and displays what is on them. BuildArmament fills the gun and store lists, and
// BuildSelectionList tallies the stores and makes the cockpit choices from them. The arming
// methods set releaseMark and lower the readout counts; a store leaves when ReleaseStores hands
// its marked station to ReleaseStation. Guns work alike: one method sets the triggers and FireGuns
// acts on them. The train and rocket cursors are kept in the head node of the store list, and
// WeaponHooks entries can be empty, so they are tested before a call.
WeaponServices WeaponHooks = {};

namespace {

// Null when the pool has no room, so callers must test the result. Nodes go back through FreeBlock
// without a destructor call, so T has to stay a plain record.
template <typename T>
T* NewNode() {
  void* block = AllocBlock(Pools::SimNoFree, sizeof(T), POOL_ZERO_INIT);
  return block ? new (block) T{} : nullptr;
}

// The null test keeps an armament without an owner from matching a PlayerEntity that is null too.
bool IsPlayer(const SimEntity* e) { return e && e == PlayerEntity; }

// Counts fall unless the owner is the player with UnlimitedWeapons on.
bool CountsFall(const SimEntity* owner) { return !(IsPlayer(owner) && Settings.UnlimitedWeapons); }

// Tested both when a station is marked and again in ReleaseStores, so a mark on an empty or broken
// station releases nothing.
bool Releasable(const StoreNode* s) { return s->count > 0 && !s->broken; }

time_t WallClock() { return WeaponHooks.wallClock ? WeaponHooks.wallClock() : time(nullptr); }

// Load-outs that leave some of the type's guns off.
bool LoadOutExcludes(int32_t loadOut, int32_t gunId) {
  // The ids are those of the owner type's gun rows. Load-out 8, for instance, drops guns 0 and 2
  // and keeps the rest; a load-out not listed keeps all of them.
  switch (loadOut) {
    case 0: case 1: case 4: case 5: return gunId == 3 || gunId == 4;
    case 6: case 7: case 10: case 11: return gunId == 6 || gunId == 8;
    case 8: case 9: return gunId == 0 || gunId == 2;
    case 13: case 14: return gunId == 0 || gunId == 3;
    default: return false;
  }
}

const char* ShellTypeName(int32_t calibre) {
  switch (calibre) {
    case Calibre20mm: return "20MM";
    case Calibre50Cal: return "50CAL";
    case Calibre30mm: return "30MM";
    case CalibreTankShell: return "TANKSHELL";
    case CalibreLightAA: return "LIGHTAA";
    case CalibreHeavyAA: return "HEAVYAA";
    default: return nullptr;
  }
}

void FillGun(GunNode* g, const GunTableRow& row) {
  const float u = ObjectScale;
  // The node points at the table row itself, so the caller must pass a reference into GunTable and
  // not a local copy.
  g->row = &row;
  g->gunId = row.gunId;
  g->calibre = row.calibre;
  g->group = row.group;
  g->ammunition = row.ammo;
  for (int i = 0; i < 3; ++i) {
    // Muzzle and casing offsets are scaled to world size here; the angles, rate and speed are
    // copied as they stand.
    g->muzzle[i] = row.muzzle[i] * u;
    g->casing[i] = row.casing[i] * u;
  }
  g->ejectsCasings = row.ejectsCasings;
  g->mountYaw = row.mountYaw;
  g->mountPitch = row.mountPitch;
  g->mountRoll = row.mountRoll;
  g->yawMax = row.yawMax;
  g->yawMin = row.yawMin;
  g->pitchMax = row.pitchMax;
  g->pitchMin = row.pitchMin;
  g->rate = row.rate;
  g->muzzleSpeed = row.muzzleSpeed;
  // With 0 the time since the last shot is large, so FireGun treats the gun as idle and its first
  // burst is a single round.
  g->lastShot = 0;
  g->damage = 0;
  g->trigger = row.trigger;
}

void HardpointPosition(SimEntity* owner, Shape* shape, int32_t partCode, float out[3]) {
  out[0] = out[1] = out[2] = 0;
  // Without a shape or the hook the offset stays at the owner's origin. ReleaseStation uses the
  // stored value as its starting point and asks the model again at release.
  if (shape && WeaponHooks.modelNodePosition) WeaponHooks.modelNodePosition(shape, partCode, out);
  (void)owner;
}

// The partner of a rocket station in the alternating single-rocket order.
int32_t RocketPartner(int32_t k) {
  // Kinds 10 to 33 form one ring that switches between two halves: 10, 22, 11, 23, 12 and so on to
  // 21, 33 and back to 10.
  if (k >= 10 && k <= 21) return k + 12;
  if (k == 33) return 10;
  if (k >= 22 && k <= 32) return k - 11;
  // Two more rings of ten work the same way: 42, 47, 43, 48 up to 46, 51 and back to 42, and the
  // same steps from 59 to 68.
  if ((k >= 42 && k <= 46) || (k >= 59 && k <= 63)) return k + 5;
  if (k == 51) return 42;
  if (k == 68) return 59;
  if ((k >= 47 && k <= 50) || (k >= 64 && k <= 67)) return k - 4;
  // The last ring has six stations: 75, 78, 76, 79, 77, 80 and back to 75.
  if (k >= 75 && k <= 77) return k + 3;
  if (k == 80) return 75;
  if (k == 78 || k == 79) return k - 2;
  return -1;
}

const char* TrainLabelOfStore(int32_t storeType) {
  switch (storeType) {
    case 0x5000: return "Train 250 lb: ";
    case 0x5001: return "Train 500 lb: ";
    case 0x5002: return "Train 1000 lb: ";
    case 0x5003: return "Train 250 kg: ";
    case 0x5004: return "Train 500 kg: ";
    default: return "Train 1000 kg: ";
  }
}

// Adds at the head, so the finished list runs in reverse order of the calls. The label pointer is
// kept and the text is not copied, so labels must outlive the list, as string literals do.
WeaponChoice* PushChoice(WeaponChoice** head, const char* label, int32_t kind) {
  WeaponChoice* c = NewNode<WeaponChoice>();
  if (!c) return nullptr;
  c->label = label;
  c->kind = kind;
  c->next = *head;
  *head = c;
  return c;
}

void FreeChoices(Armament* a) {
  for (WeaponChoice* c = a->choices; c;) {
    WeaponChoice* next = c->next;
    FreeBlock(c);
    c = next;
  }
  // Clearing the head makes a second call harmless, which BuildSelectionList needs because it
  // frees the old list each time it runs.
  a->choices = nullptr;
}

// x of the two ammunition lines: one width rule for both.
int AmmoLineX(int width) {
  // A 1024 wide screen gives x = 1024 - 165 - 10 = 849, and a 640 wide one 640 - 105 - 10 = 525.
  int m = width >= 1024 ? 165 : (width >= 800 ? 135 : 105);
  return width - m - 10;
}

// A group outside 0 to 2 is booked under group 0. FireGuns applies the same rule when it
// subtracts, so the totals stay in step with the guns.
float* GroupTotal(Armament* a, int32_t group) { return &a->ammoGroup[group >= 0 && group <= 2 ? group : 0]; }

}  // namespace

// The owner may be null; the hardpoints then stay at 0. If the pool runs out during the loops, the
// armament is returned with the guns and stations made so far.
Armament* BuildArmament(int32_t loadOut, int32_t ownerType, SimEntity* owner) {
  if (loadOut == -1) return nullptr;
  void* block = AllocBlock(Pools::SimNoFree, sizeof(Armament), POOL_ZERO_INIT);
  if (!block) return nullptr;
  Armament* a = new (block) Armament{owner, loadOut, nullptr};

  for (const GunTableRow& row : GunTable) {
    // Owner type 0 is ruled out on its own, so rows with type 0 give no guns even to an owner
    // whose type is 0.
    if (row.ownerType != ownerType || row.ownerType == 0) continue;
    if (LoadOutExcludes(loadOut, row.gunId)) continue;
    GunNode* g = NewNode<GunNode>();
    if (!g) break;
    FillGun(g, row);
    a->AddGun(g);
    if (const char* name = ShellTypeName(row.calibre)) GetEntityType(name);
    GetEntityType("CARTRIDGE");
  }

  for (const LoadoutRow& lr : LoadoutTable) {
    if (lr.loadOut != loadOut) continue;
    StoreNode* s = NewNode<StoreNode>();
    if (!s) break;
    s->kind = lr.kind;
    s->partCode = lr.partCode;
    // The count becomes 1 in this loop alone, so a station whose kind has no row here is not made
    // releasable. The search runs on after a match, and a later row of the same kind would
    // overwrite the earlier one.
    for (const StoreKindRow& kr : StoreKindTable) {
      if (kr.kind != lr.kind) continue;
      s->storeType = kr.storeType;
      HardpointPosition(owner, owner ? owner->model : nullptr, lr.partCode, s->hardpoint);
      s->launchPitch = kr.launchPitch;
      s->drag = kr.drag;
      s->mass = kr.mass;
      s->count = 1;
      EntityType* type = GetTypeByCode(0x5000, kr.storeType);
      s->shape = type && type->modelFile[0] ? LoadShape(type->modelFile, ObjectScale) : nullptr;
    }
    a->AddStore(s);
  }
  // Must follow the loop: AddStore makes each new station the head, and the cursors are read
  // through the head node.
  if (a->stores) a->stores->rocketCursor = a->stores->trainCursor = a->stores;

  a->choices = a->BuildSelectionList();
  // Mode 3 shows the sum of all groups and mode 0 the main group alone; see DrawGunText.
  a->gunMode = 3;
  return a;
}

void FreeArmament(Armament* a) {
  if (!a) return;
  a->FreeLists();
  FreeBlock(a);
}

// Station indexes count from the head, so adding a station shifts the index of those already
// there. SetStoreCount and the posted armament events rely on these indexes.
int Armament::AddStore(StoreNode* node) {
  node->next = stores;
  stores = node;
  return 1;
}

int Armament::AddGun(GunNode* node) {
  node->next = guns;
  guns = node;
  return 1;
}

void Armament::FreeLists() {
  for (StoreNode* s = stores; s;) {
    // The link is read before the block goes back to the pool, since the node must not be touched
    // afterwards.
    StoreNode* next = s->next;
    FreeBlock(s);
    s = next;
  }
  for (GunNode* g = guns; g;) {
    GunNode* next = g->next;
    FreeBlock(g);
    g = next;
  }
  stores = nullptr;
  guns = nullptr;
  FreeChoices(this);
}

int Armament::StationCount() const {
  int n = 0;
  for (StoreNode* s = stores; s; s = s->next) ++n;
  return n;
}

// The index is the list position that ResetStores and ReleaseStation post in their events. A
// negative index or one past the end changes nothing; the count is stored unchecked.
void Armament::SetStoreCount(int index, int count) {
  StoreNode* s = stores;
  for (int i = 0; s && i < index; ++i) s = s->next;
  if (s && index >= 0) s->count = count;
}

// Returns 1 when at least one gun has ammunition and -1 otherwise, so the result cannot be tested
// as a plain truth value. Empty guns keep the trigger they had.
int Armament::TriggerAllGuns() {
  int any = -1;
  for (GunNode* g = guns; g; g = g->next)
    if (g->ammunition > 0) {
      g->trigger = 1;
      any = 1;
    }
  return any;
}

void Armament::StopAllGuns() {
  for (GunNode* g = guns; g; g = g->next) g->trigger = 0;
}

int32_t Armament::StopGun(int32_t id) {
  GunNode* g = FindGun(id);
  if (!g) return 0;
  g->trigger = 0;
  return id;
}

void Armament::TriggerPrimaryGuns() {
  // Assigns the trigger of every gun, so guns of the other groups stop as the primary ones start.
  for (GunNode* g = guns; g; g = g->next) g->trigger = g->group == 0 && g->ammunition > 0;
}

// Refills by matching the owner's subtype and the gun id against the table. The group totals are
// not touched and hold their old values until SumAmmo runs.
void Armament::ReloadGuns() {
  int32_t type = owner ? owner->Subtype() : 0;
  for (GunNode* g = guns; g; g = g->next)
    for (const GunTableRow& row : GunTable)
      if (row.ownerType == type && row.ownerType != 0 && row.gunId == g->gunId) g->ammunition = row.ammo;
}

void Armament::SumAmmo() {
  // Recounted from the guns, then lowered alongside them by FireGuns, which avoids a recount each
  // frame.
  ammoGroup[0] = ammoGroup[1] = ammoGroup[2] = 0;
  for (GunNode* g = guns; g; g = g->next) *GroupTotal(this, g->group) += g->ammunition;
}

float Armament::TotalAmmo() const {
  float t = 0;
  for (GunNode* g = guns; g; g = g->next) t += g->ammunition;
  return t;
}

// Puts one store back on each station, clears marks and damage, and sends both cursors to the
// head. The counts are rebuilt from the store types, one for each station.
void Armament::ResetStores() {
  if (!stores) return;
  rocketCount = otherCount = bombCount = bomb500LbCount = 0;
  stores->rocketCursor = stores->trainCursor = stores;
  int i = 0;
  for (StoreNode* s = stores; s; s = s->next, ++i) {
    s->count = 1;
    s->releaseMark = 0;
    s->broken = 0;
    if (s->storeType >= 0x5000 && s->storeType <= 0x5005) {
      ++bombCount;
      // A single 500 lb bomb is in both counts; the train readout takes it out again.
      if (s->storeType == 0x5001 && s->kind == Single500LbKind) ++bomb500LbCount;
    } else if (s->storeType == 0x5007 || s->storeType == 0x5008) {
      ++rocketCount;
    } else if (s->storeType < 0x500d || s->storeType > 0x5015) {
      // Types 0x500d to 0x5015 appear in none of the counts.
      ++otherCount;
    }
    // Owner id, list position and the new count of 1: twelve bytes for each station.
    int32_t payload[3] = {owner ? static_cast<int32_t>(owner->id) : 0, i, 1};
    PostWorldEvent(12, EventArmament, payload, WorldEventPeers);
  }
}

// The index advances for skipped stations too, because it has to remain the list position that the
// release event carries.
int Armament::ReleaseStores() {
  int i = 0;
  for (StoreNode* s = stores; s; s = s->next, ++i) {
    if (!s->releaseMark || !Releasable(s)) continue;
    ReleaseStation(this, s, i);
  }
  return 1;
}

void Armament::JettisonStores() {
  if (IsPlayer(owner) && Settings.UnlimitedWeapons) return;
  if (!stores) return;
  // Mark 2 makes ReleaseStation create the store unarmed. Mounts stay on the aircraft, and the
  // readout counts can simply be zeroed afterwards.
  for (StoreNode* s = stores; s; s = s->next)
    if (!IsMountKind(s->kind)) s->releaseMark = 2;
  ReleaseStores();
  rocketCount = otherCount = bombCount = bomb500LbCount = 0;
}

void Armament::ArmAllBombs() {
  bool player = IsPlayer(owner);
  bool took = WeaponHooks.tookOverAircraft && WeaponHooks.tookOverAircraft();
  for (StoreNode* s = stores; s; s = s->next) {
    if (!IsBombKind(s->kind)) continue;
    // The player drops the single 500 lb bomb through its own choice in the selection list, so it
    // is passed over here unless the aircraft was taken over.
    if (s->kind == Single500LbKind && player && !took) continue;
    s->releaseMark = 1;
    if (Releasable(s) && CountsFall(owner)) {
      if (s->kind == Single500LbKind) --bomb500LbCount;
      else --bombCount;
    }
  }
}

// Marks only; ReleaseStores has to follow before a tank leaves.
void Armament::ArmDropTanks() {
  for (StoreNode* s = stores; s; s = s->next) {
    if (!IsDropTankKind(s->kind)) continue;
    s->releaseMark = 1;
    if (Releasable(s) && CountsFall(owner)) --otherCount;
  }
}

// Marks at most one bomb per call, starting at the train cursor, so repeated calls walk the
// stations in list order.
void Armament::ArmNextBomb() {
  if (!stores) return;
  StoreNode* s = stores->trainCursor ? stores->trainCursor : stores;
  // One lap at most: an armament without a train bomb station stops here.
  for (int n = StationCount(); n > 0; --n) {
    if (IsKilogramBombKind(s->kind) || IsPairedBombKind(s->kind) || IsBomberBombKind(s->kind)) {
      if (Releasable(s)) {
        s->releaseMark = 1;
        if (CountsFall(owner)) --bombCount;
      }
      // The cursor moves on even if the station was empty or broken, and wraps from the last
      // station to the head.
      stores->trainCursor = s->next ? s->next : stores;
      return;
    }
    s = s->next ? s->next : stores;
  }
  stores->trainCursor = s;
}

// Marks one rocket per call, not two: the cursor then jumps to the partner station, so the next
// call fires from there. After 10 comes 22, then 11.
void Armament::ArmRocketPair() {
  if (!stores) return;
  StoreNode* s = stores->rocketCursor ? stores->rocketCursor : stores;
  // The station count limits the walk to one lap; without it a list that holds no rocket would
  // loop forever.
  for (int n = StationCount(); n > 0 && !IsRocketKind(s->kind); --n) s = s->next ? s->next : stores;
  if (!IsRocketKind(s->kind)) {  // one lap without a rocket station
    stores->rocketCursor = s;
    return;
  }
  if (Releasable(s)) {
    s->releaseMark = 1;
    if (CountsFall(owner)) --rocketCount;
  }
  StoreNode* partner = nullptr;
  int32_t want = RocketPartner(s->kind);
  for (StoreNode* p = stores; p; p = p->next)
    if (p->kind == want) partner = p;
  // If the partner is not on this aircraft the cursor stays, and the next call tries the same
  // station.
  stores->rocketCursor = partner ? partner : s;
}

int Armament::ReleaseFirstStore() {
  for (StoreNode* s = stores; s; s = s->next)
    if (s->count > 0) {
      s->releaseMark = 1;
      break;
    }
  return ReleaseStores();
}

namespace {
// Both ends of the range count, and a broken store still counts as present.
int HasStoreType(const Armament* a, int32_t lo, int32_t hi) {
  for (StoreNode* s = a->stores; s; s = s->next)
    if (s->count != 0 && s->storeType >= lo && s->storeType <= hi) return 1;
  return 0;
}
}  // namespace

int Armament::HasBombs() const { return HasStoreType(this, 0x5000, 0x5005); }
int Armament::HasRockets() const { return HasStoreType(this, 0x5007, 0x5007); }
int Armament::HasRocket262() const { return HasStoreType(this, 0x5008, 0x5008); }

// Rebuilds the counts and choices from the stations as they are now. Choices are pushed in the
// order rockets, train, 500 lb, both, gun groups, so the list runs the other way round. At most
// one starts selected: the single rocket if there are rockets, else the first bomb choice pushed,
// else the gun group at the head.
WeaponChoice* Armament::BuildSelectionList() {
  weaponTextUntil = gunTextUntil = 0;
  rocketCount = otherCount = bombCount = bomb500LbCount = 0;
  FreeChoices(this);
  WeaponChoice* head = nullptr;
  const char* trainLabel = nullptr;
  const char* bothLabel = nullptr;
  bool wantBoth = false, want500 = false, rockets = false;
  for (StoreNode* s = stores; s; s = s->next) {
    int32_t c = s->count, k = s->kind;
    if (IsDropTankKind(k)) {
      otherCount += c;
    } else if (IsKilogramBombKind(k)) {
      bombCount += c;
      if (!trainLabel) {
        // The first matching station names the line. Labels depend on the kind and not on the
        // count, so an emptied station still gives a choice.
        trainLabel = (k == 3 || k == 8) ? "Train 500 kg: " : "Train 250 kg: ";
        bothLabel = nullptr;
      }
    } else if (IsPairedBombKind(k)) {
      bombCount += c;
      // The first paired station sets both labels and replaces a train label left by an earlier
      // kilogram or bomber station.
      if (!bothLabel) {
        if (k == 34 || k == 35) trainLabel = "Train 250 kg: ", bothLabel = "Both 250 kg: ";
        else if (k == 54 || k == 55 || k == 71 || k == 72) trainLabel = "Train 1000 lb: ", bothLabel = "Both 1000 lb: ";
        else if (k == 84 || k == 85) trainLabel = "Train 250 lb: ", bothLabel = "Both 250 lb: ";
        else trainLabel = "Train 500 lb: ", bothLabel = "Both 500 lb: ";
        wantBoth = true;
      }
    } else if (IsBomberBombKind(k)) {
      // A bomber's bay bombs drop as a train.
      bombCount += c;
      if (!trainLabel) trainLabel = TrainLabelOfStore(s->storeType);
    } else if (k == Single500LbKind) {
      // Counted in both totals on purpose of the readouts: four paired bombs and one single give 5
      // and 1, and the train line shows 5 - 1 = 4.
      bomb500LbCount += c;
      bombCount += c;
      want500 = true;
    } else if (IsMountKind(k)) {
      continue;
    } else {
      // Whatever is no tank, bomb or mount counts as a rocket, so a new kind of store needs its
      // own branch above.
      rocketCount += c;
      if (!rockets) {
        rockets = true;
        bool r4m = loadOut == 13;
        if (WeaponChoice* single = PushChoice(&head, r4m ? "Single R4M: " : "Single HVAR: ", ChoiceSingleRocket))
          single->selected = 1;
        PushChoice(&head, r4m ? "Auto R4M: " : "Auto HVAR: ", ChoiceAllRockets);
      }
    }
  }
  auto anySelected = [&] {
    for (WeaponChoice* c = head; c; c = c->next)
      if (c->selected) return true;
    return false;
  };
  auto pushSelectable = [&](const char* label, int32_t kind) {
    bool none = !anySelected();
    if (WeaponChoice* c = PushChoice(&head, label, kind)) c->selected = none;
  };
  if (trainLabel) pushSelectable(trainLabel, ChoiceBombTrain);
  if (want500) pushSelectable("500 LB: ", Choice500LbBomb);
  if (wantBoth && bothLabel) pushSelectable(bothLabel, ChoiceBothBombs);

  // The load-out picks the gun labels. Load-out 3 shows 13 mm as the main line and offers 30 mm
  // and 20 mm as groups 1 and 2; with singleGunLine set there is no group choice and DrawGunText
  // stays on the main group.
  singleGunLine = 0;
  const char* group1 = nullptr;
  const char* group2 = nullptr;
  if (loadOut >= 0 && loadOut <= 5) {
    gunLabel = "13 mm: ";
    group1 = "30 mm: ";
    if (loadOut == 2 || loadOut == 3) group2 = "20 mm: ";
  } else if (loadOut >= 6 && loadOut <= 11) {
    gunLabel = "13 mm: ";
    group1 = "20 mm: ";
    if (loadOut == 8 || loadOut == 9) group2 = "30 mm: ";
  } else if (loadOut == 12) {
    gunLabel = group1 = "30 mm: ";
  } else if (loadOut == 13 || loadOut == 14) {
    gunLabel = "30 mm: ";
    singleGunLine = 1;
  } else if (loadOut >= 15 && loadOut <= 21) {
    gunLabel = ".50 cal: ";
    group1 = "20 mm: ";
  } else if (loadOut >= 35 && loadOut <= 39) {
    gunLabel = ".303 in: ";
    group1 = "20 mm: ";
  } else {
    gunLabel = ".50 cal: ";
    singleGunLine = 1;
  }
  if (group1) PushChoice(&head, group1, ChoiceGunGroup1);
  if (group2) PushChoice(&head, group2, ChoiceGunGroup2);
  // Reached without a selection when there are no rockets or bombs; the gun group at the head is
  // taken, so the cockpit line has something to show.
  if (head && !anySelected()) head->selected = 1;
  choices = head;
  SumAmmo();
  return head;
}

// Moves the single selected flag one choice on and wraps at the end. If no choice is selected, the
// head is taken without a further step.
void Armament::SelectNextWeapon() {
  if (!choices) return;
  WeaponChoice* c = choices;
  while (c && !c->selected) c = c->next;
  if (!c) {
    choices->selected = 1;
    return;
  }
  c->selected = 0;
  (c->next ? c->next : choices)->selected = 1;
}

void Armament::FireSelected() {
  WeaponChoice* c = choices;
  while (c && !c->selected) c = c->next;
  if (!c) return;
  switch (c->kind) {
    case ChoiceGunGroup1:
    case ChoiceGunGroup2: {
      // The choice kind doubles as the gun group number and as the index into ammoGroup in
      // DrawWeaponText, so the two gun kinds must equal their group numbers.
      int32_t group = c->kind;
      // Guns outside the chosen group have their triggers cleared. FireGuns then runs at once, and
      // the return leaves any marked stores alone.
      for (GunNode* g = guns; g; g = g->next) g->trigger = g->group == group && g->ammunition > 0;
      FireGuns();
      return;
    }
    case ChoiceSingleRocket: ArmRocketPair(); break;
    case ChoiceAllRockets:
      for (StoreNode* s = stores; s; s = s->next)
        if (IsRocketKind(s->kind) && Releasable(s)) {
          s->releaseMark = 1;
          if (CountsFall(owner)) --rocketCount;
        }
      break;
    case ChoiceBothBombs: ArmAllBombs(); break;
    case ChoiceBombTrain: ArmNextBomb(); break;
    case Choice500LbBomb:
      for (StoreNode* s = stores; s; s = s->next)
        if (s->kind == Single500LbKind && Releasable(s)) {
          s->releaseMark = 1;
          // Both counts fall because the single bomb was added to both.
          if (CountsFall(owner)) --bombCount, --bomb500LbCount;
        }
      break;
    default: return;
  }
  ReleaseStores();
}

void Armament::ToggleAllGuns() {
  // Any mode other than 0 turns to 0, so the call switches between the main group and the sum.
  gunMode = gunMode == 0 ? 3 : 0;
  gunTextUntil = static_cast<int32_t>(WallClock()) + 3;
}

int Armament::DrawGunText() {
  int width = WeaponHooks.screenWidth ? WeaponHooks.screenWidth() : 0;
  int height = WeaponHooks.screenHeight ? WeaponHooks.screenHeight() : 0;
  int x = AmmoLineX(width);
  // The line sits 24 from the top or 24 from the bottom; the weapon line uses 44 and 10, which
  // keeps the two apart.
  int y = WeaponHooks.weaponReadoutAtTop && WeaponHooks.weaponReadoutAtTop() == 1 ? 24 : height - 24;
  if (ammoGroup[0] < 0) ammoGroup[0] = 0;
  // There are no other groups to add up, so a toggle to the sum is undone before drawing.
  if (singleGunLine) gunMode = 0;
  char text[64];
  if (gunMode == 3) {
    float sum = ammoGroup[0] + ammoGroup[1] + ammoGroup[2];
    std::snprintf(text, sizeof text, "%s%5.0f", "All Guns: ", sum < 0 ? 0.0 : static_cast<double>(sum));
  } else {
    // Firing uses up fractions of a round, so the value is rounded for display.
    std::snprintf(text, sizeof text, "%s%5.0f", gunLabel ? gunLabel : "", static_cast<double>(ammoGroup[0]));
  }
  // Nothing is printed while the time factor is 0, but the clamping and the text timer above and
  // below still run.
  if (TimeFactor != 0 && WeaponHooks.printAt) WeaponHooks.printAt(text, x, y);
  if (gunTextUntil && WallClock() > gunTextUntil) gunTextUntil = 0;
  return 1;
}

// Returns 1 when the selected choice is a gun group and 0 for stores, for no selection or without
// a screen width.
int Armament::DrawWeaponText() {
  int width = WeaponHooks.screenWidth ? WeaponHooks.screenWidth() : 0;
  if (width <= 0) return 0;
  int height = WeaponHooks.screenHeight ? WeaponHooks.screenHeight() : 0;
  int x = AmmoLineX(width);
  int y = WeaponHooks.weaponReadoutAtTop && WeaponHooks.weaponReadoutAtTop() == 1 ? 44 : height - 10;
  if (weaponTextUntil && WallClock() > weaponTextUntil) weaponTextUntil = 0;
  if (rocketCount < 0) rocketCount = 0;
  if (bomb500LbCount < 0) bomb500LbCount = 0;
  if (bombCount < 0) bombCount = 0;
  WeaponChoice* c = choices;
  while (c && !c->selected) c = c->next;
  if (!c) return 0;
  char text[64];
  int gunLine = 0;
  switch (c->kind) {
    case ChoiceGunGroup1:
    case ChoiceGunGroup2: {
      // Taken by reference, so a total that fell below 0 is corrected in the armament as well as
      // on screen.
      float& v = ammoGroup[c->kind];
      if (v < 0) v = 0;
      std::snprintf(text, sizeof text, "%s%5.0f", c->label, static_cast<double>(v));
      gunLine = 1;
      break;
    }
    case ChoiceSingleRocket:
    case ChoiceAllRockets: std::snprintf(text, sizeof text, "%s%d", c->label, rocketCount); break;
    case ChoiceBothBombs:
      // Load-out 39 leaves the single 500 lb bombs out of this line: with 3 bombs of which 1 is
      // single it shows 2.
      std::snprintf(text, sizeof text, "%s%d", c->label, bombCount - (loadOut == 39 ? bomb500LbCount : 0));
      break;
    case ChoiceBombTrain: std::snprintf(text, sizeof text, "%s%d", c->label, bombCount - bomb500LbCount); break;
    case Choice500LbBomb: std::snprintf(text, sizeof text, "%s%d", c->label, bomb500LbCount); break;
    default: return 0;
  }
  if (TimeFactor != 0 && WeaponHooks.printAt) WeaponHooks.printAt(text, x, y);
  return gunLine;
}
