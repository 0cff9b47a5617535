#include "core/app/application_flight_modes.h"

#include <cstdio>

#include "core/app/application.h"
#include "core/text/command_line.h"
#include "core/app/display.h"
#include "core/app/frame_pacer.h"
#include "core/base/error_exit.h"
#include "core/base/memory_pools.h"
#include "core/app/mode_stack.h"
#include "core/base/timer.h"
#include "gui/gui_system.h"
#include "gx/GXContext.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"
#include "platform/win/window.h"
#include "scene/text/text_layer.h"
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
    StopDisplay();
    AfterFlight();
    return;
  }
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
}

void FlightModeHandler(int32_t, int32_t) {
  if (!AppActive) {
    WinSleep(50);
    return;
  }
  MeasureFrameTime();
  // Mission code of the frame (the triggers), through its slot.
  if (MissionFlightSlots.frame) MissionFlightSlots.frame(FrameStep);
  DrawFlightFrame();
  TextLayerDraw(GameTextLayer);
  if (GXCurrent) GXCurrent->present();
  DrawFrameStats(FrameTime);
  // The gauge test measures the frame rate the machine can give: unpaced.
  if (!CommandLine.gaugeTest) FlightFramePacer.Pace(FlightFrameCap());
}

void LeaveFlightMode(int32_t, int32_t) {
  ApplicationTrace("LeaveFlightMode");
  // The mission's end: results and the outcome, through its slot.
  if (MissionFlightSlots.missionEnd) MissionFlightSlots.missionEnd();
  TextLayerDestroy();
  StopDisplay();
  TheModeStack.Pop();
  TheModeStack.Pop();
  AfterFlight();
}

int StartMissionFlight() {
  ResetFrameTimer();
  FlightFramePacer.Reset();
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
