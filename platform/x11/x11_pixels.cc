#include "platform/x11/x11_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wintext::x11 {

std::vector<std::uint8_t> rgbaFromServerPixels(const RawPixels& pixels) {
  std::vector<std::uint8_t> rgba(std::size_t(pixels.width) * pixels.height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < pixels.height; ++y) {
    const std::uint8_t* in = pixels.bytes.data() + std::size_t(y) * pixels.stride;
    // Whole-pixel moves on 32-bit words let the compiler vectorise the row: B,G,R,X in memory
    // is 0xXXRRGGBB read little-endian; R,G,B,A in memory is 0xAABBGGRR.
    for (int x = 0; x < pixels.width; ++x) {
      std::uint32_t bgrx;
      std::memcpy(&bgrx, in + std::size_t(x) * 4, 4);
      std::uint32_t rgba32 =
          ((bgrx >> 16) & 0xffu) | (bgrx & 0xff00u) | ((bgrx & 0xffu) << 16) | 0xff000000u;
      std::memcpy(out + std::size_t(x) * 4, &rgba32, 4);
    }
    out += std::size_t(pixels.width) * 4;
  }
  return rgba;
}

}  // namespace wintext::x11
