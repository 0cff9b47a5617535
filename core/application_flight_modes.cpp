/*
 * Starts a flight, draws its frames and leads the program back afterwards. EnterFlightMode brings
 * up the display, then the text layer, and pushes FlightModeHandler on the mode stack. Without a
 * 3D device or a text layer it goes straight to AfterFlight, the exit LeaveFlightMode also takes.
 * The text layer is destroyed before the display stops.
 */
#include "core/application_flight_modes.h"

#include <cstdio>

#include "core/application.h"
#include "core/command_line.h"
#include "core/display.h"
#include "core/error_exit.h"
#include "core/memory_pools.h"
#include "core/mode_stack.h"
#include "core/timer.h"
#include "gui/gui_system.h"
#include "gx/GXContext.h"
#include "missions/mission_session.h"
#include "platform/win/window.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"

char PreviousMissionPath[260] = {};

namespace {

// Tells a machine without a 3D device, where the flight is skipped, from one whose display did not
// start although a device exists, where ErrorExit ends the program.
int AnyDevice() {
  GXDeviceInfo table[GXMaxDevices];
  int count = 0;
  return GXEnumDevices(table, &count, GXMaxDevices) && count > 0;
}

// After a flight: back to the shell, or quit after a command-line mission.
void AfterFlight() {
  if (CommandLine.missionFromCommandLineEnd)
    PushQuitMode();
  else
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
}

int CinemaRunning() { return CinemaState.cinema; }

}  // namespace

void EnterFlightMode(int32_t, int32_t) {
  ApplicationTrace("EnterFlightMode");
  if (!StartDisplay()) {
    if (AnyDevice())
      ErrorExit("Video mode or video resolution not supported.  Please view README.TXT for instructions.");
    std::fprintf(stderr, "No 3D device is available: the flight is skipped.\n");
    TheModeStack.Clear();
    AfterFlight();
    return;
  }
  TheModeStack.Clear();
  if (!StartMissionFlight()) {
    // The display is already up at this point, so it has to be stopped before leaving.
    StopDisplay();
    AfterFlight();
    return;
  }
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
}

void FlightModeHandler(int32_t, int32_t) {
  // No time is measured while inactive, so the first frame after the pause spans all of it and
  // depends on the limits in MeasureFrameTime to stay short.
  if (!AppActive) {
    WinSleep(50);
    return;
  }
  MeasureFrameTime();
  TextLayerDraw(GameTextLayer);
  if (GXCurrent) GXCurrent->present();
  DrawFrameStats(FrameTime);
}

void LeaveFlightMode(int32_t, int32_t) {
  ApplicationTrace("LeaveFlightMode");
  TextLayerDestroy();
  StopDisplay();
  TheModeStack.Pop();
  TheModeStack.Pop();
  AfterFlight();
}

int StartMissionFlight() {
  ResetFrameTimer();
  // The text layer of the flight, new at every start and restart. Its pool
  // lives for the run until the mission session owns the per-mission pools.
  TextLayerDestroy();
  if (!Pools::SimLiteUsage) Pools::SimLiteUsage = CreateMemoryPool(0);
  TextLayerHooks.cinemaRunning = CinemaRunning;
  if (!TextLayerCreate()) {
    std::fprintf(stderr, "Not enough memory for the flight's on-screen texts: the mission cannot start.\n");
    return 0;
  }
  return 1;
}
