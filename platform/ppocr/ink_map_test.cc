#include "platform/ppocr/ink_map.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "platform/ppocr/line_ink.h"

namespace wintext {
namespace {

/// A 120 × 40 grey picture, background 40, with `boxes` filled in 220.
cv::Mat pictureWith(const std::vector<cv::Rect>& boxes, cv::Size size = {120, 40}) {
  cv::Mat grey(size, CV_8U, cv::Scalar(40));
  for (const cv::Rect& box : boxes) grey(box) = 220;
  return grey;
}

/// The box of the letters of the single line `ink` finds, if it finds one.
std::optional<cv::Rect> lettersOf(const InkMap& ink) {
  const std::optional<InkLine> line = ink.singleLine();
  if (!line) return std::nullopt;
  return line->letters;
}

TEST(InkMap, ThinFullLinesAreBordersNotText) {
  // Text: two glyph blocks on one band of rows.
  const cv::Rect a(20, 12, 8, 14), b(32, 12, 8, 14);
  struct Case {
    const char* name;
    std::vector<cv::Rect> extra;
    std::optional<cv::Rect> inkBox;
  } cases[] = {
      {"text alone", {}, cv::Rect(20, 12, 20, 14)},
      // A grid line at the edge, up to 3 px thick, is not ink of the text...
      {"a 1 px grid line", {{0, 0, 1, 40}}, cv::Rect(20, 12, 20, 14)},
      {"a 3 px border row", {{0, 37, 120, 3}}, cv::Rect(20, 12, 20, 14)},
      // ...nor a wider one up to an eighth of the picture (120 / 8 = 15 columns)...
      {"a 15 px bar", {{100, 0, 15, 40}}, cv::Rect(20, 12, 20, 14)},
      // ...but a wider block is a shape.
      {"a 16 px block", {{100, 0, 16, 40}}, cv::Rect(20, 0, 96, 40)},
      // A line that leaves more than 15% of its length free is not a line.
      {"a broken line", {{60, 0, 1, 33}}, cv::Rect(20, 0, 41, 33)},
      {"an unbroken one", {{60, 0, 1, 34}}, cv::Rect(20, 12, 20, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cv::Rect> boxes{a, b};
    boxes.insert(boxes.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(InkMap(pictureWith(boxes)).inkBox(), c.inkBox);
  }
}

TEST(InkMap, OneLineOneBadgeOrNothing) {
  const cv::Rect a(20, 12, 8, 14), b(32, 12, 8, 14);
  EXPECT_EQ(InkMap(pictureWith({a, b})).singleLine(),
            InkLine({cv::Rect(20, 12, 20, 14), cv::Rect(20, 12, 20, 14), false}));
  // Two bands of rows: two lines.
  EXPECT_EQ(InkMap(pictureWith({a, {32, 28, 8, 8}})).singleLine(), std::nullopt);
  // Ink lower than a line of text.
  EXPECT_EQ(InkMap(pictureWith({{20, 12, 40, 5}})).singleLine(), std::nullopt);

  // A filled badge with a dark glyph inside: not a line, and its text is the glyph.
  cv::Mat badge = pictureWith({{20, 8, 40, 24}});
  badge(cv::Rect(30, 12, 10, 14)) = 40;
  const InkMap badgeInk(badge);
  EXPECT_EQ(badgeInk.singleLine(), std::nullopt);
  EXPECT_EQ(badgeInk.textBox(), cv::Rect(30, 12, 10, 14));

  // Barely varying grey levels: blank.
  cv::Mat faint(40, 120, CV_8U, cv::Scalar(100));
  faint(cv::Rect(20, 12, 20, 14)) = 131;
  EXPECT_TRUE(InkMap(faint).blank());
  EXPECT_EQ(InkMap(faint).textBox(), std::nullopt);
}

TEST(InkMap, ALineTakesFainterStrokesAtItsEndsWithinItsRows) {
  // Digits in 220 on 40; fainter strokes in 100 (a third of the digits' contrast) beside them.
  const cv::Rect a(30, 12, 8, 14), b(42, 12, 8, 14);
  struct Case {
    const char* name;
    std::vector<cv::Rect> faint;
    cv::Rect line;
  } cases[] = {
      {"a leading minus", {{20, 18, 6, 2}}, cv::Rect(20, 12, 30, 14)},
      {"a trailing full stop", {{54, 23, 2, 2}}, cv::Rect(30, 12, 26, 14)},
      {"a minus and a plus, one beside the other",
       {{10, 18, 5, 2}, {20, 18, 6, 2}},
       cv::Rect(10, 12, 40, 14)},
      // A frame's sides reach above and below the text; fringes are anti-aliasing; far strokes
      // belong to something else.
      {"a fainter frame",
       {{22, 6, 1, 26}, {57, 6, 1, 26}, {22, 6, 36, 1}, {22, 31, 36, 1}},
       cv::Rect(30, 12, 20, 14)},
      {"a fringe", {{28, 14, 1, 3}}, cv::Rect(30, 12, 20, 14)},
      {"a stroke further than a line height", {{1, 18, 6, 2}}, cv::Rect(30, 12, 20, 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat grey = pictureWith({a, b});
    for (const cv::Rect& stroke : c.faint) grey(stroke) = 100;
    EXPECT_EQ(lettersOf(InkMap(grey)), c.line);
  }
}

TEST(InkMap, ALineTakesTheStrokesBelowItThatAreItsOwn) {
  // Two letters 14 rows high over rows 12 to 26; strokes in 220 (text ink) or 100 (faint) below.
  const cv::Rect a(30, 12, 8, 14), b(50, 12, 8, 14);
  const cv::Rect letters(30, 12, 28, 14);
  struct Case {
    const char* name;
    cv::Rect stroke;
    int level;
    std::optional<cv::Rect> withStrokesBelow;
    bool apart = false;
    cv::Size size = {120, 40};
  } cases[] = {
      {"an underscore after a blank row", {40, 28, 8, 2}, 220, cv::Rect(30, 12, 28, 18), true},
      {"a faint underscore", {40, 28, 8, 2}, 100, cv::Rect(30, 12, 28, 18)},
      {"a leading underscore", {18, 28, 10, 2}, 220, cv::Rect(18, 12, 40, 18), true},
      // Text ink below the line that is not its own stroke is a second line: the detector looks.
      {"a stroke further below", {40, 32, 8, 2}, 220, std::nullopt},
      {"a faint stroke further below", {40, 32, 8, 2}, 100, letters},
      {"a line's letters below", {40, 28, 8, 8}, 220, std::nullopt},
      {"an underline under words", {20, 28, 40, 2}, 220, std::nullopt},
      {"a stroke beside the line", {0, 28, 10, 2}, 220, std::nullopt},
      {"ink cut by the picture's edge", {40, 28, 8, 2}, 220, std::nullopt, false, {120, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat grey = pictureWith({a, b}, c.size);
    grey(c.stroke) = c.level;
    const std::optional<InkLine> line = InkMap(grey).singleLine();
    EXPECT_EQ(line.has_value(), c.withStrokesBelow.has_value());
    if (!line || !c.withStrokesBelow) continue;
    // The letters' own box stays as it is: the line's margins are measured from it.
    EXPECT_EQ(line->letters, letters);
    EXPECT_EQ(line->withStrokesBelow, *c.withStrokesBelow);
    EXPECT_EQ(line->strokesApart, c.apart);
  }
}

TEST(LineInk, ColumnsAndRowsOfInkAgainstTheLinesOwnBackground) {
  cv::Mat grey = pictureWith({{20, 12, 8, 14}, {32, 16, 4, 10}});
  const LineInk ink(grey, cv::Rect(10, 0, 40, 40));
  EXPECT_EQ(ink.width(), 40);
  EXPECT_FALSE(ink.hasInk(9));
  EXPECT_TRUE(ink.hasInk(10));
  EXPECT_FALSE(ink.hasInk(18));
  EXPECT_TRUE(ink.hasInk(22));
  EXPECT_FALSE(ink.hasInk(-1));
  EXPECT_FALSE(ink.hasInk(40));
  EXPECT_EQ(ink.rows(0, 40), std::pair(12, 26));
  EXPECT_EQ(ink.rows(22, 26), std::pair(16, 26));
  EXPECT_EQ(ink.rows(18, 22), std::nullopt);
}

}  // namespace
}  // namespace wintext
