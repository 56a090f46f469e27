/*
 * Brings up a private bus, an X display number with its listening socket and then a compositor
 * process, and tears them down again. The constructor keeps that order because each step feeds the
 * next: the bus address and display name go into both the test's environment and the compositor's.
 * Windows started later are owned here and dropped before the compositor is killed. A restart
 * keeps the runtime folder, bus and display number, and makes only the listening socket and the
 * compositor process anew.
 */
#include "tests/support/kwin_session.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/wayland/kwin_script.h"
#include "platform/wayland/session_bus.h"
#include "tests/support/run_process.h"

namespace wintext::testing {

namespace {

using namespace std::chrono_literals;

// Wayland looks a relative socket name up in XDG_RUNTIME_DIR, so sessions running side by side can
// share this name, each in its own folder.
constexpr const char* kSocketName = "wintext-test";

// xcb_connect waits for the server's set-up reply, so a socket that merely listens does not count
// as an answer. It returns an object even on failure, which still has to be disconnected.
bool displayAnswers(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool answers = !xcb_connection_has_error(c);
  xcb_disconnect(c);
  return answers;
}

/// True once the window manager lists `window` among its clients.
bool managed(const std::string& display, std::uint32_t window) {
  // A display that cannot be reached gives an empty list, and so reads as "not managed yet".
  std::vector<std::uint32_t> clients =
      rootWindowProperty(display, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
  return std::find(clients.begin(), clients.end(), window) != clients.end();
}

}  // namespace

// When the bus, display or compositor step fails, kwin_ stays null and running() is false. The
// filesystem calls throw instead, for example canonical() when the helper has not been built.
KWinSession::KWinSession(Options options) : options_(options), runtime_("wintext-kwin") {
  namespace fs = std::filesystem;
  if (runtime_.path().empty()) return;
  runtimeDirectory_ = runtime_.path();
  fs::create_directories(scratch_.file("config"));
  // KWin looks for the authorising `.desktop` file once a folder exists; the folder is made
  // before it starts either way, so that it is looked at.
  fs::create_directories(scratch_.file("data/applications"));
  if (options_.authorised) {
    std::ofstream desktop(scratch_.file("data/applications/wintext-test.desktop"));
    desktop << "[Desktop Entry]\nType=Application\nName=wintext\nNoDisplay=true\n"
            << "Exec=" << fs::canonical(programPath("wintext")).string() << "\n"
            << "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
  }
  // The copy gets the contents and permission bits but not the extended attributes, which is where
  // a file capability is stored.
  fs::copy_file("/usr/bin/kwin_wayland", scratch_.file("kwin_wayland"));

  bus_ = startBusDaemon({"--session", "--address=unix:path=" + runtimeDirectory_ + "/bus"},
                        /*keepStderr=*/false, busAddress_);
  // Both steps have already reported their own failure, and the environment is still untouched
  // here.
  if (!bus_ || !claimDisplay()) return;

  const std::vector<std::pair<std::string, std::optional<std::string>>> session = {
      {"WAYLAND_DISPLAY", kSocketName},
      {"DISPLAY", display_},
      {"XDG_RUNTIME_DIR", runtimeDirectory_},
      {"DBUS_SESSION_BUS_ADDRESS", busAddress_}};
  // This has to precede startCompositor(): its busHasName() check asks the bus that this process's
  // environment names.
  for (const auto& [name, value] : session) environment_.set(name, value);
  if (!startCompositor()) ADD_FAILURE() << "kwin_wayland did not start";
}

// The compositor goes before the bus it is connected to. The old environment values return after
// this body, when environment_ is destroyed.
KWinSession::~KWinSession() {
  killCompositor();
  bus_.reset();
}

// XWayland listens on a socket made here, as a session's launcher makes it, so that the display
// number is one this test holds (and no other test's server takes it).
bool KWinSession::claimDisplay() {
  // Numbers 420 to 619 are tried; XvfbServer takes 20 to 419, so the two kinds of server do not
  // compete.
  constexpr int kFirstNumber = 420;
  ::mkdir("/tmp/.X11-unix", 01777);
  for (int number = kFirstNumber; number < kFirstNumber + 200; ++number) {
    auto claim = std::make_unique<DisplayNumberClaim>(number);
    if (!claim->held()) continue;
    socketPath_ = "/tmp/.X11-unix/X" + std::to_string(number);
    // Binding fails when a server outside the tests already has this socket path. The claim is
    // then released at the end of this round and the next number is tried.
    if (!listenForXClients()) continue;
    display_ = ":" + std::to_string(number);
    // Kept through any restart, so that no other test takes the number while the compositor is
    // down.
    claim_ = std::move(claim);
    return true;
  }
  ADD_FAILURE() << "no free X display number for XWayland";
  return false;
}

bool KWinSession::listenForXClients() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // bind() does not replace an existing file, so a path that is already there makes this fail.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  xSocket_ = fd;
  return true;
}

// Closing a Unix socket leaves its file behind, so the file is unlinked to let listenForXClients()
// bind the same path again. The -1 turns a second call into a no-op, as when the destructor
// follows killCompositor().
void KWinSession::stopListeningForXClients() {
  if (xSocket_ < 0) return;
  ::close(xSocket_);
  ::unlink(socketPath_.c_str());
  xSocket_ = -1;
}

bool KWinSession::startCompositor() {
  ChildProcess::Options options;
  options.keepStderr = std::getenv("WINTEXT_KWIN_STDERR") != nullptr;
  // The socket is close-on-exec, yet --xwayland-fd below refers to it by number, so the child has
  // to be given it explicitly.
  options.inheritedFd = xSocket_;
  options.environment = {{"XDG_RUNTIME_DIR", runtimeDirectory_},
                         {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                         {"XDG_CONFIG_HOME", scratch_.file("config")},
                         {"XDG_DATA_HOME", scratch_.file("data")},
                         {"XDG_CACHE_HOME", scratch_.file("cache")},
                         // Not /usr/local/share, where set-up authorises the build's helper: the
                         // test's own folder alone decides.
                         {"XDG_DATA_DIRS", "/usr/share"},
                         {"WAYLAND_DISPLAY", ""},
                         {"DISPLAY", ""},
                         {"QT_QPA_PLATFORM", ""}};
  kwin_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{scratch_.file("kwin_wayland"), "--virtual", "--xwayland", "--socket",
                               kSocketName, "--width", "1920", "--height", "1080", "--xwayland-fd",
                               std::to_string(xSocket_), "--xwayland-display", display_,
                               "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
      options);
  const std::string socket = runtimeDirectory_ + "/" + kSocketName;
  // The cheap file check comes first and the X connection last; busHasName() starts a process each
  // time. A compositor that has exited ends the wait early.
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    if (!kwin_->running()) break;
    if (std::filesystem::exists(socket) && busHasName("org.kde.KWin") && displayAnswers(display_))
      return true;
  }
  kwin_.reset();
  return false;
}

WaylandWindow& KWinSession::startWaylandWindow(const WaylandWindow::Options& options) {
  // Each window has its own allocation, so the returned reference survives growth of the vector.
  // It ends with killCompositor().
  waylandWindows_.push_back(std::make_unique<WaylandWindow>(options));
  return *waylandWindows_.back();
}

TestWindow& KWinSession::startX11Window(const TestWindow::Options& options) {
  x11Windows_.push_back(startTestWindow(display_, options));
  const std::uint32_t id = x11Windows_.back()->id();
  // Drawn is not yet managed: KWin lists the window a moment later.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // An id of 0 skips the wait. When the time runs out, the window is returned all the same.
  while (id != 0 && !managed(display_, id) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  return *x11Windows_.back();
}

bool KWinSession::moveWindowsOf(int pid, int x, int y) {
  std::unique_ptr<wayland::SessionBus> bus = wayland::SessionBus::open();
  if (!bus) return false;
  const std::string reportPath = wayland::newReportPath();
  // The script runs inside KWin and sends its count back over D-Bus. Passing the old width and
  // height moves a window without resizing it. A process with two windows reports "2", hence true;
  // one with none reports "0", hence false.
  const std::string source =
      "var moved = 0; var clients = workspace.clientList();\n"
      "for (var i = 0; i < clients.length; ++i) {\n"
      "  var c = clients[i];\n"
      "  if (c.pid != " +
      std::to_string(pid) +
      ") continue;\n"
      "  var g = c.frameGeometry;\n"
      "  c.frameGeometry = {x: " +
      std::to_string(x) + ", y: " + std::to_string(y) +
      ", width: g.width, height: g.height};\n"
      "  ++moved;\n"
      "}\n"
      "callDBus('" +
      bus->uniqueName() + "', '" + reportPath + "', '" + wayland::kKWinReportInterface +
      "', 'report', String(moved));\n";
  Result<std::string> moved = wayland::runKWinScript(*bus, source, reportPath, 10s);
  return moved && *moved != "0";
}

// Windows are dropped first, while their server still runs, which ends the references handed out
// by the start methods.
void KWinSession::killCompositor() {
  waylandWindows_.clear();
  x11Windows_.clear();
  if (kwin_) kwin_->stop(SIGKILL);
  kwin_.reset();
  // The session is gone with its compositor: X clients connecting now are refused at once
  // rather than queued on a socket no server will ever read.
  stopListeningForXClients();
}

// The old socket file went with the compositor, so a new socket must be bound before KWin can be
// handed its descriptor.
bool KWinSession::restartCompositor() {
  killCompositor();
  return listenForXClients() && startCompositor();
}

}  // namespace wintext::testing
