#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/image.h"

namespace wintext {

/// What identifies one reading of a picture: its exact pixels, their shape, and a description of
/// everything else that changes the result (the level and languages, say). Two keys are equal when
/// the shapes and descriptions are equal and the pixels are equal byte for byte: the hash only
/// picks the candidates, a full comparison decides.
///
/// A key either borrows its pixels (for a look-up: valid while they are) or holds them (for
/// storing: a shared image or its own copy).
class PixelKey {
 public:
  /// Borrows `rows` rows of `rowBytes` bytes each, the first at `first` and each `stride` bytes
  /// after the one before.
  PixelKey(const std::uint8_t* first, std::size_t rowBytes, std::size_t stride, int rows,
           std::string context);

  /// Holds `image` (sharing its pixels: no copy is made).
  static PixelKey holding(const Image& image, std::string context);

  /// The same key holding its own contiguous copy of the pixels.
  PixelKey copied() const;

  std::uint64_t hash() const { return hash_; }
  /// True when the key keeps its pixels alive by itself.
  bool holdsPixels() const { return owner_ != nullptr; }
  /// The bytes of pixels and description the key stands for.
  std::size_t bytes() const {
    return rowBytes_ * static_cast<std::size_t>(rows_) + context_.size();
  }

  friend bool operator==(const PixelKey& a, const PixelKey& b);

 private:
  PixelKey() = default;
  void computeHash();

  std::shared_ptr<const void> owner_;
  const std::uint8_t* first_ = nullptr;
  std::size_t rowBytes_ = 0;
  std::size_t stride_ = 0;
  int rows_ = 0;
  std::string context_;
  std::uint64_t hash_ = 0;
};

}  // namespace wintext
