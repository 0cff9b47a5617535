/*
 * Finds which function slots of the program's global hook records are still empty and writes them
 * to the application trace, so that a missed connection shows up by name and not first at a call
 * through it. A constant table, built by macros, holds for each listed field its subsystem, its
 * printed name, a small function that reads the live field, and the way emptiness is to be judged.
 * IsMissing applies that judgement, EmptySlots gathers the results as text and TraceEmptySlots
 * writes them out. The table itself never changes; the state it looks at lives in the records, so
 * each report describes only the moment it is made.
 */
#include "app/slot_report.h"

#include <cstring>

#include "app/application.h"
#include "ai/airfield/traffic.h"
#include "ai/ground/ground_brain.h"
#include "ai/pilot/gear_flaps.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/waypoint_actions.h"
#include "ai/pilot/wingman_orders.h"
#include "app/application_flight_modes.h"
#include "app/frame_pacer.h"
#include "audio/ambient_sound.h"
#include "audio/audio_system.h"
#include "audio/movie/movie_player.h"
#include "audio/movie/play_movie.h"
#include "audio/music.h"
#include "audio/radio/radio.h"
#include "scene/reports/radio_reports.h"
#include "audio/sound_effects.h"
#include "core/base/net_interface.h"
#include "core/input/key_commands.h"
#include "core/world/entity_services.h"
#include "core/world/world_event_hooks.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "flight/damage/damage_fire.h"
#include "flight/damage/damage_services.h"
#include "flight/damage/flak.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/weapons/weapon_services.h"
#include "gui/gui_system.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/rooms/museum_kiosk.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/kiosk.h"
#include "gui/editmode/edit_mode.h"
#include "missions/files/mission_records.h"
#include "missions/quick/quick_mission.h"
#include "gui/missions/mission_screens.h"
#include "gui/missions/quick_screen.h"
#include "missions/session/session.h"
#include "missions/session/spawning.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/waypoints/waypoints.h"
#include "multi/game/net_motion.h"
#include "multi/net/net_core.h"
#include "multi/net/net_transport.h"
#include "gui/network/lobby_session.h"
#include "gui/network/net_screens.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/insets.h"
#include "objects/cockpit/sight.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/render_services.h"
#include "scene/commands/flight_commands.h"
#include "scene/commands/radio_commands.h"
#include "scene/effects/blackout.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/text_layer.h"
#include "scene/views/target_window.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"
#include "scene/world/clouds.h"
#include "scene/world/terrain_draw.h"

// The empty slots of one subsystem ("ViewHooks.bailOut"), or of all of
// them ("scene: ViewHooks.bailOut") when subsystem is null.
static std::vector<std::string> EmptySlots(const char* subsystem = nullptr);

