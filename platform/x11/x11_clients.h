#pragma once

#include <vector>

#include "base/result.h"
#include "platform/x11/x11_connection.h"

namespace wintext::x11 {

/// The client windows of the top-level windows, front to back: the window manager's stacking list
/// reversed when a window manager runs, else the root's children reversed, each replaced by its
/// client (the first descendant with WM_STATE, else the child itself when it has WM_CLASS).
/// Override-redirect and input-only windows are left out. Empty when the server cannot answer.
std::vector<xcb_window_t> listClientWindows(Connection& connection);

/// The child of the root that holds `window` (the window manager's frame, or the window itself).
Result<xcb_window_t> topLevelOf(Connection& connection, xcb_window_t window);

}  // namespace wintext::x11
