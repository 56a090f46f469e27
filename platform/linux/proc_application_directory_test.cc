/*
 * Checks the application directory against real processes: children started here, an Xvfb server
 * and the test program itself. The expected versions come from dpkg-query, so the code's own
 * reading of the status file is compared with the system's tool. One test uses a small package
 * database of its own to fix the stanzas exactly. Children must have executed their program before
 * they are looked up; until then /proc would still name this test program.
 */
#include "platform/linux/proc_application_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/xvfb.h"

namespace wintext {
namespace {

using testing::ChildProcess;

std::string installedVersionOf(const std::string& package) {
  // The single quotes stop the shell from expanding ${Version}, which dpkg-query has to receive as
  // its format. The format has no newline, so the output compares equal as it stands.
  std::string command = "dpkg-query -W -f '${Version}' " + package;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256] = {};
  // Reads at most 255 bytes; if the command cannot be started the result is an empty string.
  std::size_t got = pipe ? std::fread(buffer, 1, sizeof buffer - 1, pipe) : 0;
  if (pipe) pclose(pipe);
  return std::string(buffer, got);
}

TEST(ProcApplicationDirectory, ReportsTheExecutableAndItsPackageVersion) {
  testing::XvfbServer server({});
  ASSERT_TRUE(server.running());
  // /usr/bin/sleep is listed by its package as /bin/sleep: found through the merged-/usr alias.
  ChildProcess sleeper({"/bin/sleep", "30"});
  ASSERT_TRUE(sleeper.waitUntilExecuted());
  auto applications = makeProcApplicationDirectory();
  struct Case {
    int pid;
    std::string bundle;
    std::string package;
  } cases[] = {{server.serverPid(), "/usr/bin/Xvfb", "xvfb"},
               {sleeper.pid(), "/usr/bin/sleep", "coreutils"}};
  for (const Case& c : cases) {
    for (int lookUp = 0; lookUp < 2; ++lookUp) {  // the second answer comes from the cache
      std::optional<RunningApplication> application = applications->runningApplication(c.pid);
      ASSERT_TRUE(application) << c.bundle;
      EXPECT_EQ(application->bundlePath, c.bundle);
      EXPECT_EQ(application->shortVersion, installedVersionOf(c.package)) << c.package;
    }
  }
}

TEST(ProcApplicationDirectory, AnExecutableOfNoPackageHasNoVersion) {
  auto applications = makeProcApplicationDirectory();
  std::optional<RunningApplication> self = applications->runningApplication(getpid());
  ASSERT_TRUE(self);
  // The /proc link is resolved independently here, so the test does not depend on where the
  // program was built.
  EXPECT_EQ(self->bundlePath, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_FALSE(self->shortVersion);
}

TEST(ProcApplicationDirectory, AReplacedExecutableKeepsItsPathWithoutTheDeletedMark) {
  // The pid in the name keeps test runs going on at the same time from sharing a file.
  std::string copy = ::testing::TempDir() + "wintext_sleep_" + std::to_string(getpid());
  std::filesystem::copy_file("/usr/bin/sleep", copy,
                             std::filesystem::copy_options::overwrite_existing);
  ChildProcess sleeper({copy, "30"});
  ASSERT_TRUE(sleeper.waitUntilExecuted());
  // Removing the file while it runs makes the kernel add " (deleted)" to the link target, which is
  // the case under test.
  std::filesystem::remove(copy);
  auto application = makeProcApplicationDirectory()->runningApplication(sleeper.pid());
  ASSERT_TRUE(application);
  // The file no longer exists, so weakly_canonical is needed: it resolves what does exist, such as
  // a linked temporary directory, and keeps the rest.
  EXPECT_EQ(application->bundlePath, std::filesystem::weakly_canonical(copy).string());
  EXPECT_FALSE(application->shortVersion);
}

TEST(ProcApplicationDirectory, NoApplicationForAGoneOrImpossiblePid) {
  pid_t gone;
  {
    ChildProcess sleeper({"/bin/sleep", "30"});
    // The pid is copied out so that it can be used after the inner scope has destroyed the child.
    gone = sleeper.pid();
  }
  auto applications = makeProcApplicationDirectory();
  // 0 and -1 are turned away before /proc is touched. 2147483647 passes that check but lies above
  // any pid Linux hands out, so reading its link fails.
  for (std::int32_t pid : {std::int32_t(gone), 0, -1, 2147483647}) {
    EXPECT_FALSE(applications->runningApplication(pid)) << pid;
  }
}

TEST(ProcApplicationDirectory, MatchesMultiArchListsByArchitecture) {
  std::string root = ::testing::TempDir() + "wintext_dpkg_" + std::to_string(getpid());
  std::filesystem::create_directories(root + "/info");
  // The list name carries the architecture, so the owner found is "tool:amd64" and only a stanza
  // with that architecture may match.
  std::ofstream(root + "/info/tool:amd64.list") << "/.\n/usr\n/usr/bin/sleep\n";
  // The i386 stanza comes first, so comparing names alone would give 1.0. In the amd64 stanza
  // Version follows a two-line description and no empty line closes it, which also tests skipping
  // continuation lines and judging the last stanza at the end of the file.
  std::ofstream(root + "/status") << "Package: tool\nStatus: install ok installed\n"
                                     "Architecture: i386\nVersion: 1.0\n\n"
                                     "Package: tool\nStatus: install ok installed\n"
                                     "Architecture: amd64\nDescription: a tool\n more text\n"
                                     "Version: 2.0-1\n";
  ChildProcess sleeper({"/usr/bin/sleep", "30"});
  ASSERT_TRUE(sleeper.waitUntilExecuted());
  auto application = makeProcApplicationDirectory({root + "/info", root + "/status"})
                         ->runningApplication(sleeper.pid());
  // The files can go before the checks, because the answer holds its own strings.
  std::filesystem::remove_all(root);
  ASSERT_TRUE(application);
  EXPECT_EQ(application->shortVersion, "2.0-1");
}

}  // namespace
}  // namespace wintext
