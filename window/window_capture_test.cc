/*
 * Checks when window capture reuses its window list, when it lists again, and what each kind of
 * failure leaves behind. A fake service plays back scripted listings and captures and records the
 * calls made to it, while a hand-set clock stands in for real time. A test scripts the service
 * first, then calls `image` and compares the call counts with the cache state. The last two tests
 * exercise the older entry point directly, with lambdas in place of the system function.
 */
#include "window/window_capture.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/fake/fake_capture_service.h"

namespace wintext {
namespace {

// The default bounds give a 40 by 30 pixel capture at scale 1, the size the first test expects.
Target targetWithId(std::uint32_t id, Rect bounds = {0, 0, 40, 30}) {
  return Target{id, 100, bounds, true};
}

// Member order matters: `capture` holds a reference to `service` and its clock reads `now` through
// `this`, so both are declared first and destroyed after it. Assigning `now` moves time for the
// next call.
struct WindowCaptureTest : ::testing::Test {
  FakeCaptureService service;
  double now = 1'000'000;
  WindowCapture capture{service, [this] { return now; }};
};

TEST_F(WindowCaptureTest, FirstCallListsThenCapturesWithTheConfiguredSettings) {
  service.scriptListing(FakeCaptureService::windowsWithIds({5, 6}));
  Result<Image> image = capture.image(targetWithId(6));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 40);
  EXPECT_EQ(service.listingCalls(), 1);
  EXPECT_EQ(service.lastListingFlags(), std::make_pair(false, false));
  EXPECT_EQ(capture.listedAt(), 1'000'000);
  EXPECT_EQ(capture.windows().size(), 2u);
  auto calls = service.captureCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].windowId, 6u);
  EXPECT_EQ(calls[0].configuration.width, 40);
  EXPECT_EQ(calls[0].configuration.height, 30);
  EXPECT_FALSE(calls[0].configuration.showsCursor);
  EXPECT_TRUE(calls[0].configuration.ignoreShadowsSingleWindow);
}

TEST_F(WindowCaptureTest, ListsAgainOnlyWhenOlderThan30000Ms) {
  service.scriptListing(FakeCaptureService::windowsWithIds({5}));
  struct Step {
    double age;
    // Running total, not a count per step. The first step lists because nothing is cached; an age
    // of exactly 30000 still reuses the list, as does a clock set back 5000 ms; 30001 lists again.
    int listingsAfter;
  } steps[] = {{0, 1}, {30000, 1}, {-5000, 1}, {30001, 2}};
  // Each step measures its age from the listing that the step before it left in place.
  double listedAt = now;
  for (const Step& step : steps) {
    now = listedAt + step.age;
    ASSERT_TRUE(capture.image(targetWithId(5))) << step.age;
    EXPECT_EQ(service.listingCalls(), step.listingsAfter) << "age " << step.age;
    listedAt = capture.listedAt();
  }
}

// The clock stands still, so the second listing comes from the absent window and not from age. One
// scripted listing answers both calls.
TEST_F(WindowCaptureTest, AMissingWindowIsListedForEveryTimeThenNotShareable) {
  service.scriptListing(FakeCaptureService::windowsWithIds({5}));
  for (int call = 1; call <= 2; ++call) {
    Result<Image> image = capture.image(targetWithId(9));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), Error::windowNotShareable());
    EXPECT_EQ(service.listingCalls(), call);
    EXPECT_TRUE(capture.windows().contains(5));  // the fresh listing stays
  }
  EXPECT_TRUE(service.captureCalls().empty());
}

TEST_F(WindowCaptureTest, AFailedListingKeepsTheCacheAndPassesTheErrorOn) {
  service.scriptListing(FakeCaptureService::windowsWithIds({5}));
  service.scriptListing(Error::failure("x11: display gone"));
  ASSERT_TRUE(capture.image(targetWithId(5)));
  // An age of 40000 ms forces a listing although window 5 is cached, and that listing takes the
  // scripted error.
  now += 40000;
  Result<Image> image = capture.image(targetWithId(5));
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error(), Error::failure("x11: display gone"));
  EXPECT_EQ(capture.listedAt(), 1'000'000);
  EXPECT_TRUE(capture.windows().contains(5));
}

