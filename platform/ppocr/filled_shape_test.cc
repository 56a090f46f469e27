/*
 * Draws small synthetic line pictures and checks which of them are taken for text on a filled
 * shape, and what painting around that shape changes. A table of pictures drives the search for
 * whole shapes, and a second one the search for pictures cut inside a shape. The painting checks
 * keep a copy from before the call, because the picture and its grey levels are changed in place,
 * and then compare pixel by pixel. The colours matter to the outcome: the detection treats two as
 * alike when no channel differs by more than 40.
 */
#include "platform/ppocr/filled_shape.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace wintext {
namespace {

// The channels are in OpenCV's order: blue, green, red.
const cv::Scalar kDarkRow(30, 30, 30);
const cv::Scalar kLightRow(244, 244, 244);
const cv::Scalar kBlue(185, 128, 41);
const cv::Scalar kYellow(63, 208, 244);
const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kInk(20, 20, 20);

/// A filled rounded rectangle with corners of `radius`, anti-aliased as a renderer does it: drawn
/// 4 times as large and shrunk, so that edges between pixels leave them partly covered.
void fillRounded(cv::Mat& picture, const cv::Rect2d& box, int radius, const cv::Scalar& colour) {
  // Box coordinates in quarters of a pixel stay exact at this zoom: 0.5 becomes 2 and 39 becomes
  // 156.
  constexpr int kZoom = 4;
  cv::Mat coverage(picture.size() * kZoom, CV_8U, cv::Scalar(0));
  const cv::Rect big(
      cv::Point(static_cast<int>(box.x * kZoom), static_cast<int>(box.y * kZoom)),
      cv::Size(static_cast<int>(box.width * kZoom), static_cast<int>(box.height * kZoom)));
  const int r = radius * kZoom;
  // Two crossing bars cover all but the four corner squares, which the circles below round off.
  // The radius may be at most half the box's shorter side, or a bar's size turns negative.
  coverage(cv::Rect(big.x + r, big.y, big.width - 2 * r, big.height)).setTo(255);
  coverage(cv::Rect(big.x, big.y + r, big.width, big.height - 2 * r)).setTo(255);
  // The far centres lie one pixel further in because br() is just past the box: a box from 24 to
  // 184 with r = 28 has its right centre at 155, and the circle ends on column 183, the box's
  // last.
  for (const cv::Point centre :
       {cv::Point(big.x + r, big.y + r), cv::Point(big.br().x - r - 1, big.y + r),
        cv::Point(big.x + r, big.br().y - r - 1),
        cv::Point(big.br().x - r - 1, big.br().y - r - 1)}) {
    cv::circle(coverage, centre, r, cv::Scalar(255), cv::FILLED);
  }
  // Averaging each 4 x 4 block turns the mask into the share of the pixel that is covered.
  cv::resize(coverage, coverage, picture.size(), 0, 0, cv::INTER_AREA);
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      const double share = coverage.at<std::uint8_t>(y, x) / 255.0;
      cv::Vec3b& pixel = picture.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) {
        // A share of 1 gives exactly `colour`, which lets the tests compare the fill found for
        // equality; a share of 0 leaves the pixel as it was.
        pixel[c] = cv::saturate_cast<std::uint8_t>(pixel[c] * (1 - share) + colour[c] * share);
      }
    }
  }
}

// `baseline` is the left end of the line the letters stand on, not the top of the text.
void drawText(cv::Mat& picture, const std::string& text, cv::Point baseline,
              const cv::Scalar& colour, int thickness = 1) {
  cv::putText(picture, text, baseline, cv::FONT_HERSHEY_SIMPLEX, 0.42, colour, thickness,
              cv::LINE_AA);
}

struct ShapeCase {
  std::string name;
  cv::Size size;
  cv::Scalar background;
  // Called on a picture of `size` that is already filled with `background`.
  std::function<void(cv::Mat&)> draw;
  /// Whether the text stands on a filled shape.
  bool found;
};

