/*
 * Answers listings and captures from two scripted queues and records what was asked. A request
 * notes its arguments and takes its outcome under one mutex, then runs the handler on a new thread
 * and waits for it. By the time the call returns, the handler has finished and the record can be
 * read.
 */
#include "platform/fake/fake_capture_service.h"

#include <thread>
#include <utility>

namespace wintext {

namespace {

template <class T>
Result<T> nextOutcome(std::deque<Result<T>>& script, Result<T> otherwise) {
  if (script.empty()) return otherwise;
  Result<T> outcome = script.front();
  // The last outcome stays queued: a script of A, B answers A, B, B. If C is scripted after that,
  // B comes once more before C.
  if (script.size() > 1) script.pop_front();
  return outcome;
}

/// Hands `outcome` to `completion` on a thread of its own and waits for that thread, so that no
/// thread outlives the call.
template <class Handler, class T>
void completeOnAnotherThread(Handler completion, Result<T> outcome) {
  // An exception that leaves the handler ends the process instead of reaching the caller.
  std::thread([&] { completion(std::move(outcome)); }).join();
}

}  // namespace

ShareableWindows FakeCaptureService::windowsWithIds(const std::vector<std::uint32_t>& ids) {
  ShareableWindows windows;
  for (std::uint32_t id : ids) windows.push_back(std::make_shared<FakeShareableWindow>(id));
  return windows;
}

void FakeCaptureService::getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                             ContentHandler completion) {
  Result<ShareableWindows> outcome = ShareableWindows{};
  {
    std::lock_guard lock(mutex_);
    ++listingCalls_;
    lastListingFlags_ = std::make_pair(excludeDesktopWindows, onScreenWindowsOnly);
    outcome = nextOutcome(listings_, outcome);
  }
  // The lock is released by now, so the handler may call back into this object; under the lock
  // that would deadlock, since join() waits for the handler.
  completeOnAnotherThread(std::move(completion), std::move(outcome));
}

ContentFilter FakeCaptureService::filterForWindow(std::shared_ptr<const ShareableWindow> window) {
  return ContentFilter{std::move(window), pointPixelScale};
}

void FakeCaptureService::captureImage(const ContentFilter& filter,
                                      const StreamConfiguration& configuration,
                                      ImageHandler completion) {
  int width = static_cast<int>(configuration.width);
  int height = static_cast<int>(configuration.height);
  // Built before the script is looked at, so the size must be positive even for a scripted
  // failure. The default 1920 × 1080 allocates 8,294,400 bytes per call.
  Result<Image> outcome =
      Image(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0));
  {
    std::lock_guard lock(mutex_);
    captureCalls_.push_back(
        {filter.window ? filter.window->windowID() : 0, filter.pointPixelScale, configuration});
    outcome = nextOutcome(captures_, outcome);
  }
  completeOnAnotherThread(std::move(completion), std::move(outcome));
}

void FakeCaptureService::scriptListing(Result<ShareableWindows> outcome) {
  std::lock_guard lock(mutex_);
  listings_.push_back(std::move(outcome));
}

void FakeCaptureService::scriptCapture(Result<Image> outcome) {
  std::lock_guard lock(mutex_);
  captures_.push_back(std::move(outcome));
}

int FakeCaptureService::listingCalls() const {
  std::lock_guard lock(mutex_);
  return listingCalls_;
}

std::vector<FakeCaptureService::CaptureCall> FakeCaptureService::captureCalls() const {
  std::lock_guard lock(mutex_);
  return captureCalls_;
}

std::optional<std::pair<bool, bool>> FakeCaptureService::lastListingFlags() const {
  std::lock_guard lock(mutex_);
  return lastListingFlags_;
}

}  // namespace wintext
