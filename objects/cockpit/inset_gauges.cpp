// The close-ups of the P-47 and Fw 190 insets: their needles follow
// smoothed readings (a lag of about half a second) with a little vibration,
// where the cockpit's own needles show the live values. The Spitfire's
// close-ups keep its cockpit rules but vibrate only on the horizon's roll.
#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "flight/model/lookups.h"
#include "gx/GX.h"
#include "objects/cockpit/gauges.h"
#include "objects/cockpit/insets.h"

namespace {

// The needle ids the close-ups smooth or vibrate differently.
enum : int32_t {
  AirSpeedNeedle = 413,
  AltimeterTT = 414,
  AltimeterH = 415,
  AltimeterT = 416,
  HorizonNeedle = 425,
  RpmNeedle = 471,
  VsiNeedle = 480,
};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// One frame of a reading's lag.
float Smooth(float* reading, float target) {
  if (FrameTime > 0) {
    const float w = 0.5f / FrameTime;
    *reading = (target + w * *reading) / (w + 1);
  }
  return *reading;
}

// k radians either way while the aircraft moves and the game runs.
float Shake(const SimEntity* p, float k) {
  if (!p || p->speed < 0.5f || TimeFactor == 0) return 0;
  return RandomFloat(2 * k) - k;
}

float Mph(const AircraftEntity* p) {
  const float ias = p && p->flightState ? p->flightState->indicatedAirspeed : 0.0f;
  return ias * kMphPerMetrePerSecond;
}

float Rpm(const AircraftEntity* p) { return p ? p->engines[0].rpm : 0.0f; }

void Minus(float radians) { GXRotateZ(-radians); }

// The horizon: roll and pitch offset smoothed.
void Horizon(const AircraftEntity* p, float k) {
  float pitch = WrapAngle(p->pitch);
  pitch = pitch > kPi ? (pitch - kTwoPi) / 60.0f : pitch / 60.0f;
  const float roll = Smooth(&PopupSmoothed.roll, p->roll);
  const float offset = Smooth(&PopupSmoothed.pitchOffset, Clamp(pitch, -0.02461f, 0.02461f));
  GXRotateZ(roll + Shake(p, k));
  GXTranslate(0, -offset, 0);
}

// A table from (x0, y0) on, searched for the first x at or above the value.
float Table(const float* xs, const float* ys, int count, float value) {
  for (int i = 1; i < count; ++i)
    if (xs[i] >= value) return InterpolateLinear(xs[i - 1], ys[i - 1], xs[i], ys[i], value);
  return ys[count - 1];
}

}  // namespace

int P47AnimateInsetGauge(SimEntity* aircraft, ModelNode* node) {
  AircraftEntity* p = AsAircraftEntity(aircraft ? aircraft : PlayerEntity);
  if (!p || !node) return 0;
  constexpr float k = 0.008f;
  switch (node->partId) {
    case AirSpeedNeedle: {
      const float mph = Smooth(&PopupSmoothed.airspeed, Clamp(Mph(p), 0, 699.5f));
      Minus(AirspeedNeedleAngle(mph / kMphPerMetrePerSecond) + Shake(p, k));
      break;
    }
    case HorizonNeedle: Horizon(p, k); break;
    case VsiNeedle: {
      const float fpm = Smooth(&PopupSmoothed.verticalSpeed, Clamp(p->velocity[1] * 196.8f, -5999.5f, 5999.5f));
      Minus(VsiFeetAngle(fpm / 196.8f) + Shake(p, k));
      break;
    }
    case RpmNeedle: {
      const float rpm = Smooth(&PopupSmoothed.rpm, std::fmin(Rpm(p), 4500.0f));
      Minus(rpm / 4500.0f * 1.75f * kPi + 0.12217f + Shake(p, k));
      break;
    }
    // The altimeter and the radio compass as in the cockpit.
    default: P47AnimateCockpitNode(p, node); break;
  }
  return 0;
}

