/*
 * Checks the fatal exit path: ErrorExit formats its arguments, runs the registered shut-down hook,
 * puts the text out and ends the process. Those cases therefore make the call in a child process
 * and judge its exit status and what it wrote to stderr. The hooks print their run number there,
 * since the parent cannot see the child's variables.
 */
#include "core/base/error_exit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win/message_box.h"

namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

// exit(-1) reaches the parent as status 255.
constexpr int kExitStatus = 255;

class ErrorExitDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style starts the test program again for the child, so the case sets its hook
  // there anew and hookRuns counts from 0.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { SetErrorExitHook(nullptr); }
};

int hookRuns = 0;

void CountingHook() {
  ++hookRuns;
  std::fprintf(stderr, "shut-down hook run %d\n", hookRuns);
}

// Enters ErrorExit again from inside the hook; the number printed first shows whether the hook was
// started twice.
void FailingHook() {
  ++hookRuns;
  std::fprintf(stderr, "shut-down hook run %d\n", hookRuns);
  ErrorExit("second failure during shut-down\n");
}

TEST_F(ErrorExitDeathTest, FormatsRunsTheHookShowsTheBoxAndExits) {
  SetErrorExitHook(CountingHook);
  EXPECT_EXIT(ErrorExit("Cannot open %s (%d)\n", "vrn.ini", 42), ExitedWithCode(kExitStatus),
              AllOf(HasSubstr("shut-down hook run 1"), HasSubstr("Fatal Error: Cannot open vrn.ini (42)")));
}

TEST_F(ErrorExitDeathTest, ExitsWithoutAHook) {
  EXPECT_EXIT(ErrorExit("plain\n"), ExitedWithCode(kExitStatus),
              AllOf(HasSubstr("Fatal Error: plain"), Not(HasSubstr("shut-down hook"))));
}

TEST_F(ErrorExitDeathTest, LongTextIsCutAt511Characters) {
  // kept plus one more x is 512 characters, so finding that in the output would mean the text was
  // cut too late.
  const std::string kept(511, 'x');
  const std::string longText(2000, 'x');
  EXPECT_EXIT(ErrorExit("%s", longText.c_str()), ExitedWithCode(kExitStatus),
              AllOf(HasSubstr(kept), Not(HasSubstr(kept + "x"))));
}

TEST_F(ErrorExitDeathTest, FailureInsideTheHookDoesNotRunItAgain) {
  SetErrorExitHook(FailingHook);
  EXPECT_EXIT(ErrorExit("first failure\n"), ExitedWithCode(kExitStatus),
              AllOf(HasSubstr("shut-down hook run 1"), Not(HasSubstr("shut-down hook run 2")),
                    HasSubstr("Fatal Error: second failure during shut-down")));
}

TEST(MessageBoxTest, WithoutADisplayTheTextGoesToStderr) {
  // Tests run with the offscreen video driver: no box can be shown.
  ::testing::internal::CaptureStderr();
  int shown = ShowErrorMessageBox("Fatal Error", "no display here");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(err, "Fatal Error: no display here\n");
}

}  // namespace
