// The "ocr" command end to end: the real helper binary reads real windows on a private X server.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/ocr_requests.h"
#include "tests/support/run_process.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/xvfb.h"

namespace wintext {
namespace {

using json = nlohmann::json;
using testing::ask;
using testing::kRegions;
using testing::kRegionTexts;
using testing::ocrRequest;
using testing::playerWindow;
using testing::ProcessOutcome;
using testing::programPath;
using testing::regionTexts;
using testing::runProcess;
using testing::sourceFile;
using testing::TestWindow;
using testing::windowOf;
using testing::XvfbServer;

/// After the server came back: a new window of the same application is read by the same helper.
void expectReadsAgain(XvfbServer& server, testing::ChildProcess& helper) {
  server.startWindow(playerWindow());
  helper.writeLine(ocrRequest("Player"));
  std::optional<std::string> again = helper.readLine(std::chrono::seconds(60));
  ASSERT_TRUE(again);
  EXPECT_EQ(regionTexts(json::parse(*again)), kRegionTexts);
  EXPECT_TRUE(helper.running());
}

class OcrCommand : public ::testing::TestWithParam<bool> {};

TEST_P(OcrCommand, ReadsTheRegionsOfTheWindow) {
  XvfbServer server({.windowManager = GetParam()});
  ASSERT_TRUE(server.running());
  TestWindow& window = server.startWindow(playerWindow());
  std::vector<json> replies = ask({R"({"cmd":"access"})", ocrRequest("PLAYER")});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], json({{"granted", true}}));

