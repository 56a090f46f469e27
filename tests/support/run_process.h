#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wintext::testing {

/// How a finished child process went.
struct ProcessOutcome {
  std::string out;        ///< everything it wrote to standard output
  std::string err;        ///< everything it wrote to standard error
  int exitStatus = -1;    ///< its exit status, or -1 when a signal ended it
  int signal = 0;         ///< the signal that ended it, or 0
  bool timedOut = false;  ///< killed because it ran past the time limit
};

/// What to run and how.
struct ProcessSpec {
  std::vector<std::string> arguments;  ///< arguments[0] is the program's path
  std::string input = {};              ///< written to standard input, which is then closed
  /// Environment changes: a value sets the variable, nothing removes it.
  std::map<std::string, std::optional<std::string>> environment = {};
  std::chrono::milliseconds timeLimit{60000};
};

/// Runs a program to its end, feeding it `what.input` and collecting its output.
ProcessOutcome runProcess(const ProcessSpec& what);

/// The path of a program built with the project, such as "wintext".
std::string programPath(const std::string& name);

/// Appends `flag` and `value` to a test program's arguments; an empty value is left out, so that
/// the program keeps its own default.
void addOption(std::vector<std::string>& argv, const char* flag, const std::string& value);

/// The path of a file in the source tree, such as "tests/fixtures/x.png".
std::string sourceFile(const std::string& relativePath);

}  // namespace wintext::testing
