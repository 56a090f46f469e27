#include "platform/ppocr/near_misses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/glyph_line.h"

namespace wintext {
namespace {

using testing::glyphReadAt;
using testing::inkOf;
using testing::textOf;

TEST(NearMisses, ANearMissCountsWhereItAloneStandsOnItsInk) {
  // "i" read over 4-9 and "e" over 18-23, their ink at 5-8 and 16-29.
  const std::vector<Glyph> ie = {glyphReadAt("i", 4, 9), glyphReadAt("e", 18, 23)};
  struct Case {
    const char* name;
    std::vector<testing::InkBlock> ink;
    Glyph nearMiss;
    const char* expected;
  } cases[] = {
      {"a full stop on ink of its own",
       {{5, 8}, {11, 14}, {16, 29}},
       glyphReadAt(".", 9, 18),
       "i.e"},
      {"no ink under it", {{5, 8}, {16, 29}}, glyphReadAt(".", 9, 15), "ie"},
      {"ink that runs into a glyph's", {{5, 8}, {11, 29}}, glyphReadAt(".", 9, 18), "ie"},
      {"before the first glyph", {{0, 3}, {5, 8}, {16, 29}}, glyphReadAt("-", 0, 4), "-ie"},
      {"after the last", {{5, 8}, {16, 29}, {40, 42}}, glyphReadAt(".", 36, 44), "ie."},
      // Letters and digits are the recogniser's own steps' business; brackets are paired already.
      {"a letter", {{5, 8}, {11, 14}, {16, 29}}, glyphReadAt("l", 9, 18), "ie"},
      {"a bracket", {{5, 8}, {11, 14}, {16, 29}}, glyphReadAt("(", 9, 18), "ie"},
      {"a wide character", {{5, 8}, {11, 14}, {16, 29}}, glyphReadAt("。", 9, 18), "ie"},
  };
  for (const Case& c : cases) {
    const std::vector<Glyph> glyphs = withNearMissesOnLoneInk(ie, {c.nearMiss}, inkOf(c.ink));
    EXPECT_EQ(textOf(glyphs), c.expected) << c.name;
  }
  // Beside a Chinese character nothing is taken: its parts stand apart in ink.
  const std::vector<Glyph> chinese = {glyphReadAt("川", 4, 9), glyphReadAt("e", 18, 23)};
  EXPECT_EQ(textOf(withNearMissesOnLoneInk(chinese, {glyphReadAt(".", 9, 18)},
                                           inkOf({{5, 8}, {11, 14}, {16, 29}}))),
            "川e");
}

}  // namespace
}  // namespace wintext
