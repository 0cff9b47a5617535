// Division templates and layouts, the member budget, and the filling of a
// division with its vehicles at the start of a flight.
#include "ai/brains/group_members.h"

#include <algorithm>
#include <cmath>

#include "ai/brains/brains.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/vehicle_motion.h"
#include "flight/weapons/armament_build.h"

// The world point of percent (p, q) of the division's square.
static void DivisionSquarePoint(const GroupEntity* division, float p, float q, float out[3]);

namespace {

// Fills a division or other group with its entities at the start of a flight. Side and division
// index pick a template row, and a budget that falls with the number of groups and the distance to
// the player sets how many vehicles there are. Each area is then filled and laid out on its part
// of the square before the vehicles are registered with the world. InitDivisionMembers has to
// supply the member array and info record first, and nameIndex has to be set to a valid division
// before SpawnDivisionVehicles makes anything.
constexpr int32_t DivisionSubtype = 0x6002;
// The default flight waypoint (the waypoints' set 48, point 0).
constexpr int32_t DefaultRouteSet = 48;
// The load-out number of a vehicle's own guns (the mission files' "TANK").
constexpr int32_t VehicleLoadOut = 59;

// The chance is a weight that Choose turns into thresholds. The three of an area add up to 1.
struct Choice {
  const char* type;
  float chance;
};
// countFactor is the area's share of the member budget. The five shares of a template add up to 1,
// but each product is cut to a whole number, so a division gets at most its budget and often less.
struct Area {
  Choice choices[3];
  float countFactor;
};
struct DivisionTemplate {
  Area areas[5];
};

// Armour, infantry, artillery, anti-aircraft, supply.
const DivisionTemplate Templates[] = {
    // A1
    {{{{{"M18", .7f}, {"M5", .3f}, {"", 0}}, .3f},
      {{{"M3", .2f}, {"GMCTRUCK", .4f}, {"JEEP", .4f}}, .2f},
      {{{"M40", .4f}, {"US105MM", .4f}, {"GMCTRUCK", .2f}}, .2f},
      {{{"HMS", .6f}, {"JEEP", .4f}, {"", 0}}, .15f},
      {{{"GMCTRUCK", .5f}, {"GMCSMALL", .3f}, {"JEEP", .2f}}, .15f}}},
    // A2, A3
    {{{{{"SHERMANM4", .5f}, {"M5", .2f}, {"M18", .3f}}, .3f},
      {{{"M3", .4f}, {"JEEP", .3f}, {"GMCTRUCK", .3f}}, .2f},
      {{{"M40", .6f}, {"US105MM", .4f}, {"", 0}}, .2f},
      {{{"HMS", .8f}, {"JEEP", .2f}, {"", 0}}, .15f},
      {{{"GMCTRUCK", .5f}, {"GMCSMALL", .3f}, {"WRECKER", .2f}}, .15f}}},
    // A4
    {{{{{"M18", .5f}, {"M5", .5f}, {"", 0}}, .3f},
      {{{"M3", .2f}, {"GMCTRUCK", .3f}, {"JEEP", .5f}}, .2f},
      {{{"US150MM", .6f}, {"US105MM", .4f}, {"", 0}}, .2f},
      {{{"HMS", .8f}, {"JEEP", .2f}, {"", 0}}, .15f},
      {{{"GMCTRUCK", .5f}, {"GMCSMALL", .3f}, {"JEEP", .2f}}, .15f}}},
    // A5
    {{{{{"M18", .5f}, {"M5", .3f}, {"WRECKER", .2f}}, .3f},
      {{{"M3", .3f}, {"GMCTRUCK", .3f}, {"JEEP", .4f}}, .2f},
      {{{"US150MM", .6f}, {"US105MM", .4f}, {"", 0}}, .2f},
      {{{"HMS", .5f}, {"JEEP", .5f}, {"", 0}}, .15f},
      {{{"GMCTRUCK", .5f}, {"GMCSMALL", .5f}, {"", 0}}, .15f}}},
    // X1
    {{{{{"JAGPANZERIV", .5f}, {"STUG3", .5f}, {"", 0}}, .3f},
      {{{"SDKFZ", .2f}, {"KUBEL", .5f}, {"AXISMOTO", .3f}}, .2f},
      {{{"W40", .6f}, {"AXIS105MM", .4f}, {"", 0}}, .1f},
      {{{"WHIRLWIND", 1}, {"", 0}, {"", 0}}, .3f},
      {{{"OPEL", .3f}, {"HORSEWAGON", .5f}, {"KUBEL", .2f}}, .1f}}},
    // X2
    {{{{{"PANZER", .5f}, {"PANTHER", .5f}, {"", 0}}, .3f},
      {{{"SDKFZ", .5f}, {"OPEL", .5f}, {"", 0}}, .2f},
      {{{"W40", 1}, {"", 0}, {"", 0}}, .2f},
      {{{"WHIRLWIND", 1}, {"", 0}, {"", 0}}, .15f},
      {{{"OPEL", .3f}, {"KETTEN", .3f}, {"KUBEL", .4f}}, .15f}}},
    // X3
    {{{{{"JAGPANZERIV", .4f}, {"STUG3", .4f}, {"SDKFZ", .2f}}, .3f},
      {{{"SDKFZ", .5f}, {"OPEL", .5f}, {"", 0}}, .2f},
      {{{"AXIS150MM", .6f}, {"AXIS105MM", .4f}, {"", 0}}, .2f},
      {{{"WHIRLWIND", 1}, {"", 0}, {"", 0}}, .15f},
      {{{"OPEL", .3f}, {"HORSEWAGON", .5f}, {"KUBEL", .2f}}, .15f}}},
    // X4
    {{{{{"PANZER", .5f}, {"PANTHER", .5f}, {"", 0}}, .3f},
      {{{"SDKFZ", .4f}, {"KUBEL", .3f}, {"AXISMOTO", .3f}}, .2f},
      {{{"AXIS150MM", .4f}, {"AXIS105MM", .4f}, {"W40", .2f}}, .2f},
      {{{"WHIRLWIND", .6f}, {"HORSEWAGON", .4f}, {"", 0}}, .15f},
      {{{"OPEL", .4f}, {"KETTEN", .3f}, {"KUBEL", .3f}}, .15f}}},
    // X5
    {{{{{"PANZER", .3f}, {"PANTHER", .4f}, {"KINGTIGER", .3f}}, .3f},
      {{{"SDKFZ", .3f}, {"OPEL", .3f}, {"AXISMOTO", .4f}}, .2f},
      {{{"AXIS150MM", .3f}, {"W40", .3f}, {"AXIS105MM", .4f}}, .2f},
      {{{"WHIRLWIND", 1}, {"", 0}, {"", 0}}, .15f},
      {{{"OPEL", .4f}, {"KUBEL", .3f}, {"KETTEN", .3f}}, .15f}}},
    // X6
    {{{{{"JAGPANZERIV", .4f}, {"STUG3", .4f}, {"KUBEL", .2f}}, .3f},
      {{{"SDKFZ", .2f}, {"HORSEWAGON", .4f}, {"AXISMOTO", .4f}}, .25f},
      {{{"AXIS150MM", .4f}, {"AXIS105MM", .4f}, {"W40", .2f}}, .2f},
      {{{"WHIRLWIND", 1}, {"", 0}, {"", 0}}, .1f},
      {{{"OPEL", .3f}, {"HORSEWAGON", .5f}, {"KUBEL", .2f}}, .15f}}},
    // X7
    {{{{{"SDKFZ", .3f}, {"STUG3", .5f}, {"JAGPANZERIV", .2f}}, .3f},
      {{{"SDKFZ", .5f}, {"KUBEL", .5f}, {"", 0}}, .2f},
      {{{"AXIS150MM", .3f}, {"AXIS105MM", .4f}, {"W40", .3f}}, .2f},
      {{{"KUBEL", .5f}, {"WHIRLWIND", .5f}, {"", 0}}, .15f},
      {{{"OPEL", .3f}, {"HORSEWAGON", .5f}, {"KUBEL", .2f}}, .15f}}},
};
// Row numbers into Templates, so the order has to match the table. There is no A3 because it
// shares row A2.
enum { A1, A2, A4, A5, X1, X2, X3, X4, X5, X6, X7 };

// The two values of each area, alike in every template; the second is the
// area's unit-class strength in percent (100 for a full class).
const int32_t AreaValues[5][2] = {{40, 100}, {20, 100}, {20, 100}, {20, 100}, {0, 100}};

// Areas {left, top, right, bottom} in percent of the division's square.
const float StandardLayout[5][4] = {{6, 84, 94, 58}, {20, 100, 80, 76}, {32, 16, 68, 0}, {16, 42, 84, 26}, {26, 64, 74, 36}};
// Top is the larger percentage and bottom the smaller; LayOutArea subtracts in that order to get a
// positive depth.
const float WideLayout[5][4] = {{0, 80, 100, 48}, {20, 100, 80, 76}, {40, 10, 60, 0}, {0, 78, 100, 20}, {20, 60, 80, 20}};

// The template row by side and division index (-1 outside 0..34), and
// whether its layout is wide. Rows A2 and A3 are one table.
int TemplateRow(int32_t side, int32_t index, bool* wide) {
  // Returns before wide is written, so the caller's value is kept when the index is out of range.
  if (index < 0 || index > 34) return -1;
  if (wide) *wide = side == 1 ? index >= 33 : index >= 28;
  if (side == 1) return index <= 3 ? A1 : index <= 14 ? A2 : index <= 32 ? A4 : A5;
  static const int axis[] = {X1, X1, X2, X2, X2, X3, X3, X4, X4, X4, X4, X5, X5, X5, X5};
  // The array covers indices 0 to 14 only; 15 to 29 are X6 and 30 to 34 are X7.
  return index < 15 ? axis[index] : index <= 29 ? X6 : X7;
}

float Unit() { return static_cast<float>(RuntimeRand()) / 32767.0f; }

// One of an area's three choices: each in turn by a fresh draw.
const char* Choose(const Area& a) {
  // Each step compares a new draw with its own threshold. Weights .2, .4, .4 give thresholds .2,
  // .6 and .8: the first type is taken on a draw up to .2, otherwise the second on a new draw up
  // to .6, otherwise the third on a new draw up to .8. If all three fail, the first type is used.
  const float t[3] = {a.choices[0].chance, a.choices[0].chance + a.choices[1].chance,
                      a.choices[1].chance + a.choices[2].chance};
  for (int k = 0; k < 3; ++k)
    if (Unit() <= t[k]) return a.choices[k].type;
  return a.choices[0].type;
}

}  // namespace

