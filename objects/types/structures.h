// Structures and bridges (category 0x2000) with their own node walks, and
// the generic draws: the default draw (stores, effects, runways, rockets'
// carried models), waypoint markers, shells and broken-off parts.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
struct ModelNode;
struct Shape;

extern const GXMaterial StructureMaterial;

void StructureDrawModel(SimEntity* structure, int pass);
void BridgeDrawModel(SimEntity* bridge, int pass);
void DrawStructureNodes(ModelNode* node, Shape* shape, SimEntity* structure, int pass);
void DrawBridgeNodes(ModelNode* node, Shape* shape, SimEntity* bridge, int pass);
// 0 in passes 0 and 1, else 1.
int StructureChooseNode(void** out, SimEntity* entity, ModelNode* node, int pass);
// The texture residency state a structure mesh gets at that camera distance.
int StructureResidency(float distance);

void DefaultDrawModel(SimEntity* entity, int pass);
void WaypointMarkerDrawModel(SimEntity* marker, int pass);
void ShellDrawModel(SimEntity* shell, int pass);
void FragmentDrawModel(SimEntity* fragment, int pass);
// Distance from the active camera to the entity.
void GetCameraDistance(SimEntity* entity, float* out);

void RegisterStructureCallbacks();
