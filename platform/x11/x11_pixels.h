#pragma once

#include <optional>

#include "platform/image.h"
#include "platform/x11/x11_connection.h"

namespace wintext::x11 {

/// RGBA pixels of server pixels (B, G, R, X/A in memory). Alpha is dropped, which flattens
/// premultiplied ARGB windows onto black: the image is opaque.
std::vector<std::uint8_t> rgbaFromServerPixels(const RawPixels& pixels);

/// `rgba` (width × height) drawn into targetWidth × targetHeight with bilinear interpolation.
std::vector<std::uint8_t> resampleRgba(const std::vector<std::uint8_t>& rgba, int width, int height,
                                       int targetWidth, int targetHeight);

}  // namespace wintext::x11