int FW190AnimateInsetGauge(SimEntity* aircraft, ModelNode* node) {
  AircraftEntity* p = AsAircraftEntity(aircraft ? aircraft : PlayerEntity);
  if (!p || !node) return 0;
  switch (node->partId) {
    case AirSpeedNeedle: {
      static const float kmh[] = {0, 100, 200, 300, 400, 500, 600, 750};
      static const float rad[] = {-0.3f, 0, 0.9f, 1.75f, 2.65f, 3.5f, 4.4f, 5.7f};
      const float mph = Smooth(&PopupSmoothed.airspeed, Clamp(Mph(p), 0, 465.43948f));
      Minus(Table(kmh, rad, 8, mph * 1.61f) + Shake(p, 0.005f));
      break;
    }
    case AltimeterTT:
    case AltimeterH:
    case AltimeterT: {
      const int32_t id = node->partId;
      const float scale = id == AltimeterTT ? 0.00001f : id == AltimeterH ? 0.001f : 0.0001f;
      const float a = p->position[1] * scale;
      Minus(kTwoPi * (a - std::floor(a)) + (id == AltimeterH ? 0.05f : 0.0f) +
            Shake(p, id == AltimeterTT ? 0.004f : 0.005f));
      break;
    }
    case HorizonNeedle: Horizon(p, 0.008f); break;
    case VsiNeedle: {
      static const float ms[] = {0, 5, 10, 20, 30, 40};
      static const float rad[] = {0, 0.85f, 1.05f, 1.5f, 1.9f, 2.34f};
      const float fpm = Smooth(&PopupSmoothed.verticalSpeed, Clamp(p->velocity[1] * 196.8f, -7872, 7872));
      Minus(PiecewiseAngle(ms, rad, 6, fpm * 0.0050813f) + Shake(p, 0.005f));
      break;
    }
    case RpmNeedle: {
      static const float rpm[] = {0, 1000, 1500, 2000, 2500, 3000};
      static const float rad[] = {0, 0.2f, 0.75f, 1.8f, 2.8f, 3.8f};
      const float r = Smooth(&PopupSmoothed.rpm, Clamp(Rpm(p), 0.1f, 2599.9f));
      Minus(PiecewiseAngle(rpm, rad, 6, r) + Shake(p, 0.008f));
      break;
    }
    // The radio compass as in the cockpit.
    default: FW190AnimateCockpitNode(p, node); break;
  }
  return 0;
}

int SPITFIREAnimateInsetGauge(SimEntity* aircraft, ModelNode* node) {
  AircraftEntity* p = AsAircraftEntity(aircraft ? aircraft : PlayerEntity);
  if (!p || !node) return 0;
  switch (node->partId) {
    case AltimeterTT: {
      const float a = p->position[1] * kFeetPerMetre * 0.00001f;
      Minus(kTwoPi * (a - std::floor(a)));
      break;
    }
    case HorizonNeedle: {
      // The speed vibration of 2 degrees on the roll.
      float roll = p->roll;
      if (p->speed >= 0.5f && TimeFactor != 0) {
        const float j = 2.0f * p->speed * 0.005f;
        roll += (RandomFloat(j) - 0.5f * j) * 0.017453292f;
      }
      float pitch = WrapAngle(p->pitch);
      pitch = pitch > kPi ? (pitch - kTwoPi) / 60.0f : pitch / 60.0f;
      GXRotateZ(roll);
      GXTranslate(0, -Clamp(pitch, -0.02461f, 0.02461f), 0);
      break;
    }
    default: SPITFIREAnimateCockpitNode(p, node); break;
  }
  return 0;
}

InsetGaugeFn InsetCallbackFor(int32_t subtype, InsetGaugeFn cockpitRules) {
  if (subtype == SubtypeP47) return P47AnimateInsetGauge;
  if (subtype == SubtypeFW190) return FW190AnimateInsetGauge;
  if (subtype == SubtypeSPITFIRE) return SPITFIREAnimateInsetGauge;
  return cockpitRules;
}