// Names are finer than the table: for side 1, index 5 is called A2 and index 6 A3, though both use
// the same row.
const char* DivisionTemplateName(int32_t side, int32_t index) {
  if (index < 0 || index > 34) return nullptr;
  if (side == 1) return index <= 3 ? "A1" : index <= 5 ? "A2" : index <= 14 ? "A3" : index <= 32 ? "A4" : "A5";
  static const char* const names[] = {"X1", "X2", "X3", "X4", "X5", "X6", "X7"};
  return names[TemplateRow(side, index, nullptr) - X1];
}

// The average of the five class strengths, 500 / 5 = 100, for any index in range; -1 otherwise.
int DivisionTemplateStrength(int32_t side, int32_t index) {
  if (TemplateRow(side, index, nullptr) < 0) return -1;
  int sum = 0;
  for (const auto& area : AreaValues) sum += area[1];
  return sum / 5;
}

// The vehicle comes back tied to its division and group brain, but not yet in the members array,
// placed or registered. SpawnDivisionVehicles does that, in that order.
VehicleEntity* NewDivisionMember(GroupEntity* division, const char* typeName) {
  if (!division || !typeName || !typeName[0]) return nullptr;
  // The templates name most types by their catalog name and some (the
  // quad-gun half-track "HMS") by the name the player sees.
  int32_t category = 0, subtype = 0;
  EntityType* type = LookupTypeCode(typeName, &category, &subtype) ? GetEntityType(typeName)
                                                                  : GetTypeByDisplayName(typeName);
  // A name can also belong to something other than a vehicle, so the category is tested before an
  // entity is made.
  if (!type || type->category != CategoryVehicle) return nullptr;
  auto* v = NewEntity<VehicleEntity>();
  if (!v) return nullptr;
  v->type = type;
  BindEntityModel(v, 0);
  v->side = division->side;
  v->owningGroup = division;
  // The brain has to be attached before AddMember, which sets the group flag on the vehicle's
  // controller.
  v->AttachBrain(1);
  // The guns of its type, as a mission's "TANK" load-out gives them.
  if (!v->armament) v->SetArmament(BuildArmament(VehicleLoadOut, type->subtype, v));
  if (Armament* arm = v->armament) arm->owner = v;
  auto* brain = dynamic_cast<GroundBrain*>(v->controller);
  auto* groupBrain = dynamic_cast<GroupBrain*>(division->controller);
  if (brain && groupBrain) {
    brain->groupBrain = groupBrain;
    groupBrain->AddMember(v);
  }
  return v;
}

