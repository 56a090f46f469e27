#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/rect.h"
#include "platform/window_list.h"

namespace wintext {

/// A found window. A plain value: made whole by findWindow and only read afterwards.
struct Target {
  /// The window number; captures go by this number.
  std::uint32_t id = 0;
  /// The process id of the window's owner.
  std::int32_t pid = 0;
  /// The window's bounds as the window list reports them, in screen points.
  Rect bounds;
  /// Whether the window list marks the window as on screen; false when it says nothing.
  bool onScreen = false;
};

/// The largest window of `owner` (compared as whole names, ignoring letter case) on layer 0 that
/// measures at least 300 × 200 points; on equal areas the one listed first. Nothing when no window
/// qualifies, the list cannot be had or holds anything but objects: lookup never fails with an
/// error. Entries with a missing or wrongly typed key are passed over, as are window numbers
/// outside 32 bits unsigned and process ids outside 32 bits signed.
std::optional<Target> findWindow(WindowList& windowList, const std::string& owner);

/// True when `a` and `b` are the same text once Unicode case folding is applied.
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace wintext
