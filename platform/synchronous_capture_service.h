#pragma once

#include "platform/capture_service.h"

namespace wintext {

/// A capture service whose listing and capture are done before they return (a display
/// connection, a bus call): completions come on the calling thread. Backends fill in the two
/// blocking steps; filters take the window at one pixel per point.
class SynchronousCaptureService : public CaptureService {
 public:
  void getShareableContent(bool, bool, ContentHandler completion) final {
    completion(shareableWindows());
  }
  ContentFilter filterForWindow(std::shared_ptr<const ShareableWindow> window) final {
    return ContentFilter{std::move(window), 1.0f};
  }
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    ImageHandler completion) final {
    completion(capture(filter, configuration));
  }

 protected:
  /// Every window the service can capture now, or why none can be listed.
  virtual Result<ShareableWindows> shareableWindows() = 0;
  /// The image of the window `filter` names, at `configuration`'s size.
  virtual Result<Image> capture(const ContentFilter& filter,
                                const StreamConfiguration& configuration) = 0;
};

}  // namespace wintext
