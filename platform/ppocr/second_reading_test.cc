#include "platform/ppocr/second_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wintext {
namespace {

/// A laid-out line of ASCII text whose k-th character (spaces counted) has its ink at columns
/// 10k to 10k + 8, rows 2 to 16, each read at `probability`.
LaidOutLine laidOut(const std::string& text, float probability = 0.9F) {
  LaidOutLine line;
  line.text = text;
  line.confidence = 0.9F;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == ' ') continue;
    line.glyphs.push_back(
        {at, at + 1, cv::Rect(static_cast<int>(10 * at), 2, 8, 14), probability, 0});
  }
  return line;
}

/// The second reading `text`, its k-th character at columns 10k + `offset` to 10k + offset + 8.
std::vector<OtherReading> readAgain(const std::string& text, float confidence = 0.9F,
                                    double offset = 0) {
  std::vector<OtherReading> others;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const double left = offset + 10.0 * at;
    others.push_back({text.substr(at, 1), left, left + 8, confidence});
  }
  return others;
}

/// Each glyph's text, and that every glyph names one character of the text.
std::vector<std::string> glyphTexts(const LaidOutLine& line) {
  std::vector<std::string> texts;
  for (const PlacedGlyph& glyph : line.glyphs) {
    EXPECT_LE(glyph.end, line.text.size());
    texts.push_back(line.text.substr(glyph.begin, glyph.end - glyph.begin));
  }
  return texts;
}

TEST(SecondReading, WordsWithTwoNarrowLettersSideBySideAreReadAgain) {
  struct Case {
    const char* text;
    std::vector<GlyphRun> expected;
  } cases[] = {
      {"Fulfl (Cobalt)", {{0, 5}, {5, 13}}},
      {"Otilie Lilley", {{0, 6}, {6, 12}}},
      {"Dome Sun", {}},
      // A lone narrow letter beside a word is read with it.
      {"Bril l Moon", {{0, 5}}},
      {"Ifley", {{0, 5}}},
  };
  for (const Case& c : cases) {
    const std::vector<GlyphRun> words = wordsWithNarrowPairs(laidOut(c.text));
    ASSERT_EQ(words.size(), c.expected.size()) << c.text;
    for (std::size_t k = 0; k < words.size(); ++k) {
      EXPECT_EQ(words[k].first, c.expected[k].first) << c.text;
      EXPECT_EQ(words[k].end, c.expected[k].end) << c.text;
    }
  }
  // Words the recogniser was sure of throughout are left to it: one letter unsure is enough.
  EXPECT_TRUE(wordsWithNarrowPairs(laidOut("Fulfl Otilie", 0.999F)).empty());
  LaidOutLine oneUnsure = laidOut("Fulfl Otilie", 0.999F);
  oneUnsure.glyphs[7].probability = 0.9F;
  ASSERT_EQ(wordsWithNarrowPairs(oneUnsure).size(), 1u);
  EXPECT_EQ(wordsWithNarrowPairs(oneUnsure)[0].first, 5u);
  oneUnsure.glyphs[7].probability = 0.999F;
  oneUnsure.glyphs[2].runnerUpProbability = 0.1F;
  ASSERT_EQ(wordsWithNarrowPairs(oneUnsure).size(), 1u);
  EXPECT_EQ(wordsWithNarrowPairs(oneUnsure)[0].first, 0u);
  // Words with characters beyond ASCII are left to the recogniser.
  LaidOutLine chinese;
  chinese.text = "林il";
  chinese.glyphs = {{0, 3, {0, 0, 8, 8}, 0.5F, 0},
                    {3, 4, {10, 0, 2, 8}, 0.5F, 0},
                    {4, 5, {14, 0, 2, 8}, 0.5F, 0}};
  EXPECT_TRUE(wordsWithNarrowPairs(chinese).empty());
}

TEST(SecondReading, TakesTheSecondReadingsCountOfNarrowLetters) {
  struct Case {
    const char* name;
    const char* text;
    GlyphRun word;
    const char* other;
    float confidence;
    const char* expected;
  } cases[] = {
      {"a letter added", "Fulfl (Cobalt)", {0, 5}, "Fulfil", 0.9F, "Fulfil (Cobalt)"},
      {"a letter dropped", "Kit Jjilani", {3, 10}, "Jilani", 0.9F, "Kit Jilani"},
      {"one of a pair dropped", "Satellite", {0, 9}, "Satelite", 0.9F, "Satellite"},
      {"in a run of them", "Mililiter Orbit", {0, 9}, "Milliliter", 0.9F, "Milliliter Orbit"},
      {"two, apart", "Tilfilt", {0, 7}, "Tillfillt", 0.9F, "Tillfillt"},
      {"two, too close", "Tilfat", {0, 6}, "Tillfrat", 0.9F, "Tilfat"},
      {"the second reading unsure", "Fulfl (Cobalt)", {0, 5}, "Fulfil", 0.6F, "Fulfl (Cobalt)"},
      {"a letter read as another", "Tillfjord", {0, 9}, "Tillfford", 0.9F, "Tillfjord"},
      {"one added, one dropped", "Otilie", {0, 6}, "Ottiie", 0.9F, "Otilie"},
      {"a letter read as two", "Gamet", {0, 5}, "Garnet", 0.9F, "Gamet"},
      {"a wide letter", "Gamet", {0, 5}, "Gamnet", 0.9F, "Gamet"},
      {"between digits", "511 words", {0, 3}, "51i1", 0.9F, "511 words"},
      {"between capitals", "SD", {0, 2}, "SID", 0.9F, "SD"},
      {"a capital I", "llumine", {0, 7}, "lIlumine", 0.9F, "llumine"},
      {"at the word's end", "Fulf", {0, 4}, "Fulfi", 0.9F, "Fulf"},
      {"a letter split off", "Bril l", {0, 5}, "Brill", 0.9F, "Bril l"},
      {"nothing read again", "Fulfl", {0, 5}, "", 0.9F, "Fulfl"},
  };
  for (const Case& c : cases) {
    const LaidOutLine changed =
        withSecondReadingsCount(laidOut(c.text), c.word, readAgain(c.other, c.confidence), 0.7F);
    EXPECT_EQ(changed.text, c.expected) << c.name;
    std::vector<std::string> expectedGlyphs;
    for (const char* at = c.expected; *at; ++at) {
      if (*at != ' ') expectedGlyphs.push_back(std::string(1, *at));
    }
    EXPECT_EQ(glyphTexts(changed), expectedGlyphs) << c.name;
  }
}

