// The mode stack: the program's state is the top entry, whose handler the
// main loop runs once per pass. Handlers change the state by pushing,
// popping or clearing entries.
#pragma once

#include <cstdint>

enum ModeId : int32_t {
  ModeIdNone = 0,
  ModeIdShellScreens = 1,  // ShellFrame: one frame of the panorama shell
  ModeIdShellEnter = 2,    // ShellReenterFrame: (re)start the shell
  ModeIdFlight = 3,        // FlightModeHandler: one flight frame
  ModeIdMissionStart = 4,  // EnterFlightMode
  ModeIdMissionEnd = 6,    // LeaveFlightMode
  ModeIdQuit = 7,          // NoOp; the main loop ends
  ModeIdShellUi = 8,       // ShellUiModeHandler (gui): one GUI frame
};

using ModeHandler = void (*)(int32_t mode, int32_t argument);

struct ModeEntry {
  int32_t mode;
  ModeHandler handler;  // may be null
  int32_t argument;
};

struct ModeStack {
  static constexpr int32_t kCapacity = 20;

  int32_t depth;
  int32_t capacity;
  ModeEntry entries[kCapacity + 1];  // numbered from 1; entries[depth] is the top

  void Init();
  // Writes the entry above the top; returns the new depth. A push onto a
  // full stack ends the program through ErrorExit.
  int32_t Push(int32_t mode, ModeHandler handler, int32_t argument);
  void Pop();
  void Clear();
  // Mode of the top entry, 0 when the stack is empty.
  int32_t Top() const;
  // Pushes Quit on an empty stack, then runs the top handler (if any).
  void RunTop();
};

extern ModeStack TheModeStack;

// The handler of the Quit entry: does nothing.
void NoOp(int32_t mode, int32_t argument);
// Pushes {Quit, NoOp, 0}; returns the new depth.
int32_t PushQuitMode();
