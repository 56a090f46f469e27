/*
 * Brings up a private GNOME desktop and takes it down again. The constructor prepares folders and
 * the process environment, then starts the system bus, the session bus, PipeWire, WirePlumber and
 * the Shell in that order, as each child copies the environment at its start. A failure on the way
 * leaves `shell_` empty, which is what `running()` reports. Services started by the bus become
 * children of this process, and `ownChildren` finds them in /proc for killing.
 */
#include "tests/support/gnome_session.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace wintext::testing {

namespace {

using namespace std::chrono_literals;

// The Shell creates its socket under this name, clients find it through WAYLAND_DISPLAY, and
// `startShell` waits for the file, so the three must agree.
constexpr const char* kSocketName = "wintext-gnome";

/// The processes whose parent is this one, with their command names.
std::vector<std::pair<pid_t, std::string>> ownChildren() {
  std::vector<std::pair<pid_t, std::string>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "PID (COMM) STATE PPID ...": the command name may hold spaces and parentheses.
    const auto open = text.find('('), close = text.rfind(')');
    // A process that ended since the folder was listed leaves the text empty and is skipped here.
    if (open == std::string::npos || close == std::string::npos) continue;
    // Reading resumes behind the last parenthesis: "42 (a) b) S 7" gives the name "a) b", state S
    // and parent 7.
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid())
      children.emplace_back(std::stoi(name), text.substr(open + 1, close - open - 1));
  }
  return children;
}

}  // namespace

GnomeSession::GnomeSession(Options options) : runtime_("wintext-gnome") {
  namespace fs = std::filesystem;
  // Services the bus starts are orphaned at once; as a subreaper this process adopts them, so
  // that the session can end them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (runtime_.path().empty()) return;
  const std::string& runtimeDirectory = runtime_.path();
  const std::string home = scratch_.file("home");
  fs::create_directories(home + "/.local/share/applications");
  for (const std::string& application : options.applications) {
    std::ofstream desktop(home + "/.local/share/applications/" + application + ".desktop");
    desktop << "[Desktop Entry]\nType=Application\nName=" << application
            << "\nExec=" << programPath("wayland_text_window") << "\nStartupWMClass=" << application
            << "\n";
  }
  const std::vector<std::pair<std::string, std::optional<std::string>>> session = {
      {"XDG_RUNTIME_DIR", runtimeDirectory},      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/.config"},     {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_STATE_HOME", home + "/.local/state"}, {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_CURRENT_DESKTOP", "GNOME"},           {"XDG_SESSION_TYPE", "wayland"},
      {"WAYLAND_DISPLAY", kSocketName},           {"DISPLAY", std::nullopt}};
  // Set in the test process itself, before the first child starts, because children take over its
  // environment as it is at that moment.
  for (const auto& [name, value] : session) environment_.set(name, value);

  const bool keepStderr = std::getenv("WINTEXT_GNOME_STDERR") != nullptr;
  ChildProcess::Options quiet;
  quiet.keepStderr = keepStderr;
  // A system bus with nothing on it: the Shell needs one to start, and every look-up there
  // (logind, accounts, network) fails at once.
  const std::string systemBusConfig = scratch_.file("system-bus.conf");
  std::ofstream(systemBusConfig)
      << "<busconfig><type>system</type><listen>unix:path=" << runtimeDirectory
      << "/system-bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
      << "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
      << "</policy></busconfig>\n";
  std::string address;
  systemBus_ = startBusDaemon({"--config-file=" + systemBusConfig}, keepStderr, address);
  if (!systemBus_) return;
  // Has to precede the session bus, so that the bus and the services it starts know the private
  // system bus.
  environment_.set("DBUS_SYSTEM_BUS_ADDRESS", address);
  // The bus starts the portal and the other services with its own environment: the session's.
  bus_ = startBusDaemon({"--session", "--address=unix:path=" + runtimeDirectory + "/bus"},
                        keepStderr, address);
  if (!bus_) return;
  environment_.set("DBUS_SESSION_BUS_ADDRESS", address);
  // WirePlumber is a client of PipeWire, so PipeWire goes first. Both start after the session bus
  // address is set.
  pipeWire_ = std::make_unique<ChildProcess>(std::vector<std::string>{"pipewire"}, quiet);
  wirePlumber_ = std::make_unique<ChildProcess>(std::vector<std::string>{"wireplumber"}, quiet);
  if (!startShell()) ADD_FAILURE() << "gnome-shell did not start";
}

