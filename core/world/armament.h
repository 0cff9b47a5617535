// The armament of an aircraft or vehicle: its guns, its store stations, the
// player's weapon-selection list with the cockpit labels, and the per-frame
// firing bits that drive muzzle flashes, gun sounds and the network sync.
//
// The record is declared here, below every room that reads it (the core's
// entity code, the flight model, the model drawing); flight/weapons builds,
// fills and fires it and defines the operations that are not inline.
// Positions are world units in the owner's model frame, angles radians.
#pragma once

#include <cstdint>

class SimEntity;
struct Shape;
struct GunTableRow;

// Gun calibres: the shell subtypes of category 0x7000.
enum ShellCalibre : int32_t {
  Calibre20mm = 0x7000,
  Calibre50Cal = 0x7001,
  Calibre30mm = 0x7002,
  CalibreTankShell = 0x7003,
  CalibreLightAA = 0x7004,
  CalibreHeavyAA = 0x7005,
};

struct GunNode {
  GunNode* next;
  int32_t gunId;       // unique within the owner type
  int32_t group;       // 0 primary, 1 secondary, 2 third
  float ammunition;    // rounds left
  float damage;        // percent; 100 destroyed; 200 failed, 500 failed and announced
  float mountYaw;      // radians
  float mountPitch;    // radians
  int32_t trigger;     // 1 while the gun is to fire
  const GunTableRow* row = nullptr;
  int32_t calibre = 0;            // ShellCalibre
  float muzzle[3] = {0, 0, 0};    // model space
  int32_t ejectsCasings = 0;
  float casing[3] = {0, 0, 0};    // model space
  float mountRoll = 0;
  float yawMax = 0, yawMin = 0, pitchMax = 0, pitchMin = 0;  // aim limits of gunners
  float rate = 0;                 // rounds per second
  float muzzleSpeed = 0;          // units per second
  float lastShot = 0;             // game clock
};

// One store station: drop tank, bomb, rocket, pod or mount.
struct StoreNode {
  StoreNode* next;
  StoreNode* rocketCursor;  // head node only
  StoreNode* trainCursor;   // head node only
  int32_t kind;             // station kind (StoreKind)
  int32_t partCode;         // model part id of the hardpoint pivot node
  int32_t storeType;        // store subtype 0x5000..0x5015
  int32_t count;            // stores on the station
  int32_t words[2];
  // 0 nothing, 1 release armed, 2 jettison inert, -1 drop tank gone; the
  // damage model also sets 5 (armed) and 6 (inert); value 4 makes it quiet.
  int32_t releaseMark;
  float hardpoint[3];       // model space
  float launchPitch;        // degrees
  float drag;               // drag coefficient per carried store
  float mass;               // slugs per carried store
  Shape* shape;             // the store's model
  int32_t broken;           // 1: the station is lost
};

// Kinds of the weapon-selection entries.
enum WeaponChoiceKind : int32_t {
  ChoiceGunGroup1 = 1,
  ChoiceGunGroup2 = 2,
  ChoiceSingleRocket = 4,
  ChoiceAllRockets = 6,
  ChoiceBothBombs = 7,
  ChoiceBombTrain = 8,
  Choice500LbBomb = 9,
};

struct WeaponChoice {
  const char* label;
  int32_t selected;  // exactly one entry of a list is 1
  int32_t kind;      // WeaponChoiceKind
  WeaponChoice* next;
};

// Firing bits besides the per-gun bits.
constexpr uint32_t FiringMachineGuns = 0x40000000;
constexpr uint32_t FiringCannons = 0x20000000;

struct Armament {
  SimEntity* owner;
  int32_t loadOut;
  GunNode* guns;                // first gun, null without guns
  StoreNode* stores = nullptr;  // first station, null without stations
  WeaponChoice* choices = nullptr;
  int32_t gunMode = 3;          // 3 all guns, 0 one group
  // Bit (gun id & 31) for every gun that fired this frame, 0x40000000 while
  // machine guns fire, 0x20000000 while cannons fire.
  uint32_t firingBits = 0;
  int32_t weaponTextUntil = 0;  // wall-clock seconds, 0 off
  int32_t gunTextUntil = 0;
  const char* gunLabel = nullptr;
  // Stores left by class (bombs include the 500-lb ones) and rounds left
  // per gun group, as the head-up display shows them.
  int32_t rocketCount = 0;
  int32_t otherCount = 0;
  int32_t bombCount = 0;        // the 500 LB bombs included
  int32_t bomb500LbCount = 0;
  float ammoGroup[3] = {0, 0, 0};
  int32_t singleGunLine = 0;    // 1: the gun line never shows "All Guns"

  // The gun with that id, or null.
  GunNode* FindGun(int32_t id) const {
    for (GunNode* g = guns; g; g = g->next)
      if (g->gunId == id) return g;
    return nullptr;
  }
  // The first station hung at that pivot node, or null.
  StoreNode* FindStoreByNode(int32_t partCode) const {
    for (StoreNode* s = stores; s; s = s->next)
      if (s->partCode == partCode) return s;
    return nullptr;
  }
  // Sets that gun's trigger when it has ammunition: the id, -1 when it has
  // none (trigger untouched), 0 when there is no such gun.
  int32_t TriggerGun(int32_t id) {
    GunNode* g = FindGun(id);
    if (!g) return 0;
    if (g->ammunition <= 0) return -1;
    g->trigger = 1;
    return id;
  }

  // The operations below live in flight/weapons.
  int AddStore(StoreNode* node);
  int AddGun(GunNode* node);
  void FreeLists();
  int StationCount() const;
  void SetStoreCount(int index, int count);

  int TriggerAllGuns();
  void StopAllGuns();
  int32_t StopGun(int32_t id);
  void TriggerPrimaryGuns();
  int FireGuns();
  void ReloadGuns();
  void SumAmmo();
  float TotalAmmo() const;

  void ResetStores();
  int ReleaseStores();
  void JettisonStores();
  void ArmAllBombs();
  void ArmDropTanks();
  void ArmNextBomb();
  void ArmRocketPair();
  int ReleaseFirstStore();
  int HasBombs() const;
  int HasRockets() const;
  int HasRocket262() const;

  WeaponChoice* BuildSelectionList();
  void SelectNextWeapon();
  void FireSelected();
  void ToggleAllGuns();
  int DrawGunText();
  int DrawWeaponText();
};
