#include "window/capture_road.h"

namespace wintext {

Result<Image> captureWindowImage(const Target& target, CaptureService* service,
                                 WindowCapture* capture, LegacyWindowImageFunction legacy) {
  // The newer road is taken whenever the display offers it; its failures are final, with no second
  // attempt through the older road.
  if (service && capture && service->isAvailable()) return capture->image(target);
  return legacyImage(target, legacy);
}

double pixelsPerPoint(const Image& image, const Rect& bounds) {
  double width = widthOf(bounds);
  if (!(width >= 1.0)) width = 1.0;
  return static_cast<double>(image.width()) / width;
}

}  // namespace wintext