namespace {

// How an empty slot reads. A required one is a fault of the wiring. An
// optional one has a meaning of its own while empty (the system clock, the
// library's own sleep, a datagram that needs no unwrapping, the pause of a
// time factor of 0, a rocket drawn as any other store) and tests put their
// own in. A slot of a record filled as a whole (the network interface,
// filled while a network game is open) is a fault only when others of its
// record are filled.
enum class SlotKind { Required, Optional, Together };

// One row of the table. The macros fill it by position, so the order of the four members has to
// match the braces in VH_SLOT_OF. Swapping subsystem and name would still compile, since both are
// const char*, but the report would come out wrong and RecordOf would be handed text without a
// dot. The two strings are literals, so a row owns nothing and can be copied or kept freely.
struct Slot {
  // The subsystem as the row spells it, for example "gui". Nothing ties it to the record by type,
  // so a wrong word here compiles and files the slot under the wrong heading. Rows of one
  // subsystem have to stand together, because SlotSubsystems relies on it.
  const char* subsystem;
  // Record and field joined by a dot, such as "ShellRoomSlots.topMode". The record part is needed
  // to tell slots apart, since field names recur: radioSay is a field of AirfieldTrafficHooks,
  // WingmanOrderHooks, AmbientWorld and several more. RecordOf takes this text apart again at the
  // dot.
  const char* name;
  // Reads the field anew on each call and answers true while it converts to true. The slots have
  // many different signatures, so no single pointer type could refer to them all; a function
  // returning bool hides the difference and lets every row have the same type.
  bool (*filled)();
  // Consulted in two places: for a row that is itself empty, to choose the rule that applies, and
  // for the other rows of the table, to see whether they count as peers of an empty Together slot.
  SlotKind kind;
};

// Builds one row from a record and a field. The # operator turns the arguments into text, so
// ViewHooks and bailOut give "ViewHooks" "." "bailOut", which the compiler joins into one literal,
// while the same tokens form the expression ViewHooks.bailOut inside the lambda. Name and test
// therefore cannot drift apart, and a row for a renamed or removed field stops compiling. The
// lambda must capture nothing, or it would not convert to the plain function pointer in Slot. The
// static_cast is there for field types whose conversion to bool is explicit, such as
// std::function, which a bare return would refuse.
#define VH_SLOT_OF(kind, subsystem, record, field) \
  Slot { subsystem, #record "." #field, [] { return static_cast<bool>(record.field); }, SlotKind::kind }
// For a slot that has to be filled: being empty is enough to have it reported. The first argument
// handed on is a bare token that replaces kind in SlotKind::kind, so it has to be the exact
// spelling of an enumerator. Record and field pass through this macro before # is applied to them,
// so if either were itself a macro in an included header, its expansion would be what the row
// prints and reads.
#define VH_SLOT(subsystem, record, field) VH_SLOT_OF(Required, subsystem, record, field)
// For a slot that may stay empty. The row is still worth having, because ListedSlots names it like
// any other, but EmptySlots leaves it out. The choice is made per field and not per record:
// FlightFrameSlots.measure is optional while updateAirfieldTraffic of the same record is required.
// It can also differ between two records with the same fields, as unwrap is optional for
// NetTransportTcpIp and required for NetTransportIpxSpx, and defaultQueryAddress is the other way
// round. Before marking a slot optional, make sure the code calling it copes with an empty one.
#define VH_OPTIONAL(subsystem, record, field) VH_SLOT_OF(Optional, subsystem, record, field)
// For fields that are filled and emptied as a set, at present those of TheNetInterface. When a
// field is added to such a record, give it this macro too: a row of another kind is neither
// checked against the set nor counted as evidence that the set is in use.
#define VH_TOGETHER(subsystem, record, field) VH_SLOT_OF(Together, subsystem, record, field)

// Every field of every slot record, by the subsystem that declares the
// record. A test reads the headers and checks that none is missing.
const Slot kSlots[] = {
    VH_SLOT("ai", AirfieldTrafficHooks, radioSay),
    VH_SLOT("ai", AirfieldTrafficHooks, addMessage),
    VH_SLOT("ai", AirfieldTrafficHooks, callsignCodes),
    VH_SLOT("ai", AirfieldTrafficHooks, channelOf),
    VH_SLOT("ai", GroundBrainHooks, followVehiclePath),
    VH_SLOT("ai", GroundBrainHooks, vehicleWaypointReached),
    VH_SLOT("ai", PilotSystemHooks, playEffect),
    VH_SLOT("ai", PilotSystemHooks, playStressEffect),
    VH_SLOT("ai", PilotSystemHooks, statusText),
    VH_SLOT("ai", PilotSystemHooks, throwCanopy),
    VH_SLOT("ai", PilotSystemHooks, pilotHeadPosition),
    VH_SLOT("ai", PilotSystemHooks, spawnParachute),
    VH_SLOT("ai", PilotHooks, hasRocket262),
    VH_SLOT("ai", PilotHooks, hasRockets),
    VH_SLOT("ai", PilotHooks, jettisonStores),
    VH_SLOT("ai", PilotHooks, armRocketPair),
    VH_SLOT("ai", PilotHooks, releaseStores),
    VH_SLOT("ai", PilotHooks, fireGuns),
    VH_SLOT("ai", PilotHooks, waypointTarget),
    VH_SLOT("ai", PilotHooks, shapeRow),
    VH_SLOT("ai", PilotHooks, killCreditShare),
    VH_SLOT("ai", PilotHooks, reportContact),
    VH_SLOT("ai", PilotHooks, bailOutCall),
    VH_SLOT("ai", PilotHooks, cancelRadioChannel),
    VH_SLOT("ai", PilotHooks, wingmanCall),
    VH_SLOT("ai", PilotHooks, tallyKill),
    VH_SLOT("ai", PilotHooks, announcePlayerKilled),
    VH_SLOT("ai", PilotHooks, statusLine),
    VH_SLOT("ai", WaypointActionHooks, trackWaypoint),
    VH_SLOT("ai", WaypointActionHooks, nextWaypointOrDefault),
    VH_SLOT("ai", WingmanOrderHooks, radioSay),
    VH_SLOT("ai", WingmanOrderHooks, goToNextWaypoint),
    VH_SLOT("ai", WingmanOrderHooks, selectedTarget),
    VH_SLOT("ai", WingmanOrderHooks, pickRandomWingman),
    VH_SLOT("ai", WingmanOrderHooks, wingAttackArguments),
    VH_SLOT("ai", WingmanOrderHooks, targetClassOf),
    VH_SLOT("ai", WingmanOrderHooks, scanGroundTargetsOfClass),
    VH_SLOT("ai", WingmanOrderHooks, isParachute),
    VH_OPTIONAL("app", FlightFrameSlots, measure),
    VH_OPTIONAL("app", FlightFrameSlots, step),
    VH_SLOT("app", FlightFrameSlots, updateAirfieldTraffic),
    VH_OPTIONAL("app", FlightFrameSlots, audioTick),
    VH_SLOT("app", FlightSessionSlots, resetAirfieldTraffic),
    VH_SLOT("app", FlightSessionSlots, resetPlayerTraffic),
    VH_SLOT("app", FlightSessionSlots, netMotionUpdate),
    VH_SLOT("app", FlightSessionSlots, netMotionReceive),
    VH_SLOT("app", FlightSessionSlots, netMotionApplyPending),
    VH_SLOT("app", FlightSessionSlots, recordFlightResults),
    VH_SLOT("app", FlightSessionSlots, freeRoster),
    VH_OPTIONAL("app", FlightFramePacer, sleep),
    VH_SLOT("audio", AmbientWorld, viewSubject),
    VH_SLOT("audio", AmbientWorld, angleOfAttack),
    VH_SLOT("audio", AmbientWorld, hasFlightState),
    VH_SLOT("audio", AmbientWorld, cinemaRunning),
    VH_SLOT("audio", AmbientWorld, rollingInAirfield),
    VH_SLOT("audio", AmbientWorld, storeMotorBurning),
    VH_SLOT("audio", AmbientWorld, nearestEnemyAircraft),
    VH_SLOT("audio", AmbientWorld, radioEntityCategory),
    VH_SLOT("audio", AmbientWorld, radioReportDamage),
    VH_SLOT("audio", AmbientWorld, radioTargetUpdate),
    VH_SLOT("audio", AmbientWorld, radioReportHit),
    VH_SLOT("audio", AmbientWorld, radioSay),
    VH_SLOT("audio", AmbientWorld, forceJolt),
    VH_SLOT("audio", AmbientWorld, playerSide),
    VH_SLOT("audio", AudioPeers, musicStop),
    VH_SLOT("audio", AudioPeers, musicPause),
    VH_SLOT("audio", AudioPeers, musicResume),
    VH_SLOT("audio", AudioPeers, musicApplyVolume),
    VH_SLOT("audio", AudioPeers, musicTick),
    VH_SLOT("audio", AudioPeers, radioFlush),
    VH_SLOT("audio", AudioPeers, radioPause),
    VH_SLOT("audio", AudioPeers, radioResume),
    VH_SLOT("audio", AudioPeers, radioTick),
    VH_SLOT("audio", AudioPeers, radioInitBuffers),
    VH_SLOT("audio", AudioPeers, ambientMissionStart),
    VH_SLOT("audio", AudioPeers, ambientTick),
    VH_SLOT("audio", AudioPeers, radioSay),
    VH_SLOT("audio", AudioPeers, playerFlightPosition),
    VH_SLOT("audio", AudioPeers, radioReportHit),
    VH_SLOT("audio", AudioPeers, radioReportDamage),
    VH_SLOT("audio", AudioPeers, radioTargetUpdate),
    VH_OPTIONAL("audio", TheMovieServices, pumpMessages),
    VH_OPTIONAL("audio", TheMovieServices, ticks),
    VH_OPTIONAL("audio", TheMovieServices, sleep),
    VH_SLOT("audio", TheMovieHooks, audioClose),
    VH_SLOT("audio", TheMovieHooks, audioOpen),
    VH_SLOT("audio", TheMovieHooks, pumpMessages),
    VH_SLOT("audio", TheMovieHooks, directDraw),
    VH_SLOT("audio", TheMovieHooks, backBuffer),
    VH_SLOT("audio", TheMovieHooks, primarySurface),
    VH_SLOT("audio", TheMovieHooks, present),
    VH_SLOT("audio", MusicFlight, playerPilotState),
    VH_SLOT("audio", MusicFlight, objectivesOpen),
    VH_SLOT("audio", RadioHooks, addCaption),
    VH_SLOT("audio", RadioHooks, cinemaRunning),
    VH_SLOT("audio", RadioHooks, playerPosition),
    VH_SLOT("audio", RadioHooks, playerFlightAircraft),
    VH_SLOT("audio", RadioReportHooks, cinemaRunning),
    VH_SLOT("audio", RadioReportHooks, isObjectiveTarget),
    VH_SLOT("audio", RadioReportHooks, quickOrNetworkGame),
    VH_SLOT("audio", AudioListenerHooks, listener),
    VH_TOGETHER("core", TheNetInterface, service),
    VH_TOGETHER("core", TheNetInterface, getPlayers),
    VH_TOGETHER("core", TheNetInterface, getMasks),
    VH_TOGETHER("core", TheNetInterface, sendTo),
    VH_TOGETHER("core", TheNetInterface, sendAll),
    VH_TOGETHER("core", TheNetInterface, flushTo),
    VH_TOGETHER("core", TheNetInterface, flushAll),
    VH_TOGETHER("core", TheNetInterface, receive),
    VH_TOGETHER("core", TheNetInterface, peek),
    VH_TOGETHER("core", TheNetInterface, dropPlayer),
    VH_TOGETHER("core", TheNetInterface, getSettings),
    VH_TOGETHER("core", TheNetInterface, setSettings),
    VH_TOGETHER("core", TheNetInterface, close),
    VH_TOGETHER("core", TheNetInterface, shutdown),
    VH_TOGETHER("core", TheNetInterface, settingsChanged),
    VH_SLOT("core", TheInputServices, handleCommandKey),
    VH_SLOT("core", TheInputServices, handleHeldFlightCommands),
    VH_SLOT("core", TheInputServices, drawPlayerAmmoTexts),
    VH_SLOT("core", TheInputServices, printAt),
    VH_SLOT("core", TheInputServices, fontHeight),
    VH_SLOT("core", TheInputServices, currentMode),
    VH_SLOT("core", TheInputServices, playerPresent),
    VH_SLOT("core", TheInputServices, playerPilotActive),
    VH_SLOT("core", TheInputServices, playerEntityId),
    VH_SLOT("core", TheInputServices, playerSide),
    VH_SLOT("core", TheInputServices, targetIsAircraft),
    VH_SLOT("core", TheInputServices, targetName),
    VH_SLOT("core", TheInputServices, cockpitView),
    VH_SLOT("core", TheInputServices, editModeOn),
    VH_SLOT("core", TheInputServices, editModeKey),
    VH_SLOT("core", TheInputServices, cinemaRunning),
    VH_SLOT("core", TheInputServices, cinemaSkippable),
    VH_SLOT("core", TheInputServices, cinemaSeconds),
    VH_SLOT("core", TheInputServices, leaveCinema),
    VH_SLOT("core", TheInputServices, postWorldEvent),
    VH_SLOT("core", EntityHooks, terrainGetHeight),
    VH_SLOT("core", EntityHooks, terrainInitMission),
    VH_SLOT("core", EntityHooks, terrainResetTiles),
    VH_SLOT("core", EntityHooks, mainViewSubject),
    VH_SLOT("core", EntityHooks, setMainViewSubject),
    VH_SLOT("core", EntityHooks, setFixedPointView),
    VH_SLOT("core", EntityHooks, setTrackView),
    VH_SLOT("core", EntityHooks, lockedTarget),
    VH_SLOT("core", EntityHooks, clearTargetLock),
    VH_SLOT("core", EntityHooks, targetWindowSubject),
    VH_SLOT("core", EntityHooks, targetWindowOpen),
    VH_SLOT("core", EntityHooks, toggleTargetWindow),
    VH_SLOT("core", EntityHooks, storeLifetimeLeft),
    VH_SLOT("core", EntityHooks, isNetworkGame),
    VH_SLOT("core", EntityHooks, postCreationEvent),
    VH_SLOT("core", EntityHooks, stopEntitySounds),
    VH_SLOT("core", EntityHooks, createBrain),
    VH_SLOT("core", EntityHooks, readDriveInput),
    VH_SLOT("core", EntityHooks, fireGuns),
    VH_SLOT("core", EntityHooks, setTroopMemberState),
    VH_SLOT("core", EntityHooks, routePointSetPosition),
    VH_SLOT("core", EntityHooks, routePointClearMarker),
    VH_SLOT("core", WorldEventHooks, briefingHoldsEvents),
    VH_SLOT("core", WorldEventHooks, netSendAll),
    VH_SLOT("core", WorldEventHooks, netSendTo),
    VH_SLOT("core", WorldEventHooks, netWaitingMask),
    VH_SLOT("core", WorldEventHooks, netPeek),
    VH_SLOT("core", WorldEventHooks, netReceive),
    VH_SLOT("core", WorldEventHooks, armamentSyncAdd),
    VH_SLOT("core", WorldEventHooks, netMotionStateCreate),
    VH_SLOT("core", WorldEventHooks, netMotionStateReset),
    VH_SLOT("core", WorldEventHooks, netMotionStoreFlags),
    VH_SLOT("core", WorldEventHooks, buildArmament),
    VH_SLOT("core", WorldEventHooks, reloadGuns),
    VH_SLOT("core", WorldEventHooks, resetStores),
    VH_SLOT("core", WorldEventHooks, storeCount),
    VH_SLOT("core", WorldEventHooks, setStoreCount),
    VH_SLOT("core", WorldEventHooks, writeStoreRecord),
    VH_SLOT("core", WorldEventHooks, createOrdnance),
    VH_SLOT("core", WorldEventHooks, initFlightModel),
    VH_SLOT("core", WorldEventHooks, freeFlightModel),
    VH_SLOT("core", WorldEventHooks, emitDamageSmoke),
    VH_SLOT("core", WorldEventHooks, applyAircraftDamage),
    VH_SLOT("core", WorldEventHooks, killCreditShare),
    VH_SLOT("core", WorldEventHooks, scaleEntityVelocity),
    VH_SLOT("core", WorldEventHooks, addBodyRates),
    VH_SLOT("core", WorldEventHooks, repairAircraft),
    VH_SLOT("core", WorldEventHooks, tallyKill),
    VH_SLOT("core", WorldEventHooks, countDivisionLoss),
    VH_SLOT("core", WorldEventHooks, scheduleDamage),
    VH_SLOT("core", WorldEventHooks, waypointSlotOccupied),
    VH_SLOT("core", WorldEventHooks, releaseWaitingTriggers),
    VH_SLOT("core", WorldEventHooks, missionForceUnlimitedGuns),
    VH_SLOT("core", WorldEventHooks, spawnImpactEffect),
    VH_SLOT("core", WorldEventHooks, addCrater),
    VH_SLOT("core", WorldEventHooks, addMessage),
    VH_SLOT("core", WorldEventHooks, playerAutopilot),
    VH_SLOT("core", WorldEventHooks, modelBakeRootOffset),
    VH_SLOT("core", WorldEventHooks, playEffect),
    VH_SLOT("core", WorldEventHooks, playEffectAt),
    VH_SLOT("core", WorldEventHooks, stopEffect),
    VH_SLOT("core", WorldEventHooks, radioSayFromEvent),
    VH_SLOT("core", WorldEventHooks, playDamageEventSounds),
    VH_SLOT("core", WorldEventHooks, setSoldierState),
    VH_SLOT("core", WorldEventHooks, setTroopMemberState),
    VH_SLOT("core", WorldEventHooks, spawnRunningSoldier),
    VH_SLOT("core", WorldEventHooks, isGroupMember),
    VH_SLOT("core", WorldEventHooks, updateGroupStrength),
    VH_SLOT("core", WorldEventHooks, spawnUfo),
    VH_SLOT("core", WorldEventHooks, initTroopGroupMembers),
    VH_SLOT("core", WorldEventHooks, writeParachuteRecord),
    VH_SLOT("core", WorldEventHooks, buildParachuteReplica),
    VH_SLOT("core", WorldEventHooks, forceFeedbackActive),
    VH_SLOT("core", WorldEventHooks, stopForceSlot),
    VH_SLOT("editor", EditorSlots, startMission),
    VH_SLOT("editor", EditorSlots, quitProgram),
    VH_SLOT("editor", EditorSlots, returnToShell),
    VH_SLOT("editor", EditorSlots, openWarRoom),
    VH_SLOT("editor", EditorSlots, topModeIsFlight),
    VH_SLOT("editor", EditorSlots, briefingReady),
    VH_SLOT("editor", EditorSlots, briefingCancel),
    VH_SLOT("editor", MapIconServices, noteSelection),
    VH_SLOT("editor", MapViewServices, placementArmed),
    VH_SLOT("editor", MapViewServices, autoCenter),
    VH_SLOT("editor", MapViewServices, selectedRoute),
    VH_SLOT("editor", MapViewServices, clearSelection),
    VH_SLOT("editor", MapViewServices, tiledMapMoved),
    VH_SLOT("flight", DamageFireHooks, emitBurnSmoke),
    VH_SLOT("flight", DamageFireHooks, spawnSmokePuff),
    VH_SLOT("flight", DamageFireHooks, terrainHeight),
    VH_SLOT("flight", DamageHooks, spawnPartFragment),
    VH_SLOT("flight", DamageHooks, playEffect),
    VH_SLOT("flight", DamageHooks, setStatusText),
    VH_SLOT("flight", DamageHooks, addMessage),
    VH_SLOT("flight", DamageHooks, radioDamageReport),
    VH_SLOT("flight", DamageHooks, modelHasNode),
    VH_SLOT("flight", FlakHooks, radioFlakWarning),
    VH_SLOT("flight", FlakHooks, isBomber),
    VH_SLOT("flight", FlakHooks, groupActive),
    VH_SLOT("flight", FlakHooks, burstParticles),
    VH_SLOT("flight", FlakHooks, viewGroundBounds),
    VH_SLOT("flight", FlakHooks, startBuffet),
    VH_SLOT("flight", GroundHooks, modelNodePosition),
    VH_SLOT("flight", GroundHooks, setStatusLine),
    VH_SLOT("flight", GroundHooks, insideAnyAirfield),
    VH_SLOT("flight", GroundHooks, spawnGroundDust),
    VH_SLOT("flight", GroundHooks, hasBombs),
    VH_SLOT("flight", GroundHooks, hasRockets),
    VH_SLOT("flight", GroundHooks, releaseStores),
    VH_SLOT("flight", GroundHooks, partCodeToModelPart),
    VH_SLOT("flight", GroundHooks, cinemaRunning),
    VH_SLOT("flight", FlightModelHooks, updateLandingGear),
    VH_SLOT("flight", FlightModelHooks, playStressEffect),
    VH_SLOT("flight", FlightModelHooks, printAt),
    VH_SLOT("flight", FlightModelHooks, setStatusText),
    VH_SLOT("flight", FlightModelHooks, radioSay),
    VH_SLOT("flight", FlightModelHooks, playerFlightPosition),
    VH_SLOT("flight", WeaponHooks, modelNodePosition),
    VH_SLOT("flight", WeaponHooks, cockpitModel),
    VH_SLOT("flight", WeaponHooks, mainViewSubject),
    VH_SLOT("flight", WeaponHooks, secondViewSubject),
    VH_SLOT("flight", WeaponHooks, lockedTarget),
    VH_SLOT("flight", WeaponHooks, mainViewMode),
    VH_SLOT("flight", WeaponHooks, mainCameraPosition),
    VH_SLOT("flight", WeaponHooks, playEffect),
    VH_SLOT("flight", WeaponHooks, stopEffect),
    VH_SLOT("flight", WeaponHooks, radioSay),
    VH_SLOT("flight", WeaponHooks, playerFlightPosition),
    VH_SLOT("flight", WeaponHooks, startForceSlot),
    VH_SLOT("flight", WeaponHooks, stopForceSlot),
    VH_SLOT("flight", WeaponHooks, printAt),
    VH_SLOT("flight", WeaponHooks, screenWidth),
    VH_SLOT("flight", WeaponHooks, screenHeight),
    VH_SLOT("flight", WeaponHooks, weaponReadoutAtTop),
    VH_OPTIONAL("flight", WeaponHooks, wallClock),
    VH_SLOT("flight", WeaponHooks, tookOverAircraft),
    VH_SLOT("flight", WeaponHooks, aimGunAtTarget),
    VH_SLOT("flight", WeaponHooks, reactToHit),
    VH_SLOT("flight", WeaponHooks, isCannonArmed),
    VH_SLOT("flight", WeaponHooks, isBomber),
    VH_SLOT("flight", WeaponHooks, disableGun),
    VH_SLOT("flight", WeaponHooks, reportGunFailure),
    VH_SLOT("flight", WeaponHooks, forceUnlimitedGuns),
    VH_SLOT("flight", WeaponHooks, countGunnery),
    VH_SLOT("flight", WeaponHooks, armamentSyncMark),
    VH_SLOT("flight", WeaponHooks, spawnHitDebris),
    VH_SLOT("flight", WeaponHooks, spawnSmallHitDebris),
    VH_SLOT("flight", WeaponHooks, spawnGroundHitDust),
    VH_SLOT("flight", WeaponHooks, spawnGroundBurst),
    VH_SLOT("flight", WeaponHooks, spawnImpactEffect),
    VH_SLOT("flight", WeaponHooks, shakeVehicle),
    VH_SLOT("flight", WeaponHooks, markObjectHit),
    VH_SLOT("flight", WeaponHooks, addCrater),
    VH_SLOT("gui", GUIModeSlots, closeShellUi),
    VH_SLOT("gui", GUIModeSlots, pumpMessages),
    VH_SLOT("gui", GUIModeSlots, appActive),
    VH_SLOT("gui", GUIModeSlots, topModeIsScreen),
    VH_SLOT("gui", InFlightMenuSlots, createMapView),
    VH_SLOT("gui", InFlightMenuSlots, showMissionBriefing),
    VH_SLOT("gui", InFlightMenuSlots, quitProgram),
    VH_SLOT("gui", InFlightMenuSlots, startedFromCommandLine),
    VH_OPTIONAL("gui", MuseumSlots, saveAndReloadSettings),
    VH_SLOT("gui", ShellRoomSlots, topMode),
    VH_SLOT("gui", ShellRoomSlots, popMode),
    VH_SLOT("gui", ShellRoomSlots, pushShellFrame),
    VH_SLOT("gui", ShellRoomSlots, pushScreenMode),
    VH_SLOT("gui", ShellRoomSlots, pushMissionStart),
    VH_SLOT("gui", ShellRoomSlots, pushQuit),
    VH_SLOT("gui", ShellRoomSlots, musicCue),
    VH_SLOT("gui", ShellRoomSlots, musicStop),
    VH_SLOT("gui", ShellRoomSlots, optionsMenuOpen),
    VH_SLOT("gui", ShellRoomSlots, showMissionList),
    VH_SLOT("gui", ShellRoomSlots, showCampaign),
    VH_SLOT("gui", ShellRoomSlots, showConnection),
    VH_SLOT("gui", ShellRoomSlots, showQuickMission),
    VH_SLOT("gui", ShellRoomSlots, showKioskScreen),
    VH_SLOT("gui", ShellRoomSlots, forgetEditorMenu),
    VH_SLOT("gui", ShellRoomSlots, clearMissionWorld),
    VH_SLOT("gui", ShellRoomSlots, editorLoadMission),
    VH_SLOT("gui", ShellServices, appActive),
    VH_SLOT("gui", ShellServices, pumpMessages),
    VH_SLOT("gui", ShellServices, quitRequested),
    VH_SLOT("gui", ShellServices, playEffect),
    VH_SLOT("gui", ShellServices, playMovie),
    VH_SLOT("gui", GUIGXOps, pushTextureByName),
    VH_SLOT("gui", GUIGXOps, drawVertexBuffer),
    VH_SLOT("gui", GUIGXOps, popTexture),
    VH_SLOT("gui", GUIGXOps, fillRect),
    VH_SLOT("gui", GUIGXOps, drawText),
    VH_SLOT("gui", GUIGXOps, beginOverlay),
    VH_SLOT("gui", GUIGXOps, endOverlay),
    VH_SLOT("gui", GUIDriverServices, pumpMessages),
    VH_SLOT("gui", GUIDriverServices, pollInput),
    VH_SLOT("gui", GUIDriverServices, audioPause),
    VH_SLOT("gui", GUIDriverServices, audioResume),
    VH_SLOT("gui", GUIDriverServices, topModeIsScreen),
    VH_SLOT("gui", GUIDriverServices, popMode),
    VH_SLOT("gui", GUIDriverServices, resumeAudioOnClose),
    VH_SLOT("gui", GUIDriverServices, quitCurrentFlight),
    VH_SLOT("gui", GUIDriverServices, viewFieldOfView),
    VH_SLOT("gui", GUIDriverServices, appActive),
    VH_OPTIONAL("gui", GUIDriverServices, mousePosition),
    VH_SLOT("missions", CampaignServices, playMovie),
    VH_SLOT("missions", CampaignServices, message),
    VH_OPTIONAL("missions", KioskServices, now),
    VH_SLOT("missions", KioskServices, isHost),
    VH_SLOT("missions", EditModeHooks, restartMission),
    VH_OPTIONAL("missions", EditModeHooks, clock),
    VH_SLOT("missions", MissionFileHooks, buildArmament),
    VH_SLOT("missions", MissionFileHooks, initFlightModel),
    VH_SLOT("missions", MissionFileHooks, initTroopGroupMembers),
    VH_SLOT("missions", MissionFileHooks, initDivisionMembers),
    VH_SLOT("missions", MissionFileHooks, reserveFlightName),
    VH_SLOT("missions", MissionFileHooks, reserveDivisionName),
    VH_SLOT("missions", MissionFileHooks, refreshTriggerLists),
    VH_SLOT("missions", MissionFileHooks, activePlayerMask),
    VH_SLOT("missions", MissionFileHooks, isHost),
    VH_SLOT("missions", MissionFileHooks, pilotSkill),
    VH_SLOT("missions", MissionFileHooks, setPilotSkill),
    VH_SLOT("missions", MissionFileHooks, editModeActive),
    VH_SLOT("missions", MissionFileHooks, readTriggerBlock),
    VH_SLOT("missions", MissionFileHooks, writeTriggers),
    VH_SLOT("missions", MissionFileHooks, freeTriggers),
    VH_SLOT("missions", QuickMissionSlots, messageBox),
    VH_SLOT("missions", QuickMissionSlots, clearMissionWorld),
    VH_SLOT("missions", QuickMissionSlots, stopMusic),
    VH_SLOT("missions", MissionScreenShell, openScreen),
    VH_SLOT("missions", MissionScreenShell, leaveToMission),
    VH_SLOT("missions", MissionScreenShell, reflyMission),
    VH_SLOT("missions", MissionScreenShell, openDestination),
    VH_SLOT("missions", MissionScreenShell, quitProgram),
    VH_SLOT("missions", MissionScreenShell, createHeader),
    VH_SLOT("missions", MissionScreenShell, createFooter),
    VH_SLOT("missions", MissionScreenShell, createLabel),
    VH_SLOT("missions", MissionScreenShell, previousMissionPath),
    VH_SLOT("missions", MissionScreenShell, deletePreviousMission),
    VH_SLOT("missions", MissionScreenShell, startedIntoNetworkGame),
    VH_SLOT("missions", QuickLobbyProcs, createChat),
    VH_SLOT("missions", QuickLobbyProcs, chatLine),
    VH_SLOT("missions", MissionFlightSlots, frame),
    VH_SLOT("missions", MissionFlightSlots, missionEnd),
    VH_SLOT("missions", SessionSteps, resetJoystickHistory),
    VH_SLOT("missions", SessionSteps, scaleCollisionTables),
    VH_SLOT("missions", SessionSteps, resetFlakZones),
    VH_SLOT("missions", SessionSteps, clearFlightCaches),
    VH_SLOT("missions", SessionSteps, createPools),
    VH_SLOT("missions", SessionSteps, setEntityIdBase),
    VH_SLOT("missions", SessionSteps, clearRevives),
    VH_SLOT("missions", SessionSteps, createEntityRegistry),
    VH_SLOT("missions", SessionSteps, clearMissionState),
    VH_SLOT("missions", SessionSteps, createWorldEventQueues),
    VH_SLOT("missions", SessionSteps, resetTypeLoader),
    VH_SLOT("missions", SessionSteps, armamentSyncCreate),
    VH_SLOT("missions", SessionSteps, resetEditSelection),
    VH_SLOT("missions", SessionSteps, createTriggerList),
    VH_SLOT("missions", SessionSteps, clearEditMultiSelection),
    VH_SLOT("missions", SessionSteps, soundMissionStart),
    VH_SLOT("missions", SessionSteps, clearFlightNameReservations),
    VH_SLOT("missions", SessionSteps, resetMissionClock),
    VH_SLOT("missions", SessionSteps, resetKeyboardState),
    VH_SLOT("missions", SessionSteps, loadBridges),
    VH_SLOT("missions", SessionSteps, loadBuildings),
    VH_SLOT("missions", SessionSteps, loadAirbases),
    VH_SLOT("missions", SessionSteps, createDefaultWaypoint),
    VH_SLOT("missions", SessionSteps, destroyWorldEventQueues),
    VH_SLOT("missions", SessionSteps, resetKeyboardStateAtEnd),
    VH_SLOT("missions", SessionSteps, destroyEntityRegistry),
    VH_SLOT("missions", SessionSteps, armamentSyncFree),
    VH_SLOT("missions", SessionSteps, destroyTriggerList),
    VH_SLOT("missions", SessionSteps, radioShutdown),
    VH_SLOT("missions", SessionSteps, freePools),
    VH_SLOT("missions", SessionSteps, clearEditorMissionState),
    VH_SLOT("missions", SessionSteps, clearSceneMissionState),
    VH_SLOT("missions", SessionSteps, refreshEditorTriggerLists),
    VH_SLOT("missions", SessionSteps, localPlayerNumber),
    VH_SLOT("missions", FlightStartSlots, placeOnAirbase),
    VH_SLOT("missions", FlightStartSlots, startFollowingWaypoints),
    VH_SLOT("missions", FlightStartSlots, quickMissionSeparation),
    VH_SLOT("missions", TriggerServices, radioSay),
    VH_SLOT("missions", TriggerServices, playerFlightPosition),
    VH_SLOT("missions", TriggerServices, randomWingman),
    VH_SLOT("missions", TriggerServices, playEffect),
    VH_SLOT("missions", TriggerServices, stopAllEffects),
    VH_SLOT("missions", TriggerServices, musicStop),
    VH_SLOT("missions", TriggerServices, setTrackView),
    VH_SLOT("missions", TriggerServices, setChaseView),
    VH_SLOT("missions", TriggerServices, setFlyByView),
    VH_SLOT("missions", TriggerServices, setCockpitView),
    VH_SLOT("missions", TriggerServices, setCameraSubject),
    VH_SLOT("missions", TriggerServices, setCameraAngles),
    VH_SLOT("missions", TriggerServices, startScrollingText),
    VH_SLOT("missions", TriggerServices, showFadingText),
    VH_SLOT("missions", TriggerServices, showLogo),
    VH_SLOT("missions", TriggerServices, clearFadingTextAndLogo),
    VH_SLOT("missions", TriggerServices, spawnParachute),
    VH_SLOT("missions", TriggerServices, groundHeight),
    VH_SLOT("missions", TriggerServices, resetAttitude),
    VH_SLOT("missions", TriggerServices, endMission),
    VH_SLOT("missions", WaypointServices, radioReportWaypoint),
    VH_SLOT("multi", NetMotionPolicies, local),
    VH_SLOT("multi", NetMotionPolicies, remote),
    VH_SLOT("multi", NetUiSlots, messageBox),
    VH_SLOT("multi", NetUiSlots, openWarRoom),
    VH_SLOT("multi", NetUiSlots, openHostScreen),
    VH_SLOT("multi", NetUiSlots, openJoinScreen),
    VH_SLOT("multi", NetUiSlots, storeGameSettings),
    VH_SLOT("multi", NetGameSlots, playerLeft),
    VH_SLOT("multi", NetTransportIpxSpx, localAddresses),
    VH_SLOT("multi", NetTransportIpxSpx, open),
    VH_SLOT("multi", NetTransportIpxSpx, openDiscovery),
    VH_SLOT("multi", NetTransportIpxSpx, sendAdvert),
    VH_SLOT("multi", NetTransportIpxSpx, unwrap),
    VH_SLOT("multi", NetTransportIpxSpx, sendQuery),
    VH_SLOT("multi", NetTransportIpxSpx, listen),
    VH_SLOT("multi", NetTransportIpxSpx, connect),
    VH_SLOT("multi", NetTransportIpxSpx, fromSockaddr),
    VH_SLOT("multi", NetTransportIpxSpx, toSockaddr),
    VH_SLOT("multi", NetTransportIpxSpx, addressText),
    VH_OPTIONAL("multi", NetTransportIpxSpx, defaultQueryAddress),
    VH_SLOT("multi", NetTransportTcpIp, localAddresses),
    VH_SLOT("multi", NetTransportTcpIp, open),
    VH_SLOT("multi", NetTransportTcpIp, openDiscovery),
    VH_SLOT("multi", NetTransportTcpIp, sendAdvert),
    VH_OPTIONAL("multi", NetTransportTcpIp, unwrap),
    VH_SLOT("multi", NetTransportTcpIp, sendQuery),
    VH_SLOT("multi", NetTransportTcpIp, listen),
    VH_SLOT("multi", NetTransportTcpIp, connect),
    VH_SLOT("multi", NetTransportTcpIp, fromSockaddr),
    VH_SLOT("multi", NetTransportTcpIp, toSockaddr),
    VH_SLOT("multi", NetTransportTcpIp, addressText),
    VH_SLOT("multi", NetTransportTcpIp, defaultQueryAddress),
    VH_SLOT("multi", MpScreenHooks, showSummary),
    VH_SLOT("multi", MpScreenHooks, chatLine),
    VH_SLOT("multi", MpScreenHooks, errorBox),
    VH_SLOT("multi", MpScreenHooks, busyCursor),
    VH_SLOT("multi", MpScreenHooks, openBriefing),
    VH_SLOT("multi", MpScreenHooks, openQuickLobby),
    VH_SLOT("multi", MpScreenHooks, quickSelection),
    VH_SLOT("multi", MpScreenHooks, quickHostCancelled),
    VH_SLOT("multi", MpScreenHooks, briefingHostLeft),
    VH_SLOT("multi", MpScreenHooks, buildQuickMission),
    VH_SLOT("multi", MpScreenHooks, playerAircraft),
    VH_SLOT("multi", MpScreenHooks, planeRefused),
    VH_SLOT("multi", MpScreenHooks, rosterEntry),
    VH_SLOT("multi", MpScreenHooks, briefingOpen),
    VH_SLOT("multi", NetScreenSlots, openLobby),
    VH_SLOT("multi", NetScreenSlots, chooseMissionFile),
    VH_SLOT("multi", NetScreenSlots, networkStart),
    VH_SLOT("multi", NetScreenSlots, textShown),
    VH_SLOT("objects", AircraftEffectHooks, spawnGunSmoke),
    VH_SLOT("objects", AircraftEffectHooks, cloudBandAt),
    VH_SLOT("objects", AircraftEffectHooks, sunIntensity),
    VH_SLOT("objects", AircraftEffectHooks, animateCockpitNode),
    VH_SLOT("objects", AircraftEffectHooks, drawSightNode),
    VH_SLOT("objects", AircraftEffectHooks, checkCockpitDamage),
    VH_SLOT("objects", CockpitHooks, mainView),
    VH_SLOT("objects", CockpitHooks, headPan),
    VH_SLOT("objects", CockpitHooks, clearViewState),
    VH_SLOT("objects", CockpitHooks, applyRenderOptions),
    VH_SLOT("objects", CockpitHooks, setLightAsAmbient),
    VH_SLOT("objects", CockpitHooks, currentWaypoint),
    VH_SLOT("objects", CockpitHooks, drawSight),
    VH_SLOT("objects", CockpitHooks, drawTargetWindow),
    VH_SLOT("objects", CockpitHooks, drawInstrumentInset),
    VH_SLOT("objects", InsetHooks, cinemaRunning),
    VH_SLOT("objects", SightHooks, padlock),
    VH_SLOT("objects", SightHooks, lockedTarget),
    VH_SLOT("objects", SightHooks, drawGunsightNode),
    VH_SLOT("objects", SightHooks, drawGunstaxisNode),
    VH_SLOT("objects", AircraftMarkingSlots, squadIndex),
    VH_SLOT("objects", AircraftMarkingSlots, killTally),
    VH_SLOT("objects", ObjectHooks, mainViewMode),
    VH_SLOT("objects", ObjectHooks, cameraPosition),
    VH_SLOT("objects", ObjectHooks, headYaw),
    VH_SLOT("objects", ObjectHooks, headPitch),
    VH_SLOT("objects", ObjectHooks, emissiveLevel),
    VH_SLOT("objects", ObjectHooks, selectLod),
    VH_SLOT("objects", ObjectHooks, setVehicleLights),
    VH_SLOT("objects", ObjectHooks, drawVehicleLightSpot),
    VH_SLOT("objects", ObjectHooks, restoreVehicleLights),
    VH_SLOT("objects", ObjectHooks, setGunFlashLights),
    VH_SLOT("objects", ObjectHooks, drawTankGunBlast),
    VH_SLOT("objects", ObjectHooks, drawMuzzleFlash),
    VH_SLOT("objects", ObjectHooks, drawFlameSprites),
    VH_SLOT("objects", ObjectHooks, emitNodeSmoke),
    VH_SLOT("objects", ObjectHooks, emitSmokeTrail),
    VH_SLOT("objects", ObjectHooks, emitSmokeTrailDefault),
    VH_SLOT("objects", ObjectHooks, emitDamageSmoke),
    VH_SLOT("objects", ObjectHooks, updateDamageEffects),
    VH_SLOT("objects", ObjectHooks, partCodeToModelPart),
    VH_SLOT("objects", ObjectHooks, isOnWheels),
    VH_SLOT("objects", ObjectHooks, steeringPoint),
    VH_SLOT("objects", ObjectHooks, crowdSize),
    VH_SLOT("objects", ObjectHooks, startForceSlot),
    VH_OPTIONAL("objects", ObjectHooks, rocketMounting),
    VH_SLOT("objects", ObjectHooks, rocketMotorBurning),
    VH_SLOT("objects", ObjectHooks, playerAircraft),
    VH_SLOT("scene", FlightCommandHooks, playEffect),
    VH_SLOT("scene", FlightCommandHooks, stopEffect),
    VH_SLOT("scene", FlightCommandHooks, stopEntityEffects),
    VH_SLOT("scene", FlightCommandHooks, playStressEffect),
    VH_SLOT("scene", FlightCommandHooks, requestSoundRescan),
    VH_SLOT("scene", FlightCommandHooks, audioPause),
    VH_SLOT("scene", FlightCommandHooks, audioResume),
    VH_SLOT("scene", FlightCommandHooks, musicStop),
    VH_SLOT("scene", FlightCommandHooks, openInFlightMenu),
    VH_SLOT("scene", FlightCommandHooks, openExitConfirm),
    VH_SLOT("scene", FlightCommandHooks, openEditModeWindow),
    VH_SLOT("scene", FlightCommandHooks, leaveFlight),
    VH_SLOT("scene", FlightCommandHooks, isBomberType),
    VH_SLOT("scene", FlightCommandHooks, resetPilotBrain),
    VH_SLOT("scene", FlightCommandHooks, autopilotTakeoffCheck),
    VH_SLOT("scene", FlightCommandHooks, resetPlayerTraffic),
    VH_SLOT("scene", FlightCommandHooks, netInterfaceOpen),
    VH_SLOT("scene", FlightCommandHooks, netFlushAll),
    VH_SLOT("scene", FlightCommandHooks, netMotionStateReset),
    VH_SLOT("scene", FlightCommandHooks, loadCockpitModels),
    VH_SLOT("scene", FlightCommandHooks, updatePopupInstruments),
    VH_SLOT("scene", FlightCommandHooks, toggleSpitfireWingFlap),
    VH_SLOT("scene", FlightCommandHooks, reportAllPools),
    VH_SLOT("scene", FlightCommandHooks, handleViewCommand),
    VH_SLOT("scene", FlightCommandHooks, handleScreenCommand),
    VH_SLOT("scene", FlightCommandHooks, showWaypointInfo),
    VH_SLOT("scene", FlightCommandHooks, nextWaypoint),
    VH_SLOT("scene", FlightCommandHooks, previousWaypoint),
    VH_SLOT("scene", FlightCommandHooks, radioRequestTargetNet),
    VH_SLOT("scene", FlightCommandHooks, radioRequestGroundTargetNet),
    VH_SLOT("scene", FlightCommandHooks, radioRequestTargetCoordinates),
    VH_SLOT("scene", FlightCommandHooks, radioRequestGroundTargetCoordinates),
    VH_SLOT("scene", FlightCommandHooks, wingmanOrder),
    VH_SLOT("scene", FlightCommandHooks, orderWingmenAttack),
    VH_SLOT("scene", FlightCommandHooks, orderWingmenAttackTarget),
    VH_SLOT("scene", RadioCommandHooks, radioSay),
    VH_SLOT("scene", RadioCommandHooks, radioBroadcast),
    VH_SLOT("scene", RadioCommandHooks, flightVoiceChannel),
    VH_SLOT("scene", RadioCommandHooks, playerFlightPosition),
    VH_SLOT("scene", RadioCommandHooks, pickRandomWingman),
    VH_SLOT("scene", RadioCommandHooks, countFlightAircraft),
    VH_SLOT("scene", RadioCommandHooks, countGroupVehicles),
    VH_SLOT("scene", RadioCommandHooks, flightCallsignCodes),
    VH_SLOT("scene", RadioCommandHooks, radioEntityCategory),
    VH_SLOT("scene", RadioCommandHooks, radioEntityBroadCategory),
    VH_SLOT("scene", RadioCommandHooks, clockPositionCode),
    VH_SLOT("scene", RadioCommandHooks, findNearestEnemyObjective),
    VH_SLOT("scene", RadioCommandHooks, findNearestEnemyGround),
    VH_SLOT("scene", RadioCommandHooks, radioReportContact),
    VH_SLOT("scene", RadioCommandHooks, statusLine),
    VH_SLOT("scene", RadioCommandHooks, addMessage),
    VH_SLOT("scene", RadioCommandHooks, orderFlight),
    VH_SLOT("scene", RadioCommandHooks, orderFlightToAttackTarget),
    VH_SLOT("scene", GlareHooks, sunScreenPoint),
    VH_SLOT("scene", GlareHooks, sunPosition),
    VH_SLOT("scene", SceneEffectHooks, setupFlashLights),
    VH_SLOT("scene", SceneEffectHooks, beginEffects),
    VH_SLOT("scene", SceneEffectHooks, drawShockRings),
    VH_SLOT("scene", SceneEffectHooks, queueFlakSmoke),
    VH_SLOT("scene", SceneEffectHooks, ageCraters),
    VH_SLOT("scene", SceneEffectHooks, drawDebrisChips),
    VH_SLOT("scene", SceneEffectHooks, drawParticleBand),
    VH_SLOT("scene", SceneEffectHooks, drawSmokeSprite),
    VH_SLOT("scene", SceneEffectHooks, drawOverlays),
    VH_SLOT("scene", SceneHooks, visibility),
    VH_SLOT("scene", SceneHooks, cinemaRunning),
    VH_SLOT("scene", SceneHooks, editMode),
    VH_SLOT("scene", SceneHooks, drawTerrain),
    VH_SLOT("scene", SceneHooks, shellTracer),
    VH_SLOT("scene", SceneHooks, buffetShake),
    VH_SLOT("scene", SceneHooks, cockpitEyePoint),
    VH_SLOT("scene", SceneHooks, cameraDistance),
    VH_SLOT("scene", SceneHooks, networkGame),
    VH_SLOT("scene", TextLayerHooks, cinemaRunning),
    VH_SLOT("scene", TextLayerHooks, popupSlotInUse),
    VH_SLOT("scene", TextLayerHooks, targetWindowLowerRight),
    VH_SLOT("scene", TargetWindowHooks, drawSceneObjects),
    VH_SLOT("scene", TargetWindowHooks, drawTerrain),
    VH_SLOT("scene", TargetWindowHooks, setupFrustum),
    VH_SLOT("scene", TargetWindowHooks, applyRenderOptions),
    VH_SLOT("scene", TargetWindowHooks, placeCamera),
    VH_SLOT("scene", TargetWindowHooks, fogState),
    VH_SLOT("scene", TargetWindowHooks, drawObjectLabel),
    VH_SLOT("scene", TargetWindowHooks, hasTriggerList),
    VH_SLOT("scene", TargetWindowHooks, isObjectiveTarget),
    VH_SLOT("scene", TargetWindowHooks, groupDisplayName),
    VH_SLOT("scene", TargetWindowHooks, applicationActive),
    VH_SLOT("scene", TargetWindowHooks, clockPositionCode),
    VH_SLOT("scene", ViewCommandHooks, initTargetWindowView),
    VH_SLOT("scene", ViewCommandHooks, applyTargetWindowPlacement),
    VH_SLOT("scene", ViewCommandHooks, isPopupInstrumentDestroyed),
    VH_SLOT("scene", ViewCommandHooks, updatePopupInstruments),
    VH_SLOT("scene", ViewCommandHooks, resetSeatOffsets),
    VH_SLOT("scene", ViewCommandHooks, setEditSelection),
    VH_SLOT("scene", ViewHooks, cinemaRunning),
    VH_SLOT("scene", ViewHooks, editMode),
    VH_OPTIONAL("scene", ViewHooks, paused),
    VH_SLOT("scene", ViewHooks, pilotActive),
    VH_SLOT("scene", ViewHooks, stopFlyBySound),
    VH_SLOT("scene", ViewHooks, playSound),
    VH_SLOT("scene", ViewHooks, statusLine),
    VH_SLOT("scene", ViewHooks, networkGame),
    VH_SLOT("scene", ViewHooks, isBomber),
    VH_SLOT("scene", ViewHooks, isFlakTower),
    VH_SLOT("scene", ViewHooks, hatArrow),
    VH_SLOT("scene", ViewHooks, findParachute),
    VH_SLOT("scene", ViewHooks, pilotHeadPoint),
    VH_SLOT("scene", ViewHooks, bailOut),
    VH_SLOT("scene", ViewHooks, bailOutFailed),
    VH_SLOT("scene", ViewHooks, closeTargetWindow),
    VH_SLOT("scene", ViewHooks, ownerId),
    VH_SLOT("scene", CloudHooks, groundLight),
    VH_OPTIONAL("scene", CloudHooks, milliseconds),
    VH_SLOT("scene", CloudHooks, restoreFog),
    VH_SLOT("scene", TerrainPlanting, spawnClump),
    VH_SLOT("scene", TerrainPlanting, spawnDeer),
    VH_SLOT("scene", WorldDrawHooks, mainViewMode),
    VH_SLOT("scene", WorldDrawHooks, viewBox),
    VH_SLOT("scene", WorldDrawHooks, restoreFog),
    VH_SLOT("scene", WorldDrawHooks, setGroundLight),
};

#undef VH_TOGETHER
#undef VH_OPTIONAL
#undef VH_SLOT
#undef VH_SLOT_OF

// Cuts the record off a slot's name by copying the characters from the start up to, but not
// including, the first dot: "TheNetInterface.sendTo" gives "TheNetInterface". The name must
// contain a dot. Without one strchr returns null, and the two pointers would no longer mark the
// ends of one string. Rows made through VH_SLOT_OF meet this, because the macro puts the dot in
// itself. The result is a std::string, so == on two results compares their text and not the
// addresses of literals.
std::string RecordOf(const char* slot) { return std::string(slot, std::strchr(slot, '.')); }

// A slot of a record filled as a whole counts as empty when another of its
// record is filled.
bool IsMissing(const Slot& slot) {
  // Settles a filled slot of any kind before the kinds are told apart. Everything below can rely
  // on this slot being empty, which is also why the scan at the end needs no test to skip the slot
  // itself: it fails the filled() test there like any other empty row.
  if (slot.filled()) return false;
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when SlotKind grows. Until such a kind got its own case, it would drop out of the switch and
  // be judged by the scan for filled peers, so add the case together with the enumerator.
  switch (slot.kind) {
    case SlotKind::Required:
      // The state of the rest of the record plays no part. PilotHooks.fireGuns is missing while it
      // is empty, whether the other PilotHooks fields are all filled or none of them is.
      return true;
    case SlotKind::Optional:
      // Stays false even when all the other fields of the record are filled, so an empty
      // FlightFramePacer.sleep or WeaponHooks.wallClock leaves no line in the trace.
      return false;
    case SlotKind::Together:
      // The one kind whose answer depends on other rows, so it leaves the switch and goes on to
      // the scan instead of returning.
      break;
  }
  // A row does not store its record separately, so it is recovered from the name. It is worked out
  // once, ahead of the loop, because it is the same for each comparison.
  const std::string record = RecordOf(slot.name);
  // Looks for one filled peer and stops at the first. With no network game open, all fifteen
  // TheNetInterface rows are empty, none finds a peer and none is missing. If only service were
  // filled, each of the other fourteen would find it and be reported, while service itself would
  // already have returned false at the top. Comparing the record name keeps sets apart, so a
  // second record marked Together would be judged on its own fields. The kind and filled() are
  // tested before the names, so that strings are built only for rows that could decide the answer.
  for (const Slot& other : kSlots)
    if (other.kind == SlotKind::Together && other.filled() && RecordOf(other.name) == record) return true;
  // Reached when no field of the record is filled. That reads as a record not in use, such as the
  // network interface between games, and not as a gap in the wiring.
  return false;
}

}  // namespace

// Gives the distinct subsystem names in table order, which at present is ai, app, audio, core,
// editor, flight, gui, missions, multi, objects and scene. All callers share one list and get a
// const reference to it, so it should be copied by anyone who wants to sort or change it. A
// subsystem is named because it has rows, whether or not its slots are filled.
const std::vector<std::string>& SlotSubsystems() {
  // Built on the first call and then kept, which is sound because kSlots is constant: filling or
  // emptying a slot does not change which subsystems the table mentions. The lambda, called on the
  // spot, lets the vector be filled step by step and still be const. C++ runs the initialiser of a
  // local static once, even when two threads reach it together.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // Adds a name only where the subsystem differs from the last one added, so a run of "ai" rows
    // gives a single "ai". This works only while the rows of a subsystem stand together: a "gui"
    // row put in the middle of the "scene" rows would add "gui" a second time and then "scene"
    // again. The test for an empty list comes first because back() may not be called on an empty
    // vector. back() yields a std::string, so != compares characters; comparing the literals'
    // addresses could tell equal names apart.
    for (const Slot& s : kSlots)
      if (out.empty() || out.back() != s.subsystem) out.push_back(s.subsystem);
    return out;
  }();
  return names;
}

