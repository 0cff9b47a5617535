#include "app/application.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/airfield/airbases.h"
#include "ai/airfield/airfield_states.h"
#include "ai/airfield/traffic.h"
#include "ai/ground/ground_brain.h"
#include "ai/pilot/air_combat.h"
#include "ai/pilot/aircraft_groups.h"
#include "ai/pilot/gear_flaps.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/waypoint_actions.h"
#include "ai/pilot/gunners.h"
#include "ai/pilot/patrol.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "app/audio_services.h"
#include "app/radio_services.h"
#include "audio/audio_system.h"
#include "audio/music.h"
#include "app/application_flight_modes.h"
#include "app/mission_screen_services.h"
#include "core/text/command_line.h"
#include "app/display.h"
#include "app/frame_services.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/base/error_exit.h"
#include "core/text/file_helpers.h"
#include "core/input/force_feedback.h"
#include "core/input/input_update.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/base/memory_pools.h"
#include "app/mode_stack.h"
#include "app/net_screen_services.h"
#include "app/movie_services.h"
#include "app/session_trace.h"
#include "app/shell_services.h"
#include "app/view_services.h"
#include "app/world_slot_services.h"
#include "core/input/mouse.h"
#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/mission_ops.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/rooms/war_room.h"
#include "gui/editmode/edit_mode.h"
#include "gui/network/net_screens.h"
#include "gui/controls/control_sounds.h"
#include "flight/ground/callback_object.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/ground_contact.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_model.h"
#include "flight/damage/damage_model.h"
#include "flight/damage/gun_failures.h"
#include "flight/damage/hit_handlers.h"
#include "flight/weapons/armament_build.h"
#include "flight/weapons/weapon_services.h"
#include "gui/gui_system.h"
#include "core/input/input_queue.h"
#include "gx/GXContext.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/install.h"
#include "missions/campaign/kiosk.h"
#include "missions/files/mission_records.h"
#include "missions/mission_reader.h"
#include "missions/quick/quick_mission.h"
#include "missions/session/results.h"
#include "missions/session/spawning.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"
#include "core/base/net_interface.h"
#include "multi/net_session.h"
#include "app/cockpit_services.h"
#include "objects/cockpit/cockpit.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/render_services.h"
#include "objects/types/figures.h"
#include "scene/views/target_window.h"
#include "objects/types/object_types.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "scene/commands/flight_commands.h"
#include "scene/effects/particles.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"
#include "scene/world/terrain.h"

// The mission editor's services and its slots of the mode stack.
static void InstallMissionEditorWiring();

// The cockpit's ammunition and weapon lines and the aircraft markings
// (part of InstallFlightServices).
static void InstallAircraftMarkings();

static void InstallWeaponReadouts();

// The quick mission generator's slots.
static void InstallQuickMission();

namespace {
// The colour of the cockpit's text lines (0xAARRGGBB).
constexpr uint32_t kHudColour = 0xFFF5DA40;
}  // namespace

WinWindow* MainWindow = nullptr;
int32_t AppActive = 0;
int32_t QuitSeen = 0;
int32_t ExitCode = 0;
int32_t MessageCount = 0;
int32_t FatalBoxShown = 0;
int32_t ScreenSaverSwitchedOff = 0;
int32_t AudioWasPaused = 0;
int32_t RestartRequest = 0;
char RestartMissionPath[260] = {};
int32_t GameMainResult = 0;

namespace {

constexpr const char* kClassName = "VRNClass";

// The stores of an entity the computer pilots fly, or null.
Armament* ArmamentOf(SimEntity* entity) { return entity ? entity->GetArmament() : nullptr; }
constexpr const char* kTitle = "Varnhold";

int gArgc = 0;
char** gArgv = nullptr;
ApplicationTraceHook gTrace = nullptr;
int64_t gFrameLimit = 0;
int64_t gMillisecondLimit = 0;
int64_t gPasses = 0;
float gFlightSecondsLimit = 0.0f;
int32_t gStartSeed = -1;
bool gCloseAsked = false;
// The start could not give the player anything to do (a mission that could
// not be read): the program ends with exit code 1.
bool gStartFailed = false;
// The image converter needs no start-up of its own; the flag keeps the
// start-up and shut-down pair visible.
bool gImageConverterRunning = false;

int CurrentMode() { return TheModeStack.Top(); }

}  // namespace

