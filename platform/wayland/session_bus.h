#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace wintext::wayland {

/// Owns one reference to an sd-bus object (a message, a slot): unref'd when it goes.
template <class T, T* (*Unref)(T*)>
struct BusUnref {
  void operator()(T* object) const { Unref(object); }
};
using Message = std::unique_ptr<sd_bus_message, BusUnref<sd_bus_message, sd_bus_message_unref>>;
using Slot = std::unique_ptr<sd_bus_slot, BusUnref<sd_bus_slot, sd_bus_slot_unref>>;

/// A D-Bus error filled by a failed call; freed when it goes.
class CallError {
 public:
  CallError() = default;
  ~CallError() { sd_bus_error_free(&error_); }
  CallError(const CallError&) = delete;
  CallError& operator=(const CallError&) = delete;
  sd_bus_error* get() { return &error_; }
  /// The error's name ("org.freedesktop.DBus.Error.ServiceUnknown"); empty when none was set.
  std::string name() const { return error_.name ? error_.name : ""; }
  /// "NAME: MESSAGE", or the system's text for `code` when the bus set no error.
  std::string describe(int code) const;

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

/// A connection to the session bus ($DBUS_SESSION_BUS_ADDRESS).
class SessionBus {
 public:
  /// Connects; nothing when the bus cannot be reached.
  static std::unique_ptr<SessionBus> open();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  sd_bus* get() const { return bus_; }
  /// True while the connection is up.
  bool isOpen() const;
  /// This connection's unique name (":1.42").
  std::string uniqueName() const;
  /// True when `name` has an owner on the bus.
  bool hasOwner(const std::string& name);

  /// Sends `call` and waits up to `timeout` for its reply. Fails with a description that names
  /// `what` and the bus's error.
  Result<Message> call(sd_bus_message* call, std::chrono::milliseconds timeout,
                       const std::string& what);
  /// Handles incoming messages (calls to this connection's objects) until `done()` or `deadline`.
  /// False on time-out or when the connection fails.
  bool processUntil(const std::function<bool()>& done,
                    std::chrono::steady_clock::time_point deadline);

 private:
  explicit SessionBus(sd_bus* bus) : bus_(bus) {}
  sd_bus* bus_;
};

/// The process's one session bus connection: opened when first needed, dropped once it is found
/// closed and opened again by the next use, so a restarted bus or compositor is picked up.
/// Uses are serialised.
class SharedSessionBus {
 public:
  static SharedSessionBus& instance();

  /// The connection for one operation, held exclusively until the lease ends. Empty when the bus
  /// cannot be reached.
  class Lease {
   public:
    explicit operator bool() const { return bus_ != nullptr; }
    SessionBus* operator->() const { return bus_; }
    SessionBus& operator*() const { return *bus_; }

   private:
    friend class SharedSessionBus;
    Lease(std::unique_lock<std::mutex> lock, SessionBus* bus) : lock_(std::move(lock)), bus_(bus) {}
    std::unique_lock<std::mutex> lock_;
    SessionBus* bus_;
  };

  Lease acquire();

 private:
  std::mutex mutex_;
  std::unique_ptr<SessionBus> bus_;
};

/// The entries of an a{sv} dictionary at the message's read position, as a JSON object: strings,
/// booleans and numbers kept, values of other types left out. Fails when the message holds no
/// such dictionary there.
Result<nlohmann::json> readVariantDictionary(sd_bus_message* message);

}  // namespace wintext::wayland
