// The front end through the spine's own wiring: the shell entry mode starts
// the front end's display and pushes the shell screens, and a GUI screen
// that asks to close in its frame pops the screen mode through the slots
// the spine fills at start-up.
#include <gtest/gtest.h>

#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "app/shell_services.h"
#include "core/base/memory_pools.h"
#include "core/text/command_line.h"
#include "gui/gui_system.h"

namespace {

int32_t CloseAtOnce(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_FIT) GUIRequestClose();  // the first frame's first message
  return w->HandleMessage(msg, a, b);
}

TEST(FrontEndWiring, TheShellEntryStartsTheDisplayAndAClosingScreenPopsItsMode) {
  InitMemoryPools();
  InstallFlightSessionServices();
  InstallShellServices();
  GameType = 7;  // as the start-up sets it: no activity to return to
  TheModeStack.Init();
  TheModeStack.Push(ModeIdShellEnter, ShellReenterFrame, 0);
  TheModeStack.RunTop();
  EXPECT_TRUE(FrontEndDisplay.initialised);
  ASSERT_GE(FrontEndDisplay.selectedMode, 0);
  EXPECT_EQ(FrontEndDisplay.modes.entries[FrontEndDisplay.selectedMode].width, 800);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  TheModeStack.RunTop();  // one shell frame: shown on the front buffer
  EXPECT_NE(FrontEndDisplay.primary, nullptr);

  TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0);
  ASSERT_EQ(GUIOpen(CloseAtOnce, 0), 1);
  TheModeStack.RunTop();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  ShellShutdown();
  EXPECT_FALSE(FrontEndDisplay.initialised);
}

}  // namespace
