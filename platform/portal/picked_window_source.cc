#include "platform/portal/picked_window_source.h"

#include "platform/portal/pipewire_frame.h"
#include "platform/portal/screencast_portal.h"
#include "platform/wayland/session_bus.h"

namespace wintext::portal {

namespace {

using wayland::SharedSessionBus;

/// The picture of a started cast: the stream's first buffer.
Result<Image> firstPicture(WindowCast& cast, std::chrono::milliseconds timeout) {
  Result<int> remote = cast.openPipeWireRemote();
  if (!remote) return remote.error();
  return firstWindowFrame(*remote, cast.node(), timeout);
}

}  // namespace

PickedWindowSource::Taken PickedWindowSource::takeNow(PickedWindow& window) {
  SharedSessionBus::Lease bus = SharedSessionBus::instance().acquire();
  if (!bus) return {Error::failure("portal: cannot connect to the session bus"), false, true};
  // A selection the user has revoked or refused is not restored: the portal would show its
  // picker for an unknown token.
  Result<bool> kept = selectionIsKept(*bus, window.restoreToken);
  if (!kept) return {kept.error(), false, true};
  if (!*kept) return {Error::screenRecordingPermission()};
  WindowCast::Outcome outcome{};
  Result<WindowCast> cast =
      WindowCast::start(*bus, window.restoreToken, WindowCast::Picker::kNever, outcome);
  if (!cast) return {cast.error()};
  if (outcome == WindowCast::Outcome::kNeedsPicker) {
    // The window is gone (GNOME matched no window to the selection), and the portal has dropped
    // the selection as its picker closed: the pick is over until the user picks again.
    file_.remove();
    return {Error::failure("portal: the picked window is gone"), true};
  }
  if (outcome != WindowCast::Outcome::kStarted) return {Error::screenRecordingPermission()};
  Result<Image> picture = firstPicture(*cast, frameTimeout_);
  PickedWindow seen = window;
  if (!cast->restoreToken().empty()) seen.restoreToken = cast->restoreToken();
  if (picture) seen.width = picture->width(), seen.height = picture->height();
  // The file changes only when the window's size or the token does.
  if (!(seen == window) && file_.save(seen)) window = seen;
  return {std::move(picture)};
}

std::optional<PickedWindowSource::Look> PickedWindowSource::look(bool& reachable) {
  std::lock_guard lock(mutex_);
  kept_.reset();
  reachable = true;
  std::optional<PickedWindow> window = file_.load();
  if (!window) return std::nullopt;
  Taken taken = takeNow(*window);
  reachable = !taken.busUnreachable;
  if (taken.windowGone || taken.busUnreachable) return std::nullopt;
  Look look{window->applicationId, window->width, window->height};
  kept_ = std::move(taken.picture);
  return look;
}

Result<Image> PickedWindowSource::takePicture() {
  std::lock_guard lock(mutex_);
  if (kept_) {
    Result<Image> picture = std::move(*kept_);
    kept_.reset();
    return picture;
  }
  std::optional<PickedWindow> window = file_.load();
  if (!window) return Error::failure("portal: no window was picked");
  return takeNow(*window).picture;
}

bool PickedWindowSource::isGranted() {
  std::lock_guard lock(mutex_);
  std::optional<PickedWindow> window = file_.load();
  if (!window) return false;
  SharedSessionBus::Lease bus = SharedSessionBus::instance().acquire();
  if (!bus) return false;
  Result<bool> kept = selectionIsKept(*bus, window->restoreToken);
  return kept && *kept;
}

bool PickedWindowSource::pick() {
  std::lock_guard lock(mutex_);
  kept_.reset();
  std::optional<PickedWindow> kept = file_.load();
  SharedSessionBus::Lease bus = SharedSessionBus::instance().acquire();
  if (!bus) return false;
  // A token the store no longer holds would only bring up the picker anyway.
  std::string token;
  if (kept) {
    Result<bool> stillKept = selectionIsKept(*bus, kept->restoreToken);
    if (stillKept && *stillKept) token = kept->restoreToken;
  }
  WindowCast::Outcome outcome{};
  Result<WindowCast> cast = WindowCast::start(*bus, token, WindowCast::Picker::kAllowed, outcome);
  if (!cast || outcome != WindowCast::Outcome::kStarted || cast->restoreToken().empty())
    return false;
  std::optional<KeptWindow> picked = keptWindow(*bus, cast->restoreToken());
  if (!picked) return false;
  PickedWindow window{cast->restoreToken(), picked->applicationId};
  Result<Image> picture = firstPicture(*cast, frameTimeout_);
  if (picture) window.width = picture->width(), window.height = picture->height();
  return bool(file_.save(window));
}

}  // namespace wintext::portal
