#include "platform/tesseract/line_observation.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

struct Extent {
  double left, right;  // pixels, or both negative for "no box"
};

Extent boxOf(const TextObservation& observation, ByteRange range) {
  const auto candidate = observation.topCandidates(1).at(0);
  Result<std::optional<NormalizedRect>> box = candidate->boundingBox(range);
  if (!box.ok() || !*box) return {-1, -1};
  // The image is 200 × 40 pixels.
  EXPECT_DOUBLE_EQ((*box)->y, 15.0 / 40);  // the line's bottom edge at 25
  EXPECT_DOUBLE_EQ((*box)->height, 20.0 / 40);
  return {(*box)->x * 200, ((*box)->x + (*box)->width) * 200};
}

TEST(LineObservationTest, CleansSymbolBoxesIntoWordBoxes) {
  // "ab 打开最近": two Latin symbols, then four CJK ones whose last runs on to the line's end.
  RecognizedLine line{"ab 打开最近", 0.9f, {10, 5, 190, 25}, {}};
  line.symbols = {
      {0, 1, {10, 8, 20, 25}, 0, false},  {1, 2, {22, 8, 30, 25}, 0, false},
      {3, 6, {40, 5, 60, 25}, 1, true},   {6, 9, {60, 5, 81, 25}, 1, true},
      {9, 12, {80, 5, 110, 25}, 1, true}, {12, 15, {100, 5, 190, 25}, 1, true},
  };
  const auto observation = makeLineObservation(line, 200, 40);
  const NormalizedRect lineBox = observation->boundingBox();
  EXPECT_DOUBLE_EQ(lineBox.x, 10.0 / 200);
  EXPECT_DOUBLE_EQ(lineBox.width, 180.0 / 200);
  EXPECT_EQ(observation->topCandidates(1).at(0)->string(), "ab 打开最近");
  EXPECT_FLOAT_EQ(observation->topCandidates(1).at(0)->confidence(), 0.9f);
  struct Case {
    ByteRange range;
    Extent expected;
  } cases[] = {
      {{0, 1}, {10, 20.5}},  // split half-way between the centres 15 and 26
      {{1, 2}, {20.5, 30}},   {{0, 2}, {10, 30}},
      {{3, 6}, {40, 60}},      // a CJK character ends where the next starts
      {{12, 15}, {100, 120}},  // the last one: one advance (the median step, 20) after its start
      {{3, 15}, {40, 120}},   {{0, 15}, {10, 120}},
      {{2, 3}, {-1, -1}},  // the space has no box
  };
  for (const Case& c : cases) {
    const Extent extent = boxOf(*observation, c.range);
    EXPECT_DOUBLE_EQ(extent.left, c.expected.left) << c.range.begin << "-" << c.range.end;
    EXPECT_DOUBLE_EQ(extent.right, c.expected.right) << c.range.begin << "-" << c.range.end;
  }
}

TEST(LineObservationTest, SpreadsALeadingWideRunFromTheLineStart) {
  // "打开最近 ab": the engine starts the first character at 30 although the ink starts at 10.
  RecognizedLine line{"打开最近 ab", 0.9f, {10, 5, 190, 25}, {}};
  line.symbols = {
      {0, 3, {30, 5, 45, 25}, 0, true},      {3, 6, {50, 5, 70, 25}, 0, true},
      {6, 9, {70, 5, 90, 25}, 0, true},      {9, 12, {90, 5, 150, 25}, 0, true},
      {13, 14, {150, 8, 160, 25}, 1, false}, {14, 15, {162, 8, 170, 25}, 1, false},
  };
  const auto observation = makeLineObservation(line, 200, 40);
  // The run ends one advance (20) after the last start, 110; four characters share 10..110.
  const struct {
    ByteRange range;
    Extent expected;
  } cases[] = {
      {{0, 3}, {10, 35}}, {{9, 12}, {85, 110}}, {{0, 12}, {10, 110}}, {{13, 15}, {150, 170}}};
  for (const auto& c : cases) {
    const Extent extent = boxOf(*observation, c.range);
    EXPECT_DOUBLE_EQ(extent.left, c.expected.left) << c.range.begin << "-" << c.range.end;
    EXPECT_DOUBLE_EQ(extent.right, c.expected.right) << c.range.begin << "-" << c.range.end;
  }
}

}  // namespace
}  // namespace wintext
