/*
 * Checks image mode from its argument helpers up to the written reply line. The table tests cover
 * option lookup, number parsing and region decoding on their own; the later tests read a 200 x 36
 * fixture image with a fake recognizer and inspect the options and cut-out sizes that reached it.
 * Standard output is captured only for runImageMode(), since readImageMode() writes nothing.
 */
#include "app/image_mode.h"

#include "app/arguments.h"
#include "platform/fake/fake_text_recognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wintext {
namespace {

// A following option is taken as the value, even a second "--scale". The row with "--scale" in
// front shows that position 0 is searched as well.
TEST(FlagValueTest, TakesTheArgumentAfterTheFirstOccurrence) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> expected;
  } cases[] = {
      {{"wintext", "--scale", "3"}, "3"},
      {{"wintext", "--scale", "3", "--scale", "4"}, "3"},
      {{"wintext", "--scale", "--fast"}, "--fast"},
      {{"wintext", "--scale"}, std::nullopt},
      {{"wintext", "--scale", "--scale"}, "--scale"},
      {{"wintext", "--Scale", "3"}, std::nullopt},
      {{"wintext", "--scale=3"}, std::nullopt},
      {{"--scale", "5"}, "5"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flagValue(c.arguments, "--scale"), c.expected) << testing::PrintToString(c.arguments);
  }
}

// The fallback is 2 and no row spells a valid 2, so an expected 2 means the text was rejected.
TEST(NumberValueTest, AcceptsWholeStrtodNumbersOnly) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<std::string> text;
    double expected;
  } cases[] = {
      {std::nullopt, 2}, {"3", 3},
      {"1e1", 10},       {"0x10", 16},
      {"-1.5", -1.5},    {"+.5", 0.5},
      {"inf", kInf},     {"-Infinity", -kInf},
      {"0", 0},          {"", 2},
      {" 3", 2},         {"\t3", 2},
      {"\n3", 2},        {"3 ", 2},
      {"3x", 2},         {"--fast", 2},
      {"3,5", 2},        {std::string("3\0", 2), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberValue(c.text, 2), c.expected) << c.text.value_or("<none>");
  }
  // Checked apart from the table because not-a-number compares unequal even to itself.
  EXPECT_TRUE(std::isnan(numberValue("nan", 2)));
}

