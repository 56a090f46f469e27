/*
 * Runs the opaque-pixel search on tiny hand-written alpha grids: each is expanded to RGBA,
 * measured and compared field by field, so no PipeWire stream is needed.
 */
#include "platform/portal/pipewire_frame.h"

#include <vector>

#include <gtest/gtest.h>

namespace wintext::portal {
namespace {

/// RGBA pixels whose alpha bytes are `alpha`, one per pixel, row by row.
std::vector<std::uint8_t> pictureWithAlpha(const std::vector<std::uint8_t>& alpha) {
  // No colour byte is 255, so a search that looked at the wrong channel would find nothing.
  std::vector<std::uint8_t> rgba(alpha.size() * 4, 0x80);
  for (std::size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
  return rgba;
}

TEST(OpaqueBox, IsTheBoundingBoxOfFullyOpaquePixels) {
  struct Case {
    const char* name;
    int width, height;
    // Must hold width * height entries: the box search gets only a bare pointer and the two sizes.
    std::vector<std::uint8_t> alpha;
    PixelBox expected;
  };
  // In the first grid, 255 fills columns 1 to 2 and rows 1 to 2, hence {1, 1, 2, 2}.
  const std::vector<Case> cases = {
      {"a shadow all round",
       4,
       4,
       {10, 40, 40, 10,    //
        40, 255, 255, 40,  //
        40, 255, 255, 40,  //
        10, 40, 40, 10},
       {1, 1, 2, 2}},
      {"shadow below and right only",
       3,
       3,
       {255, 255, 40,  //
        255, 255, 40,  //
        40, 40, 10},
       {0, 0, 2, 2}},
      {"254 is not opaque", 2, 2, {254, 254, 254, 255}, {1, 1, 1, 1}},
      {"a hole inside counts as inside",
       3,
       3,
       {255, 255, 255,  //
        255, 0, 255,    //
        255, 255, 255},
       {0, 0, 3, 3}},
      {"nothing opaque", 2, 2, {0, 40, 200, 254}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgba = pictureWithAlpha(c.alpha);
    PixelBox box = opaqueBox(rgba.data(), c.width, c.height);
    EXPECT_EQ(box.x, c.expected.x) << c.name;
    EXPECT_EQ(box.y, c.expected.y) << c.name;
    EXPECT_EQ(box.width, c.expected.width) << c.name;
    EXPECT_EQ(box.height, c.expected.height) << c.name;
  }
}

}  // namespace
}  // namespace wintext::portal