namespace {

// Lays out the n vehicles from `first` in a grid over the area, each
// jittered, then kept 18 m from those placed before it, and stood on the
// ground facing the division's heading.
void LayOutArea(GroupEntity* d, const float rect[4], int first, int n) {
  if (n <= 0) return;
  const float width = (rect[2] - rect[0]) * DivisionSquareSide / 100,
              depth = (rect[1] - rect[3]) * DivisionSquareSide / 100;
  const AreaGrid grid = DivisionAreaGrid(width, depth, n);
  // u points to the right of the heading and w along it: at heading 0 they are (1, 0) and (0, 1)
  // in x and z. The grid starts at the area's left top corner, columns run along u and rows step
  // back against w.
  const float h = d->yaw, u[2] = {std::cos(h), -std::sin(h)}, w[2] = {std::sin(h), std::cos(h)};
  float corner[3];
  DivisionSquarePoint(d, rect[0], rect[1], corner);
  const float cs = grid.columnSpacing, rs = grid.rowSpacing;
  for (int i = 0; i < n; ++i) {
    auto* v = static_cast<VehicleEntity*>(d->members[first + i]);
    // With three columns, vehicle 7 stands in row 2, column 1.
    const int row = i / grid.columns, column = i % grid.columns;
    float* p = v->position;
    p[0] = corner[0] - row * rs * w[0] + column * cs * u[0];
    p[2] = corner[2] - row * rs * w[1] + column * cs * u[1];
    // The jitter reaches at most a third of a grid cell's diagonal, in any direction.
    const float radius = Unit() * std::sqrt(cs * cs + rs * rs) / 3, angle = Unit() * 6.28318f;
    p[0] += radius * std::sin(angle);
    p[2] += radius * std::cos(angle);
    // Passing first + i also compares with the vehicles of areas laid out earlier, which already
    // have their positions.
    KeepVehicleApart(d, p, first + i);
    for (int k = 0; k < 3; ++k) v->velocity[k] = d->velocity[k];
    float heading = d->yaw;
    const DivisionInfo* info = DivisionInfoOf(d);
    if (info && info->stance == 2 && heading > 6.28318f) heading -= 6.28318f;
    float normal[3] = {0, 1, 0};
    // Read only after the last change to x and z, so that height and slope belong to the final
    // place.
    p[1] = EntityTerrainHeight(p, normal, v->id);
    v->yaw = heading;
    // Pitch follows the ground's slope along the heading and roll the slope across it. On flat
    // ground the normal is (0, 1, 0), which gives pitch 0 and roll -(1.5708 - 1.5708) = 0.
    v->pitch = -std::atan2(std::cos(heading) * normal[2] + std::sin(heading) * normal[0], normal[1]);
    v->roll = -(1.5708f - std::atan2(normal[1], std::sin(heading) * normal[2] - std::cos(heading) * normal[0]));
  }
}

}  // namespace

