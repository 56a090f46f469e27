#include "reading/geometry.h"

#include <cmath>
#include <limits>

#include "platform/image_functions.h"

namespace wintext {
namespace {

/// The smallest rectangle with whole-number edges that contains `r` (which is in standard form).
Rect integral(const Rect& r) {
  const double left = std::floor(r.x);
  const double top = std::floor(r.y);
  return {left, top, std::ceil(r.x + r.width) - left, std::ceil(r.y + r.height) - top};
}

/// The overlap of two rectangles in standard form, or nothing when they do not meet.
std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  // A rectangle with an edge that is not a number meets nothing.
  if (std::isnan(a.x + a.y + a.width + a.height)) return std::nullopt;
  const double left = std::fmax(a.x, b.x);
  const double top = std::fmax(a.y, b.y);
  const double right = std::fmin(a.x + a.width, b.x + b.width);
  const double bottom = std::fmin(a.y + a.height, b.y + b.height);
  if (!(left <= right) || !(top <= bottom)) return std::nullopt;
  return Rect{left, top, right - left, bottom - top};
}

}  // namespace

double r1(double value) {
  // From 2^52 on every float is a whole number, so it is its own rounding; returning it keeps ten
  // times a huge value from overflowing to infinity.
  if (std::fabs(value) >= 0x1p52) return value;
  return std::round(value * 10) / 10;
}

std::optional<Crop> crop(const Image& image, const Rect& region, double scale) {
  const Rect wanted{minX(region) * scale, minY(region) * scale, widthOf(region) * scale,
                    heightOf(region) * scale};
  const Rect bounds{0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())};
  const std::optional<Rect> pixels = intersection(integral(wanted), bounds);
  if (!pixels) return std::nullopt;
  // Negated so that a size that is not a number gives nothing as well.
  if (!(pixels->width >= 8) || !(pixels->height >= 8)) return std::nullopt;
  const Rect area{pixels->x / scale, pixels->y / scale, pixels->width / scale,
                  pixels->height / scale};
  // The whole image (a whole window read) is its own cut-out: a copy would double a large
  // picture's memory.
  if (pixels->x == 0 && pixels->y == 0 && pixels->width == image.width() &&
      pixels->height == image.height()) {
    return Crop{image, area};
  }
  // Inside the image, with whole-number edges: the conversions are exact.
  std::optional<Image> cut =
      cutImage(image, static_cast<int>(pixels->x), static_cast<int>(pixels->y),
               static_cast<int>(pixels->width), static_cast<int>(pixels->height));
  if (!cut) return std::nullopt;
  return Crop{std::move(*cut), area};
}

Image enlarge(const Image& image, double factor) {
  if (!(factor > 1.01)) return image;
  const double width = std::round(image.width() * factor);
  const double height = std::round(factor * image.height());
  if (!(width <= std::numeric_limits<int>::max()) || !(height <= std::numeric_limits<int>::max())) {
    return image;
  }
  std::optional<Image> enlarged =
      scaleImage(image, static_cast<int>(width), static_cast<int>(height));
  if (!enlarged) return image;
  return std::move(*enlarged);
}

}  // namespace wintext
