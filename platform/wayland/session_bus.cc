/*
 * Wraps a libsystemd session bus connection: blocking calls with a timeout, a loop that serves
 * incoming messages until a condition holds, and a decoder from a{sv} dictionaries to JSON.
 * SharedSessionBus opens the connection on demand and hands it out under a lock, so one lease
 * holder at a time drives it. Replies sit in owning wrappers, so early returns free them.
 * readVariantDictionary walks the entries and leaves the values to readVariant; both advance the
 * message's read position as they go.
 */
#include "platform/wayland/session_bus.h"

#include <cstring>

namespace wintext::wayland {

// sd-bus reports failures as negative errno values while strerror wants positive ones, so either
// sign is accepted: -2 and 2 give the same text.
std::string CallError::describe(int code) const {
  if (error_.name == nullptr) return std::strerror(code < 0 ? -code : code);
  std::string text = error_.name;
  if (error_.message != nullptr) text += std::string(": ") + error_.message;
  return text;
}

std::unique_ptr<SessionBus> SessionBus::open() {
  sd_bus* bus = nullptr;
  // The session bus of $DBUS_SESSION_BUS_ADDRESS, else of $XDG_RUNTIME_DIR/bus.
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

SessionBus::~SessionBus() {
  // Flushing first sends messages that are still queued; a plain unref could drop them.
  sd_bus_flush_close_unref(bus_);
}

bool SessionBus::isOpen() const {
  // A negative result is an error code, so comparing with 0 counts errors as closed.
  return sd_bus_is_open(bus_) > 0;
}

std::string SessionBus::uniqueName() const {
  const char* name = nullptr;
  if (sd_bus_get_unique_name(bus_, &name) < 0 || name == nullptr) return {};
  return name;
}

bool SessionBus::hasOwner(const std::string& name) {
  sd_bus_message* reply = nullptr;
  CallError error;
  int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", error.get(), &reply, "s",
                             name.c_str());
  // Owned before `r` is looked at, so the reply is freed on each path; after a failed call it is
  // null and nothing is freed.
  Message owned(reply);
  // sd-bus stores a 'b' value as a full int, so reading into a bool would write past it.
  int has = 0;
  return r >= 0 && sd_bus_message_read(reply, "b", &has) >= 0 && has;
}

Result<Message> SessionBus::call(sd_bus_message* call, std::chrono::milliseconds timeout,
                                 const std::string& what) {
  sd_bus_message* reply = nullptr;
  CallError error;
  // sd-bus counts in microseconds: 250 ms becomes 250000. It takes 0 as its own default timeout,
  // not as "do not wait".
  const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(timeout);
  int r = sd_bus_call(bus_, call, microseconds.count(), error.get(), &reply);
  Message owned(reply);
  if (r < 0) return Error::failure(what + ": " + error.describe(r));
  return owned;
}

bool SessionBus::processUntil(const std::function<bool()>& done,
                              std::chrono::steady_clock::time_point deadline) {
  // The condition is tested before the clock, so one that already holds gives true even past the
  // deadline.
  while (!done()) {
    // Handles at most one queued message and runs its callbacks right here, which is where the
    // state behind `done` can change.
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return false;
    if (r > 0) continue;  // more may be queued: handle it before waiting
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    // Waiting out the time is no error here: the loop goes round once more, and the check of
    // `left` ends it.
    if (sd_bus_wait(bus_, std::uint64_t(microseconds)) < 0) return false;
  }
  return true;
}

SharedSessionBus& SharedSessionBus::instance() {
  static SharedSessionBus shared;
  return shared;
}

SharedSessionBus::Lease SharedSessionBus::acquire() {
  // The lock moves into the lease, so the mutex stays held after the return, even when no bus
  // could be opened. A thread that still holds a lease must not acquire another.
  std::unique_lock<std::mutex> lock(mutex_);
  if (bus_ && !bus_->isOpen()) bus_.reset();
  if (!bus_) bus_ = SessionBus::open();
  return Lease(std::move(lock), bus_.get());
}

namespace {

/// Reads one variant's value at the read position; nothing (the value skipped) for other types.
Result<std::optional<nlohmann::json>> readVariant(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  // At the end of the message the type comes back as 0, so this test catches a missing value as
  // well as a wrong type.
  if (sd_bus_message_peek_type(message, &type, &contents) < 0 || type != 'v')
    return Error::failure("bus: a variant was expected");
  if (sd_bus_message_enter_container(message, 'v', contents) < 0)
    return Error::failure("bus: cannot read a variant");
  std::optional<nlohmann::json> value;
  int r = 0;
  switch (contents[0]) {
    case 's': {
      const char* text = nullptr;
      r = sd_bus_message_read_basic(message, 's', &text);
      // `text` points into the message; the assignment copies it, so the JSON value outlives the
      // message.
      if (r > 0) value = text;
      break;
    }
    case 'b': {
      int flag = 0;
      r = sd_bus_message_read_basic(message, 'b', &flag);
      if (r > 0) value = flag != 0;
      break;
    }
    case 'i': {
      std::int32_t number = 0;
      r = sd_bus_message_read_basic(message, 'i', &number);
      if (r > 0) value = number;
      break;
    }
    case 'u': {
      std::uint32_t number = 0;
      r = sd_bus_message_read_basic(message, 'u', &number);
      if (r > 0) value = number;
      break;
    }
    case 'x': {
      std::int64_t number = 0;
      r = sd_bus_message_read_basic(message, 'x', &number);
      if (r > 0) value = number;
      break;
    }
    case 't': {
      std::uint64_t number = 0;
      r = sd_bus_message_read_basic(message, 't', &number);
      if (r > 0) value = number;
      break;
    }
    case 'd': {
      double number = 0;
      r = sd_bus_message_read_basic(message, 'd', &number);
      if (r > 0) value = number;
      break;
    }
    default:
      // The contents must be consumed even when they are not wanted: sd-bus refuses to leave a
      // container that has unread data. For "as", the 'a' lands here and the whole array is
      // skipped.
      r = sd_bus_message_skip(message, contents);
  }
  if (r < 0 || sd_bus_message_exit_container(message) < 0)
    return Error::failure("bus: cannot read a variant");
  return value;
}

}  // namespace

Result<nlohmann::json> readVariantDictionary(sd_bus_message* message) {
  if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
    return Error::failure("bus: a dictionary was expected");
  // Starts as an object, so an empty dictionary gives {} and not null.
  nlohmann::json entries = nlohmann::json::object();
  for (;;) {
    int r = sd_bus_message_enter_container(message, 'e', "sv");
    if (r < 0) return Error::failure("bus: cannot read a dictionary entry");
    // Zero marks the end of the array.
    if (r == 0) break;
    const char* key = nullptr;
    if (sd_bus_message_read_basic(message, 's', &key) < 0)
      return Error::failure("bus: cannot read a dictionary key");
    Result<std::optional<nlohmann::json>> value = readVariant(message);
    if (!value) return value.error();
    // A skipped type adds no key at all, not a null; a repeated key keeps its last readable value.
    if (*value) entries[key] = std::move(**value);
    if (sd_bus_message_exit_container(message) < 0)
      return Error::failure("bus: cannot read a dictionary entry");
  }
  if (sd_bus_message_exit_container(message) < 0)
    return Error::failure("bus: cannot read a dictionary");
  return entries;
}

}  // namespace wintext::wayland
