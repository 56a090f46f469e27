#pragma once

#include <optional>

#include "base/image.h"
#include "base/rect.h"

namespace wintext {

/// `value` rounded to one decimal place, halves away from zero (r1(1.25) = 1.3, r1(-1.25) = -1.3).
/// Every rectangle number of a reply goes through it.
double r1(double value);

/// A cut-out of an image and the area it covers, in region units.
struct Crop {
  Image image;
  Rect area;
};

/// Cuts `region` (region units: image pixels divided by `scale`, read in standard form) out of
/// `image`. The cut covers whole pixels around the region, clipped to the image; its area is that
/// pixel rectangle divided by `scale`. Nothing when the region misses the image, when the clipped
/// part is narrower or lower than 8 pixels, or when the image cannot be cut.
std::optional<Crop> crop(const Image& image, const Rect& region, double scale);

/// `image` redrawn `factor` times larger (sizes rounded half away from zero), or `image` itself
/// when the factor is not above 1.01 (a factor that is not a number included) or the image cannot
/// be scaled. Never shrinks.
Image enlarge(const Image& image, double factor);

}  // namespace wintext