// The flight model's records and airborne motion for the mission reader,
// and what the airborne model uses of the gear, the text layer and the
// status texts.
void InstallFlightServices() {
  InstallFlightModelServices();
  MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
  MissionFileHooks.motionAirborne = MotionAirborne;
  FlightModelHooks.updateLandingGear = UpdateLandingGear;
  FlightModelHooks.printAt = [](const char* text, int32_t x, int32_t y, uint32_t colour) {
    TextLayerPrintAt(GameTextLayer, text, x, y, colour, 0);
  };
  FlightModelHooks.setStatusText = [](int32_t id, float seconds) { SetStatusText(id, seconds); };
  // Ground contact, wheels and collisions: the model nodes and the status line.
  InstallGroundServices();
  GroundHooks.modelNodePosition = ModelGetNodePosition;
  GroundHooks.setStatusLine = [](const char* text, float seconds) { TextLayerSetStatusLine(GameTextLayer, text, seconds); };
  // The airfields' ground, the stores a crash shakes loose, the model node
  // of a broken-off part (its fragment starts there and shows that part) and
  // the cinema, which holds off collisions.
  GroundHooks.insideAnyAirfield = InsideAnyAirfield;
  GroundHooks.hasBombs = [](Armament* a) { return a->HasBombs(); };
  GroundHooks.hasRockets = [](Armament* a) { return a->HasRockets(); };
  GroundHooks.releaseStores = [](SimEntity*, Armament* a) { a->ReleaseStores(); };
  GroundHooks.partCodeToModelPart = ObjectHooks.partCodeToModelPart = [](int32_t code) {
    return PartCodeToModelPart(static_cast<DamagePartCode>(code));
  };
  GroundHooks.cinemaRunning = CinemaIsRunning;
  // What the models ask of the flight: the wheels on the ground and the
  // gear's kick on the player's stick.
  ObjectHooks.isOnWheels = [](SimEntity* a) { return IsOnWheels(a); };
  ObjectHooks.startForceSlot = [](int slot) {
    if (Settings.UseForceFeedback) StartForceSlot(slot);
  };
  // The damage model's hit handlers, and the weapons with the damage model
  // disabling and announcing the guns that wear out.
  InstallDamageModel();
  InstallWeaponServices();
  WeaponHooks.disableGun = [](SimEntity* owner, int32_t id) { DisableGun(dynamic_cast<AircraftEntity*>(owner), id); };
  WeaponHooks.reportGunFailure = [](SimEntity* owner, int kind) {
    ReportGunFailure(dynamic_cast<AircraftEntity*>(owner), kind);
  };
  // The stations' hardpoints in the models (a rocket fired in a cockpit view
  // leaves from the cockpit model), the bombers' smaller hit boxes, the
  // mission's unlimited rounds and the player's take-over of another
  // aircraft (the session's hot-seat count).
  WeaponHooks.modelNodePosition = ModelGetNodePosition;
  WeaponHooks.cockpitModel = [] { return CockpitModels.cockpit; };
  WeaponHooks.isBomber = IsBomberAircraft;
  WeaponHooks.forceUnlimitedGuns = WorldEventHooks.missionForceUnlimitedGuns = [] {
    return MissionHeader.forceUnlimitedGuns ? 1 : 0;
  };
  WeaponHooks.tookOverAircraft = [] { return MissionStatistics.hotseats > 0 ? 1 : 0; };
  // The guns' force feedback stops with the replica's firing flags.
  WorldEventHooks.forceFeedbackActive = [] { return Settings.UseForceFeedback && ForceFeedbackReady() ? 1 : 0; };
  WorldEventHooks.stopForceSlot = [](int slot) { StopForceSlot(slot); };
  // The rounds' and explosions' effects in the scene.
  InstallImpactEffects();
  // Fire, smoke and flak reach the scene; kills reach the results.
  InstallFlightSessionServices();
  InstallWeaponReadouts();
  InstallAircraftMarkings();
}

// The ammunition and weapon lines of the cockpit: the text layer in the HUD
// colour, placed by the flight display's size and the target window's side.
void InstallWeaponReadouts() {
  WeaponHooks.printAt = [](const char* text, int x, int y) {
    TextLayerPrintAt(GameTextLayer, text, x, y, kHudColour, 0);
  };
  WeaponHooks.screenWidth = [] { return GXCurrent ? int(GXCurrent->screenWidth) : 0; };
  WeaponHooks.screenHeight = [] { return GXCurrent ? int(GXCurrent->screenHeight) : 0; };
  WeaponHooks.weaponReadoutAtTop = [] { return int(WeaponReadoutAtTop); };
}

