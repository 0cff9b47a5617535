#include "app/application_flight_modes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "ai/pilot/combat_helpers.h"
#include "ai/realism.h"
#include "app/audio_services.h"
#include "audio/audio_system.h"
#include "core/input/force_feedback.h"
#include "core/text/settings.h"
#include "core/world/event_helpers.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_fire.h"
#include "flight/model/controls.h"
#include "flight/weapons/ordnance.h"
#include "editor/in_flight_map.h"
#include "gui/editmode/edit_mode.h"
#include "missions/session/results.h"
#include "missions/triggers/trigger_actions.h"
#include "core/base/net_interface.h"
#include "objects/render/articulation.h"
#include "objects/render/render_services.h"
#include "scene/effects/install.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/terrain.h"

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "app/application.h"
#include "app/cockpit_services.h"
#include "core/text/command_line.h"
#include "app/display.h"
#include "app/frame_pacer.h"
#include "core/base/error_exit.h"
#include "core/base/memory_pools.h"
#include "app/mode_stack.h"
#include "app/session_trace.h"
#include "app/slot_report.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_kinds.h"
#include "flight/damage/flak.h"
#include "flight/ground/aircraft_collisions.h"
#include "flight/ground/ground_contact.h"
#include "flight/weapons/guns.h"
#include "missions/waypoints/waypoint_commands.h"
#include "missions/waypoints/waypoints.h"
#include "scene/views/views.h"
#include "scene/views/target_window.h"
#include "gui/gui_system.h"
#include "gui/inflight/in_flight_menu.h"
#include "core/input/input_queue.h"
#include "gx/GX.h"
#include "gx/GXContext.h"
#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "objects/cockpit/cockpit.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"
#include "missions/session/spawning.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/types/figures.h"
#include "platform/win/window.h"
#include "scene/text/text_layer.h"
#include "scene/commands/flight_commands.h"
#include "scene/commands/radio_commands.h"
#include "scene/views.h"

char PreviousMissionPath[260] = {};

namespace {

int AnyDevice() {
  GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  return GXEnumDevices(table, &count, GXMaxDevices) && count > 0;
}

// After a flight: the session is torn down, then back to the shell, or quit
// after a command-line mission or the QuitToWindows command.
void AfterFlight() {
  if (CommandLine.missionFromCommandLineEnd || FlightCommands.quitProgram)
    PushQuitMode();
  else
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
}

// The in-flight commands and what they reach above the scene: the mode
// stack, audio, the AI, the mission's revives, the network and the cockpit.
// The menu command opens the in-flight menu in the screen mode above the
// flight; the quit command asks over the paused flight.
void InstallCommandServices() {
  InstallFlightCommands();
  ResetFlightCommands();
  FlightCommandServices& h = FlightCommandHooks;
  h.leaveFlight = [] { TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0); };
  h.openExitConfirm = OpenExitConfirm;
  h.openInFlightMenu = [] {
    TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0);
    OpenInFlightMenu();
  };
  h.audioPause = AudioPause;
  h.audioResume = AudioResume;
  h.isBomberType = [](int32_t subtype) { return IsBomberType(subtype) ? 1 : 0; };
  h.resetPilotBrain = [](AircraftEntity* a) {
    if (auto* brain = dynamic_cast<PilotBrain*>(a->controller)) brain->Reset();
  };
  h.reviveAllowance = &MissionSettings.reviveAllowance;
  h.revivesUsed = &MissionSettings.revivesUsed;
  h.hotSeats = &MissionStatistics.hotseats;
  h.netInterfaceOpen = [] {
    NetPlayerList players;
    return NetGetPlayerList(&players);
  };
  h.netFlushAll = [] {
    if (TheNetInterface.flushAll) TheNetInterface.flushAll();
  };
  h.stopEntityEffects = [](SimEntity* e) {
    if (EntityHooks.stopEntitySounds) EntityHooks.stopEntitySounds(e);
  };
  h.playEffect = [](int effect, SimEntity* e) {
    if (WorldEventHooks.playEffect) WorldEventHooks.playEffect(effect, e, 0, 0);
  };
  h.loadCockpitModels = LoadFlightCockpit;
  h.toggleSpitfireWingFlap = ToggleSpitfireWingFlap;
  h.showWaypointInfo = ShowWaypointInfo;
  h.nextWaypoint = NextWaypoint;
  h.previousWaypoint = PreviousWaypoint;
  // The single-player wingman orders reach the computer pilots.
  RadioCommandHooks.orderFlight = OrderFlightOf;
  RadioCommandHooks.orderFlightToAttackTarget = OrderFlightOfToAttackTarget;
}

