#include "core/app/application_flight_modes.h"

#include <cstdio>

#include "core/app/application.h"
#include "core/text/command_line.h"
#include "core/app/display.h"
#include "core/base/error_exit.h"
#include "core/app/mode_stack.h"
#include "core/base/timer.h"
#include "gui/gui_system.h"
#include "gx/GXContext.h"
#include "missions/session/session.h"
#include "platform/win/window.h"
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
  ApplicationTrace("TearDownSession");
  TearDownSession();
  if (CommandLine.missionFromCommandLineEnd)
    PushQuitMode();
  else
    TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
}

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
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
  StartMissionFlight();
}

void FlightModeHandler(int32_t, int32_t) {
  if (!AppActive) {
    WinSleep(50);
    return;
  }
  MeasureFrameTime();
  if (GXCurrent) GXCurrent->present();
  DrawFrameStats(FrameTime);
}

void LeaveFlightMode(int32_t, int32_t) {
  ApplicationTrace("LeaveFlightMode");
  StopDisplay();
  TheModeStack.Pop();
  TheModeStack.Pop();
  AfterFlight();
}

void StartMissionFlight() { ResetFrameTimer(); }
