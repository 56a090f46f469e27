#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "base/image.h"
#include "base/result.h"
#include "platform/capture_service.h"
#include "window/find_window.h"

namespace wintext {

/// Captures single windows through the capture service, keeping the service's last list of
/// capturable windows for up to 30000 ms. Lives as long as the process; used from the request
/// thread only, so the cache takes no lock.
class WindowCapture {
 public:
  using Clock = std::function<double()>;
  using WindowMap = std::map<std::uint32_t, std::shared_ptr<const ShareableWindow>>;

  /// `service` must outlive this object. `clock` gives whole milliseconds since the Unix epoch.
  explicit WindowCapture(CaptureService& service, Clock clock = nullptr);

  /// The image of `target`'s window alone, at the size of its bounds times the filter's scale.
  /// Lists the capturable windows first when the cache lacks the window or is older than
  /// 30000 ms. Fails with kWindowNotShareable when a fresh listing lacks the window, or with
  /// the service's own error from the listing or the capture (a failed capture empties the cache).
  Result<Image> image(const Target& target);

  /// The windows of the last listing, keyed by window number.
  const WindowMap& windows() const { return windows_; }
  /// When the last listing finished (milliseconds since the Unix epoch); -inf before the first.
  double listedAt() const { return listedAt_; }

 private:
  bool needsListing(std::uint32_t id) const;
  Result<void> list();

  CaptureService& service_;
  Clock clock_;
  WindowMap windows_;
  double listedAt_ = -std::numeric_limits<double>::infinity();
};

/// Pixels for `points` at `scale`: rounded to the nearest integer with halves away from zero, at
/// least 1. Nothing when the product is not finite or does not fit 64 bits.
std::optional<std::int64_t> pixelLength(double points, double scale);

/// The image of `target`'s window through the older entry point `createImage` (null when the
/// system has none): called with the null rectangle, list option 8 (this window only), the
/// window's number and image option 9 (no framing effects, best resolution). Fails with
/// kCaptureFailed when there is no entry point or it gives no image.
Result<Image> legacyImage(const Target& target, LegacyWindowImageFunction createImage);

}  // namespace wintext
