/*
 * Pins down the arithmetic that turns a requested region into the picture to recognise: rounding
 * to one decimal, cutting out whole pixels and enlarging. The crop cases give regions in region
 * units and expect both the covered area and the pixels kept, which coordinateImage makes visible
 * by storing each position in the colours. The enlarge tests tell a returned input from a redrawn
 * one by whether the pixels are shared, since the sizes alone can be equal.
 */
#include "reading/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace wintext {
namespace {

Image solidImage(int width, int height, std::uint8_t level = 200) {
  // The cast comes first so that the whole product is computed as std::size_t and not as int. The
  // level fills all four bytes of a pixel, the last one included.
  return Image(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, level));
}

/// An image whose pixel (x, y) has red x and green y, to see which pixels a cut kept.
Image coordinateImage(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A byte holds values up to 255, so larger positions wrap: x = 292 is stored as 36.
      rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y), 0, 255});
    }
  }
  return Image(width, height, std::move(rgba));
}

TEST(R1Test, RoundsToOneDecimalHalvesAwayFromZero) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in, out;
  } cases[] = {{1.25, 1.3},
               {-1.25, -1.3},
               {2.449, 2.4},
               {0.05, 0.1},
               {99.95, 100},
               {12.345, 12.3},
               {0.15, 0.2},
               {0.25, 0.3},
               {7, 7},
               {-3, -3},
               {1e300, 1e300},
               {-1e300, -1e300},
               {0x1p52 + 1, 0x1p52 + 1}};
  for (const Case& c : cases) EXPECT_EQ(r1(c.in), c.out) << c.in;
  // -0.04 × 10 rounds to negative zero. The sign needs signbit, because -0.0 == 0.0 holds and the
  // next line would pass for either zero.
  EXPECT_TRUE(std::signbit(r1(-0.04)));
  EXPECT_EQ(r1(-0.04), 0.0);
  EXPECT_TRUE(std::isnan(r1(kNaN)));
  EXPECT_EQ(r1(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

// In the first case the region starts at pixel (20.4, 41.4) and ends at (120.4, 101.4). Rounding
// outwards gives 20 to 121 and 41 to 102, so 101 × 61 pixels, and halving gives the area. The next
// two cases straddle the 8 pixel minimum: 300 - 292 = 8 is kept, 300 - 294 = 6 is not. An infinite
// width is clipped to the image, but -infinity + infinity is not a number and gives nothing.
TEST(CropTest, CutsWholePixelsClippedToTheImage) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    Rect region;
    double scale;
    bool cut;
    Rect area;           // in region units
    int pixelX, pixelY;  // top-left pixel of the cut-out
    int width, height;
  } cases[] = {
      {{10.2, 20.7, 50, 30}, 2, true, {10, 20.5, 50.5, 30.5}, 20, 41, 101, 61},
      {{146, 96, 20, 20}, 2, true, {146, 96, 4, 4}, 292, 192, 8, 8},
      {{147, 96, 20, 20}, 2, false, {}, 0, 0, 0, 0},
      // A negative size reads as its standard form.
      {{30, 40, -20, -10}, 2, true, {10, 30, 20, 10}, 20, 60, 40, 20},
      {{-10, -10, 30, 20}, 1, true, {0, 0, 20, 10}, 0, 0, 20, 10},
      {{400, 10, 10, 10}, 1, false, {}, 0, 0, 0, 0},
      {{0, 0, 7, 20}, 1, false, {}, 0, 0, 0, 0},
      {{0.5, 0, 7, 20}, 1, true, {0, 0, 8, 20}, 0, 0, 8, 20},
      {{kNaN, 0, 20, 20}, 1, false, {}, 0, 0, 0, 0},
      {{0, 0, kInf, 20}, 1, true, {0, 0, 300, 20}, 0, 0, 300, 20},
      {{-kInf, 0, kInf, 20}, 1, false, {}, 0, 0, 0, 0},
      {{1e308, 0, 1e308, 20}, 10, false, {}, 0, 0, 0, 0},
  };
  const Image image = coordinateImage(300, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.region.x << "," << c.region.y << "," << c.region.width
                                    << "," << c.region.height << " @" << c.scale);
    const std::optional<Crop> result = crop(image, c.region, c.scale);
    ASSERT_EQ(result.has_value(), c.cut);
    if (!result) continue;
    EXPECT_EQ(result->area.x, c.area.x);
    EXPECT_EQ(result->area.y, c.area.y);
    EXPECT_EQ(result->area.width, c.area.width);
    EXPECT_EQ(result->area.height, c.area.height);
    EXPECT_EQ(result->image.width(), c.width);
    EXPECT_EQ(result->image.height(), c.height);
    // Only x needs the remainder: the image is 300 wide but 200 high, so y fits a byte.
    EXPECT_EQ(result->image.rgba()[0], c.pixelX % 256);
    EXPECT_EQ(result->image.rgba()[1], c.pixelY);
  }
}

TEST(EnlargeTest, ReturnsTheInputUnlessTheFactorIsAbove1_01) {
  const Image image = solidImage(8, 8);
  for (double factor : {1.01, 1.0, 0.5, 0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(enlarge(image, factor).sharesPixelsWith(image)) << factor;
  }
  // 8 × 1.0100001 rounds back to 8, so the unshared pixels are the sole sign that the image was
  // redrawn.
  const Image redrawn = enlarge(image, 1.0100001);
  EXPECT_FALSE(redrawn.sharesPixelsWith(image));
  EXPECT_EQ(redrawn.width(), 8);
  EXPECT_EQ(redrawn.height(), 8);
}

// 101 × 1.5 = 151.5 must give 152, where truncation would give 151.
TEST(EnlargeTest, RoundsNewSizesHalfAwayFromZero) {
  struct Case {
    int width, height;
    double factor;
    int newWidth, newHeight;
  } cases[] = {{101, 10, 1.5, 152, 15},
               {33, 9, 1.5, 50, 14},
               {40, 12, 2, 80, 24},
               {17, 11, 4, 68, 44},
               {10, 10, 1.05, 11, 11}};
  for (const Case& c : cases) {
    const Image enlarged = enlarge(solidImage(c.width, c.height), c.factor);
    EXPECT_EQ(enlarged.width(), c.newWidth) << c.width << "x" << c.factor;
    EXPECT_EQ(enlarged.height(), c.newHeight) << c.height << "x" << c.factor;
  }
}

TEST(EnlargeTest, KeepsTheContentSmooth) {
  // A uniform image stays uniform: no dark edge from padding or sampling outside.
  const Image enlarged = enlarge(solidImage(13, 9, 180), 2.7);
  for (std::size_t i = 0; i < enlarged.rgba().size(); i += 4) {
    // One level of tolerance leaves room for rounding in the resampling; an edge darkened by
    // blending with black would fall well below 179.
    ASSERT_NEAR(enlarged.rgba()[i], 180, 1) << i;
    ASSERT_EQ(enlarged.rgba()[i + 3], 255) << i;
  }
}

}  // namespace
}  // namespace wintext
