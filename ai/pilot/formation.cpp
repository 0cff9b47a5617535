// Formation slots, leader pacing, the lead hand-over and the wingman's
// slot speed.
#include "ai/pilot/formation.h"

#include <algorithm>
#include <cmath>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

// Steers one member of a flight to its place and paces it against the others. The aircraft's index
// in its group's member array decides its role: index 0 leads, and higher indexes hold slots
// turned to a reference aircraft's course and scaled by the contact radius. KeepFormation expects
// the waypoint in steerPoint on entry and leaves its results in the brain's steerPoint and
// targetSpeed. The member array is shared by the flight, so swapping two entries changes the
// leader for all of them.
const float FormationOffsetTable[8][3] = {
    {0, 0, 0}, {-3.57f, 0, -1.78f}, {3.57f, 0, -1.78f}, {7.14f, 0, -3.57f},
    {0, 0, 0}, {0, 0, -2.5f},       {0, 0, -5.0f},      {0, 0, -7.5f},
};
const float FormationLeadFactor[4] = {0, 0.315f, 0.405f, 0.36f};

namespace {

constexpr float TurnThreshold = 0.17453292f;  // 10 degrees
constexpr float MphPerUnit = 2.236f;
constexpr float SlowestWingman = 167.0f;  // mph

float Airspeed(const AircraftEntity* a) { return a->flightState ? a->flightState->indicatedAirspeed : a->speed; }
float AirspeedRate(const AircraftEntity* a) { return a->flightState ? a->flightState->speedChange : 0.0f; }

bool Damaged(const AircraftEntity* a) { return a->totalDamage > 0; }

float BearingTo(const AircraftEntity* a, const float* p, float* ground = nullptr) {
  float yaw = 0, pitch = 0, d = 0;
  ComputeBearing({a->position[0], a->position[1], a->position[2]}, {p[0], p[1], p[2]}, &yaw, &pitch, &d);
  if (ground) *ground = d;
  return yaw;
}

float GroundDistance(const SimEntity* a, const SimEntity* b) {
  return std::hypot(a->position[0] - b->position[0], a->position[2] - b->position[2]);
}

void TurnTo(PilotBrain* b, float heading) {
  b->StartCannedManeuver(HeadingTurnRow);
  b->timeLeft = heading;
}

AircraftEntity* Member(GroupEntity* g, int i) {
  return i >= 0 && i < g->memberCount && g->members ? AsAircraftEntity(g->members[i]) : nullptr;
}

void SwapMembers(GroupEntity* g, int i, int k) { std::swap(g->members[i], g->members[k]); }

// Leaves the formation: up 50 while low, else down 150.
int LeaveFormation(PilotBrain* b) {
  b->steerPoint[1] += b->steerPoint[1] <= 1500.0f ? 50.0f : -150.0f;
  return 0;
}

bool PlayerFlown(const AircraftEntity* a) {
  PilotBrain* b = PilotBrainOf(const_cast<AircraftEntity*>(a));
  return b ? b->PlayerFlies() : IsLocalPlayerAircraft(a);
}

}  // namespace

float ContactRadius(const AircraftEntity* a) {
  const float* row = PilotHooks.shapeRow ? PilotHooks.shapeRow(a->Subtype()) : FindAircraftShapeRow(a->Subtype());
  return row ? row[0] : 0.0f;
}

void FormationSlotOffset(int formation, int slot, float heading, float r, float out[3]) {
  // The masks keep the row within 0..7, so slot 5 reuses the row of slot 1. With radius 10 and
  // heading 0, slot 1 of formation 0 lies at x -35.7, z -17.8; at a heading of 90 degrees it lies
  // at x -17.8, z 35.7.
  const float* o = FormationOffsetTable[(slot & 3) + 4 * (formation & 1)];
  const float s = std::sin(heading), c = std::cos(heading);
  out[0] = (o[2] * s + o[0] * c) * r;
  out[1] = o[1] * r;
  out[2] = (o[2] * c - o[0] * s) * r;
}

