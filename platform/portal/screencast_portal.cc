#include "platform/portal/screencast_portal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace wintext::portal {

namespace {

using wayland::CallError;
using wayland::Message;
using wayland::SessionBus;
using wayland::Slot;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kPermissionStore = "org.freedesktop.impl.portal.PermissionStore";
constexpr const char* kPermissionStorePath = "/org/freedesktop/impl/portal/PermissionStore";
constexpr const char* kScreenCastTable = "screencast";

/// D-Bus's own default: a first call also starts the portal, which takes seconds on a loaded
/// machine.
constexpr auto kCallTimeout = std::chrono::seconds(25);
/// How long the portal may take to answer a step that never shows anything (its first call also
/// starts the portal and its GNOME backend).
constexpr auto kPlainAnswer = std::chrono::seconds(10);
/// How long a Start that restores a selection may take. It answers in some 25 ms; with no answer
/// in this time the portal is showing its picker (the selection's window is gone), which the user
/// sees until it is closed: long enough for a loaded machine, short enough for a flash.
constexpr auto kRestoreAnswer = std::chrono::seconds(3);
/// How long a user may take over the picker.
constexpr auto kUserAnswer = std::chrono::minutes(5);

constexpr std::uint32_t kWindowSource = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;
constexpr std::uint32_t kResponseSuccess = 0;
constexpr std::uint32_t kResponseCancelled = 1;

/// A handle token unique within this process, as the portal asks of each request.
std::string nextToken() {
  static std::atomic<unsigned> counter{0};
  return "wintext_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

/// The object path of the Request that a call made with `token` will create: the portal names it
/// after the caller's unique name (":1.42" -> "1_42") and the token, so the caller can listen for
/// its Response before calling and miss nothing.
std::string requestPath(const SessionBus& bus, const std::string& token) {
  std::string sender = bus.uniqueName();
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

/// One portal request: the Response signal of its Request object, caught once it arrives.
class PortalRequest {
 public:
  PortalRequest(SessionBus& bus) : bus_(bus), token_(nextToken()), path_(requestPath(bus, token_)) {
    sd_bus_slot* raw = nullptr;
    if (sd_bus_match_signal(bus.get(), &raw, kPortal, path_.c_str(),
                            "org.freedesktop.portal.Request", "Response", onResponse, this) >= 0)
      slot_.reset(raw);
  }
  bool listening() const { return slot_ != nullptr; }
  const std::string& token() const { return token_; }

  /// Waits for the Response until `timeout`; nothing when none came.
  std::optional<Message> wait(std::chrono::steady_clock::duration timeout) {
    bus_.processUntil([this] { return response_ != nullptr; },
                      std::chrono::steady_clock::now() + timeout);
    if (!response_) return std::nullopt;
    return std::move(response_);
  }

  /// Withdraws the request: the portal closes what it shows for it.
  void close() {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus_.get(), &raw, kPortal, path_.c_str(),
                                       "org.freedesktop.portal.Request", "Close") < 0)
      return;
    Message call(raw);
    // A request that cannot be withdrawn has ended already.
    static_cast<void>(bus_.call(call.get(), kCallTimeout, "portal: closing a request"));
  }

 private:
  static int onResponse(sd_bus_message* message, void* data, sd_bus_error*) {
    static_cast<PortalRequest*>(data)->response_.reset(sd_bus_message_ref(message));
    return 0;
  }

  SessionBus& bus_;
  std::string token_;
  std::string path_;
  Slot slot_;
  Message response_;
};

/// Appends {"handle_token": token} and the `extra` entries to an a{sv} being written.
int appendOptions(sd_bus_message* call, const std::string& token,
                  const std::vector<std::pair<const char*, std::uint32_t>>& numbers,
                  const char* tokenKey = "handle_token", const std::string& restoreToken = {}) {
  int r = sd_bus_message_open_container(call, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", tokenKey, "s", token.c_str());
  for (const auto& [key, value] : numbers)
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", key, "u", value);
  if (r >= 0 && !restoreToken.empty())
    r = sd_bus_message_append(call, "{sv}", "restore_token", "s", restoreToken.c_str());
  if (r >= 0) r = sd_bus_message_close_container(call);
  return r;
}

Result<Message> newScreenCastCall(SessionBus& bus, const char* method) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &raw, kPortal, kPortalPath, kScreenCast, method) <
      0)
    return Error::failure(std::string("portal: cannot make a ") + method + " call");
  return Message(raw);
}

