#include "platform/ppocr/ink_snapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// Ink drawn as a row of columns: '#' holds ink (rows 2..8), anything else none.
LineInk inkOf(const std::string& columns) {
  std::vector<int> top, bottom;
  for (char c : columns) {
    top.push_back(c == '#' ? 2 : -1);
    bottom.push_back(c == '#' ? 8 : -1);
  }
  return LineInk(top, bottom);
}

/// Glyphs read at the step ranges [left, right) in pixels.
std::vector<Glyph> glyphsAt(const std::vector<std::pair<double, double>>& steps) {
  std::vector<Glyph> glyphs;
  for (const auto& [left, right] : steps)
    glyphs.push_back({"x", GlyphKind::kLatin, false, 1, left, right});
  return glyphs;
}

TEST(SnapToInk, EachGlyphTakesTheInkBetweenTheGapsAroundIt) {
  struct Case {
    const char* name;
    std::string ink;
    std::vector<std::pair<double, double>> steps;
    std::vector<InkSpan> spans;
  } cases[] = {
      // Steps inside the glyphs: each snaps out to its ink's edges.
      {"apart", "..####..###...", {{3, 5}, {8, 10}}, {{2, 6}, {8, 11}}},
      // Touching ink splits half-way between the two steps' centres.
      {"touching", "..#########...", {{3, 4}, {8, 9}}, {{2, 6}, {6, 11}}},
      // Of two gaps between neighbours, the one nearest their middle separates them.
      {"two gaps", "##.#....##", {{0, 1}, {8, 9}}, {{0, 4}, {8, 10}}},
      // The outer glyphs reach no further than `reach` (4) from their centres.
      {"reach", "#.......##.......#", {{8, 10}}, {{8, 10}}},
      // No ink in the window: where the recogniser put it.
      {"no ink", "..........", {{3, 5}}, {{3, 5}}},
      // Steps past the picture's edge (the recogniser pads its input) stay inside it.
      {"past the edge", "##...##", {{0, 2}, {6, 20}, {30, 34}}, {{0, 2}, {5, 7}, {6, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snapToInk(glyphsAt(c.steps), inkOf(c.ink), 4), c.spans);
  }
  EXPECT_TRUE(snapToInk({}, inkOf("##"), 4).empty());
}

}  // namespace
}  // namespace wintext
