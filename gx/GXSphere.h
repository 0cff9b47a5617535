// The three built-in geodesic unit spheres (an icosahedron subdivided 0, 1
// and 2 times) and their drawers.
#pragma once
#include <cstdint>

#include "gx/GXLight.h"

enum { GXSphereMeshCount = 3, GXSphereMaxVertices = 1000, GXSphereMaxIndices = 4000 };

struct GXSphereMesh {
  int32_t vertexCount, indexCount;
  K7DVertex vertices[GXSphereMaxVertices];
  int16_t indices[GXSphereMaxIndices];
};

void GXBuildSphereMeshes();
// Mesh n (0-2), or null outside that range.
const GXSphereMesh* GXGetSphereMesh(int n);
void GXDrawSphereMesh(int n);
void GXLightSphereMesh(int n);
void GXDrawLitSphereMesh(int n);
void GXDrawColoredSphere(uint32_t argb, float x, float y, float z, float radius);
