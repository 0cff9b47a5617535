// What the weapons code uses of the subsystems above it: model node points,
// the views, sound and radio, the text layer, the AI, the damage model, the
// missions' statistics, the network sync list and the hit effects. Each is
// a slot that its owner fills at start-up; an empty slot does nothing (or
// gives the neutral answer), so the weapons run headless in tests.
#pragma once

#include <cstdint>
#include <ctime>

class SimEntity;
struct GunNode;
struct Shape;

struct WeaponServices {
  // Model: the position of a part node in the shape's frame; 0 when absent.
  int (*modelNodePosition)(Shape* shape, int32_t partCode, float out[3]);
  // The player's cockpit model (for rockets launched in a cockpit view).
  Shape* (*cockpitModel)();
  // Views: subjects of the main and second view, the locked target, the
  // main view's mode and its camera position.
  SimEntity* (*mainViewSubject)();
  SimEntity* (*secondViewSubject)();
  SimEntity* (*lockedTarget)();
  int (*mainViewMode)();
  int (*mainCameraPosition)(float out[3]);
  // Sound and radio.
  void (*playEffect)(int effect, SimEntity* entity, int loop, float bearing);
  void (*stopEffect)(int effect, SimEntity* entity);
  void (*radioSay)(int kind, int speaker, int flag, int count, int item, int mild);
  int (*playerFlightPosition)(SimEntity* entity, int bomberAs8);
  // Force feedback of the player's stick.
  void (*startForceSlot)(int slot);
  void (*stopForceSlot)(int slot);
  // Text layer: queue a line of text at a screen point in the HUD colour.
  void (*printAt)(const char* text, int x, int y);
  int (*screenWidth)();   // 0 without a screen
  int (*screenHeight)();
  int (*weaponReadoutAtTop)();
  // The wall clock of the ammunition lines (seconds).
  time_t (*wallClock)();
  // The player has taken over another aircraft.
  int (*tookOverAircraft)();
  // AI: the player's gun assist (the aircraft's pilot brain deflects a gun
  // of the local player's aircraft toward its target); a ground brain is
  // told who shoots at it; whether a vehicle's brain carries a cannon.
  void (*aimGunAtTarget)(SimEntity* owner, GunNode* gun);
  void (*reactToHit)(SimEntity* vehicle, SimEntity* shooter);
  int (*isCannonArmed)(SimEntity* vehicle);
  int (*isBomber)(const SimEntity* aircraft);  // heavy and medium bombers
  // Damage model: a worn gun fails; the player hears of failed guns.
  void (*disableGun)(SimEntity* owner, int32_t gunId);
  void (*reportGunFailure)(SimEntity* owner, int kind);
  // Missions: the mission forbids ammunition use; the gunnery statistics,
  // told once of each round the player fires, where its flight ends (hit 1
  // when it hit an aircraft), so hits over calls is the share that hit.
  int (*forceUnlimitedGuns)();
  void (*countGunnery)(int hit);
  // Network: the armament sync list of the frame.
  void (*armamentSyncMark)(uint32_t ownerId, uint32_t firingBits);
  // Hit effects of the scene: a round hitting an aircraft at a point, the
  // dust where its path meets the ground, a shell bursting by a vehicle, a
  // round hitting a building, and a shell's impact on the ground.
  void (*spawnHitDebris)(SimEntity* shell, SimEntity* target, const float* point);
  void (*spawnSmallHitDebris)(SimEntity* shell, SimEntity* target, const float* point);
  void (*spawnGroundHitDust)(SimEntity* shell);
  void (*spawnGroundBurst)(SimEntity* shell, SimEntity* target);
  void (*spawnImpactEffect)(const float* position, const float* velocity, float size, int kind);
  // A vehicle hit shakes (amount, rate); a deer or parachutist is marked hit.
  void (*shakeVehicle)(SimEntity* vehicle, float amount, float rate);
  void (*markObjectHit)(SimEntity* object);
  void (*addCrater)(const float* position, const float* velocity, float size);
};
extern WeaponServices WeaponHooks;
