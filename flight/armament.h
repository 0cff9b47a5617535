// The armament of an aircraft or vehicle: its guns and store stations.
//
// Only the part that the core's entity code reads is declared so far: the
// guns list with each gun's id, group, ammunition, damage, mount angles and
// trigger. The weapons code builds, fills and fires it.
#pragma once

#include <cstdint>

class SimEntity;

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

struct Armament {
  SimEntity* owner;
  int32_t loadOut;
  GunNode* guns;  // first gun, null without guns

  // The gun with that id, or null.
  GunNode* FindGun(int32_t id) const {
    for (GunNode* g = guns; g; g = g->next)
      if (g->gunId == id) return g;
    return nullptr;
  }
  // Sets that gun's trigger when it has ammunition.
  void TriggerGun(int32_t id) {
    GunNode* g = FindGun(id);
    if (g && g->ammunition > 0) g->trigger = 1;
  }
};
