#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/wayland/session_bus.h"

namespace wintext::portal {

/// A cast of one window through the ScreenCast portal (org.freedesktop.portal.ScreenCast), from
/// CreateSession to the stream's PipeWire node. The portal session is closed when this goes.
class WindowCast {
 public:
  /// How a cast may come about.
  enum class Picker {
    /// Only by restoring a kept selection: when the portal would have to ask the user (the
    /// selection is unknown, or its window is gone), the picker is closed again at once and the
    /// cast is refused with `kNeedsPicker`.
    kNever,
    /// The portal may show its picker and wait for the user.
    kAllowed,
  };
  enum class Outcome { kStarted, kCancelled, kNeedsPicker };

  WindowCast(wayland::SessionBus& bus, std::string sessionHandle)
      : bus_(&bus), sessionHandle_(std::move(sessionHandle)) {}
  ~WindowCast();
  WindowCast(const WindowCast&) = delete;
  WindowCast& operator=(const WindowCast&) = delete;
  WindowCast(WindowCast&& other) noexcept;
  WindowCast& operator=(WindowCast&&) = delete;

  /// Starts casting one window with the selection kept for persistence mode 2 (kept until the user
  /// revokes it): the one that `restoreToken` names, when it is not empty, else the one the user
  /// picks. Fails when the portal is missing or fails; kCancelled when the user refuses.
  static Result<WindowCast> start(wayland::SessionBus& bus, const std::string& restoreToken,
                                  Picker picker, Outcome& outcome);

  /// The stream's PipeWire node and the token that restores this selection next time (empty when
  /// the portal gave none).
  std::uint32_t node() const { return node_; }
  const std::string& restoreToken() const { return restoreToken_; }

  /// A descriptor for the portal's PipeWire remote, which the caller owns.
  Result<int> openPipeWireRemote();

 private:
  wayland::SessionBus* bus_;
  std::string sessionHandle_;
  std::uint32_t node_ = 0;
  std::string restoreToken_;
};

/// True when the portal's permission store holds the screen-cast selection that `restoreToken`
/// names (the user has not revoked or refused it); false for an empty token. Shows nothing. Fails
/// when the store cannot be asked.
Result<bool> selectionIsKept(wayland::SessionBus& bus, const std::string& restoreToken);

/// What GNOME keeps of a selection in the permission store: the picked window's application id
/// (the Shell's: "NAME.desktop", or "window:N" for a window no `.desktop` file names) and title.
struct KeptWindow {
  std::string applicationId;
  std::string title;
};
/// The window that `restoreToken`'s selection names; nothing when the store lacks it or holds
/// something else (a monitor, another desktop's data).
std::optional<KeptWindow> keptWindow(wayland::SessionBus& bus, const std::string& restoreToken);

}  // namespace wintext::portal
