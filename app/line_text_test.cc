/*
 * Checks the repair, terminator and trimming functions on literal bytes. Hex escapes spell out the
 * exact UTF-8 sequences. Results are compared as whole strings, so removing too much fails as
 * surely as removing too little.
 */
#include "app/line_text.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(LineText, RepairsIllFormedUtf8WithReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(repairUtf8("plain \xE4\xB8\xAD"), "plain \xE4\xB8\xAD");
  // The literal is split because in "\xFFb" the b would be read as one more hex digit.
  EXPECT_EQ(repairUtf8("a\xFF"
                       "b"),
            "a" + replacement + "b");
  EXPECT_EQ(repairUtf8("\xE4\xB8"), replacement);                // cut short
  // C0 can start no well-formed sequence, so C0 and AF are replaced one by one.
  EXPECT_EQ(repairUtf8("\xC0\xAF"), replacement + replacement);  // overlong
  // The explicit length keeps the NUL and the b, which a plain C string would lose.
  EXPECT_EQ(repairUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(LineText, RemovesOnlyTheTerminator) {
  EXPECT_EQ(withoutTerminator("x\n"), "x");
  EXPECT_EQ(withoutTerminator("x\r\n"), "x");
  EXPECT_EQ(withoutTerminator("x\r"), "x");
  EXPECT_EQ(withoutTerminator("x\r\r\n"), "x\r");
  EXPECT_EQ(withoutTerminator("x"), "x");
}

TEST(LineText, TrimsTabsAndSpaceSeparatorsOnly) {
  struct Case {
    std::string text;
    std::string trimmedText;
  };
  const Case cases[] = {
      {" \t x y \t ", "x y"},
      {"\xC2\xA0\xE1\x9A\x80x\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80", "x"},
      {"\f", "\f"},
      {"\v x \r", "\v x \r"},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // zero-width space is not a space separator
      {"\xE2\x80\xA8"
       "x",
       "\xE2\x80\xA8"
       "x"},  // line separator is not either
      {" \t\xE3\x80\x80", ""},
      {std::string(" \0x\0 ", 5), std::string("\0x\0", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed(c.text), c.trimmedText) << c.text;
}

}  // namespace
}  // namespace wintext
