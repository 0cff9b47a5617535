// The screen sprites of the sky bodies: where the last body projected, the
// sun's fade and depth, and the drawing of one translucent quad. The sky and
// the lens flare both use them; the sky calls the lens flare, so they stand
// apart from the sky's own header.
#pragma once

#include <cstdint>

#include "gx/GXDraw.h"

// The last projected sky body: screen x, y, depth 0..1, 1/w; the fourth
// value is -1 when the body lies behind the eye.
extern float SkyScreenPoint[4];
// Scales the sizes and alphas of the sun and moon layers; the lens flare
// lowers it while the sun is hidden.
extern float SunFade;
// 1: the sun sprites sit at the far plane; 0: in front of everything.
extern int32_t SunAtFarPlane;

// One screen quad of half size `half` around (x, y).
void SkySpriteQuad(GXVertex out[4], float x, float y, float half, float depth, float rhw, uint32_t colour);
// Draws a translucent sky quad with a texture of the alpha format: no depth
// writes, alpha blending, clamped addressing, no fog while drawn.
void DrawSkySprite(const GXVertex quad[4], const char* texture);
