/*
 * Draws the lens flare as sprites strung along the line from the sun's screen point through the
 * point straight ahead of the eye. DrawLensFlare works out how much of the sun shows, first
 * against the screen and then against the projected outlines of aircraft, and keeps the result in
 * SunFade. BuildLensFlare turns SunFade and LensFlareAxisLength into the element table, so both
 * must be final before it runs.
 */
#include "scene/world/lens_flare.h"

#include <cmath>

#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/sky_sprites.h"
#include "scene/world/terrain_draw.h"
#include "scene/world/terrain_rays.h"

// 1 when the point lies inside the quad by the angle sum round its corners.
static int PointInScreenQuad(float x, float y, const float (*quad)[2]);

LensFlareElement LensFlareTable[LensFlareElements];
float LensFlareAxisLength = 0;

namespace {

uint32_t Colour(int r, int g, int b, float alpha) {
  // Rounded and held in 0..255, so 0.5 gives 128. Red, green and blue are not held, so callers
  // must pass 0..255 or they spill into the next byte.
  long a = std::lround(double(alpha) * 255.0);
  a = a < 0 ? 0 : a > 255 ? 255 : a;
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

float Area(const ScreenBox& b) { return (b.x1 - b.x0) * (b.y1 - b.y0); }

// The views from the seat, where the canopy hides any flare.
int SeatView(int mode) {
  switch (mode) {
    case 2: case 3: case 4: case 5: case 6: case 11: case 16: return 1;
    default: return 0;
  }
}

ScreenBox BoxAround(float x, float y, float half) { return {x - half, y - half, x + half, y + half}; }

}  // namespace

void MakeFlareElement(LensFlareElement* e, int kind, float position180, float size, uint32_t colour, float,
                      const char* texture) {
  e->kind = int16_t(kind);
  // 180 stands for the whole axis, which ends at the point ahead of the eye; 330 lands 330 / 180 =
  // 1.83 axis lengths from the sun, beyond that point.
  e->position = position180 / 180.0f * LensFlareAxisLength;
  e->size = size;
  e->colour = colour;
  e->texture = texture;
}

void BuildLensFlare() {
  const float L = LensFlareAxisLength, f = SunFade;
  struct Row {
    int16_t kind;
    const char* texture;
    float size, position;
    int r, g, b;
    float alpha;
  };
  const Row rows[8] = {
      {-1, "lnsflr03", 0.3f, L / 6, 76, 76, 204, 0.5f * f},    {-1, "lnsflr04", 0.3f, 0.277778f * L, 147, 147, 147, 0},
      {-1, "lnsflr04", 0.3f, 0.388889f * L, 147, 147, 147, f}, {2, "lnsflr03", 0.8f, 0.5f * L, 80, 80, 219, 0.5f * f},
      {3, "lnsflr03", 0.2f, 0.555556f * L, 144, 134, 134, 0.5f * f},
      {1, "lnsflr03", 0.2f, 0.666667f * L, 144, 144, 144, f},
      {3, "lnsflr03", 0.5f, 0.888889f * L, 114, 114, 102, f},  {0, "lnsflr04", 0.7f, L, 151, 152, 203, 0.5f * f},
  };
  for (int k = 0; k < 8; ++k) {
    const Row& r = rows[k];
    LensFlareTable[k] = {r.kind, r.size, r.position, Colour(r.r, r.g, r.b, r.alpha), r.texture};
  }
  MakeFlareElement(&LensFlareTable[8], 5, 230.5f, 0.7f, Colour(100, 119, 100, 0.4f * f), 0, "lnsflr02");
  MakeFlareElement(&LensFlareTable[9], 5, 280.0f, 1.5f, Colour(179, 70, 70, 0.5f * f), 0, "lnsflr05");
  MakeFlareElement(&LensFlareTable[10], 5, 310.0f, 0.7f, Colour(72, 72, 169, 0.7f * f), 0, "lnsflr02");
  MakeFlareElement(&LensFlareTable[11], 5, 330.0f, 2.0f, Colour(147, 177, 147, 0.5f * f), 0, "lnsflr02");
}

int GetAircraftOutlines(const SimEntity* a, float out[8][3]) {
  // Each failure returns before out is written, so the caller must check the result.
  if (!a || !a->type) return 0;
  const float* row = FindAircraftShapeRow(a->type->subtype);
  if (!row) return 0;
  // This order walks round the rectangle, which the angle sum of PointInScreenQuad needs; a
  // crossed order would break it.
  static const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  const Attitude att{a->yaw, a->pitch, a->roll};
  for (int r = 0; r < 2; ++r) {
    const float* v = row + 1 + 6 * r;  // cx, y, cz, hx, (unused), hz
    for (int k = 0; k < 4; ++k) {
      const Vector3 local{v[0] + signs[k][0] * v[3], v[1], v[2] + signs[k][1] * v[5]};
      Vector3 w{};
      RotateOutOfFrame(att, local, &w);
      float* p = out[4 * r + k];
      p[0] = w.x + a->position[0], p[1] = w.y + a->position[1], p[2] = w.z + a->position[2];
    }
  }
  return 1;
}

// From inside a convex quad the angles between neighbouring corners add up to 360 degrees, from
// outside to less; the centre of a square gets 4 * 90. The tolerance absorbs rounding.
int PointInScreenQuad(float x, float y, const float (*q)[2]) {
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const double ax = q[k][0] - x, ay = q[k][1] - y;
    const double bx = q[(k + 1) % 4][0] - x, by = q[(k + 1) % 4][1] - y;
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0) return 1;  // on a corner
    double c = (ax * bx + ay * by) / (la * lb);
    c = c < -1 ? -1 : c > 1 ? 1 : c;
    sum += std::acos(c) * 57.29577951308232;
  }
  return sum > 360.0 || std::fabs(sum - 360.0) <= 0.0001;
}

