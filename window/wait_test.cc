/*
 * Checks that a blocking wait hands back the outcome of an asynchronous operation, whichever
 * thread completes it and whether that happens before or after the caller blocks. It also covers
 * errors, repeated completions and exceptions.
 */
#include "window/wait.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(Wait, ReturnsAValueCompletedBeforeOrAfterTheCallerBlocks) {
  EXPECT_EQ(*wait<int>([](Completion<int> done) { done(7); }), 7);
  Result<int> late = wait<int>([](Completion<int> done) {
    // The operation returns before its result exists; the copied completion keeps the shared
    // result cell alive until this second thread uses it.
    std::thread([done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done(8);
    }).detach();
  });
  EXPECT_EQ(*late, 8);
}

TEST(Wait, PassesTheErrorOnUnchanged) {
  for (Error error : {Error::windowNotShareable(), Error::failure("x11: gone")}) {
    Result<std::string> outcome =
        wait<std::string>([error](Completion<std::string> done) { done(error); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), error);
  }
}

TEST(Wait, RunsTheOperationOffTheCallingThread) {
  auto caller = std::this_thread::get_id();
  Result<bool> elsewhere =
      wait<bool>([caller](Completion<bool> done) { done(std::this_thread::get_id() != caller); });
  EXPECT_TRUE(*elsewhere);
}

// The second completion may run after the first wait has returned. It finds the cell already
// completed and is dropped, and the next wait has a cell of its own.
TEST(Wait, CallsInARowKeepTheirOutcomesApartAndLateCompletionsAreIgnored) {
  Result<int> first = wait<int>([](Completion<int> done) {
    done(1);
    done(Error::failure("second completion"));
  });
  Result<int> second = wait<int>([](Completion<int> done) { done(2); });
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*second, 2);
}

// The operation leaves without completing, so the caller would block forever if the worker did not
// turn the exception into an outcome.
TEST(Wait, AnOperationThatThrowsFailsInsteadOfEndingTheProcess) {
  Result<int> outcome =
      wait<int>([](Completion<int>) -> void { throw std::runtime_error("boom"); });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), Error::failure("wait: boom"));
}

}  // namespace
}  // namespace wintext
