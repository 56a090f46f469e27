/*
 * Checks when ReusingRecognizer answers from memory and when it asks the recogniser it wraps.
 * Counted puts it over a fake whose queued answers are numbered, so the text of a reading tells
 * which inner call made it: a repeated number means reuse, a new one a fresh recognition. On that
 * scheme the tests vary pixels, shape, level and languages, then the entry and byte bounds; the
 * last one queues a failure by hand.
 */
#include "platform/reuse/reusing_recognizer.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_text_recognizer.h"

namespace wintext {
namespace {

// The order matters: it enters the key, so the same two languages reversed make another reading.
const std::vector<std::string> kLanguages{"zh-Hans", "en-US"};

/// A picture of width × height pixels whose bytes count up from `first`.
Image picture(int width, int height, std::uint8_t first = 0) {
  std::vector<std::uint8_t> rgba(4 * width * height);
  // Values wrap past 255, so a 64 × 64 picture repeats its pattern, yet pictures with different
  // `first` values differ in every byte.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(first + i);
  return Image(width, height, std::move(rgba));
}

/// A reusing recogniser over a scripted one that answers each call with one line named after the
/// call's number ("1", "2", ...).
struct Counted {
  explicit Counted(ReusingRecognizer::Limits limits = ReusingRecognizer::kDefaultLimits) {
    auto inner = std::make_unique<FakeTextRecognizer>();
    // Taken before the move below empties `inner`; the pointer stays valid as long as `reusing`,
    // which then owns the fake.
    fake = inner.get();
    // No test here makes more than five inner calls, so the queue does not run out.
    for (int i = 1; i <= 20; ++i) {
      fake->queueAnswer(makeFakeObservations({{{0, 0, 1, 1}, FakeCandidate(std::to_string(i))}}));
    }
    reusing = std::make_unique<ReusingRecognizer>(std::move(inner), limits);
  }

  /// The text the recogniser gave for `image`.
  std::string read(const Image& image, Level level = Level::kAccurate,
                   const std::vector<std::string>& languages = kLanguages) {
    Result<ObservationList> observations = reusing->recognize(image, {level, languages});
    // A failed result has no list to look into, so its message is returned, which matches no
    // numbered answer.
    if (!observations) return "error: " + observations.error().text();
    return observations->at(0)->topCandidates(1).at(0)->string();
  }

  std::size_t calls() const { return fake->calls().size(); }

