// The in-flight player commands: the key-event handlers with the order of
// their tests and gates, the aircraft systems (gear, flaps, brakes,
// engines, autopilot, stores, throttle presets), pause and time
// compression, leaving the flight, the revival, the difficulty level, the
// commands polled while their key is held and the virtual seat.
//
// The handlers act on PlayerEntity. What they need of the subsystems above
// the scene (sound, AI, missions, GUI, network, the cockpit) and of the
// view, radio and waypoint commands comes through FlightCommandHooks; an
// empty slot does nothing or gives the neutral answer.
#pragma once

#include <cstdint>

#include "flight/ground/ground_services.h"  // SoundMetalRip, SoundGearHit
#include "scene/commands/command_hooks.h"

class SimEntity;
class AircraftEntity;

// Sound effects the commands play (besides the ground's metal rip and gear
// hit).
enum CommandSound : int {
  SoundKeypress = 2,
  SoundCtrlLever = 7,
  SoundCtrlKnob = 8,
  SoundCtrlDial = 9,
  SoundCtrlSwitch = 10,
  SoundEngineLoop = 93,
  SoundEngine = 95,
  SoundEngineOneShot = 97,
  SoundFlapsExtend = 119,
  SoundFlapsRetract = 120,
};

// Program-wide values the commands keep for the rest of the flight.
struct FlightCommandState {
  float savedTimeFactor;  // the factor before the pause
  int32_t exitDialogOpen;
  int32_t editMode, editModeCompanion;
  SimEntity* editModeSubject;
  int32_t editModeSelection;
  int32_t quitProgram;
  int32_t hotSeatCount;  // when the missions keep no count
  int32_t revivesUsed;  // when the missions keep no count
  int32_t secondaryLatch;  // a single-shot secondary weapon fired for this press
};
extern FlightCommandState FlightCommands;

// A new flight: clears the values above (the saved factor becomes 1).
void ResetFlightCommands();
// Fills the input layer's command slots with the handlers below and the
// flight model's autopilot query.
void InstallFlightCommands();

// One key event (key 0 for a release) through the four handlers in order:
// misc, view, flight, screen.
void HandleCommandKey(int key, int shift, int ctrl, int alt);
void HandleMiscCommand(int key, int shift, int ctrl, int alt);
void HandleFlightCommand(int key, int shift, int ctrl, int alt);
void TakeOverAircraft();
void DrawPlayerAmmoTexts();

// Aircraft systems.
// The mechanical failure chance of a gear or flap move from the damage of
// its two parts (percent): 0.000075 (a² + b²), 0 below 0.25.
float MoveFailureChance(float a, float b);
void ToggleGear();
void ExtendFlaps();
void RetractFlaps();
void ToggleBrakes();
void TogglePlayerEngines();
void AutoPilotToggle();
void ToggleStability();
void ToggleMethanol();
void JettisonFuel();
void JettisonAll();
void SwitchGuns();
void SwitchWeapons();
// Throttle presets 0..4: idle, a quarter, half, three quarters, full.
void SetThrottlePreset(int preset);

// Pause, time compression, leaving the flight, revival, difficulty.
void TogglePause();
void TimeCompressionFaster();
void TimeCompressionSlower();
void QuitCurrentFlight();
// The exit-confirmation dialog's answer: NO (0) resumes the flight, YES (1)
// ends it; either closes the dialog.
void AnswerExitConfirm(int yes);
void RevivePlayer();
void CycleDifficulty();

// Held commands and the virtual seat.
void HandleHeldFlightCommands();
void ResetSeatOffsets();
void MoveSeatForward();
void MoveSeatBack();
void MoveSeatLeft();
void MoveSeatRight();
// The player's seat offsets by the aircraft's type (x, y, z settings).
float* SeatOffsets(const SimEntity* aircraft);
// How far the seat may move from the type's eye point, per axis.
constexpr float SeatLimitX = 1.0f, SeatLimitY = 1.0f, SeatLimitZ = 0.4f;
// Holds the three offsets of the seat to their limits.
void ClampSeatOffsets(float* offsets);
