// The service mode as a parent application meets it: the real binary, bytes on standard input,
// exact reply lines on standard output, nothing on standard error.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/run_process.h"

namespace wintext {
namespace {

using testing::programPath;
using testing::ProcessOutcome;
using testing::runProcess;

const char* const kNoDisplay = "";  // access is refused without a display

// Runs the program once with `input` as its complete standard input and hands back its output,
// error text and exit status. The program's path goes first and `extraArguments` follow it.
// DISPLAY is listed without a value, which the refusals expected below rest on.
ProcessOutcome serve(const std::string& input, std::vector<std::string> extraArguments = {}) {
  std::vector<std::string> arguments = {programPath("wintext")};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  return runProcess(
      {.arguments = arguments, .input = input, .environment = {{"DISPLAY", std::nullopt}}});
}

// The expected replies carry their line feed, so they can be joined into the output of several
// requests and their size gives the offset of the next reply. `kFailedPrefix` stops where the
// message starts: tests using it accept whatever reason follows.
const std::string kRefused = "{\"granted\":false}\n";
const std::string kFailedPrefix = "{\"error\":\"FAILED: ";

// One input with the complete output it must produce; `name` serves only to label a failure.
struct ExactCase {
  const char* name;
  std::string input;
  std::string output;
};

TEST(Protocol, RepliesLineByLine) {
  // U+00A0, U+3000 and U+2003 in UTF-8. JSON itself allows only space, tab, line feed and carriage
  // return between tokens, so a line padded with these is answered only if they are stripped
  // before parsing.
  const std::string nbsp = "\xC2\xA0", ideographicSpace = "\xE3\x80\x80", em = "\xE2\x80\x83";
  const ExactCase cases[] = {
      {"no input at all", "", ""},
      {"blank lines only", "\n \t\n" + nbsp + ideographicSpace + "\r\n\n", ""},
      {"one request", "{\"cmd\":\"access\"}\n", kRefused},
      {"request", "{\"cmd\":\"request\"}\n", kRefused},
      {"CR LF and surrounding white space",
       " \t" + nbsp + em + "{\"cmd\":\"access\"}" + ideographicSpace + "\t\r\n", kRefused},
      {"last line without line feed", "{\"cmd\":\"access\"}", kRefused},
      {"last line ending in a lone carriage return", "{\"cmd\":\"access\"}\r", kRefused},
      {"three lines, three replies in order",
       "{\"cmd\":\"access\"}\n{\"cmd\":\"nope\"}\n\n{\"cmd\":\"request\"}\n",
       kRefused + "{\"error\":\"UNKNOWN_COMMAND\"}\n" + kRefused},
      {"command names are case-sensitive", "{\"cmd\":\"ACCESS\"}\n",
       "{\"error\":\"UNKNOWN_COMMAND\"}\n"},
      {"empty command", "{\"cmd\":\"\"}\n", "{\"error\":\"UNKNOWN_COMMAND\"}\n"},
      {"ill-formed UTF-8 inside a string becomes U+FFFD", "{\"cmd\":\"\xFF\"}\n",
       "{\"error\":\"UNKNOWN_COMMAND\"}\n"},
      {"extra keys are ignored",
       "{\"x\":{\"y\":[1,{\"z\":null}]},\"cmd\":\"access\",\"Owner\":5,\"minscale\":\"s\"}\n",
       kRefused},
      {"null optional fields are absent",
       "{\"cmd\":\"access\",\"owner\":null,\"level\":null,\"regions\":null,\"languages\":null,"
       "\"minScale\":null}\n",
       kRefused},
      {"well-typed optional fields",
       "{\"cmd\":\"access\",\"owner\":\"\",\"level\":\"fast\",\"regions\":[[],[1,2,3],[0,0,1e3,4.5]"
       "],"
       "\"languages\":[],\"minScale\":-1}\n",
       kRefused},
  };
  // Each case gets a process of its own, so nothing carries over from one to the next. The exit
  // status must be 0 even where the reply is an error: a bad request is not a failure of the
  // program.
  for (const ExactCase& c : cases) {
    ProcessOutcome outcome = serve(c.input);
    EXPECT_EQ(outcome.out, c.output) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    EXPECT_EQ(outcome.exitStatus, 0) << c.name;
  }
}

TEST(Protocol, UndecodableLinesGetOneFailedReplyEach) {
  // No entry may hold a line feed, since the check below expects one reply per entry. The form
  // feed counts as content here, unlike the blank lines above that get no reply. `1e400` is
  // well-formed JSON but lies beyond the range of a double, whereas `NaN` is not JSON at all.
  const std::vector<std::string> lines = {
      "\f",
      "not json",
      "{\"cmd\":\"access\"} trailing",
      "{\"cmd\":\"access\"}{}",
      "[]",
      "\"access\"",
      "null",
      "{\"cmd\":1}",
      "{\"cmd\":null}",
      "{\"Cmd\":\"access\"}",
      "{\"owner\":\"rekordbox\"}",
      "{\"cmd\":\"access\",\"owner\":5}",
      "{\"cmd\":\"access\",\"level\":true}",
      "{\"cmd\":\"access\",\"regions\":[[1,null,3,4]]}",
      "{\"cmd\":\"access\",\"regions\":[1,2,3,4]}",
      "{\"cmd\":\"access\",\"regions\":[[\"1\"]]}",
      "{\"cmd\":\"access\",\"regions\":{}}",
      "{\"cmd\":\"access\",\"languages\":[\"en\",null]}",
      "{\"cmd\":\"access\",\"languages\":\"en\"}",
      "{\"cmd\":\"access\",\"minScale\":true}",
      "{\"cmd\":\"access\",\"minScale\":\"2\"}",
      "{\"cmd\":\"access\",\"minScale\":1e400}",
      "{\"cmd\":\"access\",\"minScale\":NaN}",
      "{\"cmd\":\"\xFF\""
      "\xFF}",
      "{\"cmd\":\"access\",}",
  };
  std::string input;
  // One process gets the lines together, so the test also shows that a line that fails does not
  // stop the ones after it from being answered.
  for (const std::string& line : lines) input += line + "\n";
  ProcessOutcome outcome = serve(input);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  std::size_t start = 0;
  for (const std::string& line : lines) {
    std::size_t end = outcome.out.find('\n', start);
    // This has to stop the test: `npos + 1` wraps to 0, and the walk would start again at the
    // first reply.
    ASSERT_NE(end, std::string::npos) << "no reply for " << line;
    std::string reply = outcome.out.substr(start, end - start + 1);
    // `rfind` with position 0 can match only at the start, so this asks whether the reply begins
    // with the prefix.
    EXPECT_EQ(reply.rfind(kFailedPrefix, 0), 0u) << line << " -> " << reply;
    start = end + 1;
  }
  // `start` now lies just past the last reply that was matched to a line; bytes beyond it would be
  // replies nobody asked for.
  EXPECT_EQ(start, outcome.out.size()) << "more replies than lines";
}

TEST(Protocol, ANulByteEndsNeitherTheLineNorAString) {
  using namespace std::string_literals;
  // The text ends before the byte number, so each case adds its own. Bytes count from 1, after
  // leading white space is removed: `{"cmd":"access"}` is 16 bytes long, so a NUL right behind it
  // is byte 17, and with a space and a tab between them byte 19. In ` \0 ` the NUL is byte 1.
  const std::string stray = "{\"error\":\"FAILED: request: not valid JSON (syntax error at byte ";
  const struct {
    std::string line;
    std::string reply;
  } cases[] = {
      {"{\"cmd\":\"access\"}\0garbage"s, stray + "17)\"}\n"},
      {"{\"cmd\":\"access\"}\0{\"cmd\":\"ocrx\"}"s, stray + "17)\"}\n"},
      {"{\"cmd\":\"access\"}\0"s, stray + "17)\"}\n"},
      {"{\"cmd\":\"access\"}xgarbage", stray + "17)\"}\n"},  // the same as any stray byte
      {"{\"cmd\":\"access\"} \t\0 "s, stray + "19)\"}\n"},
      {" \0 "s, stray + "1)\"}\n"},  // not blank
      {"\0{\"cmd\":\"access\"}"s, stray + "1)\"}\n"},
      {"{\"cmd\":\0\"access\"}"s, stray + "8)\"}\n"},
      {"{\"cmd\":\"acc\0ess\"}"s, stray + "12)\"}\n"},
      {"{\"cmd\":\"access\\u0000\"}", "{\"error\":\"UNKNOWN_COMMAND\"}\n"},
      {"{\"cmd\":\"access\",\"owner\":\"\\u0000\",\"languages\":[\"en\\u0000\"]}", kRefused},
  };
  std::string input;
  for (const auto& c : cases) input += c.line + "\n";
  ProcessOutcome outcome = serve(input);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  std::size_t start = 0;
  for (const auto& c : cases) {
    std::size_t end = outcome.out.find('\n', start);
    // PrintToString writes the NUL as an escape, so the failing case can be told from its
    // neighbours in the message.
    ASSERT_NE(end, std::string::npos) << "no reply for " << ::testing::PrintToString(c.line);
    EXPECT_EQ(outcome.out.substr(start, end + 1 - start), c.reply)
        << ::testing::PrintToString(c.line);
    start = end + 1;
  }
  EXPECT_EQ(start, outcome.out.size()) << "more replies than lines";
}

TEST(Protocol, HugeAndDeeplyNestedLinesAreAnswered) {
  // Deep enough to exhaust the call stack of a parser that recurses once per bracket.
  const std::size_t depth = 400000;
  std::string nested = std::string(depth, '[') + std::string(depth, ']');
  // Four lines with different outcomes: deep nesting under an ignored key is refused like a plain
  // request, the same nesting in `regions` has the wrong type and fails, an 8 MiB string under an
  // ignored key is refused normally, and brackets that are never closed fail as JSON.
  std::string input = "{\"cmd\":\"access\",\"extra\":" + nested + "}\n" +
                      "{\"cmd\":\"access\",\"regions\":" + nested + "}\n" +
                      "{\"cmd\":\"access\",\"pad\":\"" + std::string(8 << 20, 'a') + "\"}\n" +
                      std::string(depth, '[') + "\n";
  ProcessOutcome outcome = serve(input);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  // The offsets below are computed from line feeds that must exist, so a wrong number of replies
  // ends the test here.
  ASSERT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4);
  std::size_t second = outcome.out.find('\n') + 1;
  EXPECT_EQ(outcome.out.substr(0, second), kRefused);
  EXPECT_EQ(outcome.out.compare(second, kFailedPrefix.size(), kFailedPrefix), 0);
  std::size_t third = outcome.out.find('\n', second) + 1;
  EXPECT_EQ(outcome.out.substr(third, kRefused.size()), kRefused);
  // The third reply was just compared with `kRefused`, so its length leads to the fourth.
  std::size_t fourth = third + kRefused.size();
  EXPECT_EQ(outcome.out.compare(fourth, kFailedPrefix.size(), kFailedPrefix), 0);
}

TEST(Protocol, ArgumentsThatDoNotSelectAnotherModeAreIgnored) {
  // `--help` and `--version` appear here with company, which makes them ordinary ignored
  // arguments; the next test covers them alone. Each list needs at least one entry, because
  // `extra[0]` labels the failures.
  const std::vector<std::vector<std::string>> argumentLists = {
      {"--image"},
      {"--scale", "3"},
      {"--scale", "3", "--regions", "[[0,0,1,1]]", "--fast", "--image"},
      {"--help", "--version"},
      {"--version", "x"},
      {"anything"},
  };
  for (const auto& extra : argumentLists) {
    ProcessOutcome outcome = serve("{\"cmd\":\"access\"}\n", extra);
    EXPECT_EQ(outcome.out, kRefused) << extra[0];
    EXPECT_EQ(outcome.err, "") << extra[0];
    EXPECT_EQ(outcome.exitStatus, 0) << extra[0];
  }
}

TEST(Protocol, HelpAndVersionAsTheSoleArgument) {
  // A request waits on standard input, yet the output has to be the usage text. Only two fragments
  // of it are checked, so its wording can change freely, while the version line below must match
  // in full.
  ProcessOutcome help = serve("{\"cmd\":\"access\"}\n", {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("Usage: wintext"), std::string::npos);
  EXPECT_NE(help.out.find("--image FILE"), std::string::npos);

  ProcessOutcome version = serve("", {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string("wintext ") + WINTEXT_VERSION + "\n");
}

}  // namespace
}  // namespace wintext

namespace wintext {
namespace {

TEST(Protocol, OverlongLinesAreAnsweredWithoutBeingKept) {
  // The padding alone is 33 × 1048576 = 34603008 bytes, above the limit of 33554432 (32 MiB). The
  // short request after it shows that reading picks up again at the next line.
  std::string input = "{\"cmd\":\"access\",\"pad\":\"" + std::string(33 << 20, 'a') + "\"}\n" +
                      "{\"cmd\":\"access\"}\n";
  ProcessOutcome outcome = serve(input);
  EXPECT_EQ(outcome.out,
            "{\"error\":\"FAILED: request: line longer than 33554432 bytes\"}\n" + kRefused);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitStatus, 0);
}

TEST(Protocol, InputEndingWhileTheModelsLoadEndsTheHelperWithStatusZero) {
  // The models load on a thread of their own from the start, for about half a second: the input
  // ends before, during and after that.
  for (int delayMs = 0; delayMs <= 1000; delayMs += 100) {
    SCOPED_TRACE("input closed after " + std::to_string(delayMs) + " ms");
    // `serve` hands over its input in one go; here the input has to stay open for a chosen time,
    // so the test drives the process step by step.
    testing::ChildProcess helper({programPath("wintext")});
    helper.writeLine("{\"cmd\":\"access\"}");
    // A reply proves that the program is up and serving before the delay starts. Its content is
    // left open, because this child keeps the test's own DISPLAY.
    EXPECT_TRUE(helper.readLine().has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    helper.closeInput();
    // A crash would give 128 plus the signal number and a hang would give no value; neither equals
    // 0.
    EXPECT_EQ(helper.waitForExit(std::chrono::seconds(30)), 0);
  }
}

TEST(Protocol, EndsQuietlyWhenTheParentClosesItsOutput) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    // The child must drop its copies of the pipe ends. With `output[0]` still open in it the pipe
    // would keep a reader, and writing a reply would never fail.
    for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
    unsetenv("DISPLAY");
    execl(programPath("wintext").c_str(), "wintext", nullptr);
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  close(output[0]);  // the parent stops reading replies, but keeps the input open
  const std::string request = "{\"cmd\":\"access\"}\n";
  ASSERT_EQ(write(input[1], request.data(), request.size()), ssize_t(request.size()));
  int status = 0;
  // The input is still open here, so the program can only have ended because its output was
  // closed, not because it read the end of its input.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(input[1]);
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends a process by signal;
  // the program has to exit normally instead.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace wintext
