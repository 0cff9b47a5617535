// Render state words, the state and clip-control stacks, scenes and frames,
// and the gamma tables.
//
// State record: seven int32 words, only the first three carry states.
//   word 0: bits 0-23 state 3 (plane mask), 24-27 state 14 (residency level),
//           28-31 state 13 (detail cap)
//   word 1: bits 0-1 state 0 (address u), 2-3 state 1 (address v),
//           4-7 state 6 (blend mode), 8 state 2 (perspective), 9 state 4 (depth
//           write), 10-13 state 5 (depth compare), 14 state 7 (dither), 15-18
//           state 8 (mag filter), 19-22 state 9 (min filter), 23-26 state 11
//           (depth bias), 27 state 15 (sub-pixel), 28 state 17 (two-sided),
//           29 state 16 (reserved flag)
//   word 2: state 12 (mip-map LOD bias, the whole word)
// State 10 has no field.
#pragma once
#include <cstdint>

#include "gx/GXMath.h"

enum { GXStateWords = 7, GXStateStackSize = 24, GXClipStackSize = 24 };

enum {
  GXStateAddressU = 0,
  GXStateAddressV = 1,
  GXStatePerspective = 2,
  GXStatePlaneMask = 3,
  GXStateDepthWrite = 4,
  GXStateDepthCompare = 5,
  GXStateBlendMode = 6,
  GXStateDither = 7,
  GXStateMagFilter = 8,
  GXStateMinFilter = 9,
  GXStateNone = 10,
  GXStateDepthBias = 11,
  GXStateLodBias = 12,
  GXStateDetailCap = 13,
  GXStateResidencyLevel = 14,
  GXStateSubPixel = 15,
  GXStateReserved = 16,
  GXStateTwoSided = 17,
};

void GXSetState(int id, int value);
int GXGetState(int id);
void GXPushState();
void GXPopState();
void GXSetStateWords(const int32_t* record);
void GXGetStateWords(int32_t* destination);

void GXSetClipControl(int which, int value);
void GXPushClipControl();
void GXPopClipControl();

void GXBeginScene(int x0, int y0, int x1, int y1);
void GXEndScene();
void GXClear(uint32_t colour, int flags);
void GXEndFrame();
void GXSelectRenderBuffer(int buffer);
void GXSetGamma(float red, float green, float blue, float alpha);
void GXGetFrustumCorners(GXVec4* out);
