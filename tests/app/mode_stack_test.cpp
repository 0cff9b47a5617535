/*
 * Checks the program-wide mode stack through TheModeStack: pushes return the new depth, RunTop
 * hands the top entry's mode and argument to its handler, and an empty stack falls back to quit.
 * Handlers that only record their calls go into gRuns, which the fixture empties along with the
 * stack before each of its tests.
 */
#include "app/mode_stack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/base/error_exit.h"
#include "gui/gui_system.h"

namespace {

std::vector<std::pair<int, int>> gRuns;
void Recorder(int32_t mode, int32_t argument) { gRuns.push_back({mode, argument}); }

class ModeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheModeStack.Init();
    gRuns.clear();
  }
};

TEST_F(ModeStackTest, PushPopClearAndTop) {
  EXPECT_EQ(TheModeStack.Top(), 0);
  EXPECT_EQ(TheModeStack.Push(ModeIdShellEnter, Recorder, 0), 1);
  EXPECT_EQ(TheModeStack.Push(ModeIdShellScreens, Recorder, 9), 2);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  TheModeStack.Pop();
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellEnter);
  TheModeStack.Clear();
  EXPECT_EQ(TheModeStack.Top(), 0);
  // A pop of an empty stack leaves it empty rather than below zero.
  TheModeStack.Pop();
  EXPECT_EQ(TheModeStack.depth, 0);
  EXPECT_EQ(TheModeStack.Push(ModeIdFlight, Recorder, 0), 1);
}

TEST_F(ModeStackTest, RunTopCallsTheTopHandlerWithItsModeAndArgument) {
  TheModeStack.Push(ModeIdShellEnter, Recorder, 1);
  TheModeStack.Push(ModeIdMissionStart, Recorder, 42);
  TheModeStack.RunTop();
  // Stops the test here if nothing ran, since gRuns[0] below would index an empty vector.
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0], std::make_pair(static_cast<int>(ModeIdMissionStart), 42));
  // A null handler makes the run a no-op.
  TheModeStack.Push(ModeIdShellUi, nullptr, 0);
  TheModeStack.RunTop();
  EXPECT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(TheModeStack.depth, 3);
}

TEST_F(ModeStackTest, RunTopOnAnEmptyStackPushesQuit) {
  TheModeStack.RunTop();
  EXPECT_EQ(TheModeStack.Top(), ModeIdQuit);
  EXPECT_EQ(TheModeStack.depth, 1);
  // Entries count from 1, so the entry at depth 1 sits at index 1.
  EXPECT_EQ(TheModeStack.entries[1].handler, &NoOp);
  EXPECT_EQ(PushQuitMode(), 2);
}

TEST_F(ModeStackTest, ShellUiRunsOneGuiFrame) {
  // The frame counter is not reset by SetUp, so only its growth is compared.
  int before = GUICalls.frames;
  TheModeStack.Push(ModeIdShellUi, ShellUiModeHandler, 0);
  TheModeStack.RunTop();
  EXPECT_EQ(GUICalls.frames, before + 1);
}

TEST(ModeStackDeathTest, PushOntoAFullStackEndsThroughErrorExit) {
  // The threadsafe style runs this test again from its start in a child process, so the child
  // fills its own stack before the fatal push.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TheModeStack.Init();
  for (int i = 1; i <= ModeStack::kCapacity; ++i) ASSERT_EQ(TheModeStack.Push(ModeIdShellUi, nullptr, 0), i);
  // The expected text fixes ModeIdQuit at 7 and kCapacity at 20; changing either means changing it
  // too.
  EXPECT_EXIT(TheModeStack.Push(ModeIdQuit, NoOp, 0), ::testing::ExitedWithCode(255),
              ::testing::HasSubstr("Fatal Error: Mode stack overflow: cannot enter mode 7, 20 modes are already open."));
}

}  // namespace
