#pragma once

namespace wintext {

/// The permission to capture the screen.
///
/// Abstract so that commands can be tested with the permission granted or refused; the real
/// implementation is the X11 backend.
class ScreenCapturePermission {
 public:
  virtual ~ScreenCapturePermission() = default;
  /// True when the process may capture the screen now. Never asks the user.
  virtual bool preflight() = 0;
  /// True when the process may capture the screen; may ask the user to grant it.
  virtual bool request() = 0;
};

}  // namespace wintext
