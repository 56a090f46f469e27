#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/private_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/wayland_window.h"

namespace wintext::testing {

/// A private headless GNOME session for a test: gnome-shell (mutter) with a virtual 1280x800
/// monitor and no XWayland, PipeWire and WirePlumber, on a private session bus that starts the
/// ScreenCast portal, its GNOME backend, the permission store and the accessibility bus on demand;
/// a system bus of its own with nothing on it, so system look-ups fail at once. HOME and the XDG
/// folders lie in a scratch folder, so the helper's state file and the portal's grants are the
/// test's own. While it lives the test process's environment names it (XDG_CURRENT_DESKTOP=GNOME,
/// WAYLAND_DISPLAY, the buses, HOME...), so the helpers a test starts see a GNOME session; the
/// previous values come back when it is destroyed.
///
/// Services the bus starts leave their parent; the test process adopts them (it becomes a child
/// subreaper), and destroying the session ends every process of it, those included. Destroy it
/// after the test's other child processes.
///
///   GnomeSession session({.applications = {"Player"}});
///   ASSERT_TRUE(session.running());
///   session.startWaylandWindow({.appId = "Player", .title = "Player", ...});
class GnomeSession {
 public:
  struct Options {
    /// App ids that get a `.desktop` file (before the Shell starts), so that the Shell knows the
    /// windows that give them as "ID.desktop" (else as "window:N").
    std::vector<std::string> applications = {};
  };

  explicit GnomeSession(Options options);
  ~GnomeSession();
  GnomeSession(const GnomeSession&) = delete;
  GnomeSession& operator=(const GnomeSession&) = delete;

  /// True when the Shell, PipeWire, WirePlumber and the bus came up.
  bool running() const { return shell_ != nullptr; }

  /// Starts a Wayland-native window and waits until the Shell shows it.
  WaylandWindow& startWaylandWindow(const WaylandWindow::Options& options);

  /// Answers the portal's "Screen Share" picker over AT-SPI as a user would: picks the window
  /// listed under `title` and presses Share, or presses Cancel when `title` is empty. Waits for
  /// the picker to show. False when it did not show or could not be answered.
  bool answerPicker(const std::string& title);
  /// Drops every kept screen-cast grant from the portal's permission store, as the user revoking
  /// them in the Settings would.
  bool revokeScreenCastGrants();

  /// Ends WirePlumber, the session manager that links a stream to the compositor's node.
  void stopWirePlumber() { wirePlumber_.reset(); }
  /// Ends the portal process (the bus starts it again when it is next called).
  void killPortal();
  /// Ends the session bus: nothing on it answers any more.
  void stopBus() { bus_.reset(); }

 private:
  bool startShell();
  void endAdoptedProcesses();

  ScratchDirectory scratch_;
  RuntimeFolder runtime_;
  EnvironmentOverride environment_;
  std::unique_ptr<ChildProcess> systemBus_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> pipeWire_;
  std::unique_ptr<ChildProcess> wirePlumber_;
  std::unique_ptr<ChildProcess> shell_;
  std::vector<std::unique_ptr<WaylandWindow>> windows_;
};

}  // namespace wintext::testing
