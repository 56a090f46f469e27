/*
 * Presents several capture services as one. A listing asks the available services in turn, joins
 * their windows and remembers which service listed each window number; filters and captures are
 * then passed to that service. A window's number must therefore be in the latest successful
 * listing before it can be captured.
 */
#include "platform/linux/merged_capture_service.h"

#include <future>

namespace wintext {

namespace {

/// The outcome of an operation that hands it to a completion, perhaps on another thread.
template <class T>
Result<T> awaitCompletion(const std::function<void(std::function<void(Result<T>)>)>& operation) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto once = std::make_shared<std::once_flag>();
  std::future<Result<T>> outcome = promise->get_future();
  // Only the first result counts, since a second set_value() would throw. The shared pointers keep
  // flag and promise alive for a call that comes after this function has returned.
  operation([promise, once](Result<T> result) {
    std::call_once(*once, [&] { promise->set_value(std::move(result)); });
  });
  return outcome.get();
}

}  // namespace

bool MergedCaptureService::isAvailable() {
  for (const auto& service : parts()) {
    if (service->isAvailable()) return true;
  }
  return false;
}

void MergedCaptureService::getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                               ContentHandler completion) {
  ShareableWindows windows;
  std::map<std::uint32_t, CaptureService*> listedBy;
  std::optional<Error> firstError;
  bool anyListed = false;
  for (const auto& service : parts()) {
    if (!service->isAvailable()) continue;
    CaptureService* listing = service.get();
    Result<ShareableWindows> listed = awaitCompletion<ShareableWindows>([&](ContentHandler done) {
      listing->getShareableContent(excludeDesktopWindows, onScreenWindowsOnly, done);
    });
    if (!listed) {
      if (!firstError) firstError = listed.error();
      continue;
    }
    anyListed = true;
    for (auto& window : *listed) {
      if (!window) continue;
      // The number is read before the move below empties the pointer.
      listedBy[window->windowID()] = listing;
      windows.push_back(std::move(window));
    }
  }
  // One successful listing is enough to hide the other services' errors. With no service available
  // the result is an empty list, not an error; on failure the previous table stays.
  if (!anyListed && firstError) return completion(*firstError);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listedBy_ = std::move(listedBy);
  }
  // Called without the lock, because the handler may go on to filterForWindow(), which takes it.
  completion(std::move(windows));
}

CaptureService* MergedCaptureService::serviceOf(const ShareableWindow* window) {
  if (window == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = listedBy_.find(window->windowID());
  return found == listedBy_.end() ? nullptr : found->second;
}

ContentFilter MergedCaptureService::filterForWindow(std::shared_ptr<const ShareableWindow> window) {
  CaptureService* service = serviceOf(window.get());
  // An unlisted window still gets a filter, at scale 1; it is captureImage() that reports the
  // error.
  if (service == nullptr) return ContentFilter{std::move(window), 1.0f};
  return service->filterForWindow(std::move(window));
}

void MergedCaptureService::captureImage(const ContentFilter& filter,
                                        const StreamConfiguration& configuration,
                                        ImageHandler completion) {
  CaptureService* service = serviceOf(filter.window.get());
  if (service == nullptr) return completion(Error::failure("capture: the window was never listed"));
  service->captureImage(filter, configuration, std::move(completion));
}

}  // namespace wintext
