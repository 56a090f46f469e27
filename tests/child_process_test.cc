/*
 * Runs cat, a failing shell and a long sleep as child processes, to check line input and output,
 * exit codes and a wait that runs out of time.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

namespace wintext::testing {
namespace {

TEST(ChildProcess, TalksOverPipesAndReportsHowItEnded) {
  ChildProcess echo({"cat"});
  echo.writeLine("hello");
  EXPECT_EQ(echo.readLine(), "hello");
  // cat ends only at end of input, so the pipe is closed before the wait.
  echo.closeInput();
  EXPECT_EQ(echo.waitForExit(), 0);

  ChildProcess failing({"sh", "-c", "exit 3"});
  EXPECT_EQ(failing.waitForExit(), 3);

  ChildProcess sleeper({"sleep", "30"});
  EXPECT_FALSE(sleeper.waitForExit(std::chrono::milliseconds(20)));
  EXPECT_TRUE(sleeper.running());
  sleeper.stop();
  EXPECT_FALSE(sleeper.running());
}

}  // namespace
}  // namespace wintext::testing
