// The helper in a KDE Plasma Wayland session: a real headless KWin with its rootless XWayland, a
// Wayland-native window and X11 windows, read by the real helper binary.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/x11/x11_services.h"
#include "tests/support/kwin_session.h"
#include "tests/support/ocr_requests.h"
#include "tests/support/run_process.h"
#include "tests/support/stderr_capture.h"

namespace wintext {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using testing::ask;
using testing::kRegionTexts;
using testing::KWinSession;
using testing::ocrRequest;
using testing::playerWindow;
using testing::programPath;
using testing::regionTexts;
using testing::sourceFile;
using testing::TestWindow;
using testing::WaylandWindow;
using testing::windowOf;

// X resource ids leave the top three bits clear, so a window number from here up cannot clash with
// the id of an X11 window. The reading test below uses this bound to tell that a reply came from
// the Wayland window.
constexpr std::uint32_t kFirstCompositorWindowNumber = 0x80000000u;

// Size and text are left to the defaults and the scene file. The app id plays the part that the
// class name plays for an X11 window: it is the owner a request names.
WaylandWindow::Options waylandPlayer(const std::string& appId = "Player") {
  return {.appId = appId, .scenePath = sourceFile("examples/player-window.json")};
}

// A rootless XWayland refuses to read its root window, which shows nothing; the windows on it
// can be read all the same.
TEST(X11UnderRootlessXWayland, GrantsAccessAndListsTheWindow) {
  KWinSession session({});
  ASSERT_TRUE(session.running());
  TestWindow& window = session.startX11Window(windowOf("Tracklist", "640x400+30+40"));
  // These calls run in the test process itself, not in a helper, so a failure here points at the
  // X11 services and not at the command loop.
  EXPECT_TRUE(makeX11Permission()->preflight());
  EXPECT_TRUE(makeX11Permission()->request());
  std::optional<json> list = makeX11WindowList()->copyWindowInfo();
  ASSERT_TRUE(list);
  // Exactly one entry: nothing else that lives on the session's X server may be listed. It is an
  // ASSERT because the next lines index the first element.
  ASSERT_EQ(list->size(), 1u) << *list;
  EXPECT_EQ((*list)[0]["number"], window.id());
  EXPECT_EQ((*list)[0]["ownerName"], "Tracklist");
}

// A reply's bundle is compared as a string, so symbolic links in the build path have to be
// resolved first. The call throws if the program does not exist.
std::string canonicalProgram(const std::string& name) {
  return std::filesystem::canonical(programPath(name)).string();
}

// Shows the player's scene under another class name, so the same expected texts can be asked of a
// different owner.
TestWindow::Options x11Player(const std::string& className, const std::string& geometry) {
  TestWindow::Options options = playerWindow(geometry);
  options.className = className;
  return options;
}

// The owners are asked for as "player" and "TRACKLIST", so matching has to ignore case for both
// kinds of window.
TEST(KWinSessionOcr, ReadsTheLargestWindowOfEachOwnerAmongBothKindsAsUnderX11) {
  KWinSession session({});
  ASSERT_TRUE(session.running());
  // Each owner has a smaller window of the other kind. Both larger windows lie partly off the
  // right edge of the screen, and an X11 window covers what of the Wayland one is on it.
  session.startWaylandWindow({.appId = "Tracklist", .text = "smaller", .size = "400x300"});
  // 500x300 is 150,000 square points against 400,000 for the 800x500 Wayland player, so choosing
  // by area must pick the Wayland one. For Tracklist the kinds are swapped: 400x300 against
  // 800x500.
  session.startX11Window(windowOf("Player", "500x300+0+0"));
  WaylandWindow& player = session.startWaylandWindow(waylandPlayer());
  TestWindow& tracklist = session.startX11Window(x11Player("Tracklist", "800x500+0+0"));
  // A Wayland client cannot place itself, so the compositor is asked to move the windows by
  // process. From x = 1400 the 800 wide player reaches 2200.
  ASSERT_TRUE(session.moveWindowsOf(player.pid(), 1400, 300));
  ASSERT_TRUE(session.moveWindowsOf(tracklist.pid(), 1520, 40));
  // Started last. It spans 1300 to 1900 across and 250 to 850 down, over the player's left part
  // from 1400, 300.
  session.startX11Window(windowOf("Cover", "600x600+1300+250"));

  // The replies come in the order of the requests, so each index below is the position of its
  // request in this list.
  std::vector<json> replies = ask({R"({"cmd":"access"})", R"({"cmd":"request"})",
                                   ocrRequest("player"), ocrRequest("TRACKLIST")});
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0], json({{"granted", true}}));
  EXPECT_EQ(replies[1], json({{"granted", true}}));

  const json& wayland = replies[2];
  ASSERT_EQ(wayland.value("running", false), true) << wayland;
  EXPECT_EQ(wayland["pid"], player.pid());
  EXPECT_GE(wayland["window"]["id"].get<std::uint32_t>(), kFirstCompositorWindowNumber);
  // Comparing the whole object also catches a missing or extra key. The id is copied from the
  // reply because only its range can be known beforehand. Width and height stay those of the full
  // window although part of it is off the screen.
  EXPECT_EQ(wayland["window"], json({{"id", wayland["window"]["id"]},
                                     {"x", 1400.0},
                                     {"y", 300.0},
                                     {"w", 800.0},
                                     {"h", 500.0},
                                     {"onScreen", true}}));
  EXPECT_EQ(wayland["bundle"], canonicalProgram("wayland_text_window"));
  EXPECT_EQ(wayland["scale"], 1.0);
  EXPECT_EQ(regionTexts(wayland), kRegionTexts);

  const json& x11 = replies[3];
  ASSERT_EQ(x11.value("running", false), true) << x11;
  EXPECT_EQ(x11["pid"], tracklist.pid());
  EXPECT_EQ(x11["window"]["id"], tracklist.id());
  EXPECT_EQ(x11["window"]["x"], 1520.0);
  EXPECT_EQ(x11["bundle"], canonicalProgram("text_window"));
  EXPECT_EQ(regionTexts(x11), kRegionTexts);
}

