// Puts the trigger code into the slots of the mission files, the session,
// the world events and the flight frame, and the camera, text layer,
// parachute, ground and attitude functions into the slots of the actions.
#include <algorithm>

#include "ai/pilot/pilot_brain.h"
#include "core/base/timer.h"
#include "core/input/key_commands.h"
#include "core/world/world_events.h"
#include "flight/model/attitude.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "objects/types/figures.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

namespace {

bool Resolved = false;

void Create() {
  CreateTriggerList();
  Resolved = false;
}
void Destroy() {
  DestroyTriggerList();
  Resolved = false;
}
void FreeTriggers() {
  FreeAllTriggers(Triggers);
  Resolved = false;  // a mission read again is bound again
}
void Release(SimEntity* e) { ReleaseWaitingTriggers(e, Triggers); }
// The dispatcher gives the simulation clock's time at which the damage
// lands; the damage trigger counts from its first evaluation, so it gets
// the time still to go.
void Schedule(const HitRecord* hit, float time) {
  if (hit) ScheduleDamage(std::max(0.0f, time - GameTime), *hit);
}

// The cinema camera's yaw, pitch and distance.
void SetCameraAngle(int32_t which, float value) {
  if (which == 0) CameraYawControl = value;
  if (which == 1) CameraPitchControl = value;
  if (which == 2) CameraDistance = value;
}

float GroundHeight(float x, float z) {
  const float at[3] = {x, 0.0f, z};
  return TerrainGetHeight(at, nullptr, 0);
}

void InstallCinemaServices() {
  TriggerServices.setTrackView = SetTrackView;
  TriggerServices.setChaseView = SetChaseView;
  TriggerServices.setFlyByView = [](int32_t mode) {
    ViewRecords[0].flyByKind = static_cast<int16_t>(mode);
    SetFlyByView();
  };
  TriggerServices.setCockpitView = SetCockpitView;
  TriggerServices.setCameraSubject = [](SimEntity* subject) { ViewSubject = subject; };
  TriggerServices.setCameraAngles = SetCameraAngle;
  TriggerServices.startScrollingText = [](const char* text, float seconds, float x, float y) {
    TextLayerStartScrollingText(GameTextLayer, text, seconds, static_cast<int32_t>(x), static_cast<int32_t>(y));
  };
  TriggerServices.showFadingText = [](const char* text, float x, float y) {
    TextLayerShowFadingText(GameTextLayer, text, x, y);
  };
  TriggerServices.showLogo = [](float start) { TextLayerShowLogo(GameTextLayer, start); };
  TriggerServices.clearFadingTextAndLogo = [] { TextLayerClearFadingTextAndLogo(GameTextLayer); };
  TriggerServices.spawnParachute = SpawnParachuteAt;
  TriggerServices.groundHeight = GroundHeight;
  TriggerServices.resetAttitude = ResetAttitudeQuaternion;
}

// The first frame of a flight binds the triggers to the loaded world.
void Frame(float step) {
  if (!Triggers) return;
  // The scrolling text is placed on the flight's screen.
  if (GameTextLayer && GameTextLayer->width > 0 && GameTextLayer->height > 0) {
    TriggerServices.screenWidth = GameTextLayer->width;
    TriggerServices.screenHeight = GameTextLayer->height;
  }
  if (!Resolved) {
    ResolveTriggers(Triggers);
    MissionHasObjectives = Triggers->objectiveState != 0;
    Resolved = true;
  }
  UpdateTriggersForFrame(step);
}

// The mission end, after the flight wrote its results: the outcome from
// the objectives.
void MissionEnd() { MissionSucceeded = CheckObjectives(Triggers) ? 1 : 0; }

}  // namespace

int32_t MissionSucceeded = 0;

void InstallTriggerServices() {
  MissionFileHooks.readTriggerBlock = ReadTriggerBlock;
  MissionFileHooks.writeTriggers = WriteTriggerBlocks;
  MissionFileHooks.freeTriggers = FreeTriggers;
  SessionSteps.createTriggerList = Create;
  SessionSteps.destroyTriggerList = Destroy;
  WorldEventHooks.scheduleDamage = Schedule;
  WorldEventHooks.releaseWaitingTriggers = Release;
  MissionFlightSlots.frame = Frame;
  MissionFlightSlots.missionEnd = MissionEnd;
  // The kill tables: the pilot brains count each aircraft loss, the event
  // dispatcher each vehicle past 60 % damage.
  PilotHooks.tallyKill = TallyKill;
  WorldEventHooks.tallyKill = TallyKill;
  // The player's keys during a cinema.
  TheInputServices.cinemaRunning = [] { return static_cast<int>(TriggerCinema.running); };
  TheInputServices.cinemaSkippable = [] { return static_cast<int>(TriggerCinema.exitAllowed); };
  TheInputServices.cinemaSeconds = [] { return TriggerMissionTime() - TriggerCinema.startTime; };
  TheInputServices.leaveCinema = [] { LeaveCinemaByKey(); };
  InstallCinemaServices();
}