/// Sends `call` for `request` and waits for the request's response code; the response is left
/// positioned at its results.
struct Answer {
  std::uint32_t code = 0;
  Message response;
};
Result<std::optional<Answer>> ask(SessionBus& bus, PortalRequest& request, sd_bus_message* call,
                                  std::chrono::steady_clock::duration timeout, const char* what) {
  Result<Message> reply = bus.call(call, kCallTimeout, std::string("portal: ") + what);
  if (!reply) return reply.error();
  std::optional<Message> response = request.wait(timeout);
  if (!response) return std::optional<Answer>();
  Answer answer;
  if (sd_bus_message_read(response->get(), "u", &answer.code) < 0)
    return Error::failure(std::string("portal: unreadable response to ") + what);
  answer.response = std::move(*response);
  return std::optional<Answer>(std::move(answer));
}

Result<std::string> createSession(SessionBus& bus) {
  PortalRequest request(bus);
  if (!request.listening()) return Error::failure("portal: cannot listen for responses");
  Result<Message> call = newScreenCastCall(bus, "CreateSession");
  if (!call) return call.error();
  if (sd_bus_message_open_container(call->get(), 'a', "{sv}") < 0 ||
      sd_bus_message_append(call->get(), "{sv}", "handle_token", "s", request.token().c_str()) <
          0 ||
      sd_bus_message_append(call->get(), "{sv}", "session_handle_token", "s", nextToken().c_str()) <
          0 ||
      sd_bus_message_close_container(call->get()) < 0)
    return Error::failure("portal: cannot write CreateSession");
  Result<std::optional<Answer>> answer =
      ask(bus, request, call->get(), kPlainAnswer, "CreateSession");
  if (!answer) return answer.error();
  if (!*answer) return Error::failure("portal: CreateSession got no response");
  if ((*answer)->code != kResponseSuccess)
    return Error::failure("portal: CreateSession refused (" + std::to_string((*answer)->code) +
                          ")");
  Result<nlohmann::json> results = wayland::readVariantDictionary((*answer)->response.get());
  if (!results) return results.error();
  auto handle = results->find("session_handle");
  if (handle == results->end() || !handle->is_string())
    return Error::failure("portal: CreateSession gave no session");
  return handle->get<std::string>();
}

/// The first stream's node and the restore token of Start's results.
Result<void> readStartResults(sd_bus_message* message, std::uint32_t& node,
                              std::string& restoreToken) {
  bool haveNode = false;
  if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
    return Error::failure("portal: unreadable Start results");
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read_basic(message, 's', &key) < 0)
      return Error::failure("portal: unreadable Start results");
    if (std::strcmp(key, "streams") == 0 &&
        sd_bus_message_enter_container(message, 'v', "a(ua{sv})") > 0) {
      if (sd_bus_message_enter_container(message, 'a', "(ua{sv})") > 0) {
        if (sd_bus_message_enter_container(message, 'r', "ua{sv}") > 0) {
          haveNode = sd_bus_message_read_basic(message, 'u', &node) > 0;
          sd_bus_message_skip(message, "a{sv}");
          sd_bus_message_exit_container(message);
        }
        while (sd_bus_message_skip(message, "(ua{sv})") > 0) {
        }
        sd_bus_message_exit_container(message);
      }
      sd_bus_message_exit_container(message);
    } else if (std::strcmp(key, "restore_token") == 0 &&
               sd_bus_message_enter_container(message, 'v', "s") > 0) {
      const char* token = nullptr;
      if (sd_bus_message_read_basic(message, 's', &token) > 0) restoreToken = token;
      sd_bus_message_exit_container(message);
    } else {
      sd_bus_message_skip(message, "v");
    }
    sd_bus_message_exit_container(message);
  }
  if (!haveNode) return Error::failure("portal: Start gave no stream");
  return {};
}

}  // namespace

