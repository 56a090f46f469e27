// The installed programs, as users meet them: this build installed with `cmake --install` into a
// prefix that is then moved elsewhere, or, when $WINTEXT_INSTALLED_PREFIX names one, a prefix
// installed by other means (scripts/test-package sets it to /usr after installing the Debian
// package). The installed binaries read the shipped screenshot and a real window, find their
// models relative to where they are installed, and come with their manual pages and licences.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/reply_texts.h"
#include "tests/support/run_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/xvfb.h"

namespace wintext {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ProcessOutcome;
using testing::regionTexts;
using testing::runProcess;
using testing::ScratchDirectory;
using testing::sourceFile;

const std::vector<std::string> kPrograms = {"wintext", "wintext-overlay"};

/// Every file an install holds, relative to its prefix.
std::set<std::string> expectedFiles() {
  std::set<std::string> files = {
      "bin/wintext",
      "bin/wintext-overlay",
      "share/wintext/models/det.onnx",
      "share/wintext/models/det.optimized.onnx",
      "share/wintext/models/rec.onnx",
      "share/wintext/models/rec.optimized.onnx",
      "share/wintext/models/ppocr_keys_v1.txt",
      "share/wintext/models/SOURCE",
      "share/man/man1/wintext.1.gz",
      "share/man/man1/wintext-overlay.1.gz",
      "share/doc/wintext/LICENSE",
      "share/doc/wintext/copyright",
      "share/doc/wintext/PaddleOCR-models.Apache-2.0",
      "share/doc/wintext/ocr-models-npm-package.MIT",
      "share/applications/wintext.desktop",
  };
#ifdef WINTEXT_BUNDLES_ONNXRUNTIME
  files.insert({"lib/wintext/libonnxruntime.so.1", "share/doc/wintext/onnxruntime.LICENSE",
                "share/doc/wintext/onnxruntime.ThirdPartyNotices.txt"});
#endif
  return files;
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* given = std::getenv("WINTEXT_INSTALLED_PREFIX");
    if (given && *given) {
      prefix_ = given;
      return;
    }
    // Installed in one place and moved to another: nothing may depend on where it was put.
    const fs::path staged = scratch_.path() / "staged";
    ProcessOutcome install = runProcess(
        {.arguments = {CMAKE_COMMAND, "--install", WINTEXT_BINARY_DIR, "--prefix", staged}});
    ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
    prefix_ = scratch_.path() / "moved";
    fs::rename(staged, prefix_);
  }

  /// Runs an installed program with $WINTEXT_MODEL_DIR unset unless `environment` sets it.
  static ProcessOutcome run(const fs::path& program, const std::vector<std::string>& arguments,
                            std::map<std::string, std::optional<std::string>> environment = {},
                            const std::string& input = "") {
    std::vector<std::string> command = {program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    environment.try_emplace("WINTEXT_MODEL_DIR", std::nullopt);
    return runProcess({.arguments = command, .input = input, .environment = environment});
  }

  fs::path program(const std::string& name) const { return prefix_ / "bin" / name; }

  ScratchDirectory scratch_;
  fs::path prefix_;
};

TEST_F(Installed, HoldsTheLayoutWithNothingFromTheBuild) {
  const bool ownInstall = prefix_.string().starts_with(scratch_.path().string());
  std::set<std::string> found;
  if (ownInstall) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_)) {
      if (!entry.is_directory()) found.insert(fs::relative(entry.path(), prefix_).string());
    }
    EXPECT_EQ(found, expectedFiles());
  } else {
    // A shared prefix such as /usr holds other files too; scripts/test-package compares the
    // package's list with the install rules.
    for (const std::string& file : expectedFiles()) {
      EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    }
  }

  // KWin authorises the executable that the file names: the binary where this install put it.
  const fs::path installedAt = ownInstall ? scratch_.path() / "staged" : prefix_;
  EXPECT_NE(contentsOf(prefix_ / "share/applications/wintext.desktop")
                .find("\nExec=" + (installedAt / "bin/wintext").string() + "\n"),
            std::string::npos);

  for (const char* model : {"det.onnx", "det.optimized.onnx", "rec.onnx", "rec.optimized.onnx",
                            "ppocr_keys_v1.txt", "SOURCE"}) {
    EXPECT_EQ(contentsOf(prefix_ / "share/wintext/models" / model),
              contentsOf(fs::path(WINTEXT_CONFIGURED_MODEL_DIR) / model))
        << model;
  }
  EXPECT_EQ(contentsOf(prefix_ / "share/doc/wintext/LICENSE"), contentsOf(sourceFile("LICENSE")));
  for (const std::string& name : kPrograms) {
    // The only run path is the private library folder: no build folder survives the install.
    ProcessOutcome dynamic = runProcess({.arguments = {"/usr/bin/readelf", "-d", program(name)}});
    ASSERT_EQ(dynamic.exitStatus, 0) << dynamic.err;
    EXPECT_NE(dynamic.out.find("(RUNPATH)            Library runpath: [$ORIGIN/../lib/wintext]\n"),
              std::string::npos)
        << dynamic.out;
    EXPECT_EQ(dynamic.out.find("(RPATH)"), std::string::npos) << dynamic.out;

    ProcessOutcome version = run(program(name), {"--version"});
    EXPECT_EQ(version.out, name + " " + WINTEXT_VERSION + "\n");
  }
}

