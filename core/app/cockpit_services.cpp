// The spine fills the cockpit's slots with the views, the scene and the
// missions, and gives the scene the cockpit's eye point.
#include "core/app/cockpit_services.h"

#include "flight/model/flight_records.h"
#include "missions/waypoints/waypoints.h"
#include "objects/cockpit/cockpit.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"

namespace {

// Copies view record 0 and returns its mode. Each output may be null, so a caller can ask for a
// single angle or for the mode alone.
int MainView(float* fov, float* heading, float* pitch, float* roll) {
  const ViewRecord& v = ViewRecords[0];
  if (fov) *fov = v.fov;
  if (heading) *heading = v.heading;
  if (pitch) *pitch = v.pitch;
  if (roll) *roll = v.roll;
  return v.mode;
}
void HeadPan(float* pitch, float* yaw) { *pitch = HeadPitch, *yaw = HeadYaw; }
// Drops both entity pointers together with the head angles and the padlock flag, so neither
// pointer outlives the reset.
void ClearViewState() {
  HeadPitch = HeadYaw = 0;
  Padlock = false;
  LockedTarget = nullptr;
  TargetWindowSubject = nullptr;
}
void AmbientLight(int slot, const GXLight* light) { SetLightAsAmbient(slot, light); }
// Writes the current waypoint's position and returns 1. When the aircraft cast or the waypoint
// lookup gives null it returns 0 and leaves out untouched, so the caller must test the result
// before using the position.
int Waypoint(SimEntity* aircraft, float out[3]) {
  const AircraftEntity* a = AsAircraftEntity(aircraft);
  const FlightWaypoint* w = a ? FlightPoint(a->waypointSet, a->currentWaypoint) : nullptr;
  if (!w) return 0;
  out[0] = w->x, out[1] = w->y, out[2] = w->z;
  return 1;
}

}  // namespace

void InstallCockpitServices() {
  CockpitHooks.mainView = MainView;
  CockpitHooks.headPan = HeadPan;
  CockpitHooks.clearViewState = ClearViewState;
  CockpitHooks.applyRenderOptions = ApplyRenderOptions;
  CockpitHooks.setLightAsAmbient = AmbientLight;
  CockpitHooks.currentWaypoint = Waypoint;
  SceneHooks.cockpitEyePoint = CockpitEyeOffset;
  InstallCockpitGauges();
}
