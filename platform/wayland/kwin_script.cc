/*
 * Runs a script inside KWin and waits for its report. The source goes into a memory file that KWin
 * opens by its /proc path, an object is registered to receive the report, and then the script is
 * loaded, run and waited for on the same connection. The receiver is registered before the run, so
 * that a quick report finds it. The locals undo this in reverse: the script is unloaded first,
 * then the receiver goes, and the memory file last.
 */
#include "platform/wayland/kwin_script.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <optional>

namespace wintext::wayland {

namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
constexpr auto kCallTimeout = std::chrono::seconds(5);

/// A memory file holding the script, readable by the compositor (a process of the same user)
/// through /proc while this object lives.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& source) {
    fd_ = memfd_create("wintext-kwin-script", MFD_CLOEXEC);
    if (fd_ < 0) return;
    std::size_t written = 0;
    while (written < source.size()) {
      ssize_t n = ::write(fd_, source.data() + written, source.size() - written);
      if (n <= 0) {
        ::close(fd_);
        // Makes ok() false, so that a half-written script is not handed to KWin.
        fd_ = -1;
        return;
      }
      written += std::size_t(n);
    }
  }
  ~ScriptFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::string path() const {
    // Process 1234 with descriptor 7 gives /proc/1234/fd/7. The pid is spelled out because
    // /proc/self would mean KWin itself when KWin opens the path.
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd_);
  }

 private:
  int fd_ = -1;
};

/// Receives the script's report at one object path.
struct ReportBox {
  std::optional<std::string> text;
};

// Returning 0 leaves the message unhandled, 1 marks it as dealt with. The text is copied into the
// box because the string read belongs to the message and goes with it.
int onReport(sd_bus_message* message, void* userdata, sd_bus_error*) {
  if (sd_bus_message_is_method_call(message, kKWinReportInterface, "report") <= 0) return 0;
  const char* text = nullptr;
  if (sd_bus_message_read(message, "s", &text) < 0) return 0;
  static_cast<ReportBox*>(userdata)->text = text;
  sd_bus_reply_method_return(message, "");
  return 1;
}

/// Calls KWin's `method` with string arguments and waits for the reply.
Result<Message> callKWin(SessionBus& bus, const std::string& path, const char* interface,
                         const char* method, std::initializer_list<std::string> arguments) {
  const std::string what = std::string("kwin: ") + method;
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &raw, kKWin, path.c_str(), interface, method) < 0)
    return Error::failure(what + ": cannot make the call");
  Message call(raw);
  for (const std::string& argument : arguments) {
    if (sd_bus_message_append_basic(raw, 's', argument.c_str()) < 0)
      return Error::failure(what + ": cannot make the call");
  }
  return bus.call(raw, kCallTimeout, what);
}

/// Unloads the script when the run is over, whatever its outcome.
class LoadedScript {
 public:
  LoadedScript(SessionBus& bus, std::string name) : bus_(bus), name_(std::move(name)) {}
  // The result is dropped: a failed unloading must not replace the outcome of the run.
  ~LoadedScript() { (void)callKWin(bus_, "/Scripting", kScripting, "unloadScript", {name_}); }
  LoadedScript(const LoadedScript&) = delete;
  LoadedScript& operator=(const LoadedScript&) = delete;

 private:
  SessionBus& bus_;
  std::string name_;
};

std::atomic<unsigned> scriptCount{0};

}  // namespace

std::string newReportPath() {
  // The atomic increment gives concurrent callers different paths, the first ending in report1.
  return "/org/wintext/kwin/report" + std::to_string(++scriptCount);
}

Result<std::string> runKWinScript(SessionBus& bus, const std::string& source,
                                  const std::string& reportPath,
                                  std::chrono::milliseconds timeout) {
  ScriptFile file(source);
  if (!file.ok()) return Error::failure("kwin: cannot hold the script in memory");
  // Declared before the slot, so that it outlives the registration that points to it.
  ReportBox box;
  sd_bus_slot* rawSlot = nullptr;
  if (sd_bus_add_object(bus.get(), &rawSlot, reportPath.c_str(), onReport, &box) < 0)
    return Error::failure("kwin: cannot receive the script's report");
  Slot slot(rawSlot);

  // Plugin names are unique per script: KWin refuses a second script of a loaded name.
  const std::string name =
      "wintext" + std::to_string(getpid()) + reportPath.substr(reportPath.rfind('/') + 1);
  // In process 1234 the path /org/wintext/kwin/report3 makes the name wintext1234report3.
  Result<Message> loaded =
      callKWin(bus, "/Scripting", kScripting, "loadScript", {file.path(), name});
  if (!loaded) return loaded.error();
  // Set up before the id is read, so that each early return below unloads the script too.
  LoadedScript unloadLater(bus, name);
  std::int32_t id = -1;
  if (sd_bus_message_read(loaded->get(), "i", &id) < 0 || id < 0)
    return Error::failure("kwin: the compositor refused the script");
  // The script has an object of its own, named by its id: id 5 is run at /5.
  Result<Message> ran = callKWin(bus, "/" + std::to_string(id), "org.kde.kwin.Script", "run", {});
  if (!ran) return ran.error();
  // onReport fills the box while this connection processes messages. The timeout counts from here;
  // loading and running have kCallTimeout each.
  if (!bus.processUntil([&box] { return box.text.has_value(); },
                        std::chrono::steady_clock::now() + timeout))
    return Error::failure("kwin: the window script did not report back");
  return std::move(*box.text);
}

}  // namespace wintext::wayland
