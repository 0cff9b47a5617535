// The waypoint commands: stepping the player's current waypoint and the
// line that tells the distance, bearing, height, speed and action of it.
#include "missions/waypoints/waypoint_commands.h"

#include <cmath>
#include <cstdio>

#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_model.h"
#include "missions/waypoints/waypoints.h"
#include "scene/commands/radio_commands.h"

namespace {

// The status line is an optional hook: while none is set, the text is dropped.
void Status(const char* text, float seconds) {
  if (RadioCommandHooks.statusLine) RadioCommandHooks.statusLine(text, seconds);
}

// An action outside 0..5 reads as "Transit", the same word as action 0, so the index stays inside
// the table.
const char* ActionName(int32_t action) {
  static const char* const names[] = {"Transit", "CAP", "Escort", "Land", "Strike", "Armed Recon"};
  return action >= 0 && action <= 5 ? names[action] : "Transit";
}

}  // namespace

// The distance is horizontal only: the height difference between aircraft and point does not
// count. The aircraft must not be null.
void FormatWaypointLine(const SimEntity* aircraft, int index, const FlightWaypoint& w, char* out, int size) {
  const float dx = w.x - aircraft->position[0], dz = w.z - aircraft->position[2];
  const float d = std::sqrt(dx * dx + dz * dz);
  // With dx as the first argument the angle counts from the +z axis towards +x: a point straight
  // along +z gives 0, one straight along +x gives 90.
  const float bearing = WrapAngle(std::atan2(dx, dz)) * 180.0f / 3.14159f;
  // The letter of a point past 'Z' would not be a letter: the index of a
  // set is below 20, so clamp it there.
  const char letter = char('A' + (index < 0 ? 0 : index > 25 ? 25 : index));
  const char* action = ActionName(w.action);
  // Positions are in metres and targetSpeed in miles per hour, so each branch converts only what
  // it must. Metric example: 250 / (3.275 * 0.6818) is about 112 m/s, printed as 403 Km/h.
  if (IsMetricInstrumentType(aircraft))
    std::snprintf(out, size_t(size), "WP %c: %3.1f Km, Bearing %3.0f, Alt %3.0f m, Speed %3.0f Km/h, Action %s\n",
                  letter, d * 0.001f, bearing, w.altitude, w.targetSpeed / (3.275f * 0.6818f) * 0.001f * 3600.0f,
                  action);
  else
    std::snprintf(out, size_t(size), "WP %c: %3.1f Miles, Bearing %3.0f, Alt %3.0f ft, Speed %3.0f mph, Action %s\n",
                  letter, d * 3.275f / 5280.0f, bearing, w.altitude * 3.275f, w.targetSpeed, action);
}

void ShowWaypointInfo() {
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  if (!a) return;
  FlightWaypoint* w = FlightPoint(a->waypointSet, a->currentWaypoint);
  // The default point stands in for a missing one, but the letter in the line still comes from the
  // aircraft's own index.
  if (!w) {
    if (RadioCommandHooks.addMessage) RadioCommandHooks.addMessage("Error!  Waypoint is not valid.", 0xFF00AF00);
    w = DefaultWaypoint();
    if (!w) return;  // no mission loaded: nothing to tell
  }
  char line[192];
  FormatWaypointLine(a, a->currentWaypoint, *w, line, sizeof line);
  Status(line, 5.0f);
  if (WaypointServices.radioReportWaypoint) WaypointServices.radioReportWaypoint(a, w, 1);
}

namespace {

void StepWaypoint(int forward) {
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  if (!a) return;
  const int32_t before = a->currentWaypoint;
  if (forward) GoToNextWaypoint(a);
  else GoToPreviousWaypoint(a);
  // The index is compared because GoToPreviousWaypoint returns an action even when it could not
  // step: at point 0 it stays at 0.
  const bool same = a->currentWaypoint == before;
  if (forward) Status(same ? "No Valid Next Waypoint" : "Advancing To Next Waypoint", 3.0f);
  else Status(same ? "No Valid Previous Waypoint" : "Back To Previous Waypoint", 3.0f);
}

}  // namespace

void NextWaypoint() { StepWaypoint(1); }
void PreviousWaypoint() { StepWaypoint(0); }