int KeepFormation(PilotBrain* b, int formation) {
  AircraftEntity* a = b->Aircraft();
  auto* g = a ? dynamic_cast<GroupEntity*>(a->owningGroup) : nullptr;
  if (!g || !g->members) return 0;
  int i = -1;
  for (int k = 0; k < g->memberCount; ++k)
    if (g->members[k] && g->members[k]->id == a->id) i = k;
  if (i < 0) return 0;

  float engines = 0;
  for (int k = 0; k < a->engineCount && k < 4; ++k) engines += a->engines[k].damage;
  // The difference between the wings counts, not the amount: 30 against 5 breaks off, 60 against
  // 60 does not. Engine damage is summed over at most four engines.
  if (std::fabs(a->componentDamage[DamageLeftWing] - a->componentDamage[DamageRightWing]) > 20.0f || engines > 50.0f)
    return LeaveFormation(b);

  const float H = a->yaw;
  if (i == 0) {
    if (!b->PlayerFlies()) {
      const float bearing = BearingTo(a, b->steerPoint);
      if (std::fabs(WrapPi(bearing - H)) > TurnThreshold) {
        TurnTo(b, bearing);
        return 1;
      }
    }
    if (b->wantedThrottle >= -178.0f) {
      if (b->targetSpeed < 125.0f) b->targetSpeed = b->targetSpeed == 0 ? 175.0f : 125.0f;
      return 0;
    }
    for (int k = 1; k < g->memberCount; ++k) {
      AircraftEntity* m = Member(g, k);
      if (!m || Damaged(m)) continue;
      const float d = GroundDistance(a, m);
      const float off = std::fabs(WrapPi(BearingTo(a, m->position) - H));
      // A straggler is more than 100 away and within 45 degrees of straight behind; the first
      // undamaged one in member order sets the pace.
      if (d <= 100.0f || off <= 2.35619f) continue;
      // The factor is 0.8 up to a distance of 160 and falls to 0.5 at 400; a distance of 200 gives
      // 0.75.
      b->targetSpeed *= std::clamp(1.0f - 0.00125f * d, 0.5f, 0.8f);
      // The cap by the leader's own airspeed comes last, so waiting does not ask it to speed up,
      // even when it flies below 167 mph.
      b->targetSpeed = std::min(std::max(b->targetSpeed, SlowestWingman), Airspeed(a) * MphPerUnit);
      return 0;
    }
    return 0;
  }

  AircraftEntity* leader = Member(g, 0);
  if (!leader) return 0;
  bool playerLeads = PlayerFlown(leader);
  // Taken before steerPoint is overwritten with the slot, because the height stacking below needs
  // the error towards the waypoint.
  const float e = WrapPi(BearingTo(a, b->steerPoint) - H);
  if (Damaged(leader)) {
    for (int k = 1; k < g->memberCount; ++k) {
      AircraftEntity* m = Member(g, k);
      if (m && !Damaged(m)) {
        // The new order takes effect on the next call, when the index is looked up again; this
        // aircraft may itself be the one promoted.
        SwapMembers(g, 0, k);
        return 0;
      }
    }
    return LeaveFormation(b);
  }
  if (playerLeads && GroundDistance(a, leader) > 500.0f) {
    for (int k = g->memberCount - 1; k > 0; --k) {
      AircraftEntity* m = Member(g, k);
      if (m && !Damaged(m)) {
        SwapMembers(g, 0, k);
        playerLeads = false;
        break;
      }
    }
    leader = Member(g, 0);
    // The swap may have moved this aircraft to the front; it then stops below with the waypoint
    // still in steerPoint.
    for (int k = 0; k < g->memberCount; ++k)
      if (g->members[k] && g->members[k]->id == a->id) i = k;
    if (!leader || i == 0) return 0;
  }
  if (playerLeads && i == 1) {
    if (std::fabs(e) > TurnThreshold) {
      TurnTo(b, BearingTo(a, b->steerPoint));
      return 1;
    }
    return 0;
  }
  AircraftEntity* ref = playerLeads ? Member(g, 1) : leader;
  if (!ref) return 0;
  const float R = ContactRadius(a);
  const float F = std::atan2(ref->velocity[0], ref->velocity[2]) + FormationLeadFactor[i & 3] * ref->roll;
  float off[3];
  FormationSlotOffset(formation, i, F, R, off);
  // The reference flies in slot 1 here, so that slot's offset is taken away: slot 2 of formation 0
  // ends up 7.14 radii to its side, not 3.57.
  if (playerLeads) {
    float first[3];
    FormationSlotOffset(formation, 1, F, R, first);
    off[0] -= first[0];
    off[2] -= first[2];
  }
  float* S = b->steerPoint;
  S[0] = ref->position[0] + off[0];
  S[1] = ref->position[1] + off[1];
  S[2] = ref->position[2] + off[2];
  const int slot = i & 3;
  if (e > TurnThreshold) S[1] += slot == 2 ? 20.0f : slot == 3 ? 40.0f : slot == 1 ? -20.0f : 0.0f;
  if (e < -TurnThreshold) S[1] -= slot == 2 ? 20.0f : slot == 3 ? 40.0f : 0.0f;

  float ground = 0;
  const float toSlot = BearingTo(a, S, &ground);
  const float A = std::cos(toSlot - H) * ground;
  const float K = std::clamp(0.1f * ref->velocity[1], 0.25f, 1.0f);
  const float V = Airspeed(ref) * MphPerUnit;
  const float closing = (Airspeed(a) + 5.0f * AirspeedRate(a) - Airspeed(ref)) * MphPerUnit;
  const float t = closing != 0 ? A / closing : (A >= 0 ? 1e9f : -1e9f);
  float speed;
  // A negative time means the gap is growing, so the distance along the nose, times K, corrects
  // the speed: 100 ahead with K at 0.25 adds 25 mph. Below five the gap is nearly closed and a
  // tenth of that is enough.
  if (t < 0)
    speed = V + A * K;
  else if (t < 5.0f)
    speed = V + 0.1f * A * K - (K == 0.25f ? 8.944f * AirspeedRate(a) : 0.0f);
  else
    speed = A > 0 ? V + 7.0f * t : V - 5.0f * t;
  b->targetSpeed = std::max(speed, SlowestWingman);

  const float s = std::sin(F), c = std::cos(F);
  // Done after the speed, which was measured to the slot itself. The steering point now moves at
  // least 75 radii further along the course, so the aircraft does not chase a point it is about to
  // pass.
  S[0] += off[0] + 75.0f * R * s;
  S[2] += off[2] + 75.0f * R * c;
  S[1] += 3.0f * ref->velocity[1];
  const float under = EntityTerrainHeight(S, nullptr, a->id);
  // Comes last so that ground clearance overrides the slot's height: with terrain at 400 and the
  // aircraft at 480, the point goes to 550.
  if (a->position[1] - under < 100.0f) S[1] = under + 150.0f;
  return 0;
}
