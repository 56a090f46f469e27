#pragma once

#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace wintext::testing {

/// A window of the test program wayland_text_window: a Wayland-native window on the compositor
/// that $WAYLAND_DISPLAY names.
class WaylandWindow {
 public:
  struct Options {
    /// The xdg-shell app id: the owner name the compositor reports.
    std::string appId = "TextWindow";
    /// The title (what GNOME's window picker lists).
    std::string title = {};
    /// A scene JSON file to show; one line of `text` when empty.
    std::string scenePath = {};
    std::string text = {};
    /// WxH; the scene's size when empty.
    std::string size = {};
    /// The width of a translucent margin drawn around the window, as a client-side shadow.
    int shadow = 0;
  };

  /// Starts the window and waits until the compositor shows it. Fails an assertion of the running
  /// test when it does not come up.
  explicit WaylandWindow(const Options& options);

  int pid() const { return process_->pid(); }
  /// Runs a wayland_text_window command ("text N TEXT") and waits until the compositor has seen
  /// it. False when the program did not answer.
  bool command(const std::string& line);
  /// Kills the program; its window goes with its connection.
  void close() { process_->stop(); }

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace wintext::testing
