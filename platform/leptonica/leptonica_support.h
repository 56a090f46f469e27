#pragma once

// Helpers shared by the Leptonica-based code (image functions and the recogniser's preprocessing).

#include <leptonica/allheaders.h>

#include <memory>
#include <optional>

#include "base/image.h"

namespace wintext {

struct PixDeleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
/// Owns one Leptonica image.
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

/// Switches all of Leptonica's messages off, once per process.
void silenceLeptonica();

/// A 32-bit Leptonica copy of `image`; null when Leptonica cannot allocate it.
PixPtr pixFromImage(const Image& image);

/// An opaque RGBA copy of any Leptonica image (alpha flattened onto white); nothing on failure.
std::optional<Image> imageFromPix(PIX* pix);

}  // namespace wintext
