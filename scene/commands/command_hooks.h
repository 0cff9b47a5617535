// The slots through which the in-flight commands reach the subsystems above
// the scene, and the colour of their messages: apart from the commands'
// header so that the helpers the command files share need not include it.
#pragma once

#include <cstdint>

class SimEntity;

// The message-log colour of the command messages.
constexpr uint32_t CommandMessageColour = 0xFF00AF00;

struct FlightCommandServices {
  // Sound.
  void (*playEffect)(int effect, SimEntity* entity);
  void (*stopEffect)(int effect, SimEntity* entity);
  void (*stopEntityEffects)(SimEntity* entity);
  // The stress sound of a gear or flap move; the two flags say which side
  // is still whole.
  void (*playStressEffect)(int effect, SimEntity* entity, int leftWhole, int rightWhole);
  void (*requestSoundRescan)();
  void (*audioPause)();
  void (*audioResume)();
  void (*musicStop)();
  // GUI screens over the flight and the modes of the mode stack.
  void (*openInFlightMenu)();    // pushes the GUI mode and opens the menu
  void (*openExitConfirm)();
  void (*openEditModeWindow)();
  void (*leaveFlight)();         // pushes the mission-end mode
  // AI.
  int (*isBomberType)(int32_t subtype);
  void (*resetPilotBrain)(AircraftEntity* aircraft);
  void (*autopilotTakeoffCheck)();
  void (*resetPlayerTraffic)();
  // Missions: the loaded mission's allowed revives and the count used in
  // this flight (without them: none allowed, counted in FlightCommands).
  const int32_t* reviveAllowance;
  int32_t* revivesUsed;
  // The mission statistics' count of take-overs (without it: counted in
  // FlightCommands).
  int32_t* hotSeats;
  // Network: a network interface is open (its player list); send every
  // pending packet; restart an entity's motion state.
  int (*netInterfaceOpen)();
  void (*netFlushAll)();
  void (*netMotionStateReset)(SimEntity* entity);
  // Cockpit and aircraft drawing.
  void (*loadCockpitModels)();
  void (*updatePopupInstruments)();
  void (*toggleSpitfireWingFlap)();
  // Diagnostics.
  void (*reportAllPools)();
  // The other handlers of a key event and the radio, wingman and waypoint
  // commands.
  void (*handleViewCommand)(int key, int shift, int ctrl, int alt);
  void (*handleScreenCommand)(int key, int shift, int ctrl, int alt);
  void (*showWaypointInfo)();
  void (*nextWaypoint)();
  void (*previousWaypoint)();
  void (*radioRequestTargetNet)();
  void (*radioRequestGroundTargetNet)();
  void (*radioRequestTargetCoordinates)();
  void (*radioRequestGroundTargetCoordinates)();
  // Orders 1, 4, 5, 6, 7, 8 and 9 (loose, tight, bug out, yes, no, break
  // high, break low).
  void (*wingmanOrder)(int order);
  void (*orderWingmenAttack)(int generic);
  void (*orderWingmenAttackTarget)();
};
extern FlightCommandServices FlightCommandHooks;
