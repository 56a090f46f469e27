#include "platform/ppocr/glyph_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// A reading of `characters`, one time step each, " " standing for the space class; steps 4 px
/// wide.
std::vector<Glyph> glyphsOf(const std::vector<std::string>& characters) {
  std::vector<std::string> set;
  for (const std::string& character : characters) {
    if (character != " " && std::find(set.begin(), set.end(), character) == set.end()) {
      set.push_back(character);
    }
  }
  const CharacterSet characterSet(set);
  LineReading reading{{}, 4};
  int step = 0;
  for (const std::string& character : characters) {
    const auto found = std::find(set.begin(), set.end(), character);
    const int classIndex = character == " " ? characterSet.classCount() - 1
                                            : static_cast<int>(found - set.begin()) + 1;
    reading.characters.push_back({classIndex, step, step, 0.5f});
    step += 2;
  }
  return glyphTextOf(reading, characterSet);
}

std::string textOf(const std::vector<Glyph>& glyphs) {
  std::string text;
  for (const Glyph& glyph : glyphs) text += (glyph.spaceRead ? "_" : "") + glyph.text;
  return text;
}

TEST(GlyphText, FoldsFullWidthFormsMatchesBracketsAndKeepsSpacesRead) {
  struct Case {
    std::vector<std::string> read;
    std::string text;  // "_" marks a glyph with a space read before it
  } cases[] = {
      {{"Ｂ", "Ｐ", "Ｍ", "－", "８"}, "BPM-8"},
      // Sentence punctuation and brackets stay full-width; so do Chinese characters.
      {{"好", "，", "东", "："}, "好，东："},
      // ...unless no Chinese character stands on either side: Latin text writes them in ASCII.
      {{"1", "3", "，", " ", "2", "0"}, "13,_20"},
      {{"n", "，", "1", "：", "5", "，"}, "n,1:5,"},
      {{"2", "，", "好"}, "2，好"},
      {{"好", "，", "2"}, "好，2"},
      // Brackets follow what they hold, whatever the reading.
      {{"（", "D", "J", "版", ")"}, "（DJ版）"},
      {{"(", "R", "a", "d", "i", "o", "）"}, "(Radio)"},
      {{"（", "E", "x", "）"}, "(Ex)"},
      // A bracket without its partner follows the character on its inner side.
      {{"版", "）"}, "版）"},
      {{"a", "）"}, "a)"},
      {{"（", "东"}, "（东"},
      {{"(", "x"}, "(x"},
      // Spaces read become marks on the glyph after them; a leading one is dropped.
      {{" ", "a", " ", " ", "b", "c", " "}, "a_bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textOf(glyphsOf(c.read)), c.text);
  }
}

TEST(GlyphText, AnLAtAWordStartWhereNoWordStartsSoIsAnI) {
  struct Case {
    std::string read;  // " " marks a space set before the next glyph
    std::string text;
  } cases[] = {
      {"ldris lvanov", "Idris Ivanov"},
      {"lllumine", "Illumine"},
      {"llfracombe", "Ilfracombe"},
      {"(ldris)", "(Idris)"},
      // English words start so, or lack a vowel (units), or are too short to tell.
      {"llama lake ylld", "llama lake ylld"},
      {"5 lbs", "5 lbs"},
      {"lm", "lm"},
      // Inside a word, "l" stays.
      {"Wild", "Wild"},
      {"3ld", "3ld"},
  };
  for (const Case& c : cases) {
    std::vector<Glyph> glyphs;
    std::vector<bool> spaces;
    bool space = false;
    for (const char character : c.read) {
      if (character == ' ') {
        space = true;
        continue;
      }
      const std::string text(1, character);
      glyphs.push_back({text, kindOf(text), false, 1, 0, 0});
      spaces.push_back(space);
      space = false;
    }
    std::string text;
    for (std::size_t i = 0; const Glyph& glyph : withCapitalIAtWordStarts(glyphs, spaces)) {
      text += (spaces[i++] ? " " : "") + glyph.text;
    }
    EXPECT_EQ(text, c.text) << c.read;
  }
}

TEST(GlyphText, KindsAndPlaces) {
  const std::vector<Glyph> glyphs = glyphsOf({"a", "7", ":", "东", "，", "Ａ"});
  const GlyphKind kinds[] = {
      GlyphKind::kLatin,      GlyphKind::kDigit,           GlyphKind::kNumberPunctuation,
      GlyphKind::kWideLetter, GlyphKind::kWidePunctuation, GlyphKind::kLatin};
  ASSERT_EQ(glyphs.size(), std::size(kinds));
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].kind, kinds[i]) << glyphs[i].text;
    EXPECT_EQ(glyphs[i].stepLeft, 8.0 * i);  // every other step, 4 px each
    EXPECT_EQ(glyphs[i].stepRight, 8.0 * i + 4);
    EXPECT_FLOAT_EQ(glyphs[i].probability, 0.5f);
  }
  EXPECT_TRUE(isWide(GlyphKind::kWidePunctuation));
  EXPECT_FALSE(isWide(GlyphKind::kNumberPunctuation));
}

}  // namespace
}  // namespace wintext