GnomeSession::~GnomeSession() {
  // Clients go before what they depend on: windows before the Shell, the Shell before the buses.
  // The session bus must be gone before the adopted processes are killed, or it could start new
  // services meanwhile. The folders and the changed environment are members, so they outlast this
  // body.
  windows_.clear();
  shell_.reset();
  wirePlumber_.reset();
  pipeWire_.reset();
  bus_.reset();
  systemBus_.reset();
  endAdoptedProcesses();
}

bool GnomeSession::startShell() {
  ChildProcess::Options options;
  options.keepStderr = std::getenv("WINTEXT_GNOME_STDERR") != nullptr;
  shell_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"gnome-shell", "--headless", "--wayland", "--no-x11",
                               "--virtual-monitor", "1280x800",
                               std::string("--wayland-display=") + kSocketName},
      options);
  const std::string socket = runtime_.path() + "/" + kSocketName;
  for (auto deadline = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
    // A Shell that has already ended will not come up, so the rest of the 60 seconds is not waited
    // out.
    if (!shell_->running()) break;
    // Both signs are needed: the socket lets windows connect, and the bus name shows that the
    // Shell has registered on the session bus.
    if (std::filesystem::exists(socket) && busHasName("org.gnome.Shell")) return true;
  }
  // Also ends a Shell that is still running but was too slow, and makes `running()` false.
  shell_.reset();
  return false;
}

WaylandWindow& GnomeSession::startWaylandWindow(const WaylandWindow::Options& options) {
  // The windows are held by pointer, so references returned earlier stay valid when the vector
  // grows.
  windows_.push_back(std::make_unique<WaylandWindow>(options));
  return *windows_.back();
}

bool GnomeSession::answerPicker(const std::string& title) {
  std::vector<std::string> arguments = {"/usr/bin/python3",
                                        sourceFile("tests/support/answer_screen_share.py")};
  if (title.empty()) {
    arguments.push_back("--cancel");
  } else {
    arguments.push_back(title);
  }
  ProcessOutcome outcome = runProcess({.arguments = arguments, .timeLimit = 120s});
  if (outcome.exitStatus != 0) ADD_FAILURE() << "answering the picker: " << outcome.err;
  return outcome.exitStatus == 0;
}

bool GnomeSession::revokeScreenCastGrants() {
  ProcessOutcome list =
      runProcess({.arguments = {"/usr/bin/gdbus", "call", "--session", "--dest",
                                "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                                "/org/freedesktop/impl/portal/PermissionStore", "--method",
                                "org.freedesktop.impl.portal.PermissionStore.List", "screencast"},
                  .timeLimit = 10s});
  if (list.exitStatus != 0) return false;
  // (['TOKEN', ...],)
  std::vector<std::string> tokens;
  // Takes the text between pairs of single quotes: "(['a1', 'b2'],)" gives a1 and b2. Moving
  // `open` to the closing quote makes the next search begin behind it, at the following token.
  for (std::size_t open = list.out.find('\''); open != std::string::npos;
       open = list.out.find('\'', open + 1)) {
    const std::size_t close = list.out.find('\'', open + 1);
    if (close == std::string::npos) break;
    tokens.push_back(list.out.substr(open + 1, close - open - 1));
    open = close;
  }
  for (const std::string& token : tokens) {
    ProcessOutcome deleted = runProcess(
        {.arguments = {"/usr/bin/gdbus", "call", "--session", "--dest",
                       "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                       "/org/freedesktop/impl/portal/PermissionStore", "--method",
                       "org.freedesktop.impl.portal.PermissionStore.Delete", "screencast", token},
         .timeLimit = 10s});
    if (deleted.exitStatus != 0) return false;
  }
  // An empty list gives false: the caller expected a grant to revoke and there was none.
  return !tokens.empty();
}

void GnomeSession::killPortal() {
  for (const auto& [pid, name] : ownChildren()) {
    // Command names are cut to 15 characters: "xdg-desktop-por".
    if (name != "xdg-desktop-por") continue;
    kill(pid, SIGKILL);
    // Reaping works because the portal was adopted by this process; it also means the portal is
    // really gone when this returns.
    waitpid(pid, nullptr, 0);
  }
}

void GnomeSession::endAdoptedProcesses() {
  // Killing a process can hand its own children to this one, so the list is read again until it is
  // empty. The limit of 20 rounds keeps the loop from running forever.
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<pid_t, std::string>> children = ownChildren();
    if (children.empty()) return;
    for (const auto& [pid, name] : children) kill(pid, SIGKILL);
    for (const auto& [pid, name] : children) waitpid(pid, nullptr, 0);
  }
}

}  // namespace wintext::testing
