/*
 * Turns the player's load factor into a closing vignette and the sun's place on the screen into a
 * white glare. Each frame UpdateBlackout decides whether the pilot can be affected and hands load
 * and time to StepBlackout, which keeps its exposure and vignette value in the shared Blackout
 * state and draws through a replaceable function. DrawSunGlare reads the same state and stays away
 * while a vignette is showing, so the vignette should be stepped before the glare is drawn. The
 * sun's screen point comes from the sky's own projection, so the sky has to be drawn earlier in
 * the frame.
 */
#include "scene/effects/blackout.h"

#include <cmath>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "gx/GX.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/sky.h"
#include "scene/effects/particles.h"

BlackoutState Blackout = {};
void (*BlackoutVignette)(float k, uint32_t argbColour) = DrawScreenVignette;

namespace {

// The vignette's rates were set for 30 frames a second.
constexpr float NominalStep = 1.0f / 30.0f;
// 50 pixels per nominal frame make 1500 a second; the redout's 150 make 4500.
constexpr float BlackoutOpening = 50.0f / NominalStep;  // pixels a second
constexpr float RedoutRate = 150.0f / NominalStep;

void Vignette(float k, uint32_t colour) {
  if (BlackoutVignette) BlackoutVignette(k, colour);
}

// Exposure of one direction: counted while beyond the threshold, drained at
// the same pace while not, so old pulls do not add to a much later one.
int Expose(bool beyond, float step, float limit, float* exposure) {
  // Works like a bucket: 3 s beyond the threshold and 1 s back leave 2 s, so 3 s more reach a
  // limit of 5.
  if (!beyond) {
    *exposure = std::fmax(0.0f, *exposure - step);
    return 0;
  }
  *exposure += step;
  // Reaching the limit empties the exposure, so the next trigger needs the full time again.
  if (*exposure < limit) return 0;
  *exposure = 0;
  return 1;
}

// Statuses 0 and 2 rule the effect out. An aircraft without a controller gets -1 and can black
// out.
int PlayerCanBlackOut(const AircraftEntity* a) {
  if (!a || a->grounded) return 0;
  const int status = a->controller ? a->controller->PilotStatus() : -1;
  // A brain that is not a pilot counts as one in the seat.
  return status != 0 && status != 2;
}

bool Capable(int word) { return GXCurrent && GXCurrent->caps[word]; }

void SunPositionOfSky(float out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = SunVector[a];
}

// The sun's place on the screen as the sky projected it this frame (the
// blended sun is the last sky body drawn); 0 when it lies behind the eye.
int SunScreenPointOfSky(float xy[2]) {
  // The value -1 in the fourth element marks a point that could not be projected.
  if (SkyScreenPoint[3] == -1) return 0;
  xy[0] = SkyScreenPoint[0], xy[1] = SkyScreenPoint[1];
  return 1;
}

}  // namespace

GlareServices GlareHooks = {SunScreenPointOfSky, SunPositionOfSky};

void ResetBlackout() { Blackout = BlackoutState{}; }

int StepBlackout(int active, float load, float step) {
  BlackoutState& b = Blackout;
  if (!active) {
    b.blackout = b.redout = 0;
    return 0;
  }
  const float change = std::fabs(load - b.previousLoad);
  b.previousLoad = load;
  const bool pulling = load > BlackoutLoad, pushing = load < RedoutLoad;
  if (Expose(pulling, step, BlackoutSeconds, &b.pullExposure)) {
    // The vignette value restarts only when nothing is showing; a blackout that takes over from a
    // redout goes on from the current value instead of jumping.
    if (!b.blackout && !b.redout) b.k = 0;
    b.blackout = 1;
  }
  if (Expose(pushing, step, RedoutSeconds, &b.pushExposure)) {
    if (!b.blackout && !b.redout) b.k = 0;
    b.redout = 1;
  }
  if (b.blackout) {
    // Closes while the load keeps changing above the threshold, opens
    // once it is back.
    b.k += pulling ? 1000.0f * change * NominalStep : -BlackoutOpening * step;
    // A load change of 0.3 while pulling adds 10 pixels. Opening runs at 1500 a second, so from 0
    // the end value of -250 is reached in about a sixth of a second.
    Vignette(b.k, 0xFF000000u);
    if (b.k <= BlackoutEnd) b.blackout = 0, b.k = 0;
    return 1;
  }
  // Reached only when no blackout is showing, because that branch returns first.
  if (b.redout) {
    b.k += (pushing ? RedoutRate : -RedoutRate) * step;
    Vignette(b.k, 0xFFFF0000u);
    if (b.k <= RedoutEnd) b.redout = 0, b.k = 0;
    return 1;
  }
  return 0;
}

void UpdateBlackout() {
  // The cast gives null for a player entity that is not an aircraft; the step then runs inactive
  // with load 0 and ends both overlays.
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  const int active = Settings.BlackOut && PlayerCanBlackOut(a);
  StepBlackout(active, a ? a->loadFactor : 0.0f, FrameStep);
}