WindowCast::~WindowCast() {
  if (sessionHandle_.empty()) return;
  // The reply is waited for: the portal keeps the selection for a restore token as it closes the
  // session, and a look-up right after must find it.
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus_->get(), &raw, kPortal, sessionHandle_.c_str(),
                                     "org.freedesktop.portal.Session", "Close") < 0)
    return;
  Message call(raw);
  static_cast<void>(bus_->call(call.get(), kCallTimeout, "portal: closing a session"));
}

WindowCast::WindowCast(WindowCast&& other) noexcept
    : bus_(other.bus_),
      sessionHandle_(std::move(other.sessionHandle_)),
      node_(other.node_),
      restoreToken_(std::move(other.restoreToken_)) {
  other.sessionHandle_.clear();
}

Result<WindowCast> WindowCast::start(SessionBus& bus, const std::string& restoreToken,
                                     Picker picker, Outcome& outcome) {
  Result<std::string> session = createSession(bus);
  if (!session) return session.error();
  WindowCast cast(bus, *session);

  {
    PortalRequest request(bus);
    if (!request.listening()) return Error::failure("portal: cannot listen for responses");
    Result<Message> call = newScreenCastCall(bus, "SelectSources");
    if (!call) return call.error();
    if (sd_bus_message_append(call->get(), "o", session->c_str()) < 0 ||
        appendOptions(call->get(), request.token(),
                      {{"types", kWindowSource}, {"persist_mode", kPersistUntilRevoked}},
                      "handle_token", restoreToken) < 0)
      return Error::failure("portal: cannot write SelectSources");
    Result<std::optional<Answer>> answer =
        ask(bus, request, call->get(), kPlainAnswer, "SelectSources");
    if (!answer) return answer.error();
    if (!*answer || (*answer)->code != kResponseSuccess)
      return Error::failure("portal: SelectSources refused");
  }

  PortalRequest request(bus);
  if (!request.listening()) return Error::failure("portal: cannot listen for responses");
  Result<Message> call = newScreenCastCall(bus, "Start");
  if (!call) return call.error();
  if (sd_bus_message_append(call->get(), "os", session->c_str(), "") < 0 ||
      appendOptions(call->get(), request.token(), {}) < 0)
    return Error::failure("portal: cannot write Start");
  const bool mayAsk = picker == Picker::kAllowed;
  Result<std::optional<Answer>> answer =
      ask(bus, request, call->get(), mayAsk ? kUserAnswer : kRestoreAnswer, "Start");
  if (!answer) return answer.error();
  if (!*answer) {
    request.close();
    outcome = mayAsk ? Outcome::kCancelled : Outcome::kNeedsPicker;
    return cast;
  }
  if ((*answer)->code == kResponseCancelled) {
    outcome = Outcome::kCancelled;
    return cast;
  }
  if ((*answer)->code != kResponseSuccess)
    return Error::failure("portal: Start failed (" + std::to_string((*answer)->code) + ")");
  Result<void> read = readStartResults((*answer)->response.get(), cast.node_, cast.restoreToken_);
  if (!read) return read.error();
  outcome = Outcome::kStarted;
  return cast;
}

Result<int> WindowCast::openPipeWireRemote() {
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus_->get(), &raw, kPortal, kPortalPath, kScreenCast,
                                     "OpenPipeWireRemote") < 0)
    return Error::failure("portal: cannot make an OpenPipeWireRemote call");
  Message call(raw);
  if (sd_bus_message_append(call.get(), "oa{sv}", sessionHandle_.c_str(), 0) < 0)
    return Error::failure("portal: cannot write OpenPipeWireRemote");
  Result<Message> reply = bus_->call(call.get(), kCallTimeout, "portal: OpenPipeWireRemote");
  if (!reply) return reply.error();
  int fd = -1;
  if (sd_bus_message_read(reply->get(), "h", &fd) < 0)
    return Error::failure("portal: OpenPipeWireRemote gave no descriptor");
  // The reply owns its descriptor: keep a copy of our own.
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return Error::failure("portal: cannot keep the PipeWire descriptor");
  return own;
}

