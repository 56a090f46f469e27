/*
 * Moves the bytes into shared const storage, which copies then point to.
 */
#include "base/image.h"

#include <cassert>
#include <utility>

namespace wintext {

Image::Image(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width),
      height_(height),
      pixels_(std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba))) {
  assert(width > 0 && height > 0);
  // Reads pixels_ because rgba has been moved from.
  assert(pixels_->size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

}  // namespace wintext
