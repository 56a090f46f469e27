/*
 * Checks which of the two capture functions is used, and the pixels-per-point ratio computed from
 * the resulting image. The first test runs a fake service and a counting legacy function side by
 * side, so each case shows both that the expected one ran and that the other did not.
 */
#include "window/capture_road.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/fake/fake_capture_service.h"

namespace wintext {
namespace {

// A plain function pointer can carry no state, so the count lives here and each case must reset it
// before capturing.
int legacyCalls = 0;

std::optional<Image> legacyGreyImage(Rect, std::uint32_t, std::uint32_t, std::uint32_t) {
  ++legacyCalls;
  return Image(40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 128));
}

TEST(CaptureRoad, TakesTheNewerRoadWheneverTheDisplayOffersIt) {
  const Target target{.id = 7, .pid = 1, .bounds = {0, 0, 40, 30}, .onScreen = true};
  struct Case {
    bool withService;
    bool available;
    int expectedCaptures;
    int expectedLegacyCalls;
  } cases[] = {{true, true, 1, 0}, {true, false, 0, 1}, {false, false, 0, 1}};
  for (const Case& test : cases) {
    FakeCaptureService service;
    service.available = test.available;
    service.pointPixelScale = 2;
    service.scriptListing(FakeCaptureService::windowsWithIds({7}));
    WindowCapture capture(service);
    legacyCalls = 0;
    Result<Image> image =
        captureWindowImage(target, test.withService ? &service : nullptr,
                           test.withService ? &capture : nullptr, legacyGreyImage);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(static_cast<int>(service.captureCalls().size()), test.expectedCaptures);
    EXPECT_EQ(legacyCalls, test.expectedLegacyCalls);
    // The ratio also tells the two images apart: at scale 2 the 40-point window comes back 80
    // pixels wide, 80 / 40 = 2, while the legacy image is 40 pixels wide, 40 / 40 = 1.
    EXPECT_EQ(pixelsPerPoint(*image, target.bounds), test.expectedCaptures ? 2.0 : 1.0);
  }
}

TEST(CaptureRoad, PixelsPerPointCountsNarrowWindowsAsOnePointWide) {
  const Image image(80, 10, std::vector<std::uint8_t>(80 * 10 * 4, 0));
  // Widths of 0.5, 0 and NaN are all replaced by 1, giving 80 / 1 = 80; -160 is measured by its
  // magnitude, giving 80 / 160 = 0.5.
  struct Case {
    double width;
    double expected;
  } cases[] = {{40, 2}, {160, 0.5}, {0.5, 80}, {0, 80}, {-160, 0.5}, {NAN, 80}};
  for (const Case& test : cases) {
    EXPECT_EQ(pixelsPerPoint(image, {0, 0, test.width, 10}), test.expected) << test.width;
  }
}

}  // namespace
}  // namespace wintext
