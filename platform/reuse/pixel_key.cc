#include "platform/reuse/pixel_key.h"

// For XXH3_state_t, so that the state can live on the stack.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <cstring>
#include <vector>

namespace wintext {

PixelKey::PixelKey(const std::uint8_t* first, std::size_t rowBytes, std::size_t stride, int rows,
                   std::string context)
    : first_(first),
      rowBytes_(rowBytes),
      stride_(stride),
      rows_(rows),
      context_(std::move(context)) {
  computeHash();
}

PixelKey PixelKey::holding(const Image& image, std::string context) {
  auto held = std::make_shared<const Image>(image);
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(image.width());
  PixelKey key(held->rgba().data(), rowBytes, rowBytes, image.height(), std::move(context));
  key.owner_ = std::move(held);
  return key;
}

PixelKey PixelKey::copied() const {
  auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes() - context_.size());
  for (int row = 0; row < rows_; ++row) {
    std::memcpy(copy->data() + row * rowBytes_, first_ + row * stride_, rowBytes_);
  }
  PixelKey key;
  key.first_ = copy->data();
  key.owner_ = std::move(copy);
  key.rowBytes_ = key.stride_ = rowBytes_;
  key.rows_ = rows_;
  key.context_ = context_;
  key.hash_ = hash_;
  return key;
}

// XXH3 runs at memory speed, so hashing a whole window costs a few milliseconds at most. It is not
// made to resist crafted collisions, and need not: equal hashes only lead to the full comparison.
void PixelKey::computeHash() {
  XXH3_state_t stateOnStack;
  XXH3_state_t* state = &stateOnStack;
  XXH3_INITSTATE(state);
  XXH3_64bits_reset_withSeed(state, rowBytes_ * 0x9E3779B97F4A7C15ull + std::uint64_t(rows_));
  if (stride_ == rowBytes_) {
    XXH3_64bits_update(state, first_, rowBytes_ * static_cast<std::size_t>(rows_));
  } else {
    for (int row = 0; row < rows_; ++row)
      XXH3_64bits_update(state, first_ + row * stride_, rowBytes_);
  }
  XXH3_64bits_update(state, context_.data(), context_.size());
  hash_ = XXH3_64bits_digest(state);
}

bool operator==(const PixelKey& a, const PixelKey& b) {
  if (a.hash_ != b.hash_ || a.rowBytes_ != b.rowBytes_ || a.rows_ != b.rows_ ||
      a.context_ != b.context_) {
    return false;
  }
  for (int row = 0; row < a.rows_; ++row) {
    if (std::memcmp(a.first_ + row * a.stride_, b.first_ + row * b.stride_, a.rowBytes_) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace wintext
