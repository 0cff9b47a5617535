/*
 * Adds effects to a motion step that the coefficient tables leave out. The damage, propeller and
 * stall functions change the running sums passed by pointer, while the store function adds
 * straight to the body rates and therefore needs dt. Each returns without a change when the
 * records it depends on are absent. Angles in the flight state are degrees and its rates are
 * radians per second, which is why conversions appear throughout.
 */
#include "flight/model/extra_terms.h"

#include <algorithm>
#include <cmath>

#include "core/world/entity_registry.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "flight/model/lookups.h"

const float StallRollTable[7][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0, -0.004f, -0.009f, -0.014f, -0.011f, -0.012f, -0.009f},
    {0, -0.008f, -0.018f, -0.028f, -0.028f, -0.028f, -0.018f},
    {0.005f, -0.012f, -0.027f, -0.042f, -0.043f, -0.046f, -0.027f},
    {0.005f, -0.016f, -0.036f, -0.066f, -0.064f, -0.068f, -0.036f},
    {0, -0.01f, -0.025f, -0.041f, -0.045f, -0.04f, -0.025f},
    {0, -0.004f, -0.015f, -0.026f, -0.026f, -0.022f, -0.015f},
};

const float StallYawTable[7][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {-0.002f, -0.003f, -0.004f, -0.006f, -0.008f, -0.011f, -0.007f, -0.004f},
    {-0.004f, -0.006f, -0.008f, -0.012f, -0.016f, -0.022f, -0.014f, -0.008f},
    {-0.006f, -0.009f, -0.012f, -0.018f, -0.024f, -0.033f, -0.022f, -0.012f},
    {-0.008f, -0.012f, -0.016f, -0.024f, -0.032f, -0.044f, -0.028f, -0.016f},
    {-0.006f, -0.011f, -0.015f, -0.021f, -0.029f, -0.04f, -0.025f, -0.015f},
    {-0.005f, -0.01f, -0.014f, -0.018f, -0.026f, -0.036f, -0.022f, -0.014f},
};

namespace {

constexpr float DegToRad = 0.017452f;

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }

struct Torque {
  float yaw, roll;
};

// Yaw and roll offsets of the single-engine fighters; false for every
// other aircraft type.
bool TorqueOf(int32_t subtype, Torque* t) {
  switch (subtype) {
    case SubtypeP47: *t = {0.00312f, 0.00005f}; return true;
    case SubtypeBF109:
    case SubtypeSPITFIRE: *t = {0.00138f, 0.000025f}; return true;
    case SubtypeFW190: *t = {0.00192f, 0.000025f}; return true;
    case SubtypeP51: *t = {0.002328f, 0.0000378f}; return true;
    default:
      if (subtype < 0x1000 || subtype > 0x100f) {  // outside the aircraft range
        *t = {0.002328f, 0.0000378f};
        return true;
      }
      return false;
  }
}

// The inertia coefficient c1..c9 (1 when the type has none).
float InertiaCoeff(const AeroModel* m, int n) { return m->inertiaCoeffs ? m->inertiaCoeffs[n - 1] : 1.0f; }

// A table of `rows` x `columns` read at row step r and column step c.
template <int Columns>
float TableAt(const float (*table)[Columns], const AxisStep& r, const AxisStep& c) {
  // Reads both neighbouring sideslip rows at the same column, then blends the two results by the
  // row weight.
  float v0 = Interpolate(table[r.k], c, 0);
  float v1 = Interpolate(table[r.neighbour], c, 0);
  return v0 + (v1 - v0) * r.weight;
}

}  // namespace

float StallOffset(int32_t subtype) {
  switch (subtype) {
    case SubtypeP51: return 0.7f;
    case SubtypeP38: return 2.5f;
    case SubtypeP47: return 2.2f;
    case SubtypeBF109: return 1.3f;
    case SubtypeME262: return 2.2f;
    case SubtypeFW190: return 0.5f;
    case SubtypeSPITFIRE: return 1.4f;
    default: return 2.5f;  // the bombers and the rest: the latest stall of the fighters
  }
}

