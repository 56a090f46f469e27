#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace wintext {

/// Keys of a window-list entry. Entries are dynamic objects, as the window server hands them out,
/// so the lookup checks each key's presence and type itself.
namespace window_key {
inline constexpr const char* kOwnerName = "ownerName";  ///< string: the application's name
inline constexpr const char* kLayer = "layer";          ///< integer: 0 for ordinary windows
inline constexpr const char* kNumber = "number";        ///< integer: the window number
inline constexpr const char* kOwnerPid = "ownerPid";    ///< integer: the owner's process id
inline constexpr const char* kBounds = "bounds";  ///< object of numbers "x", "y", "width", "height"
inline constexpr const char* kOnScreen = "onScreen";  ///< boolean
}  // namespace window_key

/// The window server's list of windows.
///
/// Abstract so that lookup can be tested with odd entries; the real implementation is the X11
/// backend.
class WindowList {
 public:
  virtual ~WindowList() = default;
  /// All windows, on screen or not, front to back, without desktop elements: a JSON array of entry
  /// objects (keys above). Nothing when the window server cannot be asked.
  virtual std::optional<nlohmann::json> copyWindowInfo() = 0;
};

}  // namespace wintext