// The markings the model code paints: the squadron of the aircraft's flight
// from the mission and the pilot's kill tally.
void InstallAircraftMarkings() {
  AircraftMarkingSlots.squadIndex = [](SimEntity* e) -> int32_t {
    auto* flight = e ? dynamic_cast<GroupEntity*>(e->owningGroup) : nullptr;
    if (!flight || flight->Subtype() != GroupFlight || !flight->groupInfo) return -1;
    return reinterpret_cast<const FlightInfo*>(flight->groupInfo)->squadronIndex;
  };
  AircraftMarkingSlots.killTally = [](SimEntity* e) -> int32_t {
    const AircraftEntity* a = AsAircraftEntity(e);
    return a ? a->killCount : 0;
  };
}

// The quick mission generator: its slots in the flights' start and the
// mission file, the editor's world clear and the box of its refusals.
void InstallQuickMission() {
  InstallQuickMissionServices();
  QuickMissionSlots.clearMissionWorld = ClearMissionWorld;
  QuickMissionSlots.stopMusic = MusicStop;
  QuickMissionSlots.messageBox = [](const char* title, const char* text) { ShowErrorMessageBox(title, text); };
}

// The network's error box (the front end's modal box is not built yet).
static void NetMessageBox(const char* title, const char*, const char* text) { ShowErrorMessageBox(title, text); }

void InstallComputerPilots() {
  InstallPatrol();
  InstallAirCombat();
  InstallGunners();
  InstallAirfieldServices();
  // The weapons' fire routine (installed with the flight model before), the
  // stores the pilots fire, release and jettison, and the contact radius of
  // their targets from the collision shapes the flight model uses.
  PilotHooks.fireGuns = EntityHooks.fireGuns;
  PilotHooks.hasRocket262 = [](SimEntity* a) { return ArmamentOf(a) ? ArmamentOf(a)->HasRocket262() : 0; };
  PilotHooks.hasRockets = [](SimEntity* a) { return ArmamentOf(a) ? ArmamentOf(a)->HasRockets() : 0; };
  PilotHooks.armRocketPair = [](SimEntity* a) {
    if (Armament* arm = ArmamentOf(a)) arm->ArmRocketPair();
  };
  PilotHooks.releaseStores = [](SimEntity* a) {
    if (Armament* arm = ArmamentOf(a)) arm->ReleaseStores();
  };
  PilotHooks.jettisonStores = [](SimEntity* a) {
    if (Armament* arm = ArmamentOf(a)) arm->JettisonStores();
  };
  PilotHooks.shapeRow = AircraftShapeRowOf;
  PilotHooks.waypointTarget = GetWaypointTarget;
  // Ground attack and the crippled aircraft (they reach the waypoints
  // through the waypoint actions' slots); the ground units drive their paths.
  InstallGroundAttack();
  InstallGroundBrains();
  GroundBrainHooks.followVehiclePath = FollowVehiclePath;
  GroundBrainHooks.vehicleWaypointReached = VehicleWaypointReached;
  // The world side of the wingman orders; their radio calls wait for the
  // radio.
  WingmanOrderHooks.goToNextWaypoint = [](SimEntity* a) { return GoToNextWaypoint(AsAircraftEntity(a)); };
  WingmanOrderHooks.selectedTarget = [] {
    return EntityHooks.targetWindowSubject ? EntityHooks.targetWindowSubject() : nullptr;
  };
  WingmanOrderHooks.pickRandomWingman = RandomFlightMate;
  WingmanOrderHooks.isParachute = IsParachuteObject;
  // Target classes 1-4 Allied armor, AA, artillery, other; 5-8 the Axis's.
  WingmanOrderHooks.targetClassOf = [](int32_t subtype) {
    static const int kByGroundClass[4] = {1, 3, 2, 4};  // armor, artillery, flak, other
    int32_t side = 0;
    const int32_t c = GroundUnitClass(subtype, &side);
    return c < 0 ? 0 : kByGroundClass[c] + (side == 2 ? 4 : 0);
  };
}

