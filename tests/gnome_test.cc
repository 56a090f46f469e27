// The helper in a GNOME Wayland session: a real headless gnome-shell with PipeWire, WirePlumber and
// the ScreenCast portal, a Wayland-native window picked in the portal's picker (answered over
// AT-SPI), read by the real helper binary.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/gnome_session.h"
#include "tests/support/ocr_requests.h"
#include "tests/support/run_process.h"
#include "tests/support/stderr_capture.h"

namespace wintext {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::GnomeSession;
using testing::kRegionTexts;
using testing::ocrRequest;
using testing::programPath;
using testing::regionTexts;
using testing::sourceFile;
using testing::WaylandWindow;

constexpr const char* kAccess = R"({"cmd":"access"})";
constexpr const char* kRequest = R"({"cmd":"request"})";

/// The example player scene (800x500) in a window with a client-side shadow around it.
WaylandWindow::Options player() {
  return {.appId = "Player",
          .title = "Player",
          .scenePath = sourceFile("examples/player-window.json"),
          .shadow = 24};
}

/// A helper that lives across requests.
class Helper {
 public:
  json ask(const std::string& request) {
    process_.writeLine(request);
    std::optional<std::string> reply = process_.readLine(60s);
    return reply ? json::parse(*reply, nullptr, false) : json();
  }
  /// Sends "request" and answers the picker it opens with `title` (Cancel when empty).
  json request(GnomeSession& session, const std::string& title) {
    process_.writeLine(kRequest);
    EXPECT_TRUE(session.answerPicker(title));
    std::optional<std::string> reply = process_.readLine(60s);
    return reply ? json::parse(*reply, nullptr, false) : json();
  }
  bool running() { return process_.running(); }

 private:
  ChildProcess process_{{programPath("wintext")}};
};

std::string stateFile() {
  return std::string(std::getenv("XDG_STATE_HOME")) + "/wintext/picked-window.json";
}

TEST(GnomeSessionOcr, RequestKeepsThePickedWindowAndLaterRunsReadItWithoutAsking) {
  GnomeSession session({.applications = {"Player", "Notes"}});
  ASSERT_TRUE(session.running());
  session.startWaylandWindow(player());
  session.startWaylandWindow(
      {.appId = "Notes", .title = "Notes", .text = "a note", .size = "400x300"});
  testing::StderrCapture stderrCapture;
  {
    Helper helper;
    EXPECT_EQ(helper.ask(kAccess), json({{"granted", false}}));
    EXPECT_EQ(helper.ask(ocrRequest("Player"))["running"], false);
    EXPECT_EQ(helper.request(session, "Player"), json({{"granted", true}}));
    EXPECT_EQ(helper.ask(kAccess), json({{"granted", true}}));
    json reply = helper.ask(ocrRequest("Player"));
    ASSERT_EQ(reply.value("running", false), true) << reply;
    // What the user sees of the window, without its shadow; GNOME tells no position or process.
    EXPECT_EQ(reply["window"], json({{"id", 0x80000000u},
                                     {"x", 0.0},
                                     {"y", 0.0},
                                     {"w", 800.0},
                                     {"h", 500.0},
                                     {"onScreen", true}}));
    EXPECT_EQ(reply["pid"], 0);
    EXPECT_EQ(reply["scale"], 1.0);
    EXPECT_EQ(regionTexts(reply), kRegionTexts);
    EXPECT_EQ(helper.ask(ocrRequest("Notes"))["running"], false);
  }
  struct stat file {};
  ASSERT_EQ(stat(stateFile().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  // A new helper restores the kept selection: were the picker shown, nothing would be read.
  Helper restarted;
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(regionTexts(restarted.ask(ocrRequest("player"))), kRegionTexts);
  EXPECT_EQ(stderrCapture.text(), "");
}

TEST(GnomeSessionOcr, ThePickedWindowClosedIsNoLongerRunning) {
  GnomeSession session({.applications = {"Player"}});
  ASSERT_TRUE(session.running());
  WaylandWindow& window = session.startWaylandWindow(player());
  Helper helper;
  ASSERT_EQ(helper.request(session, "Player"), json({{"granted", true}}));
  window.close();
  EXPECT_EQ(helper.ask(ocrRequest("Player"))["running"], false);
  // GNOME drops the selection once its window is gone; a window shown again is not read unasked.
  EXPECT_EQ(helper.ask(kAccess), json({{"granted", false}}));
  session.startWaylandWindow(player());
  EXPECT_EQ(helper.ask(ocrRequest("Player"))["running"], false);
  EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

TEST(GnomeSessionOcr, APickerCancelledOrAGrantRevokedRefusesTheWindow) {
  GnomeSession session({.applications = {"Player"}});
  ASSERT_TRUE(session.running());
  session.startWaylandWindow(player());
  Helper helper;
  EXPECT_EQ(helper.request(session, ""), json({{"granted", false}}));
  EXPECT_EQ(helper.ask(ocrRequest("Player"))["running"], false);

  ASSERT_EQ(helper.request(session, "Player"), json({{"granted", true}}));
  ASSERT_TRUE(session.revokeScreenCastGrants());
  EXPECT_EQ(helper.ask(kAccess), json({{"granted", false}}));
  EXPECT_EQ(helper.ask(ocrRequest("Player")), json({{"error", "SCREEN_RECORDING_PERMISSION"}}));
  EXPECT_EQ(helper.request(session, ""), json({{"granted", false}}));
  EXPECT_EQ(helper.ask(ocrRequest("Player")), json({{"error", "SCREEN_RECORDING_PERMISSION"}}));
}

TEST(GnomeSessionOcr, KeepsServingWhenThePortalRestartsTheStreamStallsAndTheBusGoes) {
  GnomeSession session({.applications = {"Player"}});
  ASSERT_TRUE(session.running());
  session.startWaylandWindow(player());
  testing::StderrCapture stderrCapture;
  Helper helper;
  ASSERT_EQ(helper.request(session, "Player"), json({{"granted", true}}));

  session.killPortal();
  EXPECT_EQ(regionTexts(helper.ask(ocrRequest("Player"))), kRegionTexts);

  // Without the session manager the stream is never linked to the compositor: no picture comes.
  session.stopWirePlumber();
  json stalled = helper.ask(ocrRequest("Player"));
  EXPECT_EQ(
      stalled,
      json({{"error", "FAILED: pipewire: the window's stream delivered no picture in time"}}));
  EXPECT_EQ(helper.ask(kAccess), json({{"granted", true}}));

  session.stopBus();
  json gone = helper.ask(ocrRequest("Player"));
  EXPECT_EQ(gone["running"], false) << gone;
  EXPECT_EQ(helper.ask(kAccess), json({{"granted", false}}));
  EXPECT_TRUE(helper.running());
  EXPECT_EQ(stderrCapture.text(), "");
}

}  // namespace
}  // namespace wintext