// Mode 0 returns the share of the box inside rect. Other modes test the quad: with anyOverlap 0
// the result is the share of the box left uncovered, otherwise 1 as soon as one sample is covered.
float SunOcclusionFraction(const ScreenBox& box, const ScreenBox* rect, const float (*quad)[2], int mode,
                           int anyOverlap) {
  const float boxArea = Area(box);
  if (mode == 0) {
    if (!rect) return 1;
    const float ox0 = std::fmax(box.x0, rect->x0), ox1 = std::fmin(box.x1, rect->x1);
    const float oy0 = std::fmax(box.y0, rect->y0), oy1 = std::fmin(box.y1, rect->y1);
    if (ox1 <= ox0 || oy1 <= oy0) return 0;
    const bool inside = box.x0 >= rect->x0 && box.x1 <= rect->x1 && box.y0 >= rect->y0 && box.y1 <= rect->y1;
    if (Area(*rect) < boxArea || inside || !(boxArea > 0)) return 1;
    return (ox1 - ox0) * (oy1 - oy0) / boxArea;
  }
  if (!quad) return 1;
  const float s1 = std::hypot(quad[1][0] - quad[0][0], quad[1][1] - quad[0][1]);
  const float s2 = std::hypot(quad[2][0] - quad[1][0], quad[2][1] - quad[1][1]);
  // A quad smaller than the box counts as covering nothing.
  if (s1 * s2 < boxArea) return anyOverlap ? 0 : 1;
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  int covered = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      // Takes 5 by 5 points, each worth 0.04, so 10 covered points leave 0.6.
      const float x = std::trunc(box.x0 + float(i) * w / 5), y = std::trunc(box.y0 + float(j) * h / 5);
      if (PointInScreenQuad(x, y, quad)) ++covered;
    }
  if (anyOverlap) return covered > 0 ? 1 : 0;
  return std::fmax(0.0f, 1.0f - 0.04f * float(covered));
}

void WidenOutline(float (*q)[2], float w, float h) {
  // The test and the new places both use this copy, so a corner picked at several k is shifted
  // once, not further each time. With h = 20, corners at y 100 and 104 move to 80 and 124.
  const float original[4][2] = {{q[0][0], q[0][1]}, {q[1][0], q[1][1]}, {q[2][0], q[2][1]}, {q[3][0], q[3][1]}};
  int low = 0, high = 0;
  for (int k = 0; k < 4; ++k) {
    if (original[k][1] < original[low][1]) low = k;
    if (original[k][1] > original[high][1]) high = k;
    if (low != high && original[high][1] - original[low][1] < h) {
      q[low][1] = original[low][1] - h, q[low][0] = original[low][0] - w;
      q[high][1] = original[high][1] + h, q[high][0] = original[high][0] + w;
    }
  }
}