// The airfield traffic in the flight frame and at the mission start, the
// taxi, take-off, landing and bail-out states, the waypoint actions and
// what the pilot's gear, canopy and tower reach of the rooms above the AI.
void InstallAirfieldServices() {
  InstallAirfieldTraffic();
  FlightFrameSlots.updateAirfieldTraffic = UpdateAirfieldTraffic;
  FlightSessionSlots.resetAirfieldTraffic = ResetAirfieldTraffic;
  FlightSessionSlots.resetPlayerTraffic = ResetPlayerTraffic;
  FlightCommandHooks.resetPlayerTraffic = ResetPlayerTraffic;
  FlightCommandHooks.autopilotTakeoffCheck = AutopilotTakeoffCheck;
  FlightStartSlots.placeOnAirbase = PlaceFlightOnAirbase;
  FlightStartSlots.startFollowingWaypoints = [](AircraftEntity* a) {
    if (PilotBrain* b = PilotBrainOf(a)) {
      FollowWaypointAction(b);
      b->skill += RandomOneToN(24);
    }
  };
  WaypointActionHooks.trackWaypoint = [](AircraftEntity* a, int32_t* target, int32_t* targetClass, float* radius,
                                         float* distance) {
    WaypointInfo info{};
    const int32_t action = TrackWaypoint(a, &info, distance);
    *target = info.target;
    *targetClass = info.targetClass;
    *radius = info.reals[2];
    return action;
  };
  WaypointActionHooks.nextWaypointOrDefault = NextWaypointOrDefault;
  PilotSystemHooks.statusText = [](int32_t id, float seconds) { SetStatusText(id, seconds); };
  PilotSystemHooks.playEffect = [](int effect, SimEntity* e) {
    if (FlightCommandHooks.playEffect) FlightCommandHooks.playEffect(effect, e);
  };
  PilotSystemHooks.playStressEffect = [](int effect, SimEntity* e, int left, int right) {
    if (FlightCommandHooks.playStressEffect) FlightCommandHooks.playStressEffect(effect, e, left, right);
  };
  PilotSystemHooks.throwCanopy = [](SimEntity* a, int32_t part, float lifetime) {
    SpawnFragmentWithLifetime(a, lifetime, part);
  };
  PilotSystemHooks.pilotHeadPosition = [](SimEntity* e, float* out) {
    auto* a = AsAircraftEntity(e);
    float local[3];
    constexpr int32_t PilotHeadPart = 174;
    if (!a || !a->model || !ModelGetNodePosition(a->model, PilotHeadPart, local)) return 0;
    Vector3 world;
    RotateOutOfFrame({a->yaw, a->pitch, a->roll}, {local[0], local[1], local[2]}, &world);
    out[0] = a->position[0] + world.x;
    out[1] = a->position[1] + world.y;
    out[2] = a->position[2] + world.z;
    return 1;
  };
  PilotSystemHooks.spawnParachute = SpawnParachuteAt;
  AirfieldTrafficHooks.addMessage = [](const char* text, uint32_t colour) {
    TextLayerAddMessage(GameTextLayer, text, colour);
  };
}

// The mission editor: its services in the mission code, and what its
// screen asks of the mode stack.
void InstallMissionEditorWiring() {
  InstallMissionEditor();
  EditorSlots.startMission = [] { TheModeStack.Push(ModeIdMissionStart, EnterFlightMode, 0); };
  EditorSlots.quitProgram = [] { PushQuitMode(); };
  EditorSlots.returnToShell = [] {
    if (TheModeStack.Top() == ModeIdShellUi) TheModeStack.Pop();
  };
  // Leaving a briefing goes back to the war room it came from.
  EditorSlots.openWarRoom = [](int32_t room) { WarRoomOpen(room); };
  EditorSlots.topModeIsFlight = [] { return TheModeStack.Top() == ModeIdFlight ? 1 : 0; };
  // The in-flight menu's "briefing" opens the editor's briefing dialog.
  InFlightMenuSlots.showMissionBriefing = [] { ShowMissionBriefing(); };
}

// The in-flight edit mode: its entry from the in-flight commands, the keys
// and views it takes over, and the mission restart of its Exit menu.
static void InstallEditModeServices() {
  InstallEditMode();
  EditModeHooks.restartMission = [](const char* missionFile) {
    std::snprintf(RestartMissionPath, sizeof RestartMissionPath, "%s", missionFile);
    RestartRequest = 1;
  };
}