// Rows of three, one or no numbers are accepted, as only the types are checked here and not the
// four numbers a rectangle needs. "[]" gives an empty list, which is distinct from nothing. 1e400
// is well-formed JSON but too large for a double.
TEST(DecodeRegionsTest, AcceptsOnlyArraysOfArraysOfNumbers) {
  struct Case {
    std::string text;
    std::optional<RegionList> expected;
  } cases[] = {
      {"[[1, 2, 3, 4]]", RegionList{{1, 2, 3, 4}}},
      {"[[1.5, -2e1, 3], [], [0]]", RegionList{{1.5, -20, 3}, {}, {0}}},
      {"[]", RegionList{}},
      {" [ [ 1 , 2 ] ] ", RegionList{{1, 2}}},
      {"[[1, true]]", std::nullopt},
      {"[[1, null]]", std::nullopt},
      {"[[\"1\"]]", std::nullopt},
      {"[\"a\", \"b\"]", std::nullopt},
      {"[1, 2, 3, 4]", std::nullopt},
      {"{\"a\": [1]}", std::nullopt},
      {"[[1, 2, 3, 4]", std::nullopt},
      {"[[1, 2, 3, 4]] x", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
      {"[[1e400]]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeRegions(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace wintext

namespace wintext {
namespace {

// Returns everything written to standard output and puts the exit status in `status`. The image
// path is passed on its own, so an "--image" among the arguments has no effect on which file is
// read.
std::string runCapturingOutput(const std::vector<std::string>& arguments,
                               TextRecognizer& recognizer, int& status) {
  ::testing::internal::CaptureStdout();
  status = runImageMode(arguments, WINTEXT_SOURCE_DIR "/tests/fixtures/latin.png", recognizer,
                        {"zh-Hans", "en-US"});
  return ::testing::internal::GetCapturedStdout();
}

TEST(RunImageModeTest, RecognitionFailureGivesOneFailedLineAndStatus1) {
  FakeTextRecognizer recognizer;
  // The first region succeeds with no text and the second fails; the output must still be a single
  // error line without partial results.
  recognizer.queueAnswer(ObservationList{});
  recognizer.queueAnswer(Error::failure("recognizer: broken"));
  // Not a status runImageMode() returns, so a value left unset would show.
  int status = -1;
  const std::string out = runCapturingOutput(
      {"wintext", "--image", "latin.png", "--regions", "[[0,0,50,30],[50,0,50,30]]"}, recognizer,
      status);
  EXPECT_EQ(out, "{\"error\":\"FAILED: recognizer: broken\"}\n");
  EXPECT_EQ(status, 1);
}

// The cut-out width is the 200 pixels enlarged by the wanted scale over the actual one: at
// "--scale 1" the default of 2 gives 400 and "--min-scale 3" gives 600. In the last two rows
// "--fast" is taken as a number, which falls back to 2, and still switches the fast level on.
TEST(RunImageModeTest, PassesDefaultLanguagesFastAndMinScaleOn) {
  struct Case {
    std::vector<std::string> arguments;
    bool fast;
    int width;  // of the cut-out of the whole 200 × 36 image
  } cases[] = {
      {{"wintext"}, false, 200},
      {{"wintext", "--scale", "1"}, false, 400},
      {{"wintext", "--scale", "1", "--min-scale", "3"}, false, 600},
      {{"wintext", "--scale", "--fast"}, true, 200},
      {{"wintext", "--min-scale", "--fast", "--scale", "1"}, true, 400},
  };
  for (const Case& c : cases) {
    FakeTextRecognizer recognizer;
    int status = -1;
    const std::string out = runCapturingOutput(c.arguments, recognizer, status);
    EXPECT_EQ(status, 0) << out;
    ASSERT_EQ(recognizer.calls().size(), 1u);
    EXPECT_EQ(recognizer.calls()[0].options.level == Level::kFast, c.fast);
    EXPECT_EQ(recognizer.calls()[0].width, c.width);
    // readImageMode() puts the languages in the options at both levels, but at the fast level the
    // recognizer is expected to receive none.
    const std::vector<std::string> languages =
        c.fast ? std::vector<std::string>{} : std::vector<std::string>{"zh-Hans", "en-US"};
    EXPECT_EQ(recognizer.calls()[0].options.languages, languages);
  }
}

TEST(ReadImageModeTest, KeepsTheImageAndScaleBesideTheReply) {
  FakeTextRecognizer recognizer;
  // "0x1p2" is a hexadecimal number with a binary exponent, 1 * 2^2 = 4, and the empty region list
  // keeps the recognizer idle.
  ImageModeOutcome read = readImageMode({"wintext", "--scale", "0x1p2", "--regions", "[]"},
                                        WINTEXT_SOURCE_DIR "/tests/fixtures/latin.png", recognizer,
                                        {"zh-Hans", "en-US"});
  EXPECT_EQ(read.exitStatus, 0);
  EXPECT_EQ(read.reply["regions"], nlohmann::json::array());
  EXPECT_TRUE(read.reply["ocrMs"].is_number());
  ASSERT_TRUE(read.image);
  // The scale describes region units and leaves the stored image at its own size.
  EXPECT_EQ(read.image->width(), 200);
  EXPECT_EQ(read.scale, 4.0);

  ImageModeOutcome missing = readImageMode({"wintext"}, WINTEXT_SOURCE_DIR "/tests/fixtures/none",
                                           recognizer, {"zh-Hans", "en-US"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.reply, nlohmann::json({{"error", "cannot read image"}}));
  EXPECT_FALSE(missing.image);
}

}  // namespace
}  // namespace wintext