  FakeTextRecognizer* fake;
  std::unique_ptr<ReusingRecognizer> reusing;
};

TEST(ReusingRecognizer, ReusesOnlyTheSamePixelsAtTheSameLevelAndLanguages) {
  const Image first = picture(8, 4);
  std::vector<std::uint8_t> changed(first.rgba().begin(), first.rgba().end());
  // Row 3, column 5 of 8-pixel rows: 4 * 29 + 1 is byte 117, whose value goes from 117 to 116.
  changed[4 * (8 * 3 + 5) + 1] ^= 1;  // one channel of one pixel, by one
  struct Case {
    const char* name;
    Image second;
    Level level;
    std::vector<std::string> languages;
    bool reused;
  } cases[] = {
      {"the same pixels in another bitmap", picture(8, 4), Level::kAccurate, kLanguages, true},
      {"the same bitmap", first, Level::kAccurate, kLanguages, true},
      {"one pixel changed", Image(8, 4, changed), Level::kAccurate, kLanguages, false},
      {"the fast level", picture(8, 4), Level::kFast, kLanguages, false},
      {"other languages", picture(8, 4), Level::kAccurate, {"en-US"}, false},
      {"the languages in another order",
       picture(8, 4),
       Level::kAccurate,
       {"en-US", "zh-Hans"},
       false},
      {"languages that join alike", picture(8, 4), Level::kAccurate, {"zh-Hansen-US"}, false},
      {"no languages", picture(8, 4), Level::kAccurate, {}, false},
      {"the same bytes in another shape", picture(4, 8), Level::kAccurate, kLanguages, false},
      {"the same bytes in a third shape", picture(16, 2), Level::kAccurate, kLanguages, false},
  };
  // For the languages that join alike, the key's context is "accurate;7:zh-Hans;5:en-US" against
  // "accurate;12:zh-Hansen-US". The shape cases hold the same 128 bytes, but as 8 rows of 16 or 2
  // rows of 64 instead of 4 rows of 32.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that nothing is kept beforehand and the numbering starts at 1.
    Counted recognizer;
    ASSERT_EQ(recognizer.read(first), "1");
    EXPECT_EQ(recognizer.read(c.second, c.level, c.languages), c.reused ? "1" : "2");
    EXPECT_EQ(recognizer.calls(), c.reused ? 1u : 2u);
    // The second reading is kept too: asking again costs nothing.
    EXPECT_EQ(recognizer.read(c.second, c.level, c.languages), c.reused ? "1" : "2");
    EXPECT_EQ(recognizer.calls(), c.reused ? 1u : 2u);
  }
}

TEST(ReusingRecognizer, HandsOutTheObservationsItWasGiven) {
  Counted recognizer;
  Result<ObservationList> first =
      recognizer.reusing->recognize(picture(8, 4), {Level::kAccurate, kLanguages});
  Result<ObservationList> again =
      recognizer.reusing->recognize(picture(8, 4), {Level::kAccurate, kLanguages});
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ(*first, *again);  // the same objects
}

TEST(ReusingRecognizer, KeepsTheMostRecentlyUsedWithinItsEntries) {
  // One-digit answers are estimated at 256 + 64 = 320 bytes each, far below this byte bound, so
  // the entry count decides.
  Counted recognizer({.entries = 2, .bytes = std::size_t(1) << 20});
  const Image a = picture(8, 4, 1), b = picture(8, 4, 2), c = picture(8, 4, 3);
  EXPECT_EQ(recognizer.read(a), "1");
  EXPECT_EQ(recognizer.read(b), "2");
  EXPECT_EQ(recognizer.read(a), "1");  // a is now the most recent: b goes next
  EXPECT_EQ(recognizer.read(c), "3");
  EXPECT_EQ(recognizer.reusing->keptReadings(), 2u);
  EXPECT_EQ(recognizer.read(a), "1");
  EXPECT_EQ(recognizer.read(c), "3");
  // Has to come after the checks on a and c: storing b again pushes out a.
  EXPECT_EQ(recognizer.read(b), "4");
  EXPECT_EQ(recognizer.calls(), 4u);
}

TEST(ReusingRecognizer, KeepsTheMostRecentlyUsedWithinItsBytes) {
  // What one reading costs (its key and observations; every reading here is alike): a bound of
  // three and a half of them keeps three.
  std::size_t cost = 0;
  {
    Counted one;
    one.read(picture(64, 64));
    cost = one.reusing->keptBytes();
    ASSERT_GT(cost, 0u);
  }
  // If one reading cost 320, the bound would be 960 + 160 = 1120: three readings take 960, a
  // fourth would make 1280.
  const std::size_t bound = 3 * cost + cost / 2;
  Counted recognizer({.entries = 100, .bytes = bound});
  std::vector<Image> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(picture(64, 64, static_cast<std::uint8_t>(i)));
  for (int i = 0; i < 4; ++i) recognizer.read(pictures[i]);
  EXPECT_EQ(recognizer.reusing->keptReadings(), 3u);
  EXPECT_LE(recognizer.reusing->keptBytes(), bound);
  EXPECT_EQ(recognizer.read(pictures[3]), "4");
  EXPECT_EQ(recognizer.read(pictures[1]), "2");
  // Read after the two hits, since storing it evicts another reading.
  EXPECT_EQ(recognizer.read(pictures[0]), "5");  // the least recent went
  EXPECT_EQ(recognizer.calls(), 5u);

  // A reading larger than the bound is made each time and kept nowhere.
  Counted tiny({.entries = 100, .bytes = cost / 2});
  EXPECT_EQ(tiny.read(pictures[0]), "1");
  EXPECT_EQ(tiny.read(pictures[0]), "2");
  EXPECT_EQ(tiny.reusing->keptReadings(), 0u);
}

TEST(ReusingRecognizer, PassesFailuresOnWithoutKeepingThem) {
  auto inner = std::make_unique<FakeTextRecognizer>();
  FakeTextRecognizer& fake = *inner;
  fake.queueAnswer(Error::failure("recognizer: no model"));
  fake.queueAnswer(makeFakeObservations({{{0, 0, 1, 1}, FakeCandidate("read")}}));
  ReusingRecognizer reusing(std::move(inner));
  Result<ObservationList> failed = reusing.recognize(picture(8, 4), {Level::kAccurate, kLanguages});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "recognizer: no model");
  Result<ObservationList> read = reusing.recognize(picture(8, 4), {Level::kAccurate, kLanguages});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->size(), 1u);
  // Both calls were for equal pictures, so the failure left nothing behind that could answer the
  // second.
  EXPECT_EQ(fake.calls().size(), 2u);
  EXPECT_EQ(reusing.keptReadings(), 1u);
}

}  // namespace
}  // namespace wintext
