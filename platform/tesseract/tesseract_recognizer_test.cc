// Real Tesseract on small rendered fixtures (tests/fixtures, made by scripts/make-fixtures).

#include "platform/tesseract/tesseract_recognizer.h"

#include <gtest/gtest.h>

#include <thread>

#include "reading/read.h"
#include "tests/support/fixture_image.h"

namespace wintext {
namespace {

using nlohmann::json;

const std::vector<std::string> kDefaultLanguages{"zh-Hans", "en-US"};

/// One recogniser for the whole suite: engines are loaded once, as in the helper.
TesseractRecognizer& sharedRecognizer() {
  static TesseractRecognizer recognizer;
  return recognizer;
}

json readFixture(const std::string& name, double scale, std::optional<RegionList> regions,
                 Level level = Level::kAccurate,
                 const std::vector<std::string>& languages = kDefaultLanguages) {
  const ReadOptions options{.scale = scale,
                            .regions = std::move(regions),
                            .recognition = {level, languages},
                            .minScale = 2};
  Result<json> records = read(testing::fixtureImage(name), options, sharedRecognizer());
  if (!records) throw std::runtime_error(records.error().text());
  return *records;
}

TEST(TesseractRecognizerTest, ReadsFixturesWithBoxesWhereTheTextWasDrawn) {
  struct Case {
    std::string image;
    double scale;
    std::string text;
    double x, y;  // where the scene drew the text's layout box
  } cases[] = {
      {"latin.png", 1, "Open Recent Files", 8, 9}, {"latin@2x.png", 2, "Open Recent Files", 8, 9},
      {"chinese.png", 1, "打开最近的文件", 10, 7}, {"chinese@2x.png", 2, "打开最近的文件", 10, 7},
      {"dark.png", 1, "Playlist -02:14.6", 10, 8}, {"dark@2x.png", 2, "Playlist -02:14.6", 10, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const json records = readFixture(c.image, c.scale, std::nullopt);
    ASSERT_EQ(records.size(), 1u);
    const json& texts = records[0].at("texts");
    ASSERT_EQ(texts.size(), 1u) << texts;
    const json& line = texts[0];
    EXPECT_EQ(line.at("t"), c.text);
    EXPECT_GT(line.at("c").get<double>(), 0.7);
    // Ink starts a little right of and below the layout box's corner.
    EXPECT_NEAR(line.at("x").get<double>(), c.x + 1, 2);
    EXPECT_NEAR(line.at("y").get<double>(), c.y + 3, 3);
    EXPECT_NEAR(line.at("h").get<double>(), 13, 2.5);
  }
}

TEST(TesseractRecognizerTest, WordBoxesFollowEachOtherInsideTheLine) {
  const json records =
      readFixture("mixed.png", 1, RegionList{{0, 0, 240, 28}, {0, 34, 120, 28}, {0, 64, 120, 28}});
  const json& line = records[0].at("texts").at(0);
  EXPECT_EQ(line.at("t"), "Open Recent 打开最近");
  const json& words = line.at("words");
  ASSERT_EQ(words.size(), 3u);
  const std::vector<std::string> expected{"Open", "Recent", "打开最近"};
  // Open Recent at 13 px is about 77 px wide; the four characters after it about 52.
  const double expectedWidths[] = {33, 45, 52};
  double previousRight = line.at("x").get<double>() - 0.5;
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].at("t"), expected[i]);
    EXPECT_GE(words[i].at("x").get<double>(), previousRight);
    EXPECT_NEAR(words[i].at("w").get<double>(), expectedWidths[i], 6) << expected[i];
    EXPECT_EQ(words[i].at("y"), line.at("y"));
    previousRight = words[i].at("x").get<double>() + words[i].at("w").get<double>();
  }
  EXPECT_LE(previousRight, line.at("x").get<double>() + line.at("w").get<double>() + 0.5);
  EXPECT_EQ(records[1].at("texts").at(0).at("t"), "128.00");
  EXPECT_EQ(records[2].at("texts").at(0).at("t"), "设置");
}

