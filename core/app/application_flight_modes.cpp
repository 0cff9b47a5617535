#include "core/app/application_flight_modes.h"

#include <cmath>
#include <cstdio>

#include "core/app/application.h"
#include "core/text/command_line.h"
#include "core/app/display.h"
#include "core/app/frame_pacer.h"
#include "core/base/error_exit.h"
#include "core/base/memory_pools.h"
#include "core/app/mode_stack.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/damage/damage_kinds.h"
#include "flight/damage/flak.h"
#include "flight/ground/aircraft_collisions.h"
#include "flight/ground/ground_contact.h"
#include "flight/weapons/guns.h"
#include "missions/waypoints/waypoints.h"
#include "scene/views/views.h"
#include "gui/gui_system.h"
#include "gx/GXContext.h"
#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "objects/cockpit/cockpit.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"
#include "platform/win/window.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"

char PreviousMissionPath[260] = {};

namespace {

int AnyDevice() {
  GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  return GXEnumDevices(table, &count, GXMaxDevices) && count > 0;
}

// After a flight: the session is torn down, then back to the shell, or quit
// after a command-line mission.
void AfterFlight() {
  if (CommandLine.missionFromCommandLineEnd)
    PushQuitMode();
  else
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
}

int CinemaOn() { return CinemaState.cinema; }

// Writes the live mission into the resolved missions folder under `name`;
// the written path into `out` (empty when the folder cannot be resolved and
// nothing was written).
void SaveMissionAs(const char* name, char* out, size_t size) {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  if (out) out[0] = 0;
  if (!ResolveDataPath("missions", folder, file)) return;
  char path[2 * FILE_PATH_MAX];
  std::snprintf(path, sizeof path, "%smissions\\%s", folder, name);
  if (!WriteMissionFile(path)) return;
  if (out) std::snprintf(out, size, "%s", path);
}

// The mission types a player may come back to: single missions, quick
// missions and campaigns, not the command-line start (7) or 8.
int KeepsPreviousMission(int32_t type) {
  return type == 0 || type == 1 || type == 2 || type == 3 || type == 5;
}

}  // namespace

void EnterFlightMode(int32_t, int32_t) {
  ApplicationTrace("EnterFlightMode");
  if (KeepsPreviousMission(GameType))
    SaveMissionAs("previous.mis", PreviousMissionPath, sizeof PreviousMissionPath);
  if (!StartDisplay()) {
    if (AnyDevice())
      ErrorExit("Video mode or video resolution not supported.  Please view README.TXT for instructions.");
    std::fprintf(stderr, "No 3D device is available: the flight is skipped.\n");
    TheModeStack.Clear();
    EndFlight();
    AfterFlight();
    return;
  }
  TheModeStack.Clear();
  if (CinemaIntroState == 1) {
    // The intro plays first: the mission is kept in "cinemasave.mis" and
    // the intro's flight comes back to it.
    SaveMissionAs("cinemasave.mis", nullptr, 0);
    CinemaIntroState = 2;
    std::snprintf(RestartMissionPath, sizeof RestartMissionPath, "%s", CurrentMissionFile);
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    RestartMission();
    return;
  }
  LoadCockpitModels();
  if (!StartMissionFlight()) {
    EndFlight();
    AfterFlight();
    return;
  }
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
}

void FlightModeHandler(int32_t, int32_t) { FlightFrame(); }

namespace {

constexpr int32_t kFlightGroup = 0x6000;
constexpr int32_t kLargePine = 0x4005;

void Step(const char* name) {
  if (FlightFrameSlots.step) FlightFrameSlots.step(name);
}

// The aircraft move: each with its own sub-steps, then the ground, the
// other aircraft and, for the player, the bridges.
void MoveAircraft() {
  Step("MoveAircraft");
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
    auto* a = static_cast<AircraftEntity*>(e);
    if (!a->motionModel) continue;
    PushAircraftCursor();
    a->Update(FrameStep);
    UpdateGroundContact(a);
    CheckAircraftCollisions(a);
    if (a == PlayerEntity) CheckBridgeCollisions(a);
    PopAircraftCursor();
  }
}

void UpdateTheRest() {
  Step("UpdateEntities");
  for (SimEntity* e = FirstLocalGroup(); e; e = NextLocalGroup())
    if (e->Subtype() != kFlightGroup && GroupActive(e)) e->Update(FrameStep);
  for (SimEntity* e = FirstLocalVehicle(); e; e = NextLocalVehicle()) {
    auto* v = static_cast<VehicleEntity*>(e);
    if (!v->owningGroup && v->motion) v->Update(FrameStep);
  }
  for (SimEntity* e = FirstLocalStore(); e; e = NextLocalStore()) e->Update(FrameStep);
  for (SimEntity* e = FirstRemoteStore(); e; e = NextRemoteStore()) e->Update(FrameStep);
  for (SimEntity* e = FirstLocalEffect(); e; e = NextLocalEffect())
    if (e->Subtype() != kLargePine) e->Update(FrameStep);
  for (SimEntity* e = FirstRemoteEffect(); e; e = NextRemoteEffect()) e->Update(FrameStep);
  for (SimEntity* e = FirstLocalShell(); e; e = NextLocalShell()) e->Update(FrameStep);
}