// Starts from cells that are about square, then adds columns or rows until everybody fits. For 5
// vehicles on 200 by 100, sqrt(10) gives 3 columns and 5 / 3 gives 1 row; having fewer rows than
// columns, the grid grows to 5 by 1 with spacings of 40 and 100. Without vehicles or depth it
// stays a single cell.
AreaGrid DivisionAreaGrid(float width, float depth, int n) {
  AreaGrid g{1, 1, width, depth};
  if (n <= 0 || !(depth > 0)) return g;
  g.columns = std::max(1, static_cast<int>(std::sqrt(width / depth * n)));
  g.rows = std::max(1, n / g.columns);
  while (g.columns * g.rows < n) {
    if (g.rows < g.columns)
      ++g.columns;
    else
      ++g.rows;
  }
  g.columnSpacing = width / g.columns;
  g.rowSpacing = depth / g.rows;
  return g;
}

// (50, 50) is the division's own position and (100, 50) lies half a side to its right. The height
// is simply the division's, so a caller has to look up the terrain itself.
void DivisionSquarePoint(const GroupEntity* d, float p, float q, float out[3]) {
  const float h = d->yaw, u[2] = {std::cos(h), -std::sin(h)}, w[2] = {std::sin(h), std::cos(h)};
  const float a = (p - 50) * DivisionSquareSide / 100, b = (q - 50) * DivisionSquareSide / 100;
  out[0] = d->position[0] + a * u[0] + b * w[0];
  out[1] = d->position[1];
  out[2] = d->position[2] + a * u[1] + b * w[1];
}

