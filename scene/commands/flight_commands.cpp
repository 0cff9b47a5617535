// The two key-event handlers of the flight, their gates and the order of
// their tests, the take-over of another aircraft of the player's flight and
// the ammunition lines.
//
// A command's test also keeps its press latch (a held key fires once), and
// only a release event that reaches the test clears it: so every test is
// made, in the order below, on every event, until a gate returns early.
#include "audio/ambient_sound.h"
#include "audio/sound_effects.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/input/input_update.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "objects/cockpit/insets.h"
#include "platform/input/key_codes.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"
#include "scene/commands/radio_commands.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/frame_stats.h"
#include "scene/views/views.h"
#include "scene/views/view_commands.h"

using namespace commands;

FlightCommandServices FlightCommandHooks = {};
FlightCommandState FlightCommands = {1.0f, 0, 0, 0, nullptr, 0, 0, 0, 0, 0};

namespace {

int gKey, gShift, gCtrl, gAlt;  // the event being handled

bool Match(int id) { return MatchCommandKey(id, gKey, gShift, gCtrl, gAlt) != 0; }
void Slot(void (*slot)()) { Call(slot); }
void Order(int order) {
  if (FlightCommandHooks.wingmanOrder) FlightCommandHooks.wingmanOrder(order);
}

// Pauses for a dialog: a flight already paused is resumed and paused again,
// so it ends paused with the pause line showing.
void PauseForDialog() {
  if (TimeFactor == 0.0f) TogglePause();
  TogglePause();
}

bool CtrlAndAltDown() {
  return (KeyDown(KeyCode::LeftAlt) || KeyDown(KeyCode::RightAlt)) &&
         (KeyDown(KeyCode::LeftCtrl) || KeyDown(KeyCode::RightCtrl));
}

void StartEditMode() {
  FlightCommands.editMode = FlightCommands.editModeCompanion = 1;
  SelectTrackView();
  if (FlightCommands.editMode) {
    Slot(FlightCommandHooks.openEditModeWindow);
    Play(SoundCtrlSwitch);
    FlightCommands.editModeSubject = ViewSubject;
    FlightCommands.editModeSelection = 0;
  }
  PauseForDialog();
}

// The one the player may take over: of the player's flight and side, not
// a bomber, not the V1, not a wreck.
bool TakeOverCandidate(SimEntity* e, const AircraftEntity* player) {
  auto* a = AsAircraftEntity(e);
  if (!a || a == player) return false;
  if (a->owningGroup != player->owningGroup || a->side != player->side) return false;
  const int32_t subtype = a->Subtype();
  if (FlightCommandHooks.isBomberType && FlightCommandHooks.isBomberType(subtype)) return false;
  return subtype != SubtypeV1 && a->totalDamage < 100.0f;
}

void StopSound(int effect, SimEntity* e) {
  if (FlightCommandHooks.stopEffect) FlightCommandHooks.stopEffect(effect, e);
}

}  // namespace

void ResetFlightCommands() {
  FlightCommands = {};
  FlightCommands.savedTimeFactor = 1.0f;
}

void HandleCommandKey(int key, int shift, int ctrl, int alt) {
  HandleMiscCommand(key, shift, ctrl, alt);
  if (FlightCommandHooks.handleViewCommand) FlightCommandHooks.handleViewCommand(key, shift, ctrl, alt);
  HandleFlightCommand(key, shift, ctrl, alt);
  if (FlightCommandHooks.handleScreenCommand) FlightCommandHooks.handleScreenCommand(key, shift, ctrl, alt);
}