void InstallProgramSlots() {
  InstallTerrainServices();
  InstallWorldEventServices();
  InstallNetworkServices(NetMessageBox);
  // The network screens, their mission dialog and the network briefing.
  InstallNetScreenServices();
  // The network motion pass of the flight frame and the roster freed at its end.
  FlightSessionSlots.netMotionUpdate = [](NetMotionState* state, SimEntity* e) { NetMotionUpdate(state, e); };
  FlightSessionSlots.netMotionReceive = NetMotionReceive;
  FlightSessionSlots.netMotionApplyPending = NetMotionApplyPending;
  FlightSessionSlots.freeRoster = MpRosterFreeAll;
  InstallFlightServices();
  InstallSessionServices();
  // The mission files' slots: load-outs, troop figures, division members, the network's player mask.
  InstallMissionFileServices();
  // The triggers, above the session, are installed by the spine.
  InstallTriggerServices();
  InstallComputerPilots();
  // The world's messages, status texts and chat lines on the scene's text layer.
  InstallWorldSlotServices();
  InstallQuickMission();
  InstallDisplayDeviceLister();
  InstallObjectTypes();
  InstallCockpitServices();
  InstallAudioServices();
  InstallRadioServices();
  InstallMovieServices();
  // The flight's results at its end (the kiosk's kill board among them),
  // and the campaign movies through the shell's movie player; what is wrong
  // with a campaign's files in a box.
  FlightSessionSlots.recordFlightResults = RecordFlightResults;
  CampaignServices.playMovie = ShellPlayMovie;
  CampaignServices.message = [](const char* text) { ShowErrorMessageBox("Campaign", text); };
  InstallCampaignServices();
  InstallControlSounds();
  InstallMissionEditorWiring();
  InstallEditModeServices();
  InstallShellServices();
  // The missions' screens: opened in the front end, leaving it to fly.
  InstallMissionScreenServices();
  // The frame's mission visibility and cinema, the pilots' heads, the crowds.
  InstallFrameServices();
  // The views' questions of the rooms above the scene.
  InstallViewServices();
}

namespace {

void ImageConverterStartup() {
  ApplicationTrace("ImageConverterStartup");
  gImageConverterRunning = true;
}

void ImageConverterShutdown() {
  ApplicationTrace("ImageConverterShutdown");
  gImageConverterRunning = false;
}

// Steps 4 to 9 of the shut-down: shared by the normal end and ErrorExit.
void CloseSubsystems() {
  // A game ended during a flight (its window closed) still has the 3D
  // display running: release it first, so the device gives back its
  // surfaces and the screen its mode before the window goes. Its text
  // layer goes with it.
  TextLayerDestroy();
  if (GXCurrent) StopDisplay();
  if (TheNetInterface.close) {
    ApplicationTrace("NetCloseInterface");
    NetCloseInterface();
  }
  ImageConverterShutdown();
  ApplicationTrace("AudioClose");
  AudioClose();
  ApplicationTrace("ReleaseKeyboardDevice");
  ReleaseKeyboardDevice();
  ApplicationTrace("ReleaseMouseDevice");
  ReleaseMouseDevice();
  if (GUIScreenOpen) {
    ApplicationTrace("GUIClose");
    GUIClose();
  }
  ApplicationTrace("GUIShutdown");
  GUIShutdown();
  // A program closed during a flight still has its session.
  if (SessionLive()) TearDownSession();
  ApplicationTrace("UnmountAllResources");
  UnmountAllResources();
  ApplicationTrace("ShutdownMemoryPools");
  ShutdownMemoryPools();
  ApplicationTrace("DeleteTemporaryMissions");
  if (PreviousMissionPath[0]) DeleteFileForced(PreviousMissionPath);
  DeleteFileForced("cinemasave.mis");
}

void RestoreScreenSaver() {
  if (!ScreenSaverSwitchedOff) return;
  ApplicationTrace("ScreenSaverOn");
  WinSetScreenSaverActive(1);
  ScreenSaverSwitchedOff = 0;
}

// The unattended run limit: asks the window to close once reached.
void CheckRunLimit() {
  ++gPasses;
  if (gCloseAsked || !MainWindow) return;
  bool frames = gFrameLimit > 0 && gPasses >= gFrameLimit;
  bool time = gMillisecondLimit > 0 && TimerMilliseconds() >= gMillisecondLimit;
  bool flown = gFlightSecondsLimit > 0.0f && TheModeStack.Top() == ModeIdFlight && GameTime >= gFlightSecondsLimit;
  if (frames || time || flown) {
    gCloseAsked = true;
    WinPostMessage(MainWindow, WinMsgClose, 0, 0);
  }
}

// Names, once each on the error stream, the command-line words the program
// takes no meaning from: options it does not know and words that are no
// option's value. The run goes on without them.
void ReportUnknownArguments(int count, char** vector) {
  std::vector<std::string> named;
  auto unknown = [&named](const char* word) {
    if (std::find(named.begin(), named.end(), word) != named.end()) return;
    named.emplace_back(word);
    std::fprintf(stderr, "Unknown command-line argument \"%s\": ignored.\n", word);
  };
  for (int i = 1; vector && i < count; ++i) {
    const char* arg = vector[i];
    if (!arg) continue;
    if ((arg[0] != '-' && arg[0] != '/') || !arg[1]) {
      unknown(arg);
      continue;
    }
    const bool attached = arg[2] != 0;
    const bool more = i + 1 < count && vector[i + 1];
    switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
      case 'g':
        break;
      case 'i':
      case 'm':
        // The file or mission: attached, or the next word.
        if (!attached && more) ++i;
        break;
      case 'n':
        if (more) ++i;
        break;
      case 'h':
      case 'j':
        // The transport word, and for a join the host's address.
        if (more) ++i;
        if (std::tolower(static_cast<unsigned char>(arg[1])) == 'j' && i + 1 < count && vector[i + 1]) ++i;
        break;
      default:
        unknown(arg);
        break;
    }
  }
}