TEST(SecondReading, AnAddedLetterTakesItsColumnsBetweenItsNeighbours) {
  // "Fulfl": the second reading puts its "i" at columns 40-48, between the "f" (30-38) and the
  // "l" (40-48); the "l" after it moves on in the text, not on the ink.
  const LaidOutLine changed = withSecondReadingsCount(laidOut("Fulfl x"), {0, 5},
                                                      readAgain("Fulfil", 0.9F, -2), 0.7F);
  ASSERT_EQ(changed.text, "Fulfil x");
  ASSERT_EQ(changed.glyphs.size(), 7u);
  const cv::Rect added = changed.glyphs[4].box;
  EXPECT_GE(added.x, 30);
  EXPECT_LE(added.x + added.width, 48);
  EXPECT_EQ(added.y, 2);
  EXPECT_EQ(added.height, 14);
  EXPECT_EQ(changed.glyphs[5].box, cv::Rect(40, 2, 8, 14));
  EXPECT_EQ(changed.glyphs[6].box, cv::Rect(60, 2, 8, 14));
  EXPECT_FLOAT_EQ(changed.confidence, 0.9F);
}

/// The second reading `text` as one line, spaces noted, its characters at columns 10k for the
/// k-th character of `text`.
std::vector<OtherReading> readAgainSpaced(const std::string& text, float confidence = 0.9F) {
  std::vector<OtherReading> others;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == ' ') continue;
    const double left = 10.0 * at;
    others.push_back({text.substr(at, 1), left, left + 8, confidence,
                      at > 0 && text[at - 1] == ' ' && !others.empty()});
  }
  return others;
}

TEST(SecondReading, TheSpaceBetweenTwoWordsIsReadAsTheSecondReadingHasIt) {
  // The words around the space before a glyph.
  const LaidOutLine line = laidOut("on Februa ry 13");
  EXPECT_EQ(wordsAround(line, 8).first, 2u);   // "Februa" "ry"
  EXPECT_EQ(wordsAround(line, 8).end, 10u);
  EXPECT_EQ(wordsAround(line, 5).first, 2u);   // inside "Februa"
  EXPECT_EQ(wordsAround(line, 5).end, 8u);
  struct Case {
    const char* name;
    const char* text;
    std::size_t glyph;
    const char* other;
    float confidence;
    const char* expected;
  } cases[] = {
      {"a space taken out", "on Februa ry 13", 8, "February", 0.9F, "on February 13"},
      {"a space put in", "Harbourof Orchid", 7, "Harbour of", 0.9F, "Harbour of Orchid"},
      {"both read alike", "Harbour of Orchid", 7, "Harbour of", 0.9F, "Harbour of Orchid"},
      {"the second reading unsure", "on Februa ry 13", 8, "February", 0.6F, "on Februa ry 13"},
      {"other letters read", "on Februa ry 13", 8, "Febuary", 0.9F, "on Februa ry 13"},
      {"a letter read otherwise", "on Februa ry 13", 8, "Febrvary", 0.9F, "on Februa ry 13"},
  };
  for (const Case& c : cases) {
    LaidOutLine before = laidOut(c.text);
    const GlyphRun words = wordsAround(before, c.glyph);
    const LaidOutLine after = withSecondReadingsSpace(before, c.glyph, words,
                                                      readAgainSpaced(c.other, c.confidence), 0.7F);
    EXPECT_EQ(after.text, c.expected) << c.name;
    // The glyphs keep their letters and their ink.
    ASSERT_EQ(after.glyphs.size(), before.glyphs.size()) << c.name;
    for (std::size_t k = 0; k < after.glyphs.size(); ++k) {
      EXPECT_EQ(after.text.substr(after.glyphs[k].begin, 1),
                before.text.substr(before.glyphs[k].begin, 1))
          << c.name;
      EXPECT_EQ(after.glyphs[k].box, before.glyphs[k].box) << c.name;
    }
  }
}

}  // namespace
}  // namespace wintext
