/*
 * Drives a MergedCaptureService over two fake parts and checks what a listing gathers and which
 * part a capture reaches. Each test builds its own set of fakes, scripts them through borrowed
 * pointers, and then calls only the merged service. In the capture test the listing has to come
 * first, because it ties a window number to a part. Results travel through promises, so a
 * completion must run exactly once: a second call would make set_value throw, and a missing one
 * would leave get() waiting for ever.
 */
#include "platform/linux/merged_capture_service.h"

#include <future>

#include <gtest/gtest.h>

#include "platform/fake/fake_capture_service.h"

namespace wintext {
namespace {

// A compositor's service and XWayland's, as fakes: which of them fails or goes away cannot be
// steered on a real session (both go together when the compositor dies).
struct Services {
  // Both fakes are owned by `merged`; these pointers are borrowed for scripting and for reading
  // the recorded calls, and are valid only as long as `merged` lives.
  FakeCaptureService* compositor;
  FakeCaptureService* xwayland;
  std::unique_ptr<MergedCaptureService> merged;
};

Services makeServices() {
  auto compositor = std::make_unique<FakeCaptureService>();
  auto xwayland = std::make_unique<FakeCaptureService>();
  // The raw pointers are taken before the moves below, which leave both unique_ptrs null.
  Services services{compositor.get(), xwayland.get(), nullptr};
  std::vector<std::unique_ptr<CaptureService>> parts;
  // The compositor's part goes in first. The order shows in the results: its windows lead the
  // merged listing, and its error is the one expected when both parts fail.
  parts.push_back(std::move(compositor));
  parts.push_back(std::move(xwayland));
  services.merged = std::make_unique<MergedCaptureService>(std::move(parts));
  return services;
}

Result<ShareableWindows> listing(CaptureService& service) {
  std::promise<Result<ShareableWindows>> outcome;
  // The lambda refers to a local promise. That holds because get() below does not return before
  // the completion has delivered its value.
  service.getShareableContent(false, false,
                              [&](Result<ShareableWindows> listed) { outcome.set_value(listed); });
  return outcome.get_future().get();
}

std::vector<std::uint32_t> idsOf(const ShareableWindows& windows) {
  std::vector<std::uint32_t> ids;
  for (const auto& window : windows) ids.push_back(window->windowID());
  return ids;
}

TEST(MergedCaptureService, ListsWhatTheAvailableServicesListAndFailsOnlyWhenAllFail) {
  const Error gone = Error::failure("kwin: gone");
  struct Case {
    const char* name;
    bool compositorAvailable;
    Result<ShareableWindows> compositorListing;
    Result<ShareableWindows> xwaylandListing;
    // Holds either the window numbers in merged order or the error that the merged listing must
    // pass on.
    Result<std::vector<std::uint32_t>> expected;
  } cases[] = {
      {"both", true, FakeCaptureService::windowsWithIds({0x80000000u}),
       FakeCaptureService::windowsWithIds({7}), std::vector<std::uint32_t>{0x80000000u, 7}},
      {"compositor fails", true, gone, FakeCaptureService::windowsWithIds({7}),
       std::vector<std::uint32_t>{7}},
      {"compositor not there", false, gone, FakeCaptureService::windowsWithIds({7}),
       std::vector<std::uint32_t>{7}},
      {"both fail", true, gone, Error::failure("x11: gone"), gone},
  };
  // With "compositor fails" the first part answers with an error and the second with window 7, so
  // the merged listing succeeds with {7}. With "both fail" the two errors differ in text, which
  // shows that the compositor's comes back and not XWayland's.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services services = makeServices();
    services.compositor->available = c.compositorAvailable;
    services.compositor->scriptListing(c.compositorListing);
    services.xwayland->scriptListing(c.xwaylandListing);
    Result<ShareableWindows> listed = listing(*services.merged);
    ASSERT_EQ(listed.ok(), c.expected.ok());
    if (listed) {
      EXPECT_EQ(idsOf(*listed), *c.expected);
    } else {
      EXPECT_EQ(listed.error(), c.expected.error());
    }
    // A part that is not available must not be asked at all, while one that is available and fails
    // has still been asked once.
    EXPECT_EQ(services.compositor->listingCalls(), c.compositorAvailable ? 1 : 0);
  }
}

TEST(MergedCaptureService, CapturesThroughTheServiceThatListedTheWindow) {
  Services services = makeServices();
  // The two numbers differ, as the merged service requires; a number listed by both parts could
  // not be traced back to one of them.
  services.compositor->scriptListing(FakeCaptureService::windowsWithIds({0x80000000u}));
  services.xwayland->scriptListing(FakeCaptureService::windowsWithIds({7}));
  Result<ShareableWindows> listed = listing(*services.merged);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  StreamConfiguration configuration{.width = 4, .height = 3};
  for (const auto& window : *listed) {
    std::promise<Result<Image>> captured;
    services.merged->captureImage(services.merged->filterForWindow(window), configuration,
                                  [&](Result<Image> image) { captured.set_value(image); });
    EXPECT_TRUE(captured.get_future().get());
  }
  // Two windows were captured, so one call on each fake, with that fake's own number, proves that
  // neither went to the wrong part.
  ASSERT_EQ(services.compositor->captureCalls().size(), 1u);
  EXPECT_EQ(services.compositor->captureCalls()[0].windowId, 0x80000000u);
  ASSERT_EQ(services.xwayland->captureCalls().size(), 1u);
  EXPECT_EQ(services.xwayland->captureCalls()[0].windowId, 7u);

  // A window no listing named goes to neither.
  std::promise<Result<Image>> unknown;
  // Number 9 is in neither scripted listing, so no part is on record for it. The completion must
  // still be called, with an error, or get() below would block.
  services.merged->captureImage(ContentFilter{std::make_shared<FakeShareableWindow>(9), 1.0f},
                                configuration,
                                [&](Result<Image> image) { unknown.set_value(image); });
  EXPECT_FALSE(unknown.get_future().get());
}

}  // namespace
}  // namespace wintext
