/*
 * Fills the eight ramps once, then turns the mission clock into the colours, lights, sky positions
 * and flags of the moment. UpdateDayColours samples the ramps, colours the sun light from the
 * samples, then takes the moon or sun branch by hour, which places the body, aims the light and
 * sets the flags. ApplySunGlow comes last because it reads those flags, the sun position and the
 * fresh colours. All of them share their results through globals, so the order of the steps
 * matters.
 */
#include "scene/world/day_colours.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/timer.h"
#include "scene/world/frame_camera.h"

DayColourRamp DayColourRamps[DayRampCount];

float SkyColour[3], HorizonColour[3], CloudColour[3];
float SunColour[3], SunGlowColour[3], SunRingColour[3];
float FogColour[3], HorizonGlowColour[3];
float EmissiveLevel, TerrainGlowLevel;
float SunVector[4], MoonVector[4];
int32_t SunUp, MoonUp, StarsOn;
GXLight SceneStartLight, SceneSunLight, SceneFillLight;

namespace {

bool RampsFilled = false;

// A run of slots of one ramp: count slots from 2 x hour, c0 to c1.
struct RampRun {
  // ramp counts from 1, while the array counts from 0. Slots are half hours, so {1, 4, 6} covers
  // slots 12 to 15 of the first ramp.
  int ramp, count, hour;
  float c0[3], c1[3];
};

constexpr float Night[3] = {0, 0, 0.036495f};
// For each ramp the runs cover slots 0 to 47 without gap or overlap. A changed count or hour needs
// its neighbours changed too, or slots stay zero or are overwritten by the later run.
const RampRun Runs[] = {
    {1, 4, 0, {Night[0], Night[1], Night[2]}, {Night[0], Night[1], Night[2]}},
    {1, 4, 2, {Night[0], Night[1], Night[2]}, {Night[0], Night[1], Night[2]}},
    {1, 4, 4, {Night[0], Night[1], Night[2]}, {Night[0], Night[1], Night[2]}},
    {1, 4, 6, {0, 0, 0.036495f}, {0.734831f, 0.432941f, 0.95f}},
    {1, 2, 8, {0.734831f, 0.432941f, 0.95f}, {0.414831f, 0.402941f, 1}},
    {1, 12, 9, {0.414831f, 0.402941f, 1}, {0.414831f, 0.402941f, 1}},
    {1, 4, 15, {0.446651f, 0.280572f, 0.405396f}, {0.446651f, 0.280572f, 0.405396f}},
    {1, 4, 17, {0.446651f, 0.280572f, 0.405396f}, {0, 0, 0.036495f}},
    {1, 10, 19, {0, 0, 0.036495f}, {0, 0, 0.036495f}},

    {2, 4, 0, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {2, 4, 2, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {2, 4, 4, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {2, 4, 6, {0.05f, 0.05f, 0.11955f}, {0.64f, 0.33f, 0.45f}},
    {2, 2, 8, {0.64f, 0.33f, 0.45f}, {0.8f, 0.8f, 0.91f}},
    {2, 12, 9, {0.8f, 0.8f, 0.91f}, {0.8f, 0.8f, 0.91f}},
    {2, 4, 15, {0.96f, 0.313043f, 0.10913f}, {0.036087f, 0.076f, 0.1482f}},
    {2, 4, 17, {0.036087f, 0.076f, 0.1482f}, {0.05f, 0.05f, 0.13955f}},
    {2, 2, 19, {0.05f, 0.05f, 0.13955f}, {0.05f, 0.05f, 0.11955f}},
    {2, 8, 20, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},

    {3, 16, 0, {0.85f, 0.84f, 0.85f}, {1, 1, 1}},
    {3, 8, 8, {1, 1, 1}, {1, 1, 1}},
    {3, 6, 12, {1, 1, 1}, {0.83f, 0.8f, 0.47f}},
    {3, 4, 15, {0.83f, 0.8f, 0.47f}, {0.85f, 0.84f, 0.85f}},
    {3, 14, 17, {0.85f, 0.84f, 0.85f}, {0.85f, 0.84f, 0.85f}},

    {4, 16, 0, {0.85f, 0.83f, 1}, {0.98f, 0.432941f, 0.28f}},
    {4, 2, 8, {0.98f, 0.432941f, 0.28f}, {0.97f, 0.77f, 0.9725f}},
    {4, 10, 9, {0.97f, 0.77f, 0.9725f}, {0.97f, 0.77f, 0.9725f}},
    {4, 4, 14, {0.97f, 0.77f, 0.9725f}, {1, 0.73f, 0.100461f}},
    {4, 16, 16, {1, 0.73f, 0.100461f}, {0.85f, 0.83f, 1}},

    {5, 16, 0, {1, 1, 1}, {1, 1, 1}},
    {5, 2, 8, {0.97f, 0.94f, 1}, {0.764831f, 0.94294f, 1}},
    {5, 10, 9, {0.764831f, 0.94294f, 1}, {0.764831f, 0.94294f, 1}},
    {5, 4, 14, {0.764831f, 0.94294f, 1}, {1, 1, 0.72f}},
    {5, 16, 16, {1, 1, 0.72f}, {1, 1, 1}},

    {6, 16, 0, {1, 0.8f, 0.3f}, {0.99f, 0.93f, 0.08f}},
    {6, 2, 8, {0.99f, 0.93f, 0.08f}, {0.99f, 0.99f, 0.99f}},
    {6, 10, 9, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}},
    {6, 4, 14, {0.99f, 0.99f, 0.99f}, {1, 1, 0.5f}},
    {6, 16, 16, {1, 1, 0}, {1, 0.8f, 0.3f}},

    {7, 16, 0, {0.26f, 0, 1}, {0.1f, 0.1f, 0.28f}},
    {7, 8, 8, {1, 0.1f, 0.28f}, {1, 1, 1}},
    {7, 6, 12, {1, 1, 1}, {0.1f, 0.1f, 0}},
    {7, 18, 15, {0.1f, 0.2f, 0}, {0.26f, 0, 1}},
};

void FillRamps() {
  for (const RampRun& r : Runs)
    FillColourRamp(DayColourRamps[r.ramp - 1], r.count, r.hour, r.c0[0], r.c0[1], r.c0[2], r.c1[0], r.c1[1],
                   r.c1[2]);
  // Ramp 8, the light intensities: grey.
  for (int s = 0; s < DayRampSlots; ++s) {
    // Rises from 0.4 at slot 0 to 1 at slot 23, falls to 0.5625 at slot 31, then runs from 0.4 at
    // slot 32 down to 0.30625 at slot 47.
    float v = s < 24 ? 0.4f + float(s) * 0.6f / 23.0f
              : s < 32 ? 1.0f - float(s - 24) * 0.0625f
                       : 0.4f - float(s - 32) * 0.00625f;
    for (float& c : DayColourRamps[7][s]) c = v;
  }
  RampsFilled = true;
}

void Set4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

// Colour triple and alpha of a light colour.
void SetColour(float* rgb, float* alpha, float r, float g, float b, float a) {
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
  *alpha = a;
}

// The sun light shines from a body at (x, y) of the sky towards the ground.
void LightFrom(const float* body) {
  // The body must not sit at the origin, since the length divides. UpdateDayColours keeps to this:
  // its x is 0 only in hour 0, when the moon's y stays above 61000.
  float len = std::sqrt(body[0] * body[0] + body[1] * body[1]);
  Set4(SceneSunLight.direction, -body[0] / len, -body[1] / len, 0.0f, 0.0f);
}

// The moon's light in the sun light's slot (its ambient red and green the
// sky's times skyScale), the night fill light, moon and stars on.
void MoonLight(float skyScale) {
  GXLight& sun = SceneSunLight;
  // Reads SkyColour, so the ramps must be sampled first. The colours UpdateDayColours has just
  // given the sun light are replaced here, but its sampled intensity stays.
  SetColour(sun.ambient, &sun.ambientAlpha, skyScale * SkyColour[0], skyScale * SkyColour[1], SkyColour[2], 1);
  SetColour(sun.diffuse, &sun.diffuseAlpha, 0.6f, 0.6f, 1, 1);
  SetColour(sun.specular, &sun.specularAlpha, 1, 1, 0.9f, 0.3f);
  GXLight& f = SceneFillLight;
  SetColour(f.ambient, &f.ambientAlpha, 0.2f, 0.2f, 0.15f, 1);
  SetColour(f.diffuse, &f.diffuseAlpha, 0.2f, 0.2f, 0.3f, 1);
  SetColour(f.specular, &f.specularAlpha, 0.3f, 0.3f, 0.4f, 0.3f);
  Set4(f.direction, 0, 1, 0, 0);
  SunUp = 0;
  MoonUp = 1;
  StarsOn = 1;
}

void InitialLights() {
  SceneStartLight = GXLight{};
  SceneStartLight.type = GXLightTypeAmbient;
  SetColour(SceneStartLight.ambient, &SceneStartLight.ambientAlpha, 0.48f, 0.48f, 0.44f, 1);
  SceneStartLight.intensity = 0.66f;
  SceneSunLight = GXLight{};
  SceneSunLight.type = GXLightTypeDirectional;
  SceneFillLight = GXLight{};
  SceneFillLight.type = GXLightTypeDirectional;
  Set4(SceneFillLight.direction, 0, 1, 0, 0);
}

// Runs during static initialisation, so the lights hold their starting values before the first
// update. It stands after the light definitions because objects of one source file are initialised
// in order of definition.
struct LightsAtStart {
  LightsAtStart() { InitialLights(); }
} const StartLights;

}  // namespace

void FillColourRamp(DayColourRamp ramp, int count, int firstHour, float r0, float g0, float b0, float r1,
                    float g1, float b1) {
  const float c0[3] = {r0, g0, b0}, c1[3] = {r1, g1, b1};
  for (int k = 0; k < count; ++k) {
    int slot = 2 * firstHour + k;
    if (slot < 0 || slot >= DayRampSlots) continue;
    for (int ch = 0; ch < 3; ++ch) {
      // Dividing by count - 1 puts c1 on the last slot: red from 0 to 0.734831 over 4 slots rises
      // by 0.244944 a slot. A single slot takes c0 and avoids a division by zero.
      float step = count > 1 ? (c1[ch] - c0[ch]) / float(count - 1) : 0.0f;
      ramp[slot][ch] = std::fabs(c0[ch] + float(k) * step);
    }
  }
}

void SampleColourRamp(float t, int count, const DayColourRamp ramp, float* r, float* g, float* b) {
  // Each span runs from slot i + 1 to i + 2 and needs a neighbour on either side, so count slots
  // give count - 3 spans. With count 47, noon gives x = 44 * 0.5 = 22 and f = 0, which is exactly
  // slot 23.
  int n = count - 3;
  float x = float(n) * t;
  float whole = std::trunc(x);
  int i = int(whole) < n ? int(whole) : n;
  if (i < 0) i = 0;
  if (i + 3 >= DayRampSlots) i = DayRampSlots - 4;
  float f = x - whole;
  float* out[3] = {r, g, b};
  for (int ch = 0; ch < 3; ++ch) {
    float p0 = ramp[i][ch], p1 = ramp[i + 1][ch], p2 = ramp[i + 2][ch], p3 = ramp[i + 3][ch];
    // f = 0 gives p1 and f = 1 gives p2. The cubic can overshoot its points, so a negative result
    // is turned positive and one above 1 is cut to 1.
    float v = std::fabs(
        p1 + f * (0.5f * p2 - 0.5f * p0 +
                  f * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + f * (-0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3))));
    *out[ch] = v > 1.0f ? 1.0f : v;
  }
}

void UpdateDayColours() {
  if (!RampsFilled) FillRamps();
  // While the target window is drawn, the values of the last full update stay in force, fog and
  // glow included.
  if (IsDrawingTargetWindow()) return;
  int h = MissionClock.hours, m = MissionClock.minutes;
  float t = float(h * 60 + m) * (1.0f / 1440.0f);
  float* outputs[7] = {SkyColour, HorizonColour, CloudColour, SunColour, SunGlowColour, SunRingColour, nullptr};
  for (int r = 0; r < 6; ++r) SampleColourRamp(t, 47, DayColourRamps[r], &outputs[r][0], &outputs[r][1], &outputs[r][2]);
  float unusedLevel;
  SampleColourRamp(t, 47, DayColourRamps[6], &EmissiveLevel, &TerrainGlowLevel, &unusedLevel);
  // The plain horizon colour is the default for both; ApplySunGlow may overwrite them at the end.
  std::memcpy(FogColour, HorizonColour, sizeof FogColour);
  std::memcpy(HorizonGlowColour, HorizonColour, sizeof HorizonGlowColour);
  SampleColourRamp(t, 47, DayColourRamps[7], &SceneStartLight.intensity, &SceneSunLight.intensity,
                   &SceneFillLight.intensity);

  GXLight& sun = SceneSunLight;
  // From 10:00 to 15:59 the sun light has fixed, nearly white colours; at other hours it follows
  // the samples.
  if (h >= 10 && h <= 15) {
    SetColour(sun.ambient, &sun.ambientAlpha, 0.9f, 0.9f, 0.81f, 0);
    SetColour(sun.diffuse, &sun.diffuseAlpha, 0.9f, 0.9f, 0.83f, 0);
    SetColour(sun.specular, &sun.specularAlpha, 0.77f, 0.77f, 0.72f, 1);
  } else {
    SetColour(sun.ambient, &sun.ambientAlpha, SkyColour[0], SkyColour[1], 0.3f * SkyColour[2], 1);
    SetColour(sun.diffuse, &sun.diffuseAlpha, SunColour[0], SunColour[1], SunColour[2], 1);
    SetColour(sun.specular, &sun.specularAlpha, 1.2f * SunColour[0], 1.2f * SunColour[1], 1.2f * SunColour[2], 0.3f);
  }

  if (h >= 0 && h < 8) {
    Set4(MoonVector, -12480.0f * float(h), 73864.0f - 202.4f * float(60 * h + m), 0, 1);
    LightFrom(MoonVector);
    MoonLight(2.0f);
  } else if (h >= 8 && h < 17) {
    // The climb counts minutes from 8:00, the descent from 12:00: 9:30 gives y = 350 * 90 + 1000 =
    // 32500, and 14:00 gives 85000 - 350 * 120 = 43000.
    if (h <= 12)
      Set4(SunVector, 100000.0f - 24000.0f * float(h - 8), 350.0f * float(60 * (h - 8) + m) + 1000.0f, 0, 1);
    else
      Set4(SunVector, 100000.0f - 24000.0f * float(h - 8), 85000.0f - 350.0f * float(60 * (h - 12) + m), 0, 1);
    LightFrom(SunVector);
    Set4(SceneFillLight.direction, 0, 1, 0, 0);
    SunUp = 1;
    MoonUp = 0;
    StarsOn = 0;
  } else if (h >= 17 && h <= 23) {
    Set4(MoonVector, 100000.0f + 12480.0f * float(h - 17), 222.4f * float(60 * (h - 17) + m) + 1000.0f, 0, 1);
    LightFrom(MoonVector);
    MoonLight(1.0f);
  }
  ApplySunGlow(FrameCamera.heading);
}

void ApplySunGlow(float heading) {
  if (MoonUp != 0 || SunVector[1] > 3000.0f) return;
  float len = std::sqrt(SunVector[0] * SunVector[0] + SunVector[1] * SunVector[1] + SunVector[2] * SunVector[2]);
  // SunVector is all zero until the first update in the sun's hours.
  if (!(len > 0.0f)) return;
  float y = SunVector[1] / len;
  y = y < -1.0f ? -1.0f : y > 1.0f ? 1.0f : y;
  float a = std::acos(y) * 57.29578f;
  float g = heading * 57.29578f;
  // Keeps the difference to the sun's angle from straight up on the short side. With the sun at
  // 90, heading -135 becomes 225, which is 135 apart, so k is 0.75; unshifted, the gap of 225
  // would give 1.
  if (g >= -180.0f && g <= -90.0f) g += 360.0f;
  float k = 2.0f * std::fmin(0.5f, std::fabs(a - g) / 360.0f);
  int h = MissionClock.hours;
  float glow[3];
  for (int ch = 0; ch < 3; ++ch) {
    // k is 0 when heading and sun angle agree and 1 from 180 degrees apart. As k grows, the
    // morning blends from sky to horizon colour and the evening the other way. Other hours return
    // before the globals are touched.
    if (h >= 8 && h <= 10)
      glow[ch] = SkyColour[ch] - (SkyColour[ch] - HorizonColour[ch]) * k;
    else if (h >= 16 && h <= 18)
      glow[ch] = HorizonColour[ch] - (HorizonColour[ch] - SkyColour[ch]) * k;
    else
      return;
  }
  std::memcpy(HorizonGlowColour, glow, sizeof glow);
  std::memcpy(FogColour, glow, sizeof glow);
}

void ResetDayColours() {
  std::memset(DayColourRamps, 0, sizeof DayColourRamps);
  RampsFilled = false;
  for (float* c : {SkyColour, HorizonColour, CloudColour, SunColour, SunGlowColour, SunRingColour, FogColour,
                   HorizonGlowColour})
    c[0] = c[1] = c[2] = 0.0f;
  EmissiveLevel = TerrainGlowLevel = 0.0f;
  std::memset(SunVector, 0, sizeof SunVector);
  std::memset(MoonVector, 0, sizeof MoonVector);
  SunUp = MoonUp = StarsOn = 0;
  InitialLights();
}
