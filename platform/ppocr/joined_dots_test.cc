#include "platform/ppocr/joined_dots.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace wintext {
namespace {

constexpr int kBackground = 30;
constexpr int kInk = 230;
/// A made-up line picture: stems from row 3 to row 18, each 2 columns wide in a 10-column cell.
constexpr int kRows = 22, kTop = 3, kBottom = 19, kCell = 10, kStemLeft = 4, kStemWidth = 2;

/// Ink drawn in a cell besides its stem.
enum class Extra {
  kNone,
  /// A touching neighbour's column beside the stem, broken near its top (an "i"'s edge with its
  /// gap).
  kBrokenNeighbour,
  /// A neighbour's stem after the glyph's own in its span, lighter near its top.
  kNeighbourStem,
  /// A faint edge column, lighter near the top.
  kFaintEdge,
  /// A strong column touching the stem, lighter near the top: a neighbour's edge blended into it.
  kStrongEdge,
  /// Every third row of the stem's lower half lighter: a column crossing a slanted stroke.
  kUnsteadyStem,
  /// In place of the stem, a stroke four columns wide that moves right by a column every two rows
  /// down its lower half, as an italic's does: one column still runs from its top to its bottom.
  kLeaning,
  /// In place of the stem, a weak unbroken column lighter near its top, where a letter blends into
  /// an "i" beside it whose dot stands clear of its stem.
  kBlendBesideDottedI,
};

/// What is drawn in one cell: the text read there, and how it is drawn.
struct Cell {
  std::string text;
  /// A row of the stem (counted from its top) drawn with this much less ink; -1 for none.
  int lighterRow = -1;
  int lighterBy = 0;
  /// Rows of the stem drawn at all: from its top, this many (all when 0).
  int rows = 0;
  Extra extra = Extra::kNone;
};

std::string readAfterDots(const std::vector<Cell>& cells) {
  cv::Mat grey(kRows, kCell * static_cast<int>(cells.size()), CV_8UC1, cv::Scalar(kBackground));
  std::vector<Glyph> glyphs;
  std::vector<InkSpan> spans;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& cell = cells[i];
    const int left = kCell * static_cast<int>(i);
    const int bottom = cell.rows > 0 ? kTop + cell.rows : kBottom;
    for (int y = kTop; y < bottom; ++y) {
      int level = y - kTop == cell.lighterRow ? kInk - cell.lighterBy : kInk;
      if (cell.extra == Extra::kUnsteadyStem && y - kTop >= (bottom - kTop) / 2 &&
          (y - kTop) % 3 == 0) {
        level = kInk - 80;
      }
      int from = left + kStemLeft, to = left + kStemLeft + kStemWidth;
      if (cell.extra == Extra::kLeaning) {
        const int row = y - kTop, half = (bottom - kTop) / 2;
        from = left + 3 + (row < half ? 0 : std::min((row - half) / 2 + 1, 3));
        to = from + 4;
      }
      if (cell.extra == Extra::kBlendBesideDottedI) {
        grey.at<std::uint8_t>(y, from) = y == kTop + 2 ? 110 : 150;
        for (int x = from + 1; x < from + 3; ++x) {
          grey.at<std::uint8_t>(y, x) = y == kTop + 2 ? kBackground : kInk;
        }
        to = from;
      }
      for (int x = from; x < to; ++x) {
        grey.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(level);
      }
      const int next = left + kStemLeft + kStemWidth;
      if (cell.extra == Extra::kBrokenNeighbour && y != kTop + 2) {
        grey.at<std::uint8_t>(y, next) = kInk;
      } else if (cell.extra == Extra::kNeighbourStem) {
        grey.at<std::uint8_t>(y, next + 1) = y == kTop + 3 ? kInk - 60 : kInk;
      } else if (cell.extra == Extra::kFaintEdge) {
        grey.at<std::uint8_t>(y, next) = y == kTop + 3 ? 95 : 150;
      } else if (cell.extra == Extra::kStrongEdge) {
        grey.at<std::uint8_t>(y, next) = y == kTop + 3 ? 120 : 190;
      }
    }
    Glyph glyph;
    glyph.text = cell.text;
    glyph.probability = 0.9f;
    glyph.stepLeft = left + 2;
    glyph.stepRight = left + 8;
    glyphs.push_back(glyph);
    spans.push_back({left, left + kCell});
  }
  const LineInk ink(grey, cv::Rect(0, 0, grey.cols, grey.rows));
  std::string text;
  for (const Glyph& glyph : withJoinedDotsAsI(glyphs, spans, ink)) text += glyph.text;
  return text;
}

TEST(JoinedDots, AStemReadAsLOrIIsAnIWhereARowNearItsTopHoldsLessInk) {
  struct Case {
    const char* name;
    std::vector<Cell> line;
    const char* expected;
  } cases[] = {
      // The lighter row lies between the dot and the stem.
      {"an l with a joined dot", {{"l", 2, 30}}, "i"},
      {"an I with a joined dot", {{"I", 2, 30}}, "i"},
      {"the dot two rows high", {{"l", 3, 30}}, "i"},
      {"a lighter row by 12%, as URW Gothic at 15 px", {{"l", 2, 24}}, "i"},
      {"beside a plain l", {{"l"}, {"l", 2, 40}, {"l"}}, "lil"},
      // Not an "i".
      {"a plain stem", {{"l"}}, "l"},
      {"a lighter row by 4%, as anti-aliasing may leave", {{"l", 2, 8}}, "l"},
      {"the lighter row low in the stem", {{"l", 11, 40}}, "l"},
      {"the lighter row at the very top", {{"l", 0, 60}}, "l"},
      {"a stem too short to show a dot", {{"l", 2, 40, 7}}, "l"},
      {"another letter", {{"t", 2, 40}}, "t"},
      // Only the glyph's own stem counts.
      {"a touching neighbour's column with a gap", {{"l", -1, 0, 0, Extra::kBrokenNeighbour}}, "l"},
      {"two stems in one span", {{"l", -1, 0, 0, Extra::kNeighbourStem}}, "l"},
      {"a faint edge column lighter near the top", {{"l", -1, 0, 0, Extra::kFaintEdge}}, "l"},
      {"a strong edge column lighter near the top", {{"l", -1, 0, 0, Extra::kStrongEdge}}, "l"},
      {"a column through a slanted stroke", {{"l", 2, 50, 0, Extra::kUnsteadyStem}}, "l"},
      {"an italic stroke", {{"l", 2, 50, 0, Extra::kLeaning}}, "l"},
      {"a blend beside a dotted i", {{"l", -1, 0, 0, Extra::kBlendBesideDottedI}}, "l"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAfterDots(c.line), c.expected) << c.name;
  }
}

TEST(JoinedDots, InkGivenColumnByColumnChangesNothing) {
  // Without the pixels there is no strength to weigh: every stem is left as read.
  const LineInk ink(std::vector<int>(4, 2), std::vector<int>(4, 18));
  Glyph l;
  l.text = "l";
  const std::vector<Glyph> glyphs = withJoinedDotsAsI({l}, {{0, 4}}, ink);
  EXPECT_EQ(glyphs[0].text, "l");
}

}  // namespace
}  // namespace wintext