void Think() {
  if (ViewRecords[0].mode == ViewFlyIn) return;
  Step("Think");
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
    PushAircraftCursor();
    e->Think();
    PopAircraftCursor();
  }
  for (SimEntity* e = FirstLocalVehicle(); e; e = NextLocalVehicle()) {
    if (e->owningGroup && !GroupActive(e->owningGroup)) continue;
    PushVehicleCursor();
    e->Think();
    PopVehicleCursor();
  }
}

void Simulate() {
  ProjectileHalvingFactor = std::pow(0.5f, FrameStep);
  if (!AutopilotOn && PlayerEntity && PlayerEntity->Category() == CategoryAircraft) {
    Step("AdvanceWaypointIfReached");
    AdvanceWaypointIfReached(static_cast<AircraftEntity*>(PlayerEntity));
  }
  Step("UpdateAirfieldTraffic");
  if (FlightFrameSlots.updateAirfieldTraffic) FlightFrameSlots.updateAirfieldTraffic();
  MoveAircraft();
  UpdateTheRest();
  Step("UpdateFlak");
  UpdateFlak();
  Think();
  Step("UpdateProjectileHits");
  UpdateProjectileHits();
  // On average once per 8 s of game time.
  if (RandomFloat(8.0f) < FrameStep) {
    Step("ApplyStressDamage");
    ApplyStressDamage();
  }
  // The triggers pace themselves four times a second.
  Step("UpdateTriggers");
  if (MissionFlightSlots.frame) MissionFlightSlots.frame(FrameStep);
  Step("RunWorldEvents");
  RunWorldEvents();
}

float SquaredDistance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

float ProjectileHalvingFactor = 1.0f;
FlightFrameSlotsRecord FlightFrameSlots = {};

int GroupActive(const SimEntity* group) {
  const auto* g = dynamic_cast<const GroupEntity*>(group);
  return g && g->groupFlag;
}

void UpdateGroupActivity() {
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    if (g->Subtype() == kFlightGroup) {
      g->groupFlag = 1;
      continue;
    }
    g->groupFlag = 0;
    float d2 = SquaredDistance(ViewRecords[0].position, g->position);
    // Slow frames shrink the radius: fewer groups to update.
    if (FrameStep > 0.11f) d2 *= 1.6f;
    if (FrameStep > 0.16f) d2 *= 1.6f;
    if (d2 < GroupActivityRadius * GroupActivityRadius)
      g->groupFlag = 1;
    else if (TargetWindowOn && std::sqrt(SquaredDistance(ViewRecords[1].position, g->position)) < GroupActivityRadius)
      g->groupFlag = 1;
  }
}

void FlightFrame() {
  Step("MeasureFrameTime");
  if (FlightFrameSlots.measure)
    FlightFrameSlots.measure();
  else
    MeasureFrameTime();
  if (TimeFactor > 0.0f) Simulate();
  if (IntervalTickFlags[kTickHalfSecond]) {
    Step("UpdateGroupActivity");
    UpdateGroupActivity();
  }
  if (!AppActive) {
    // Inactive: the world goes on, nothing is drawn. The pacing below
    // waits without blocking the window's messages.
    Step("AudioTick");
    if (FlightFrameSlots.audioTick) FlightFrameSlots.audioTick();
    FlightFramePacer.Pace(20);
    return;
  }
  Step("DrawScene");
  UpdateIntervalTicks();
  DrawFlightFrame();
  TextLayerDraw(GameTextLayer);
  Step("DrawFrameStats");
  DrawFrameStats(FrameTime);
  Step("EndFrame");
  if (GXCurrent) GXCurrent->present();
  Step("AudioTick");
  if (FlightFrameSlots.audioTick) FlightFrameSlots.audioTick();
  // The gauge test measures the frame rate the machine can give: unpaced.
  if (!CommandLine.gaugeTest && !FlightFrameSlots.measure) FlightFramePacer.Pace(FlightFrameCap());
}

void LeaveFlightMode(int32_t, int32_t) {
  ApplicationTrace("LeaveFlightMode");
  // The mission's end: results and the outcome, through its slot.
  if (MissionFlightSlots.missionEnd) MissionFlightSlots.missionEnd();
  EndFlight();
  TheModeStack.Pop();
  TheModeStack.Pop();
  AfterFlight();
}

void EndFlight() {
  TextLayerDestroy();
  StopDisplay();
  ApplicationTrace("TearDownSession");
  TearDownSession();
}

int StartMissionFlight() {
  ResetFlakZones();
  FlakHooks.groupActive = GroupActive;
  ResetFrameTimer();
  FlightFramePacer.Reset();
  // The text layer of the flight, new at every start and restart. Its pool
  // lives for the run until the mission session owns the per-mission pools.
  TextLayerDestroy();
  if (!Pools::SimLiteUsage) Pools::SimLiteUsage = CreateMemoryPool(0);
  TextLayerHooks.cinemaRunning = CinemaOn;
  if (!TextLayerCreate()) {
    std::fprintf(stderr, "Not enough memory for the flight's on-screen texts: the mission cannot start.\n");
    return 0;
  }
  return 1;
}