// The first mode: a mission named on the command line, or the shell.
void ChooseFirstMode() {
  if (CommandLine.missionFromCommandLine) {
    ApplicationTrace("CommandLineMission");
    if (!ReadMissionForFlight(CommandLine.missionPath)) {
      // The reader said what was wrong with the file; without the menus
      // there is nothing to go back to.
      std::fprintf(stderr, "No flight: the mission \"%s\" could not be read.\n", CommandLine.missionPath);
      gStartFailed = true;
      PushQuitMode();
      return;
    }
    TheModeStack.Push(ModeIdMissionStart, EnterFlightMode, 0);
    TimeFactor = 1.0f;
    ApplicationTrace("FirstMode 4");
  } else if (!GUIShellAvailable() && !(CommandLine.networkStart && CommandLine.networkUnderstood)) {
    // No menus to show: an empty window no key closes helps nobody.
    std::fprintf(stderr, "There are no menus yet: start a mission with -M<mission name> (for example "
                         "varnhold -Mfreeflight).\n");
    // Nothing the player asked for can run: the start failed.
    gStartFailed = true;
    PushQuitMode();
  } else {
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
    ApplicationTrace("FirstMode 2");
    TheModeStack.RunTop();
  }
}

}  // namespace

void SetApplicationTraceHook(ApplicationTraceHook hook) { gTrace = hook; }

void ApplicationTrace(const char* step) {
  if (gTrace) gTrace(step);
}

bool ApplicationTraceOn() { return gTrace != nullptr; }

void SetStartSeed(int32_t seed) { gStartSeed = seed; }

void SetFlightTimeLimit(float seconds) { gFlightSecondsLimit = seconds > 0.0f ? seconds : 0.0f; }

void SetRunLimit(int64_t frames, int64_t milliseconds) {
  gFrameLimit = frames > 0 ? frames : 0;
  gMillisecondLimit = milliseconds > 0 ? milliseconds : 0;
  gPasses = 0;
  gCloseAsked = false;
}

int VarnholdMain(int argc, char** argv) {
  if (!InitApplication(argc, argv)) return 0;
  while (PumpMessages(nullptr)) {
  }
  MainWindow = nullptr;
  WinShutdownVideo();
  return GameMainResult != 0 ? GameMainResult : ExitCode;
}

int InitApplication(int argc, char** argv) {
  gArgc = argc;
  gArgv = argv;
  WinCatchTerminationSignals();
  if (!InitMemoryPools()) return 0;

  char folder[FILE_PATH_MAX];
  if (WinGetCurrentDirectory(folder, sizeof folder) && std::strlen(folder) < FILE_PATH_MAX) {
    char* cut = std::strrchr(folder, '\\');
    if (cut) {
      // The parent of the start folder; the root stays the root.
      cut[cut[-1] == ':' ? 1 : 0] = 0;
      WinSetCurrentDirectory(folder);
    }
  }

  if (!WinRegisterClass(kClassName, MainWindowProc)) return 0;
  MainWindow = WinCreateWindow(kClassName, kTitle);
  if (!MainWindow) {
    std::fprintf(stderr, "Cannot create the game window.\n");
    return 0;
  }
  if (WinVideoFellBack()) {
    // Nobody can close a window that is not shown: end after a few seconds
    // unless the caller set a limit of its own.
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "varnhold: no display could be opened (DISPLAY=%s): running headless%s\n",
                 display ? display : "", gFrameLimit || gMillisecondLimit || gFlightSecondsLimit > 0.0f ? "" : " for 3 seconds");
    if (!gFrameLimit && !gMillisecondLimit && gFlightSecondsLimit <= 0.0f) gMillisecondLimit = 3000;
  }
  WinShowWindow(MainWindow, 1);
  ShowSplash(nullptr);
  GameThreadMain(nullptr);
  return 1;
}

