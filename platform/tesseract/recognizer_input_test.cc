#include "platform/tesseract/recognizer_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace wintext {
namespace {

/// A 40 × 20 image of `background` with a 10 × 6 block of `ink` in the middle, optionally a
/// one-pixel column of `line` at x = 38 and a 4 × 2 mark of `mark` inside the block.
Image blockImage(std::uint8_t background, std::uint8_t ink, std::optional<std::uint8_t> line = {},
                 std::optional<std::uint8_t> mark = {}) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::uint8_t level = background;
      if (x >= 15 && x < 25 && y >= 7 && y < 13) level = ink;
      if (line && x == 38) level = *line;
      if (mark && x >= 18 && x < 22 && y >= 9 && y < 11) level = *mark;
      rgba.insert(rgba.end(), {level, level, level, 255});
    }
  }
  return Image(40, 20, std::move(rgba));
}

std::uint8_t levelAt(const RecognizerInput& input, std::size_t variant, int x, int y) {
  PIX* pix = input.variants.at(variant).get();
  l_uint32 value = 0;
  pixGetPixel(pix, x + input.margin, y + input.margin, &value);
  return static_cast<std::uint8_t>(value);
}

TEST(RecognizerInputTest, NearlyUniformImagesAreBlank) {
  for (auto [background, ink] : {std::pair{200, 200}, {30, 61}, {240, 209}}) {
    const RecognizerInput input = prepareRecognizerInput(blockImage(background, ink));
    EXPECT_TRUE(input.blank) << background << " " << ink;
    EXPECT_TRUE(input.variants.empty());
  }
  EXPECT_FALSE(prepareRecognizerInput(blockImage(30, 62)).blank);
}

TEST(RecognizerInputTest, InkIsDarkOnWhiteForEitherPolarity) {
  for (auto [background, ink] : {std::pair{30, 220}, {240, 20}, {120, 250}, {120, 0}}) {
    const RecognizerInput input = prepareRecognizerInput(blockImage(background, ink));
    ASSERT_FALSE(input.blank);
    ASSERT_EQ(input.variants.size(), 1u);
    EXPECT_EQ(levelAt(input, 0, 20, 10), 0) << background << " " << ink;
    EXPECT_EQ(levelAt(input, 0, 2, 2), 255) << background << " " << ink;
    // The margin around the image is white too.
    EXPECT_EQ(levelAt(input, 0, -input.margin, -input.margin), 255);
  }
}

TEST(RecognizerInputTest, RemovesLinesAtTheEdges) {
  const RecognizerInput input = prepareRecognizerInput(blockImage(30, 220, 120));
  ASSERT_FALSE(input.variants.empty());
  EXPECT_EQ(levelAt(input, 0, 38, 10), 255);
  EXPECT_EQ(levelAt(input, 0, 20, 10), 0);
}

TEST(RecognizerInputTest, OffersASecondReadingForFilledShapes) {
  // A light mark on a grey block covering 7.5 % of a dark image: a badge rather than text. The
  // first reading sees the block as ink, the second only the mark.
  const RecognizerInput input = prepareRecognizerInput(blockImage(30, 120, std::nullopt, 250));
  ASSERT_EQ(input.variants.size(), 2u);
  EXPECT_LT(levelAt(input, 0, 16, 8), 255);
  EXPECT_EQ(levelAt(input, 1, 16, 8), 255);
  EXPECT_EQ(levelAt(input, 1, 20, 10), 0);
  EXPECT_EQ(levelAt(input, 1, 2, 2), 255);
}

}  // namespace
}  // namespace wintext