// Names every row in table order, filled or empty and of whichever kind, without the subsystem. It
// does not call filled(), so it tells what the table covers and not how the program is wired, and
// its answer is the same before and after the installers run. That makes it the list to hold
// against the records in the headers. The comparison matters because a field without a row cannot
// turn up in a report, however empty it is; a new field in a hook record therefore needs a new row
// here.
std::vector<std::string> ListedSlots() {
  std::vector<std::string> names;
  // Each literal is copied into a std::string, so the caller owns the result and may sort or edit
  // it without touching the table.
  for (const Slot& s : kSlots) names.push_back(s.name);
  return names;
}

// Walks the table once and collects the rows that IsMissing picks out. The linkage and the default
// argument come from the declaration near the top: a function first declared static stays local to
// this source file without repeating the word, and C++ does not allow the default to be given a
// second time. With a subsystem, an empty result means that none of its slots is missing, but a
// name that matches no row gives the same empty result.
std::vector<std::string> EmptySlots(const char* subsystem) {
  // Built afresh on each call, unlike the list in SlotSubsystems, because slots can be filled or
  // emptied while the program runs. A kept copy would, for instance, go out of date when a network
  // game opens or closes and the verdict on the TheNetInterface rows changes with it.
  std::vector<std::string> empty;
  for (const Slot& s : kSlots) {
    // The verdict is reached before the subsystem is looked at, and IsMissing scans the whole
    // table for peers in either case. Narrowing the report therefore changes which slots are
    // listed but not how any of them is judged.
    if (!IsMissing(s)) continue;
    // Null has to be dealt with first, since strcmp may not be given a null pointer. The full
    // report puts the subsystem in front because a slot's name does not contain it: an empty
    // playMovie reads "gui: ShellServices.playMovie" or "missions: CampaignServices.playMovie".
    // For a single subsystem the prefix would be the same on each line and is left out. strcmp
    // returns 0 for equal text, hence the negation, and it compares exactly, so "Scene" would not
    // match "scene".
    if (!subsystem)
      empty.push_back(std::string(s.subsystem) + ": " + s.name);
    else if (!std::strcmp(subsystem, s.subsystem))
      empty.push_back(s.name);
  }
  // The order is that of the table, so the empty slots of one record come out next to each other,
  // and two reports made at different times can be compared line by line.
  return empty;
}

// Writes one trace line per missing slot, and none when nothing is missing. Call it after the
// installers have run, or the slots they are about to fill are listed as well. One installer is
// not enough for a whole record: InstallShellServices leaves ShellRoomSlots.showCampaign and
// ShellServices.appActive untouched, and both are listed until something else fills them. It only
// reports; no slot is filled and the program is not stopped, so the lines have to be looked for in
// the trace.
void TraceEmptySlots() {
  // An empty bailOut gives the line "EmptySlot scene: ViewHooks.bailOut"; the fixed first word
  // lets these lines be searched for among the other trace output. The vector returned by
  // EmptySlots is kept alive by the range-based for until the loop ends. The joined string is a
  // temporary that lasts to the end of the statement, so the pointer from c_str() is valid during
  // the call to ApplicationTrace and not after it.
  for (const std::string& s : EmptySlots()) ApplicationTrace(("EmptySlot " + s).c_str());
}
