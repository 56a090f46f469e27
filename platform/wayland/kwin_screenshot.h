#pragma once

#include <string>

#include "base/image.h"
#include "base/result.h"
#include "platform/wayland/session_bus.h"

namespace wintext::wayland {

/// The image of KWin's window `internalId` alone (its frame, without cursor or shadow), through
/// org.kde.KWin.ScreenShot2.CaptureWindow. Fails with kScreenRecordingPermission when KWin does
/// not authorise this process, else with a description (window gone, KWin gone, odd pixels).
Result<Image> captureKWinWindow(SessionBus& bus, const std::string& internalId);

/// True when KWin authorises this process to capture windows: a capture of a window that cannot
/// exist is refused as an invalid window, not as unauthorised.
bool kwinAuthorisesCapture(SessionBus& bus);

}  // namespace wintext::wayland
