#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/image.h"

namespace wintext {

/// What identifies one reading of a picture: its exact pixels, their shape, and a description of
/// everything else that changes the result (the level and languages, say), condensed into their
/// SHA-256 digest. Two keys are equal when their digests are.
///
/// A cryptographic digest, not a fast hash plus a comparison of the pixels: the screen can show
/// pictures someone else chose, and no one can make two different pictures with one SHA-256
/// digest, so equal digests mean equal pixels. It also keeps nothing of the pixels: a store of
/// hundreds of recent readings costs their results and 32 bytes each, not copies of the pictures.
/// With the processor's SHA instructions the digest of a whole 2560 x 1440 window takes a few
/// milliseconds.
class PixelKey {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  /// The key of `rows` rows of `rowBytes` bytes each, the first at `first` and each `stride` bytes
  /// after the one before, read with `context`. The pixels are not kept.
  PixelKey(const std::uint8_t* first, std::size_t rowBytes, std::size_t stride, int rows,
           const std::string& context);

  /// The key of `image`'s pixels read with `context`.
  static PixelKey of(const Image& image, const std::string& context);

  /// The first bytes of the digest, for hash tables.
  std::uint64_t hash() const {
    std::uint64_t value = 0;
    std::memcpy(&value, digest_.data(), sizeof value);
    return value;
  }
  /// What the key itself takes in memory.
  static constexpr std::size_t bytes() { return sizeof(Digest); }

  friend bool operator==(const PixelKey& a, const PixelKey& b) { return a.digest_ == b.digest_; }

 private:
  Digest digest_{};
};

}  // namespace wintext