// Writes the live mission into the resolved missions folder under `name`;
// the written path into `out` (empty when the folder cannot be resolved and
// nothing was written).
void SaveMissionAs(const char* name, char* out, size_t size) {
  char path[2 * FILE_PATH_MAX];
  if (out) out[0] = 0;
  if (!MissionsFolderPath(name, path, sizeof path)) return;
  if (!WriteMissionFile(path)) return;
  if (out) std::snprintf(out, size, "%s", path);
}

// The mission types a player may come back to: single missions, quick
// missions and campaigns, not the command-line start (7) or 8.
int KeepsPreviousMission(int32_t type) {
  return type == 0 || type == 1 || type == 2 || type == 3 || type == 5;
}

}  // namespace

void KeepPreviousMission() {
  PreviousMissionPath[0] = 0;
  if (KeepsPreviousMission(GameType))
    SaveMissionAs("previous.mis", PreviousMissionPath, sizeof PreviousMissionPath);
}

void KeepCinemaMission() {
  SaveMissionAs("cinemasave.mis", nullptr, 0);
  CinemaIntroState = 2;
  std::snprintf(RestartMissionPath, sizeof RestartMissionPath, "%s", CurrentMissionFile);
}

void EnterFlightMode(int32_t, int32_t) {
  ApplicationTrace("EnterFlightMode");
  KeepPreviousMission();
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
    KeepCinemaMission();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    RestartMission();
    return;
  }
  LoadFlightCockpit();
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
  if (NetworkGame) {
    Step("UpdateNetworkMotion");
    UpdateNetworkMotion();
  }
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

// A paused network game tells every machine it is ready, at most every
// 10 s; the frame goes on to draw (no sleep: the window and the input stay
// served, the frame pacer holds the rate).
void AnnounceReady() {
  if (TimeFactor != 0.0f) return;
  int64_t now = TimerMilliseconds();
  if (now - LastReadyAnnouncement <= ReadyAnnouncementSpacing) return;
  LastReadyAnnouncement = now;
  uint8_t payload[132] = {};
  SetEventWord(payload, 0, PlayerEntity ? static_cast<int32_t>(PlayerEntity->id) : 0);
  std::memcpy(payload + 4, "Ready", 6);
  Step("AnnounceReady");
  PostWorldEvent(sizeof payload, EventChatLine, payload, WorldEventAll);
  Step("RunWorldEvents");
  RunWorldEvents();
}

// A shell casing thrown by another machine's aircraft: flown here, as its
// owner does not send its motion.
bool ForeignCasing(const SimEntity* store) {
  constexpr int32_t kCartridge = 0x5006;
  if (store->Subtype() != kCartridge) return false;
  auto* s = dynamic_cast<const StoreEntity*>(store);
  return s && (s->launcherId >> 24) != (EntityIdBase() >> 24);
}

void StepNetMotion(SimEntity* e) {
  const FlightSessionSlotsRecord& n = FlightSessionSlots;
  // A failed allocation leaves the entity without a state: tried again next frame.
  if (!e->netMotion && WorldEventHooks.netMotionStateCreate) e->netMotion = WorldEventHooks.netMotionStateCreate(e);
  if (e->netMotion && n.netMotionUpdate) n.netMotionUpdate(e->netMotion, e);
}

// The end of a cinema fades the picture to black over 4 s of the mission
// clock, then leaves the cinema (behind an opaque black screen).
void DrawCinemaFade() {
  if (!TriggerCinema.running || !TriggerCinema.fading || !GXCurrent) return;
  Step("CinemaFade");
  const float elapsed = TriggerMissionTime() - TriggerCinema.fadeStart;
  uint32_t colour = 0xFF000000u;
  if (elapsed > CinemaFadeSeconds)
    LeaveCinema();
  else
    colour = static_cast<uint32_t>(std::lround(std::fmax(elapsed, 0.0f) * 0.25f * 255.0f)) << 24;
  const int w = GXCurrent->screenWidth, h = GXCurrent->screenHeight;
  GXBeginScene(0, 0, w, h);
  GXFillRect(0, 0, w, h, colour);
  GXEndScene();
}

float SquaredDistance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

