#include "window/window_capture.h"

#include <cmath>
#include <utility>

#include "base/clock.h"
#include "window/wait.h"

namespace wintext {

namespace {

constexpr double kMaxListingAgeMs = 30000;

}  // namespace

WindowCapture::WindowCapture(CaptureService& service, Clock clock)
    : service_(service), clock_(clock ? std::move(clock) : Clock(nowMs)) {}

bool WindowCapture::needsListing(std::uint32_t id) const {
  if (!windows_.contains(id)) return true;
  // A clock set back gives a negative age, which counts as fresh.
  return clock_() - listedAt_ > kMaxListingAgeMs;
}

Result<void> WindowCapture::list() {
  CaptureService* service = &service_;
  Result<ShareableWindows> content =
      wait<ShareableWindows>([service](Completion<ShareableWindows> done) {
        service->getShareableContent(/*excludeDesktopWindows=*/false, /*onScreenWindowsOnly=*/false,
                                     std::move(done));
      });
  if (!content) return content.error();
  WindowMap listed;
  for (const auto& window : *content) {
    if (window) listed[window->windowID()] = window;
  }
  windows_ = std::move(listed);
  // The age counts from the end of the listing.
  listedAt_ = clock_();
  return {};
}

Result<Image> WindowCapture::image(const Target& target) {
  if (needsListing(target.id)) {
    Result<void> listed = list();
    if (!listed) return listed.error();
  }
  auto found = windows_.find(target.id);
  if (found == windows_.end()) return Error::windowNotShareable();

  ContentFilter filter = service_.filterForWindow(found->second);
  StreamConfiguration configuration;
  double scale = static_cast<double>(filter.pointPixelScale);
  auto width = pixelLength(widthOf(target.bounds), scale);
  auto height = pixelLength(heightOf(target.bounds), scale);
  if (!width || !height) return Error::failure("capture: window size out of range");
  configuration.width = *width;
  configuration.height = *height;
  configuration.showsCursor = false;
  configuration.ignoreShadowsSingleWindow = true;

  // The operation keeps its own copies: the service may still be inside the call when the
  // completion has already woken this thread.
  CaptureService* service = &service_;
  Result<Image> captured = wait<Image>([service, filter, configuration](Completion<Image> done) {
    service->captureImage(filter, configuration, std::move(done));
  });
  if (!captured) {
    windows_.clear();
    return captured.error();
  }
  return captured;
}

std::optional<std::int64_t> pixelLength(double points, double scale) {
  double pixels = std::round(points * scale);  // std::round rounds halves away from zero
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (!std::isfinite(pixels) || pixels >= 9223372036854775808.0 || pixels < -9223372036854775808.0)
    return std::nullopt;
  return pixels < 1 ? 1 : static_cast<std::int64_t>(pixels);
}

Result<Image> legacyImage(const Target& target, LegacyWindowImageFunction createImage) {
  if (!createImage) return Error::captureFailed();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const Rect nullRect{kInfinity, kInfinity, 0, 0};
  std::optional<Image> image = createImage(nullRect, 8, target.id, 9);
  if (!image) return Error::captureFailed();
  return std::move(*image);
}

}  // namespace wintext
