#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/image.h"
#include "base/result.h"
#include "platform/portal/picked_window_file.h"

namespace wintext::portal {

/// The window the user picked in the ScreenCast portal's picker, and its pictures. The selection
/// is kept by the portal (persistence mode 2: until the user revokes it) and named by a restore
/// token that the helper keeps in a file, so that later runs restore it with no dialog. Each
/// picture comes from a cast of its own: portal session, first PipeWire buffer, session closed.
/// Everything goes over the process's one session bus connection. Thread-safe.
class PickedWindowSource {
 public:
  /// What a look at the picked window found.
  struct Look {
    /// The Shell's application id of the window.
    std::string applicationId;
    /// The size of what the user sees of the window (its last known size when no picture came).
    int width = 0;
    int height = 0;
  };

  /// `frameTimeout`: how long a stream may take to deliver its first picture.
  PickedWindowSource(PickedWindowFile file, std::chrono::milliseconds frameTimeout)
      : file_(std::move(file)), frameTimeout_(frameTimeout) {}

  /// The picked window, with a picture taken now and kept for `takePicture` (or the reason none
  /// could be had: the selection revoked or refused, a stream that delivers nothing). Nothing when
  /// no window was picked, or it is gone (the portal would have to ask the user again: its picker
  /// is closed at once and the pick forgotten), or the session bus cannot be reached; `reachable`
  /// tells the last apart.
  std::optional<Look> look(bool& reachable);
  /// The picture the last `look` took, once; else a new one.
  Result<Image> takePicture();
  /// True while a picked window's selection is kept by the portal. Shows nothing.
  bool isGranted();
  /// Restores the kept selection, else opens the portal's picker and waits for the user; keeps
  /// what the user picked. False when the user cancels or the portal cannot be asked.
  bool pick();

 private:
  struct Taken {
    Result<Image> picture;
    bool windowGone = false;
    /// The session bus or the permission store cannot be asked.
    bool busUnreachable = false;
  };
  Taken takeNow(PickedWindow& window);

  PickedWindowFile file_;
  std::chrono::milliseconds frameTimeout_;
  std::mutex mutex_;
  std::optional<Result<Image>> kept_;
};

}  // namespace wintext::portal