void DrawLensFlare() {
  // Set before the first return, so a frame that leaves early does not keep the last frame's
  // values.
  SunAtFarPlane = 1;
  SunFade = 1.0f;
  GXC* gx = GXCurrent;
  if (!gx || IsDrawingTargetWindow() || !Settings.LensFlare || !SunUp || !gx->caps[capAlphaBlend] ||
      SkyScreenPoint[3] == -1)
    return;
  if (SunVector[1] <= 3000.0f && !TerrainLineOfSight(SunVector[0], SunVector[1], SunVector[2], 0.0001f, 500000.0f))
    return;
  if (WorldDrawHooks.mainViewMode && SeatView(WorldDrawHooks.mainViewMode())) return;

  const float W = gx->viewport[4], H = gx->viewport[5];
  const float sx = SkyScreenPoint[0], sy = SkyScreenPoint[1];
  float ax = gx->viewport[0] + W / 2, ay = gx->viewport[1] + H / 2;
  GXVec4 ahead{0, 0, gx->farZ, 1}, projected{};
  if (GXProjectEyePoint(&projected, &ahead)) ax = projected.x, ay = projected.y;
  LensFlareAxisLength = std::hypot(ax - sx, ay - sy);

  // With W = 640, s1 is 45 and s2 is 48.4, so the sun box is 19.36 across and the wide box 96.8.
  const float s1 = 0.0703125f * W, s2 = 2.2f * 0.034375f * W;
  const ScreenBox sun = BoxAround(sx, sy, 0.2f * s2), wide = BoxAround(sx, sy, s2);
  const ScreenBox screen{0, 0, W, H};
  SunFade = SunOcclusionFraction(sun, &screen, nullptr, 0, 0);
  if (SunFade == 0) return;

  // Runs only while the sun is fully clear: a sun partly off the screen skips the search, and the
  // first outline that covers part of it ends it.
  for (SimEntity* e = FirstEntity(); e && SunFade == 1.0f; e = NextEntity()) {
    if (e->Category() != CategoryAircraft) continue;
    float corners[8][3];
    if (!GetAircraftOutlines(e, corners)) continue;
    float lastW = sun.x1 - sun.x0, lastH = sun.y1 - sun.y0;
    for (int r = 0; r < 2 && SunFade == 1.0f; ++r) {
      float quad[4][2];
      bool all = true;
      for (int k = 0; k < 4 && all; ++k) {
        GXVec4 in{corners[4 * r + k][0], corners[4 * r + k][1], corners[4 * r + k][2], 1}, out{};
        all = GXProjectWorldPoint(&out, &in) != 0;
        quad[k][0] = out.x, quad[k][1] = out.y;
      }
      // A corner that does not project leaves the quad incomplete, so the outline is skipped.
      if (!all) continue;
      // Seen edge-on, an outline can shrink to a thin strip that would hide few or no sample
      // points.
      if (r == 1) WidenOutline(quad, lastW, lastH);
      // One covered sample of the wide box clears the flag, even if the smaller sun box stays
      // clear.
      if (SunOcclusionFraction(wide, nullptr, quad, 1, 1) == 1) SunAtFarPlane = 0;
      lastW = wide.x1 - wide.x0, lastH = wide.y1 - wide.y0;
      if (SunFade == 1.0f) {
        SunFade = SunOcclusionFraction(sun, nullptr, quad, 1, 0);
        lastW = sun.x1 - sun.x0, lastH = sun.y1 - sun.y0;
      }
    }
  }

  BuildLensFlare();
  const float len = LensFlareAxisLength;
  // A sun exactly at the point ahead gives no direction; zero keeps the sprites on it and avoids a
  // division by zero.
  const float dx = len > 0 ? (ax - sx) / len : 0, dy = len > 0 ? (ay - sy) / len : 0;
  for (const LensFlareElement& el : LensFlareTable) {
    const float px = sx + el.position * dx, py = sy + el.position * dy;
    GXVertex v[4];
    SkySpriteQuad(v, px, py, 0.5f * el.size * s1, 0, 1.0f / gx->nearZ, el.colour);
    DrawSkySprite(v, el.texture);
  }
}
