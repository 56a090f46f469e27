#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace wintext::portal {

/// The window the user picked in the portal's picker, as the helper keeps it between runs.
struct PickedWindow {
  /// The portal's restore token for the selection.
  std::string restoreToken;
  /// The Shell's application id of the window ("org.example.Player.desktop", "window:7").
  std::string applicationId;
  /// The size of the window's last picture, in pixels; 0 before the first.
  int width = 0;
  int height = 0;

  bool operator==(const PickedWindow&) const = default;
};

/// The file that keeps the picked window: `$XDG_STATE_HOME/wintext/picked-window.json`
/// (`$XDG_STATE_HOME` defaults to `~/.local/state`). It is the one file the helper writes.
class PickedWindowFile {
 public:
  /// The file of this user's state folder; an empty path when neither XDG_STATE_HOME nor HOME is
  /// set (nothing is then kept).
  static PickedWindowFile forUser();
  explicit PickedWindowFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  /// The kept window; nothing when there is no file or it does not hold one.
  std::optional<PickedWindow> load() const;
  /// Replaces the file as a whole, readable by its owner alone (mode 0600), never half written:
  /// a file of its own in the same folder, renamed over the old one. Makes the folders it needs
  /// (mode 0700).
  Result<void> save(const PickedWindow& window) const;
  /// Forgets the kept window: the file goes.
  void remove() const;

 private:
  std::string path_;
};

}  // namespace wintext::portal
