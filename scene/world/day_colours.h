// Time-of-day colours: eight ramps of 48 half-hour slots describe a day;
// UpdateDayColours samples them at the mission clock and writes the scene's
// colours, the three scene lights, the sun and moon positions and the flags
// that switch sun, moon and stars.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

constexpr int DayRampSlots = 48;
constexpr int DayRampCount = 8;
// Ramp r (1..8), slot s: red, green, blue.
using DayColourRamp = float[DayRampSlots][3];
extern DayColourRamp DayColourRamps[DayRampCount];

// Scene values (colours red, green, blue in 0..1).
extern float SkyColour[3], HorizonColour[3], CloudColour[3];
extern float SunColour[3], SunGlowColour[3], SunRingColour[3];
extern float FogColour[3], HorizonGlowColour[3];
extern float EmissiveLevel, TerrainGlowLevel;
// Unnormalised sun and moon positions in the sky (x, y, 0, 1).
extern float SunVector[4], MoonVector[4];
extern int32_t SunUp, MoonUp, StarsOn;
extern GXLight SceneStartLight, SceneSunLight, SceneFillLight;

void FillColourRamp(DayColourRamp ramp, int count, int firstHour, float r0, float g0, float b0, float r1,
                    float g1, float b1);
// The Catmull-Rom sample of slots 0..count-1 at day fraction t (0..1).
void SampleColourRamp(float t, int count, const DayColourRamp ramp, float* r, float* g, float* b);
void UpdateDayColours();
// The horizon glow towards the low sun for a camera heading (radians).
void ApplySunGlow(float heading);
// Puts the ramps and scene values back to their state at program start (tests).
void ResetDayColours();