// Compares with the first `placed` members, skipping empty entries, and looks at x and z only. A
// vehicle that is too close is moved once, by the keep-apart distance in a random direction, and
// its new place is not tested again. Returns 1 when it was moved.
int KeepVehicleApart(const GroupEntity* d, float p[3], int placed) {
  float nearest = 1e30f;
  for (int k = 0; k < placed; ++k) {
    const float* q = d->members[k] ? d->members[k]->position : nullptr;
    if (q) nearest = std::min(nearest, std::hypot(q[0] - p[0], q[2] - p[2]));
  }
  if (!(nearest < DivisionKeepApart)) return 0;
  const float a = Unit() * 6.28318f;
  p[0] += DivisionKeepApart * std::sin(a);
  p[2] += DivisionKeepApart * std::cos(a);
  return 1;
}

// A nameIndex of -1 has no template, so no vehicles are made until a real division is set. The
// words not written here keep the zeros of the allocation.
void InitDivisionInfo(DivisionInfo* d) {
  if (!d) return;
  d->nameIndex = -1;
  d->stance = 2;
  d->health = 100.0f;
  d->size = 0;
  for (int32_t& w : d->areaWords) w = 0;
  for (float& v : d->areaValues) v = 1.0f;
}

int InitDivisionMembers(GroupEntity* g) {
  if (!g || !Pools::SimLiteUsage) return 0;
  auto** members = static_cast<SimEntity**>(
      AllocBlock(Pools::SimLiteUsage, DivisionMemberSlots * sizeof(SimEntity*), POOL_ZERO_INIT));
  auto* info = static_cast<DivisionInfo*>(AllocBlock(Pools::SimLiteUsage, sizeof(DivisionInfo), POOL_ZERO_INIT));
  // Both blocks are needed before the group is touched, so on failure its fields stay as they
  // were.
  if (!members || !info) return 0;
  InitDivisionInfo(info);
  g->members = members;
  g->memberCapacity = DivisionMemberSlots;
  g->memberCount = 0;
  g->groupInfo = reinterpret_cast<int32_t*>(info);
  return 1;
}

// Starts at 19, or 18 above 26 groups, and loses one for each limit passed. With 45 groups it is
// 18 - 3 = 15, and at a distance of 50000 two more go, leaving 13. It does not fall below 10;
// without a player or a group it is 19.
int GroupMemberBudget(const GroupEntity* group) {
  if (!PlayerEntity || !group) return 19;
  // Counted over the entity list: the group list's cursor is the one the
  // flight start walks while it fills one division after the other.
  int groups = 0;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) groups += e->Category() == CategoryGroup;
  int budget = groups > 26 ? 18 : 19;
  for (int limit : {32, 36, 40, 50, 60, 70}) budget -= groups > limit;
  const float d = std::hypot(PlayerEntity->position[0] - group->position[0], PlayerEntity->position[2] - group->position[2]);
  for (float limit : {36000.f, 48000.f, 60000.f, 67000.f, 74000.f, 90000.f, 110000.f}) budget -= d > limit;
  return std::max(budget, 10);
}

// Takes the infantry area's share of the budget: 13 * 0.2 = 2.6 gives 2. A soldier outside a
// division, or in one without a template, counts as 1.
int SoldierCrowdSize(SimEntity* soldier) {
  constexpr int32_t SubtypeDivision = 0x6002;
  auto* group = soldier ? dynamic_cast<GroupEntity*>(soldier->owningGroup) : nullptr;
  const DivisionInfo* info = group && group->Subtype() == SubtypeDivision ? DivisionInfoOf(group) : nullptr;
  const int row = info ? TemplateRow(group->side, info->nameIndex, nullptr) : -1;
  if (row < 0) return 1;
  const int n = static_cast<int>(GroupMemberBudget(group) * Templates[row].areas[1].countFactor);
  return std::max(n, 1);
}

