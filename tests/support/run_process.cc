/*
 * Runs a child with its standard streams on pipes, and feeds and drains them in one poll loop, so
 * that neither side blocks the other on a full pipe. Once the output pipes are closed or the time
 * is up, the child is reaped and its status split into exit code or signal. The small functions at
 * the end build paths and arguments for such runs.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace wintext::testing {
namespace {

// With A=1 and B=2 inherited, and changes that set A to 5 and B to nothing, the result holds A=5
// and no B. Inherited entries of changed names are dropped first, so none appears twice.
std::vector<std::string> mergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) merged.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

// The pointers lead into `strings`, which must outlive them unchanged. The null marks the end for
// the spawned program.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void makePipe(int fds[2]) {
  // dup2 clears close-on-exec on its copies, so the child keeps only descriptors 0, 1 and 2. If it
  // inherited the write end of its own input, it would never see the end of it.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

ProcessOutcome runProcess(const ProcessSpec& what) {
  int in[2], out[2], err[2];
  makePipe(in);
  makePipe(out);
  makePipe(err);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  std::vector<std::string> arguments = what.arguments;
  std::vector<std::string> environment = mergedEnvironment(what.environment);
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  pid_t pid = 0;
  // posix_spawn does not search PATH, and it returns the error number rather than setting errno.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The child's ends are closed here next: while this process held out[1] open, reading out[0]
  // would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("cannot start " + what.arguments[0] + ": " + std::strerror(spawned));
  }

  ProcessOutcome outcome;
  std::size_t written = 0;
  int inFd = in[1];
  // With nothing to send, closing at once gives the child end of input. Otherwise writes must not
  // block, or a large input could stall while the child waits for its output to be read.
  if (what.input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = out[0], errFd = err[0];
  auto deadline = std::chrono::steady_clock::now() + what.timeLimit;
  // The child may stop reading (it exited, or closed its input): writes then fail with EPIPE, which
  // must not kill the test.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Output collected so far is kept, and waitpid below still reaps the killed child.
    if (left.count() <= 0) {
      outcome.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // poll skips negative descriptors and clears their revents, so closed streams can stay in the
    // array.
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int ready = ::poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (fds[0].revents) {
      ssize_t n = ::write(inFd, what.input.data() + written, what.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == what.input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    auto drain = [](int& fd, short revents, std::string& into) {
      // A hang-up counts as an event too: read() then returns what is left, and finally 0, which
      // closes the stream.
      if (!revents) return;
      char buffer[65536];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fd);
        fd = -1;
      }
    };
    drain(outFd, fds[1].revents, outcome.out);
    drain(errFd, fds[2].revents, outcome.err);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

std::string programPath(const std::string& name) {
  return std::string(WINTEXT_BINARY_DIR) + "/" + name;
}

void addOption(std::vector<std::string>& argv, const char* flag, const std::string& value) {
  if (value.empty()) return;
  argv.push_back(flag);
  argv.push_back(value);
}

std::string sourceFile(const std::string& relativePath) {
  return std::string(WINTEXT_SOURCE_DIR) + "/" + relativePath;
}

}  // namespace wintext::testing
