#include "platform/ppocr/unread_ink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/glyph_line.h"

namespace wintext {
namespace {

constexpr double kEm = 20;  // pixels

using testing::glyphReadAt;
using testing::inkOf;
using testing::textOf;

TEST(UnreadInk, ACharacterSizedRunNoGlyphReachesIsUnread) {
  // "3" read over 22-28 and "7" over 33-39, their ink at 20-30 and 32-42, rows 4-18.
  const std::vector<Glyph> digits = {glyphReadAt("3", 22, 28), glyphReadAt("7", 33, 39)};
  const testing::InkBlock three{20, 30, 4, 18}, seven{32, 42, 4, 18};
  struct Case {
    const char* name;
    testing::InkBlock other;
    std::vector<InkSpan> expected;
  } cases[] = {
      {"a sign before the number", {6, 17, 4, 18}, {{6, 17}}},
      {"after it", {45, 56, 4, 18}, {{45, 56}}},
      {"a stroke, too narrow", {13, 16, 4, 18}, {}},
      {"a full stop, too low", {12, 17, 15, 18}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unreadInk(digits, inkOf({c.other, three, seven}), kEm), c.expected) << c.name;
  }
  // A sign whose ink runs into the number's leaves the end of the run beyond the steps.
  EXPECT_EQ(unreadInk(digits, inkOf({{10, 30, 4, 18}, seven}), kEm),
            (std::vector<InkSpan>{{10, 22}}));
  // An "f" that starts a number is how a pound sign reads; one inside a word is a letter.
  const testing::InkBlock f{6, 17, 4, 18};
  EXPECT_EQ(unreadInk({glyphReadAt("f", 9, 14), glyphReadAt("3", 22, 28)}, inkOf({f, three}), kEm),
            (std::vector<InkSpan>{{6, 17}}));
  EXPECT_EQ(unreadInk({glyphReadAt("o", 0, 4), glyphReadAt("f", 9, 14), glyphReadAt("3", 22, 28)},
                      inkOf({{0, 5, 8, 18}, f, three}), kEm),
            std::vector<InkSpan>{});
  // Beside a Chinese character nothing counts: its parts stand apart in ink.
  EXPECT_EQ(unreadInk({glyphReadAt("川", 22, 28)}, inkOf({{6, 17, 4, 18}, three}), kEm),
            std::vector<InkSpan>{});
  EXPECT_EQ(unreadInk({glyphReadAt("川", 22, 28)}, inkOf({{10, 30, 4, 18}}), kEm),
            std::vector<InkSpan>{});
  // Ink a glyph's steps reach is read, however far its own ink spreads.
  EXPECT_EQ(unreadInk({glyphReadAt("3", 12, 28), glyphReadAt("7", 33, 39)},
                      inkOf({{6, 17, 4, 18}, three, seven}), kEm),
            std::vector<InkSpan>{});
}

TEST(UnreadInk, ARunIsNamedByTheOnlyCharacterTheOtherReaderReadThereThatTheListLacks) {
  const CharacterSet characters({"3", "7", "¥", "$"});
  const std::vector<InkSpan> runs = {{6, 17}};
  struct Case {
    const char* name;
    std::vector<OtherReading> others;
    const char* expected;
  } cases[] = {
      {"a pound sign", {{"£", 6, 16, 0.9f}, {"3", 20, 30, 0.9f}}, "£"},
      {"a sign the list has", {{"¥", 6, 16, 0.9f}}, ""},
      {"a letter", {{"E", 6, 16, 0.9f}}, ""},
      {"two characters over the run", {{"-", 6, 11, 0.9f}, {"~", 11, 16, 0.9f}}, ""},
      {"a character off the run", {{"£", 14, 24, 0.9f}}, ""},
      {"nothing read", {}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<NamedInk> named = namedUnreadInk(runs, c.others, characters);
    std::string text;
    for (const NamedInk& ink : named) {
      text += ink.text;
      EXPECT_EQ(ink.span, runs[0]) << c.name;
    }
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(UnreadInk, NamedInkTakesItsPlaceInTheLine) {
  const std::vector<Glyph> digits = {glyphReadAt("3", 22, 28), glyphReadAt("7", 33, 39)};
  const std::vector<Glyph> glyphs =
      withNamedInk(digits, {{{45, 56}, "€", 0.8f}, {{6, 17}, "£", 0.7f}});
  EXPECT_EQ(textOf(glyphs), "£37€");
  // A glyph read on the run gives way.
  EXPECT_EQ(textOf(withNamedInk({glyphReadAt("f", 9, 14), glyphReadAt("3", 22, 28)},
                                {{{6, 17}, "£", 0.7f}})),
            "£3");
  EXPECT_EQ(glyphs[0].stepLeft, 6);
  EXPECT_EQ(glyphs[0].stepRight, 17);
  EXPECT_FLOAT_EQ(glyphs[0].probability, 0.7f);
  EXPECT_FALSE(glyphs[0].spaceRead);
  // The space read before the number was read before its sign.
  std::vector<Glyph> spaced = digits;
  spaced[0].spaceRead = true;
  spaced = withNamedInk(spaced, {{{6, 17}, "£", 0.7f}});
  EXPECT_TRUE(spaced[0].spaceRead);
  EXPECT_FALSE(spaced[1].spaceRead);
}

}  // namespace
}  // namespace wintext
