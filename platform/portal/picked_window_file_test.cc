/*
 * Checks the kept-window file on a real file system: saving and loading it back, its permissions,
 * its rejection of malformed text, and the path chosen from the environment. The first tests work
 * in scratch folders. The last one changes the process's environment variables and puts them back,
 * so it must not run beside threads that read them.
 */
#include "platform/portal/picked_window_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace wintext::portal {
namespace {

TEST(PickedWindowFile, KeepsTheWindowInAFileOfTheUserAlone) {
  testing::ScratchDirectory scratch;
  PickedWindowFile file(scratch.file("state/wintext/picked-window.json"));
  EXPECT_FALSE(file.load());
  const PickedWindow window{"3f661b39-bfe1-4784-948d-14252c703320", "org.example.Player.desktop",
                            800, 500};
  ASSERT_TRUE(file.save(window));
  EXPECT_EQ(file.load(), window);
  struct stat info {};
  ASSERT_EQ(stat(file.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(scratch.file("state/wintext").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A new save replaces the file whole and leaves nothing else in the folder.
  const PickedWindow resized{window.restoreToken, window.applicationId, 640, 480};
  ASSERT_TRUE(file.save(resized));
  EXPECT_EQ(file.load(), resized);
  // A temporary file left behind by save would make this count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.file("state/wintext")),
                          std::filesystem::directory_iterator()),
            1);
  file.remove();
  EXPECT_FALSE(file.load());
}

TEST(PickedWindowFile, ReadsNoWindowFromAFileOfAnotherShape) {
  testing::ScratchDirectory scratch;
  PickedWindowFile file(scratch.file("picked-window.json"));
  for (const char* text : {"", "not json", "[]", R"({"restoreToken":"x"})",
                           R"({"restoreToken":1,"applicationId":"a"})"}) {
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // load reads it.
    std::ofstream(file.path()) << text;
    EXPECT_FALSE(file.load()) << text;
  }
}

TEST(PickedWindowFile, LivesInTheStateFolder) {
  struct Case {
    const char* stateHome;
    const char* home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/s", "/h", "/s/wintext/picked-window.json"},
      {nullptr, "/h", "/h/.local/state/wintext/picked-window.json"},
      {"relative", "/h", "/h/.local/state/wintext/picked-window.json"},
      {nullptr, nullptr, ""},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned; the old pointers
  // serve below only to tell unset from empty.
  const std::string state = savedState ? savedState : "", home = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the environment is still
    // restored.
    EXPECT_EQ(PickedWindowFile::forUser().path(), c.expected);
  }
  savedState ? setenv("XDG_STATE_HOME", state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
  EXPECT_FALSE(PickedWindowFile("").save({"t", "a"}));
}

}  // namespace
}  // namespace wintext::portal
