#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wintext {

/// What is known of a running application.
struct RunningApplication {
  /// Where the application lives (its bundle or executable); nothing when unknown.
  std::optional<std::string> bundlePath;
  /// The application's short version string; nothing when it has none.
  std::optional<std::string> shortVersion;
};

/// Facts about running applications.
///
/// Abstract so that commands can be tested with scripted applications; the real implementation
/// reads /proc and the package database.
class ApplicationDirectory {
 public:
  virtual ~ApplicationDirectory() = default;
  /// The application of process `pid`; nothing when no such application is known.
  virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
};

}  // namespace wintext
