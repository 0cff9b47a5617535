// The phrase codes of the radio: who speaks, where things are, how far,
// what they are.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ai/pilot/pilot_brain.h"
#include "scene/reports/radio_reports.h"
#include "core/base/random.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/views/view_commands.h"

RadioReportServices RadioReportHooks = {};

namespace {

constexpr double kTwoPi = 6.283185307179586;

GroupEntity* GroupOf(const SimEntity* e) {
  return e && e->owningGroup ? dynamic_cast<GroupEntity*>(e->owningGroup) : nullptr;
}

// An entity without a type gives an empty string, which is safe to compare and matches none of the
// names tested below.
const char* TypeName(const SimEntity* e) { return e && e->type ? e->type->name : ""; }

bool Named(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

bool Contains(const char* name, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (std::strstr(name, p)) return true;
  return false;
}

bool Destroyed(SimEntity* e) { return !e || e->IsDestroyed(); }

// An entity without a pilot brain counts as not bailed out.
bool BailedOut(SimEntity* e) {
  PilotBrain* b = PilotBrainOf(e);
  return b && b->state == PilotBailedOutState;
}

// The aircraft's index among the first four members of the player's flight
// that may speak, or -1.
int SpeakingIndex(SimEntity* e) {
  GroupEntity* flight = GroupOf(PlayerEntity);
  if (!e || !flight || !flight->members || e->Category() != CategoryAircraft || Destroyed(e) || BailedOut(e))
    return -1;
  for (int i = 0; i < flight->memberCount && i < 4; ++i)
    if (flight->members[i] == e) return i;
  return -1;
}

}  // namespace

int IsBomberType(const SimEntity* e) {
  return e && e->Category() == CategoryAircraft &&
         Named(TypeName(e), {"B24", "AR234", "HE111", "JU88", "B17", "B26", "C47"});
}

// Membership is tested over the whole flight, so a bomber past the fourth place still gets 8.
// Other aircraft get 1 to 4 from SpeakingIndex, and -1 from the fifth place on.
int PlayerFlightPosition(SimEntity* e, int bombersAllowed) {
  GroupEntity* flight = GroupOf(PlayerEntity);
  if (!e || !flight || !flight->members || e->Category() != CategoryAircraft || Destroyed(e) || BailedOut(e))
    return -1;
  bool member = false;
  for (int i = 0; i < flight->memberCount; ++i) member = member || flight->members[i] == e;
  if (!member) return -1;
  if (IsBomberType(e)) return bombersAllowed ? 8 : -1;
  const int i = SpeakingIndex(e);
  return i < 0 ? -1 : i + 1;
}

int FlightVoiceChannel(SimEntity* e) {
  if (SpeakingIndex(e) < 0) return -1;
  GroupEntity* flight = GroupOf(e);
  if (!flight || !flight->groupInfo) return -1;
  const int32_t name = flight->groupInfo[2];
  // Folds the flight number into channels 1 to 4: 6 gives 6 % 4 + 1 = 3, and a negative number
  // gives 1.
  return (name < 0 ? 0 : name % 4) + 1;
}

// Returns a position from 1 to 4, or -1 with *out null when nobody qualifies. Only destruction
// rules a member out here; a bailed-out pilot is not tested for.
int PickRandomWingman(int playerAllowed, SimEntity** out, int rangeTest) {
  if (out) *out = nullptr;
  GroupEntity* flight = GroupOf(PlayerEntity);
  if (!flight || !flight->members) return -1;
  int positions[4], n = 0;
  for (int i = 0; i < flight->memberCount && i < 4; ++i) {
    SimEntity* m = flight->members[i];
    if (!m || m->Category() != CategoryAircraft || Destroyed(m)) continue;
    if (m == PlayerEntity && !playerAllowed) continue;
    if (rangeTest && EntityDistance(m, PlayerEntity) > PadlockSearchRadius) continue;
    positions[n++] = i;
  }
  if (!n) return -1;
  // RandomScaled's result indexes positions directly, so it has to lie in 0 to n - 1.
  const int pick = positions[RandomScaled(n)];
  if (out) *out = flight->members[pick];
  return pick + 1;
}

int CountFlightAircraft(SimEntity* e) {
  GroupEntity* g = GroupOf(e);
  if (!g || !g->members) return 0;
  int n = 0;
  // The limit of 4 is on aircraft counted, not places searched, so later members can stand in for
  // destroyed ones.
  for (int i = 0; i < g->memberCount && n < 4; ++i)
    if (g->members[i] && g->members[i]->Category() == CategoryAircraft && !Destroyed(g->members[i])) ++n;
  return n;
}

int CountGroupVehicles(SimEntity* e) {
  if (!e) return 0;
  GroupEntity* g = GroupOf(e);
  // A structure, or an entity without a group, counts as one.
  if (e->Category() == CategoryStructure || !g || !g->members) return 1;
  int n = 0;
  for (int i = 0; i < g->memberCount && n < 4; ++i)
    if (g->members[i] && g->members[i]->Category() == CategoryVehicle && !Destroyed(g->members[i])) ++n;
  return n;
}

float EntityDistance(const SimEntity* a, const SimEntity* b) {
  if (!a || !b) return 0;
  const float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1],
              dz = b->position[2] - a->position[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

namespace {

// The nearest entity for which `keep` holds, by 3D distance to the player.
template <typename Keep>
SimEntity* Nearest(Keep keep) {
  // Entities on the player's own side are passed over. NextEntity takes no position argument, so
  // keep must not start an entity walk of its own. At equal distance the first one found stays.
  if (!PlayerEntity) return nullptr;
  SimEntity* best = nullptr;
  float bestDistance = 0;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    if (e == PlayerEntity || e->side == PlayerEntity->side || !keep(e)) continue;
    const float d = EntityDistance(PlayerEntity, e);
    if (!best || d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

// Without the hook nothing is an objective, so FindNearestEnemyObjective returns null.
bool Objective(SimEntity* e) { return RadioReportHooks.isObjectiveTarget && RadioReportHooks.isObjectiveTarget(e); }

}  // namespace

SimEntity* FindNearestEnemyGround() {
  return Nearest([](SimEntity* e) { return e->Category() == CategoryVehicle && !e->IsDestroyed(); });
}

SimEntity* FindNearestEnemyObjective() {
  SimEntity* moving = Nearest([](SimEntity* e) {
    const int c = e->Category();
    return (c == CategoryAircraft || c == CategoryVehicle) && !e->IsDestroyed() && Objective(e);
  });
  // An aircraft or vehicle wins even when an objective structure is nearer; structures are
  // searched only if there is none.
  if (moving) return moving;
  return Nearest([](SimEntity* e) {
    auto* s = dynamic_cast<StructureEntity*>(e);
    return s && s->damage < 100.0f && Objective(e);
  });
}

void RelativeBearingToPoint(const SimEntity* e, const float* p, float* azimuth, float* elevation) {
  const float dx = p[0] - e->position[0], dy = p[1] - e->position[1], dz = p[2] - e->position[2];
  const bool same = dx == 0 && dy == 0 && dz == 0;
  // Not wrapped: subtracting the yaw can leave the range of -pi to pi, and ClockCode does the
  // folding. Pitch and roll are not taken into account for either angle.
  if (azimuth) *azimuth = same ? 0.0f : std::atan2(dx, dz) - e->yaw;
  if (elevation) *elevation = same ? 0.0f : std::atan2(dy, std::sqrt(dx * dx + dz * dz));
}

void RelativeBearing(const SimEntity* e, const SimEntity* other, float* azimuth, float* elevation) {
  RelativeBearingToPoint(e, other->position, azimuth, elevation);
}

int ClockCode(float azimuth, float elevation) {
  // Taking off 15 degrees centres each hour on its direction: straight ahead becomes 345, and 345
  // / 30 cuts to 11, giving 12 o'clock; 90 degrees becomes 75 and gives 3.
  double a = std::fmod(double(azimuth) - 0.2617991843362404, kTwoPi);
  if (a < 0) a += kTwoPi;
  int hour = int(a / (kTwoPi / 12.0)) % 12 + 1;
  // The bands split at 10 degrees below and 20 above the horizon. Three o'clock is 3 when low, 15
  // when level and 27 when high.
  const int band = elevation <= -0.174532925f ? 0 : elevation > 0.34907f ? 24 : 12;
  return hour + band;
}

int ClockPositionToPoint(const SimEntity* from, const float* point) {
  // With either pointer null both angles stay 0, which gives code 24, level at twelve o'clock.
  float azimuth = 0, elevation = 0;
  if (from && point) RelativeBearingToPoint(from, point, &azimuth, &elevation);
  return ClockCode(azimuth, elevation);
}

int RadioDistanceValue(float d, int* unit, int metric, int fine) {
  int u, v;
  if (metric) {
    // Unit 2 means whole kilometres or miles, unit 1 hundreds of metres or yards, used only for
    // fine calls at short range. Metric and fine, 740 gives 7 with unit 1; coarse and not metric,
    // 5000 gives 3 with unit 2.
    u = !fine || d >= 1000.0f ? 2 : 1;
    v = u == 2 ? int(d * 0.001f + 0.5f) : int(d * 0.01f + 0.5f);
  } else {
    u = !fine || d >= 1610.0f ? 2 : 1;
    v = u == 2 ? int(d * 3.275f / 5280.0f + 0.5f) : int(d * 1.0936f * 0.01f + 0.5f);
  }
  if (unit) *unit = u;
  return v;
}

int RadioDistanceCode(const SimEntity* from, const SimEntity* to, int* unit, int metric, int fine) {
  return RadioDistanceValue(EntityDistance(from, to), unit, metric, fine);
}

void FlightCallsignCodes(SimEntity* e, int32_t* squadron, int32_t* flight, int withPosition) {
  int32_t s = 1, f = 1;
  GroupEntity* g = GroupOf(e);
  if (g && g->groupInfo) {
    s = g->groupInfo[1] + 1;
    // Flight codes come in blocks of five: the flight itself, then its four positions. Flight
    // number 2 starts at 11, so its third member gets 11 + 3 = 14.
    f = g->groupInfo[2] * 5 + 1;
    if (withPosition && g->members)
      for (int i = 0; i < g->memberCount; ++i)
        if (g->members[i] == e) f += i + 1;
  }
  if (squadron) *squadron = s;
  if (flight) *flight = f;
}

int RadioEntityCategory(const SimEntity* e) {
  if (!e) return 0;
  const char* n = TypeName(e);
  const int32_t subtype = e->Subtype();
  switch (e->Category()) {
    case CategoryAircraft: {
      static const struct {
        const char* name;
        int code;
      } kAircraft[] = {{"P51", 5},    {"P47", 6},    {"P38", 7},   {"BF109", 2}, {"FW190", 3},
                       {"ME262", 4},  {"SPITFIRE", 8}, {"JU88", 10}, {"HE111", 11}, {"AR234", 12},
                       {"B17", 13},   {"B24", 14},   {"B26", 15},  {"V1", 17},   {"C47", 18}};
      // Tested before the names, so this subtype gets 28, the parachute's code, whatever its type
      // is called.
      if (subtype == 0x100D) return 28;
      for (const auto& a : kAircraft)
        if (std::strcmp(n, a.name) == 0) return a.code;
      return 16;
    }
    case CategoryVehicle:
      if (Named(n, {"KINGTIGER", "PANZER", "PANTHER", "SHERMANM4", "SHERMANM4A3", "M5", "M3", "SDKFZ", "M18", "STUG3",
                    "JAGPANZERIV"}))
        return 19;
      if (Named(n, {"US105MM", "US150MM", "AXIS105MM", "AXIS150MM", "WESPE", "M40"})) return 20;
      if (Named(n, {"ALLIEDFLAKGUN", "AXISFLAKGUN", "FLAKTOWER"})) return 22;
      if (Named(n, {"HUMANRUN", "HUMANGROUP"})) return 23;
      if (subtype == 0x301E) return 26;
      if (Named(n, {"GMCTRUCK", "OPEL", "GMCSMALL"})) return 29;
      return 21;
    case CategoryStructure:
      if (Named(n, {"ALLIEDFLAKGUN", "AXISFLAKGUN", "FLAKTOWER"})) return 22;
      if (Named(n, {"STONEBRIDGE", "COMBOBRIDGE", "WOODBRIDGE"})) return 25;
      // The exact match must stay ahead of the substring tests, because FUELDMP also contains FUEL
      // and would otherwise get 32.
      if (Named(n, {"FUELDMP"})) return 34;
      if (Named(n, {"AMMODUMP"})) return 35;
      if (Contains(n, {"CHEM", "FACTORY", "FUEL"})) return 32;
      if (Contains(n, {"RAIL", "TRAIN", "STATION"})) return 33;
      return 24;
    case CategoryEffect:
      if (subtype == 0x4001) return 27;
      if (Named(n, {"PARACHUTE"})) return 28;
      return 0;
    default: return 0;
  }
}

// Folds the codes of RadioEntityCategory into groups: 7 gives 1, 13 gives 9 and 21 gives 29. The
// unknown code 0 also lands in group 1, while codes such as 17 and 18 pass unchanged.
int RadioEntityBroadCategory(int c) {
  if ((c >= 0 && c <= 8) || c == 16) return 1;
  if (c >= 9 && c <= 15) return 9;
  if (c == 21 || c == 29) return 29;
  if (c == 22 || c == 27) return 27;
  if (c > 35) return 0;
  return c;
}

int RadioNationCode(const SimEntity* e) {
  if (!e) return 0;
  if (e->Category() == CategoryAircraft && e->Subtype() != 0x100D) {
    // Aircraft are judged by type name and not by side, so a P51 gives 1 whichever side flies it,
    // and a type not listed gives 2.
    const char* n = TypeName(e);
    if (Named(n, {"P51", "P38", "P47", "B24", "B17", "B26", "C47"})) return 1;
    if (Named(n, {"SPITFIRE"})) return 3;
    return 2;
  }
  const int quickOrNetwork = RadioReportHooks.quickOrNetworkGame ? RadioReportHooks.quickOrNetworkGame() : NetworkGame;
  if (quickOrNetwork) return 0;
  return e->side == 2 ? 2 : 1;
}

int MapGridSquare(const SimEntity* e, int* keypad) {
  const double a = e->position[0] / 20020.0;
  const double b = (152152.0 - e->position[2]) / 20020.0;
  // Squares are 20020 units wide, twelve to a row, with rows counted down from z 152152. For x
  // 50050 and z 100100, a is 2.5 and b is 2.6, so the square is 2 + 24 + 1 = 27 and the keypad 3 *
  // 1 + 1 + 1 = 5.
  const int square = int(a) + 12 * int(b) + 1;
  if (keypad) *keypad = 3 * int(3.0 * (a - std::trunc(a))) + int(3.0 * (b - std::trunc(b))) + 1;
  return square;
}

int AngleToSector(float angle, int n) {
  if (n <= 0) return 1;
  // Taking off half a sector centres the sectors, and the added turn keeps the value positive.
  // With n 8, angle 0 gives 8 and 90 degrees gives 2, the same pattern as the clock's 12 straight
  // ahead.
  const double a = std::fmod(double(angle) - 3.14159 / n, kTwoPi) + kTwoPi;
  return int(n * a / kTwoPi) % n + 1;
}