// Four filled bands leave an opening from k - 150 to the screen size + 150 - k. At 800 pixels
// width, k = 0 puts its edges 150 pixels off the screen and k = 250 leaves 100 to 700.
void DrawScreenVignette(float k, uint32_t colour) {
  if (!GXCurrent) return;
  const int sw = GXCurrent->screenWidth, sh = GXCurrent->screenHeight;
  const float W = static_cast<float>(sw) + 150.0f, H = static_cast<float>(sh) + 150.0f;
  GXBeginScene(0, 0, sw, sh);
  GXSelectMatrixStack(GXStackProjection);
  GXResetMatrixStack();
  GXPerspective(9.0f * 0.017453292f, 4.0f / 3.0f, 1.8f, 2.4f);
  GXSelectMatrixStack(GXStackView);
  GXPushState();
  GXSetState(6, 2);
  GXSetState(5, 8);
  auto I = [](float v) { return static_cast<int>(v); };
  GXFillRect(-150, -150, I(W), I(k - 150), colour);
  GXFillRect(-150, I(k - 150), I(k - 150), I(H - k), colour);
  GXFillRect(I(W - k), I(k - 150), I(W), I(H - k), colour);
  GXFillRect(-150, I(H - k), I(W), I(H), colour);
  GXPopState();
  // The soft inner edge of the opening.
  GXPushState();
  GXSetState(6, 2);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(5, 8);
  GXPushTextureByName("blackout", 67, 3);
  // Starts one pixel further out than the bands' inner edge, so the texture overlaps them and no
  // seam shows.
  const float x0 = GXCurrent->viewport[0] - 151.0f + k, y0 = GXCurrent->viewport[1] - 151.0f + k;
  const float w = GXCurrent->nearZ > 0 ? 1.0f / GXCurrent->nearZ : 1.0f;
  const GXVertex v[4] = {{x0, y0, 0, w, colour, 0, 0, 0},
                         {W - k, y0, 0, w, colour, 0, 1, 0},
                         {W - k, H - k, 0, w, colour, 0, 1, 1},
                         {x0, H - k, 0, w, colour, 0, 0, 1}};
  static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
  GXDrawVertexBuffer(0x1000, v, 4, indices, 6, 1);
  GXPopTexture();
  GXPopState();
  GXEndScene();
}

// The factor is 1/320: at 80 pixels the result is 255 x 0.75 = 191. Callers must test for -1
// before they shift the value into a colour.
int GlareAlpha(float d) {
  if (d > 320.0f) return -1;
  return static_cast<int>(std::nearbyint(255.0f * (1.0f - d * 0.003125f)));
}

void DrawSunGlare() {
  // The capability test comes first and also proves that GXCurrent is set, which the drawing below
  // depends on.
  if (!Capable(capAlphaBlend) || !Settings.WhiteOut || !SunUp || !PlayerEntity || Blackout.blackout ||
      Blackout.redout)
    return;
  float sun[3] = {0, 0, 0};
  if (GlareHooks.sunPosition) GlareHooks.sunPosition(sun);
  if (!ImpactLineOfSight || ImpactLineOfSight(sun[0], sun[1], sun[2], 0.0001f, 500000.0f) != 1) return;
  GXC* c = GXCurrent;
  GXBeginScene(0, 0, c->screenWidth, c->screenHeight);
  float xy[2];
  if (IsCockpitMode(ViewRecords[0].mode) && GlareHooks.sunScreenPoint && GlareHooks.sunScreenPoint(xy)) {
    const float w = c->viewport[4], h = c->viewport[5];
    const float d = std::hypot(xy[0] - w / 2.0f, xy[1] - h / 2.0f);
    const int alpha = GlareAlpha(d);
    if (alpha >= 0) {
      // Alpha goes into the top byte over full white: 191 gives 0xBFFFFFFF.
      const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) + 0xFFFFFFu;
      GXPushState();
      GXSetState(4, 0);
      GXSetState(6, 2);
      GXSetState(0, 1);
      GXSetState(1, 1);
      GXSetState(5, 8);
      // Fog would tint the white quad, so it is off for this draw and applied again before the
      // state is popped.
      SceneFogOff();
      GXPushNullTexture();
      const float inverseNear = c->nearZ > 0 ? 1.0f / c->nearZ : 1.0f;
      const GXVertex v[4] = {{0, 0, 0, inverseNear, colour, 0, 0, 0},
                             {w, 0, 0, inverseNear, colour, 0, 1, 0},
                             {w, h, 0, inverseNear, colour, 0, 1, 1},
                             {0, h, 0, inverseNear, colour, 0, 0, 1}};
      static const int16_t indices[6] = {0, 1, 2, 0, 2, 3};
      GXDrawVertexBuffer(0x1000, v, 4, indices, 6, 1);
      GXPopTexture();
      ApplySceneFog();
      GXPopState();
    }
  }
  GXEndScene();
}
