#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace wintext {

/// An immutable bitmap of 8-bit RGBA pixels: rows from top to bottom, 4 × width bytes per row,
/// alpha not premultiplied. Copies are cheap and share the pixels; the pixels go with the last
/// copy.
class Image {
 public:
  /// Takes `rgba`, which must hold exactly 4 × width × height bytes; width and height are > 0.
  Image(int width, int height, std::vector<std::uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  std::span<const std::uint8_t> rgba() const { return *pixels_; }
  /// True when both images are copies of one bitmap (not merely equal pixels).
  bool sharesPixelsWith(const Image& other) const { return pixels_ == other.pixels_; }

 private:
  int width_;
  int height_;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

/// The largest bitmap the helper makes, in pixels (256 MiB of RGBA). Larger image files are refused
/// as unreadable and larger enlargements are skipped, so memory stays bounded whatever the input.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 26;
/// The longest side of a bitmap, in pixels.
inline constexpr std::int64_t kMaxImageSide = std::int64_t(1) << 15;

/// True when a bitmap of width × height pixels may be made.
inline bool isAllowedImageSize(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace wintext
