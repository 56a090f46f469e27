// The example parent applications (examples/wintext_client.py and .js) against the real helper and
// a real window on a private X server: they print what was read, and they start the helper again
// when it dies or stops answering.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/xvfb.h"

namespace wintext {
namespace {

using testing::ProcessOutcome;
using testing::programPath;
using testing::runProcess;
using testing::sourceFile;
using testing::TestWindow;
using testing::XvfbServer;

// Each region is x, y, width and height. In the example scene the first holds "Now Playing" and
// the second "128.00", and the clients print the numbers back in this same form without spaces.
const char* const kRegions = "[[10,10,300,36],[590,10,150,36]]";

struct ExampleClient {
  std::string name;
  std::vector<std::string> command;
};

std::vector<ExampleClient> exampleClients() {
  return {{"python", {"/usr/bin/python3", sourceFile("examples/wintext_client.py")}},
          {"node", {"/usr/bin/node", sourceFile("examples/wintext_client.js")}}};
}

/// A helper command whose first start misbehaves with `firstStart` (shell code that runs after
/// the first request has been read) and whose later starts are the real helper. `flag` is a path
/// that must not exist yet.
std::vector<std::string> flakyHelper(const std::string& firstStart, const std::string& flag) {
  // With sh -c, the words after the script become $0 (the flag) and $1 (the real helper). mkdir
  // succeeds only while the flag is absent, so one call both tests and sets it: the first start
  // misbehaves, and later ones fall through to exec, which puts the helper in the shell's place on
  // the same pipes.
  return {"/bin/sh", "-c",
          "if mkdir \"$0\" 2>/dev/null; then read line; " + firstStart + "; fi; exec \"$1\"", flag,
          programPath("wintext")};
}

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class ExampleClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    TestWindow::Options options;
    options.className = "Player";
    options.geometry = "800x500+40+30";
    options.scenePath = sourceFile("examples/player-window.json");
    server_.startWindow(options);
  }
  // A test that never called flag() has no scratch folder, and remove_all does nothing for a path
  // that does not exist.
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  ProcessOutcome runClient(const ExampleClient& client, std::vector<std::string> options,
                           const std::vector<std::string>& helper) {
    std::vector<std::string> arguments = client.command;
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The "--" separates the client's own options from the helper command, whose arguments could
    // otherwise be taken for options of the client.
    arguments.push_back("--");
    arguments.insert(arguments.end(), helper.begin(), helper.end());
    return runProcess({.arguments = arguments, .timeLimit = std::chrono::minutes(3)});
  }

  // Creates only the parent folder. The returned path must stay absent, because the mkdir in
  // flakyHelper has to succeed at the first start, and without -p it needs an existing parent.
  std::string flag(const std::string& name) {
    std::filesystem::create_directories(scratch_);
    return (scratch_ / name).string();
  }

  XvfbServer server_{{}};
  std::filesystem::path scratch_ =
      std::filesystem::temp_directory_path() / ("wintext-clients-" + std::to_string(::getpid()));
};

TEST_F(ExampleClients, PrintWhatTheHelperRead) {
  for (const ExampleClient& client : exampleClients()) {
    // The owner is given in lower case while the window's class is "Player", so a match here also
    // shows that case is ignored. With --count 2 each expected line must appear exactly twice.
    ProcessOutcome outcome = runClient(
        client, {"--owner", "player", "--regions", kRegions, "--count", "2", "--interval", "0.1"},
        {programPath("wintext")});
    EXPECT_EQ(outcome.exitStatus, 0) << client.name << outcome.err;
    EXPECT_EQ(outcome.err, "") << client.name;
    EXPECT_EQ(countOf(outcome.out, ": 800x500 at (40, 30), scale 1"), 2) << outcome.out;
    EXPECT_EQ(countOf(outcome.out, "  [10,10,300,36] Now Playing\n"), 2) << outcome.out;
    EXPECT_EQ(countOf(outcome.out, "  [590,10,150,36] 128.00\n"), 2) << outcome.out;

    // A window that is not there is an ordinary answer, not an error, hence exit status 0.
    ProcessOutcome absent = runClient(client, {"--owner", "Nobody"}, {programPath("wintext")});
    EXPECT_EQ(absent.exitStatus, 0) << client.name;
    EXPECT_EQ(absent.out, "Nobody is not running\n") << client.name;
  }
}

TEST_F(ExampleClients, StartTheHelperAgainWhenItDiesOrHangs) {
  // The complaint is searched for as part of standard error, so it may stop early, as the second
  // one does. "exec sleep" makes the sleep the very process the client started, with no shell left
  // between them.
  struct Case {
    std::string name;
    std::string firstStart;
    std::string complaint;
  } cases[] = {
      {"dies", "exit 3",
       "the helper is gone: it died (exit status 3); restarting (attempt 1 of 3)"},
      {"hangs", "exec sleep 60", "the helper is gone: no reply within 10 s; restarting (attempt 1"},
  };
  for (const ExampleClient& client : exampleClients()) {
    for (const Case& test : cases) {
      const std::string trace = client.name + " " + test.name;
      // The flag is named after client and case, such as "python-dies", so each of the four runs
      // meets a fresh one. A flag left by an earlier run would start the real helper at once and
      // nothing would be complained about.
      ProcessOutcome outcome =
          runClient(client, {"--owner", "Player", "--regions", kRegions, "--timeout", "10"},
                    flakyHelper(test.firstStart, flag(client.name + "-" + test.name)));
      EXPECT_EQ(outcome.exitStatus, 0) << trace << outcome.err;
      EXPECT_NE(outcome.err.find(test.complaint), std::string::npos) << trace << outcome.err;
      // A single line on standard error means a single restart: the second start has to answer.
      EXPECT_EQ(countOf(outcome.err, "\n"), 1) << trace << outcome.err;
      EXPECT_NE(outcome.out.find("  [10,10,300,36] Now Playing\n"), std::string::npos) << trace;
    }
    // /bin/false exits at once at every start, so both attempts are used up: two "restarting"
    // messages, then the client gives up with status 1.
    ProcessOutcome hopeless =
        runClient(client, {"--owner", "Player", "--attempts", "2"}, {"/bin/false"});
    EXPECT_EQ(hopeless.exitStatus, 1) << client.name;
    EXPECT_EQ(countOf(hopeless.err, "restarting"), 2) << client.name << hopeless.err;
    EXPECT_NE(hopeless.err.find("giving up: no reply after 2 attempts"), std::string::npos);
  }
}

}  // namespace
}  // namespace wintext
