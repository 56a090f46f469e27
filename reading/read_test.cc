/*
 * Runs the whole reading path, from region list to JSON records, against a fake recogniser. The
 * fake hands out queued answers in order and logs each call, so the tests can see how many regions
 * reached it, how wide the pictures were and which options came along. It also succeeds when
 * nothing is queued, which the tests about rectangles and sizes rely on. Picture content plays no
 * part, so plain grey images are enough.
 */
#include "reading/read.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/fake/fake_text_recognizer.h"

namespace wintext {
namespace {

using nlohmann::json;

Image greyImage(int width, int height) {
  return Image(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 128));
}

const std::vector<std::string> kLanguages{"zh-Hans", "en-US"};

/// Options for reading `regions` at `scale` pixels per unit, accurately in kLanguages.
ReadOptions optionsFor(double scale, std::optional<RegionList> regions, double minScale = 2) {
  // Designated initialisers must stay in the order in which ReadOptions declares its fields, or
  // this does not compile.
  return {.scale = scale,
          .regions = std::move(regions),
          .recognition = {Level::kAccurate, kLanguages},
          .minScale = minScale};
}

// No list means the whole image, here 1920 / 2 by 1081 / 2 units, while an empty list means no
// records at all. Skipped entries leave no placeholder, so a record's index can differ from its
// index in the request.
TEST(ReadTest, KeepsFourNumberRegionsInOrder) {
  struct Case {
    std::optional<RegionList> regions;
    json expectedRects;
    std::size_t expectedRecognitions;
  } cases[] = {
      {std::nullopt, {{0, 0, 960, 540.5}}, 1},
      {RegionList{}, json::array(), 0},
      {RegionList{{1, 2, 3}}, json::array(), 0},
      {RegionList{{0, 0, 10, 10}, {1, 2, 3}, {5, 5, 10, 10}, {}, {1, 2, 3, 4, 5}},
       {{0, 0, 10, 10}, {5, 5, 10, 10}},
       2},
      {RegionList{{10.25, 20.04, 100, 30.05}}, {{10.3, 20, 100, 30.1}}, 1},
      {RegionList{{30, 40, -20, -10.04}}, {{10, 30, 20, 10}}, 1},
      // Far outside the image: reported as asked, with no text.
      {RegionList{{1e300, 1e300, 1e300, 1e300}}, {{1e300, 1e300, 1e300, 1e300}}, 0},
  };
  const Image image = greyImage(1920, 1081);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedRects.dump());
    // A new recogniser for each case starts the call log at zero.
    FakeTextRecognizer recognizer;
    Result<json> records = read(image, optionsFor(2, c.regions), recognizer);
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), c.expectedRects.size());
    for (std::size_t i = 0; i < records->size(); ++i) {
      EXPECT_EQ((*records)[i].at("rect"), c.expectedRects[i]);
      EXPECT_EQ((*records)[i].size(), 2u);
    }
    EXPECT_EQ(recognizer.calls().size(), c.expectedRecognitions);
  }
}

// The cut is 20 × scale pixels wide before enlarging. At scale 1.5 that is 30 pixels, and 30 × 2 /
// 1.5 = 40. At scale 4 with minScale 2 the factor is 0.5, which leaves the 80 pixels as they are.
// A minScale that is not a number ends at the cap: 20 × 4 = 80.
TEST(ReadTest, EnlargesCutOutsByMinScaleOverScaleCappedAtFour) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double scale, minScale;
    int expectedWidth;  // of a region 20 units wide
  } cases[] = {
      {2, 2, 40},    {1, 2, 40}, {1.5, 2, 40},  {0.5, 2, 40}, {4, 2, 80},  {4, 8, 160},
      {1, kNaN, 80}, {1, 3, 60}, {1, 1.01, 20}, {1, 100, 80}, {2, -1, 40},
  };
  const Image image = greyImage(400, 400);
  for (const Case& c : cases) {
    FakeTextRecognizer recognizer;
    Result<json> records =
        read(image, optionsFor(c.scale, RegionList{{0, 0, 20, 20}}, c.minScale), recognizer);
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(recognizer.calls().size(), 1u);
    EXPECT_EQ(recognizer.calls()[0].width, c.expectedWidth) << c.scale << " " << c.minScale;
  }
}

