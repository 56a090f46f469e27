#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/app_info.h"

namespace wintext {

/// Scripted running applications by process id, for tests of the commands that report them.
class FakeApplicationDirectory : public ApplicationDirectory {
 public:
  std::optional<RunningApplication> runningApplication(std::int32_t pid) override {
    auto found = applications.find(pid);
    if (found == applications.end()) return std::nullopt;
    return found->second;
  }

  std::map<std::int32_t, RunningApplication> applications;
};

}  // namespace wintext
