#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/capture_service.h"
#include "platform/permission.h"
#include "platform/window_list.h"

namespace wintext {

// The X11 backend. All of its objects share the process's one display connection, which is
// opened on first use ($DISPLAY), dropped when it fails and opened again by the next use, so a
// restarted X server is picked up without restarting the process. Nothing here prints or ends
// the process.

/// The top-level client windows of the display, front to back. Nothing when the display cannot
/// be reached.
std::unique_ptr<WindowList> makeX11WindowList();

/// Capture is allowed when $DISPLAY is set, the display can be reached and does not refuse this
/// client access to a pixel of the root (an untrusted client is refused; a rootless XWayland,
/// whose root shows nothing, refuses the read for that reason, which is no refusal of access). The
/// same check answers a request: X11 never asks.
std::unique_ptr<ScreenCapturePermission> makeX11Permission();

/// Capture through Composite: windows come out whole even when covered or partly off screen.
/// Available when the display offers Composite 0.2 or later.
std::unique_ptr<CaptureService> makeX11CaptureService();

/// A plain read of a window's visible pixels, without Composite, clipped to the screen (what lies
/// off screen or, without Composite, under other windows comes out black), at the window's full
/// size. Always the window's own bounds: the rectangle and the two options are taken as the
/// older entry point receives them and not otherwise used. Nothing when the display or the
/// window cannot be read (gone, unmapped, wholly off screen). lookupLegacyWindowImage() gives it.
std::optional<Image> createX11WindowImage(Rect bounds, std::uint32_t listOption,
                                          std::uint32_t windowId, std::uint32_t imageOption);

}  // namespace wintext
