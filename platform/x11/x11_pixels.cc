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

std::vector<std::uint8_t> resampleRgba(const std::vector<std::uint8_t>& rgba, int width, int height,
                                       int targetWidth, int targetHeight) {
  std::vector<std::uint8_t> out(std::size_t(targetWidth) * targetHeight * 4);
  double scaleX = double(width) / targetWidth;
  double scaleY = double(height) / targetHeight;
  for (int ty = 0; ty < targetHeight; ++ty) {
    // Pixel centres map onto pixel centres.
    double sy = std::clamp((ty + 0.5) * scaleY - 0.5, 0.0, double(height - 1));
    int y0 = int(sy), y1 = std::min(y0 + 1, height - 1);
    double fy = sy - y0;
    for (int tx = 0; tx < targetWidth; ++tx) {
      double sx = std::clamp((tx + 0.5) * scaleX - 0.5, 0.0, double(width - 1));
      int x0 = int(sx), x1 = std::min(x0 + 1, width - 1);
      double fx = sx - x0;
      for (int channel = 0; channel < 4; ++channel) {
        auto at = [&](int x, int y) {
          return double(rgba[(std::size_t(y) * width + x) * 4 + channel]);
        };
        double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
        double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
        out[(std::size_t(ty) * targetWidth + tx) * 4 + channel] =
            static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}

}  // namespace wintext::x11
