// The sky of the main view: the backdrop wall at the far plane whose colour
// runs from the horizon glow at the ground to the sky colour at 6000, the
// sun and the moon as screen sprites of textured layers where their sky
// vectors project, and a fixed field of twinkling stars. Each drawer decides
// from the time-of-day flags whether it has anything to draw.
#pragma once

#include <cstdint>

#include "gx/GXDraw.h"
#include "scene/world/sky_sprites.h"

// Sprite sizes in pixels from the viewport width.
float SunSize1(float width);   // 0.084375 W
float SunSize2(float width);   // 0.075625 W
float MoonSize(float width);   // 0.0181875 W

// The six backdrop vertices (world axes) and their twelve indices for an
// eye, view direction and far distance; 0 for a view straight up or down.
int BuildSkyGradient(const float eye[3], const float forward[3], float farDistance, GXVertex out[6]);
extern const int16_t SkyGradientIndices[12];

void DrawSkyGradient();
void DrawSun();
void DrawMoon();
void DrawStars();
// The sky before the objects: the backdrop, the sun on a device that cannot
// blend, the moon and the stars.
void DrawSkyObjects();
// The sky after the objects: the blended sun, then the lens flare that
// measures it.
void DrawLateSky();

// The star table, built once per run on the first DrawStars.
constexpr int MaxStars = 500;
struct StarRecord {
  float x, y, z, w;
  uint32_t colour;
  float red, green, blue;  // brightness factors, 0.5 .. 1.5
};
extern StarRecord Stars[MaxStars];
extern int32_t StarCount;
extern int32_t StarsBuilt;
extern float StarTwinkleTimer;
void BuildStarField();
// One twinkle: the first n stars dimmed by factors e (0..1), lifted by 0.5
// when the red factor falls below 0.5, their colours rebuilt.
void TwinkleStars(int n, const float* factors);
// The colour of a star's factors (alpha 255; channels held to 255).
uint32_t StarColour(const StarRecord& star);

// Colour helpers through the device's gamma tables.
void GammaCorrectColour(float* red, float* green, float* blue);
uint32_t PackARGB(float red, float green, float blue, float alpha);
void SetFogGamma(int mode, float red, float green, float blue, float start, float end, float density);
