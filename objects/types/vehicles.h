// Ground vehicles and gun positions (category 0x3000): the draw, node
// animation, node choice and damage-effects callbacks of the tank family.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
struct GunNode;
struct ModelNode;

extern const GXMaterial SoftVehicleMaterial;

// Part ids of the vehicle models.
constexpr int32_t PartTurretGroup = 0x100EF;
constexpr int32_t PartTurretTopGroup = 0x100F1;
constexpr int32_t PartGunGroup = 0x1008C;
constexpr int32_t PartBaseGroup = 0x10006;
constexpr int32_t PartFlamePointCentre = 0x20027;
constexpr int32_t PartFlamePointLeftBottom = 0x200A8;  // to 0x200AB right top
constexpr int32_t PartCockpit = 35;

// The gun-flash lights of the multi-gun mounts (M16, Wirbelwind, M3,
// Sd.Kfz., W40): light 4 at the flame point of gun 0 (the quad mounts' left
// guns), light 5 at the quad mounts' right guns, while gun 0 fires. The
// flash sprites keep their size; the light parameter is the fighters'.
constexpr float VehicleFlashScale = 1.0f, VehicleFlashLight = 0.2f;
void VehicleGunFlashLights(SimEntity* vehicle);

// A round's hit shakes a vehicle that has a motion record: the amount and
// the rate are kept in it.
void ShakeVehicle(SimEntity* vehicle, float amount, float rate);

void TankDrawModel(SimEntity* vehicle, int pass);
void FlakGunDrawModel(SimEntity* vehicle, int pass);
void GunFlashDrawModel(SimEntity* vehicle, int pass);     // M16, WHIRLWIND
void WreckAt100DrawModel(SimEntity* vehicle, int pass);   // M3, SDKFZ, W40
void SoftVehicleDrawModel(SimEntity* vehicle, int pass);

void TurretAnimateNode(SimEntity* vehicle, ModelNode* node);
void FlakGunAnimateNode(SimEntity* vehicle, ModelNode* node);
void GunMountAnimateNode(SimEntity* vehicle, ModelNode* node);
void GunPitchAnimateNode(SimEntity* vehicle, ModelNode* node);

int TankGunChooseNode(void** out, SimEntity* vehicle, ModelNode* node, int pass);
int FlakGunChooseNode(void** out, SimEntity* vehicle, ModelNode* node, int pass);
int JAGPANZERIVChooseNode(void** out, SimEntity* vehicle, ModelNode* node, int pass);
int M16ChooseNode(void** out, SimEntity* vehicle, ModelNode* node, int pass);
int GunFlashChooseNode(void** out, SimEntity* vehicle, ModelNode* node, int pass);

void TurretDamageEffects(SimEntity* vehicle);  // at Turret_Grp

// Registers the family under the names of the vehicle binding table.
void RegisterVehicleCallbacks();
