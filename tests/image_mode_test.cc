// The image-file mode through the real binary: one reply line, the exit status, nothing on standard
// error. Reads the rendered fixtures of tests/fixtures with the real recogniser.

#include <cairo.h>
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_process.h"
#include "tests/support/scratch_directory.h"

namespace wintext {
namespace {

using nlohmann::json;
using testing::ProcessOutcome;
using testing::programPath;
using testing::runProcess;
using testing::ScratchDirectory;
using testing::sourceFile;

ProcessOutcome runWintext(const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {programPath("wintext")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return runProcess({.arguments = arguments, .input = "", .environment = {}});
}

std::string fixturePath(const std::string& name) {
  return sourceFile("tests/fixtures/" + name);
}

// The paths are a missing file, a file that is no image, a folder and an empty name. Each comes
// with a bad scale and bad regions, so the fixed reply shows that the image error is reported
// ahead of any trouble with the options.
TEST(ImageMode, UnreadableFilesGiveCannotReadImageWhateverTheOptions) {
  const std::vector<std::string> paths = {fixturePath("missing.png"), fixturePath("latin.json"),
                                          sourceFile("tests/fixtures"), ""};
  for (const std::string& path : paths) {
    const ProcessOutcome outcome =
        runWintext({"--image", path, "--scale", "x", "--regions", "[[", "--fast"});
    EXPECT_EQ(outcome.out, "{\"error\":\"cannot read image\"}\n") << path;
    EXPECT_EQ(outcome.exitStatus, 1) << path;
    EXPECT_EQ(outcome.err, "") << path;
  }
}

// Rectangles are in region units, which are pixels divided by the scale. The 1x fixture is 200 by
// 36 pixels, so scale 1 gives 200 by 36 and scale 2 ("0x1p1" in hexadecimal notation) gives 100 by
// 18. Both still cover the whole image.
TEST(ImageMode, ReadsTheRegionsThatTheOptionsSelect) {
  const std::string latin1x = fixturePath("latin.png");
  const std::string latin2x = fixturePath("latin@2x.png");
  const json whole = json::array({{0, 0, 200, 36}});
  const json half = json::array({{0, 0, 100, 18}});
  // An empty list of rectangles means that the reply holds no regions, which differs from regions
  // that cannot be decoded. Entries without four numbers are dropped one by one: of [0, 0, 100,
  // 36], [1] and [100.04, 0, 100, 36] two remain, and 100.04 comes back as 100.
  struct Case {
    std::vector<std::string> options;
    json expectedRects;
  } cases[] = {
      {{"--image", latin2x}, whole},
      {{"--image", latin1x, "--scale", "1e0"}, whole},
      {{"--image", latin1x, "--scale", "0x1p1"}, half},
      // Unusable scales fall back to 2.
      {{"--image", latin2x, "--scale", " 1"}, whole},
      {{"--image", latin2x, "--scale", "1x"}, whole},
      {{"--image", latin2x, "--scale", "--fast"}, whole},
      {{"--image", latin2x, "--scale"}, whole},
      {{"--image", latin2x, "--scale", "0"}, whole},
      {{"--image", latin2x, "--scale", "-1"}, whole},
      {{"--image", latin2x, "--scale", "inf"}, whole},
      {{"--image", latin2x, "--scale", "nan"}, whole},
      // Only the first --image counts; options may come first.
      {{"--fast", "--image", latin2x, "--image", fixturePath("missing.png")}, whole},
      {{"--image", latin2x, "--regions", "[]"}, json::array()},
      {{"--image", latin2x, "--regions", "[[1, 2, 3]]"}, json::array()},
      {{"--image", latin2x, "--regions", "[[0, 0, 100, 36], [1], [100.04, 0, 100, 36]]"},
       {{0, 0, 100, 36}, {100, 0, 100, 36}}},
      // Undecodable regions: the whole image.
      {{"--image", latin2x, "--regions", "not json"}, whole},
      {{"--image", latin2x, "--regions", "[[\"0\", 0, 10, 10]]"}, whole},
      {{"--image", latin2x, "--regions", "[[0, 0, 10, true]]"}, whole},
      {{"--image", latin2x, "--regions"}, whole},
      // Whatever the minimum scale, the rectangles stay in region units.
      {{"--image", latin1x, "--scale", "1", "--min-scale", "4"}, whole},
      {{"--image", latin1x, "--scale", "1", "--min-scale", "nan"}, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const ProcessOutcome outcome = runWintext(c.options);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, "");
    ASSERT_EQ(outcome.out.find('\n'), outcome.out.size() - 1);
    const json reply = json::parse(outcome.out);
    ASSERT_EQ(reply.size(), 2u) << reply;
    const double ocrMs = reply.at("ocrMs").get<double>();
    EXPECT_GE(ocrMs, 0);
    // The cast drops any fraction, so equality holds only for a whole number of milliseconds.
    EXPECT_EQ(ocrMs, static_cast<double>(static_cast<long long>(ocrMs)));
    const json& regions = reply.at("regions");
    // Must be an ASSERT: the loop below indexes both arrays by the same count, and the text check
    // reads regions[0].
    ASSERT_EQ(regions.size(), c.expectedRects.size()) << regions;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      // nlohmann compares numbers by value, so the integer 200 here equals 200.0 in the reply.
      EXPECT_EQ(regions[i].at("rect"), c.expectedRects[i]);
    }
    // The text is checked only where the rectangle is the full 200 by 36; the other cases check
    // the geometry alone.
    if (c.expectedRects == whole) {
      EXPECT_EQ(regions[0].at("texts").at(0).at("t"), "Open Recent Files");
    }
  }
}

/// The helper reading the fixture latin@2x.png with `options`, its environment changed so.
ProcessOutcome readLatinFixture(
    const std::vector<std::string>& options,
    const std::map<std::string, std::optional<std::string>>& environment) {
  std::vector<std::string> arguments = {programPath("wintext"), "--image",
                                        fixturePath("latin@2x.png")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // An entry with no value removes that variable from the helper's environment, while one with a
  // value sets it.
  return runProcess({.arguments = arguments, .environment = environment});
}

/// A run of readLatinFixture that read the fixture's text, quietly.
void expectReadTheLatinFixture(const ProcessOutcome& outcome) {
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
  // at() throws when a key or element is missing, so a reply of another shape fails the test
  // instead of reading out of range.
  EXPECT_EQ(json::parse(outcome.out).at("regions").at(0).at("texts").at(0).at("t"),
            "Open Recent Files");
}

// The three runs share one folder and depend on their order: first it is empty, then it holds a
// damaged det.onnx, and the last run reads with the fast level while that damaged file is still in
// place.
TEST(ImageMode, MissingOrDamagedModelsAreAFailureReplyAndNothingOnStandardError) {
  ScratchDirectory models;
  // The closing bracket is left out because the two messages end differently, one with ")" and the
  // other with " again)".
  const std::string remedy = " (scripts/install-models installs the models";
  auto run = [&](const std::vector<std::string>& options) {
    return readLatinFixture(options, {{"WINTEXT_MODEL_DIR", models.path()}});
  };
  ProcessOutcome missing = run({});
  EXPECT_EQ(missing.out, "{\"error\":\"FAILED: recognizer: missing model file " +
                             models.file("det.onnx") + remedy + ")\"}\n");
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "");

  // The stream is a temporary, so the file is written and closed before the helper starts. The
  // other models are still missing, yet the reply has to name this one.
  std::ofstream(models.file("det.onnx")) << "\x08\x07\x12\x03garbage";
  ProcessOutcome damaged = run({});
  EXPECT_EQ(damaged.out, "{\"error\":\"FAILED: recognizer: cannot use the model file " +
                             models.file("det.onnx") +
                             ": not a detection graph this build can load" + remedy +
                             " again)\"}\n");
  EXPECT_EQ(damaged.exitStatus, 1);
  EXPECT_EQ(damaged.err, "");

  // The fast level reads with Tesseract, which needs none of these models.
  ProcessOutcome fast = run({"--fast"});
  expectReadTheLatinFixture(fast);
}

TEST(ImageMode, ADamagedRuntimeLibraryIsAFailureReplyAndTheFastLevelStillReads) {
  // The library is looked for on LD_LIBRARY_PATH before the binary's run path.
  ScratchDirectory libraries;
  // Both cases write to this one path, under the name by which the helper asks for the library.
  const std::string library = libraries.file("libonnxruntime.so.1");
  const std::string failure =
      "{\"error\":\"FAILED: recognizer: cannot use ONNX Runtime (libonnxruntime.so.1): ";
  struct Case {
    std::string name;
    // Returns void because ASSERT_NE, used in the second case, compiles only in a function without
    // a return value.
    std::function<void()> arrange;
    std::string why;
  } cases[] = {
      {"not a library", [&] { std::ofstream(library) << "not a library"; },
       library + ": file too short"},
      {"another library",
       [&] {
         // A shared library of another kind: cairo's, which the tests link.
         Dl_info cairo{};
         // dladdr tells which file cairo_create was loaded from, so the test needs no fixed path
         // to a library that can be loaded but is the wrong one.
         ASSERT_NE(dladdr(reinterpret_cast<void*>(&cairo_create), &cairo), 0);
         // Overwriting is needed because the case before left its text file at this path.
         std::filesystem::copy_file(cairo.dli_fname, library,
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "no OrtGetApiBase in it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const std::map<std::string, std::optional<std::string>> environment = {
        {"LD_LIBRARY_PATH", libraries.path()}};
    ProcessOutcome accurate = readLatinFixture({}, environment);
    // The reason ends the reply. For the first case it is the loader's own message: the 13 bytes
    // written are fewer than an ELF header needs.
    EXPECT_EQ(accurate.out, failure + c.why + "\"}\n");
    EXPECT_EQ(accurate.exitStatus, 1);
    EXPECT_EQ(accurate.err, "");
    // The same damaged library is still in place, so the program must be able to start and read at
    // the fast level without loading it.
    ProcessOutcome fast = readLatinFixture({"--fast"}, environment);
    expectReadTheLatinFixture(fast);
  }
}

TEST(ImageMode, AReadingWritesNoFileIntoTheUsersHome) {
  // The recognition runtime, left to itself, keeps a device id and a usage database there.
  ScratchDirectory home;
  // With XDG_CACHE_HOME unset, the customary cache folder lies under HOME, so files written there
  // land in the scratch folder. An inherited value could send them elsewhere, unseen by the check
  // below.
  ProcessOutcome outcome =
      readLatinFixture({}, {{"HOME", home.path().string()}, {"XDG_CACHE_HOME", std::nullopt}});
  // The reading has to succeed first, as a run that failed early would leave the folder empty too.
  expectReadTheLatinFixture(outcome);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    written.push_back(entry.path().string());
  }
  // Comparing whole lists makes a failure print the paths that were written.
  EXPECT_EQ(written, std::vector<std::string>{});
}

TEST(ImageMode, ImageAsTheLastArgumentStartsTheServiceMode) {
  // With no path after it, --image does not select the image mode. The service then finds its
  // input already at an end, so it answers nothing and exits with 0.
  const ProcessOutcome outcome = runProcess(
      {.arguments = {programPath("wintext"), "--image"}, .input = "", .environment = {}});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
}  // namespace wintext
