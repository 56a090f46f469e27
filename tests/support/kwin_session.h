#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/private_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/wayland_window.h"
#include "tests/support/xvfb.h"

namespace wintext::testing {

/// A private headless KDE Plasma compositor for a test: a copy of kwin_wayland (the installed one
/// carries a file capability that a root run trips over) with a virtual 1920x1080 output and a
/// rootless XWayland, on a private session bus and runtime directory. While it lives, the test
/// process's WAYLAND_DISPLAY, DISPLAY (XWayland's), XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS
/// name it, so the helpers a test starts see a Wayland session; the previous values come back when
/// it is destroyed. Destroying it stops every window, the compositor and the bus.
///
///   KWinSession session({});
///   ASSERT_TRUE(session.running());
///   WaylandWindow& window = session.startWaylandWindow({.appId = "Player", .scenePath = ...});
class KWinSession {
 public:
  struct Options {
    /// Installs (before KWin starts) the `.desktop` file that lets the build's helper capture
    /// windows through ScreenShot2.
    bool authorised = true;
  };

  explicit KWinSession(Options options);
  ~KWinSession();
  KWinSession(const KWinSession&) = delete;
  KWinSession& operator=(const KWinSession&) = delete;

  /// True when the compositor, its XWayland and the bus came up.
  bool running() const { return kwin_ != nullptr; }
  /// XWayland's display name, ":N".
  const std::string& display() const { return display_; }

  /// Starts a Wayland-native window and waits until the compositor shows it. Fails an assertion of
  /// the running test when it does not come up.
  WaylandWindow& startWaylandWindow(const WaylandWindow::Options& options);
  /// Starts an X11 text_window under XWayland and waits until it is drawn.
  TestWindow& startX11Window(const TestWindow::Options& options);

  /// Moves the windows of process `pid` so that their top-left corner lies at (x, y), as a user
  /// dragging them would (KWin keeps windows that clients place on the screen). False when KWin
  /// moved none.
  bool moveWindowsOf(int pid, int x, int y);

  /// Kills the compositor, its XWayland and every window (as a crash of the session would); the
  /// bus stays.
  void killCompositor();
  /// Starts the compositor again on the same bus, Wayland socket and X display.
  bool restartCompositor();

 private:
  bool startCompositor();
  bool claimDisplay();
  bool listenForXClients();
  void stopListeningForXClients();

  Options options_;
  ScratchDirectory scratch_;
  RuntimeFolder runtime_;
  EnvironmentOverride environment_;
  std::string runtimeDirectory_;
  std::string busAddress_;
  std::string display_;
  std::string socketPath_;
  int xSocket_ = -1;
  std::unique_ptr<DisplayNumberClaim> claim_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> kwin_;
  std::vector<std::unique_ptr<WaylandWindow>> waylandWindows_;
  std::vector<std::unique_ptr<TestWindow>> x11Windows_;
};

}  // namespace wintext::testing
