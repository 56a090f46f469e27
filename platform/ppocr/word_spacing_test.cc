#include "platform/ppocr/word_spacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/glyph_line.h"

namespace wintext {
namespace {

constexpr double kEm = 100;  // pixels: every gap below a whole number of them

using testing::Placed;

/// The line's text with the spaces wordSpaces() sets: glyphs 10 px wide, `gapEms` apart.
std::string spaced(const std::vector<Placed>& line) {
  const auto [glyphs, spans] = testing::glyphLine(line, kEm);
  const std::vector<bool> spaces = wordSpaces(glyphs, spans, kEm);
  std::string text;
  for (std::size_t i = 0; i < glyphs.size(); ++i) text += (spaces[i] ? " " : "") + glyphs[i].text;
  return text;
}

/// A line and the text it should read as.
struct SpacedLine {
  std::vector<Placed> line;
  std::string text;
};

TEST(WordSpacing, GapsInEmsByWhatTheyStandBetween) {
  const SpacedLine cases[] = {
      // Latin: a word gap, less where the recogniser read a space.
      {{{"a"}, {"b", 0.21}}, "ab"},
      {{{"a"}, {"b", 0.22}}, "a b"},
      {{{"a"}, {"b", 0.14, true}}, "a b"},
      {{{"a"}, {"b", 0.13, true}}, "ab"},
      // Beside "&", a narrower gap: "Salt & Pepper" but "B&B".
      {{{"t"}, {"&", 0.17}, {"P", 0.17}}, "t & P"},
      {{{"B"}, {"&", 0.16}, {"B", 0.16}}, "B&B"},
      // CJK and Latin: a smaller gap, less where a space was read, more next to a digit
      // ("12月4日" but "4日 07:17"); between CJK characters or next to full-width punctuation,
      // never.
      {{{"东"}, {"a", 0.21}}, "东 a"},
      {{{"东"}, {"a", 0.2}}, "东a"},
      {{{"东"}, {"a", 0.18, true}}, "东 a"},
      {{{"东"}, {"a", 0.17, true}}, "东a"},
      {{{"4"}, {"日", 0.41}, {"0", 0.42}}, "4日 0"},
      {{{"4"}, {"首", 0.18, true}}, "4 首"},
      {{{"曲"}, {"-", 0.38}, {"周", 0.38}}, "曲 - 周"},
      {{{"东"}, {"京", 2.0, true}}, "东京"},
      {{{"a"}, {"，", 2.0}}, "a，"},
      {{{"（"}, {"a", 2.0}}, "（a"},
      {{{"a"}, {"(", 0.3}, {"东", 0.3}, {")", 0.3}}, "a (东)"},
      // Numbers and times hold together up to a column's gap, whatever the recogniser read; a
      // sign keeps closer than a word.
      {{{"1"}, {":", 0.44, true}, {"2", 0.44}}, "1:2"},
      {{{"1"}, {"2", 0.45}}, "1 2"},
      {{{"-"}, {"5", 0.29}}, "-5"},
      {{{"-"}, {"5", 0.3}}, "- 5"},
      // "%" joins the number before it, a sign the one after it.
      {{{"5"}, {"%", 0.3}}, "5%"},
      {{{"a"}, {"%", 0.3}}, "a %"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, WhereTheInkTouchesTheRecognisersReadingDecides) {
  // A pill behind the text leaves no gap anywhere: only the spaces read can tell the words.
  EXPECT_EQ(spaced({{"F"}, {"i", 0}, {"s", 0}, {"h", 0}, {"C", 0, true}, {"h", 0}}), "Fish Ch");
  EXPECT_EQ(spaced({{"东"}, {"a", 0, true}}), "东 a");
  // Never between CJK characters nor inside a number.
  EXPECT_EQ(spaced({{"东"}, {"京", 0, true}}), "东京");
  EXPECT_EQ(spaced({{"1"}, {":", 0, true}, {"5", 0}}), "1:5");
}

TEST(WordSpacing, AWordGapIsWiderThanTheLinesUsualGap) {
  const SpacedLine cases[] = {
      // Monospace letters stand 0.25 apart: a word gap is twice as wide.
      {{{"f"}, {"p", 0.25}, {"s", 0.25}, {"k", 0.49}, {"H", 0.25}, {"z", 0.25}}, "fpskHz"},
      {{{"f"}, {"p", 0.25}, {"s", 0.25}, {"k", 0.5}, {"H", 0.25}, {"z", 0.25}}, "fps kHz"},
      // A light font leaves 0.15 between its letters and 0.26 between narrow ones: no word gap.
      {{{"B"}, {"r", 0.15}, {"i", 0.26}, {"g", 0.15}, {"h", 0.15}, {"t", 0.15}}, "Bright"},
      // Proportional letters stand close: the word gap alone decides.
      {{{"f"}, {"p", 0.05}, {"s", 0.05}, {"k", 0.22}, {"H", 0.05}, {"z", 0.05}}, "fps kHz"},
      {{{"f"}, {"p", 0.05}, {"s", 0.05}, {"k", 0.05}, {"H", 0.22}, {"z", 0.05}}, "fpsk Hz"},
      // Two gaps are too few to tell the usual one.
      {{{"G"}, {"B", 0.25}, {"x", 0.25}}, "G B x"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, ALoneSmallLetterAndAStopBeforeACapitalTakeANarrowerGap) {
  const SpacedLine cases[] = {
      // A small letter alone before a name ("林晓 x Emrys") stands about evenly between the words.
      {{{"晓"}, {"x", 0.23}, {"E", 0.2}, {"m", 0.05}, {"r", 0.05}}, "晓 x Emr"},
      {{{"a"}, {"x", 0.25}, {"B", 0.2}}, "a x B"},
      {{{"晓"}, {"x", 0.3}, {"E", 0.2}, {"m", 0.05}, {"r", 0.05}}, "晓 xEmr"},
      // A unit's first letter after a number is no word of its own ("6.5 dB"), nor is a word's
      // first letter split off wrongly before the small letters after it ("S ince").
      {{{"a"}, {"x", 0.25}, {"b", 0.2}}, "a xb"},
      {{{"6"}, {"d", 0.6}, {"B", 0.17}}, "6 dB"},
      // Not below a word gap read by the recogniser, nor for a capital or at the line's start.
      {{{"a"}, {"x", 0.14, true}, {"B", 0.13}}, "a xB"},
      {{{"a"}, {"X", 0.25}, {"B", 0.21}}, "a XB"},
      {{{"x"}, {"B", 0.21}}, "xB"},
      // A capital after a full stop that ends a small word: "feat. Tobiah" but "Ph.D.".
      {{{"t"}, {".", 0.05}, {"T", 0.18}}, "t. T"},
      {{{"t"}, {".", 0.05}, {"T", 0.17}}, "t.T"},
      {{{"D"}, {".", 0.05}, {"T", 0.18}}, "D.T"},
      {{{"t"}, {".", 0.05}, {"t", 0.18}}, "t.t"},
      // Both still need twice the line's usual gap: monospace letters stand 0.25 apart.
      {{{"f"}, {"e", 0.25}, {"a", 0.25}, {"t", 0.25}, {".", 0.25}, {"T", 0.3}}, "feat.T"},
      {{{"m"}, {"o", 0.25}, {"n", 0.25}, {"x", 0.5}, {"B", 0.45}, {"c", 0.25}}, "mon xBc"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, BesideASeparatorTheGapsOnBothSidesDecideTogether) {
  const SpacedLine cases[] = {
      // A leaning "/" or a condensed "-" leaves one side narrow: the mean of both decides.
      {{{"a"}, {"/", 0.12}, {"B", 0.23}}, "a / B"},
      {{{"a"}, {"-", 0.23}, {"B", 0.12}}, "a - B"},
      {{{"a"}, {"/", 0.1}, {"B", 0.22}}, "a/B"},
      {{{"W"}, {"i", 0.05}, {"-", 0.16}, {"F", 0.16}, {"i", 0.05}}, "Wi-Fi"},
      {{{"晓"}, {"-", 0.2}, {"O", 0.15}}, "晓 - O"},
      {{{"t"}, {"&", 0.17}}, "t &"},
      {{{"t"}, {"&", 0.16}}, "t&"},
      // A sign and the parts of a number or a time keep their own rules.
      {{{"a"}, {"-", 0.25}, {"5", 0.2}}, "a -5"},
      // Between numbers the "/" of a date keeps closer than one between two figures.
      {{{"7"}, {"/", 0.22}, {"2", 0.22}}, "7/2"},
      {{{"7"}, {"/", 0.18}, {"2", 0.28}}, "7 / 2"},
      // Where the ink touches, a space read still decides ("Fish & Chips" on a pill).
      {{{"h"}, {"&", 0, true}, {"C", 0, true}}, "h & C"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, BesideCjkCharactersTheirOwnGapIsTheMeasure) {
  const SpacedLine cases[] = {
      // A CJK font of narrow bearings (0.05 between its characters): a space from 0.17, the
      // narrowest typed one, next to a letter or a digit.
      {{{"周"}, {"一", 0.05}, {"帆", 0.05}, {"x", 0.17}}, "周一帆 x"},
      {{{"周"}, {"一", 0.05}, {"帆", 0.05}, {"x", 0.16}}, "周一帆x"},
      {{{"剩"}, {"余", 0.05}, {"7", 0.17}, {"6", 0.05}}, "剩余 76"},
      {{{"剩"}, {"余", 0.05}, {"7", 0.16}, {"6", 0.05}}, "剩余76"},
      // One of wide bearings (0.19): up to 0.25 is no space, next to a digit too.
      {{{"个"}, {"E", 0.25}, {"文", 0.19}, {"件", 0.19}}, "个E文件"},
      {{{"个"}, {"E", 0.26}, {"文", 0.19}, {"件", 0.19}}, "个 E文件"},
      {{{"2"}, {"个", 0.25}, {"文", 0.19}, {"件", 0.19}}, "2个文件"},
      {{{"2"}, {"个", 0.26}, {"文", 0.19}, {"件", 0.19}}, "2 个文件"},
      // Without two CJK characters side by side, the fixed gap.
      {{{"东"}, {"a", 0.2}}, "东a"},
      {{{"东"}, {"a", 0.21}}, "东 a"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, ACommaBeforeAGroupOfThreeDigitsJoinsANumber) {
  const SpacedLine cases[] = {
      // Thousands separators hold together in proportional gaps and in a monospace font's wide
      // cells, whatever the recogniser read.
      {{{"1"}, {",", 0.05}, {"2", 0.05}, {"3", 0.05}, {"4", 0.05}}, "1,234"},
      {{{"1"}, {",", 0.3}, {"2", 0.3, true}, {"3", 0.1}, {"4", 0.1}}, "1,234"},
      {{{"1"}, {",", 0.5}, {"2", 0.5}, {"3", 0.1}, {"4", 0.1}}, "1,234"},
      {{{"1"}, {",", 0.1}, {"2", 0.5}, {"3", 0.1}, {"4", 0.1}}, "1, 234"},
      {{{"1"},
        {"2", 0.05},
        {",", 0.1},
        {"5", 0.1},
        {"0", 0.05},
        {"0", 0.05},
        {",", 0.1},
        {"0", 0.1},
        {"0", 0.05},
        {"0", 0.05}},
       "12,500,000"},
      // Before any other count of digits the comma is a date's or a list's: a space where the
      // recogniser read one or where the gap after the comma is wider than the one before.
      {{{"9"}, {",", 0.05}, {"2", 0.13}, {"0", 0.05}, {"2", 0.05}, {"4", 0.05}}, "9, 2024"},
      {{{"9"}, {",", 0.05}, {"2", 0.1}, {"0", 0.05}, {"2", 0.05}, {"4", 0.05}}, "9,2024"},
      {{{"9"}, {",", 0.1}, {"2", 0.1, true}, {"0", 0.05}, {"2", 0.05}, {"4", 0.05}}, "9, 2024"},
      {{{"1"}, {",", 0.05}, {"2", 0.2}, {",", 0.05}, {"3", 0.2}}, "1, 2, 3"},
      // A decimal comma stands evenly between its digits.
      {{{"1"}, {",", 0.1}, {"5", 0.1}}, "1,5"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
}

TEST(WordSpacing, FullStopsCommasAndTheSpacesReadBesideDigits) {
  const SpacedLine cases[] = {
      // "," and "." keep to the word before them up to a column's gap ("Aug. 8", "Sat, March").
      {{{"g"}, {".", 0.44}, {"8", 0.3}}, "g. 8"},
      {{{"t"}, {",", 0.44}}, "t,"},
      {{{"g"}, {".", 0.45}}, "g ."},
      // So does ":" ("Total: $5").
      {{{"l"}, {":", 0.28}, {"$", 0.3}}, "l: $"},
      {{{"l"}, {":", 0.45}}, "l :"},
      // Between digits a decimal point or a time's colon in a monospace cell stands nearer the
      // digit after it; one apart on both sides takes its spaces ("16 : 9").
      {{{"6"}, {".", 0.475}, {"6", 0.33}}, "6.6"},
      {{{"1"}, {":", 0.453}, {"5", 0.25}}, "1:5"},
      {{{"6"}, {":", 0.5}, {"9", 0.5}}, "6 : 9"},
      // Between two digits a space read counts from 0.2 ("2014 09:56"), not a column's gap.
      {{{"4"}, {"0", 0.2, true}}, "4 0"},
      {{{"4"}, {"0", 0.19, true}}, "40"},
      // Between a letter and a digit one read counts from 0.09, between letters from 0.14.
      {{{"f"}, {"2", 0.09, true}}, "f 2"},
      {{{"f"}, {"2", 0.08, true}}, "f2"},
      {{{"0"}, {"w", 0.09, true}}, "0 w"},
  };
  for (const SpacedLine& c : cases) EXPECT_EQ(spaced(c.line), c.text);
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
