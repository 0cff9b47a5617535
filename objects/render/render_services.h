// What the model code uses of the subsystems drawn after it: the views, the
// scene's level of detail, lights and effect emitters, the damage model's
// part table and the pilot brains. Each is a slot that its owner fills when
// it starts; an empty slot gives the neutral answer (no cockpit view, the
// camera at the origin, no effects drawn).
#pragma once

#include <cstdint>

class SimEntity;
struct GunNode;
struct ModelNode;
struct Shape;

struct ObjectRenderServices {
  // Views: the main view's mode (6: the 3D cockpit) and the active camera.
  int (*mainViewMode)();
  void (*cameraPosition)(float out[3]);
  // Pilot head angles of the 3D cockpit view (radians).
  float (*headYaw)();
  float (*headPitch)();
  // Time-of-day emissive level of the canopy glass.
  float (*emissiveLevel)();
  // Scene: the shape to draw in a pass (null: nothing).
  Shape* (*selectLod)(SimEntity* entity, int pass);
  // Scene lights and effects of vehicles and stores.
  void (*setVehicleLights)(SimEntity* vehicle, Shape* shape, const float points[3][3], int32_t node);
  void (*drawVehicleLightSpot)(SimEntity* vehicle, int32_t node);
  void (*restoreVehicleLights)(SimEntity* vehicle);
  void (*setGunFlashLights)(SimEntity* vehicle);
  void (*drawTankGunBlast)(SimEntity* vehicle);
  void (*drawMuzzleFlash)(SimEntity* vehicle, GunNode* gun, float scale);
  void (*drawFlameSprites)(SimEntity* entity, ModelNode* node);
  void (*emitNodeSmoke)(SimEntity* entity, int32_t node);
  void (*emitSmokeTrail)(SimEntity* entity, int32_t node, float value, int colour, float low, float high);
  void (*emitSmokeTrailDefault)(SimEntity* entity, int32_t node, float value, float low, float high);
  void (*emitDamageSmoke)(SimEntity* entity);
  void (*updateDamageEffects)(SimEntity* entity, int32_t node, float value, float low, float high);
  // Damage model: the model part that shows a damage part code (0: none).
  int32_t (*partCodeToModelPart)(int32_t partCode);
  // Flight model: 1 while the aircraft rolls on its wheels.
  int (*isOnWheels)(SimEntity* aircraft);
  // AI: the pilot brain's steering point; 0 for an aircraft without a brain
  // (the player's).
  int (*steeringPoint)(SimEntity* aircraft, float out[3]);
  // AI: how many figures a soldier's group stands for (1 without a group).
  int (*crowdSize)(SimEntity* soldier);
  // Force feedback: start an effect slot on the player's stick.
  void (*startForceSlot)(int slot);
  // Weapons: a carried rocket's offsets (outside and in the owner's cockpit
  // view), its cockpit model and its owner; 0 when not known.
  int (*rocketMounting)(SimEntity* rocket, float carried[3], float cockpit[3], Shape** cockpitShape,
                        uint32_t* ownerId);
  // Weapons: 1 while a rocket's motor burns.
  int (*rocketMotorBurning)(SimEntity* rocket);
  // The player's aircraft (null when there is none).
  SimEntity* (*playerAircraft)();
};
extern ObjectRenderServices ObjectHooks;

// The slots with their neutral answers.
int MainViewMode();
void CameraPosition(float out[3]);
// The least level-of-detail choice until the scene's own is installed:
// passes 0 and 2 give the main shape, 1 and 3 the damaged entry of its model
// list (the entry after the list's levels) or the main shape itself.
Shape* SelectLod(SimEntity* entity, int pass);
Shape* DamagedListEntry(Shape* shape);
SimEntity* PlayerAircraft();
