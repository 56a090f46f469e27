#include "platform/ppocr/line_finding.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

const cv::Size kPicture(200, 50);

TEST(LineFinding, LineBoxesAroundInkLeaveTheDetectorsMargins) {
  struct Case {
    cv::Rect ink;
    cv::Rect line;
  } cases[] = {
      // 0.2 of the ink's height above and below, 0.25 at each end.
      {{20, 10, 100, 20}, {15, 6, 110, 28}},
      // At least a pixel, however low the ink.
      {{20, 10, 30, 2}, {19, 9, 32, 4}},
      // Never outside the picture.
      {{0, 0, 200, 50}, {0, 0, 200, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(lineBoxAroundInk(c.ink, kPicture), c.line) << c.ink;
}

TEST(LineFinding, TheDetectorLooksUnlessTheInkIsOneLine) {
  EXPECT_EQ(lineFromInk(std::nullopt, kPicture), std::nullopt);
  const cv::Rect letters(20, 10, 100, 20);
  EXPECT_EQ(lineFromInk(InkLine{letters, letters, false}, kPicture),
            FoundLines({{cv::Rect(15, 6, 110, 28)}, false}));
  // The margins are the letters' own; a faint underscore below reaches past them only where it
  // lies further down than they reach.
  EXPECT_EQ(lineFromInk(InkLine{letters, cv::Rect(20, 10, 100, 23), false}, kPicture),
            FoundLines({{cv::Rect(15, 6, 110, 28)}, false}));
  EXPECT_EQ(lineFromInk(InkLine{letters, cv::Rect(20, 10, 100, 26), false}, kPicture),
            FoundLines({{cv::Rect(15, 6, 110, 30)}, false}));
  // One standing apart as clearly as the letters leaves the line to the detector.
  EXPECT_EQ(lineFromInk(InkLine{letters, cv::Rect(20, 10, 100, 26), true}, kPicture), std::nullopt);

  const std::vector<cv::Rect> detected{{0, 0, 50, 10}, {60, 0, 50, 10}};
  struct Case {
    const char* name;
    std::vector<cv::Rect> detected;
    std::optional<cv::Rect> textInk;
    FoundLines lines;
  } cases[] = {
      {"detected", detected, cv::Rect(20, 10, 100, 20), {detected, true}},
      {"a badge the detector missed", {}, cv::Rect(20, 10, 20, 20), {{{15, 6, 30, 28}}, false}},
      {"ink too low for a character", {}, cv::Rect(20, 10, 20, 3), {}},
      {"ink just high enough", {}, cv::Rect(20, 10, 20, 4), {{{19, 9, 22, 6}}, false}},
      {"no ink", {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesAfterDetection(c.detected, c.textInk, std::nullopt, kPicture), c.lines);
  }
}

TEST(LineFinding, DetectedBoxesOverALineReachDownToItsUnderscores) {
  // Letters over rows 10 to 30, an underscore apart below them down to row 36.
  const InkLine line{{20, 10, 100, 20}, {20, 10, 100, 26}, true};
  struct Case {
    const char* name;
    cv::Rect detected;
    cv::Rect line;
  } cases[] = {
      {"a box ending above the underscore", {15, 7, 110, 26}, {15, 7, 110, 29}},
      {"a box over part of the letters", {15, 7, 50, 26}, {15, 7, 50, 29}},
      {"a box reaching below it already", {15, 7, 110, 32}, {15, 7, 110, 32}},
      {"a box over other ink", {130, 7, 40, 26}, {130, 7, 40, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesAfterDetection({c.detected}, line.withStrokesBelow, line, kPicture),
              FoundLines({{c.line}, true}));
  }
}

TEST(LineFinding, DetectedLinesReadAsUnlikelyTextAreShapes) {
  const FoundLines detected{{{0, 0, 10, 10}}, true};
  const FoundLines fromInk{{{0, 0, 10, 10}}, false};
  EXPECT_TRUE(isText(detected, 0.5f));
  EXPECT_FALSE(isText(detected, 0.49f));
  EXPECT_TRUE(isText(fromInk, 0.1f));
}

}  // namespace
}  // namespace wintext
