// Frame statistics: the six rings of the context (0 texture bytes uploaded,
// 1 state changes, 2 triangles drawn, 3 culled, 4 outside the view volume,
// 5 clipped, each in 100-millisecond slots) and the overlay drawn at the end
// of every frame while statsFlags has GXStatsOverlay set.
#pragma once
#include <cstdint>

enum { GXStatsOverlay = 16 };
enum { GXRingTextureBytes = 0, GXRingStateChanges, GXRingTriangles, GXRingCulled, GXRingOutside, GXRingClipped };

void GXDrawStatistics();
void GXDrawStatGraph(int ring, const char* title, const char* valueFormat, int divisor, float colourScale,
                     int heightDivisor);
void GXDrawTextureView();
// A back end that can draw a map of its own texture memory (the Glide boards)
// installs it here; with that back end and statsGraph 1 the overlay draws
// the map in place of the texture view.
extern void (*GXDrawTextureMemoryMap)();
// The context's start-up builds the sphere meshes through this.
void GXBuildSpheres();