void ApplyAirframeDamageToCoefficients(SimEntity* aircraft, float* dragTerm, float* liftTerm, float* rollTerm, float* yawTerm) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || !a->flightState || !a->aeroModel) return;
  const AeroModel* m = a->aeroModel;
  const FlightState* f = a->flightState;
  const float alpha = f->alpha / 57.29578f, beta = f->beta / 57.29578f;
  const float left = a->componentDamage[DamageLeftWing], right = a->componentDamage[DamageRightWing];
  // Damage counts fully in straight flow, where k is 1, and less as the airflow turns away from
  // the nose.
  const float k = std::fabs(std::cos(beta)) * std::fabs(std::cos(alpha));
  // Kept before the wing factors are applied, because the roll-off below works from the undamaged
  // lift.
  const float lift0 = *liftTerm;
  auto factor = [k](float damage) {
    // With k at 1, damage 50 leaves 0.75 of the lift and damage 100 or more leaves none. Two wings
    // at 50 multiply to 0.5625.
    float d = std::min(1.0f, 0.01f * damage);
    return 1.0f - d * d * k;
  };
  const float fL = factor(left), fR = factor(right);
  if (left != 0) *liftTerm *= fL;
  if (right != 0) *liftTerm *= fR;
  const float* row = FindAircraftShapeRow(a->Subtype());
  if (left != 0 || right != 0) {
    bool player = IsLocalPlayerAircraft(a) && !PlayerAutopilotOn();
    // A player flying by hand feels any uneven wing damage. Under autopilot or another pilot the
    // roll-off waits until the wings differ by more than 65 or one reaches 75.
    if (player || std::fabs(left - right) > 65.0f || left >= 75.0f || right >= 75.0f) {
      float divisor = m->izz * m->span * InertiaCoeff(m, 3) * 2.72f;
      if (divisor != 0) {
        // The difference of the wing factors drives the roll, so equally damaged wings give none.
        // Left at 50 and right intact gives 0.25 before scaling.
        float h = lift0 * (fR - fL) * (row ? row[0] : 1.0f) * 3.0f / divisor * k * k;
        *rollTerm += h;
        *yawTerm += std::fabs(std::tan(alpha)) * (1.0f + std::max(0.0f, 1.57f - std::fabs(f->rollRate))) * h;
      }
    }
  }
  if (a->componentDamage[DamageFrontFuselage] > 120.0f) {
    const float al = f->alpha * DegToRad;
    if (row && m->wingArea != 0) {
      float area = row[10] * row[11] * 4.0f * 3.275f * 3.275f * std::cos(al) * 0.7f;
      *dragTerm -= area / m->wingArea * 0.48f * std::cos(al);
      *liftTerm -= area / m->wingArea * 0.48f * std::sin(al);
    }
    // The parity of the id picks the side, so a given aircraft keeps rolling the same way. Past 75
    // on either wing this constant bias is left out.
    if (left <= 75.0f && right <= 75.0f) *rollTerm += (a->id & 1) ? 0.05f : -0.05f;
  }
}

void ApplyPropellerTorque(SimEntity* aircraft, float* yawTerm, float* rollTerm) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  Torque t;
  if (!TorqueOf(a->Subtype(), &t)) return;
  // Saved because the full formula at the end starts again from the incoming yaw and adds the
  // fixed offset itself.
  const float yaw0 = *yawTerm;
  *yawTerm += t.yaw;
  *rollTerm -= t.roll;
  const AeroModel* m = a->aeroModel;
  const EngineRecord& engine = a->engines[0];
  // A propeller that hardly turns leaves only the fixed offsets; going on would divide by its rpm.
  if (!m || engine.rpm < 0.1f || m->propDiameter == 0) return;
  // Advance ratio and the P-factor yaw of the propeller.
  float j = a->speed * 3.275f * 60.0f / (engine.rpm * m->propDiameter);
  // This is a shared value, so it must already hold the pressure of this aircraft's current step.
  // Zero is replaced by 0.1 in the divisor.
  float q = DynamicPressure;
  float divisor = m->span * InertiaCoeff(m, 9) * m->wingArea * (q == 0 ? 0.1f : q);
  if (divisor == 0) return;
  *yawTerm = yaw0 + t.yaw - j * (engine.thrust * m->propDiameter * 0.5f) * 0.000026865f / divisor;
}

