#pragma once

#include <chrono>
#include <cstdint>

#include "base/image.h"
#include "base/result.h"

namespace wintext::portal {

/// The first picture of a window that a PipeWire stream delivers: node `node` of the PipeWire
/// remote that `remoteFd` connects to (the ScreenCast portal's), which this function takes over and
/// closes. The picture is what the user sees of the window: of the stream's crop region (the
/// window's whole surface, its client-side shadow included), the bounding box of the fully opaque
/// pixels, whose alpha byte is 255 (title bar and content; the shadow is translucent). Fails when
/// nothing arrives within `timeout`, when the stream or the remote fails, or when no pixel is
/// opaque. PipeWire's own logging is switched off: nothing is printed.
Result<Image> firstWindowFrame(int remoteFd, std::uint32_t node, std::chrono::milliseconds timeout);

/// The bounding box of the pixels whose alpha is 255 in `rgba` (`width` x `height`, 4 bytes a
/// pixel), as {x, y, width, height}; width 0 when there is none.
struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
PixelBox opaqueBox(const std::uint8_t* rgba, int width, int height);

}  // namespace wintext::portal
