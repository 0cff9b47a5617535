// Node articulation: the helpers an aircraft's node animation calls while a
// node is being posed (gear legs, doors and wheels, bomb-bay doors, the
// pilot's head, a damaged fuselage, the wing-flap gag), the per-frame gear
// and bomb-bay motion behind them, and the node-point helpers (find a node,
// pose a chain, a node point in the world, the billboard matrix).
//
// Legs: 1 left main, 0 right main, 2 nose, 3 and 4 tail wheels (2 to 4
// share one retraction, damage and wheel value; 3 and 4 steer with the
// rudder). Axis kinds: 0 GXRotateZ(+a), 1 GXRotateZ(-a), 2 GXRotateX(+a),
// 3 GXRotateX(-a). Angles in degrees unless named radians.
#pragma once

#include <cstdint>

class SimEntity;
struct ModelNode;
struct Shape;

constexpr float DegToRad = 0.017453292f;

// The wing-flap table: wing roll, wing yaw and wing-tip roll per row.
constexpr int FlapTableRows = 45;
extern const float FlapTable[FlapTableRows][3];

void AnimateGearLeg(SimEntity* aircraft, int leg, int kind, float sweep);
void AnimateGearDoor(SimEntity* aircraft, int leg, int kind, float scale, float sweep, int invert);
// The door angle AnimateGearDoor turns by, degrees.
float GearDoorAngle(float retraction, float scale, float sweep, int invert);
// The main-gear door of the fighters, degrees: 70 with the leg down or up,
// shut while the retraction c lies in 25..91.67 (f = c x 4 up to 50, else
// (100 - c) x 12; 70 - 70 min(f / 100, 1)).
float MovingGearDoorAngle(float c);
// The droop factor of a leg with that damage: 0 up to 40, 1 from 100.
float GearDroop(float damage);
// Advances the wheel once per frame by the frame's step, then turns it.
void SpinGearWheel(SimEntity* aircraft, int leg, float rate, float size, float tilt);
// The wheel angle after adding a step, kept below 360 in size.
float WrapWheelAngle(float angle);
void SteerGearStrut(SimEntity* aircraft, int leg);
void UpdateBombBayDoors(SimEntity* aircraft);
void OpenBombBayDoors(SimEntity* aircraft);
void CloseBombBayDoors(SimEntity* aircraft);
void RotateBombBayDoor(SimEntity* aircraft, int kind, float sweep);
void TurnPilotHead(SimEntity* aircraft, ModelNode* node);
// The clamped yaw and pitch (radians) of a head looking at a point given in
// the aircraft's frame.
void PilotHeadAngles(float x, float y, float z, float* yaw, float* pitch);
void ShakeDamagedFrontFuselage(SimEntity* aircraft);
void DroopDamagedAftFuselage(SimEntity* aircraft);
void FlapWing(SimEntity* aircraft, int mirror, float rate);
void FlapWingTip(SimEntity* aircraft, int mirror, float rate);

// Per-frame gear motion of the types with moving legs.
void UpdateLandingGear(SimEntity* aircraft);
void MoveGearLeg(SimEntity* aircraft, int leg, float retractRate, float extendRate);

// Node helpers.
ModelNode* FindModelNode(Shape* shape, int32_t id);
int ModelGetNodePosition(Shape* shape, int32_t partId, float out[3]);
// Folds the root offset into the root's first mesh; returns that mesh.
struct TerrainMesh* ModelBakeRootOffset(Shape* shape);
void ApplyNodeChainPose(SimEntity* entity, ModelNode* node, int skipRoot);
void GetNodeWorldPoint(float out[4], const float in[4], SimEntity* entity, Shape* shape, int32_t partId);
void LoadBillboardMatrix();
