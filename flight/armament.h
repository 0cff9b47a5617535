// The armament of an aircraft or vehicle: its guns and store stations.
//
// Only the part that the core's entity code and the model drawing read is
// declared so far: the guns list with each gun's id, group, ammunition,
// damage, mount angles and trigger, and the store stations with the pivot
// node each hangs at, its store kind, count and model. The weapons code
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

// One store station: what hangs at a hardpoint pivot node.
struct StoreNode {
  StoreNode* next;
  int32_t pivotNode;  // model part id of the hardpoint pivot
  int32_t kind;       // store kind
  int32_t count;      // stores left (0 or more)
  Shape* shape;       // the store's model
};

struct Armament {
  SimEntity* owner;
  int32_t loadOut;
  GunNode* guns;  // first gun, null without guns
  StoreNode* stores = nullptr;  // first station, null without stores

  // The gun with that id, or null.
  GunNode* FindGun(int32_t id) const {
    for (GunNode* g = guns; g; g = g->next)
      if (g->gunId == id) return g;
    return nullptr;
  }
  // The station hung at that pivot node, or null.
  StoreNode* FindStoreByNode(int32_t pivotNode) const {
    for (StoreNode* s = stores; s; s = s->next)
      if (s->pivotNode == pivotNode) return s;
    return nullptr;
  }
  // Sets that gun's trigger when it has ammunition.
  void TriggerGun(int32_t id) {
    GunNode* g = FindGun(id);
    if (g && g->ammunition > 0) g->trigger = 1;
  }
};
