#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace wintext::testing {

// Parts that the private desktop sessions of the tests (KWin's, GNOME's) share.

/// Environment variables of the test process changed for a while: the previous values come back,
/// last change first, when it goes.
class EnvironmentOverride {
 public:
  EnvironmentOverride() = default;
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
  /// Sets `name` to `value`, or removes it for nothing.
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

/// A runtime folder (XDG_RUNTIME_DIR) of mode 0700 with a short name under /tmp, since socket paths
/// have a limit of 107 bytes; removed with everything in it when it goes. Empty when it cannot be
/// made (an assertion of the running test fails).
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const std::string& prefix);
  ~RuntimeFolder();
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Starts `dbus-daemon` with `arguments` (and --nofork --print-address=1), its standard error
/// shown only with `keepStderr`, and puts the address it listens on in `address`. Null when it
/// does not start (an assertion of the running test fails).
std::unique_ptr<ChildProcess> startBusDaemon(std::vector<std::string> arguments, bool keepStderr,
                                             std::string& address);

/// True when `name` has an owner on the session bus of $DBUS_SESSION_BUS_ADDRESS.
bool busHasName(const std::string& name);

}  // namespace wintext::testing
