#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/rect.h"
#include "base/result.h"
#include "platform/wayland/session_bus.h"

namespace wintext::wayland {

/// A Wayland-native window as KWin reports it.
struct KWinWindow {
  /// KWin's id of the window (a UUID in braces), which ScreenShot2 captures by.
  std::string internalId;
  /// The window number given to it in this process (see KWinWindowNumbers).
  std::uint32_t number = 0;
  /// The resource class: the application id the client gave.
  std::string resourceClass;
  std::int32_t pid = 0;
  /// The frame's bounds in the compositor's logical coordinates.
  Rect frame;
  /// 0 for ordinary windows and dialogs, another layer for the rest.
  int layer = 0;
  /// Shown on the current desktop, not minimised, and meeting the screen.
  bool onScreen = false;
};

/// Window numbers for KWin's windows, given out in this process: a window keeps its number for the
/// process's life. They start at kFirstNumber, above every X11 window id (which use 29 bits), so
/// the numbers of both kinds of window never meet. Thread-safe.
class KWinWindowNumbers {
 public:
  static constexpr std::uint32_t kFirstNumber = 0x80000000u;
  static bool isKWinNumber(std::uint32_t number) { return number >= kFirstNumber; }

  std::uint32_t numberOf(const std::string& internalId);

 private:
  std::mutex mutex_;
  std::map<std::string, std::uint32_t> numbers_;
  std::uint32_t next_ = kFirstNumber;
};

/// True when the session bus has KWin on it.
bool kwinIsRunning(SessionBus& bus);

/// KWin's Wayland-native windows (X11 windows under its XWayland are left out: the X11 backend
/// lists them), front to back, desktop elements left out. Runs a KWin script, which needs no
/// authorisation. Fails with a description when KWin cannot be asked.
Result<std::vector<KWinWindow>> listKWinWindows(SessionBus& bus, KWinWindowNumbers& numbers);

/// The windows of a script's report (a JSON document), numbered by `numbers`; exposed for tests.
Result<std::vector<KWinWindow>> windowsOfReport(const std::string& report,
                                                KWinWindowNumbers& numbers);

}  // namespace wintext::wayland
