// The armament of an aircraft or vehicle: its guns and store stations.
//
// Only the part that the core's entity code, the flight model and the model
// drawing read is declared so far: the guns list with each gun's id, group,
// ammunition, damage, mount angles and trigger, and the store stations with
// the hardpoint node each hangs at and what it carries. The weapons code
// builds, fills and fires it.
#pragma once

#include <cstdint>

class SimEntity;
struct Shape;

struct GunNode {
  GunNode* next;
  int32_t gunId;
  int32_t group;       // 0..2
  float ammunition;    // rounds left
  float damage;        // 0 working, 200 failed, 500 failed and announced
  float mountYaw;      // radians
  float mountPitch;    // radians
  int32_t trigger;     // 1 while the gun is to fire
};

// One store station: drop tank, bomb, rocket, pod or mount.
struct StoreNode {
  StoreNode* next;
  StoreNode* rocketCursor;  // head node only
  StoreNode* trainCursor;   // head node only
  int32_t kind;             // station kind
  int32_t partCode;         // model part id of the hardpoint pivot node
  int32_t storeType;        // store subtype 0x5000..0x5015
  int32_t count;            // stores on the station
  int32_t words[2];
  int32_t releaseMark;
  float hardpoint[3];       // model space
  float launchPitch;        // degrees
  float drag;               // drag coefficient per carried store
  float mass;               // slugs per carried store
  Shape* shape;             // the store's model
  int32_t broken;           // 1: the station is lost
};

struct Armament {
  SimEntity* owner;
  int32_t loadOut;
  GunNode* guns;  // first gun, null without guns
  StoreNode* stores = nullptr;  // first station, null without stations
  // Bit (gun id & 31) for every gun that fired this frame, 0x40000000 while
  // machine guns fire, 0x20000000 while cannons fire.
  uint32_t firingBits = 0;
  // Stores left by class (bombs include the 500-lb ones) and rounds left
  // per gun group, as the head-up display shows them.
  int32_t rocketCount = 0;
  int32_t otherCount = 0;
  int32_t bombCount = 0;
  int32_t bomb500LbCount = 0;
  float ammoGroup[3] = {0, 0, 0};

  // The gun with that id, or null.
  GunNode* FindGun(int32_t id) const {
    for (GunNode* g = guns; g; g = g->next)
      if (g->gunId == id) return g;
    return nullptr;
  }
  // The station hung at that pivot node, or null.
  StoreNode* FindStoreByNode(int32_t partCode) const {
    for (StoreNode* s = stores; s; s = s->next)
      if (s->partCode == partCode) return s;
    return nullptr;
  }
  // Sets that gun's trigger when it has ammunition.
  void TriggerGun(int32_t id) {
    GunNode* g = FindGun(id);
    if (g && g->ammunition > 0) g->trigger = 1;
  }
};
