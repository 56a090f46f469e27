#include "platform/ppocr/unread_ink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

constexpr double kEm = 20;  // pixels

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

/// A run of ink: columns [left, right), rows [top, bottom).
struct InkRun {
  int left, right, top, bottom;
};

/// Ink in `runs` over a line 60 columns wide.
LineInk inkIn(const std::vector<InkRun>& runs) {
  std::vector<int> top(60, -1), bottom(60, -1);
  for (const InkRun& run : runs) {
    for (int x = run.left; x < run.right; ++x) {
      top[x] = run.top;
      bottom[x] = run.bottom;
    }
  }
  return LineInk(top, bottom);
}

std::string textOf(const std::vector<Glyph>& glyphs) {
  std::string text;
  for (const Glyph& glyph : glyphs) text += glyph.text;
  return text;
}

TEST(UnreadInk, ACharacterSizedRunNoGlyphReachesIsUnread) {
  // "3" read over 22-28 and "7" over 33-39, their ink at 20-30 and 32-42, rows 4-18.
  const std::vector<Glyph> digits = {readAt("3", 22, 28), readAt("7", 33, 39)};
  const InkRun three{20, 30, 4, 18}, seven{32, 42, 4, 18};
  struct Case {
    const char* name;
    InkRun other;
    std::vector<InkSpan> expected;
  } cases[] = {
      {"a sign before the number", {6, 17, 4, 18}, {{6, 17}}},
      {"after it", {45, 56, 4, 18}, {{45, 56}}},
      {"a stroke, too narrow", {13, 16, 4, 18}, {}},
      {"a full stop, too low", {12, 17, 15, 18}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unreadInk(digits, inkIn({c.other, three, seven}), kEm), c.expected) << c.name;
  }
  // A sign whose ink runs into the number's leaves the end of the run beyond the steps.
  EXPECT_EQ(unreadInk(digits, inkIn({{10, 30, 4, 18}, seven}), kEm),
            (std::vector<InkSpan>{{10, 22}}));
  // An "f" that starts a number is how a pound sign reads; one inside a word is a letter.
  const InkRun f{6, 17, 4, 18};
  EXPECT_EQ(unreadInk({readAt("f", 9, 14), readAt("3", 22, 28)}, inkIn({f, three}), kEm),
            (std::vector<InkSpan>{{6, 17}}));
  EXPECT_EQ(unreadInk({readAt("o", 0, 4), readAt("f", 9, 14), readAt("3", 22, 28)},
                      inkIn({{0, 5, 8, 18}, f, three}), kEm),
            std::vector<InkSpan>{});
  // Beside a Chinese character nothing counts: its parts stand apart in ink.
  EXPECT_EQ(unreadInk({readAt("川", 22, 28)}, inkIn({{6, 17, 4, 18}, three}), kEm),
            std::vector<InkSpan>{});
  EXPECT_EQ(unreadInk({readAt("川", 22, 28)}, inkIn({{10, 30, 4, 18}}), kEm),
            std::vector<InkSpan>{});
  // Ink a glyph's steps reach is read, however far its own ink spreads.
  EXPECT_EQ(unreadInk({readAt("3", 12, 28), readAt("7", 33, 39)},
                      inkIn({{6, 17, 4, 18}, three, seven}), kEm),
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
  const std::vector<Glyph> digits = {readAt("3", 22, 28), readAt("7", 33, 39)};
  const std::vector<Glyph> glyphs =
      withNamedInk(digits, {{{45, 56}, "€", 0.8f}, {{6, 17}, "£", 0.7f}});
  EXPECT_EQ(textOf(glyphs), "£37€");
  // A glyph read on the run gives way.
  EXPECT_EQ(textOf(withNamedInk({readAt("f", 9, 14), readAt("3", 22, 28)}, {{{6, 17}, "£", 0.7f}})),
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