float ProjectileHalvingFactor = 1.0f;
FlightFrameSlotsRecord FlightFrameSlots = {};
FlightSessionSlotsRecord FlightSessionSlots = {};
int64_t LastReadyAnnouncement = ReadyNeverAnnounced;

int MissionsFolderPath(const char* name, char* out, int size) {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  int resolved = ResolveDataPath("missions", folder, file) != 0;
  if (!resolved) folder[0] = 0;
  std::snprintf(out, static_cast<size_t>(size), "%smissions\\%s", folder, name);
  return resolved;
}

void UpdateNetworkMotion() {
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) StepNetMotion(e);
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) StepNetMotion(e);
  for (SimEntity* e = FirstStore(); e; e = NextStore()) {
    if (ForeignCasing(e)) e->Update(FrameStep);
    if (e->netMotion && FlightSessionSlots.netMotionUpdate) FlightSessionSlots.netMotionUpdate(e->netMotion, e);
  }
  // Remote rounds fly on their own: a drag of 0.7 per second and gravity.
  // Spent ones are taken out after the walk, which must not lose its place.
  std::vector<SimEntity*> spent;
  for (SimEntity* e = FirstRemoteShell(); e; e = NextRemoteShell()) {
    auto* shell = dynamic_cast<ShellEntity*>(e);
    if (!shell) continue;
    shell->lifetime -= FrameStep;
    if (shell->lifetime <= 0) {
      spent.push_back(shell);
      continue;
    }
    for (int a = 0; a < 3; ++a) shell->position[a] += shell->velocity[a] * FrameStep;
    for (float& v : shell->velocity) v -= v * FrameStep * 0.7f;
    shell->velocity[1] -= FrameStep * 9.8f;
  }
  for (SimEntity* e : spent) UnregisterEntity(e, 1, 0);
  // Received motion updates: kept for their entity, other events dropped.
  WorldEvent event;
  while (MotionEventQueueIndex >= 0 && ReadWorldEvent(MotionEventQueueIndex, &event)) {
    if (event.code != EventMotionUpdate || event.length < 4) continue;
    SimEntity* e = FindEntity(static_cast<uint32_t>(EventWord(event.payload, 0)));
    if (e && e->netMotion && FlightSessionSlots.netMotionReceive)
      FlightSessionSlots.netMotionReceive(e->netMotion, event.payload, event.length, event.origin);
  }
  if (!FlightSessionSlots.netMotionApplyPending) return;
  for (SimEntity* e = FirstRemoteEntity(); e; e = NextRemoteEntity())
    if (e->netMotion) FlightSessionSlots.netMotionApplyPending(e->netMotion, e->Category());
}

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

// Set at a flight's start: its first frame says so in the start-up trace
// (where start-up timing is measured to).
namespace {
bool FirstFlightFrameDue = false;
}  // namespace

void FlightFrame() {
  if (NetworkGame) {
    Step("PollNetworkEvents");
    PollNetworkEvents();
  }
  Step("MeasureFrameTime");
  if (FlightFrameSlots.measure)
    FlightFrameSlots.measure();
  else
    MeasureFrameTime();
  TraceFlightTime();
  if (TimeFactor > 0.0f)
    Simulate();
  else if (NetworkGame)
    AnnounceReady();
  if (NetworkGame && Settings.HiFiDR >= 2 && TheNetInterface.flushAll) {
    Step("FlushNetwork");
    TheNetInterface.flushAll();
  }
  if (IntervalTickFlags[kTickHalfSecond]) {
    Step("UpdateGroupActivity");
    UpdateGroupActivity();
  }
  if (!AppActive) {
    // Inactive: the world goes on, nothing is drawn. The pacing below
    // waits without blocking the window's messages.
    Step("AudioTick");
    if (FlightFrameSlots.audioTick) FlightFrameSlots.audioTick();
    else FlightAudioTick();
    FlightFramePacer.Pace(20);
    return;
  }
  Step("DrawScene");
  UpdateIntervalTicks();
  DrawFlightFrame();
  UpdateEditMode();
  TextLayerDraw(GameTextLayer);
  // A GUI screen over the running flight (the in-flight menu, the exit
  // confirmation, the edit mode's window) takes its input and is drawn over
  // the picture.
  if (GUIIsOpen && GUIInFlight) {
    Step("GUIFrameOverSim");
    GUIFrameOverSim();
  }
  DrawFlightFrameOverlays();
  DrawCinemaFade();
  Step("DrawFrameStats");
  DrawFrameStats(FrameTime);
  Step("EndFrame");
  if (GXCurrent) GXCurrent->present();
  CountFlightFrame();
  if (FirstFlightFrameDue) {
    FirstFlightFrameDue = false;
    ApplicationTrace("FirstFlightFrame");
    TracePlayerAircraft();
  }
  Step("AudioTick");
  if (FlightFrameSlots.audioTick) FlightFrameSlots.audioTick();
  else FlightAudioTick();
  // The gauge test measures the frame rate the machine can give: unpaced.
  if (!CommandLine.gaugeTest && !FlightFrameSlots.measure) FlightFramePacer.Pace(FlightFrameCap());
}

