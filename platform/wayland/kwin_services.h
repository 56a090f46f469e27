#pragma once

#include <memory>

#include "platform/capture_service.h"
#include "platform/permission.h"
#include "platform/wayland/kwin_windows.h"
#include "platform/window_list.h"

namespace wintext {

// The KWin backend (KDE Plasma's compositor, 5.27): windows listed by a KWin script, captured
// alone through KWin's ScreenShot2 interface, all over the session bus
// ($DBUS_SESSION_BUS_ADDRESS), whose one connection is opened on first use and opened again after
// it fails, so a restarted compositor is picked up. Only Wayland-native windows are its own: X11
// windows under KWin's XWayland are left to the X11 backend. Nothing here prints or ends the
// process.

/// True when KWin is on the session bus.
bool kwinIsRunning();

/// KWin's Wayland-native windows, front to back, as window-list entries: the resource class (the
/// application id the client gave) as owner, the pid, the frame's bounds, numbered by `numbers`.
/// Nothing when KWin cannot be asked.
std::unique_ptr<WindowList> makeKWinWindowList(std::shared_ptr<wayland::KWinWindowNumbers> numbers);

/// KWin may hand this process window images: the executable is named by a `.desktop` file that
/// lists org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces. KWin never asks the user, so
/// a request answers the same.
std::unique_ptr<ScreenCapturePermission> makeKWinPermission();

/// Capture of KWin's Wayland-native windows through ScreenShot2 (the frame alone, without cursor or
/// shadow, whole when covered or partly off screen). Available while KWin is on the session bus.
/// An unauthorised process gets kScreenRecordingPermission.
std::unique_ptr<CaptureService> makeKWinCaptureService(
    std::shared_ptr<wayland::KWinWindowNumbers> numbers);

}  // namespace wintext