void HandleFlightCommand(int key, int shift, int ctrl, int alt) {
  gKey = key, gShift = shift, gCtrl = ctrl, gAlt = alt;
  const bool net = InNetworkPlay();
  if (Match(CmdWaypointInfo)) Slot(FlightCommandHooks.showWaypointInfo);
  if (Match(CmdInFlightMenu) && !net) Slot(FlightCommandHooks.openInFlightMenu);
  if (Match(CmdTimeCompressionFast)) TimeCompressionFaster();
  if (Match(CmdTimeCompressionSlow)) TimeCompressionSlower();
  if (Match(CmdQuitFlight)) {
    if (net) {
      QuitCurrentFlight();
    } else if (!FlightCommands.exitDialogOpen) {
      FlightCommands.exitDialogOpen = 1;
      Slot(FlightCommandHooks.openExitConfirm);
      PauseForDialog();
    }
  }
  if (Match(CmdStopTime) && !net) TogglePause();
  if (Match(CmdTextOnOffToggle) && GameTextLayer) {
    if (GameTextLayer->hidden)
      TextLayerShow(GameTextLayer);
    else
      TextLayerHide(GameTextLayer);
  }
  if (Match(CmdRevivePlane)) RevivePlayer();
  if (Match(CmdDifficulty) && !net) CycleDifficulty();
  if (TimeFactor == 0.0f) return;

  if (Match(CmdPlayerEnterText) && Ask(FlightCommandHooks.netInterfaceOpen)) {
    ChatEntry.active = ChatEntry.active ? 0 : 1;
    ChatEntry.recipientChosen = 0;
    ChatEntry.sending = 0;
  }
  if (!PilotActive()) return;

  if (Match(CmdAirInformation)) Slot(FlightCommandHooks.radioRequestTargetNet);
  if (Match(CmdGroundInformation)) Slot(FlightCommandHooks.radioRequestGroundTargetNet);
  if (Match(CmdBugOut)) Order(5);
  if (Match(CmdMethanolToggle)) ToggleMethanol();
  if (Match(CmdTightFormation)) Order(4);
  if (Match(CmdLooseFormation)) Order(1);
  if (Match(CmdNextWaypoint)) Slot(FlightCommandHooks.nextWaypoint);
  if (Match(CmdPreviousWaypoint)) Slot(FlightCommandHooks.previousWaypoint);
  if (Match(CmdAirTargetPosition)) Slot(FlightCommandHooks.radioRequestTargetCoordinates);
  if (Match(CmdGroundTargetPosition)) Slot(FlightCommandHooks.radioRequestGroundTargetCoordinates);
  if (Match(CmdWingAttackSpecific)) {
    if (net) {
      if (FlightCommandHooks.orderWingmenAttack) FlightCommandHooks.orderWingmenAttack(0);
    } else {
      Slot(FlightCommandHooks.orderWingmenAttackTarget);
    }
  }
  if (Match(CmdWingAttackGeneric) && net && FlightCommandHooks.orderWingmenAttack)
    FlightCommandHooks.orderWingmenAttack(1);
  if (Match(CmdReplyYes)) Order(6);
  if (Match(CmdReplyNo)) Order(7);
  if (Match(CmdBreakHigh)) Order(8);
  if (Match(CmdBreakLow)) Order(9);
  if (Match(CmdAutoPilotToggle)) AutoPilotToggle();
  if (AutopilotOn) return;

  if (Match(CmdGearToggle)) ToggleGear();
  if (Match(CmdBrakes)) ToggleBrakes();
  if (Match(CmdEngineToggle)) TogglePlayerEngines();
  if (Match(CmdFlapRetract)) RetractFlaps();
  if (Match(CmdFlapExtend)) ExtendFlaps();
  if (Match(CmdStabilityToggle)) ToggleStability();
  if (Match(CmdJetisonFuel)) JettisonFuel();
  if (Match(CmdJetisonAll)) JettisonAll();
  const bool ownView = ViewSubject == PlayerEntity;
  if (Match(CmdSwitchGuns) && ownView) SwitchGuns();
  if (Match(CmdSwitchWeapons) && ownView) SwitchWeapons();
  if (ThrottleAxisPresent()) return;

  const int presets[5] = {CmdZeroThrottle, CmdQuarterThrottle, CmdHalfThrottle, CmdThreeQuarterThrottle,
                          CmdFullThrottle};
  for (int i = 0; i < 5; ++i)
    if (Match(presets[i])) SetThrottlePreset(i);
}

void HandleMiscCommand(int key, int shift, int ctrl, int alt) {
  gKey = key, gShift = shift, gCtrl = ctrl, gAlt = alt;
  const bool net = InNetworkPlay();
  if (Match(CmdDebugFontTest)) ToggleFrameStats();
  if (Match(CmdDebugPlane)) TakeOverAircraft();
  // Commands 120, 121, 125 and 127 are bound and tested, and do nothing.
  Match(120);
  Match(121);
  if (Match(123)) Slot(FlightCommandHooks.reportAllPools);
  Match(125);
  Match(127);
  if (Match(130) && ViewSubject && ViewSubject->Category() == CategoryVehicle) {
    // The player drives the vehicle the main view follows, until the view
    // leaves it.
    if (auto* v = dynamic_cast<VehicleEntity*>(ViewSubject))
      if (VehicleController* brain = v->Ground()) brain->playerDriven = 1;
  }
  if (Match(CmdQuitToWindows)) {
    FlightCommands.quitProgram = 1;
    QuitCurrentFlight();
  }
  if (CtrlAndAltDown() && key == KeyCode::Y && !FlightCommands.editMode && !net) StartEditMode();
  if (CtrlAndAltDown() && key == KeyCode::T && !net) Slot(FlightCommandHooks.toggleSpitfireWingFlap);
}

