#pragma once

#include <optional>

#include "base/image.h"
#include "platform/x11/x11_connection.h"

namespace wintext::x11 {

/// RGBA pixels of server pixels (B, G, R, X/A in memory). Alpha is dropped, which flattens
/// premultiplied ARGB windows onto black: the image is opaque.
std::vector<std::uint8_t> rgbaFromServerPixels(const RawPixels& pixels);

}  // namespace wintext::x11
