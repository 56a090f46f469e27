#include "tests/support/xvfb.h"

#include "tests/support/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace wintext::testing {

namespace {

using namespace std::chrono_literals;

/// True when the display answers and, if asked, a window manager has announced itself.
bool displayReady(const std::string& display, bool needWindowManager) {
  if (needWindowManager)
    return rootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).size() == 1;
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool ready = !xcb_connection_has_error(c);
  xcb_disconnect(c);
  return ready;
}

void wakeWindowManager(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!xcb_connection_has_error(c)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_WINTEXT_TEST_WAKE";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (atom) {
      std::uint32_t value = 1;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 32,
                          1, &value);
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(atom);
  }
  xcb_disconnect(c);
}

}  // namespace

std::vector<std::uint32_t> rootWindowProperty(const std::string& display, const std::string& name,
                                              std::uint32_t type) {
  std::vector<std::uint32_t> values;
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!xcb_connection_has_error(c)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.c_str()), nullptr);
    auto* property =
        atom ? xcb_get_property_reply(
                   c, xcb_get_property(c, 0, screen->root, atom->atom, type, 0, 4096), nullptr)
             : nullptr;
    if (property && property->format == 32) {
      auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
      values.assign(data, data + xcb_get_property_value_length(property) / 4);
    }
    std::free(property);
    std::free(atom);
  }
  xcb_disconnect(c);
  return values;
}

bool TestWindow::command(const std::string& line) {
  process_->writeLine(line);
  return process_->readLine() == "ok";
}

XvfbServer::XvfbServer(Options options) : options_(options) {
  if (const char* display = std::getenv("DISPLAY")) previousDisplay_ = display;
  startOnFreeDisplay();
}

XvfbServer::~XvfbServer() {
  kill();
  if (previousDisplay_) {
    setenv("DISPLAY", previousDisplay_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

DisplayNumberClaim::DisplayNumberClaim(int number) {
  std::string path = "/tmp/.wintext-test-display-" + std::to_string(number) + ".lock";
  fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) number_ = number;
}

DisplayNumberClaim::~DisplayNumberClaim() {
  if (fd_ >= 0) ::close(fd_);
}

// Every test server takes its number through a claim held for the server's whole life, down-time
// included: a number taken by whichever server asks first (as Xvfb's -displayfd does) would go to
// a server of a test running in parallel as soon as this one is killed, and restart() would fail.
// A number whose claim is free may still belong to a server outside the tests; Xvfb then refuses
// it and the next one is tried.
void XvfbServer::startOnFreeDisplay() {
  constexpr int kFirstNumber = 20;
  constexpr int kNumbersToTry = 400;
  for (int number = kFirstNumber; number < kFirstNumber + kNumbersToTry; ++number) {
    auto claim = std::make_unique<DisplayNumberClaim>(number);
    if (!claim->held()) continue;
    // A server that came up without its window manager keeps the number: that failure is
    // reported, and another number would not mend it.
    if (start(number, StartFailure::kQuiet) || !display_.empty()) {
      claim_ = std::move(claim);
      return;
    }
  }
  ADD_FAILURE() << "Xvfb did not start on any of the displays :" << kFirstNumber
                << " to :" << kFirstNumber + kNumbersToTry - 1;
}

bool XvfbServer::start(int displayNumber, StartFailure onFailure) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  std::vector<std::string> argv = {"Xvfb", ":" + std::to_string(displayNumber)};
  argv.insert(argv.end(), {"-displayfd", std::to_string(ready[1]), "-screen", "0", "1920x1080x24",
                           "-nolisten", "tcp", "-noreset"});
  if (!options_.composite) {
    argv.push_back("-extension");
    argv.push_back("Composite");
  }
  argv.insert(argv.end(), options_.serverArguments.begin(), options_.serverArguments.end());
  ChildProcess::Options processOptions;
  processOptions.keepStderr = std::getenv("WINTEXT_XVFB_STDERR") != nullptr;
  processOptions.inheritedFd = ready[1];
  auto server = std::make_unique<ChildProcess>(argv, processOptions);
  ::close(ready[1]);

  // Xvfb writes its display number once it accepts connections.
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  char ch;
  while (std::chrono::steady_clock::now() < deadline && read(ready[0], &ch, 1) == 1 && ch != '\n')
    number += ch;
  ::close(ready[0]);
  if (number.empty()) {
    if (onFailure == StartFailure::kReported)
      ADD_FAILURE() << "Xvfb did not start on :" << displayNumber;
    return false;
  }
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  server_ = std::move(server);
  if (options_.windowManager && !waitForWindowManager()) {
    ADD_FAILURE() << "openbox did not start on " << display_;
    kill();
    return false;
  }
  return true;
}

bool XvfbServer::waitForWindowManager() {
  ChildProcess::Options processOptions;
  processOptions.keepStderr = false;
  processOptions.environment["DISPLAY"] = display_;
  windowManager_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--sm-disable"}, processOptions);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (displayReady(display_, true)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TestWindow& XvfbServer::startWindow(const TestWindow::Options& options) {
  // Right after start-up openbox sometimes sleeps on events it has already read, until another
  // event reaches it; a property change on the root wakes it.
  windows_.push_back(startTestWindow(display_, options, [this] { wakeWindowManager(display_); }));
  return *windows_.back();
}

std::unique_ptr<TestWindow> startTestWindow(const std::string& display,
                                            const TestWindow::Options& options,
                                            const std::function<void()>& nudge) {
  std::vector<std::string> argv = {programPath("text_window"), "--instance", options.instance,
                                   "--class", options.className};
  addOption(argv, "--type", options.type);
  addOption(argv, "--geometry", options.geometry);
  addOption(argv, "--scene", options.scenePath);
  addOption(argv, "--text", options.text);
  if (options.pid) addOption(argv, "--pid", std::to_string(*options.pid));
  if (options.noPid) argv.push_back("--no-pid");
  if (options.argb) argv.push_back("--argb");
  if (options.redrawDelayMs > 0)
    addOption(argv, "--redraw-delay", std::to_string(options.redrawDelayMs));

  ChildProcess::Options processOptions;
  processOptions.environment["DISPLAY"] = display;
  auto window = std::make_unique<TestWindow>();
  window->process_ = std::make_unique<ChildProcess>(argv, processOptions);
  std::optional<std::string> id;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !id && std::chrono::steady_clock::now() < deadline;) {
    id = window->process_->readLine(200ms);
    if (!id) nudge();
  }
  if (id) {
    window->id_ = std::uint32_t(std::stoul(*id, nullptr, 16));
  } else {
    ADD_FAILURE() << "text_window did not show its window";
  }
  return window;
}

void XvfbServer::kill() {
  windows_.clear();
  windowManager_.reset();
  if (!server_) return;
  // SIGTERM lets the server remove its lock file and socket, so none pile up in /tmp.
  server_->stop(SIGTERM);
  server_.reset();
}

bool XvfbServer::restart() {
  kill();
  if (!claim_) {
    ADD_FAILURE() << "the server never started, so it has no display to start on again";
    return false;
  }
  return start(claim_->number(), StartFailure::kReported);
}

}  // namespace wintext::testing
