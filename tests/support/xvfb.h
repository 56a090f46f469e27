#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace wintext::testing {

/// A window of the test program text_window, running on the test's X server.
class TestWindow {
 public:
  struct Options {
    std::string instance = "textwindow";
    /// WM_CLASS class: the owner name the window list reports.
    std::string className = "TextWindow";
    /// _NET_WM_WINDOW_TYPE without its prefix ("dock", "dialog"); none when empty.
    std::string type;
    /// WxH+X+Y; the scene's size at +0+0 when empty.
    std::string geometry;
    /// A scene JSON file to show; one line of default text when empty.
    std::string scenePath;
    /// Text to show when no scene is given.
    std::string text;
    /// _NET_WM_PID: the program's own pid when unset, none when `noPid`.
    std::optional<std::uint32_t> pid;
    bool noPid = false;
    /// Milliseconds each repaint after the first takes, to play a slow application.
    int redrawDelayMs = 0;
    /// A 32-bit window with an alpha channel instead of one of the root's depth.
    bool argb = false;
  };

  /// The window id (client XID).
  std::uint32_t id() const { return id_; }
  /// The pid of the program that shows the window.
  int pid() const { return process_->pid(); }
  /// Runs a text_window command ("unmap", "map", "minimize", "move X Y", "raise", "lower") and
  /// waits until the server has seen it. False when the program did not answer.
  bool command(const std::string& line);
  /// Kills the program; its window goes with its connection.
  void close() { process_->stop(); }

 private:
  friend std::unique_ptr<TestWindow> startTestWindow(const std::string&, const TestWindow::Options&,
                                                     const std::function<void()>&);
  std::unique_ptr<ChildProcess> process_;
  std::uint32_t id_ = 0;
};

/// The 32-bit values of the root window's property `name` of `type` on `display`; none when the
/// display cannot be reached or the property is not set.
std::vector<std::uint32_t> rootWindowProperty(const std::string& display, const std::string& name,
                                              std::uint32_t type);

/// Starts a text_window on `display` and waits until it is mapped and drawn, calling `nudge` while
/// it waits (a window manager may need waking). Fails an assertion of the running test (and gives a
/// window with id 0) when it does not come up.
std::unique_ptr<TestWindow> startTestWindow(
    const std::string& display, const TestWindow::Options& options,
    const std::function<void()>& nudge = [] {});

/// The exclusive right, among the tests running at once, to an X display number: an flock on a
/// file named after the number, given up when the claim is destroyed (or its process dies).
class DisplayNumberClaim {
 public:
  explicit DisplayNumberClaim(int number);
  ~DisplayNumberClaim();
  DisplayNumberClaim(const DisplayNumberClaim&) = delete;
  DisplayNumberClaim& operator=(const DisplayNumberClaim&) = delete;

  /// False when another process holds the number (or the lock file could not be opened).
  bool held() const { return fd_ >= 0; }
  int number() const { return number_; }

 private:
  int fd_ = -1;
  int number_ = -1;
};

/// A private X server for a test: Xvfb at 1920x1080x24 on a free display number, with or without
/// Composite and the openbox window manager. While it lives, $DISPLAY of the test process (and of
/// everything it starts) names it; the previous value comes back when it is destroyed. Destroying
/// it stops every window, the window manager and the server: no process is left behind.
///
///   XvfbServer server({.windowManager = true});
///   ASSERT_TRUE(server.running());
///   TestWindow& window = server.startWindow({.className = "Music", .geometry = "800x600+10+10"});
class XvfbServer {
 public:
  struct Options {
    bool composite = true;
    bool windowManager = false;
    /// More Xvfb arguments, e.g. {"-extension", "X-Resource"} to turn an extension off.
    std::vector<std::string> serverArguments = {};
  };

  explicit XvfbServer(Options options);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  /// True when the server (and the window manager, if asked for) came up.
  bool running() const { return server_ != nullptr; }
  /// The display name, ":N".
  const std::string& display() const { return display_; }
  /// The server's pid.
  int serverPid() const { return server_ ? server_->pid() : -1; }

  /// Starts a text_window and waits until it is mapped and drawn. Fails an assertion of the
  /// running test (and returns a window with id 0) when it does not come up.
  TestWindow& startWindow(const TestWindow::Options& options);

  /// Kills the server, the window manager and all windows (as a crash would).
  void kill();
  /// Starts the server again on the same display number (and the window manager, if asked for).
  bool restart();

 private:
  enum class StartFailure { kReported, kQuiet };
  void startOnFreeDisplay();
  bool start(int displayNumber, StartFailure onFailure);
  bool waitForWindowManager();

  Options options_;
  std::string display_;
  /// Keeps this display number from other tests' servers, also while the server is down.
  std::unique_ptr<DisplayNumberClaim> claim_;
  std::optional<std::string> previousDisplay_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::vector<std::unique_ptr<TestWindow>> windows_;
};

}  // namespace wintext::testing