TEST_F(Installed, ReadsTheExampleScreenshotWithTheModelsBesideIt) {
  const ProcessOutcome outcome =
      run(program("wintext"),
          {"--image", sourceFile("examples/player.png"), "--regions",
           "[[10,40,200,22],[10,64,200,20],[10,90,100,22],[110,90,80,22],[215,90,40,22],"
           "[10,124,340,22]]"});
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.out;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(regionTexts(json::parse(outcome.out)),
            (std::vector<std::string>{"Now Playing 正在播放", "夜曲 - 周杰伦", "128.00 BPM",
                                      "-02:14.6", "8A", "播放列表 Playlist: 24 首歌曲"}));
}

TEST_F(Installed, LooksForTheModelsWhereTheRunningProgramIsInstalled) {
  // A second prefix with the same programs (and bundled libraries) but an empty model folder.
  const fs::path empty = scratch_.path() / "empty-models";
  fs::create_directories(empty / "share/wintext/models");
  fs::create_directories(empty / "bin");
  fs::copy(program("wintext"), empty / "bin/wintext");
  if (fs::exists(prefix_ / "lib/wintext")) {
    fs::create_directories(empty / "lib");
    fs::copy(prefix_ / "lib/wintext", empty / "lib/wintext", fs::copy_options::recursive);
  }
  // A link in that prefix to the installed program: the program's own place counts, not the
  // link's.
  fs::create_symlink(program("wintext"), empty / "bin/wintext-link");
  const fs::path chosen = scratch_.path() / "chosen-models";
  fs::create_directories(chosen);

  const std::string missing = "{\"error\":\"FAILED: recognizer: missing model file ";
  struct Case {
    std::string name;
    fs::path program;
    std::map<std::string, std::optional<std::string>> environment;
    std::string out;  ///< the reply's start
  } cases[] = {
      {"the moved prefix's models", program("wintext"), {}, "{\"ocrMs\":"},
      {"a copy's empty models",
       empty / "bin/wintext",
       {},
       missing + (empty / "share/wintext/models/det.onnx").string()},
      {"through a link", empty / "bin/wintext-link", {}, "{\"ocrMs\":"},
      {"an empty WINTEXT_MODEL_DIR",
       program("wintext"),
       {{"WINTEXT_MODEL_DIR", ""}},
       "{\"ocrMs\":"},
      {"WINTEXT_MODEL_DIR wins",
       program("wintext"),
       {{"WINTEXT_MODEL_DIR", chosen.string()}},
       missing + (chosen / "det.onnx").string()},
  };
  for (const Case& test : cases) {
    const ProcessOutcome outcome =
        run(test.program, {"--image", sourceFile("tests/fixtures/latin@2x.png")}, test.environment);
    EXPECT_EQ(outcome.out.substr(0, test.out.size()), test.out) << test.name << ": " << outcome.out;
    EXPECT_EQ(outcome.err, "") << test.name;
  }
}

TEST_F(Installed, AnswersAnOcrRequestAboutARealWindow) {
  testing::XvfbServer server({.windowManager = true});
  ASSERT_TRUE(server.running());
  testing::TestWindow::Options player;
  player.className = "Player";
  player.geometry = "800x500+40+30";
  player.scenePath = sourceFile("examples/player-window.json");
  server.startWindow(player);

  const ProcessOutcome outcome =
      run(program("wintext"), {}, {},
          "{\"cmd\":\"access\"}\n"
          "{\"cmd\":\"ocr\",\"owner\":\"player\",\"regions\":[[10,10,300,36],[590,10,150,36]]}\n");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
  const std::size_t firstEnd = outcome.out.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.substr(0, firstEnd), "{\"granted\":true}");
  const json reply = json::parse(outcome.out.substr(firstEnd + 1));
  EXPECT_EQ(reply.at("window").at("w"), 800.0);
  EXPECT_EQ(regionTexts(reply), (std::vector<std::string>{"Now Playing", "128.00"}));
}

TEST_F(Installed, ManualPagesAreFoundAndSayWhatHelpSays) {
  // Only our prefix's pages, or the system's where the package put them.
  std::map<std::string, std::optional<std::string>> manual = {{"MANWIDTH", "1000"}};
  if (prefix_ != "/usr") manual["MANPATH"] = (prefix_ / "share/man").string();
  for (const std::string& name : kPrograms) {
    const fs::path page = prefix_ / "share/man/man1" / (name + ".1.gz");
    ProcessOutcome where =
        runProcess({.arguments = {"/usr/bin/man", "-w", name}, .environment = manual});
    EXPECT_EQ(where.out, page.string() + "\n") << where.err;

    ProcessOutcome shown = runProcess(
        {.arguments = {"/usr/bin/man", "--warnings", "-l", page}, .environment = manual});
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_EQ(shown.err, "") << name;  // groff's warnings, when the page is badly made
    EXPECT_NE(shown.out.find(name + " " + WINTEXT_VERSION), std::string::npos) << shown.out;
    for (const std::string section : {"SYNOPSIS", "ENVIRONMENT", "EXAMPLES", "SEE ALSO"}) {
      EXPECT_NE(shown.out.find("\n" + section + "\n"), std::string::npos) << name << section;
    }
    // Every option --help names is on the page.
    const std::string help = run(program(name), {"--help"}).out;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
      const std::string option = help.substr(at, help.find_first_of(" ,|]\n", at) - at);
      EXPECT_NE(shown.out.find(option), std::string::npos) << name << " " << option;
    }
  }
}

}  // namespace
}  // namespace wintext
