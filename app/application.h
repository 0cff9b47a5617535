// The spine of varnhold: start-up, the window procedure and activation, the
// game body with its fixed start-up order, the main loop over the mode
// stack, the shut-down chain, the fatal-error chain, the mission restart and
// the frame-rate log.
#pragma once

#include <cstdint>

struct WinWindow;

// Process-wide values of the spine.
extern WinWindow* MainWindow;
extern int32_t AppActive;               // the window is the active application
extern int32_t QuitSeen;                // a quit message was taken
extern int32_t ExitCode;                // wParam of the first quit message
extern int32_t MessageCount;            // messages taken (nothing reads it)
extern int32_t FatalBoxShown;           // 1 while the "Fatal Error" box is up
extern int32_t ScreenSaverSwitchedOff;  // start-up switched an active saver off
extern int32_t AudioWasPaused;          // audio state at the last deactivation
extern int32_t RestartRequest;          // the main loop reloads RestartMissionPath
extern char RestartMissionPath[260];

// The program: InitApplication, then the message queue drained. The exit
// code is GameMain's failure code (4 no keyboard, 5 no mouse) when it had
// one, else the code of the quit message.
int VarnholdMain(int argc, char** argv);
// Memory pools, working folder, window class and window, splash, then the
// game run to its end. 1 after the game ran, 0 on failure.
int InitApplication(int argc, char** argv);
intptr_t MainWindowProc(WinWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void ActivateApp(int32_t active);
// Runs GameMain and posts the final quit; returns 0.
int GameThreadMain(void* ignored);
// Takes and dispatches every waiting message; writes AppActive to *active
// (when not null). 1 while no quit message was seen.
int PumpMessages(int32_t* active);
// 0 normally, 4 when the keyboard device cannot be created, 5 the mouse.
int GameMain();
// GameMain's last result (what VarnholdMain passes on).
extern int32_t GameMainResult;
// The flight model, ground contact, damage model and weapons with what they
// use of the text layer, the model nodes and the scene (part of GameMain's
// start-up; benchmarks that fly missions install them the same way).
void InstallFlightServices();
// Reloads the mission named by RestartMissionPath.
void RestartMission();

// The computer pilots' states, guns, route points and the world side of
// the wingman orders (start-up, after the flight model and weapons; the
// headless flights call it too).
void InstallComputerPilots();
// The airfield traffic and the pilot's airfield states with their slots
// (part of InstallComputerPilots).
void InstallAirfieldServices();
// Every slot the spine fills at start-up, in GameMain's order (the slots
// the flight start fills come with StartMissionFlight).
void InstallProgramSlots();
// Writes "fps.txt" in the gauge-test mode.
void WriteFrameRateLog();

// The partial chain ErrorExit runs before it shows its box (installed by
// GameMain with SetErrorExitHook).
void ErrorExitShutdown();

// Diagnostics: each start-up and shut-down step is named to the hook (null
// removes it). main installs a printer when VARNHOLD_TRACE is set.
using ApplicationTraceHook = void (*)(const char* step);
void SetApplicationTraceHook(ApplicationTraceHook hook);
void ApplicationTrace(const char* step);
// True while a trace hook is installed.
bool ApplicationTraceOn();

// Unattended runs: after this many main-loop passes (or milliseconds of
// run time), the window is asked to close as if the player closed it.
// 0 means no limit. main reads VARNHOLD_EXIT_AFTER_FRAMES and
// VARNHOLD_EXIT_AFTER_SECONDS.
void SetRunLimit(int64_t frames, int64_t milliseconds);
// Also unattended: the window is asked to close once a flight has run this
// many seconds of game time (0: no limit). main reads
// VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS.
void SetFlightTimeLimit(float seconds);
// Replays: the random numbers start from this seed instead of the clock's
// low bits (a negative value gives the clock back). main reads VARNHOLD_SEED.
void SetStartSeed(int32_t seed);