void LeaveFlightMode(int32_t, int32_t) {
  ApplicationTrace("LeaveFlightMode");
  TraceFlightShown();
  // The statistics, then the mission's end state after them in the same
  // file; a file that cannot be created is skipped with a message.
  char path[2 * FILE_PATH_MAX];
  MissionsFolderPath("results.txt", path, sizeof path);
  errno = 0;
  if (WriteResultsFile(path)) {
    MissionResultsMode = 1;
    WriteMissionFile(path);
    MissionResultsMode = 0;
  } else {
    const int error = errno;
    char shown[1024];
    std::fprintf(stderr, "Cannot write the mission results %s: %s.\n", PathForMessage(path, shown, sizeof shown),
                 error ? std::strerror(error) : "the file cannot be written");
  }
  // The outcome from the objectives, through the mission code's slot.
  if (MissionFlightSlots.missionEnd) MissionFlightSlots.missionEnd();
  EndFlight();
  TheModeStack.Pop();
  TheModeStack.Pop();
  AfterFlight();
}

void EndFlight() {
  ApplicationTrace("EndFlight");
  AudioStopAll();
  if (TheForceEffects) TheForceEffects->ReleaseEffects();
  if (FlightSessionSlots.recordFlightResults) FlightSessionSlots.recordFlightResults(PlayerEntity);
  if (TheNetInterface.close) NetCloseInterface();
  if (FlightSessionSlots.freeRoster) FlightSessionSlots.freeRoster();
  TextLayerDestroy();
  StopDisplay();
  ApplicationTrace("TearDownSession");
  TearDownSession();
  if (NetworkGame) {
    RestoreRealismSettings();
    NetworkGame = 0;
  }
}

namespace {

constexpr int32_t kDivision = 0x6002;
constexpr int32_t kSideAxis = 2;

// A division at the flight's start: its vehicles, then their numbering by
// its brain; a quick mission's divisions all fight for the Axis.
void StartDivision(GroupEntity* g, bool quickMissionSides) {
  SpawnDivisionVehicles(g);
  if (auto* brain = dynamic_cast<GroupBrain*>(g->controller)) brain->StartMembers();
  if (!quickMissionSides) return;
  g->side = kSideAxis;
  for (int i = 0; i < g->memberCount; ++i)
    if (g->members && g->members[i]) g->members[i]->side = kSideAxis;
}

void StartGroup(SimEntity* e, bool quickMissionSides) {
  auto* g = dynamic_cast<GroupEntity*>(e);
  if (!g) return;
  if (g->Subtype() == kDivision)
    StartDivision(g, quickMissionSides);
  else if (g->Subtype() == kFlightGroup)
    PlaceFlightAtStart(g);
}

}  // namespace

int StartMissionFlight() {
  ResetFlakZones();
  FlakHooks.groupActive = GroupActive;
  ResetFrameTimer();
  ResetFlightTimeTrace();
  FlightFramePacer.Reset();
  FirstFlightFrameDue = true;
  LastReadyAnnouncement = ReadyNeverAnnounced;
  InstallCommandServices();
  // The target window starts in the lower right, the weapon readout above.
  PlaceTargetWindowDefault();
  // The text layer of the flight, new at every start and restart. Its pool
  // lives for the run until the mission session owns the per-mission pools.
  TextLayerDestroy();
  if (!Pools::SimLiteUsage) Pools::SimLiteUsage = CreateMemoryPool(0);
  TextLayerHooks.cinemaRunning = CinemaIsRunning;
  if (!TextLayerCreate()) {
    std::fprintf(stderr, "Not enough memory for the flight's on-screen texts: the mission cannot start.\n");
    return 0;
  }
  if (FlightSessionSlots.resetAirfieldTraffic) FlightSessionSlots.resetAirfieldTraffic();
  if (EntityRegistryLive()) {
    for (SimEntity* e = FirstLocalGroup(); e; e = NextLocalGroup()) StartGroup(e, GameType == GameQuickMission);
    for (SimEntity* e = FirstInactiveEntity(); e; e = NextInactiveEntity())
      if (e->Category() == CategoryGroup) StartGroup(e, false);
  }
  if (FlightSessionSlots.resetPlayerTraffic) FlightSessionSlots.resetPlayerTraffic();
  // One UFO may come in this flight, to a player who has not revived yet.
  UfoAllowed = 1;
  PlayerUsedRevive = 0;
  // What the program has not wired yet, for whoever traces the start.
  TraceEmptySlots();
  return 1;
}