intptr_t MainWindowProc(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The window is freed once this message returns: nothing may use it later
  // (an ErrorExit raises the main window), so the handle is cleared first.
  if (message == WinMsgDestroy && window == MainWindow) MainWindow = nullptr;
  if (FatalBoxShown) return WinDefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WinMsgDestroy:
      WinPostQuitMessage(0);
      return 0;
    case WinMsgSetFocus:
    case WinMsgKillFocus:
      return 0;
    case WinMsgEraseBackground:
      return 1;
    case WinMsgActivateApp:
      ActivateApp(wParam != 0 ? 1 : 0);
      return WinDefWindowProc(window, message, wParam, lParam);
    case WinMsgSetCursor:
      WinShowCursor(0);
      return 0;
    case WinMsgSocketNotice:
      net_handle_message(window, message, wParam, lParam);
      return 0;
    default:
      return WinDefWindowProc(window, message, wParam, lParam);
  }
}

void ActivateApp(int32_t active) {
  bool becomingActive = !AppActive && active;
  bool becomingInactive = AppActive && !active;
  AppActive = active;

  if (GXCurrent) {
    if (becomingActive) GXCurrent->restore();
    if (becomingInactive) GXCurrent->suspend();
  }
  if (becomingActive) {
    FrontEndActivated();
  }
  SetInputDevicesActive(active ? 1 : 0);
  if (AudioIsOpen()) {
    if (becomingActive && !AudioWasPaused) AudioResume();
    if (becomingInactive) {
      AudioWasPaused = AudioIsPaused();
      if (!AudioWasPaused) AudioPause();
    }
  }
}

int GameThreadMain(void*) {
  // There is no structured exception guard here: a fault inside the game
  // goes to the system, as the default crash hook lets it.
  GameMainResult = GameMain();
  WinPostQuitMessage(0);
  return 0;
}

int PumpMessages(int32_t* active) {
  WinMessage m;
  while (WinPeekMessage(&m, 0)) {
    WinPeekMessage(&m, 1);
    if (m.message == WinMsgQuit) {
      if (!QuitSeen) ExitCode = static_cast<int32_t>(static_cast<intptr_t>(m.wParam));
      QuitSeen = 1;
    } else {
      ++MessageCount;
    }
    WinDispatchMessage(&m);
  }
  if (active) *active = AppActive;
  // The main loop and the modal boxes' loops both come through here.
  TraceSessionChanges();
  return QuitSeen ? 0 : 1;
}