  const json& reply = replies[1];
  ASSERT_EQ(reply.value("running", false), true) << reply;
  EXPECT_EQ(reply["pid"], window.pid());
  EXPECT_EQ(reply["window"]["id"], window.id());
  EXPECT_EQ(reply["window"]["w"], 800.0);
  EXPECT_EQ(reply["window"]["h"], 500.0);
  EXPECT_EQ(reply["window"]["onScreen"], true);
  EXPECT_EQ(reply["bundle"], std::filesystem::canonical(programPath("text_window")).string());
  EXPECT_EQ(reply["version"], "");
  EXPECT_EQ(reply["scale"], 1.0);
  EXPECT_GE(reply["captureMs"].get<double>(), 0);
  EXPECT_GE(reply["ocrMs"].get<double>(), 0);
  EXPECT_EQ(regionTexts(reply), kRegionTexts);
  EXPECT_EQ(reply["regions"][0]["rect"], json({10.0, 10.0, 300.0, 36.0}));
  // The line box of "Now Playing", drawn at (20, 18) in 16 px type, in window points.
  const json& line = reply["regions"][0]["texts"][0];
  EXPECT_NEAR(line["x"].get<double>(), 21, 3);
  EXPECT_NEAR(line["y"].get<double>(), 21, 4);
  EXPECT_EQ(line["words"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, OcrCommand, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

TEST(OcrCommandWindows, ChoosesTheLargestWindowAndReadsItWhenCovered) {
  XvfbServer server({.windowManager = true});
  ASSERT_TRUE(server.running());
  TestWindow& small = server.startWindow(playerWindow("500x300+0+0"));
  TestWindow& large = server.startWindow(playerWindow("800x500+100+100"));
  // A window of another application on top of the largest one hides its text on screen.
  server.startWindow(windowOf("Cover", "900x600+50+50"));
  // A NUL in the owner or a language is part of it: neither is cut short to a known name.
  std::vector<json> replies = ask({ocrRequest("player"), ocrRequest("player\\u0000"),
                                   R"({"cmd":"ocr","owner":"player","languages":["en\u0000"]})"});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_NE(replies[0]["window"]["id"], small.id());
  EXPECT_EQ(replies[0]["window"]["id"], large.id());
  EXPECT_EQ(regionTexts(replies[0]), kRegionTexts);
  EXPECT_EQ(replies[1]["running"], false) << replies[1];
  EXPECT_EQ(replies[2]["error"],
            std::string("FAILED: recognizer: no installed model for 'en") + '\0' + "'");
}

TEST(OcrCommandWindows, ClosedOrMissingWindowIsNotRunning) {
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  TestWindow& window = server.startWindow(playerWindow());
  window.close();
  std::vector<json> replies = ask({ocrRequest("Player"), ocrRequest("")});
  ASSERT_EQ(replies.size(), 2u);
  for (const json& reply : replies) {
    EXPECT_EQ(reply.size(), 2u) << reply;
    EXPECT_EQ(reply["running"], false);
    EXPECT_TRUE(reply["sampledAtMs"].is_number_float());
  }
}

TEST(OcrCommandWindows, WithoutCompositeTheLegacyRoadReadsTheWindow) {
  XvfbServer server({.composite = false});
  ASSERT_TRUE(server.running());
  server.startWindow(playerWindow());
  std::vector<json> replies = ask({ocrRequest("Player")});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(regionTexts(replies[0]), kRegionTexts);
}

/// A reply without the keys that hold times, as compact JSON.
std::string withoutTimes(json reply) {
  for (const char* key : {"sampledAtMs", "captureMs", "ocrMs"}) reply.erase(key);
  return reply.dump();
}

TEST(OcrCommandWindows, PixelsReadBeforeGetTheRepliesOfAFreshHelper) {
  // One helper reads each request twice, before and after a clock in the window ticks; a new
  // helper for each reading reads everything afresh. Apart from the times, the replies are equal.
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  TestWindow& window = server.startWindow(playerWindow());
  const std::vector<std::string> requests = {
      ocrRequest("Player"),
      R"({"cmd":"ocr","owner":"Player","level":"fast","regions":)" + std::string(kRegions) + "}",
      R"({"cmd":"ocr","owner":"Player"})",
  };
  testing::ChildProcess helper({programPath("wintext")});
  auto askPolling = [&](const std::string& request) {
    helper.writeLine(request);
    std::optional<std::string> reply = helper.readLine(std::chrono::seconds(60));
    return reply ? json::parse(*reply) : json();
  };
  for (const char* clock : {"-02:14.6", "-02:13.9"}) {
    SCOPED_TRACE(clock);
    ASSERT_TRUE(window.command(std::string("text 4 ") + clock));
    for (const std::string& request : requests) {
      SCOPED_TRACE(request);
      const json first = askPolling(request);
      const json again = askPolling(request);
      const std::vector<json> fresh = ask({request});
      ASSERT_EQ(fresh.size(), 1u);
      ASSERT_TRUE(fresh[0].value("running", false)) << fresh[0];
      EXPECT_EQ(withoutTimes(first), withoutTimes(fresh[0]));
      EXPECT_EQ(withoutTimes(again), withoutTimes(fresh[0]));
    }
    const json fields = askPolling(requests[0]);
    EXPECT_EQ(regionTexts(fields).at(3), clock);
  }
  EXPECT_TRUE(helper.running());
}

/// The processor time `pid` has used so far, all its threads together, in clock ticks.
long processorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name (which may hold spaces), from the third: utime is the 14th.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> values(std::istream_iterator<std::string>(fields), {});
  return std::stol(values.at(11)) + std::stol(values.at(12));
}

TEST(OcrCommandWindows, AnIdleHelperUsesNoProcessorTimeAfterAReading) {
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  server.startWindow(playerWindow());
  testing::ChildProcess helper({programPath("wintext")});
  // A whole window: both nets run, each on the runtime's threads if it had any.
  helper.writeLine(R"({"cmd":"ocr","owner":"Player"})");
  std::optional<std::string> reply = helper.readLine(std::chrono::seconds(60));
  ASSERT_TRUE(reply);
  ASSERT_TRUE(json::parse(*reply).value("running", false)) << *reply;

  const long before = processorTicks(helper.pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // A thread that spun or woke up to poll would use a good part of the 300 ticks; one tick may
  // still fall to the reply's last instructions.
  EXPECT_LE(processorTicks(helper.pid()) - before, 1);
  EXPECT_TRUE(helper.running());
}

TEST(OcrCommandWindows, WithoutDisplayNothingIsGrantedOrFound) {
  ProcessOutcome outcome =
      runProcess({.arguments = {programPath("wintext")},
                  .input = "{\"cmd\":\"access\"}\n{\"cmd\":\"request\"}\n" + ocrRequest("x") + "\n",
                  .environment = {{"DISPLAY", std::nullopt}}});
  EXPECT_EQ(outcome.err, "");
  const std::string refused = "{\"granted\":false}\n";
  ASSERT_EQ(outcome.out.rfind(refused + refused, 0), 0u) << outcome.out;
  json notRunning = json::parse(outcome.out.substr(2 * refused.size()));
  EXPECT_EQ(notRunning["running"], false);
  EXPECT_EQ(notRunning.size(), 2u);
}

TEST(OcrCommandWindows, KeepsServingWhileTheServerGoesAndComesBack) {
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  server.startWindow(playerWindow());
  testing::StderrCapture stderrCapture;
  testing::ChildProcess helper({programPath("wintext")});

  helper.writeLine(ocrRequest("Player"));
  std::optional<std::string> first = helper.readLine(std::chrono::seconds(60));
  ASSERT_TRUE(first);
  EXPECT_EQ(regionTexts(json::parse(*first)), kRegionTexts);

  server.kill();
  helper.writeLine(ocrRequest("Player"));
  std::optional<std::string> whileGone = helper.readLine(std::chrono::seconds(60));
  ASSERT_TRUE(whileGone);
  EXPECT_EQ(json::parse(*whileGone)["running"], false);
  helper.writeLine(R"({"cmd":"access"})");
  EXPECT_EQ(helper.readLine(std::chrono::seconds(60)), R"({"granted":false})");

  ASSERT_TRUE(server.restart());
  expectReadsAgain(server, helper);
  helper.stop();
  EXPECT_EQ(stderrCapture.text(), "");
}

TEST(OcrCommandWindows, ServerKilledMidRequestStillGivesOneReply) {
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  testing::StderrCapture stderrCapture;
  testing::ChildProcess helper({programPath("wintext")});
  // The kill lands somewhere in the lookup, the capture or the reading of each request.
  for (int delayMs : {0, 2, 10, 40}) {
    server.startWindow(playerWindow());
    helper.writeLine(ocrRequest("Player"));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    server.kill();
    std::optional<std::string> reply = helper.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(reply) << "no reply with the kill after " << delayMs << " ms";
    json answer = json::parse(*reply, nullptr, false);
    EXPECT_TRUE(answer.is_object()) << *reply;
    ASSERT_TRUE(server.restart());
  }
  expectReadsAgain(server, helper);
  helper.stop();
  EXPECT_EQ(stderrCapture.text(), "");
}

}  // namespace
}  // namespace wintext