TEST(TesseractRecognizerTest, ReadsBadgesAndIgnoresLinesAtTheRegionsEdge) {
  // A grid line runs down x = 119, at the right edge of the first region; the second region holds
  // light text on a blue badge inside a dark background, the third little more than the badge.
  const json records = readFixture(
      "mixed.png", 1, RegionList{{0, 34, 120, 28}, {120, 34, 120, 28}, {148, 36, 34, 22}});
  EXPECT_EQ(records[0].at("texts").at(0).at("t"), "128.00");
  EXPECT_EQ(records[1].at("texts").at(0).at("t"), "8A");
  EXPECT_EQ(records[2].at("texts").at(0).at("t"), "8A");
}

TEST(TesseractRecognizerTest, ClipsRegionsAndSkipsBlankOnes) {
  // 200 × 36 at scale 1: the first region is half outside, the second plain background, the third
  // outside altogether.
  const json records = readFixture(
      "latin.png", 1, RegionList{{-60, 0, 120, 36}, {150, 0, 50, 36}, {300, 0, 10, 10}});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].at("rect"), json({-60, 0, 120, 36}));
  const json& texts = records[0].at("texts");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].at("t").get<std::string>().substr(0, 4), "Open");
  for (const json& line : texts) {
    EXPECT_GE(line.at("x").get<double>(), 0);
    EXPECT_LE(line.at("x").get<double>() + line.at("w").get<double>(), 60);
  }
  EXPECT_EQ(records[1].at("texts"), json::array());
  EXPECT_EQ(records[2].at("texts"), json::array());
}

TEST(TesseractRecognizerTest, FastLevelReadsLatinWithItsDefaultLanguagesOnly) {
  // Languages are ignored at the fast level, even ones without a model.
  const json latin = readFixture("latin.png", 1, std::nullopt, Level::kFast, {"xx"});
  EXPECT_EQ(latin[0].at("texts").at(0).at("t"), "Open Recent Files");
  const json dark = readFixture("dark@2x.png", 2, std::nullopt, Level::kFast, {});
  EXPECT_EQ(dark[0].at("texts").at(0).at("t"), "Playlist -02:14.6");
}

TEST(TesseractRecognizerTest, FailsForLanguagesWithoutAModel) {
  struct Case {
    std::vector<std::string> languages;
    std::string description;
  } cases[] = {
      {{"xx"}, "recognizer: no installed model for 'xx'"},
      {{"en-US", "xx-YY"}, "recognizer: no installed model for 'xx-YY'"},
      {{"zh-Hans", "eng+xx"}, "recognizer: no installed model for 'eng+xx'"},
      {{"en", "zh-Hant"}, "recognizer: no installed model for 'zh-Hant' (chi_tra)"},
      {{}, "recognizer: no recognition languages given"},
  };
  const Image image = testing::fixtureImage("latin.png");
  for (const Case& c : cases) {
    Result<ObservationList> observations =
        sharedRecognizer().recognize(image, {Level::kAccurate, c.languages});
    ASSERT_FALSE(observations.ok()) << c.description;
    EXPECT_EQ(observations.error(), Error::failure(c.description));
  }
  // Identifiers are case-insensitive and take "_" for "-".
  EXPECT_TRUE(sharedRecognizer().recognize(image, {Level::kAccurate, {"EN_gb", "ZH_hans"}}).ok());
}

TEST(TesseractRecognizerTest, ReadsTheSameOnAnotherThreadAndWhenRepeated) {
  const Image image = testing::fixtureImage("dark.png");
  auto text = [&] {
    Result<ObservationList> observations =
        sharedRecognizer().recognize(image, {Level::kAccurate, kDefaultLanguages});
    if (!observations || observations->empty()) return std::string("<none>");
    return observations->front()->topCandidates(1).at(0)->string();
  };
  const std::string first = text();
  std::string onThread;
  std::thread([&] { onThread = text(); }).join();
  EXPECT_EQ(first, "Playlist -02:14.6");
  EXPECT_EQ(onThread, first);
  EXPECT_EQ(text(), first);
}

}  // namespace
}  // namespace wintext
