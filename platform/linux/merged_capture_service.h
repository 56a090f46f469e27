#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture_service.h"
#include "platform/linux/merged_parts.h"

namespace wintext {

/// Several capture services (a compositor's and its XWayland's) as one. A listing gathers the
/// windows of every available service and remembers which service listed which window number; a
/// capture goes to the service that listed the window. Window numbers of the services must not
/// meet. Listing fails only when every available service fails (with the first one's error).
/// Completions come on the calling thread.
class MergedCaptureService : public MergedParts<CaptureService> {
 public:
  explicit MergedCaptureService(std::vector<std::unique_ptr<CaptureService>> services)
      : MergedParts(std::move(services)) {}

  /// True when any of the services is.
  bool isAvailable() override;
  void getShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                           ContentHandler completion) override;
  ContentFilter filterForWindow(std::shared_ptr<const ShareableWindow> window) override;
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    ImageHandler completion) override;

 private:
  CaptureService* serviceOf(const ShareableWindow* window);

  std::mutex mutex_;
  std::map<std::uint32_t, CaptureService*> listedBy_;
};

}  // namespace wintext
