#include "overlay/overlay_picture.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace wintext {
namespace {

using json = nlohmann::json;

std::uint32_t colourAt(const Image& image, int x, int y) {
  const std::uint8_t* p = &image.rgba()[(static_cast<std::size_t>(y) * image.width() + x) * 4];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

Image plainImage(int width, int height, std::uint8_t grey) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, grey);
  for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4) rgba[alpha] = 255;
  return Image(width, height, std::move(rgba));
}

TEST(OverlayPicture, GridOnlyPictureHasTheUnitSize) {
  const Image capture = plainImage(501, 300, 40);
  const std::optional<Image> picture = drawOverlayPicture(capture, 2.0, nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 251);
  EXPECT_EQ(picture->height(), 150);
  // The picture itself away from the grid, a grid line, and the dark line beside it.
  EXPECT_EQ(colourAt(*picture, 150, 60), 0x282828u);
  EXPECT_GT(colourAt(*picture, 100, 60) & 0xff, 0x28u);
  EXPECT_LT(colourAt(*picture, 101, 60) & 0xff, 0x28u);
  for (double scale : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(drawOverlayPicture(capture, scale, nullptr)) << scale;
  }
  EXPECT_EQ(drawOverlayPicture(capture, 1.0, nullptr)->width(), 501);
}

TEST(OverlayPicture, MarksGoWhereTheRecordsSay) {
  const json records = json::parse(R"([
    {"rect": [40, 40, 120, 50], "texts": [
      {"x": 45.2, "y": 50, "w": 60, "h": 12, "t": "ab cd", "c": 0.9, "words": [
        {"x": 45.2, "y": 50, "w": 25, "h": 12, "t": "ab"},
        {"x": 75, "y": 50, "w": 30.2, "h": 12, "t": "cd"}]}]},
    {"rect": [170, 40, 20, 20], "texts": []},
    {"rect": "odd"}, 7])");
  const std::optional<Image> picture = drawOverlayPicture(plainImage(400, 200, 20), 2.0, records);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 200);
  EXPECT_EQ(picture->height(), 100 + kLegendHeight);
  struct Place {
    int x;
    int y;
    std::uint32_t colour;
  } places[] = {
      {40, 65, kRegionColour},   // first region's left edge
      {159, 65, kRegionColour},  // its right edge: 40 + 120 - 1
      {100, 89, kRegionColour},  // its bottom edge
      {170, 50, kRegionColour},  // the second region
      {45, 56, kLineColour},     // the line's left edge, drawn over its first word's
      {104, 56, kLineColour},    // its right edge: round(105.2) - 1
      {60, 61, kLineColour},     // its bottom edge
      {69, 56, kWordColour},     // the first word's right edge: round(70.2) - 1
      {75, 56, kWordColour},     // the second word's left edge
      {60, 56, 0x141414},        // inside the first word
      {120, 70, 0x141414},       // inside the region, below the line
  };
  for (const Place& place : places) {
    EXPECT_EQ(colourAt(*picture, place.x, place.y), place.colour) << place.x << "," << place.y;
  }
  // The legend strip below holds the three colours.
  std::set<std::uint32_t> legendColours;
  for (int y = 100; y < picture->height(); ++y) {
    for (int x = 0; x < picture->width(); ++x) legendColours.insert(colourAt(*picture, x, y));
  }
  for (std::uint32_t colour : {kRegionColour, kLineColour, kWordColour}) {
    EXPECT_TRUE(legendColours.contains(colour)) << std::hex << colour;
  }
}

}  // namespace
}  // namespace wintext
