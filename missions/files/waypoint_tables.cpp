/*
 * Creates waypoint records from a pool and keeps pointers to them in two fixed tables, one for
 * flights and one for vehicle paths. A new flight point is only returned, and its caller has to
 * store it. A vehicle point is stored here, after it has been placed on the ground and given a
 * marker, and the point before it is then changed to lead on to it.
 */
#include "missions/files/waypoint_tables.h"

#include <cstring>
#include <initializer_list>

#include "core/base/memory_pools.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"

FlightWaypoint* FlightWaypointSets[FlightWaypointSetCount * FlightWaypointsPerSet + 1] = {};
VehicleWaypoint* VehicleWaypointSets[VehicleWaypointSetCount][VehicleWaypointsPerSet] = {};

FlightWaypoint* NewFlightWaypoint() {
  auto* p = static_cast<FlightWaypoint*>(AllocBlock(Pools::SimNoFree, sizeof(FlightWaypoint), POOL_ZERO_INIT));
  if (!p) return nullptr;
  p->position[0] = p->position[1] = p->position[2] = 100.0f;
  p->altitude = 1000.0f;
  p->radius = 10.0f;
  return p;
}

void EmptyWaypointTables() {
  for (int i = 0; i < FlightWaypointSetCount * FlightWaypointsPerSet; ++i) FlightWaypointSets[i] = nullptr;
  std::memset(VehicleWaypointSets, 0, sizeof VehicleWaypointSets);
}

int AddVehicleWaypoint(int set, const float* position, int pointNumber, int32_t tag) {
  if (set < 0 || set >= VehicleWaypointSetCount) return -1;
  VehicleWaypoint** row = VehicleWaypointSets[set];
  int index = pointNumber;
  if (index < 0) {
    index = 0;
    while (index < VehicleWaypointsPerSet && row[index]) ++index;
  }
  if (index >= VehicleWaypointsPerSet) return -1;
  auto* p = static_cast<VehicleWaypoint*>(AllocBlock(Pools::SimNoFree, sizeof(VehicleWaypoint), POOL_ZERO_INIT));
  if (!p) return -1;
  p->pointNumber = index + 1;
  p->set = set;
  p->action = 9;
  if (position) {
    p->position[0] = position[0];
    p->position[2] = position[2];
  } else if (index == 1 && row[0]) {
    // With only one point to go by, the second is set 50 units away on both axes.
    p->position[0] = row[0]->position[0] + 50.0f;
    p->position[2] = row[0]->position[2] + 50.0f;
  } else if (index >= 2 && row[index - 1] && row[index - 2]) {
    // Continues the line through the last two points by the same step: x values of 100 and 130
    // give 160.
    for (int k : {0, 2}) p->position[k] = 2 * row[index - 1]->position[k] - row[index - 2]->position[k];
  }
  p->position[1] = EntityTerrainHeight(p->position, nullptr, 0);
  if (EntityType* type = GetEntityType(set % 2 ? "WPMARKENEMY" : "WPMARKFRIEND")) {
    if (auto* marker = NewEntity<MarkerEntity>()) {
      marker->type = type;
      BindEntityModel(marker, 0);
      marker->missionTag = tag;
      std::memcpy(marker->position, p->position, sizeof p->position);
      if (RegisterMarkerEntity(marker)) {
        p->marker = marker;
      } else {
        // A marker that cannot be registered is destroyed, and the point stays in use without one.
        DestroyEntity(marker, 1);
      }
    }
  }
  // Stored only now, so a failed allocation leaves the table unchanged.
  row[index] = p;
  if (index >= 1 && row[index - 1]) row[index - 1]->action = 6;
  return index;
}
