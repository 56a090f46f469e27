#include "platform/ppocr/word_spacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

constexpr double kEm = 100;  // pixels: every gap below a whole number of them

/// A character and the gap between its ink and the ink before it, in ems.
struct Placed {
  std::string text;
  double gapEms = 0;
  bool spaceRead = false;
};

/// The line's text with the spaces wordSpaces() sets: glyphs 10 px wide, `gapEms` apart.
std::string spaced(const std::vector<Placed>& line) {
  std::vector<Glyph> glyphs;
  std::vector<InkSpan> spans;
  int x = 0;
  for (const Placed& placed : line) {
    x += static_cast<int>(placed.gapEms * kEm + 0.5);
    glyphs.push_back({placed.text, kindOf(placed.text), placed.spaceRead, 1, 0, 0});
    spans.push_back({x, x + 10});
    x += 10;
  }
  const std::vector<bool> spaces = wordSpaces(glyphs, spans, kEm);
  std::string text;
  for (std::size_t i = 0; i < glyphs.size(); ++i) text += (spaces[i] ? " " : "") + glyphs[i].text;
  return text;
}

TEST(WordSpacing, GapsInEmsByWhatTheyStandBetween) {
  struct Case {
    std::vector<Placed> line;
    std::string text;
  } cases[] = {
      // Latin: a word gap, less where the recogniser read a space.
      {{{"a"}, {"b", 0.21}}, "ab"},
      {{{"a"}, {"b", 0.22}}, "a b"},
      {{{"a"}, {"b", 0.12, true}}, "a b"},
      {{{"a"}, {"b", 0.11, true}}, "ab"},
      // CJK and Latin: a smaller gap; between CJK characters or next to full-width punctuation,
      // never.
      {{{"东"}, {"a", 0.18}}, "东 a"},
      {{{"东"}, {"a", 0.17}}, "东a"},
      {{{"东"}, {"京", 2.0, true}}, "东京"},
      {{{"a"}, {"，", 2.0}}, "a，"},
      {{{"（"}, {"a", 2.0}}, "（a"},
      // Numbers and times hold together up to a column's gap; a sign keeps closer than a word.
      {{{"1"}, {":", 0.44}, {"2", 0.44}}, "1:2"},
      {{{"1"}, {"2", 0.45}}, "1 2"},
      {{{"-"}, {"5", 0.29}}, "-5"},
      {{{"-"}, {"5", 0.3}}, "- 5"},
      // "%" joins the number before it, a sign the one after it.
      {{{"5"}, {"%", 0.3}}, "5%"},
      {{{"a"}, {"%", 0.3}}, "a %"},
  };
  for (const Case& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, TheEmComesFromTheInkHeightAndWhatTheLineHolds) {
  struct Case {
    std::vector<std::string> texts;
    double inkHeight;  // for a 10 px em
  } cases[] = {
      {{"东", "a"}, 9},        // CJK
      {{"g", "h"}, 9.5},       // ascender to descender
      {{"g", "y"}, 7.5},       // x-height and descender
      {{"A", "1"}, 7.3},       // capitals and digits
      {{"a", "c", "e"}, 5.3},  // x-height
  };
  for (const Case& c : cases) {
    std::vector<Glyph> glyphs;
    for (const std::string& text : c.texts) glyphs.push_back({text, kindOf(text), false, 1, 0, 0});
    EXPECT_NEAR(emHeight(glyphs, c.inkHeight), 10, 1e-9) << c.texts[0];
  }
}

}  // namespace
}  // namespace wintext
