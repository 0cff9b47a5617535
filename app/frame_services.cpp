// What the frame and the model code need of the rooms above them, joined by
// the spine.
#include "app/frame_services.h"

#include "ai/brains/group_members.h"
#include "ai/pilot/pilot_brain.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "missions/files/mission_records.h"
#include "objects/render/render_services.h"
#include "scene/frame/scene_frame.h"

namespace {

// The mission header's visibility (the frame holds it to 0..4).
int MissionVisibility() { return MissionHeader.visibility; }

// A computer pilot's head turns toward the point it steers for; the
// player's own pilot looks where the player looks.
int SteeringPoint(SimEntity* aircraft, float out[3]) {
  const AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || a == PlayerEntity) return 0;
  const auto* brain = dynamic_cast<const PilotBrain*>(a->controller);
  if (!brain) return 0;
  for (int k = 0; k < 3; ++k) out[k] = brain->steerPoint[k];
  return 1;
}

}  // namespace

void InstallFrameServices() {
  SceneHooks.visibility = MissionVisibility;
  SceneHooks.cinemaRunning = CinemaIsRunning;
  ObjectHooks.steeringPoint = SteeringPoint;
  ObjectHooks.crowdSize = SoldierCrowdSize;
}
