#include "platform/ppocr/line_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace wintext {
namespace {

/// Ink drawn as a row of columns: '#' holds ink, anything else none.
LineInk inkOf(const std::string& columns) {
  std::vector<int> top, bottom;
  for (char c : columns) {
    top.push_back(c == '#' ? 0 : -1);
    bottom.push_back(c == '#' ? 1 : -1);
  }
  return LineInk(top, bottom);
}

TEST(LinePieces, LongLinesAreCutInTheWidestGapsWithinTheAllowance) {
  using Pieces = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::string ink;
    int maxWidth;
    Pieces pieces;
  } cases[] = {
      {"short enough", "##.##.##", 8, {{0, 8}}},
      // The widest gap in the second half of the allowance (columns 5..9): "..." at 7..9.
      {"one cut", "##.##.#...##.##", 10, {{0, 8}, {8, 15}}},
      // Of equal gaps, the rightmost; a gap in the first half is not taken (pieces stay long).
      {"rightmost", "#....#.#.#.####", 10, {{0, 8}, {8, 15}}},
      // No gap: cut at the allowance.
      {"solid ink", "###############", 6, {{0, 6}, {6, 12}, {12, 15}}},
      {"several", "##.##.##.##.##.##", 6, {{0, 5}, {5, 8}, {8, 11}, {11, 17}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pieces pieces = linePieces(inkOf(c.ink), c.maxWidth);
    EXPECT_EQ(pieces, c.pieces);
    for (const auto& [begin, end] : pieces) EXPECT_LE(end - begin, c.maxWidth);
  }
}

}  // namespace
}  // namespace wintext
