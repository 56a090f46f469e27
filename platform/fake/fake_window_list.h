#pragma once

#include <optional>

#include "platform/window_list.h"

namespace wintext {

/// A window list that hands out scripted entries, for tests of lookup logic.
class FakeWindowList : public WindowList {
 public:
  /// `entries` is returned as it is, whatever its shape; nothing makes the list unavailable.
  explicit FakeWindowList(std::optional<nlohmann::json> entries = std::nullopt)
      : entries(std::move(entries)) {}

  std::optional<nlohmann::json> copyWindowInfo() override {
    ++calls;
    return entries;
  }

  std::optional<nlohmann::json> entries;
  int calls = 0;
};

}  // namespace wintext
