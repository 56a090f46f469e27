#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wintext {

/// RGBA pixels of `height` rows of `width` 32-bit pixels with B, G, R, X/A in memory order (what
/// X servers and compositors hand out on little-endian machines), `stride` bytes apart. The fourth
/// byte is dropped, which flattens premultiplied pixels onto black: the result is opaque.
std::vector<std::uint8_t> rgbaFromBgrx(const std::uint8_t* bytes, int width, int height,
                                       std::size_t stride);

}  // namespace wintext
