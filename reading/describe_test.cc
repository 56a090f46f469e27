/*
 * Checks how recognised lines become JSON records, with fake observations in place of a real
 * recogniser. The tests build candidates whose word boxes are keyed by byte range, pass the list
 * to describe and compare the JSON that comes back. Boxes go in normalised with a bottom-left
 * origin and come out in area coordinates measured from the top, so y is flipped. The fake list
 * also records the ranges it was asked for, so askedRanges must be read after describe has run on
 * that same list.
 */
#include "reading/describe.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_text_recognizer.h"
#include "reading/geometry.h"

namespace wintext {
namespace {

using nlohmann::json;

TEST(BoxTest, MapsNormalizedBottomLeftBoxesIntoTheArea) {
  struct Case {
    Rect area;
    NormalizedRect box;
    json expected;
  } cases[] = {
      {{10, 20, 100, 50}, {0.1, 0.2, 0.5, 0.4}, {{"x", 20}, {"y", 40}, {"w", 50}, {"h", 20}}},
      {{100, 200, 64, 16},
       {0.333, 0.1, 0.2, 0.3},
       {{"x", 121.3}, {"y", 209.6}, {"w", 12.8}, {"h", 4.8}}},
      {{1.25, 2.35, 10.04, 3.05}, {0, 0, 1, 1}, {{"x", 1.3}, {"y", 2.4}, {"w", 10}, {"h", 3.1}}},
      // Both rectangles are read in standard form.
      {{10, 20, 100, 50}, {0.6, 0.6, -0.5, -0.4}, {{"x", 20}, {"y", 40}, {"w", 50}, {"h", 20}}},
      {{110, 70, -100, -50}, {0.1, 0.2, 0.5, 0.4}, {{"x", 20}, {"y", 40}, {"w", 50}, {"h", 20}}},
  };
  for (const Case& c : cases) EXPECT_EQ(box(c.box, c.area), c.expected) << c.expected;
}

// 0.125 is exact in binary, so 12.5 hundredths is a true half and must give 13; rounding halves to
// even would give 12.
TEST(DescribeTest, RoundsConfidenceToTwoDecimalsHalvesAwayFromZero) {
  struct Case {
    float confidence;
    double expected;
  } cases[] = {{0.125f, 0.13}, {0.875f, 0.88}, {0.995f, 1.0}, {0.5f, 0.5}, {0.0f, 0.0}};
  for (const Case& c : cases) {
    const json records = describe(
        makeFakeObservations({{{0, 0, 1, 1}, FakeCandidate{"x", c.confidence}}}), {0, 0, 10, 10});
    // The comparison is exact: a rounded value stored as a float and widened again would not equal
    // the double 0.13.
    EXPECT_EQ(records.at(0).at("c").get<double>(), c.expected) << c.confidence;
  }
}

/// A candidate whose every whole word has a box: word i gets x = i / 10.
FakeCandidate candidateWithWordBoxes(const std::string& text,
                                     std::vector<std::pair<std::size_t, std::size_t>> words) {
  FakeCandidate candidate{text, 0.9f};
  for (std::size_t i = 0; i < words.size(); ++i) {
    candidate.boxes[words[i]] = {i / 10.0, 0, 0.1, 1};
  }
  return candidate;
}

// Ranges are UTF-8 byte offsets with an exclusive end. In the fourth case each Han character and
// U+3000 take three bytes, so the words lie at 0 to 6 and 9 to 15.
TEST(DescribeTest, SplitsWordsAtWhiteSpaceClusters) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> words;  // byte ranges of the words
    std::vector<std::string> expectedWords;                  // empty: no "words" key
  } cases[] = {
      {"ab  cd", {{0, 2}, {4, 6}}, {"ab", "cd"}},
      {" ab cd ", {{1, 3}, {4, 6}}, {"ab", "cd"}},
      {"single", {{0, 6}}, {}},
      {"打开\u3000最近", {{0, 6}, {9, 15}}, {"打开", "最近"}},
      {"打开最近的文件", {{0, 21}}, {}},
      {"a\u00a0b\tc", {{0, 1}, {3, 4}, {5, 6}}, {"a", "b", "c"}},
      // A combining mark after a space belongs to the space's cluster, which is white space.
      {"e\u0301 x \u0301y", {{0, 3}, {4, 5}, {8, 9}}, {"e\u0301", "x", "y"}},
      {"-02:14.6 8A", {{0, 8}, {9, 11}}, {"-02:14.6", "8A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ObservationList observations =
        makeFakeObservations({{{0, 0, 1, 1}, candidateWithWordBoxes(c.text, c.words)}});
    const json records = describe(observations, {0, 0, 100, 10});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("t"), c.text);
    // Every word's box is asked for, a lone word's too.
    const std::vector<ByteRange> asked = askedRanges(observations);
    ASSERT_EQ(asked.size(), c.words.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(asked[i].begin, c.words[i].first);
      EXPECT_EQ(asked[i].end, c.words[i].second);
    }
    if (c.expectedWords.empty()) {
      EXPECT_FALSE(records[0].contains("words"));
      continue;
    }
    ASSERT_TRUE(records[0].contains("words"));
    const json& words = records[0].at("words");
    ASSERT_EQ(words.size(), c.expectedWords.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      // Word 1 has the normalised x 0.1, which the area's width of 100 turns into 10.
      EXPECT_EQ(
          words[i],
          json({{"x", r1(i * 10.0)}, {"y", 0}, {"w", 10}, {"h", 10}, {"t", c.expectedWords[i]}}));
    }
  }
}

TEST(DescribeTest, MakesOneRecordPerObservationWithACandidate) {
  FakeCandidate twoWords{"ab cd", 0.5f};
  twoWords.boxes[{0, 2}] = {0, 0, 0.5, 1};
  twoWords.failingRanges.push_back({3, 5});
  // Empty text is still a candidate and gets a record, unlike the std::nullopt observation.
  FakeCandidate empty{"", 0.25f};
  const json records = describe(
      makeFakeObservations(
          {{{0, 0.5, 1, 0.5}, twoWords}, {{0, 0, 1, 1}, std::nullopt}, {{0, 0, 0.5, 0.5}, empty}}),
      {0, 0, 20, 10});
  const json expected = json::array({
      // One word lost its box: a single word record is not kept.
      {{"x", 0}, {"y", 0}, {"w", 20}, {"h", 5}, {"t", "ab cd"}, {"c", 0.5}},
      {{"x", 0}, {"y", 5}, {"w", 10}, {"h", 5}, {"t", ""}, {"c", 0.25}},
  });
  EXPECT_EQ(records, expected);
}

// Losing the middle word leaves two boxed words, just enough for the "words" key to stay.
TEST(DescribeTest, KeepsOnlyTheWordsThatGotABox) {
  FakeCandidate candidate{"one two three", 1};
  candidate.boxes[{0, 3}] = {0, 0, 0.2, 1};
  candidate.failingRanges.push_back({4, 7});
  candidate.boxes[{8, 13}] = {0.5, 0, 0.5, 1};
  const json records = describe(makeFakeObservations({{{0, 0, 1, 1}, candidate}}), {0, 0, 10, 4});
  const json expectedWords =
      json::array({{{"x", 0}, {"y", 0}, {"w", 2}, {"h", 4}, {"t", "one"}},
                   {{"x", 5}, {"y", 0}, {"w", 5}, {"h", 4}, {"t", "three"}}});
  EXPECT_EQ(records.at(0).at("words"), expectedWords);
}

TEST(DescribeTest, EmptyObservationListGivesAnEmptyArray) {
  const json records = describe({}, {0, 0, 10, 10});
  // A null JSON value also counts as empty, so the type needs its own check.
  EXPECT_TRUE(records.is_array());
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace wintext
