#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

/// Reads the first image of a file (PNG, JPEG, TIFF, BMP, PNM, GIF, WebP, JPEG 2000 as the backend
/// supports them), flattened to opaque pixels. Nothing when the file is missing, unreadable, not
/// an image or larger than isAllowedImageSize allows. Never prints.
std::optional<Image> readImageFile(const std::string& path);

/// Writes `image` as a PNG file. False when the file cannot be written.
bool writePngFile(const Image& image, const std::string& path);

/// The pixels of the rectangle (x, y, width, height), which must lie inside `image` and have a
/// positive size. Nothing when the backend cannot cut.
std::optional<Image> cutImage(const Image& image, int x, int y, int width, int height);

/// The whole image drawn stretched into width × height pixels with smooth (bilinear)
/// interpolation. Nothing when the backend cannot scale or the size is not allowed.
std::optional<Image> scaleImage(const Image& image, int width, int height);

}  // namespace wintext
