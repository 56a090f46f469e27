/*
 * Drives a separate window program by lines of text: a "ready" after start-up, then one reply for
 * each command.
 */
#include "tests/support/wayland_window.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace wintext::testing {

using namespace std::chrono_literals;

WaylandWindow::WaylandWindow(const Options& options) {
  std::vector<std::string> argv = {programPath("wayland_text_window"), "--app-id", options.appId};
  addOption(argv, "--title", options.title);
  addOption(argv, "--scene", options.scenePath);
  addOption(argv, "--text", options.text);
  addOption(argv, "--size", options.size);
  // addOption() leaves out only empty values, and "0" is not empty, so zero is checked here.
  if (options.shadow > 0) addOption(argv, "--shadow", std::to_string(options.shadow));
  process_ = std::make_unique<ChildProcess>(argv);
  // No line within 30 seconds compares unequal to "ready" as well.
  if (process_->readLine(30s) != "ready")
    ADD_FAILURE() << "wayland_text_window did not show its window";
}

bool WaylandWindow::command(const std::string& line) {
  // Pass one command at a time, since just one reply is read.
  process_->writeLine(line);
  return process_->readLine() == "ok";
}

}  // namespace wintext::testing
