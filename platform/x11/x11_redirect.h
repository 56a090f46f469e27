#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace wintext::x11 {

/// The Composite redirect of one connection: the root's subwindows are redirected AUTOMATIC, so
/// that every top-level window keeps its whole content off screen, covered and partly off-screen
/// parts included. The redirect lasts as long as the connection.
///
/// Once redirected, a window that was already shown holds background in the parts that were
/// hidden then (covered or off screen) until its application repaints them. The redirect notes
/// such windows, with a damage object each, so that their first capture can wait for that repaint.
class CompositeRedirect {
 public:
  /// `damageEventBase`: the first event number of the DAMAGE extension; nothing when the server
  /// lacks it (captures then never wait).
  CompositeRedirect(xcb_connection_t* c, const xcb_screen_t* screen,
                    std::optional<std::uint8_t> damageEventBase)
      : c_(c), screen_(screen), damageEventBase_(damageEventBase) {}

  /// Redirects the top-level windows (the server must offer Composite 0.2 or later). False when
  /// the server refuses.
  bool redirectTopLevels();

  /// True once the top-level windows are redirected.
  bool active() const { return active_; }

  /// Gives a top-level window that was already shown when the connection redirected it time to
  /// repaint the parts that were hidden then: waits for its next damage, at most until a short
  /// while after the redirect.
  void awaitRepaint(xcb_window_t topLevel);

  /// Discards queued events and the errors of requests sent without a reply, noting damage.
  void drainEvents();

 private:
  std::vector<xcb_window_t> partlyHiddenTopLevels();
  bool broken() const { return xcb_connection_has_error(c_) != 0; }

  struct PendingRepaint {
    xcb_damage_damage_t damage;
    bool redirectSeen;
  };

  xcb_connection_t* c_;
  const xcb_screen_t* screen_;
  std::optional<std::uint8_t> damageEventBase_;
  bool active_ = false;
  std::chrono::steady_clock::time_point redirectedAt_;
  /// Partly hidden top-levels shown before the redirect that have not repainted since.
  std::map<xcb_window_t, PendingRepaint> awaitingRepaint_;
};

}  // namespace wintext::x11
