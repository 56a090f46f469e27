#include "platform/ppocr/bracket_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/glyph_line.h"

namespace wintext {
namespace {

constexpr double kEm = 100;  // pixels: every gap below a whole number of them

using testing::Placed;

/// The line's text once its brackets are set (brackets given as glyph text writes them, by what
/// they hold): glyphs 10 px wide, `gapEms` apart.
std::string withBrackets(const std::vector<Placed>& line) {
  const auto [glyphs, spans] = testing::glyphLine(line, kEm);
  std::string text;
  for (const Glyph& glyph : withBracketsSetByTheirCells(glyphs, spans, kEm)) text += glyph.text;
  return text;
}

TEST(BracketCells, ABracketAfterChineseIsFullWidthWhereItsCellLeavesEmptyInkAroundIt) {
  const struct {
    std::vector<Placed> line;
    std::string text;
  } cases[] = {
      // Full-width: its stroke near the cell's inner edge, or in its middle.
      {{{"林"}, {"(", 0.45}, {"A", 0.05}, {")", 0.05}}, "林（A）"},
      {{{"林"}, {"(", 0.3}, {"A", 0.2}, {")", 0.2}}, "林（A）"},
      // Chinese inside too: Chinese text, whatever the gaps.
      {{{"林"}, {"（", 0.1}, {"晚", 0.05}, {"）", 0.05}}, "林（晚）"},
      // ASCII: after a typed space, or none.
      {{{"林"}, {"(", 0.35}, {"A", 0.1}, {")", 0.1}}, "林(A)"},
      {{{"林"}, {"(", 0.1}, {"A", 0.05}, {")", 0.05}}, "林(A)"},
      // After Latin or a digit, and at the line's start, after punctuation or alone at its end:
      // as glyph text set it by what it holds.
      {{{"a"}, {"（", 0.6}, {"晚", 0.2}, {"）", 0.2}}, "a（晚）"},
      {{{"2"}, {"(", 0.6}, {"A", 0.2}, {")", 0.2}}, "2(A)"},
      {{{"（"}, {"晚", 0.2}, {"）", 0.2}}, "（晚）"},
      {{{"，"}, {"(", 0.6}, {"A", 0.1}, {")", 0.1}}, "，(A)"},
      {{{"林"}, {"(", 0.55}}, "林（"},
      // Each pair by its own opening bracket; a closing bracket without one is left alone.
      {{{"林"},
        {"(", 0.45},
        {"A", 0.05},
        {")", 0.05},
        {"b", 0.3},
        {"(", 0.3},
        {"C", 0.05},
        {")", 0.05}},
       "林（A）b(C)"},
      {{{"A"}, {")", 0.05}, {"林", 0.4}}, "A)林"},
  };
  for (const auto& c : cases) EXPECT_EQ(withBrackets(c.line), c.text);
}

TEST(BracketCells, FullWidthBracketsAreWidePunctuationAndASCIIOnesLatin) {
  std::vector<Glyph> glyphs = {{"林", GlyphKind::kWideLetter},
                               {"(", GlyphKind::kLatin},
                               {"A", GlyphKind::kLatin},
                               {")", GlyphKind::kLatin}};
  const std::vector<InkSpan> spans = {{0, 10}, {60, 70}, {75, 85}, {90, 100}};
  const std::vector<Glyph> set = withBracketsSetByTheirCells(glyphs, spans, kEm);
  EXPECT_EQ(set[1].kind, GlyphKind::kWidePunctuation);
  EXPECT_EQ(set[3].kind, GlyphKind::kWidePunctuation);
  glyphs[1].text = "（";
  const std::vector<InkSpan> close = {{0, 10}, {20, 30}, {35, 45}, {50, 60}};
  EXPECT_EQ(withBracketsSetByTheirCells(glyphs, close, kEm)[1].kind, GlyphKind::kLatin);
}

}  // namespace
}  // namespace wintext
