#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/image.h"
#include "base/rect.h"
#include "base/result.h"

namespace wintext {

/// A window that the capture service can capture. Backends subclass it to keep what they need to
/// capture the window; callers use only the id.
class ShareableWindow {
 public:
  virtual ~ShareableWindow() = default;
  /// The window number, the same number as the window list's.
  virtual std::uint32_t windowID() const = 0;
};

using ShareableWindows = std::vector<std::shared_ptr<const ShareableWindow>>;

/// What to capture: one window alone, independent of the desktop.
struct ContentFilter {
  std::shared_ptr<const ShareableWindow> window;
  /// Image pixels per window point.
  float pointPixelScale = 1;
};

/// How to capture. The defaults are the service's own.
struct StreamConfiguration {
  std::int64_t width = 1920;
  std::int64_t height = 1080;
  bool showsCursor = true;
  bool ignoreShadowsSingleWindow = false;
};

/// The screen-capture service: asynchronous listing of capturable windows and capture of one
/// window alone (covered and partly off-screen windows come out whole).
///
/// Abstract so that window capture can be tested with scripted listings and failures; the real
/// implementation is the X11 backend (Composite).
class CaptureService {
 public:
  using ContentHandler = std::function<void(Result<ShareableWindows>)>;
  using ImageHandler = std::function<void(Result<Image>)>;

  virtual ~CaptureService() = default;

  /// True when the service can capture on the current display. Checked per request: without it the
  /// legacy road is taken.
  virtual bool isAvailable() = 0;

  /// Lists the windows that can be captured. Returns at once; `completion` gets the list or the
  /// service's error later, on a thread of the service's choosing.
  virtual void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                   ContentHandler completion) = 0;

  /// A filter for `window` alone.
  virtual ContentFilter filterForWindow(std::shared_ptr<const ShareableWindow> window) = 0;

  /// Captures what `filter` selects at the configured size. Returns at once; `completion` gets the
  /// image or the service's error later, on a thread of the service's choosing.
  virtual void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                            ImageHandler completion) = 0;
};

/// The older window-image entry point: an image of window `windowId` (with list option 8, "this
/// window only"), or nothing when no image can be made. `bounds` null (infinite origin) means "the
/// window's own bounds"; image option 9 leaves out framing effects and asks for the best
/// resolution.
using LegacyWindowImageFunction = std::optional<Image> (*)(Rect bounds, std::uint32_t listOption,
                                                           std::uint32_t windowId,
                                                           std::uint32_t imageOption);

}  // namespace wintext
