// The spine fills the cockpit's slots with the views, the scene and the
// missions, and gives the scene the cockpit's eye point.
#include "app/cockpit_services.h"

#include "app/application.h"
#include "flight/model/flight_records.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/insets.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/target_window.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"

namespace {

// Any of the four pointers may be null, so a caller can ask for the view's mode alone through the
// return value.
int MainView(float* fov, float* heading, float* pitch, float* roll) {
  const ViewRecord& v = ViewRecords[0];
  if (fov) *fov = v.fov;
  if (heading) *heading = v.heading;
  if (pitch) *pitch = v.pitch;
  if (roll) *roll = v.roll;
  return v.mode;
}
void HeadPan(float* pitch, float* yaw) { *pitch = HeadPitch, *yaw = HeadYaw; }
// Centres the head and drops the padlock together with both target pointers, so that neither the
// lock nor the target window still refers to an entity picked before the clear.
void ClearViewState() {
  HeadPitch = HeadYaw = 0;
  Padlock = false;
  LockedTarget = nullptr;
  TargetWindowSubject = nullptr;
}
void AmbientLight(int slot, const GXLight* light) { SetLightAsAmbient(slot, light); }
// Returns 0 with `out` untouched when the entity is no aircraft or FlightPoint finds no waypoint
// for its current index; the caller must test the result before reading the position.
int Waypoint(SimEntity* aircraft, float out[3]) {
  const AircraftEntity* a = AsAircraftEntity(aircraft);
  const FlightWaypoint* w = a ? FlightPoint(a->waypointSet, a->currentWaypoint) : nullptr;
  if (!w) return 0;
  out[0] = w->x, out[1] = w->y, out[2] = w->z;
  return 1;
}

int Active() { return AppActive ? 1 : 0; }
int HasTriggers() { return Triggers ? 1 : 0; }
// The list is tested first, so IsObjectiveTarget is not called without one; with no triggers
// nothing counts as an objective.
int Objective(SimEntity* e) { return Triggers && IsObjectiveTarget(Triggers, e) ? 1 : 0; }

}  // namespace

void LoadFlightCockpit() {
  LoadCockpitModels();
  LoadPopupInstruments();
}

// Stores functions rather than values for the view, light and mission questions. They read
// ViewRecords, Triggers and the other globals at each call, so a later change of view or mission
// needs no new install.
void InstallCockpitServices() {
  CockpitHooks.mainView = MainView;
  CockpitHooks.headPan = HeadPan;
  CockpitHooks.clearViewState = ClearViewState;
  CockpitHooks.applyRenderOptions = ApplyRenderOptions;
  CockpitHooks.setLightAsAmbient = AmbientLight;
  CockpitHooks.currentWaypoint = Waypoint;
  SceneHooks.cockpitEyePoint = CockpitEyeOffset;
  InstallCockpitGauges();
  // The target window's questions of the mission and the application.
  TargetWindowHooks.applicationActive = Active;
  TargetWindowHooks.hasTriggerList = HasTriggers;
  TargetWindowHooks.isObjectiveTarget = Objective;
  // The view commands place the window and cycle the pop-up instruments.
  ViewCommandHooks.initTargetWindowView = InitTargetWindowView;
  ViewCommandHooks.applyTargetWindowPlacement = PlaceTargetWindow;
  ViewCommandHooks.popupKinds = CockpitModels.popupSlots;
  ViewCommandHooks.isPopupInstrumentDestroyed = IsPopupInstrumentDestroyed;
  ViewCommandHooks.updatePopupInstruments = UpdatePopupInstruments;
}
