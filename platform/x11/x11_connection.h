#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_redirect.h"
#include "platform/x11/x11_reply.h"

namespace wintext::x11 {

/// Every atom the backend reads, listed once: the member of Atoms, then the atom's name.
#define WINTEXT_X11_ATOMS(ATOM)                               \
  ATOM(wmState, "WM_STATE")                                   \
  ATOM(wmClientMachine, "WM_CLIENT_MACHINE")                  \
  ATOM(netClientListStacking, "_NET_CLIENT_LIST_STACKING")    \
  ATOM(netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK")      \
  ATOM(netWmPid, "_NET_WM_PID")                               \
  ATOM(netWmState, "_NET_WM_STATE")                           \
  ATOM(netWmStateHidden, "_NET_WM_STATE_HIDDEN")              \
  ATOM(netWmWindowType, "_NET_WM_WINDOW_TYPE")                \
  ATOM(typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL")              \
  ATOM(typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG")              \
  ATOM(typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP")            \
  ATOM(typeDock, "_NET_WM_WINDOW_TYPE_DOCK")                  \
  ATOM(typeToolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR")            \
  ATOM(typeMenu, "_NET_WM_WINDOW_TYPE_MENU")                  \
  ATOM(typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY")            \
  ATOM(typeSplash, "_NET_WM_WINDOW_TYPE_SPLASH")              \
  ATOM(typeDropdownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") \
  ATOM(typePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU")       \
  ATOM(typeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP")            \
  ATOM(typeNotification, "_NET_WM_WINDOW_TYPE_NOTIFICATION")  \
  ATOM(typeCombo, "_NET_WM_WINDOW_TYPE_COMBO")                \
  ATOM(typeDnd, "_NET_WM_WINDOW_TYPE_DND")

/// The atoms the backend reads, interned once per connection; XCB_NONE where interning failed.
struct Atoms {
#define WINTEXT_X11_ATOM_MEMBER(member, name) xcb_atom_t member = XCB_NONE;
  WINTEXT_X11_ATOMS(WINTEXT_X11_ATOM_MEMBER)
#undef WINTEXT_X11_ATOM_MEMBER
};

/// The extensions the backend uses, as the server offers them.
struct Extensions {
  /// Composite 0.2 or later.
  bool composite = false;
  /// X-Resource (client pids).
  bool resource = false;
  /// The first event number of DAMAGE; nothing without it.
  std::optional<std::uint8_t> damageEventBase;
  /// MIT-SHM.
  bool sharedMemory = false;
};

/// One live connection to the display with what was learnt at connect time: the atoms, the
/// extensions, the Composite redirect of the top-level windows and the pixel reader. Closing it
/// (the destructor) gives up every server resource it made: redirects, damage objects, SHM
/// segments.
class Connection {
 public:
  /// Connects to $DISPLAY and redirects the top-level windows when Composite allows. Nothing when
  /// $DISPLAY is unset, the server cannot be reached or the screen does not exist.
  static std::unique_ptr<Connection> open();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* xcb() const { return xcb_.get(); }
  xcb_window_t root() const { return screen_->root; }
  int screenWidth() const { return screen_->width_in_pixels; }
  int screenHeight() const { return screen_->height_in_pixels; }
  const Atoms& atoms() const { return atoms_; }
  const std::string& hostName() const { return hostName_; }
  /// True when captures can go through Composite: the server offers it and the redirect is made.
  bool hasComposite() const { return redirect_.active(); }
  bool hasResource() const { return extensions_.resource; }
  /// True once the connection has failed for good; it is then dropped and made afresh.
  bool broken() const { return xcb_connection_has_error(xcb()) != 0; }
  /// True when the server still answers and $DISPLAY still names it. Drains queued events.
  bool alive();

  CompositeRedirect& redirect() { return redirect_; }
  PixelReader& pixels() { return pixels_; }

 private:
  struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
  };

  Connection(xcb_connection_t* c, const xcb_screen_t* screen, std::string displayName);

  // Declared first so that it closes last, after the redirect and the reader gave up their
  // server resources.
  std::unique_ptr<xcb_connection_t, Disconnect> xcb_;
  const xcb_screen_t* screen_;
  std::string displayName_;
  std::string hostName_;
  Atoms atoms_;
  Extensions extensions_;
  CompositeRedirect redirect_;
  PixelReader pixels_;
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

}  // namespace wintext::x11
