// Puts the trigger code into the slots of the mission files, the session,
// the world events and the flight frame.
#include <algorithm>

#include "ai/pilot/pilot_brain.h"
#include "core/base/timer.h"
#include "core/input/key_commands.h"
#include "core/world/world_events.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"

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

// The first frame of a flight binds the triggers to the loaded world.
void Frame(float step) {
  if (!Triggers) return;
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
}