std::vector<ShapeCase> shapeCases() {
  return {
      {"key badge, white text on blue in a light row",
       {60, 28},
       kLightRow,
       [](cv::Mat& p) {
         fillRounded(p, {6, 4, 40, 20}, 7, kBlue);
         drawText(p, "8A", {16, 19}, kWhite);
       },
       true},
      {"key badge, dark text on yellow in a dark row",
       {60, 28},
       kDarkRow,
       [](cv::Mat& p) {
         fillRounded(p, {6, 4, 40, 20}, 7, kYellow);
         drawText(p, "Dm", {15, 19}, kInk);
       },
       true},
      {"badge cut so close its colour takes most of the edges, half covering their pixels",
       {40, 20},
       kDarkRow,
       [](cv::Mat& p) {
         // The box starts and ends on half pixels, so its border pixels are blended, yet differ
         // from the row by far more than 40 and count as the shape. The rounding leaves the four
         // corner pixels in the row's colour, which is what the background is taken from.
         fillRounded(p, {0.5, 0.5, 39, 19}, 8, kYellow);
         drawText(p, "F", {15, 15}, kInk);
       },
       true},
      {"text on the background",
       {60, 28},
       kDarkRow,
       [](cv::Mat& p) {
         // Letters about 10 pixels high stay below half the picture's 28 rows, the least height of
         // a shape.
         drawText(p, "Dm 8A", {6, 19}, kWhite);
       },
       false},
      {"a lone bold character with counters",
       {28, 28},
       kDarkRow,
       [](cv::Mat& p) {
         // Larger than the other texts, this letter is over 14 pixels high, so its height alone
         // does not rule it out, and filling its holes makes the counters look like text on a
         // shape.
         cv::putText(p, "B", {6, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.7, kWhite, 2, cv::LINE_AA);
       },
       false},
      {"two badges side by side",
       {100, 28},
       kLightRow,
       [](cv::Mat& p) {
         fillRounded(p, {4, 4, 40, 20}, 7, kBlue);
         drawText(p, "8A", {14, 19}, kWhite);
         // The largest part is one badge of about 760 pixels; the other is ink off that shape, far
         // beyond the 2% (15 pixels) allowed as stray.
         fillRounded(p, {54, 4, 40, 20}, 7, kBlue);
         drawText(p, "5B", {64, 19}, kWhite);
       },
       false},
      {"a badge beside a word",
       {110, 28},
       kLightRow,
       [](cv::Mat& p) {
         fillRounded(p, {4, 4, 40, 20}, 7, kBlue);
         drawText(p, "8A", {14, 19}, kWhite);
         drawText(p, "Intro", {54, 19}, kInk);
       },
       false},
      {"a shape with nothing on it",
       {60, 28},
       kLightRow,
       [](cv::Mat& p) {
         // The blended edge is unlike the fill too, but it touches the shape's outermost pixels
         // and so is not counted as text.
         fillRounded(p, {6, 4, 40, 20}, 7, kBlue);
       },
       false},
      {"an outline around the text",
       {60, 28},
       kLightRow,
       [](cv::Mat& p) {
         // Filling the outline's hole gives a solid 40 x 20 box, but most of its pixels have the
         // row's colour, so its fill is no different from the background.
         cv::rectangle(p, cv::Rect(6, 4, 40, 20), kInk, 1);
         drawText(p, "HD", {16, 19}, kInk);
       },
       false},
      {"cut inside the shape: its colour is all the background",
       {40, 20},
       kBlue,
       [](cv::Mat& p) {
         // All four corners are blue, so blue is taken for the background and only the letters are
         // ink.
         drawText(p, "8A", {10, 15}, kWhite);
       },
       false},
      {"text reaching the shape's rounded ends",
       {60, 28},
       kLightRow,
       [](cv::Mat& p) {
         fillRounded(p, {6, 4, 40, 20}, 7, kBlue);
         // The text starts a pixel from the shape's left end at 6, while a quarter of the height,
         // 5 pixels, has to stay free at both ends.
         drawText(p, "8888", {7, 19}, kWhite);
       },
       false},
  };
}

TEST(FilledShapeTest, FindsTheShapeUnderAllTheTextAndNothingElse) {
  for (const ShapeCase& shapeCase : shapeCases()) {
    cv::Mat picture(shapeCase.size, CV_8UC3, shapeCase.background);
    shapeCase.draw(picture);
    const std::optional<FilledShape> shape = findFilledShape(picture);
    EXPECT_EQ(shape.has_value(), shapeCase.found) << shapeCase.name;
  }
}

TEST(FilledShapeTest, PaintsAroundTheShapeInItsColourAndKeepsTheText) {
  cv::Mat drawn(28, 60, CV_8UC3, kLightRow);
  fillRounded(drawn, {6, 4, 40, 20}, 7, kBlue);
  drawText(drawn, "8A", {16, 19}, kWhite);
  cv::Mat white;
  // The lower bound of 246 lies just above the light row's 244, so only the text's brightest
  // pixels are selected.
  cv::inRange(drawn, cv::Scalar(246, 246, 246), cv::Scalar(255, 255, 255), white);
  const cv::Rect whiteAsDrawn = cv::boundingRect(white);
  // With an empty box the containment check below would pass whatever was found.
  ASSERT_GT(whiteAsDrawn.area(), 0);
  // As drawn, and enlarged as a small cut-out is, which blurs the shape's edge over more pixels.
  cv::Mat enlarged;
  cv::resize(drawn, enlarged, cv::Size(), 2, 2, cv::INTER_CUBIC);
  for (const int zoom : {1, 2}) {
    cv::Mat picture = zoom == 1 ? drawn.clone() : enlarged.clone();
    const cv::Mat before = picture.clone();
    const std::optional<FilledShape> shape = findFilledShape(picture);
    ASSERT_TRUE(shape) << zoom;
    EXPECT_EQ(shape->fill, cv::Vec3b(185, 128, 41)) << zoom;
    // The text's box lies on the shape, and holds the text's brightest pixels as drawn.
    const cv::Rect shapeBox(cv::Point(6, 4) * zoom, cv::Size(40, 20) * zoom);
    // An intersection equal to one of its operands means that this one lies within the other: here
    // the text in the shape, below the brightest pixels in the text's box.
    EXPECT_EQ(shape->text & shapeBox, shape->text) << zoom;
    const cv::Rect brightest(whiteAsDrawn.tl() * zoom, whiteAsDrawn.size() * zoom);
    EXPECT_EQ(shape->text & brightest, brightest) << zoom;

    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    paintAroundShape(*shape, picture, grey);
    // The row's colour and the shape's blended edge are gone: what stands out from the shape's
    // colour lies near the text, and the text is as it was.
    cv::Rect nearText = shape->text;
    // Moving the corner by 2 and growing the size by 4 widens the box by 2 pixels on every side,
    // or 4 when enlarged.
    nearText -= cv::Point(2 * zoom, 2 * zoom);
    nearText += cv::Size(4 * zoom, 4 * zoom);
    for (int y = 0; y < picture.rows; ++y) {
      for (int x = 0; x < picture.cols; ++x) {
        const cv::Vec3b pixel = picture.at<cv::Vec3b>(y, x);
        const cv::Vec3b was = before.at<cv::Vec3b>(y, x);
        if (shape->text.contains({x, y})) {
          EXPECT_EQ(pixel, was) << zoom << ": " << x << "," << y;
        } else if (pixel != was) {
          EXPECT_EQ(pixel, shape->fill) << zoom << ": " << x << "," << y;
        }
        // The bytes are widened to int first, because a difference of byte vectors saturates at 0
        // and would hide darker channels. The 40 repeats the detection's own limit, which is
        // private to its source file, so the two have to change together.
        if (cv::norm(cv::Vec3i(pixel) - cv::Vec3i(shape->fill), cv::NORM_INF) > 40) {
          EXPECT_TRUE(nearText.contains({x, y})) << zoom << ": " << x << "," << y;
        }
      }
    }
    cv::Mat greyAgain;
    cv::cvtColor(picture, greyAgain, cv::COLOR_BGR2GRAY);
    // The grey picture is painted separately, with one converted value, and has to match a fresh
    // conversion of the painted colours.
    EXPECT_EQ(cv::countNonZero(grey != greyAgain), 0) << zoom;
  }
}

const cv::Scalar kRed(43, 57, 192);
// The red channel differs from the tag's by 82, so a band of this colour is told apart from the
// fill.
const cv::Scalar kDarkRed(40, 40, 110);

struct CutCase {
  std::string name;
  std::function<void(cv::Mat&)> draw;
  /// Rows that are bands of the shape's edge.
  std::vector<int> bands;
};

// In 20 rows a band may be 3 deep (0.15 x 20) and must span 30 of the 60 columns. The bar of 5
// rows fails the first limit, the mark 3 columns wide the second.
TEST(FilledShapeTest, FindsTheEdgeBandsOfAPictureCutInsideAShapeAndNothingElse) {
  // 60x20 pictures of a tag's red, as a detector's box cuts them around the tag's text.
  const std::vector<CutCase> cases = {
      {"the edge along top and bottom",
       [](cv::Mat& p) {
         // Rows 0 and 19 are clear of the letters; a band joined to one would form a single part
         // with it, too deep for an edge.
         p.row(0).setTo(kDarkRed);
         p.row(19).setTo(kDarkRed);
       },
       {0, 19}},
      {"two rows of it along the bottom only",
       [](cv::Mat& p) { p.rowRange(18, 20).setTo(kDarkRed); },
       {18, 19}},
      {"no edge", [](cv::Mat&) {}, {}},
      {"a bar too thick for an edge", [](cv::Mat& p) { p.rowRange(15, 20).setTo(kDarkRed); }, {}},
      {"a short mark at the bottom, as a full stop the cut reaches",
       [](cv::Mat& p) { p(cv::Rect(40, 18, 3, 2)).setTo(kWhite); },
       {}},
  };
  for (const CutCase& cutCase : cases) {
    cv::Mat picture(20, 60, CV_8UC3, kRed);
    drawText(picture, "Promo", {8, 14}, kWhite);
    // An empty `bands` list doubles as the expectation that no shape is found.
    cutCase.draw(picture);
    const cv::Mat before = picture.clone();
    const std::optional<FilledShape> shape = findShapeCutInside(picture);
    ASSERT_EQ(shape.has_value(), !cutCase.bands.empty()) << cutCase.name;
    if (!shape) continue;
    EXPECT_EQ(shape->fill, cv::Vec3b(43, 57, 192)) << cutCase.name;
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    paintAroundShape(*shape, picture, grey);
    for (int y = 0; y < picture.rows; ++y) {
      const bool band =
          std::find(cutCase.bands.begin(), cutCase.bands.end(), y) != cutCase.bands.end();
      // A band is the shape's colour now; every other row is as it was.
      const cv::Mat expected = band ? cv::Mat(1, picture.cols, CV_8UC3, kRed) : before.row(y);
      // A largest difference of 0 means that the row is identical in every channel.
      EXPECT_EQ(cv::norm(picture.row(y), expected, cv::NORM_INF), 0)
          << cutCase.name << ": row " << y;
    }
  }
  // Text on the background of an ordinary line, a letter reaching its top: nothing to paint.
  cv::Mat line(20, 60, CV_8UC3, kDarkRow);
  drawText(line, "Hello", {4, 12}, kWhite);
  // This stroke runs out of the picture's bottom edge, but it is many rows high and only a few
  // columns wide, so it fails both limits of a band.
  cv::putText(line, "l", {50, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.8, kWhite, 1, cv::LINE_AA);
  EXPECT_FALSE(findShapeCutInside(line));
}

}  // namespace
}  // namespace wintext
