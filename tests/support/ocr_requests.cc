/*
 * Builds window options and request lines for OCR tests, and runs the helper on a batch of
 * requests in a single process.
 */
#include "tests/support/ocr_requests.h"

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace wintext::testing {

using json = nlohmann::json;

TestWindow::Options windowOf(const std::string& className, const std::string& geometry) {
  TestWindow::Options options;
  options.className = className;
  options.geometry = geometry;
  return options;
}

TestWindow::Options playerWindow(const std::string& geometry) {
  TestWindow::Options options = windowOf("Player", geometry);
  options.scenePath = sourceFile("examples/player-window.json");
  return options;
}

std::vector<json> ask(const std::vector<std::string>& requests) {
  std::string input;
  for (const std::string& request : requests) input += request + "\n";
  ProcessOutcome outcome = runProcess({.arguments = {programPath("wintext")}, .input = input});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  std::vector<json> replies;
  std::size_t start = 0;
  // Only lines ended by a newline are parsed; an unfinished last line shows up as a wrong count
  // below.
  for (std::size_t end; (end = outcome.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    replies.push_back(json::parse(outcome.out.substr(start, end - start)));
  }
  EXPECT_EQ(replies.size(), requests.size()) << outcome.out;
  return replies;
}

std::string ocrRequest(const std::string& owner, const std::string& regions) {
  // `regions` is pasted in as JSON and `owner` goes between quotes unescaped, so it must need no
  // escaping: "Player" with "[[0,0,9,9]]" gives
  // {"cmd":"ocr","owner":"Player","regions":[[0,0,9,9]]}.
  return R"({"cmd":"ocr","owner":")" + owner + R"(","regions":)" + regions + "}";
}

}  // namespace wintext::testing
