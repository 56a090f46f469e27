#include "base/bgrx_pixels.h"

#include <cstring>

namespace wintext {

std::vector<std::uint8_t> rgbaFromBgrx(const std::uint8_t* bytes, int width, int height,
                                       std::size_t stride) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bytes + std::size_t(y) * stride;
    // Whole-pixel moves on 32-bit words let the compiler vectorise the row: B,G,R,X in memory
    // is 0xXXRRGGBB read little-endian; R,G,B,A in memory is 0xAABBGGRR.
    for (int x = 0; x < width; ++x) {
      std::uint32_t bgrx;
      std::memcpy(&bgrx, in + std::size_t(x) * 4, 4);
      std::uint32_t rgba32 =
          ((bgrx >> 16) & 0xffu) | (bgrx & 0xff00u) | ((bgrx & 0xffu) << 16) | 0xff000000u;
      std::memcpy(out + std::size_t(x) * 4, &rgba32, 4);
    }
    out += std::size_t(width) * 4;
  }
  return rgba;
}

}  // namespace wintext
