/*
 * Runs a program with its standard input and output on pipes, so that a test can talk to it line
 * by line. The constructor forks and keeps the parent's pipe ends; output that arrives ahead of a
 * `readLine` call waits in `buffered_`. `pid_` is positive only while there is a child left to
 * reap: `waitForExit`, `running` and `stop` each set it to -1 once they have reaped it, and do
 * nothing useful after that. The exit status is reported only if `waitForExit` is the one that
 * reaps.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace wintext::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  int toChild[2], fromChild[2];
  // Close-on-exec keeps these descriptors out of other programs the test starts; a stray copy of
  // the write end would keep this child from seeing the end of its input. The copies `dup2` makes
  // do not carry the flag.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string entry = *variable;
    std::string name = entry.substr(0, entry.find('='));
    // A variable that is overridden is left out here, so its name appears only once in the child's
    // environment.
    if (!options.environment.contains(name)) environment.push_back(entry);
  }
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once `environment` is complete, because growing the vector could move
  // its strings.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t parent = getpid();

  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before `prctl` took effect, no death signal would come; a changed parent
    // id reveals that.
    if (getppid() != parent) _exit(127);
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    if (!options.keepStderr) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
    }
    if (options.inheritedFd >= 0) {
      int flags = fcntl(options.inheritedFd, F_GETFD);
      // The flag belongs to the descriptor in this process, so clearing it after fork leaves the
      // test's own descriptor close-on-exec.
      fcntl(options.inheritedFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

ChildProcess::~ChildProcess() {
  stop();
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // One read can bring several lines: from "a\nb" this returns "a" and keeps "b" for the next
    // call.
    if (auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_ < 0) return std::nullopt;
    pollfd descriptor{output_, POLLIN, 0};
    // A time-out or an interrupted wait goes back to the top, where the deadline decides.
    if (poll(&descriptor, 1, int(left.count())) <= 0) continue;
    char buffer[512];
    ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    buffered_.append(buffer, std::size_t(got));
  }
}

void ChildProcess::writeLine(const std::string& line) {
  if (input_ < 0) return;
  std::string data = line + "\n";
  // Writing to a child that has ended then returns an error instead of killing the test process.
  // The setting holds for the whole process from here on.
  signal(SIGPIPE, SIG_IGN);
  [[maybe_unused]] ssize_t written = write(input_, data.data(), data.size());
}

void ChildProcess::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    usleep(5000);
  }
}

void ChildProcess::stop(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool ChildProcess::waitUntilExecuted() {
  auto exe = [](const std::string& link) {
    char target[4096];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
  };
  std::string self = exe("/proc/self/exe");
  std::string child = "/proc/" + std::to_string(pid_) + "/exe";
  // Between fork and exec the child's link still names the test binary, so a different target
  // shows that exec has happened. 500 tries 10 ms apart make about five seconds.
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::string now = exe(child);
    if (!now.empty() && now != self) return true;
    usleep(10000);
  }
  return false;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

}  // namespace wintext::testing
