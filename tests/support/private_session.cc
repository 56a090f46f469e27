/*
 * Gives a test session its surroundings: environment changes that undo themselves, a temporary
 * runtime folder and a bus daemon. The address from startBusDaemon() must be in
 * DBUS_SESSION_BUS_ADDRESS before busHasName() can ask that bus.
 */
#include "tests/support/private_session.h"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace wintext::testing {

EnvironmentOverride::~EnvironmentOverride() {
  // Going backwards matters when a name was set twice: 1 changed to 2 and then 3 records 1 and 2,
  // and restoring 2 before 1 ends at 1.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void EnvironmentOverride::set(const std::string& name, const std::optional<std::string>& value) {
  const char* previous = std::getenv(name.c_str());
  // Copied before the change, since setenv may invalidate what getenv returned.
  previous_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

RuntimeFolder::RuntimeFolder(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so `name` then holds the real path.
  if (mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a runtime folder";
    return;
  }
  path_ = name;
}

RuntimeFolder::~RuntimeFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<ChildProcess> startBusDaemon(std::vector<std::string> arguments, bool keepStderr,
                                             std::string& address) {
  arguments.insert(arguments.begin(), {"dbus-daemon", "--nofork", "--print-address=1"});
  ChildProcess::Options options;
  options.keepStderr = keepStderr;
  auto bus = std::make_unique<ChildProcess>(arguments, options);
  // Reading the address also serves as the wait for the daemon to come up.
  std::optional<std::string> printed = bus->readLine(std::chrono::seconds(10));
  if (!printed) {
    ADD_FAILURE() << "dbus-daemon did not start";
    return nullptr;
  }
  address = *printed;
  return bus;
}

bool busHasName(const std::string& name) {
  ProcessOutcome outcome =
      runProcess({.arguments = {"/usr/bin/dbus-send", "--session", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                  .timeLimit = std::chrono::seconds(5)});
  // A dbus-send that fails or times out counts as "no owner".
  return outcome.out.find("boolean true") != std::string::npos;
}

}  // namespace wintext::testing
