#pragma once

#include <vector>

#include "base/image.h"
#include "platform/leptonica/leptonica_support.h"

namespace wintext {

/// An image prepared for the engine: 8-bit grey, dark text on white whatever the colours were (each
/// pixel's darkness is its distance from the background level), lines at the edges removed, with a
/// white margin around it.
struct RecognizerInput {
  /// The readings to try, best first: the image against its main background, then, when it holds
  /// a large filled shape of another level, against both.
  std::vector<PixPtr> variants;
  /// Width of the added margin on every side, in pixels.
  int margin = 0;
  /// True when the image holds no text worth reading (its grey levels barely vary).
  bool blank = false;
};

/// Prepares `image` for recognition. No variants for blank images or when Leptonica cannot
/// allocate.
RecognizerInput prepareRecognizerInput(const Image& image);

}  // namespace wintext
