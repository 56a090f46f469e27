#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wintext::testing {

/// A program started by a test, with pipes to its standard input and output. Killed (SIGKILL)
/// and reaped when destroyed; it also dies with the test process.
class ChildProcess {
 public:
  struct Options {
    /// Extra environment variables, set on top of the test's own environment.
    std::map<std::string, std::string> environment = {};
    /// Whether the child's standard error goes to the test's (ours) or to /dev/null (others').
    bool keepStderr = true;
    /// A descriptor the child inherits under the same number (e.g. Xvfb's -displayfd).
    int inheritedFd = -1;
  };

  /// Starts `argv[0]` (a path, or a name looked up in PATH). Fails an assertion of the running
  /// test when the program cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options()) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  /// The next line of its standard output, without the line feed; nothing on time-out or end.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Writes `line` and a line feed to its standard input.
  void writeLine(const std::string& line);
  /// Closes its standard input (it reads end of input).
  void closeInput();
  /// Waits for the process to end by itself: its exit status (128 + signal when a signal ended
  /// it), or nothing on time-out (it keeps running).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Sends `signal` and waits for the process to end. Idempotent.
  void stop(int signal = 9);
  bool running();
  /// Waits until the child runs its own program (no longer a copy of the test process), so that
  /// /proc shows that program. False after a few seconds without it.
  bool waitUntilExecuted();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
};

}  // namespace wintext::testing
