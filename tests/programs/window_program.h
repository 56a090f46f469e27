#pragma once

// What the test window programs share: the scene to show, and commands read from standard input.

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "tests/programs/scene.h"

namespace wintext::window_program {

/// The scene of the file at `path`, else one line of `text`. Nothing, with the reason on standard
/// error after `program`'s name, when the file cannot be read.
inline std::optional<scene::Scene> loadScene(const char* program, const std::string& path,
                                             const std::string& text) {
  try {
    return path.empty() ? scene::textScene(text) : scene::loadScene(path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return std::nullopt;
  }
}

/// Commands on standard input, one a line, each answered with "ok" once it has been run.
class CommandInput {
 public:
  /// True until standard input ends.
  bool open() const { return open_; }
  /// Reads what standard input holds now (call it when it is readable) and runs each whole line
  /// with `run`, which returns false for "quit": then false, and the lines after it are left.
  bool readAndRun(const std::function<bool(const std::string&)>& run) {
    char buffer[256];
    ssize_t got = read(0, buffer, sizeof buffer);
    if (got <= 0) {
      open_ = false;
      return true;
    }
    pending_.append(buffer, got);
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!run(line)) return false;
      std::printf("ok\n");
      std::fflush(stdout);
    }
    return true;
  }

 private:
  bool open_ = true;
  std::string pending_;
};

}  // namespace wintext::window_program