int GameMain() {
  gStartFailed = false;
  SetErrorExitHook(ErrorExitShutdown);
  ApplicationTrace("ScreenSaverOff");
  if (WinScreenSaverActive()) {
    WinSetScreenSaverActive(0);
    ScreenSaverSwitchedOff = 1;
  }
  ApplicationTrace("ParseCommandLine");
  ParseCommandLine(gArgc, gArgv);
  ReportUnknownArguments(gArgc, gArgv);
  ApplicationTrace("InitTimer");
  FrameClamp = {&NetworkGame, &Settings.NoMinFPS};
  InitTimer();
  SeedRandom(static_cast<int16_t>(gStartSeed >= 0 ? gStartSeed : TimerStartCounter & 0xFFFF));
  TheModeStack.Init();
  AppActive = 1;
  TheInputServices.currentMode = CurrentMode;
  InstallProgramSlots();
  ImageConverterStartup();
  ApplicationTrace("MountResources");
  MountResources("*.sqi");
  // The archives every run needs, each named once, here, when missing (not
  // later by every table, picture or model looked for in it).
  ReportMissingArchive("tables.sqi", "no flight can start without the game's tables");
  ReportMissingArchive("ui.sqi", "the front end has no menus");
  ReportMissingArchive("models.sqi", "aircraft, vehicles and buildings have no models");
  SetModelArchive("models.sqi");
  RegisterMissionDataPaths();
  ApplicationTrace("LoadSettings");
  LoadSettings();
  ApplicationTrace("LoadKeyMap");
  LoadKeyMap();
  PumpMessages(nullptr);
  ApplicationTrace("GUIInit");
  GUIInit();
  ApplicationTrace("InitJoysticks");
  InitJoysticks();
  ApplicationTrace("CreateKeyboardDevice");
  if (!CreateKeyboardDevice()) {
    std::fprintf(stderr, "The keyboard device cannot be created.\n");
    return 4;
  }
  ApplicationTrace("CreateMouseDevice");
  if (!CreateMouseDevice()) {
    std::fprintf(stderr, "The mouse device cannot be created.\n");
    return 5;
  }
  ApplicationTrace("AudioOpen");
  if (!AudioOpen(MainWindow)) std::fprintf(stderr, "The audio library cannot be opened: no sound.\n");
  PumpMessages(nullptr);
  DestroySplash();
  GameType = GameFrontEnd;
  ChooseFirstMode();
  if (CommandLine.networkStart && CommandLine.networkUnderstood) {
    TheModeStack.RunTop();
    ApplicationTrace("NetStartFromCommandLine");
    NetStartFromCommandLine();
  }
  NetMotionInstallPolicies();
  InstallPeerAircraftTrace();
  InstallNetScreenTrace();

  ApplicationTrace("MainLoop");
  while (TheModeStack.Top() != ModeIdQuit) {
    if (!PumpMessages(nullptr)) PushQuitMode();
    if (RestartRequest) RestartMission();
    // A mission's trigger asked for the next mission.
    if (LoadNextMissionPending && TakeNextMissionRequest(RestartMissionPath, sizeof RestartMissionPath))
      RestartMission();
    bool flight = TheModeStack.Top() == ModeIdFlight;
    if (flight) ArmamentSyncClearMarks();
    if (TheModeStack.Top() != ModeIdMissionStart) UpdateInput();
    if (TheNetInterface.service) TheNetInterface.service();
    TheModeStack.RunTop();
    if (TheModeStack.Top() == ModeIdFlight) ArmamentSyncSend();
    CheckRunLimit();
  }

  ApplicationTrace("SaveSettings");
  SaveSettings();
  ApplicationTrace("SaveKeyMap");
  SaveKeyMap();
  TheModeStack.Pop();
  if (TheModeStack.Top() == ModeIdShellUi) {
    ApplicationTrace("GUIClose");
    GUIClose();
  }
  if (CommandLine.gaugeTest) WriteFrameRateLog();
  CloseSubsystems();
  RestoreScreenSaver();
  SetErrorExitHook(nullptr);
  ApplicationTrace("End");
  return gStartFailed ? 1 : 0;
}

void ErrorExitShutdown() {
  ApplicationTrace("ErrorExit");
  if (CommandLine.gaugeTest) WriteFrameRateLog();
  CloseSubsystems();
  // The player's desktop gets its screen saver back even after a failure.
  RestoreScreenSaver();
  FatalBoxShown = 1;
  WinSetForegroundWindow(MainWindow);
}

void RestartMission() {
  ApplicationTrace("RestartMission");
  ClearMissionWorld();
  ReadMissionFile(RestartMissionPath);
  LoadFlightCockpit();
  RestartRequest = 0;
  CinemaState.cinema = 0;
  CinemaState.cinemaFade = 0;
  SetCockpitView();
  if (!StartMissionFlight()) {
    TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0);
    return;
  }
  AutopilotOn = 0;
  UpdateDayColours();
}

void WriteFrameRateLog() {
  if (!CommandLine.gaugeTest) return;
  ApplicationTrace("WriteFrameRateLog");
  char path[FILE_PATH_MAX];
  if (!GetProgramFolder(path, sizeof path) || std::strlen(path) + 7 >= sizeof path) path[0] = 0;
  std::strcat(path, "fps.txt");
  FILE* f = WinOpenFile(path, "wt");
  if (!f) return;
  const FrameRateStatsRecord& s = FrameRateStats;
  double average = s.realSeconds > 0.0 ? s.frames / s.realSeconds : 0.0;
  std::fprintf(f, "%.2f Varnhold v%s\n", average, VarnholdVersion);
  std::fprintf(f, "%.2f Min\n", s.lowestFps);
  std::fprintf(f, "%.2f Max\n", s.highestFps);
  std::fclose(f);
}