namespace {

void BurnSmoke(SimEntity* e, int32_t node, float value) {
  float p[3];
  if (DrawnNodePoint(e, node, p)) EmitBurnSmoke(e, p, value);
}

void SmokePuff(const float position[3], const float velocity[3], const float*, float, uint32_t) {
  SpawnSmokePuff(position, velocity);
}

float GroundUnder(const float position[3], uint32_t id) { return TerrainGetHeight(position, nullptr, id); }

// A burst's sound and smoke, and the flash the objects pass draws.
void FlakPuffs(float x, float y, float z) {
  FlakBurstParticles(x, y, z);
  SpawnFlakBurst(x, y, z);
}

// The ground the last drawn frame could see; unknown before the first.
int ViewGround(float bounds[4]) {
  const ViewBounds& b = SceneBounds;
  if (!(b.max[0] > b.min[0]) || !(b.max[2] > b.min[2])) return 0;
  bounds[0] = b.min[0];
  bounds[1] = b.min[2];
  bounds[2] = b.max[0];
  bounds[3] = b.max[2];
  return 1;
}

void FlakShake(int channel, float duration, float amplitude, float frequency) {
  if (PlayerEntity) StartBuffet(PlayerEntity, duration, amplitude, frequency, channel);
}

}  // namespace

void InstallFlightSessionServices() {
  // A trigger that ends the mission leaves the flight through the mission
  // end mode of the spine's mode stack.
  TriggerServices.endMission = [] {
    if (TheModeStack.Top() != ModeIdMissionEnd) TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0);
  };
  // The GUI's screens open and close through the same stack.
  GUIModeSlots.closeShellUi = [] {
    if (TheModeStack.Top() == ModeIdShellUi) TheModeStack.Pop();
  };
  GUIModeSlots.pumpMessages = [] { return PumpMessages(nullptr); };
  GUIModeSlots.appActive = [] { return int(AppActive); };
  GUIModeSlots.topModeIsScreen = [] { return TheModeStack.Top() == ModeIdShellUi ? 1 : 0; };
  InstallFrontEndServices();
  InstallInFlightMenu();
  // The menu's map is the editor's tiled map of the theatre.
  InstallInFlightMap();
  InFlightMenuSlots.quitProgram = [] { PushQuitMode(); };
  InFlightMenuSlots.startedFromCommandLine = [] { return CommandLine.missionFromCommandLine || NetworkGame ? 1 : 0; };
  // Damaged parts smoke and burn from the model callbacks of the objects
  // pass, once per drawn frame.
  ObjectHooks.updateDamageEffects = UpdateDamageEffects;
  DamageFireHooks.emitBurnSmoke = BurnSmoke;
  DamageFireHooks.spawnSmokePuff = SmokePuff;
  DamageFireHooks.terrainHeight = GroundUnder;
  // Flak bursts put their puffs into the particle bands the frame draws.
  FlakHooks.burstParticles = FlakPuffs;
  FlakHooks.viewGroundBounds = ViewGround;
  FlakHooks.isBomber = IsBomberAircraft;
  FlakHooks.startBuffet = FlakShake;
  FlakHooks.groupActive = GroupActive;
  // Heavy hits put out a puff of smoke; destroyed objects count into the
  // kill tables the results are written from.
  if (!WorldEventHooks.emitDamageSmoke) WorldEventHooks.emitDamageSmoke = EmitDamageSmoke;
  if (!WorldEventHooks.tallyKill) WorldEventHooks.tallyKill = TallyKill;
}