TEST(KWinSessionOcr, WithoutTheDesktopFileNothingIsGrantedOrCaptured) {
  // The player window is open all the same, so the error in the third reply comes from the refusal
  // and not from a failed search, which would answer with "running" false.
  KWinSession session({.authorised = false});
  ASSERT_TRUE(session.running());
  session.startWaylandWindow(waylandPlayer());
  std::vector<json> replies =
      ask({R"({"cmd":"access"})", R"({"cmd":"request"})", ocrRequest("Player")});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], json({{"granted", false}}));
  EXPECT_EQ(replies[1], json({{"granted", false}}));
  EXPECT_EQ(replies[2], json({{"error", "SCREEN_RECORDING_PERMISSION"}}));
}

// Sends one request line and waits for one reply line. After a timeout the result is null JSON,
// whose "running" is null and not false, so a silent helper cannot pass for one that found no
// window.
json askHelper(testing::ChildProcess& helper, const std::string& request) {
  helper.writeLine(request);
  std::optional<std::string> reply = helper.readLine(60s);
  return reply ? json::parse(*reply, nullptr, false) : json();
}

TEST(KWinSessionOcr, KeepsServingWhileWindowsCloseAndTheCompositorGoesAndComesBack) {
  KWinSession session({});
  ASSERT_TRUE(session.running());
  // Set up before the helper starts, so that the helper's error output is captured from its first
  // line.
  testing::StderrCapture stderrCapture;
  testing::ChildProcess helper({programPath("wintext")});

  WaylandWindow& closing = session.startWaylandWindow(waylandPlayer());
  EXPECT_EQ(regionTexts(askHelper(helper, ocrRequest("Player"))), kRegionTexts);
  // The helper has just read this window, so the next reply shows that it looks the window up
  // again instead of relying on what it found before.
  closing.close();
  EXPECT_EQ(askHelper(helper, ocrRequest("Player"))["running"], false);

  // A window is open when the compositor dies, so the "running" false that follows is due to the
  // lost compositor.
  session.startWaylandWindow(waylandPlayer());
  session.killCompositor();
  EXPECT_EQ(askHelper(helper, ocrRequest("Player"))["running"], false);
  EXPECT_EQ(askHelper(helper, R"({"cmd":"access"})"), json({{"granted", false}}));

  // The helper is not started again: the process that lost its compositor has to find the new one
  // by itself.
  ASSERT_TRUE(session.restartCompositor());
  session.startWaylandWindow(waylandPlayer());
  EXPECT_EQ(regionTexts(askHelper(helper, ocrRequest("Player"))), kRegionTexts);
  EXPECT_EQ(askHelper(helper, R"({"cmd":"access"})"), json({{"granted", true}}));
  EXPECT_TRUE(helper.running());
  // Stopped before the capture is read, so anything written on the way out counts too.
  helper.stop();
  EXPECT_EQ(stderrCapture.text(), "");
}

}  // namespace
}  // namespace wintext