TEST_F(WindowCaptureTest, AFailedCaptureEmptiesTheMapSoTheNextCallListsAfresh) {
  service.scriptListing(FakeCaptureService::windowsWithIds({5}));
  service.scriptListing(FakeCaptureService::windowsWithIds({6}));
  service.scriptCapture(Error::failure("x11: window 0x5 is not viewable"));
  Result<Image> failed = capture.image(targetWithId(5));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), Error::failure("x11: window 0x5 is not viewable"));
  EXPECT_TRUE(capture.windows().empty());
  // The time stays while the map is emptied, so 10 ms later the list is still young and only the
  // missing entry triggers the second listing. That one holds just window 6, hence the different
  // error.
  EXPECT_EQ(capture.listedAt(), 1'000'000);

  now += 10;
  Result<Image> again = capture.image(targetWithId(5));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), Error::windowNotShareable());
  EXPECT_EQ(service.listingCalls(), 2);
}

TEST_F(WindowCaptureTest, PixelSizeIsBoundsTimesScaleRoundedHalfAwayAndAtLeastOne) {
  struct Case {
    double width;
    float scale;
    // 150.25 * 2 = 300.5 gives 301, and 10.5 gives 11 where rounding halves to even would give 10.
    // A width of -20 counts by its magnitude; 0 and 0.4 are raised to 1.
    std::int64_t pixels;
  } cases[] = {{0.4, 1, 1},  {150.25, 2, 301}, {10.5, 1, 11},
               {-20, 1, 20}, {0, 2, 1},        {33.3, 1.5f, 50}};
  service.scriptListing(FakeCaptureService::windowsWithIds({5}));
  for (const Case& c : cases) {
    service.pointPixelScale = c.scale;
    ASSERT_TRUE(capture.image(targetWithId(5, {0, 0, c.width, 2})));
    EXPECT_EQ(service.captureCalls().back().configuration.width, c.pixels) << c.width;
  }
  EXPECT_FALSE(pixelLength(std::nan(""), 1));
  // Finite, but far beyond the 64-bit range.
  EXPECT_FALSE(pixelLength(1e300, 1));
}

TEST(LegacyImage, CallsTheEntryPointWithTheNullRectAndFixedOptions) {
  // Static, so that the lambda can write to them without captures; only a lambda without captures
  // converts to a plain function pointer.
  static Rect seenBounds;
  static std::uint32_t seen[3];
  LegacyWindowImageFunction entry = [](Rect bounds, std::uint32_t list, std::uint32_t id,
                                       std::uint32_t options) -> std::optional<Image> {
    seenBounds = bounds;
    seen[0] = list, seen[1] = id, seen[2] = options;
    return Image(2, 1, std::vector<std::uint8_t>(8, 255));
  };
  Result<Image> image = legacyImage(targetWithId(77), entry);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 2);
  // The null rectangle is told by its infinite origin, since a zero size alone would also fit an
  // ordinary empty rectangle.
  EXPECT_TRUE(std::isinf(seenBounds.x) && std::isinf(seenBounds.y));
  EXPECT_EQ(seenBounds.width, 0);
  EXPECT_EQ(seen[0], 8u);
  EXPECT_EQ(seen[1], 77u);
  EXPECT_EQ(seen[2], 9u);
}

TEST(LegacyImage, NoEntryPointOrNoImageIsCaptureFailed) {
  LegacyWindowImageFunction nothing = [](Rect, std::uint32_t, std::uint32_t,
                                         std::uint32_t) -> std::optional<Image> { return {}; };
  // A null entry must be caught before the call, while `nothing` is called and returns no image;
  // both end in the same error.
  for (LegacyWindowImageFunction entry : {LegacyWindowImageFunction(nullptr), nothing}) {
    Result<Image> image = legacyImage(targetWithId(1), entry);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), Error::captureFailed());
  }
}

}  // namespace
}  // namespace wintext
