#pragma once

#include <memory>

#include "platform/capture_service.h"
#include "platform/permission.h"
#include "platform/portal/picked_window_source.h"
#include "platform/window_list.h"

namespace wintext {

// The GNOME backend (mutter 43), where no program may list windows: the one window is the one the
// user picks in the ScreenCast portal's picker, kept between runs (picked_window_source.h). The
// three services share one source. Nothing here prints or ends the process.

/// The picked window as the one entry of a list: the Shell's application id without ".desktop"
/// as owner, pid 0 (the portal names no process), bounds at (0, 0) (nor a position) of the size
/// of what the user sees of the window. An empty list when no window was picked or it is gone;
/// nothing when the session bus cannot be reached.
std::unique_ptr<WindowList> makeGnomeWindowList(std::shared_ptr<portal::PickedWindowSource> source);

/// Capture of the picked window (the picture taken as it was listed, else a new one). Refused
/// with kScreenRecordingPermission when the user has revoked or refused the selection.
std::unique_ptr<CaptureService> makeGnomeCaptureService(
    std::shared_ptr<portal::PickedWindowSource> source);

/// Granted while a picked window's selection is kept in the portal's permission store (asked
/// without any dialog); a request opens the portal's picker unless the kept selection restores.
std::unique_ptr<ScreenCapturePermission> makeGnomePermission(
    std::shared_ptr<portal::PickedWindowSource> source);

}  // namespace wintext
