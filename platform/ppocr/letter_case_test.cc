#include "platform/ppocr/letter_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

constexpr double kEm = 20;
/// Rows of a made-up line: capitals and ascenders from 4, the x-height from 9, the baseline at 20
/// and descenders to 25.
constexpr int kTall = 4, kXHeight = 9, kBaseline = 20, kDescender = 25;

/// A made-up glyph of a line, 10 px wide with 2 px between glyphs: its text, its runner-up ("" for
/// none) and the rows its ink takes.
struct Drawn {
  std::string text;
  std::string runnerUp = {};
  int top = kXHeight;
  int bottom = kBaseline;
};

std::string caseOf(const std::vector<Drawn>& line, double em = kEm) {
  std::vector<Glyph> glyphs;
  std::vector<InkSpan> spans;
  std::vector<int> tops, bottoms;
  for (const Drawn& drawn : line) {
    Glyph glyph;
    glyph.text = drawn.text;
    glyph.kind = kindOf(drawn.text);
    glyph.probability = 0.8f;
    glyph.runnerUp = drawn.runnerUp;
    glyph.runnerUpProbability = drawn.runnerUp.empty() ? 0.0f : 0.15f;
    glyphs.push_back(glyph);
    const int left = static_cast<int>(tops.size());
    spans.push_back({left, left + 10});
    tops.insert(tops.end(), 10, drawn.top);
    bottoms.insert(bottoms.end(), 10, drawn.bottom);
    tops.insert(tops.end(), 2, -1);
    bottoms.insert(bottoms.end(), 2, -1);
  }
  const LineInk ink(tops, bottoms);
  std::string text;
  for (const Glyph& glyph : withLetterCaseFromInk(glyphs, spans, ink, em)) text += glyph.text;
  return text;
}

TEST(LetterCase, ALetterTakesTheCaseItsInkShowsWhereItWasReadInBoth) {
  const Drawn a{"a"}, n{"n"}, l{"l", "", kTall}, seven{"7", "", kTall}, dot{".", "", 18};
  struct Case {
    const char* name;
    std::vector<Drawn> line;
    const char* expected;
  } cases[] = {
      // By the top: as high as "l" is a capital, at the x-height of "a" and "n" a small letter.
      {"a small w read as a capital", {{"W", "w", kXHeight}, a, l, l}, "wall"},
      {"a capital W read as small", {{"w", "W", kTall}, a, l, l}, "Wall"},
      {"read right", {{"W", "w", kTall}, a, l, l}, "Wall"},
      {"no other case read", {{"W", "", kXHeight}, a, l, l}, "Wall"},
      {"another runner-up", {{"W", "V", kXHeight}, a, l, l}, "Wall"},
      // The heights must show: no small letter of known height, or no tall one.
      {"no x-height shows", {{"W", "w", kXHeight}, l, l}, "Wll"},
      {"no tall letter shows", {{"W", "w", kXHeight}, a, n}, "Wan"},
      {"heights too close", {{"W", "w", 8}, {"a", "", 8}, {"l", "", 7}}, "Wal"},
      // By the bottom: a small "p" reaches below the baseline set by the other letters and digits.
      {"pp. read Pp.",
       {{"P", "p", kXHeight, kDescender}, {"p", "P", kXHeight, kDescender}, dot, seven},
       "pp.7"},
      {"a capital P read small", {{"p", "P", kTall, kBaseline}, a, n}, "Pan"},
      {"no baseline shows", {{"P", "p", kXHeight, kDescender}}, "P"},
      // A comma's tail reaches below the baseline; a full stop ends on it.
      {"a comma read as a stop", {seven, {".", ",", 17, 23}, seven}, "7,7"},
      {"a stop read as a comma", {seven, {",", ".", 18, 20}, seven}, "7.7"},
      {"a stop read right", {seven, {".", ",", 18, 20}, seven}, "7.7"},
      // A letter "x" ends on the baseline, a "×" above it.
      {"a letter x read as a sign", {{"\u00D7", "x"}, a, n}, "xan"},
      {"a sign read as a letter x", {seven, {"x", "\u00D7", 11, 17}, seven}, "7\u00D77"},
      {"a sign two rows above the baseline", {seven, {"x", "\u00D7", 10, 18}, seven}, "7\u00D77"},
      {"a letter x a row above the baseline", {seven, {"x", "\u00D7", 10, 19}, seven}, "7x7"},
      {"a sign read right", {seven, {"\u00D7", "x", 11, 17}, seven}, "7\u00D77"},
      {"a letter x read right", {{"x", "\u00D7"}, a, n}, "xan"},
      {"a sign with no letter x read", {seven, {"\u00D7", "", kXHeight}, seven}, "7\u00D77"},
      {"no baseline shows for the sign", {{"\u00D7", "x"}}, "\u00D7"},
      // A capital "J" descends in many fonts: "j" and "J" are left as read.
      {"j and J", {{"j", "J", kTall, kDescender}, a, n}, "jan"},
  };
  for (const Case& c : cases) EXPECT_EQ(caseOf(c.line), c.expected) << c.name;
}

TEST(LetterCase, ACommaReachesBelowTheBaselineFurtherThanAFullStopsOvershoot) {
  // The line's baseline is row 20; each mark was read as the other one too.
  const Drawn seven{"7", "", kTall};
  struct Case {
    const char* name;
    double em;
    Drawn mark;
    const char* expected;
  } cases[] = {
      // Two rows in an em of 40 px (a 20 px line enlarged twice) is 0.05 em: a light font's short
      // tail.
      {"a short tail two rows below", 40, {".", ",", 17, 22}, "7,7"},
      // A round full stop may end a row below the line's flat letters, even where a row is 0.05 em.
      {"a full stop a row below", 20, {",", ".", 18, 21}, "7.7"},
      // In small text at 1x a comma's tail is a single row, 0.07 em of a 15 px em.
      {"a one-row tail in small text", 15, {".", ",", 17, 21}, "7,7"},
      // In large text two rows are a full stop's overshoot, far short of a comma's tail.
      {"a full stop two rows below in large text", 80, {",", ".", 16, 22}, "7.7"},
  };
  for (const Case& c : cases) EXPECT_EQ(caseOf({seven, c.mark, seven}, c.em), c.expected) << c.name;
}

}  // namespace
}  // namespace wintext