TEST(ReadTest, PassesLevelAndLanguagesOn) {
  const Image image = greyImage(100, 100);
  for (Level level : {Level::kAccurate, Level::kFast}) {
    FakeTextRecognizer recognizer;
    const ReadOptions options{
        .scale = 1, .regions = std::nullopt, .recognition = {level, {"xx", "en"}}, .minScale = 1};
    ASSERT_TRUE(read(image, options, recognizer).ok());
    ASSERT_EQ(recognizer.calls().size(), 1u);
    EXPECT_EQ(recognizer.calls()[0].options.level, level);
    // The fast level must arrive with an empty list even though the caller named languages.
    const std::vector<std::string> expected =
        level == Level::kFast ? std::vector<std::string>{} : std::vector<std::string>{"xx", "en"};
    EXPECT_EQ(recognizer.calls()[0].options.languages, expected);
  }
}

// The first region covers pixels 280 to 320 by 180 to 220 and is clipped to 20 × 20, an area of 10
// × 10 units. "rect" keeps the 20 × 20 units asked for, while the text box is mapped into the
// clipped area.
TEST(ReadTest, DescribesTextInTheClippedAreaAndSkipsMissedRegions) {
  FakeTextRecognizer recognizer;
  recognizer.queueAnswer(makeFakeObservations({{{0, 0, 1, 1}, FakeCandidate("half", 0.5f)}}));
  // 300 × 200 pixels at scale 2: 150 × 100 units. The first region is half outside.
  const Image image = greyImage(300, 200);
  Result<json> records =
      read(image, optionsFor(2, RegionList{{140, 90, 20, 20}, {500, 500, 10, 10}}), recognizer);
  ASSERT_TRUE(records.ok());
  const json expected = json::array({
      {{"rect", {140, 90, 20, 20}},
       {"texts", {{{"x", 140}, {"y", 90}, {"w", 10}, {"h", 10}, {"t", "half"}, {"c", 0.5}}}}},
      {{"rect", {500, 500, 10, 10}}, {"texts", json::array()}},
  });
  EXPECT_EQ(*records, expected);
  ASSERT_EQ(recognizer.calls().size(), 1u);
  EXPECT_EQ(recognizer.calls()[0].width, 20);
}

TEST(ReadTest, RecognitionFailureFailsTheWholeCall) {
  FakeTextRecognizer recognizer;
  recognizer.queueAnswer(ObservationList{});
  recognizer.queueAnswer(Error::failure("recognizer: broken"));
  const Image image = greyImage(100, 100);
  Result<json> records =
      read(image, optionsFor(1, RegionList{{0, 0, 10, 10}, {10, 10, 10, 10}, {20, 20, 10, 10}}, 1),
           recognizer);
  ASSERT_FALSE(records.ok());
  EXPECT_EQ(records.error(), Error::failure("recognizer: broken"));
  // The first region succeeded and the second failed, so the third must not be tried and the first
  // one's record is not returned.
  EXPECT_EQ(recognizer.calls().size(), 2u);
}

TEST(ReadTest, RefusesScalesThatGiveNoRegionUnits) {
  const double kInf = std::numeric_limits<double>::infinity();
  const Image image = greyImage(100, 100);
  // 1e-320 is positive and finite, so it passes the check on the scale itself. It fails later,
  // because 100 / 1e-320 overflows to infinity and a reply cannot carry that.
  for (double scale : {0.0, -2.0, kInf, std::numeric_limits<double>::quiet_NaN(), 1e-320}) {
    FakeTextRecognizer recognizer;
    Result<json> records = read(image, optionsFor(scale, std::nullopt), recognizer);
    ASSERT_FALSE(records.ok()) << scale;
    // Just the code is compared, as the two kinds of refusal have different messages.
    EXPECT_EQ(records.error().code(), ErrorCode::kFailed);
  }
}

}  // namespace
}  // namespace wintext
