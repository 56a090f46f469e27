#pragma once

#include "platform/image.h"
#include "platform/leptonica/leptonica_support.h"

namespace wintext {

/// An image prepared for the engine: 8-bit grey, dark text on a light background, with a margin of
/// background around it.
struct RecognizerInput {
  PixPtr pix;
  /// Width of the added margin on every side, in pixels.
  int margin = 0;
  /// True when the image holds no text worth reading (its grey levels barely vary).
  bool blank = false;
  /// True when the image was inverted (it showed light text on a dark background).
  bool inverted = false;
};

/// Prepares `image` for recognition. `pix` is null when Leptonica cannot allocate, and for blank
/// images.
RecognizerInput prepareRecognizerInput(const Image& image);

}  // namespace wintext