namespace {

/// The store's entry for `restoreToken`: the reply, or nothing when the store has none. Fails when
/// the store cannot be asked.
Result<std::optional<Message>> lookUpSelection(SessionBus& bus, const std::string& restoreToken) {
  if (restoreToken.empty()) return std::optional<Message>();
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(bus.get(), &raw, kPermissionStore, kPermissionStorePath,
                                     kPermissionStore, "Lookup") < 0)
    return Error::failure("portal: cannot make a Lookup call");
  Message call(raw);
  if (sd_bus_message_append(call.get(), "ss", kScreenCastTable, restoreToken.c_str()) < 0)
    return Error::failure("portal: cannot write Lookup");
  sd_bus_message* reply = nullptr;
  CallError error;
  const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout);
  int r = sd_bus_call(bus.get(), call.get(), timeout.count(), error.get(), &reply);
  Message owned(reply);
  if (r >= 0) return std::optional<Message>(std::move(owned));
  if (error.name() == "org.freedesktop.portal.Error.NotFound") return std::optional<Message>();
  return Error::failure("portal: permission store: " + error.describe(r));
}

/// Enters the variant at the read position whatever it holds; its contents' signature goes to
/// `contents`.
bool enterVariant(sd_bus_message* message, const char*& contents) {
  char type = 0;
  return sd_bus_message_peek_type(message, &type, &contents) > 0 && type == 'v' &&
         sd_bus_message_enter_container(message, 'v', contents) > 0;
}

}  // namespace

Result<bool> selectionIsKept(SessionBus& bus, const std::string& restoreToken) {
  Result<std::optional<Message>> entry = lookUpSelection(bus, restoreToken);
  if (!entry) return entry.error();
  return entry->has_value();
}

std::optional<KeptWindow> keptWindow(SessionBus& bus, const std::string& restoreToken) {
  Result<std::optional<Message>> entry = lookUpSelection(bus, restoreToken);
  if (!entry || !*entry) return std::nullopt;
  sd_bus_message* message = (*entry)->get();
  // (a{sas} v): the apps' permissions, then the portal's data ("GNOME", version, data), whose data
  // is (creation time, last use, [(stream id, source type, source)]) with a window's source as
  // (application id, title).
  const char* contents = nullptr;
  if (sd_bus_message_skip(message, "a{sas}") < 0 || !enterVariant(message, contents) ||
      std::strcmp(contents, "(suv)") != 0 ||
      sd_bus_message_enter_container(message, 'r', "suv") <= 0)
    return std::nullopt;
  const char* desktop = nullptr;
  std::uint32_t version = 0;
  if (sd_bus_message_read(message, "su", &desktop, &version) < 0 ||
      std::strcmp(desktop, "GNOME") != 0 || !enterVariant(message, contents) ||
      std::strcmp(contents, "(xxa(uuv))") != 0 ||
      sd_bus_message_enter_container(message, 'r', "xxa(uuv)") <= 0 ||
      sd_bus_message_skip(message, "xx") < 0 ||
      sd_bus_message_enter_container(message, 'a', "(uuv)") <= 0 ||
      sd_bus_message_enter_container(message, 'r', "uuv") <= 0)
    return std::nullopt;
  std::uint32_t id = 0;
  std::uint32_t sourceType = 0;
  if (sd_bus_message_read(message, "uu", &id, &sourceType) < 0 || sourceType != kWindowSource ||
      !enterVariant(message, contents) || std::strcmp(contents, "(ss)") != 0)
    return std::nullopt;
  const char* applicationId = nullptr;
  const char* title = nullptr;
  if (sd_bus_message_read(message, "(ss)", &applicationId, &title) < 0) return std::nullopt;
  return KeptWindow{applicationId, title};
}

}  // namespace wintext::portal
