// The program's front end as the network screens' tests start it: the
// mission data paths, the mode stack, the window active, a network game's
// type, the input following the top mode, and the program's start-up
// wiring.
#pragma once
#include "app/application.h"
#include "app/mode_stack.h"
#include "core/input/key_commands.h"
#include "core/text/command_line.h"
#include "missions/session/session.h"

namespace nettest {

inline void StartNetFrontEnd() {
  RegisterMissionDataPaths();
  TheModeStack.Init();
  AppActive = 1;
  GameType = 7;
  TheInputServices.currentMode = [] { return TheModeStack.Top(); };
  InstallProgramSlots();
}

}  // namespace nettest
