#include "app/slot_report.h"

#include <cstring>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "audio/ambient_sound.h"
#include "audio/music.h"
#include "ai/airfield/traffic.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "audio/audio_system.h"
#include "audio/radio/radio.h"
#include "core/world/world_event_hooks.h"
#include "editor/editor_screen.h"
#include "flight/damage/damage_fire.h"
#include "flight/damage/damage_services.h"
#include "flight/damage/flak.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/weapons/weapon_services.h"
#include "gui/gui_system.h"
#include "gui/inflight/in_flight_menu.h"
#include "missions/campaign/campaign.h"
#include "missions/files/mission_records.h"
#include "missions/screens/mission_screens.h"
#include "missions/screens/quick_screen.h"
#include "missions/session/session.h"
#include "missions/quick/quick_mission.h"
#include "missions/session/spawning.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/waypoints/waypoints.h"
#include "multi/net/net_core.h"
#include "multi/screens/lobby_session.h"
#include "multi/screens/net_screens.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/render_services.h"

namespace {

struct Slot {
  const char* subsystem;
  const char* name;
  bool (*filled)();
};

#define VH_SLOT(subsystem, record, field) \
  Slot { subsystem, #record "." #field, [] { return record.field != nullptr; } }

// Test-only slots (the frame clock, the step names and the audio tick's
// stand-in of FlightFrameSlots) are not listed: the program leaves them
// empty on purpose.
const Slot kSlots[] = {
    VH_SLOT("flight", FlightModelHooks, motionBallistic),
    VH_SLOT("flight", FlightModelHooks, updateLandingGear),
    VH_SLOT("flight", FlightModelHooks, playStressEffect),
    VH_SLOT("flight", FlightModelHooks, printAt),
    VH_SLOT("flight", FlightModelHooks, setStatusText),
    VH_SLOT("flight", FlightModelHooks, radioSay),
    VH_SLOT("flight", FlightModelHooks, playerFlightPosition),
    VH_SLOT("weapons", WeaponHooks, modelNodePosition),
    VH_SLOT("weapons", WeaponHooks, cockpitModel),
    VH_SLOT("weapons", WeaponHooks, mainViewSubject),
    VH_SLOT("weapons", WeaponHooks, secondViewSubject),
    VH_SLOT("weapons", WeaponHooks, lockedTarget),
    VH_SLOT("weapons", WeaponHooks, mainViewMode),
    VH_SLOT("weapons", WeaponHooks, mainCameraPosition),
    VH_SLOT("weapons", WeaponHooks, playEffect),
    VH_SLOT("weapons", WeaponHooks, stopEffect),
    VH_SLOT("weapons", WeaponHooks, radioSay),
    VH_SLOT("weapons", WeaponHooks, playerFlightPosition),
    VH_SLOT("weapons", WeaponHooks, startForceSlot),
    VH_SLOT("weapons", WeaponHooks, stopForceSlot),
    VH_SLOT("weapons", WeaponHooks, printAt),
    VH_SLOT("weapons", WeaponHooks, screenWidth),
    VH_SLOT("weapons", WeaponHooks, screenHeight),
    VH_SLOT("weapons", WeaponHooks, weaponReadoutAtTop),
    VH_SLOT("weapons", WeaponHooks, tookOverAircraft),
    VH_SLOT("weapons", WeaponHooks, aimGunAtTarget),
    VH_SLOT("weapons", WeaponHooks, reactToHit),
    VH_SLOT("weapons", WeaponHooks, isCannonArmed),
    VH_SLOT("weapons", WeaponHooks, isBomber),
    VH_SLOT("weapons", WeaponHooks, disableGun),
    VH_SLOT("weapons", WeaponHooks, reportGunFailure),
    VH_SLOT("weapons", WeaponHooks, forceUnlimitedGuns),
    VH_SLOT("weapons", WeaponHooks, countGunnery),
    VH_SLOT("weapons", WeaponHooks, armamentSyncMark),
    VH_SLOT("weapons", WeaponHooks, spawnHitDebris),
    VH_SLOT("weapons", WeaponHooks, spawnSmallHitDebris),
    VH_SLOT("weapons", WeaponHooks, spawnGroundHitDust),
    VH_SLOT("weapons", WeaponHooks, spawnGroundBurst),
    VH_SLOT("weapons", WeaponHooks, spawnImpactEffect),
    VH_SLOT("weapons", WeaponHooks, shakeVehicle),
    VH_SLOT("weapons", WeaponHooks, markObjectHit),
    VH_SLOT("weapons", WeaponHooks, addCrater),
    VH_SLOT("world", WorldEventHooks, missionForceUnlimitedGuns),
    VH_SLOT("world", WorldEventHooks, spawnImpactEffect),
    VH_SLOT("world", WorldEventHooks, addCrater),
    VH_SLOT("world", WorldEventHooks, forceFeedbackActive),
    VH_SLOT("world", WorldEventHooks, stopForceSlot),
    VH_SLOT("world", GroundHooks, motionAirborne),
    VH_SLOT("world", GroundHooks, modelNodePosition),
    VH_SLOT("world", GroundHooks, setStatusLine),
    VH_SLOT("world", GroundHooks, insideAnyAirfield),
    VH_SLOT("world", GroundHooks, spawnGroundDust),
    VH_SLOT("world", GroundHooks, hasBombs),
    VH_SLOT("world", GroundHooks, hasRockets),
    VH_SLOT("world", GroundHooks, releaseStores),
    VH_SLOT("world", GroundHooks, partCodeToModelPart),
    VH_SLOT("world", GroundHooks, cinemaRunning),
    VH_SLOT("damage", FlakHooks, radioFlakWarning),
    VH_SLOT("damage", FlakHooks, isBomber),
    VH_SLOT("damage", FlakHooks, groupActive),
    VH_SLOT("damage", FlakHooks, burstParticles),
    VH_SLOT("damage", FlakHooks, viewGroundBounds),
    VH_SLOT("damage", FlakHooks, startBuffet),
    VH_SLOT("damage", DamageFireHooks, emitBurnSmoke),
    VH_SLOT("damage", DamageFireHooks, spawnSmokePuff),
    VH_SLOT("damage", DamageFireHooks, terrainHeight),
    VH_SLOT("objects", AircraftMarkingSlots, squadIndex),
    VH_SLOT("objects", AircraftMarkingSlots, killTally),
    VH_SLOT("objects", ObjectHooks, partCodeToModelPart),
    VH_SLOT("objects", ObjectHooks, isOnWheels),
    VH_SLOT("objects", ObjectHooks, startForceSlot),
    VH_SLOT("ai", PilotHooks, fireGuns),
    VH_SLOT("ai", PilotHooks, hasRocket262),
    VH_SLOT("ai", PilotHooks, hasRockets),
    VH_SLOT("ai", PilotHooks, armRocketPair),
    VH_SLOT("ai", PilotHooks, releaseStores),
    VH_SLOT("ai", PilotHooks, jettisonStores),
    VH_SLOT("ai", PilotHooks, shapeRow),
    VH_SLOT("missions", MissionFlightSlots, frame),
    VH_SLOT("missions", MissionFlightSlots, missionEnd),
    VH_SLOT("missions", FlightStartSlots, placeOnAirbase),
    VH_SLOT("missions", FlightStartSlots, startFollowingWaypoints),
    VH_SLOT("missions", FlightStartSlots, quickMissionSeparation),
    VH_SLOT("missions", QuickMissionSlots, messageBox),
    VH_SLOT("missions", QuickMissionSlots, clearMissionWorld),
    VH_SLOT("missions", QuickMissionSlots, stopMusic),
    VH_SLOT("missions", TriggerServices, endMission),
    VH_SLOT("missions", CampaignServices, playMovie),
    VH_SLOT("session", FlightFrameSlots, updateAirfieldTraffic),
    VH_SLOT("session", FlightSessionSlots, resetAirfieldTraffic),
    VH_SLOT("session", FlightSessionSlots, resetPlayerTraffic),
    VH_SLOT("session", FlightSessionSlots, netMotionUpdate),
    VH_SLOT("session", FlightSessionSlots, netMotionReceive),
    VH_SLOT("session", FlightSessionSlots, netMotionApplyPending),
    VH_SLOT("session", FlightSessionSlots, recordFlightResults),
    VH_SLOT("session", FlightSessionSlots, freeRoster),
    VH_SLOT("sound", AmbientWorld, viewSubject),
    VH_SLOT("sound", AmbientWorld, angleOfAttack),
    VH_SLOT("sound", AmbientWorld, hasFlightState),
    VH_SLOT("sound", AmbientWorld, cinemaRunning),
    VH_SLOT("sound", AmbientWorld, rollingInAirfield),
    VH_SLOT("sound", AmbientWorld, storeMotorBurning),
    VH_SLOT("sound", AmbientWorld, nearestEnemyAircraft),
    VH_SLOT("sound", AmbientWorld, radioEntityCategory),
    VH_SLOT("sound", AmbientWorld, radioReportDamage),
    VH_SLOT("sound", AmbientWorld, radioTargetUpdate),
    VH_SLOT("sound", AmbientWorld, radioReportHit),
    VH_SLOT("sound", AmbientWorld, radioSay),
    VH_SLOT("sound", AmbientWorld, forceJolt),
    VH_SLOT("sound", AmbientWorld, playerSide),
    VH_SLOT("sound", MusicFlight, playerPilotState),
    VH_SLOT("sound", MusicFlight, objectivesOpen),
    VH_SLOT("radio", AudioPeers, radioTick),
    VH_SLOT("radio", AudioPeers, radioInitBuffers),
    VH_SLOT("radio", AudioPeers, radioReportDamage),
    VH_SLOT("radio", RadioHooks, addCaption),
    VH_SLOT("radio", RadioHooks, cinemaRunning),
    VH_SLOT("radio", PilotHooks, reportContact),
    VH_SLOT("radio", PilotHooks, bailOutCall),
    VH_SLOT("radio", PilotHooks, cancelRadioChannel),
    VH_SLOT("radio", PilotHooks, wingmanCall),
    VH_SLOT("radio", WingmanOrderHooks, radioSay),
    VH_SLOT("radio", WingmanOrderHooks, wingAttackArguments),
    VH_SLOT("radio", AirfieldTrafficHooks, radioSay),
    VH_SLOT("radio", AirfieldTrafficHooks, callsignCodes),
    VH_SLOT("radio", DamageHooks, radioDamageReport),
    VH_SLOT("radio", WorldEventHooks, radioSayFromEvent),
    VH_SLOT("radio", SessionSteps, radioShutdown),
    VH_SLOT("radio", TriggerServices, radioSay),
    VH_SLOT("radio", WaypointServices, radioReportWaypoint),
    VH_SLOT("gui", GUIModeSlots, closeShellUi),
    VH_SLOT("gui", GUIModeSlots, topModeIsScreen),
    VH_SLOT("gui", InFlightMenuSlots, createMapView),
    VH_SLOT("gui", InFlightMenuSlots, showMissionBriefing),
    VH_SLOT("gui", InFlightMenuSlots, quitProgram),
    VH_SLOT("gui", InFlightMenuSlots, startedFromCommandLine),
    VH_SLOT("shell", ShellRoomSlots, topMode),
    VH_SLOT("shell", ShellRoomSlots, popMode),
    VH_SLOT("shell", ShellRoomSlots, pushShellFrame),
    VH_SLOT("shell", ShellRoomSlots, pushScreenMode),
    VH_SLOT("shell", ShellRoomSlots, pushMissionStart),
    VH_SLOT("shell", ShellRoomSlots, pushQuit),
    VH_SLOT("shell", ShellRoomSlots, musicCue),
    VH_SLOT("shell", ShellRoomSlots, musicStop),
    VH_SLOT("shell", ShellRoomSlots, missionEditorProc),
    VH_SLOT("shell", ShellRoomSlots, optionsMenuOpen),
    VH_SLOT("shell", ShellRoomSlots, showMissionList),
    VH_SLOT("shell", ShellRoomSlots, showCampaign),
    VH_SLOT("shell", ShellRoomSlots, showConnection),
    VH_SLOT("shell", ShellRoomSlots, showQuickMission),
    VH_SLOT("shell", ShellRoomSlots, showKioskScreen),
    VH_SLOT("shell", ShellRoomSlots, forgetEditorMenu),
    VH_SLOT("shell", ShellRoomSlots, clearMissionWorld),
    VH_SLOT("shell", ShellRoomSlots, editorLoadMission),
    VH_SLOT("screens", MissionScreenShell, openScreen),
    VH_SLOT("screens", MissionScreenShell, leaveToMission),
    VH_SLOT("screens", MissionScreenShell, reflyMission),
    VH_SLOT("screens", MissionScreenShell, openDestination),
    VH_SLOT("screens", MissionScreenShell, quitProgram),
    VH_SLOT("screens", MissionScreenShell, createHeader),
    VH_SLOT("screens", MissionScreenShell, createFooter),
    VH_SLOT("screens", MissionScreenShell, createLabel),
    VH_SLOT("screens", MissionScreenShell, previousMissionPath),
    VH_SLOT("screens", MissionScreenShell, deletePreviousMission),
    VH_SLOT("screens", MissionScreenShell, startedIntoNetworkGame),
    VH_SLOT("network", NetUiSlots, messageBox),
    VH_SLOT("network", NetUiSlots, openWarRoom),
    VH_SLOT("network", NetUiSlots, openHostScreen),
    VH_SLOT("network", NetUiSlots, openJoinScreen),
    VH_SLOT("network", NetUiSlots, storeGameSettings),
    VH_SLOT("network", NetScreenSlots, openLobby),
    VH_SLOT("network", NetScreenSlots, chooseMissionFile),
    VH_SLOT("network", NetScreenSlots, networkStart),
    VH_SLOT("network", MpScreenHooks, showSummary),
    VH_SLOT("network", MpScreenHooks, chatLine),
    VH_SLOT("network", MpScreenHooks, errorBox),
    VH_SLOT("network", MpScreenHooks, busyCursor),
    VH_SLOT("network", MpScreenHooks, openBriefing),
    VH_SLOT("network", MpScreenHooks, openQuickLobby),
    VH_SLOT("network", MpScreenHooks, quickSelection),
    VH_SLOT("network", MpScreenHooks, quickHostCancelled),
    VH_SLOT("network", MpScreenHooks, briefingHostLeft),
    VH_SLOT("network", MpScreenHooks, buildQuickMission),
    VH_SLOT("network", MpScreenHooks, playerAircraft),
    VH_SLOT("network", MpScreenHooks, planeRefused),
    VH_SLOT("network", MpScreenHooks, rosterEntry),
    VH_SLOT("network", QuickLobbyProcs, hostPanel),
    VH_SLOT("network", QuickLobbyProcs, joinerPanel),
    VH_SLOT("network", QuickLobbyProcs, hostFlights),
    VH_SLOT("network", QuickLobbyProcs, joinerFlights),
    VH_SLOT("network", QuickLobbyProcs, options),
    VH_SLOT("network", QuickLobbyProcs, createChat),
    VH_SLOT("network", QuickLobbyProcs, chatLine),
    VH_SLOT("network", EditorSlots, briefingReady),
    VH_SLOT("network", EditorSlots, briefingCancel),
    VH_SLOT("network", MissionFileHooks, isHost),
};

#undef VH_SLOT

}  // namespace

const std::vector<std::string>& SlotSubsystems() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Slot& s : kSlots)
      if (out.empty() || out.back() != s.subsystem) out.push_back(s.subsystem);
    return out;
  }();
  return names;
}

std::vector<std::string> EmptySlots(const char* subsystem) {
  std::vector<std::string> empty;
  for (const Slot& s : kSlots) {
    if (s.filled()) continue;
    if (!subsystem)
      empty.push_back(std::string(s.subsystem) + ": " + s.name);
    else if (!std::strcmp(subsystem, s.subsystem))
      empty.push_back(s.name);
  }
  return empty;
}

void TraceEmptySlots() {
  for (const std::string& s : EmptySlots()) ApplicationTrace(("EmptySlot " + s).c_str());
}