void ApplyStoreMoments(SimEntity* aircraft, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || !a->flightState || !a->aeroModel) return;
  const AeroModel* m = a->aeroModel;
  FlightState* f = a->flightState;
  const float w = ObjectScale;
  const float ct = std::cos(a->pitch), st = std::sin(a->pitch);
  const float cf = std::cos(a->roll), sf = std::sin(a->roll);
  Armament* armament = a->GetArmament();
  for (StoreNode* s = armament ? armament->stores : nullptr; s; s = s->next) {
    const float x = s->hardpoint[0], y = s->hardpoint[1], z = s->hardpoint[2];
    for (int32_t n = 0; n < s->count; ++n) {
      float g = dt * 32.17f * s->mass * 3.275f / w;
      // Gravity is split along the body axes by pitch and bank. In level flight a store at x, y, z
      // adds -g z / ixx to the pitch rate, g x / izz to the roll rate and nothing to yaw. Here ixx
      // belongs to pitch and izz to roll.
      if (m->ixx != 0) f->pitchRate += g * (std::fabs(cf) * st * y - cf * ct * z) / m->ixx;
      if (m->iyy != 0) f->yawRate += g * (ct * z + st * x) * sf / m->iyy;
      if (m->izz != 0) f->rollRate += g * ct * cf * (st * y + x) / m->izz;
    }
  }
  const float* row = FindAircraftShapeRow(a->Subtype());
  if (a->componentDamage[DamageFrontFuselage] > 120.0f && row) {
    // A quarter of the mass acts on an arm taken from the shape row, under the same nose damage
    // limit of 120 as the lift and drag terms.
    float nose = m->mass * 32.17f * 0.25f * (3.275f / w) * (row[9] + 0.5f * row[12]);
    if (m->ixx != 0) f->pitchRate += dt * cf * ct * nose / (m->ixx * 0.737f);
    if (m->iyy != 0) f->yawRate += dt * ct * sf * nose / (m->iyy * 0.737f);
  }
}

void ApplyDepartureMoments(SimEntity* aircraft, float* rollTerm, float* yawTerm) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || !a->flightState) return;
  const FlightState* f = a->flightState;
  const float alpha = f->alpha, beta = f->beta;
  if (alpha < 14.0f || alpha > 42.25f) return;
  const float s = StallOffset(a->Subtype());
  // The push fades as the aircraft rolls faster: full at rest, half at 0.75 rad/s and gone at 1.5,
  // so these terms cannot wind up the roll without limit.
  const float fade = std::max(0.0f, (1.5f - std::fabs(f->rollRate)) * 0.6666667f);
  // Rows are 5 degrees of sideslip apart, so 12 degrees reads at 2.4. The sign of beta is put back
  // when the terms are added.
  const AxisStep row = StepOnAxis(std::fabs(beta) * 0.2f, 1, 5);
  // For the P51, with offset 0.7, an alpha of 20 reads the roll table at column 3.05 and the yaw
  // table at 5.3.
  if (alpha > s + 16.25f && alpha < s + 22.25f) {
    AxisStep column = StepOnAxis(alpha - (s + 16.25f), 0, 5);
    *rollTerm += Sign(beta) * TableAt(StallRollTable, row, column) * fade * 0.635f;
  }
  float t = alpha - (s + 14.0f);
  // Past its last column the yaw term does not end; it is read at column 0 until alpha passes
  // 42.25.
  if (t > 7.0f) t = 0;
  // Below the first yaw column there is no yaw term.
  if (t < 0) return;
  AxisStep column = StepOnAxis(t, 0, 6);
  float yawFade = fade;
  const float p = f->rollRate, r = f->yawRate;
  // When rolling at this alpha outweighs the yaw rate and the yaw rate opposes the sideslip, the
  // yaw term keeps its full strength despite the roll.
  if (std::fabs(p * std::tan(alpha * 0.0174533f)) > std::fabs(r) && r * beta < 0) yawFade = 1.0f;
  *yawTerm += Sign(beta) * TableAt(StallYawTable, row, column) * yawFade * 2.55f;
}
