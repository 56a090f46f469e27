#pragma once

#include "base/image.h"
#include "base/rect.h"
#include "base/result.h"
#include "platform/capture_service.h"
#include "window/find_window.h"
#include "window/window_capture.h"

namespace wintext {

/// The image of `target`'s window, through the newer road (`capture`, over `service`) whenever
/// `service` is present and available, otherwise through the older entry point `legacy`. A failure
/// of the newer road is final: the older road is not tried after it. `capture` must be non-null
/// when `service` is.
Result<Image> captureWindowImage(const Target& target, CaptureService* service,
                                 WindowCapture* capture, LegacyWindowImageFunction legacy);

/// Image pixels per window point for `image`, a capture of a window with `bounds`. A window
/// narrower than one point, or of no measurable width, counts as one point wide.
double pixelsPerPoint(const Image& image, const Rect& bounds);

}  // namespace wintext
