#include "platform/ppocr/near_misses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// A glyph read over the columns [left, right) of the line picture.
Glyph readAt(const std::string& text, double left, double right) {
  Glyph glyph;
  glyph.text = text;
  glyph.kind = kindOf(text);
  glyph.probability = 0.9f;
  glyph.stepLeft = left;
  glyph.stepRight = right;
  return glyph;
}

/// Ink in the columns of `runs`, each [left, right), over a line 60 columns wide.
LineInk inkIn(const std::vector<std::pair<int, int>>& runs) {
  std::vector<int> top(60, -1), bottom(60, -1);
  for (const auto& [left, right] : runs) {
    for (int x = left; x < right; ++x) {
      top[x] = 10;
      bottom[x] = 20;
    }
  }
  return LineInk(top, bottom);
}

std::string textOf(const std::vector<Glyph>& glyphs) {
  std::string text;
  for (const Glyph& glyph : glyphs) text += glyph.text;
  return text;
}

TEST(NearMisses, ANearMissCountsWhereItAloneStandsOnItsInk) {
  // "i" read over 4-9 and "e" over 18-23, their ink at 5-8 and 16-29.
  const std::vector<Glyph> ie = {readAt("i", 4, 9), readAt("e", 18, 23)};
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ink;
    Glyph nearMiss;
    const char* expected;
  } cases[] = {
      {"a full stop on ink of its own", {{5, 8}, {11, 14}, {16, 29}}, readAt(".", 9, 18), "i.e"},
      {"no ink under it", {{5, 8}, {16, 29}}, readAt(".", 9, 15), "ie"},
      {"ink that runs into a glyph's", {{5, 8}, {11, 29}}, readAt(".", 9, 18), "ie"},
      {"before the first glyph", {{0, 3}, {5, 8}, {16, 29}}, readAt("-", 0, 4), "-ie"},
      {"after the last", {{5, 8}, {16, 29}, {40, 42}}, readAt(".", 36, 44), "ie."},
      // Letters and digits are the recogniser's own steps' business; brackets are paired already.
      {"a letter", {{5, 8}, {11, 14}, {16, 29}}, readAt("l", 9, 18), "ie"},
      {"a bracket", {{5, 8}, {11, 14}, {16, 29}}, readAt("(", 9, 18), "ie"},
      {"a wide character", {{5, 8}, {11, 14}, {16, 29}}, readAt("。", 9, 18), "ie"},
  };
  for (const Case& c : cases) {
    const std::vector<Glyph> glyphs = withNearMissesOnLoneInk(ie, {c.nearMiss}, inkIn(c.ink));
    EXPECT_EQ(textOf(glyphs), c.expected) << c.name;
  }
  // Beside a Chinese character nothing is taken: its parts stand apart in ink.
  const std::vector<Glyph> chinese = {readAt("川", 4, 9), readAt("e", 18, 23)};
  EXPECT_EQ(textOf(withNearMissesOnLoneInk(chinese, {readAt(".", 9, 18)},
                                           inkIn({{5, 8}, {11, 14}, {16, 29}}))),
            "川e");
}

}  // namespace
}  // namespace wintext
