#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"

namespace wintext::x11 {

/// Frees what xcb hands out with malloc (replies, errors, events).
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using ErrorReply = Reply<xcb_generic_error_t>;

/// A reply and the X error that came instead of it; both empty when the connection failed.
template <class T>
struct Answer {
  Reply<T> reply;
  ErrorReply error;
  explicit operator bool() const { return reply != nullptr; }
};

/// Waits for the reply of `cookie` with `replyFunction` (one of xcb's *_reply functions), reading
/// an X error as a value.
template <class T, class Cookie>
Answer<T> answer(xcb_connection_t* c,
                 T* (*replyFunction)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                 Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  T* reply = replyFunction(c, cookie, &error);
  return Answer<T>{Reply<T>(reply), ErrorReply(error)};
}

/// The atoms the backend reads, interned once per connection.
struct Atoms {
  xcb_atom_t wmState = XCB_NONE;
  xcb_atom_t wmClientMachine = XCB_NONE;
  xcb_atom_t netClientListStacking = XCB_NONE;
  xcb_atom_t netSupportingWmCheck = XCB_NONE;
  xcb_atom_t netWmPid = XCB_NONE;
  xcb_atom_t netWmState = XCB_NONE;
  xcb_atom_t netWmStateHidden = XCB_NONE;
  xcb_atom_t netWmWindowType = XCB_NONE;
  xcb_atom_t typeNormal = XCB_NONE;
  xcb_atom_t typeDialog = XCB_NONE;
  xcb_atom_t typeDesktop = XCB_NONE;
  xcb_atom_t typeDock = XCB_NONE;
  xcb_atom_t typeToolbar = XCB_NONE;
  xcb_atom_t typeMenu = XCB_NONE;
  xcb_atom_t typeUtility = XCB_NONE;
  xcb_atom_t typeSplash = XCB_NONE;
  xcb_atom_t typeDropdownMenu = XCB_NONE;
  xcb_atom_t typePopupMenu = XCB_NONE;
  xcb_atom_t typeTooltip = XCB_NONE;
  xcb_atom_t typeNotification = XCB_NONE;
  xcb_atom_t typeCombo = XCB_NONE;
  xcb_atom_t typeDnd = XCB_NONE;
};

/// An image read from the server: rows of 32-bit pixels, B, G, R, X/A in memory order.
struct RawPixels {
  int width = 0;
  int height = 0;
  /// Bytes per row of `bytes`.
  std::size_t stride = 0;
  std::span<const std::uint8_t> bytes;
  /// Keeps `bytes` alive when they live in a reply.
  Reply<void> owner;
};

/// One live connection to the display with what was learnt at connect time. Closing it (the
/// destructor) gives up every server resource it made: redirects, damage objects, SHM segments.
class Connection {
 public:
  /// Connects to $DISPLAY. Nothing when $DISPLAY is unset, the server cannot be reached or the
  /// screen does not exist.
  static std::unique_ptr<Connection> open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* xcb() const { return xcb_; }
  xcb_window_t root() const { return screen_->root; }
  int screenWidth() const { return screen_->width_in_pixels; }
  int screenHeight() const { return screen_->height_in_pixels; }
  const Atoms& atoms() const { return atoms_; }
  const std::string& hostName() const { return hostName_; }
  bool hasComposite() const { return hasComposite_; }
  bool hasResource() const { return hasResource_; }
  /// True once the connection has failed for good; it is then dropped and made afresh.
  bool broken() const { return xcb_connection_has_error(xcb_) != 0; }
  /// True when the server still answers and $DISPLAY still names it. Drains queued events.
  bool alive();

  /// Reads the rectangle (x, y, width, height) of `drawable` (of depth `depth`) through shared
  /// memory when the server offers it, else through a plain GetImage; reads beyond 64 MiB always
  /// take GetImage. The one segment kept is made afresh for a read that needs more, or over 1 MiB
  /// less, so that the pages of a larger read do not stay resident. The pixels stay valid until
  /// the next read. Fails with a description naming `what` when the server refuses or is gone.
  Result<RawPixels> readPixels(xcb_drawable_t drawable, int depth, int x, int y, int width,
                               int height, const std::string& what);

  /// Reads through plain GetImage only (for measurements); shared memory stays off for the life
  /// of this connection.
  void avoidSharedMemory() {
    releaseSharedMemory();
    sharedMemoryUsable_ = false;
  }

  /// Gives a top-level window that was already shown when the connection redirected it time to
  /// repaint the parts that were hidden then (they hold background until the application draws
  /// them again): waits for its next damage, at most until a short while after the redirect.
  void awaitRepaint(xcb_window_t topLevel);

  /// Discards queued events and the errors of requests sent without a reply, noting damage.
  void drainEvents();

 private:
  Connection(xcb_connection_t* c, xcb_screen_t* screen) : xcb_(c), screen_(screen) {}
  void internAtoms();
  void queryExtensions();
  void redirectTopLevels();
  bool pixelFormatIs32Bit(int depth) const;
  std::optional<RawPixels> readThroughSharedMemory(xcb_drawable_t drawable, int x, int y, int width,
                                                   int height);
  bool ensureSharedMemory(std::size_t size);
  void releaseSharedMemory();

  xcb_connection_t* xcb_;
  xcb_screen_t* screen_;
  Atoms atoms_;
  std::string displayName_;
  std::string hostName_;
  bool hasComposite_ = false;
  bool hasResource_ = false;
  bool hasDamage_ = false;
  std::uint8_t damageEventBase_ = 0;
  bool sharedMemoryUsable_ = false;
  std::uint32_t shmSegment_ = 0;
  void* shmAddress_ = nullptr;
  std::size_t shmSize_ = 0;
  std::chrono::steady_clock::time_point redirectedAt_;
  struct PendingRepaint {
    xcb_damage_damage_t damage;
    bool redirectSeen;
  };
  /// Partly hidden top-levels shown before the redirect that have not repainted since.
  std::map<xcb_window_t, PendingRepaint> awaitingRepaint_;
};

/// The process's one display connection: opened when first needed, dropped after it fails and
/// opened again by the next use. Uses are serialised.
class Display {
 public:
  static Display& shared();

  /// The connection for one operation, held exclusively until the lease ends. Empty when the
  /// display cannot be reached (not an error: there is nothing to list or capture). A connection
  /// that failed during the lease is dropped when the lease ends.
  class Lease {
   public:
    Lease(Lease&&) = default;
    ~Lease();
    explicit operator bool() const { return connection_ != nullptr; }
    Connection* operator->() const { return connection_; }
    Connection& operator*() const { return *connection_; }

   private:
    friend class Display;
    Lease(Display& display, std::unique_lock<std::mutex> lock);
    Display* display_;
    std::unique_lock<std::mutex> lock_;
    Connection* connection_ = nullptr;
  };

  Lease acquire();

 private:
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

/// "0x..." for a window id, as messages show it.
std::string windowName(std::uint32_t window);

/// "x11: <what>: <reason>" for an X error, or for a lost connection when `error` is null.
Error requestError(const std::string& what, const xcb_generic_error_t* error);

}  // namespace wintext::x11