void TakeOverAircraft() {
  if (InNetworkPlay()) {
    Message("Function Not Available in Multi-Player\n");
    return;
  }
  AircraftEntity* old = Player();
  if (!old) return;
  SimEntity* e = AircraftAfter(old->id);
  if (!e) e = FirstAircraft();
  AircraftEntity* taken = nullptr;
  for (int wraps = 0; e && wraps < 2;) {
    if (TakeOverCandidate(e, old)) {
      taken = AsAircraftEntity(e);
      break;
    }
    e = NextAircraft();
    if (!e) {
      e = FirstAircraft();
      ++wraps;
    }
  }
  if (!taken) {
    Message("No Valid Aircraft Available For Takeover\n");
    return;
  }
  StopSound(SoundEngine, old);
  StopSound(SoundEngineLoop, taken);
  constexpr uint32_t PlayerFlags = EntityFlagPlayer | EntityFlagPlayerToo;
  taken->flags |= PlayerFlags;
  old->flags &= ~PlayerFlags;
  PlayerEntity = taken;
  // The new aircraft's pilot flies on until the player takes the controls.
  AutopilotOn = 1;
  Slot(FlightCommandHooks.requestSoundRescan);
  Message("Switching Control To New User Plane\n");
  if (ViewSubject == old) {
    ViewSubject = taken;
    Slot(FlightCommandHooks.resetPlayerTraffic);
  }
  Slot(FlightCommandHooks.loadCockpitModels);
  ++(FlightCommandHooks.hotSeats ? *FlightCommandHooks.hotSeats : FlightCommands.hotSeatCount);
}

void DrawPlayerAmmoTexts() {
  AircraftEntity* a = Player();
  if (!a || !a->armament) return;
  if (a->armament->gunTextUntil > 0) a->armament->DrawGunText();
  if (a->armament->weaponTextUntil > 0) a->armament->DrawWeaponText();
}

void InstallFlightCommands() {
  TheInputServices.handleCommandKey = HandleCommandKey;
  TheInputServices.handleHeldFlightCommands = HandleHeldFlightCommands;
  TheInputServices.drawPlayerAmmoTexts = DrawPlayerAmmoTexts;
  TheInputServices.playerPresent = [] { return PlayerEntity ? 1 : 0; };
  TheInputServices.playerPilotActive = [] { return PilotActive() ? 1 : 0; };
  WorldEventHooks.playerAutopilot = [] { return static_cast<int>(AutopilotOn); };
  // The view commands and the radio and wingman commands (the waypoint
  // commands come from the spine).
  FlightCommandServices& h = FlightCommandHooks;
  h.handleViewCommand = HandleViewCommand;
  h.handleScreenCommand = HandleScreenCommand;
  // The engine sounds of a take-over, the ambient rescan after it and after
  // a revival, the pop-up instruments' readings and the pool report.
  h.stopEffect = StopEffect;
  h.requestSoundRescan = RequestSoundRescan;
  h.updatePopupInstruments = UpdatePopupInstruments;
  h.reportAllPools = [] { ReportAllPools(); };
  h.radioRequestTargetNet = RadioRequestTargetNet;
  h.radioRequestGroundTargetNet = RadioRequestGroundTargetNet;
  h.radioRequestTargetCoordinates = RadioRequestTargetCoordinates;
  h.radioRequestGroundTargetCoordinates = RadioRequestGroundTargetCoordinates;
  h.wingmanOrder = GiveWingmanOrder;
  h.orderWingmenAttack = OrderWingmenAttack;
  h.orderWingmenAttackTarget = OrderPlayerWingmenAttackTarget;
  ViewCommandHooks.resetSeatOffsets = ResetSeatOffsets;
}