int SpawnDivisionVehicles(GroupEntity* division) {
  auto* info = division ? DivisionInfoOf(division) : nullptr;
  if (!info || !division->members) return 0;
  bool wide = false;
  const int row = TemplateRow(division->side, info->nameIndex, &wide);
  if (row < 0) return 0;
  const DivisionTemplate* t = &Templates[row];
  const float(*layout)[4] = wide ? WideLayout : StandardLayout;
  // Read once, so all five areas share the same budget. New vehicles are appended after members
  // the division already has.
  const int budget = GroupMemberBudget(division);
  const int first = division->memberCount;
  for (int area = 0; area < 5; ++area) {
    const int start = division->memberCount;
    // With a budget of 19 and shares of .3, .2, .2, .15 and .15 the areas get 5, 3, 3, 2 and 2
    // vehicles, 15 in all. A vehicle that cannot be made is skipped without a replacement.
    const int n = static_cast<int>(t->areas[area].countFactor * budget);
    for (int i = 0; i < n && division->memberCount < division->memberCapacity; ++i) {
      VehicleEntity* v = NewDivisionMember(division, Choose(t->areas[area]));
      if (v) division->members[division->memberCount++] = v;
    }
    // The start is taken per area and the count from what was really made, so LayOutArea meets no
    // empty entries.
    LayOutArea(division, layout[area], start, division->memberCount - start);
  }
  int made = 0;
  for (int i = first; i < division->memberCount; ++i) {
    auto* v = static_cast<VehicleEntity*>(division->members[i]);
    // Motion is set up and the vehicle registered only after the layout has given it its place and
    // attitude.
    InitVehicleMotion(v);
    if (!RegisterEntity(v, 1, -1)) {
      // No room in the world: the vehicle is given up, the rest stay.
      DestroyEntity(v, 1);
      division->members[i] = nullptr;
      continue;
    }
    ++made;
  }
  // The members stay packed at the front.
  int kept = first;
  // Closes the gaps in place: a, null, c becomes a, c. The entries behind are then cleared and the
  // count lowered, so loops over memberCount meet no null among the new members.
  for (int i = first; i < division->memberCount; ++i)
    if (division->members[i]) division->members[kept++] = division->members[i];
  for (int i = kept; i < division->memberCount; ++i) division->members[i] = nullptr;
  division->memberCount = kept;
  return made;
}

// A Division with an info record is filled from its template, and type, count and vehicles are
// then ignored. Any other group is refilled from index 0 with up to `count` entities of the one
// type. The return value is the number made.
int SpawnGroupMembers(GroupEntity* group, const EntityType* type, int count, bool vehicles) {
  if (!group || !group->members) return 0;
  const DivisionInfo* info = DivisionInfoOf(group);
  if (group->type && group->type->subtype == DivisionSubtype && info) return SpawnDivisionVehicles(group);
  group->memberCount = 0;
  if (!type) return 0;
  auto* groupBrain = dynamic_cast<GroupBrain*>(group->controller);
  for (int i = 0; i < count && group->memberCount < group->memberCapacity; ++i) {
    SimEntity* e = nullptr;
    if (vehicles) {
      auto* v = NewEntity<VehicleEntity>();
      if (!v) break;
      v->type = const_cast<EntityType*>(type);
      BindEntityModel(v, 0);
      v->AttachBrain(1);
      auto* brain = dynamic_cast<GroundBrain*>(v->controller);
      if (brain && groupBrain) {
        brain->groupBrain = groupBrain;
        groupBrain->AddMember(v);
      }
      e = v;
    } else {
      auto* a = NewEntity<AircraftEntity>();
      if (!a) break;
      a->type = const_cast<EntityType*>(type);
      BindEntityModel(a, 0);
      a->AttachBrain(0);
      // Gives each aircraft the default route, starting at its first point.
      a->waypointSet = DefaultRouteSet;
      a->currentWaypoint = 0;
      e = a;
    }
    e->side = group->side;
    e->owningGroup = group;
    for (int k = 0; k < 3; ++k) e->position[k] = group->position[k];
    // Members stand on a diagonal behind one another in x and z: the fourth (i = 3) is 150 off on
    // both axes.
    e->position[0] -= 50.0f * i;
    e->position[2] -= 50.0f * i;
    e->yaw = group->yaw;
    if (Armament* arm = e->GetArmament()) arm->owner = e;
    // The entity enters the array only once the world has accepted it. A refusal ends the loop,
    // since the next one would need room as well, and those already made stay.
    if (!RegisterEntity(e, 1, -1)) {
      DestroyEntity(e, 1);
      break;
    }
    group->members[group->memberCount++] = e;
  }
  return group->memberCount;
}
